/*
 * Edits the stored mail entries, ties up to five of them to one alarm setting and previews an
 * alarm mail's text. The entry editor works on an in-memory list: its rows hold pointers to the
 * list's records, add, modify and delete change only those records, and the store is written when
 * the dialog is confirmed. An empty recipient marks a record as deleted, and an ID of 0 marks one
 * the store does not have yet. The picker reads setting and entries together, opens the editor and
 * reads both again once it is confirmed. The caller sets the picker's and the preview's inputs
 * before showing them, since their init handlers use them.
 */
#include "monitoring/AlarmEmail.h"

#include <algorithm>
#include <ctime>
#include <string>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/core/EventNames.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/KitbagOps.h"
#include "app/records/ops/RosterOps.h"
#include "monitoring/ListEditButtons.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FormLayout.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"

using ostrel::ui::LoadString;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_RECIPIENT = 10215;
constexpr int IDS_SMTP_ID = 10216;
constexpr int IDS_SMTP_SERVER = 10218;
constexpr int IDS_SENDER = 10219;
constexpr int IDS_PORT = 10769;
constexpr int IDS_SECURITY_TYPE = 14363;
constexpr int IDS_NO_SECURITY = 14364; // then "TLS", "SSL": values 0, 1, 2
constexpr int IDS_TEST_TITLE = 10600;
constexpr int IDS_TEST_BODY = 10601;
constexpr int IDS_SEND_OK = 10602;
constexpr int IDS_SEND_FAILED = 10603;
constexpr int IDS_CURRENT = 10604;
constexpr int IDS_FAIL_RECEIVE = 10772;
constexpr int IDS_FAIL_SAVE = 10773;
constexpr int IDS_WRONG_IP = 10859;
// The "Max : 5" label in CSelectAdminEmail is a separate literal, and OnOK there also stops at
// kAlarmEmailSlots, so a new limit has to be changed in step with both.
constexpr int kMaxTicked = 5;
constexpr const char* kPlainLoginQuestion =
    "The security type is NO SECURITY: the SMTP ID and password would cross the network unencrypted.\n"
    "Do you want to send them anyway?";

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// The length is passed on because a string_view need not end in a null. Bytes that are not valid
// UTF-8 give an empty string.
wxString Text(std::string_view text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// A failed read of the entries: the mail key's own text when that was the
// cause, else "Fail to receive data from server". Nothing for a success.
void ShowReadFailure(int result, wxWindow* parent)
{
    // Tested before the general branch, so that this cause gets its own text even though other
    // negative results share one message.
    if (result == kMailKeyUnusable)
        ostrel::ui::MessageBox("The mail key file of the store is missing or readable by others: the SMTP passwords "
                               "cannot be read.",
                               wxOK | wxICON_ERROR, parent);
    else if (result < 0)
        MessageBoxId(IDS_FAIL_RECEIVE, wxOK | wxICON_ERROR, parent);
}

} // namespace

// ---- "Email Setting" ----

