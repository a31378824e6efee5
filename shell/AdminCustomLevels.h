#pragma once

// Custom authority levels: the level list ("Custom Level List") and the level
// editor ("Add/Modify Custom Level ") with per-menu and per-item rights over
// the User and Device trees.

#include <wx/dialog.h>
#include <wx/treebase.h>

#include "app/records/AdminRecords.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

class CPSTreeCtrl;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

class CAdminManageCustomAuthority : public wxDialog {
public:
    enum { IDD = 358, IDC_LIST_LEVEL = 1433, IDC_BUTTON_ADD = 1254, IDC_BUTTON_MODIFY = 1301, IDC_BUTTON_DELETE = 1255 };

    explicit CAdminManageCustomAuthority(wxWindow* parent);

    int ShowModal() override;
    void OnInitDialog();
    void RefreshLevelList();
    void OnBnClickedAdd();
    void OnBnClickedModify();
    void OnBnClickedDelete();

    wxListCtrl* m_listLevel = nullptr;
    CObLinkedList m_LevelList; // PrivilegeLevelInfo records last read

private:
    bool m_bInitialised = false;
};

class CAdminSetupCustomAuthority : public wxDialog {
public:
    enum {
        IDD = 359,
        IDC_EDIT_NAME = 1075,
        IDC_EDIT_DESCRIPTION = 1076,
        IDC_CHECK_ALL = 1309,
        IDC_CHECK_READ = 1310,
        IDC_CHECK_MODIFY = 1311,
        IDC_COMBO_MENU = 1312,
        IDC_TREE_ITEMS = 1308,
        IDC_LIST_PERMISSION = 1303,
        IDC_STATIC_HINT = 1428,
        IDC_BUTTON_ADD = 1254,
        IDC_BUTTON_DELETE = 1255,
        IDC_BUTTON_DELETE_ALL = 1256,
    };
    static constexpr unsigned kMaxName = 30;
    static constexpr unsigned kMaxDescription = 126;

    explicit CAdminSetupCustomAuthority(wxWindow* parent);
    ~CAdminSetupCustomAuthority() override;

    int ShowModal() override;
    void OnInitDialog();
    void LoadPermissions();
    void OnMenuChange();
    // A click in the item tree: `onCheckBox` when it hit the item's box.
    void OnTreeClick(const wxTreeItemId& item, bool onCheckBox);
    void OnRightCheck(int id);
    void OnBnClickedAdd();
    void OnBnClickedDelete();
    void OnBnClickedDeleteAll();
    void OnSave();

    // The menu chosen in the drop-down (1, 4 or 5).
    int CurrentMenu() const;
    void SelectMenu(int menu);

    wxString m_strName;
    wxString m_strDescription;
    bool m_bAllRights = false;
    bool m_bModifyRight = false;
    bool m_bReadRight = false;
    wxString m_strHint;
    TreeItemData* m_pUserRoot = nullptr;
    TreeItemData* m_pDeviceRoot = nullptr;
    CObLinkedList m_PermissionList;
    CObLinkedList* m_pLevelList = nullptr;
    int m_nPrivilegeID = 0;
    int m_nAddResult = 1;

    wxTextCtrl* m_editName = nullptr;
    wxTextCtrl* m_editDescription = nullptr;
    wxCheckBox* m_checkAll = nullptr;
    wxCheckBox* m_checkModify = nullptr;
    wxCheckBox* m_checkRead = nullptr;
    wxChoice* m_comboMenu = nullptr;
    CPSTreeCtrl* m_treeItems = nullptr;
    wxListCtrl* m_listPermission = nullptr;
    wxStaticText* m_staticHint = nullptr;

private:
    void UpdateData(bool bSaveAndValidate);
    void FillTree();
    // Check boxes on, every item's box unchecked.
    void ShowUncheckedBoxes();
    void ShowRightOfMenu(int menu);
    void AppendRow(PrivilegeInfo* entry);
    // Adds the checked items under `item` (not walking below a checked one).
    void AddCheckedItems(const wxTreeItemId& item);
    int AddItemEntry(const TreeItemData& record);
    int AddMenuEntry();
    int ChosenRight() const;
    CObLinkedList m_listDepartments{false};
    bool m_bInitialised = false;
};
