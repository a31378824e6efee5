/*
 * A modal tree dialog that lets the user check one record of a single item type and hands its id
 * back in m_nResultId. The records come from the Timecard library for holiday rules and from the
 * main frame's lists for the other types; the dialog keeps them in m_listItems, and the tree items
 * only point at them. A positive m_nResultId set before the dialog opens preselects that record.
 * Clicks move the check mark and remember the item in m_hClickedItem, from which OnOK takes the
 * result.
 */
#include "attendance/SelectTATreeDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/TimecardOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/TreeCtrls.h"

namespace {

// Images of the tree image list.
constexpr int kImageHoliday = 7;
constexpr int kImageDailySchedule = 24;
constexpr int kImageShift = 25;
constexpr int kImageHolidayRule = 27;

} // namespace

const char* CSelectTATreeDlg::RootText(int nItemType)
{
    switch (nItemType) {
    case TREE_SHIFT: return "Shift";
    case TREE_DAILY_SCHEDULE: return "Daily Schedule";
    case TREE_HOLIDAY: return "Holiday";
    case TREE_TA_HOLIDAY_RULE: return "Holiday Rules";
    default: return "";
    }
}

int CSelectTATreeDlg::RootImage(int nItemType)
{
    switch (nItemType) {
    case TREE_SHIFT: return kImageShift;
    case TREE_DAILY_SCHEDULE: return kImageDailySchedule;
    case TREE_HOLIDAY: return kImageHoliday;
    case TREE_TA_HOLIDAY_RULE: return kImageHolidayRule;
    default: return 0;
    }
}

CSelectTATreeDlg::CSelectTATreeDlg(int nItemType, wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "T & A Tree", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_nItemType(nItemType)
{
    // The root's record is a member of the dialog and not part of m_listItems. Its id 0 makes a
    // checked root return 0, distinct from the -1 for no choice.
    m_rootRecord.nItemID = 0;
    CopyRecordText(m_rootRecord.szName, "All");
    m_rootRecord.nType = nItemType;
    m_rootRecord.nDepth = 0;

    m_tree = new CPSTreeCtrl(this, IDC_TREE, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    m_tree->SetMinSize(FromDIP(wxSize(240, 300)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND | wxALL, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);

    m_tree->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        bool onCheckBox = false;
        const wxTreeItemId item = m_tree->HitTestClick(event.GetPosition(), onCheckBox);
        if (item.IsOk())
            ClickTreeItem(item, onCheckBox);
        // Lets the tree go on with its own handling of the click, such as opening a branch.
        event.Skip();
    });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, &CSelectTATreeDlg::OnOK, this, wxID_OK);
}

CSelectTATreeDlg::~CSelectTATreeDlg()
{
    // The items point at the records: they go first.
    m_tree->DeleteAllItems();
    m_listItems.RemoveAll();
}

bool CSelectTATreeDlg::OnInitDialog()
{
    // A repeated init event must not add a second root or refill the list that the tree items
    // point at.
    if (m_bInitialised)
        return true;
    m_bInitialised = true;
    // The boxes are made again, so that they follow the current theme.
    m_tree->EnableCheckBoxes(false);
    m_tree->EnableCheckBoxes(true);

    CMainFrame* frame = GetMainFrame();
    m_listItems.RemoveAll();
    if (m_nItemType == TREE_TA_HOLIDAY_RULE) {
        if (OSTREL_CALL(Timecard, SelectHolidayRuleTreeList, &m_listItems) < 0) {
            // After a failed read the tree stays without a root, so nothing can be clicked and OK
            // yields -1.
            m_listItems.RemoveAll();
            ostrel::ui::MessageBox("SelectHolidayRuleTreeList() Error", wxOK | wxICON_ERROR, this);
            return false;
        }
    } else if (frame) {
        // The frame's lists are loaded only when empty; otherwise the dialog shows what the frame
        // already holds.
        if (m_nItemType == TREE_HOLIDAY && frame->m_listHolidays.GetCount() == 0)
            frame->SelectHolidayTreeList();
        if ((m_nItemType == TREE_SHIFT || m_nItemType == TREE_DAILY_SCHEDULE) &&
            frame->GetTreeItemList(m_nItemType)->GetCount() == 0)
            frame->SelectTATreeLists();
        // Works on copies, so the tree items do not depend on the lifetime of the frame's own
        // records.
        if (const CObLinkedList* source = frame->GetTreeItemList(m_nItemType))
            for (const TreeItemData* record : source->Items<TreeItemData>())
                if (record->nType == m_nItemType)
                    AddRecordCopy(m_listItems, *record);
    }

    const int image = RootImage(m_nItemType);
    const wxTreeItemId root = m_tree->AddRoot(RootText(m_nItemType), image, image);
    m_tree->SetItemRecord(root, &m_rootRecord);
    m_tree->FillRoots(&m_listItems, root);
    if (frame)
        m_tree->SetImageList(frame->GetTreeImageList());
    m_tree->SetSubtreeCheck(root, false);
    m_tree->SetCheck(root, false);
    m_tree->Expand(root);
    m_tree->SelectItem(root);

    // Looks only at the direct children of the root; an id no longer in the list leaves everything
    // unchecked.
    if (m_nResultId > 0) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(root, cookie); child.IsOk();
             child = m_tree->GetNextChild(root, cookie)) {
            const TreeItemData* record = m_tree->GetItemRecord(child);
            if (record && static_cast<int>(record->nItemID) == m_nResultId) {
                m_tree->SetCheck(child, true);
                m_tree->SelectItem(child);
                // Counts as a click, so that OK without any further action returns the same id
                // again.
                m_hClickedItem = child;
                break;
            }
        }
    }
    return true;
}

void CSelectTATreeDlg::ClickTreeItem(const wxTreeItemId& item, bool onCheckBox)
{
    if (!item.IsOk())
        return;
    m_hClickedItem = item;
    m_tree->SelectItem(item);
    // A click beside the box only selects the item and leaves every check mark as it is.
    if (!onCheckBox)
        return;
    const wxTreeItemId root = m_tree->GetRootItem();
    // The state the box will have after this click; unchecking skips the clearing of the others.
    const bool checking = !m_tree->GetCheck(item);
    // One item at a time: checking one clears every other box first.
    if (checking && item != root) {
        m_tree->SetCheck(root, false);
        m_tree->SetSubtreeCheck(root, false);
    }
    m_tree->SetCheck(item, checking);
}

void CSelectTATreeDlg::OnOK(wxCommandEvent&)
{
    // Set first, so that -1 stands when no item was clicked, its box is clear or it has no record.
    m_nResultId = -1;
    if (m_hClickedItem.IsOk() && m_tree->GetCheck(m_hClickedItem))
        if (const TreeItemData* record = m_tree->GetItemRecord(m_hClickedItem))
            m_nResultId = static_cast<int>(record->nItemID);
    // Closes with wxID_OK even when nothing is checked, so a caller has to test m_nResultId as
    // well as the return code.
    ostrel::ui::EndDialog(this, wxID_OK);
}
