/*
 * Runs the administrator account list: it reads the accounts through the Bastion calls, shows one
 * row for each, and writes additions, changes and deletions back. Each row carries a pointer to
 * its record in m_AdminList, so rows and list have to be emptied, filled and trimmed together.
 * Adding and changing both end in Stored, which reads everything again, while deleting removes
 * just the one row and its record. Changes that would leave no Administrator are stopped here,
 * before the library is called.
 */
#include "shell/AdminManageAccounts.h"

#include <cstring>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "app/AccessLog.h"
#include "app/AdminAddAccounts.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/BastionOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/AdminCustomLevels.h"

namespace {
constexpr int IDS_ADMIN_ID = 10184;
constexpr int IDS_ADMIN_LEVEL = 10185;
constexpr int IDS_CONFIRM_DELETE = 10397;
constexpr int IDS_ONE_ADMINISTRATOR = 10707;
constexpr int IDS_RECEIVE_FAILED = 10772;
constexpr int IDS_SAVE_FAILED = 10773;

// The length is capped at the field size, so a field filled to its last byte needs no terminator:
// four bytes "abcd" in a field of 4 give four characters, "ab" with a null after it gives two.
wxString TextOf(const char* text, size_t size)
{
    return wxString::FromUTF8(text, strnlen(text, size));
}

// The audit entry of an account change: the account without its password.
void AuditAccount(const LoginInfo& account, const char* action)
{
    AccessLogInfo entry{};
    entry.loginInfo = account;
    // The wipe touches only the copy inside the entry, so the caller's record keeps its password
    // field.
    WipeMemory(entry.loginInfo.szPassword, sizeof entry.loginInfo.szPassword);
    WriteAccessLog(entry, "auth", action);
}
} // namespace

wxListCtrl* LayOutListDialog(wxDialog* dialog, int listId, const wxSize& listSize,
                             std::initializer_list<std::pair<int, const char*>> buttons)
{
    auto* list = new wxListCtrl(dialog, listId, wxDefaultPosition, listSize, wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (auto [id, label] : buttons)
        column->Add(new wxButton(dialog, id, label), 0, wxEXPAND | wxBOTTOM, 6);
    // The spacer takes up the spare height, which keeps Close at the foot when the dialog is made
    // taller.
    column->AddStretchSpacer();
    column->Add(new wxButton(dialog, wxID_CANCEL, "Close"), 0, wxEXPAND);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(list, 1, wxEXPAND | wxALL, 12);
    top->Add(column, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 12);
    dialog->SetSizerAndFit(top);
    // wxDialog handles wxID_CANCEL itself, so Esc and Close end the dialog without a handler bound
    // by the caller.
    dialog->SetEscapeId(wxID_CANCEL);
    return list;
}

CAdminManageAccounts::CAdminManageAccounts(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Admin Account List", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_listAdmin = LayOutListDialog(this, IDC_LIST_ADMIN, wxSize(320, 260),
                                   {{IDC_BUTTON_ADD, "Add New Administrator"},
                                    {IDC_BUTTON_MODIFY, "Modify Level / Password"},
                                    {IDC_BUTTON_DELETE, "Delete Administrator"},
                                    {IDC_BUTTON_CUSTOM_LEVEL, "Custom Level Setting"}});

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAdd(); }, IDC_BUTTON_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedModify(); }, IDC_BUTTON_MODIFY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); }, IDC_BUTTON_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedCustomLevel(); }, IDC_BUTTON_CUSTOM_LEVEL);
}

CAdminManageAccounts::~CAdminManageAccounts() = default;

// The accounts are read before the modal loop starts, so a failed read is reported before the list
// appears.
int CAdminManageAccounts::ShowModal()
{
    OnInitDialog();
    CentreOnParent();
    return wxDialog::ShowModal();
}

void CAdminManageAccounts::OnInitDialog()
{
    // A second ShowModal on the same object would otherwise insert the two columns again. It also
    // means the accounts are not read again then.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    m_listAdmin->InsertColumn(0, ostrel::ui::LoadString(IDS_ADMIN_ID), wxLIST_FORMAT_LEFT, 100);
    m_listAdmin->InsertColumn(1, ostrel::ui::LoadString(IDS_ADMIN_LEVEL), wxLIST_FORMAT_LEFT, 200);
    RefreshAdminList();
}

