#pragma once

// The user and department picker: a check-box tree copied from the main
// frame's user tree under a root "User", from which the operator picks one
// department (department mode) or one user or department. The choice is the
// item clicked last before OK; the checks only show it.

#include <string>

#include <wx/dialog.h>
#include <wx/treebase.h>

#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

class CPSTreeCtrl;

class CSelectUserTreeDlg : public wxDialog {
public:
    enum { IDD = 351, IDC_TREE_USER = 1283 };
    enum Mode { kModeUsersAndDepartments = 0, kModeDepartments = 1 };

    explicit CSelectUserTreeDlg(int nMode, wxWindow* pParent = nullptr);
    ~CSelectUserTreeDlg() override;

    // A copy of the chosen name; empty when nothing was chosen.
    wxString GetSelectedName() const { return m_strSelectedName; }
    // The name of a department of the list read in department mode; empty
    // when the id is not in it (the root's 0 included).
    wxString GetDepartmentName(int nDepartmentIdn) const;

    // Handlers, reachable from tests. A click: the item under it (none when
    // the click is not on an item) and whether it hit the item's check box.
    bool OnInitDialog();
    void OnNMClickTree(const wxTreeItemId& item, bool onCheckBox);
    void OnTvnSelchangedTree(wxTreeEvent& event);
    void OnOK(wxCommandEvent& event);

    // Results: valid after OK; after Cancel they keep these initial values.
    int m_nSelectedID = -1;
    int m_nSelectedType = 0;
    wxString m_strSelectedName;

    int m_nMode;
    CPSTreeCtrl* m_treeUser = nullptr;
    wxTreeItemId m_hLastClicked;
    // Copies of the main frame's user tree records the tree shows (the frame
    // may rebuild its own while the picker is open).
    CObLinkedList m_listFill;
    // DepartmentInfo of every department (department mode only).
    CObLinkedList m_listDepartments;
    // The root item's record: {0, "All", 0, 1100, depth 0}.
    TreeItemData m_rootRecord{};

private:
    void OnTreeLeftDown(wxMouseEvent& event);
};
