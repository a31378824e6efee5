#pragma once

// "Lift Tree": the lifts whose users are to be sent to their devices, ticked
// in a tree of lift groups, lifts and the readers of each lift.

#include <wx/dialog.h>
#include <wx/treebase.h>

#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

class CPSMainTreeCtrl;

class CSelectLiftTreeDlg : public wxDialog {
public:
    enum { IDD = 736, IDC_TREE_LIFT = 1283 };

    explicit CSelectLiftTreeDlg(wxWindow* pParent);
    ~CSelectLiftTreeDlg() override;

    bool OnInitDialog();
    // An operator's click: the item hit (null when none) and whether it was
    // on the item's box. Only a click on a box acts.
    void ClickTreeItem(const wxTreeItemId& item, bool onCheckBox);
    // Collects every ticked lift and closes with OK.
    void OnOK();

    CPSMainTreeCtrl* m_treeLift = nullptr;
    wxTreeItemId m_hClickedItem;
    // The ticked lifts in tree order: LiftBasicInfo entries with only the id set.
    CObLinkedList m_listLifts;
    CObLinkedList m_listItems;   // copy of the main frame's lift items without floors
    TreeItemData m_rootRecord{}; // id 0, "All", lift group

private:
    void CollectTickedLifts(const wxTreeItemId& item);
    void OnTreeLeftDown(wxMouseEvent& event);
};
