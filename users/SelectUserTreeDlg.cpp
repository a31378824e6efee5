/*
 * Fills a check-box tree with copies of the main frame's records and turns the last click into an
 * id, a name and a type. A mouse press is hit-tested first, then OnNMClickTree remembers the item,
 * selects it and updates the checks, and the tree's own handling follows. OnOK reads the
 * remembered item, not the checks. Tree items point at records in m_listFill and m_rootRecord, so
 * the items have to go before those records do.
 */
#include "users/SelectUserTreeDlg.h"

#include <cstring>

#include <wx/button.h>
#include <wx/sizer.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/TreeCtrls.h"

namespace {
constexpr int IDS_USER = 18;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int kDepartmentImage = 0;
} // namespace

CSelectUserTreeDlg::CSelectUserTreeDlg(int nMode, wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "User/Deparatment Tree", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_nMode(nMode)
{
    // Choosing the root yields id 0, the name "All" and the department type. The item shows a
    // different text, the loaded IDS_USER string.
    m_rootRecord.nItemID = 0;
    CopyRecordText(m_rootRecord.szName, "All");
    m_rootRecord.nType = TREE_DEPARTMENT;

    m_treeUser = new CPSTreeCtrl(this, IDC_TREE_USER,
                                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    m_treeUser->Bind(wxEVT_LEFT_DOWN, &CSelectUserTreeDlg::OnTreeLeftDown, this);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_treeUser, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizer(top);
    SetSize(ConvertDialogToPixels(wxSize(160, 200)));
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_TREE_SEL_CHANGED, &CSelectUserTreeDlg::OnTvnSelchangedTree, this, IDC_TREE_USER);
    Bind(wxEVT_BUTTON, &CSelectUserTreeDlg::OnOK, this, wxID_OK);
}

CSelectUserTreeDlg::~CSelectUserTreeDlg()
{
    // The items point at the records: they go first.
    m_treeUser->DeleteAllItems();
}

bool CSelectUserTreeDlg::OnInitDialog()
{
    m_treeUser->DeleteAllItems();
    m_listFill.RemoveAll();
    // The old id belonged to an item just deleted. With it cleared, selecting the root below
    // doesn't count as a click.
    m_hLastClicked = wxTreeItemId();
    CMainFrame* frame = GetMainFrame();
    if (frame)
        for (const TreeItemData* record : frame->m_listUsers.Items<TreeItemData>())
            if (m_nMode != kModeDepartments || record->nType != TREE_USER) {
                // The handle in the record belongs to the frame's own tree, so the copy starts
                // without one.
                TreeItemData copy = *record;
                copy.hTreeItem = nullptr;
                AddRecordCopy(m_listFill, copy);
            }

    // The boxes are made again, so that every item shows one.
    m_treeUser->EnableCheckBoxes(false);
    m_treeUser->EnableCheckBoxes(true);
    if (frame)
        m_treeUser->SetImageList(frame->GetTreeImageList());
    const wxTreeItemId root =
        m_treeUser->AddRoot(ostrel::ui::LoadString(IDS_USER), kDepartmentImage, kDepartmentImage);
    m_treeUser->SetItemRecord(root, &m_rootRecord);
    m_treeUser->FillRoots(&m_listFill, root);
    m_treeUser->SetCheck(root, false);
    m_treeUser->SetSubtreeCheck(root, false);
    m_treeUser->Expand(root);
    m_treeUser->SelectItem(root);

    if (m_nMode == kModeDepartments) {
        m_listDepartments.RemoveAll();
        // A failed call may have left part of the list behind, so it is emptied again. The dialog
        // stays open, and GetDepartmentName then returns an empty name for each id.
        if (OSTREL_CALL(Roster, SelectDepartmentInfoList, &m_listDepartments) < 0) {
            m_listDepartments.RemoveAll();
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        }
    }
    return true;
}

wxString CSelectUserTreeDlg::GetDepartmentName(int nDepartmentIdn) const
{
    for (const DepartmentInfo* department : m_listDepartments.Items<DepartmentInfo>())
        if (department->nDepartmentIdn == nDepartmentIdn)
            return wxString::FromUTF8(department->szName, strnlen(department->szName, sizeof department->szName));
    return {};
}

void CSelectUserTreeDlg::OnTreeLeftDown(wxMouseEvent& event)
{
    bool onCheckBox = false;
    const wxTreeItemId item = m_treeUser->HitTestClick(event.GetPosition(), onCheckBox);
    OnNMClickTree(item, onCheckBox);
    // The tree goes on with its own handling (expanding, selecting).
    event.Skip();
}

void CSelectUserTreeDlg::OnNMClickTree(const wxTreeItemId& item, bool onCheckBox)
{
    // Stored before the validity test, so a click on blank space replaces the earlier item too. It
    // also has to come before SelectItem, because OnTvnSelchangedTree looks at this member and not
    // at the event's item.
    m_hLastClicked = item;
    if (!item.IsOk())
        return;
    m_treeUser->SelectItem(item);
    if (!onCheckBox)
        return;
    // GetCheck still gives the state before the click, so its opposite is the new state.
    const bool checked = !m_treeUser->GetCheck(item);
    const bool wholeSubtree = m_nMode != kModeDepartments;
    // A check is a single choice: every other check goes first.
    if (checked) {
        m_treeUser->SetCheck(m_treeUser->GetRootItem(), false);
        m_treeUser->SetSubtreeCheck(m_treeUser->GetRootItem(), false);
    }
    m_treeUser->SetCheck(item, checked);
    // With users shown, a check on a department spreads to everything below it and the parents are
    // brought in line. In department mode the check stays on the one item.
    if (wholeSubtree) {
        m_treeUser->SetSubtreeCheck(item, checked);
        m_treeUser->UpdateParentChecks(item, checked);
    }
    m_treeUser->Refresh();
}

void CSelectUserTreeDlg::OnTvnSelchangedTree(wxTreeEvent& event)
{
    if (m_hLastClicked.IsOk() && m_hLastClicked == m_treeUser->GetRootItem())
        m_treeUser->SetCheck(m_hLastClicked, false);
    event.Skip();
}

void CSelectUserTreeDlg::OnOK(wxCommandEvent&)
{
    // Moving the selection with the keyboard doesn't change what is returned here. Without a
    // record the results keep their earlier values, at first -1, yet the dialog still ends with
    // wxID_OK, so the caller should look at m_nSelectedID as well.
    if (const TreeItemData* record = m_treeUser->GetItemRecord(m_hLastClicked)) {
        m_nSelectedID = static_cast<int>(record->nItemID);
        m_strSelectedName = wxString::FromUTF8(record->szName, strnlen(record->szName, sizeof record->szName));
        m_nSelectedType = record->nType;
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}
