#pragma once

// "Common Setting": gives many users the same validity dates, 1:1 security
// level or department at once. The operator picks the settings on the first
// page, fills in one page per setting chosen, and the final page writes them
// to every user of the item list: the user tree's items below the item the
// command was given on (tree mode), or the rows selected in the user list.

#include <string>

#include <wx/datetime.h>
#include <wx/treebase.h>

#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"
#include "platform/ui/WizardSheet.h"

class CPSTreeCtrl;
class CProgressCtrlX;
class CUserCommonWizard;
class wxButton;
class wxCheckBox;
class wxChoice;
class CDatePicker;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

// Page 1: which settings to change.
class CUserCommonWizardPage1 : public ostrel::ui::CWizardPage {
public:
    enum {
        IDD = 335,
        IDC_ADD = 1416,
        IDC_ADD_ALL = 1417,
        IDC_REMOVE_ALL = 1418,
        IDC_REMOVE = 1419,
        IDC_LIST_SELECTED = 1426,
        IDC_LIST_UNSELECTED = 1427,
    };
    explicit CUserCommonWizardPage1(CUserCommonWizard* sheet);

    void OnSetActive() override;
    int OnWizardNext() override;
    // Empties both lists and offers every setting as unselected.
    void OnInitDialog();
    // ">" and a double click on the unselected list; "<" and one on the selected list.
    void OnBnClickedAdd();
    void OnBnClickedRemove();
    // ">>" and "<<".
    void OnBnClickedAddAll();
    void OnBnClickedRemoveAll();

    // Each entry's client data is the index of its setting's page.
    wxListBox* m_listUnselected = nullptr;
    wxListBox* m_listSelected = nullptr;

private:
    void MoveCurrent(wxListBox* from, wxListBox* to);
    void FillAll(wxListBox* target);
    bool m_bInitialized = false;
};

// Page 2: the validity dates.
class CUserCommonWizardPage2 : public ostrel::ui::CWizardPage {
public:
    enum {
        IDD = 336,
        IDC_START_DATE = 1408,
        IDC_EXPIRY_DATE = 1410,
        IDC_EXPIRY_HOUR = 1411,
        IDC_CHECK_START = 1462,
        IDC_CHECK_EXPIRY = 1463,
    };
    explicit CUserCommonWizardPage2(CUserCommonWizard* sheet);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    // Reads the controls and computes the times of the boxes checked (local
    // wall-clock seconds); false after "Please enter an integer between 0 and
    // 23" when the hour is no whole number from 0 to 23.
    bool GetDates();
    // An hour of 24 or more typed: the same box, then the hour becomes 23.
    void OnEnChangeExpiryHour();

    CDatePicker* m_dateStart = nullptr;
    CDatePicker* m_dateExpiry = nullptr;
    wxCheckBox* m_checkStart = nullptr;
    wxCheckBox* m_checkExpiry = nullptr;
    wxTextCtrl* m_editExpiryHour = nullptr;
    int m_nExpiryHour = 0;
    // 0 until computed; a box left unchecked keeps its time.
    int32_t m_nStartTime = 0;
    int32_t m_nExpiryTime = 0;
};

// Page 4: the 1:1 security level.
class CUserCommonWizardPage4 : public ostrel::ui::CWizardPage {
public:
    enum { IDD = 338, IDC_SECURITY_LEVEL = 1285 };
    explicit CUserCommonWizardPage4(CUserCommonWizard* sheet);

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    // The level of the entry shown (260 to 265).
    int GetSecurityLevel() const;

    wxChoice* m_comboLevel = nullptr;

private:
    bool m_bInitialized = false;
};

// Page 5: the department.
class CUserCommonWizardPage5 : public ostrel::ui::CWizardPage {
public:
    enum { IDD = 339, IDC_TREE_DEPARTMENT = 1283 };
    explicit CUserCommonWizardPage5(CUserCommonWizard* sheet);
    ~CUserCommonWizardPage5() override;

    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    // The departments of the main frame's user tree under the root "User",
    // and the departments' names from the server.
    void OnInitDialog();
    // A click on the tree: the item hit (none beside every item) and whether
    // the click landed on its check box.
    void OnNMClickTree(const wxTreeItemId& item, bool onCheckBox);
    // The department of the item clicked last: false when none was clicked.
    bool GetChosenDepartment(uint32_t& nDepartmentIdn, std::string& name) const;

    CPSTreeCtrl* m_treeDepartment = nullptr;
    TreeItemData m_rootRecord{};
    CObLinkedList m_listShown;       // copies of the frame's department records
    CObLinkedList m_listDepartments; // DepartmentInfo from the server
    wxTreeItemId m_hChosen;

private:
    void OnTreeLeftDown(wxMouseEvent& event);
    bool m_bInitialized = false;
};

// The final page: writes the settings.
class CUserCommonWizardPageEnd : public ostrel::ui::CWizardPage {
public:
    enum { IDD = 341, IDC_STATIC_RESULT = 1735, IDC_PROGRESS = 1938, IDC_SAVE = 2622 };
    explicit CUserCommonWizardPageEnd(CUserCommonWizard* sheet);

    void OnSetActive() override;
    int OnWizardBack() override;
    // Writes every chosen setting to every user of the item list.
    void OnBnClickedSave();

    wxStaticText* m_staticResult = nullptr;
    CProgressCtrlX* m_progress = nullptr;
    wxButton* m_btnSave = nullptr;

private:
    // False after "Fail to save data to server" (or the hour's box).
    bool ApplyToUser(uint32_t nUserIdn, int nCurrentDepartment, bool bDepartment, uint32_t nDepartmentIdn,
                     const std::string& departmentName, CObLinkedList& changes);
};

class CUserCommonWizard : public ostrel::ui::CWizardSheet {
public:
    // Page indexes, in navigation order.
    enum Page { kPageSelect = 0, kPageDates, kPageSecurity, kPageDepartment, kPageEnd, kPageCount };

    explicit CUserCommonWizard(wxWindow* parent);

    // The users to change, owned by the opener: TreeItemData copies in tree
    // mode (1), UserListItem rows otherwise.
    void SetItemList(CObLinkedList* pList) { m_pItemList = pList; }
    void SetTreeMode(int bTreeMode) { m_bTreeMode = bTreeMode; }

    // The dialog id of the first chosen page after `page`, or of the final page.
    int NextChosenPage(int page) const;
    // The dialog id of the nearest chosen page before `page`, or of page 1.
    int PreviousChosenPage(int page) const;

    CUserCommonWizardPage1* m_page1;
    CUserCommonWizardPage2* m_page2;
    CUserCommonWizardPage4* m_page4;
    CUserCommonWizardPage5* m_page5;
    CUserCommonWizardPageEnd* m_pageEnd;

    CObLinkedList* m_pItemList = nullptr;
    int m_bChosen[kPageCount] = {};
    int m_bTreeMode = 0;
};

// Runs the wizard modally for the items (see CUserCommonWizard), when the
// administrator may modify users; otherwise says so and writes nothing.
void RunUserCommonWizard(wxWindow* owner, CObLinkedList* pItems, int bTreeMode);
// Registers the user tree's "Common Setting" and the toolbar's "Find User".
void RegisterUserCommands();
