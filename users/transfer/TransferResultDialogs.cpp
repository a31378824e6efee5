/*
 * Shows an operator the outcome of sending users to readers, once as plain text lines and once as
 * a table of users whose face data was flagged. Callers append to m_strResult or g_DetailErrorList
 * first; each dialog takes its own copy when wxEVT_INIT_DIALOG arrives, so anything added after
 * that does not appear. Both windows share one layout helper for the row with the Close button.
 * From the table, the selected row leads through the main frame to that user's node in the user
 * tree.
 */
#include "users/transfer/TransferResultDialogs.h"

#include <cstring>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/PalisarApp.h"
#include "app/records/TreeItemData.h"
#include "app/records/UserCacheEntry.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

std::vector<DetailErrorRecord> g_DetailErrorList;

// The body has proportion 1 and takes the extra height when the dialog is resized, while the
// button row keeps its own. Call it last in a constructor, because the fit is computed from the
// controls that exist by then.
void LayOutWithCloseRow(wxDialog* dialog, wxSizer* body, wxButton* leftButton)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (leftButton)
        buttons->Add(leftButton);
    // The spacer keeps Close at the right edge even when there is no left button.
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(dialog, wxID_CANCEL, "Close"));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // The dialog owns the sizers from here on. Fitting has to come before centring, which works
    // from the final size.
    dialog->SetSizerAndFit(top);
    dialog->SetEscapeId(wxID_CANCEL);
    dialog->CentreOnParent();
}

CTransferResultDlg::CTransferResultDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Transfer Result", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_editResult = new wxTextCtrl(this, IDC_EDIT_RESULT, wxEmptyString, wxDefaultPosition,
                                  ConvertDialogToPixels(wxSize(340, 140)), wxTE_MULTILINE | wxTE_WORDWRAP);
    auto* body = new wxBoxSizer(wxVERTICAL);
    body->Add(m_editResult, 1, wxEXPAND);
    LayOutWithCloseRow(this, body);
    // Filling waits for this event instead of running in the constructor, so callers can append
    // lines between creating the dialog and showing it.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
}

bool CTransferResultDlg::OnInitDialog()
{
    if (m_strResult.empty())
        return true;
    m_editResult->SetEditable(false);
    m_strShown = m_strResult;
    // The lines end in CR LF; the text box takes line feeds alone.
    wxString shown = m_strShown;
    shown.Replace("\r\n", "\n");
    // ChangeValue sets the text without sending a text-changed event, which SetValue would send.
    m_editResult->ChangeValue(shown);
    return true;
}

CTaskDetailData::CTaskDetailData(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Detail Error Data", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_listDetail = new wxListCtrl(this, IDC_LIST_DETAIL, wxDefaultPosition, wxSize(460, 220),
                                  wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_THEME);
    auto* body = new wxBoxSizer(wxVERTICAL);
    body->Add(m_listDetail, 1, wxEXPAND);
    LayOutWithCloseRow(this, body, new wxButton(this, IDC_BUTTON_GO_TO_USER, "Go to User"));
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedGoToUser(); }, IDC_BUTTON_GO_TO_USER);
}

bool CTaskDetailData::OnInitDialog()
{
    // ClearAll drops columns as well as rows, so a second run does not double the headings.
    m_listDetail->ClearAll();
    m_listDetail->AppendColumn("User ID", wxLIST_FORMAT_LEFT, 80);
    m_listDetail->AppendColumn("User", wxLIST_FORMAT_LEFT, 100);
    m_listDetail->AppendColumn("SubId", wxLIST_FORMAT_LEFT, 120);
    m_listDetail->AppendColumn("Index", wxLIST_FORMAT_LEFT, 120);
    // The rows refer to positions in this copy, which stay valid if the global list is emptied or
    // grows meanwhile.
    m_records = g_DetailErrorList;
    CPalisarApp& app = TheApp();
    for (size_t i = 0; i < m_records.size(); ++i) {
        const DetailErrorRecord& record = m_records[i];
        const uint32_t index = static_cast<uint32_t>(record.nUserIdn);
        UserCacheEntry entry{};
        const bool known = app.GetUserListEntry(index, &entry);
        const long row = m_listDetail->InsertItem(static_cast<long>(i), wxString::FromUTF8(app.GetUserIDText(index)));
        // The name may fill its array without a terminating zero, hence the bounded length. A user
        // missing from the cache still gets a row, with the name left blank.
        m_listDetail->SetItem(row, 1, known ? wxString::FromUTF8(entry.szName, strnlen(entry.szName, sizeof entry.szName)) : wxString());
        // Sub id and index are stored from 0 and shown from 1, so a stored 0 reads as "1".
        m_listDetail->SetItem(row, 2, wxString::Format("%d", record.nSubID + 1));
        m_listDetail->SetItem(row, 3, wxString::Format("%d", record.nIndex + 1));
        // The record's position travels with the row, so the button handler does not depend on
        // where the row stands.
        m_listDetail->SetItemData(row, static_cast<long>(i));
    }
    m_bInitialized = true;
    return true;
}

void CTaskDetailData::OnBnClickedGoToUser()
{
    int32_t userIndex = 0;
    const long row = m_listDetail->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row >= 0) {
        const size_t at = static_cast<size_t>(m_listDetail->GetItemData(row));
        if (at < m_records.size())
            userIndex = m_records[at].nUserIdn;
    }
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    // A user without a record or without a node in the tree ends the jump quietly, before the main
    // window changes its mode.
    const TreeItemData* record = frame->FindTreeItemData(TREE_USER, static_cast<uint32_t>(userIndex));
    if (!record || !record->hTreeItem)
        return;
    // The mode is switched first because the node belongs to the user tree, and the active tree is
    // asked for only afterwards.
    if (frame->m_nMode != kModeUser)
        frame->OnShortcutBarNotify(frame->GetShortcutItemOfMode(kModeUser));
    if (CPSMainTreeCtrl* tree = frame->GetActiveTreeCtrl())
        tree->SelectTreeItem(wxTreeItemId(record->hTreeItem));
}