void CAdminManageAccounts::RefreshAdminList()
{
    // Rows go before the records, since their item data points at them. If the read then fails,
    // the method returns with no rows.
    m_listAdmin->DeleteAllItems();
    m_AdminList.RemoveAll();
    if (OSTREL_CALL(Bastion, SelectAdminList, &m_AdminList) < 0) {
        ostrel::ui::MessageBoxId(IDS_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    long row = 0;
    for (LoginInfo* account : m_AdminList.Items<LoginInfo>()) {
        const long index = m_listAdmin->InsertItem(row++, TextOf(account->szAdminID, sizeof account->szAdminID));
        m_listAdmin->SetItem(index, 1, TextOf(account->szLevelName, sizeof account->szLevelName));
        // The row borrows the record, and the pointer is good only while that record stays in
        // m_AdminList.
        m_listAdmin->SetItemPtrData(index, reinterpret_cast<wxUIntPtr>(account));
    }
}

LoginInfo* CAdminManageAccounts::SelectedAccount() const
{
    // Starting from -1 makes the search include row 0; a result of -1 means that nothing is
    // selected.
    const long row = m_listAdmin->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return row < 0 ? nullptr : reinterpret_cast<LoginInfo*>(m_listAdmin->GetItemData(row));
}

// Counts from the rows and not from m_AdminList, reading each record through its item data. After
// a failed read there are no rows and the answer is 0.
int CAdminManageAccounts::CountAdministrators() const
{
    int count = 0;
    for (long row = 0; row < m_listAdmin->GetItemCount(); ++row)
        if (reinterpret_cast<const LoginInfo*>(m_listAdmin->GetItemData(row))->nLevel == ADMIN_LEVEL_ADMINISTRATOR)
            ++count;
    return count;
}

void CAdminManageAccounts::OnBnClickedAdd()
{
    LoginInfo account{};
    CAdminAddAccounts editor(this);
    // The editor works on this local record, the same one that Stored later wipes and audits.
    editor.m_pLoginInfo = &account;
    editor.m_pAdminList = &m_AdminList;
    if (editor.ShowModal() != wxID_OK)
        return;
    const int result = OSTREL_CALL(Bastion, InsertLoginInfo, editor.FillLoginInfo());
    editor.m_strPassword.clear();
    editor.m_strConfirm.clear();
    Stored(account, result, "insert");
}

void CAdminManageAccounts::Stored(LoginInfo& account, int result, const char* action)
{
    // Wiping comes first so that it covers the failure return as well. The library call has
    // already finished, because its result is passed in.
    WipeMemory(account.szPassword, sizeof account.szPassword);
    if (result < 0) {
        ostrel::ui::MessageBoxId(IDS_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    AuditAccount(account, action);
    RefreshAdminList();
}

void CAdminManageAccounts::OnBnClickedModify()
{
    const LoginInfo* listed = SelectedAccount();
    if (!listed)
        return;
    // The editor fills a copy: a failed change leaves the listed record as the server has it.
    LoginInfo account = *listed;
    CAdminAddAccounts editor(this);
    editor.m_bModify = true;
    editor.m_strAdminID = TextOf(account.szAdminID, sizeof account.szAdminID);
    editor.m_pLoginInfo = &account;
    editor.m_nLevel = account.nLevel;
    if (editor.ShowModal() != wxID_OK)
        return;
    // Has to run before the level check below, which compares the new level in the copy with the
    // old one still in the listed record.
    editor.FillLoginInfo();
    editor.m_strPassword.clear();
    editor.m_strConfirm.clear();
    // The last Administrator keeps that level.
    if (listed->nLevel == ADMIN_LEVEL_ADMINISTRATOR && account.nLevel != ADMIN_LEVEL_ADMINISTRATOR &&
        CountAdministrators() == 1) {
        // This path never reaches Stored, so the password is wiped here. With two Administrators
        // the count is 2 and the change goes through; with one, it ends here.
        WipeMemory(account.szPassword, sizeof account.szPassword);
        ostrel::ui::MessageBoxId(IDS_ONE_ADMINISTRATOR, wxOK | wxICON_ERROR, this);
        return;
    }
    // Stored reads the list again and replaces the records, so the listed pointer must not be used
    // after this call.
    Stored(account, OSTREL_CALL(Bastion, UpdateLoginInfo, &account), "modify");
}

void CAdminManageAccounts::OnBnClickedDelete()
{
    const int administrators = CountAdministrators();
    const long row = m_listAdmin->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    LoginInfo* listed = reinterpret_cast<LoginInfo*>(m_listAdmin->GetItemData(row));
    const wxString id = TextOf(listed->szAdminID, sizeof listed->szAdminID);
    const wxString question = wxString::Format(ostrel::ui::LoadString(IDS_CONFIRM_DELETE),
                                               wxString::Format("Admin ID:%s", id));
    if (ostrel::ui::MessageBox(question, wxYES_NO, this) != wxID_YES)
        return;
    // With two Administrators one may be deleted; the next attempt counts 1 and is refused.
    // Accounts of other levels pass whatever the count.
    if (administrators == 1 && listed->nLevel == ADMIN_LEVEL_ADMINISTRATOR) {
        ostrel::ui::MessageBoxId(IDS_ONE_ADMINISTRATOR, wxOK | wxICON_ERROR, this);
        return;
    }
    // Finds the list's own record by its ID, comparing no further than the field size.
    LoginInfo* record = nullptr;
    for (LoginInfo* account : m_AdminList.Items<LoginInfo>())
        if (std::strncmp(account->szAdminID, listed->szAdminID, sizeof account->szAdminID) == 0) {
            record = account;
            break;
        }
    if (!record)
        return;
    if (OSTREL_CALL(Bastion, DeleteLoginInfo, record) < 0) {
        ostrel::ui::MessageBoxId(IDS_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    // The entry is written while the record is still in the list, and only after the library has
    // accepted the deletion.
    AuditAccount(*record, "delete");
    // The row goes first, so none is left pointing at a record that has been taken out of the
    // list.
    m_listAdmin->DeleteItem(row);
    for (ObNode* node = m_AdminList.GetHead(); node; node = node->pNext)
        if (node->pItem == record) {
            m_AdminList.RemoveNode(node);
            // The loop must stop here, as stepping on would read pNext from the node just removed.
            break;
        }
}

void CAdminManageAccounts::OnBnClickedCustomLevel()
{
    CAdminManageCustomAuthority levels(this);
    levels.ShowModal();
}