CAlarmEmail::CAlarmEmail(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Email Setting", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    // Single selection lets OnModify and OnDelete ask for the first selected row and be done.
    m_lcEmail = new wxListCtrl(this, IDC_LIST_EMAIL, wxDefaultPosition, wxSize(600, 180),
                               wxLC_REPORT | wxLC_SINGLE_SEL);
    m_edServer = new wxTextCtrl(this, IDC_EDIT_SERVER);
    m_edPort = new wxTextCtrl(this, IDC_EDIT_PORT);
    m_edSmtpID = new wxTextCtrl(this, IDC_EDIT_SMTP_ID);
    m_edPassword = new wxTextCtrl(this, IDC_EDIT_PASSWORD, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_PASSWORD);
    m_edSender = new wxTextCtrl(this, IDC_EDIT_SENDER);
    m_edRecipient = new wxTextCtrl(this, IDC_EDIT_RECIPIENT);
    m_cbSecurity = new wxChoice(this, IDC_COMBO_SECURITY);
    for (wxTextCtrl* edit : {m_edServer, m_edPort, m_edSmtpID, m_edPassword, m_edSender, m_edRecipient})
        edit->SetMaxLength(255);

    auto* left = ostrel::ui::MakeFormGrid();
    ostrel::ui::AddFormRow(left, this, LoadString(IDS_SMTP_SERVER), m_edServer);
    ostrel::ui::AddFormRow(left, this, LoadString(IDS_PORT), m_edPort);
    ostrel::ui::AddFormRow(left, this, LoadString(IDS_SECURITY_TYPE), m_cbSecurity);
    auto* right = ostrel::ui::MakeFormGrid();
    ostrel::ui::AddFormRow(right, this, LoadString(IDS_SMTP_ID), m_edSmtpID);
    ostrel::ui::AddFormRow(right, this, "SMTP Password", m_edPassword);
    ostrel::ui::AddFormRow(right, this, LoadString(IDS_SENDER), m_edSender);
    ostrel::ui::AddFormRow(right, this, LoadString(IDS_RECIPIENT), m_edRecipient);
    auto* form = new wxBoxSizer(wxHORIZONTAL);
    form->Add(left, 1, wxEXPAND | wxRIGHT, 12);
    form->Add(right, 1, wxEXPAND);

    auto* edit = new wxBoxSizer(wxHORIZONTAL);
    m_btnTest = new wxButton(this, IDC_BUTTON_TEST, "Test");
    edit->Add(m_btnTest, 0);
    ostrel::monitoring::AddEditButtons(this, edit, IDC_BUTTON_ADD, IDC_BUTTON_MODIFY, IDC_BUTTON_DELETE);

    auto* buttons = ostrel::monitoring::MakeSaveCancelButtons(this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_lcEmail, 1, wxEXPAND | wxALL, 10);
    top->Add(form, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(edit, 0, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    // The init event comes when the dialog is shown, not here, so the store is not read during
    // construction.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) { OnItemChanged(event.GetIndex()); }, IDC_LIST_EMAIL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_BUTTON_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnModify(); }, IDC_BUTTON_MODIFY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_BUTTON_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTest(); }, IDC_BUTTON_TEST);
    // The handler does not skip the event, so wxDialog's own OK handling does not run and OnOK has
    // to close the dialog itself.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

void CAlarmEmail::OnInitDialog()
{
    // ClearAll drops the columns too, so a second run does not double them. It also removes the
    // rows before RemoveAll empties the list their item data points into.
    m_lcEmail->ClearAll();
    // Pairs of caption string and width. ShowList fills the cells by number, so a change of order
    // here has to be made there as well.
    const int columns[][2] = {{IDS_RECIPIENT, 150}, {IDS_SENDER, 150}, {IDS_SMTP_ID, 70},
                              {IDS_SMTP_SERVER, 100}, {IDS_PORT, 60}, {IDS_SECURITY_TYPE, 60}};
    for (const auto& column : columns)
        m_lcEmail->AppendColumn(LoadString(column[0]), wxLIST_FORMAT_LEFT, column[1]);
    m_listEmail.RemoveAll();
    // A failed read is reported and the dialog still opens, with whatever rows the list then
    // holds.
    ShowReadFailure(OSTREL_CALL(Roster, SelectAdminEmailInfo, 0, &m_listEmail), this);
    m_cbSecurity->Clear();
    // The three captions have consecutive string IDs, 14364 to 14366, so the line chosen, 0 to 2,
    // is also the value stored in nSecurityType.
    for (int choice = 0; choice < 3; ++choice)
        m_cbSecurity->Append(LoadString(IDS_NO_SECURITY + choice));
    m_cbSecurity->SetSelection(0);
    m_nSecurity = 0;
    ShowList();
}

// Has to run after each change to m_listEmail, because the rows keep raw pointers to its records.
// Rebuilding also loses the selection, so the next OnModify or OnDelete needs a new one.
void CAlarmEmail::ShowList()
{
    m_lcEmail->DeleteAllItems();
    long row = 0;
    for (AdminEmailInfo* entry : m_listEmail.Items<AdminEmailInfo>()) {
        // Deleted records stay in the list for OnOK but get no row. Row numbers can therefore
        // differ from list positions: with the second of three records deleted, the third is shown
        // in row 1.
        if (RecordTextOf(entry->szRecipient).empty())
            continue;
        const long item = m_lcEmail->InsertItem(row++, Text(RecordTextOf(entry->szRecipient)));
        m_lcEmail->SetItem(item, 1, Text(RecordTextOf(entry->szSender)));
        m_lcEmail->SetItem(item, 2, Text(RecordTextOf(entry->szSmtpID)));
        m_lcEmail->SetItem(item, 3, Text(RecordTextOf(entry->szSmtpServer)));
        m_lcEmail->SetItem(item, 4, Text(RecordTextOf(entry->szSmtpPort)));
        m_lcEmail->SetItem(item, 5, wxString::Format("%ld", static_cast<long>(entry->nSecurityType)));
        // The pointer leads from a row back to its record, which the row number alone cannot do
        // once deleted records are left out.
        m_lcEmail->SetItemPtrData(item, reinterpret_cast<wxUIntPtr>(entry));
    }
}

// Copies the controls into the members that FillEntry and OnTest read, so it has to be called
// before either of them.
void CAlarmEmail::ReadFields()
{
    m_strServer = m_edServer->GetValue();
    m_strPort = m_edPort->GetValue();
    m_strPassword = m_edPassword->GetValue();
    m_strSmtpID = m_edSmtpID->GetValue();
    m_strSender = m_edSender->GetValue();
    m_strRecipient = m_edRecipient->GetValue();
    // With nothing selected GetSelection gives -1, which becomes 0, no security.
    m_nSecurity = std::max(0, m_cbSecurity->GetSelection());
}

void CAlarmEmail::ClearFields()
{
    // ChangeValue, unlike SetValue, sends no text event.
    for (wxTextCtrl* edit : {m_edServer, m_edPort, m_edSmtpID, m_edPassword, m_edSender, m_edRecipient})
        edit->ChangeValue(wxEmptyString);
    m_cbSecurity->SetSelection(0);
    // Brings the members in line with the emptied controls, so that no old password or recipient
    // stays in them.
    ReadFields();
}

void CAlarmEmail::OnItemChanged(long nRow)
{
    // Protects the item data lookup below, whose result is used as a pointer without a further
    // check.
    if (nRow < 0 || nRow >= m_lcEmail->GetItemCount())
        return;
    const auto* entry = reinterpret_cast<const AdminEmailInfo*>(m_lcEmail->GetItemData(nRow));
    m_edServer->ChangeValue(Text(RecordTextOf(entry->szSmtpServer)));
    m_edPort->ChangeValue(Text(RecordTextOf(entry->szSmtpPort)));
    m_edSmtpID->ChangeValue(Text(RecordTextOf(entry->szSmtpID)));
    m_edPassword->ChangeValue(Text(RecordTextOf(entry->szSmtpPassword)));
    m_edSender->ChangeValue(Text(RecordTextOf(entry->szSender)));
    m_edRecipient->ChangeValue(Text(RecordTextOf(entry->szRecipient)));
    m_cbSecurity->SetSelection(std::clamp(static_cast<int>(entry->nSecurityType), 0, 2));
    ReadFields();
}

namespace {

// Leaves nID alone, and OnOK depends on that: a changed record keeps its ID and is updated, a new
// one keeps 0 and is inserted. The texts come from the dialog's members, not its controls, so
// ReadFields has to come first.
void FillEntry(AdminEmailInfo& entry, const CAlarmEmail& dialog)
{
    CopyRecordText(entry.szSmtpServer, Utf8(dialog.m_strServer));
    CopyRecordText(entry.szSmtpPort, Utf8(dialog.m_strPort));
    CopyRecordText(entry.szSmtpID, Utf8(dialog.m_strSmtpID));
    CopyRecordText(entry.szSmtpPassword, Utf8(dialog.m_strPassword));
    CopyRecordText(entry.szSender, Utf8(dialog.m_strSender));
    CopyRecordText(entry.szRecipient, Utf8(dialog.m_strRecipient));
    entry.nSecurityType = dialog.m_nSecurity;
}

} // namespace

void CAlarmEmail::OnAdd()
{
    ReadFields();
    // An empty recipient is the mark of a deleted record, so an entry without one would never show
    // up or be saved. The request is dropped without a message.
    if (m_strRecipient.empty() || m_strPassword.empty())
        return;
    if (m_strServer.empty() || m_strServer == "0.0.0.0") {
        MessageBoxId(IDS_WRONG_IP, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // Zeroed so that nID is 0, which makes OnOK insert the entry instead of updating one.
    AdminEmailInfo entry{};
    FillEntry(entry, *this);
    AddRecordCopy(m_listEmail, entry);
    ShowList();
    ClearFields();
}

void CAlarmEmail::OnModify()
{
    // Starting from -1 searches from the first row; a result of -1 means that nothing is selected,
    // and the fields are left as typed.
    const long row = m_lcEmail->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    ReadFields();
    auto* entry = reinterpret_cast<AdminEmailInfo*>(m_lcEmail->GetItemData(row));
    // Writes straight into the list's record. The store sees the change only in OnOK, so
    // cancelling the dialog leaves it as it was.
    FillEntry(*entry, *this);
    ShowList();
    ClearFields();
}

void CAlarmEmail::OnDelete()
{
    const long row = m_lcEmail->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    auto* entry = reinterpret_cast<AdminEmailInfo*>(m_lcEmail->GetItemData(row));
    // Only marks the record. It has to stay in the list because OnOK needs its nID to delete it
    // from the store; ShowList leaves it out from now on.
    entry->szRecipient[0] = '\0';
    ShowList();
}

// Builds the mail from the fields as they stand, not from the selected row, so settings can be
// tried before they are added. Neither the list nor the store changes.
void CAlarmEmail::OnTest()
{
    ReadFields();
    AlarmMailInfo mail{};
    CopyRecordText(mail.szSmtpServer, Utf8(m_strServer));
    CopyRecordText(mail.szSmtpPort, Utf8(m_strPort));
    CopyRecordText(mail.szSmtpID, Utf8(m_strSmtpID));
    CopyRecordText(mail.szSmtpPassword, Utf8(m_strPassword));
    CopyRecordText(mail.szSender, Utf8(m_strSender));
    CopyRecordText(mail.szRecipient, Utf8(m_strRecipient));
    CopyRecordText(mail.szTitle, Utf8(LoadString(IDS_TEST_TITLE)));
    CopyRecordText(mail.szBody, Utf8(LoadString(IDS_TEST_BODY)));
    mail.nSecurityType = m_nSecurity;
    // Without security the login would cross the network in clear: only when
    // the operator says so.
    int options = 0;
    if (m_nSecurity == 0 && !m_strSmtpID.empty()) {
        // Any answer but Yes gives up the test, and No is the default button. The password copied
        // into the mail record is wiped on this way out too.
        if (ostrel::ui::MessageBox(kPlainLoginQuestion, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxID_YES) {
            std::fill(std::begin(mail.szSmtpPassword), std::end(mail.szSmtpPassword), '\0');
            return;
        }
        // Set only after a Yes. With TLS, SSL or an empty SMTP ID the options stay 0 and no
        // question is asked.
        options = kMailAllowPlainLogin;
    }
    int result = 0;
    {
        // The inner block ends the busy cursor before a result message appears.
        wxBusyCursor wait;
        result = OSTREL_CALL(Kitbag, SendToMailWithOptions, &mail, options);
    }
    std::fill(std::begin(mail.szSmtpPassword), std::end(mail.szSmtpPassword), '\0');
    if (result < 0)
        MessageBoxId(IDS_SEND_FAILED, wxOK | wxICON_ERROR, this);
    else
        MessageBoxId(IDS_SEND_OK, wxOK | wxICON_INFORMATION, this);
}

// Brings the store in line with the list, one call per record. nID and recipient decide the call:
// 0 with a recipient inserts, another ID with a recipient updates, and another ID without one
// deletes. A record both added and deleted in this session matches no branch, so its result stays
// 0. Kept records are updated whether or not they were changed.
void CAlarmEmail::OnOK()
{
    for (AdminEmailInfo* entry : m_listEmail.Items<AdminEmailInfo>()) {
        const bool kept = !RecordTextOf(entry->szRecipient).empty();
        int result = 0;
        if (entry->nID == 0 && kept)
            result = OSTREL_CALL(Roster, InsertAdminEmailInfo, entry);
        else if (entry->nID != 0 && kept)
            result = OSTREL_CALL(Roster, UpdateAdminEmailInfo, entry->nID, entry);
        else if (entry->nID != 0)
            result = OSTREL_CALL(Roster, DeleteAdminEmailInfo, entry->nID);
        // Reported per record, and the loop goes on, so one failure does not hold back the others.
        if (result < 0)
            MessageBoxId(IDS_FAIL_SAVE, wxOK | wxICON_ERROR, this);
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}

// ---- "Select Admin" ----

CSelectAdminEmail::CSelectAdminEmail(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Select Admin", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    m_lbAdmin = new wxCheckListBox(this, IDC_LIST_ADMIN, wxDefaultPosition, wxSize(340, 200));
    m_stCurrent = new wxStaticText(this, IDC_STATIC_CURRENT, wxString::Format(LoadString(IDS_CURRENT), 0));
    auto* counts = new wxBoxSizer(wxHORIZONTAL);
    counts->Add(m_stCurrent, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    counts->Add(new wxStaticText(this, wxID_ANY, "Max : 5"), 0, wxALIGN_CENTER_VERTICAL);
    counts->AddStretchSpacer();
    counts->Add(new wxButton(this, IDC_BUTTON_SETUP, "Setup"), 0, wxRIGHT, 6);
    counts->Add(new wxButton(this, IDC_BUTTON_PREVIEW, "Preview"), 0);

    auto* buttons = ostrel::monitoring::MakeSaveCancelButtons(this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_lbAdmin, 1, wxEXPAND | wxALL, 10);
    top->Add(counts, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    // Load runs when the dialog is shown, so the caller has to set m_nSettingID after construction
    // and before ShowModal for the stored ticks to appear.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) { OnCheckChange(event.GetInt()); }, IDC_LIST_ADMIN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSetup(); }, IDC_BUTTON_SETUP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreview(); }, IDC_BUTTON_PREVIEW);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

void CSelectAdminEmail::OnInitDialog()
{
    Load();
}

// Runs when the dialog opens and again after OnSetup, so it first empties both lists and the box.
// The ticks come from the stored setting, not from what was ticked on screen.
void CSelectAdminEmail::Load()
{
    m_listSetting.RemoveAll();
    m_listAdmin.RemoveAll();
    m_lbAdmin->Clear();
    int result = 0;
    // Without a setting there is nothing to look up: result stays 0, the entries are still read
    // and no line is ticked.
    if (m_nSettingID > 0)
        result = OSTREL_CALL(Fleet, SelectAlarmEmailInfo, m_nSettingID, &m_listSetting);
    // Skipped once the first read has failed, so result still holds that failure for
    // ShowReadFailure and the box stays empty.
    if (result >= 0)
        result = OSTREL_CALL(Roster, SelectAdminEmailInfo, 0, &m_listAdmin);
    if (result < 0) {
        ShowReadFailure(result, this);
    } else {
        for (const AdminEmailInfo* entry : m_listAdmin.Items<AdminEmailInfo>()) {
            const unsigned line = static_cast<unsigned>(m_lbAdmin->Append(wxString::Format(
                "[%s] %s", Text(RecordTextOf(entry->szSmtpID)), Text(RecordTextOf(entry->szRecipient)))));
            // The client data is the entry's ID itself stored in a pointer-sized value, not an
            // address. It must not be dereferenced; OnOK casts it back.
            m_lbAdmin->SetClientData(line, reinterpret_cast<void*>(static_cast<intptr_t>(entry->nID)));
            bool ticked = false;
            // A line is ticked if its ID stands in some slot of the setting. With 3 and 7 in the
            // slots, the entries with IDs 3 and 7 are ticked wherever they appear in the box.
            for (const AlarmEmailInfo* setting : m_listSetting.Items<AlarmEmailInfo>())
                ticked = ticked || std::count(std::begin(setting->nAdminEmailID), std::end(setting->nAdminEmailID),
                                              entry->nID) > 0;
            m_lbAdmin->Check(line, ticked);
        }
    }
    m_stCurrent->SetLabel(wxString::Format(LoadString(IDS_CURRENT), CountTicked()));
}

int CSelectAdminEmail::CountTicked() const
{
    int count = 0;
    for (unsigned line = 0; line < m_lbAdmin->GetCount(); ++line)
        count += m_lbAdmin->IsChecked(line) ? 1 : 0;
    return count;
}

// The event arrives after the box has changed, so the count already includes the new tick. A sixth
// tick gives 6, is taken back at once, and the label shows 5. Check called from code sends no such
// event, so this does not call itself again.
void CSelectAdminEmail::OnCheckChange(int nLine)
{
    int count = CountTicked();
    if (count > kMaxTicked && nLine >= 0 && static_cast<unsigned>(nLine) < m_lbAdmin->GetCount()) {
        m_lbAdmin->Check(static_cast<unsigned>(nLine), false);
        count = kMaxTicked;
    }
    m_stCurrent->SetLabel(wxString::Format(LoadString(IDS_CURRENT), count));
}

void CSelectAdminEmail::OnSetup()
{
    CAlarmEmail setup(this);
    // The editor may have added, changed or removed entries, so the lines and their IDs are read
    // afresh. After a cancel the store is unchanged and the box keeps its ticks.
    if (setup.ShowModal() == wxID_OK)
        Load();
}

// Passes on only what the picker knows. User and device keep their default of 0, and BuildText
// leaves those lines out.
void CSelectAdminEmail::OnPreview()
{
    CEmailPreview preview(this);
    preview.m_tTime = 0;
    preview.m_nDoorID = m_nDoorID;
    preview.m_nZoneID = m_nZoneID;
    preview.m_nEventCode = m_nEventCode;
    preview.ShowModal();
}

void CSelectAdminEmail::OnOK()
{
    AlarmEmailInfo setting{};
    int slot = 0;
    for (unsigned line = 0; line < m_lbAdmin->GetCount() && slot < kAlarmEmailSlots; ++line)
        if (m_lbAdmin->IsChecked(line))
            setting.nAdminEmailID[slot++] =
                static_cast<int32_t>(reinterpret_cast<intptr_t>(m_lbAdmin->GetClientData(line)));
    int result = 0;
    if (m_nSettingID <= 0) {
        result = OSTREL_CALL(Fleet, InsertAlarmEmailInfo, &setting);
        // A result that is not negative is taken as the new setting's ID. The caller reads it from
        // m_nSettingID, and a later OnOK would then update instead of insert.
        if (result >= 0)
            m_nSettingID = result;
    } else {
        setting.nID = m_nSettingID;
        result = OSTREL_CALL(Fleet, UpdateAlarmEmailInfo, &setting);
    }
    if (result < 0) {
        MessageBoxId(IDS_FAIL_SAVE, wxOK | wxICON_ERROR, this);
        // The dialog stays open with its ticks, so the operator can try again or cancel.
        return;
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}

// ---- "Email Preview" ----

CEmailPreview::CEmailPreview(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Email Preview", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    m_edPreview = new wxTextCtrl(this, IDC_EDIT_PREVIEW, wxEmptyString, wxDefaultPosition, wxSize(360, 260),
                                 wxTE_MULTILINE | wxTE_READONLY);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_edPreview, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
}

void CEmailPreview::OnInitDialog()
{
    m_edPreview->ChangeValue(BuildText());
}

// Composes the text from the members alone, leaving out the user, place and device lines whose ID
// is not set. The date and event lines are always there.
wxString CEmailPreview::BuildText() const
{
    wxString text = "[Title]\r\nVARNEK_vql Alarming\r\n\n\n";
    text += "\r\n\n\n";
    text += "[Message]\r\n";
    wxString date;
    // The current time has to be turned into local time first. A given m_tTime already is local
    // wall-clock seconds, so the other branch does no zone conversion.
    if (m_tTime == 0) {
        const time_t now = std::time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        // The pattern gives 19 characters and a null for a four-digit year, which fits.
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
        date = buffer;
    } else {
        date = wxString::FromUTF8(FormatDateTime(static_cast<int32_t>(m_tTime)));
    }
    text += wxString::Format("Date : %s\r\n\n", date);
    if (m_nUserID > 0)
        text += wxString::Format("User ID : %d\r\n\n", m_nUserID);
    CMainFrame* frame = GetMainFrame();
    // Door goes before zone: with both set, only the door line is written. Without a main frame
    // the line still appears, with an empty name.
    if (m_nDoorID >= 1)
        text += wxString::Format("Door : %s\r\n\n",
                                 frame ? frame->GetTreeItemName(static_cast<uint32_t>(m_nDoorID), 2000) : wxString());
    else if (m_nZoneID >= 1)
        text += wxString::Format("Zone : %s\r\n\n",
                                 frame ? frame->GetTreeItemName(static_cast<uint32_t>(m_nZoneID), 2200) : wxString());
    if (m_nDeviceID > 0)
        text += wxString::Format("Device : %d\r\n\n", static_cast<int>(m_nDeviceID));
    text += wxString::Format("Event : %s\r\n\n", wxString::FromUTF8(GetEventName(m_nEventCode)));
    return text;
}
