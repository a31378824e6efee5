/*
 * Lets the operator tick lifts in a tree with check boxes and hands back their ids. OnInitDialog
 * copies the main frame's records, floors left out, and builds the tree over these copies, so
 * ticking never touches the frame's own records. A click on a box passes its new state down the
 * branch, and OK walks the whole tree to fill m_listLifts.
 */
#include "access/SelectLiftTreeDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "app/records/LiftRecords.h"
#include "app/records/RecordText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

namespace {
constexpr int IDS_LIFT = 14297;
constexpr int kRootImage = 62;
} // namespace

CSelectLiftTreeDlg::CSelectLiftTreeDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Lift Tree", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_treeLift = new CPSMainTreeCtrl(this, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    m_treeLift->SetId(IDC_TREE_LIFT);
    m_treeLift->SetMinSize(ConvertDialogToPixels(wxSize(150, 170)));
    // A picker's tree: no context menu, and clicks handled here.
    m_treeLift->Bind(wxEVT_RIGHT_UP, [](wxMouseEvent&) {});
    m_treeLift->Bind(wxEVT_LEFT_DOWN, &CSelectLiftTreeDlg::OnTreeLeftDown, this);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_treeLift, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    CentreOnParent();

    m_rootRecord.nType = TREE_LIFT_GROUP;
    CopyRecordText(m_rootRecord.szName, "All");
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    // Takes the place of the standard OK handling, which would close the dialog without collecting
    // the ticks.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

CSelectLiftTreeDlg::~CSelectLiftTreeDlg()
{
    // The items point at the copies: they go first.
    m_treeLift->DeleteAllItems();
}

bool CSelectLiftTreeDlg::OnInitDialog()
{
    m_listLifts.RemoveAll();
    m_listItems.RemoveAll();
    CMainFrame* frame = GetMainFrame();
    if (frame)
        for (const TreeItemData* record : frame->m_listLifts.Items<TreeItemData>())
            if (record->nType != TREE_LIFT_FLOOR) {
                TreeItemData copy = *record;
                // A handle stored in the frame's record does not belong to this dialog's tree.
                copy.hTreeItem = nullptr;
                AddRecordCopy(m_listItems, copy);
            }
    m_treeLift->DeleteAllItems();
    m_treeLift->EnableCheckBoxes(false);
    m_treeLift->EnableCheckBoxes(true);
    m_treeLift->SetImageList(frame ? frame->GetTreeImageList() : nullptr);
    const wxTreeItemId root = m_treeLift->AddRoot(ostrel::ui::LoadString(IDS_LIFT), kRootImage, kRootImage);
    m_treeLift->SetItemRecord(root, &m_rootRecord);
    m_treeLift->FillLiftTree(&m_listItems, root);
    m_treeLift->SetSubtreeCheck(root, false);
    m_treeLift->SetCheck(root, false);
    m_treeLift->Expand(root);
    m_treeLift->SelectItem(root);
    return true;
}

void CSelectLiftTreeDlg::ClickTreeItem(const wxTreeItemId& item, bool onCheckBox)
{
    if (!item.IsOk() || !onCheckBox)
        return;
    m_hClickedItem = item;
    m_treeLift->SelectItem(item);
    // The state to set is the opposite of the box's present one, and the whole branch below takes
    // it: ticking a group also ticks its lifts and their readers.
    const bool state = !m_treeLift->GetCheck(item);
    m_treeLift->SetCheck(item, state);
    m_treeLift->SetSubtreeCheck(item, state);
    const TreeItemData* record = m_treeLift->GetItemRecord(item);
    // Only a change at a reader is passed up to its parents. Unticking one lift leaves the box of
    // its group as it was, which does not alter the result, since CollectTickedLifts looks at the
    // lifts' own boxes.
    if (record && record->nType == TREE_READER)
        m_treeLift->UpdateParentChecks(item, state);
}

void CSelectLiftTreeDlg::OnTreeLeftDown(wxMouseEvent& event)
{
    bool onCheckBox = false;
    const wxTreeItemId item = m_treeLift->HitTestClick(event.GetPosition(), onCheckBox);
    ClickTreeItem(item, onCheckBox);
    // A click on a box is finished here; skipping it would let the control handle the same click
    // again. Other clicks go on to it for selecting and expanding.
    if (!onCheckBox)
        event.Skip();
}

void CSelectLiftTreeDlg::CollectTickedLifts(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    const TreeItemData* record = m_treeLift->GetItemRecord(item);
    // Groups and readers add nothing themselves, ticked or not; the walk still goes on below them,
    // so a lift is found at whatever depth it stands.
    if (record && record->nType == TREE_LIFT && m_treeLift->GetCheck(item)) {
        LiftBasicInfo lift{};
        lift.nLiftID = static_cast<int32_t>(record->nItemID);
        AddRecordCopy(m_listLifts, lift);
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_treeLift->GetFirstChild(item, cookie); child.IsOk();
         child = m_treeLift->GetNextChild(item, cookie))
        CollectTickedLifts(child);
}

void CSelectLiftTreeDlg::OnOK()
{
    // Emptied first, so that the list holds the present ticks only and no lift twice.
    m_listLifts.RemoveAll();
    CollectTickedLifts(m_treeLift->GetRootItem());
    ostrel::ui::EndDialog(this, wxID_OK);
}
