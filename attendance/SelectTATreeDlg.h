#pragma once

// "T & A Tree": the operator picks one T&A item of a kind (a shift, a daily
// schedule, a holiday set or a holiday rule) from a check-box tree. After OK
// the result id is the chosen item's id, or -1 when no item is chosen.

#include <wx/dialog.h>
#include <wx/treebase.h>

#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

class CPSTreeCtrl;

class CSelectTATreeDlg : public wxDialog {
public:
    enum { IDD = 564, IDC_TREE = 2060 };

    // nItemType: TREE_SHIFT, TREE_DAILY_SCHEDULE, TREE_HOLIDAY or TREE_TA_HOLIDAY_RULE.
    explicit CSelectTATreeDlg(int nItemType, wxWindow* pParent = nullptr);
    ~CSelectTATreeDlg() override;

    // Builds the tree; false when the holiday rules cannot be read (the tree
    // then stays empty and OK gives -1).
    bool OnInitDialog();
    // A click on an item (on its check box or elsewhere), as the mouse makes it.
    void ClickTreeItem(const wxTreeItemId& item, bool onCheckBox);
    void OnOK(wxCommandEvent& event);

    // The root's text and image of an item type.
    static const char* RootText(int nItemType);
    static int RootImage(int nItemType);

    int m_nItemType;
    // In: a positive id to check and select at opening (0: none). Out after
    // OK: the chosen id, or -1.
    int m_nResultId = 0;
    TreeItemData m_rootRecord{};
    CObLinkedList m_listItems; // copies of the items the tree shows
    CPSTreeCtrl* m_tree = nullptr;
    wxTreeItemId m_hClickedItem;

private:
    bool m_bInitialised = false;
};
