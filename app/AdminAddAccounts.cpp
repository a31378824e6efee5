/*
 * Edits one administrator account: ID, password typed twice, and level. OnInitDialog builds the
 * level list and shows the members the owner has set; OnOK reads the controls back, checks them
 * one by one and closes the dialog only when all checks pass. After that the owner either reads
 * the members or calls FillLoginInfo to put them into the account record. The drop-down and
 * m_levelValues run in parallel, so a selected index gives the level's value.
 */
#include "app/AdminAddAccounts.h"

#include <cassert>
#include <cstring>

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AccountText.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/BastionOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

namespace {
constexpr int IDS_ADMINISTRATOR = 10102;
constexpr int IDS_OPERATOR = 10103;
constexpr int IDS_MANAGER = 10104;
constexpr int IDS_ENTER_ADMIN_ID = 10107;
constexpr int IDS_ENTER_ADMIN_PASSWORD = 10108;
constexpr int IDS_PASSWORDS_DIFFER = 10109;
constexpr int IDS_PASSWORD = 10230;
constexpr int IDS_NEW_PASSWORD = 10231;
constexpr int IDS_SAME_ID_EXISTS = 10535;
constexpr int IDS_ADD_ADMINISTRATOR = 10753;
constexpr int IDS_MODIFY_ADMINISTRATOR = 10754;
constexpr int IDS_SELECT_ADMIN_LEVEL = 10861;
constexpr int IDS_RECEIVE_FAILED = 10772;
} // namespace

CAdminAddAccounts::CAdminAddAccounts(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, ostrel::ui::LoadString(IDS_ADD_ADMINISTRATOR))
{
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    grid->AddGrowableCol(1);
    // Adds a label and its control as one grid row; the second column takes the extra width.
    auto addRow = [&](wxWindow* label, wxWindow* control) {
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
    };
    // The input controls are created in the order they are shown, which is also the order the Tab
    // key visits them.
    m_editAdminID = new wxTextCtrl(this, IDC_EDIT_ADMIN_ID, wxEmptyString, wxDefaultPosition, wxSize(220, -1));
    m_editPassword = new wxTextCtrl(this, IDC_EDIT_PASSWORD, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_PASSWORD);
    m_editConfirm = new wxTextCtrl(this, IDC_EDIT_CONFIRM, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxTE_PASSWORD);
    // This style leaves the text editable, so the box can hold a text that is no entry; OnOK tests
    // for that.
    m_comboLevel = new wxComboBox(this, IDC_COMBO_LEVEL, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                  nullptr, wxCB_DROPDOWN);
    m_staticPassword = new wxStaticText(this, IDC_STATIC_PASSWORD, ostrel::ui::LoadString(IDS_PASSWORD));
    addRow(new wxStaticText(this, wxID_ANY, "Admin ID"), m_editAdminID);
    addRow(m_staticPassword, m_editPassword);
    addRow(new wxStaticText(this, wxID_ANY, "Confirm Password"), m_editConfirm);
    addRow(new wxStaticText(this, wxID_ANY, "Admin Level"), m_comboLevel);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 16);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CAdminAddAccounts::OnInitDialog, this);
    Bind(wxEVT_COMBOBOX, &CAdminAddAccounts::OnCbnSelchangeComboLevel, this, IDC_COMBO_LEVEL);
    // Handling the OK button here without skipping the event keeps wxDialog from closing by
    // itself; a failed check in OnOK therefore leaves the dialog open.
    Bind(wxEVT_BUTTON, &CAdminAddAccounts::OnOK, this, wxID_OK);
}

// Appends to the drop-down and to m_levelValues together. An entry added to only one of them would
// shift the value of each later entry.
void CAdminAddAccounts::AddLevel(int nStringId, int nLevel)
{
    m_comboLevel->Append(ostrel::ui::LoadString(nStringId));
    m_levelValues.push_back(nLevel);
}

void CAdminAddAccounts::OnInitDialog(wxInitDialogEvent&)
{
    // When modifying, the ID is shown but locked, and the password label asks for a new one: OnOK
    // demands a password in this mode too.
    if (m_bModify) {
        SetTitle(ostrel::ui::LoadString(IDS_MODIFY_ADMINISTRATOR));
        m_editAdminID->Disable();
        m_staticPassword->SetLabel(ostrel::ui::LoadString(IDS_NEW_PASSWORD));
    } else {
        SetTitle(ostrel::ui::LoadString(IDS_ADD_ADMINISTRATOR));
        m_staticPassword->SetLabel(ostrel::ui::LoadString(IDS_PASSWORD));
    }

    // Both lists are emptied together, so a second run of this handler does not double the
    // entries.
    m_comboLevel->Clear();
    m_levelValues.clear();
    AddLevel(IDS_ADMINISTRATOR, ADMIN_LEVEL_ADMINISTRATOR);
    // The first administrator gets a single entry, and the library is not asked for custom levels.
    if (!m_bFirstAdmin) {
        AddLevel(IDS_OPERATOR, ADMIN_LEVEL_OPERATOR);
        AddLevel(IDS_MANAGER, ADMIN_LEVEL_MANAGER);
        // The custom levels follow, in the library's order.
        CObLinkedList levels;
        // A failed query is reported but does not stop the editor: the three built-in levels stay
        // available.
        if (OSTREL_CALL(Bastion, SelectPrivilegeList, &levels) < 0) {
            ostrel::ui::MessageBoxId(IDS_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
        } else {
            for (const PrivilegeLevelInfo* level : levels.Items<PrivilegeLevelInfo>()) {
                if (level->nType != ADMIN_LEVEL_CUSTOM_FIRST)
                    continue;
                m_comboLevel->Append(wxString::FromUTF8(RecordTextOf(level->szName).data(),
                                                        RecordTextOf(level->szName).size()));
                // A custom level is known by its own ID, not by its type. With three built-in
                // levels ahead of it, the first custom one has index 3 in both lists.
                m_levelValues.push_back(level->nLevelID);
            }
        }
    }
    int selection = 0;
    if (m_bModify)
        for (size_t i = 0; i < m_levelValues.size(); ++i)
            if (m_levelValues[i] == m_nLevel)
                selection = static_cast<int>(i);
    // Setting the selection from code sends no selection event, so m_strLevelName and m_nLevel
    // stay as they were until the operator picks an entry or OnOK reads the list.
    m_comboLevel->SetSelection(selection);

    // Needs the members set before ShowModal; when modifying, that includes the ID, since the
    // operator cannot type it.
    UpdateData(false);
    m_editAdminID->SetFocus();
}

// Carries the three texts only; the level travels through the selection. ChangeValue is used
// because, unlike SetValue, it sends no text event.
void CAdminAddAccounts::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_strAdminID = m_editAdminID->GetValue();
        m_strPassword = m_editPassword->GetValue();
        m_strConfirm = m_editConfirm->GetValue();
    } else {
        m_editAdminID->ChangeValue(m_strAdminID);
        m_editPassword->ChangeValue(m_strPassword);
        m_editConfirm->ChangeValue(m_strConfirm);
    }
}

void CAdminAddAccounts::OnCbnSelchangeComboLevel(wxCommandEvent&)
{
    int selection = m_comboLevel->GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    m_strLevelName = m_comboLevel->GetString(selection);
    m_nLevel = m_levelValues[selection];
}

// Each failed check shows its message, puts the operator back at the control concerned where it
// sets the focus, and returns with the dialog open. The members already hold the typed texts by
// then, so they are valid for the owner only after an OK result.
void CAdminAddAccounts::OnOK(wxCommandEvent&)
{
    UpdateData(true);

    // A typed text is no level, even when the list still marks an entry.
    int selection = m_comboLevel->GetSelection();
    if (selection == wxNOT_FOUND || m_comboLevel->GetValue() != m_comboLevel->GetString(selection)) {
        ostrel::ui::MessageBoxId(IDS_SELECT_ADMIN_LEVEL, wxOK | wxICON_EXCLAMATION, this);
        m_comboLevel->SetSelection(0);
        return;
    }
    // The duplicate check runs only when the owner supplied a list.
    if (m_pAdminList) {
        const wxScopedCharBuffer id = m_strAdminID.utf8_str();
        for (const LoginInfo* pAccount : m_pAdminList->Items<LoginInfo>()) {
            // Compares bytes, so case matters. The bound covers the whole field with its
            // terminator: "admin" does not match "admin2", and an ID too long for the field
            // matches no terminated one and goes on to the length check.
            if (std::strncmp(pAccount->szAdminID, id.data(), sizeof pAccount->szAdminID) == 0) {
                ostrel::ui::MessageBoxId(IDS_SAME_ID_EXISTS, wxOK | wxICON_EXCLAMATION, this);
                m_editAdminID->SetFocus();
                return;
            }
        }
    }
    // Read again here because a preselected entry that was never changed has not gone through
    // OnCbnSelchangeComboLevel.
    m_strLevelName = m_comboLevel->GetString(selection);
    m_nLevel = m_levelValues[selection];

    if (m_strAdminID.empty()) {
        ostrel::ui::MessageBoxId(IDS_ENTER_ADMIN_ID, wxOK, this);
        m_editAdminID->SetFocus();
        return;
    }
    // FillLoginInfo relies on this check and on the password's: CopyAccountText asserts that the
    // text fits.
    if (!FitsAdminID(m_strAdminID)) {
        ostrel::ui::MessageBox(kAdminIdTooLong, wxOK | wxICON_EXCLAMATION, this);
        m_editAdminID->SetFocus();
        return;
    }
    if (m_strPassword.empty()) {
        ostrel::ui::MessageBoxId(IDS_ENTER_ADMIN_PASSWORD, wxOK, this);
        m_editPassword->SetFocus();
        return;
    }
    if (!FitsAdminPassword(m_strPassword)) {
        ostrel::ui::MessageBox(kAdminPasswordTooLong, wxOK | wxICON_EXCLAMATION, this);
        m_editPassword->SetFocus();
        return;
    }
    if (m_strConfirm.empty()) {
        ostrel::ui::MessageBoxId(IDS_PASSWORDS_DIFFER, wxOK, this);
        m_editConfirm->SetFocus();
        return;
    }
    if (m_strPassword != m_strConfirm) {
        // Only the confirmation is cleared; the password stays for another try.
        m_strConfirm.clear();
        m_editConfirm->ChangeValue(wxEmptyString);
        ostrel::ui::MessageBoxId(IDS_PASSWORDS_DIFFER, wxOK, this);
        m_editConfirm->SetFocus();
        return;
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}

// Call after the dialog ended with OK, with m_pLoginInfo set. Only these three fields are written,
// the rest of the record keeps its values, and the returned pointer is the owner's own record.
LoginInfo* CAdminAddAccounts::FillLoginInfo()
{
    assert(m_pLoginInfo);
    CopyAccountText(m_pLoginInfo->szAdminID, sizeof m_pLoginInfo->szAdminID, m_strAdminID);
    CopyAccountText(m_pLoginInfo->szPassword, sizeof m_pLoginInfo->szPassword, m_strPassword);
    m_pLoginInfo->nLevel = m_nLevel;
    return m_pLoginInfo;
}
