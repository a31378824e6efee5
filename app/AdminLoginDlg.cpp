/*
 * Takes the operator from a server connection to a logged-in administrator. Opening the dialog
 * reads the settings and connects; a connect result of 0 means the server has no administrator yet
 * and opens the account editor first. Login then sends the typed account to the server and, on
 * success, writes the audit entry, fills the privilege list and closes. Both account requests go
 * through m_work as a pair of functions, one making the server call and one taking its result, and
 * share their record through a shared pointer so that it outlives the method that started them.
 */
#include "app/AdminLoginDlg.h"

#include <cstring>
#include <memory>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "app/AccessLog.h"
#include "app/AccountText.h"
#include "app/AdminAddAccounts.h"
#include "app/ConnectServerDlg.h"
#include "app/ServerDetail.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/BastionOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FormLayout.h"
#include "platform/ui/MessageBox.h"

namespace {
constexpr int IDS_ENTER_ADMIN_ID = 10107;
constexpr int IDS_ENTER_ADMIN_PASSWORD = 10108;
constexpr int IDS_CONNECTED = 10693;
constexpr int IDS_CANNOT_CONNECT = 10697;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_INVALID_LOGIN = 10796;
constexpr int IDS_APP_TITLE = 57344;

// The account record of a typed ID and password; the caller wipes it.
LoginInfo MakeLoginInfo(const wxString& id, const wxString& password, int level)
{
    // Both texts must have passed the length checks: here those of OnOK, for the first
    // administrator those of the editor.
    LoginInfo info{};
    CopyAccountText(info.szAdminID, sizeof info.szAdminID, id);
    CopyAccountText(info.szPassword, sizeof info.szPassword, password);
    info.nLevel = level;
    return info;
}

void WipePassword(LoginInfo& info)
{
    WipeMemory(info.szPassword, sizeof info.szPassword);
}

// An audit entry of the administrator `info` names, without its password.
int WriteAccountLog(const wxString& actor, const LoginInfo& info, const char* action)
{
    // The actor is set explicitly because nobody is logged in yet at either call, so
    // WriteAccessLog could not fill it in.
    AccessLogInfo entry{};
    CopyAccountText(entry.szAdminID, sizeof entry.szAdminID, actor);
    // Works on a copy, so clearing the password leaves the caller's record as it is.
    entry.loginInfo = info;
    std::memset(entry.loginInfo.szPassword, 0, sizeof entry.loginInfo.szPassword);
    return WriteAccessLog(entry, "auth", action);
}

} // namespace

CAdminLoginDlg::CAdminLoginDlg(AdminPrivilegeList* pAdmin, wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, ostrel::ui::LoadString(IDS_APP_TITLE)), m_pAdmin(pAdmin)
{
    m_editAdminID = new wxTextCtrl(this, IDC_EDIT_ADMIN_ID, wxEmptyString, wxDefaultPosition, wxSize(220, -1));
    m_editPassword = new wxTextCtrl(this, IDC_EDIT_PASSWORD, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_PASSWORD);
    m_editStatus = ostrel::ui::MakeStatusLine(this, IDC_EDIT_STATUS);

    auto* grid = ostrel::ui::MakeFormGrid();
    ostrel::ui::AddFormRow(grid, this, "User ID", m_editAdminID);
    ostrel::ui::AddFormRow(grid, this, "Password", m_editPassword);
    ostrel::ui::LayoutFormDialog(this, grid, m_editStatus,
                                 new wxButton(this, IDC_BUTTON_SERVER_SETTING, "Server Setting"), "Login",
                                 m_work.Indicator());
    CentreOnScreen();

    Bind(wxEVT_INIT_DIALOG, &CAdminLoginDlg::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &CAdminLoginDlg::OnBnClickedServerSetting, this, IDC_BUTTON_SERVER_SETTING);
    Bind(wxEVT_BUTTON, &CAdminLoginDlg::OnOK, this, wxID_OK);
}

// Reading takes the ID and password only; writing also restores the status text, so m_strStatus
// must be current before a call with false.
void CAdminLoginDlg::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_strAdminID = m_editAdminID->GetValue();
        m_strPassword = m_editPassword->GetValue();
    } else {
        m_editStatus->ChangeValue(m_strStatus);
        m_editAdminID->ChangeValue(m_strAdminID);
        m_editPassword->ChangeValue(m_strPassword);
    }
}

void CAdminLoginDlg::ShowStatus(int nStringId)
{
    m_strStatus = ostrel::ui::LoadString(nStringId);
    // After a connection attempt: what stands in the way, if anything.
    if (nStringId == IDS_CANNOT_CONNECT || nStringId == IDS_CONNECTED)
        m_strStatus = WithServerConnectionDetail(m_strStatus);
    ostrel::ui::SetStatusLine(m_editStatus, m_strStatus);
}

void CAdminLoginDlg::OnInitDialog(wxInitDialogEvent&)
{
    m_editAdminID->SetFocus();
    // The settings replace the default address and port before the first attempt. Connecting
    // happens within this handler, so the first administrator's editor may open from here.
    m_strServerAddress = ReadServerAddressSetting();
    m_nServerPort = ReadServerPortSetting();
    ConnectLoginServer();
}

void CAdminLoginDlg::ConnectLoginServer()
{
    // Cleared first, so both early returns below leave the dialog marked as not connected.
    m_bConnected = false;
    if (m_strServerAddress.empty()) {
        // No server: whatever connection an earlier attempt left is dropped.
        OSTREL_CALL(Bastion, DisconnectFromServer);
        ShowStatus(IDS_CANNOT_CONNECT);
        return;
    }
    // Holds the UTF-8 bytes for the duration of the call; the address is passed as a bare pointer.
    const wxScopedCharBuffer address = m_strServerAddress.utf8_str();
    int result = OSTREL_CALL(Bastion, ConnectToServer, address.data(), m_nServerPort);
    if (result < 0) {
        ShowStatus(IDS_CANNOT_CONNECT);
        return;
    }
    m_bConnected = true;
    ShowStatus(IDS_CONNECTED);
    // Negative is failure, 0 a connection to a server without administrators, and a positive
    // result needs nothing more.
    if (result == 0) {
        CreateFirstAdministrator();
        // Shows the new account's ID and password in the login fields, ready for Login. It does
        // not wait for the insertion, which may still be running.
        UpdateData(false);
    }
}

void CAdminLoginDlg::CreateFirstAdministrator()
{
    // Cancelling the editor leaves the members unchanged and creates nothing; the connection
    // stays.
    CAdminAddAccounts editor(this);
    editor.m_bFirstAdmin = true;
    if (editor.ShowModal() != wxID_OK)
        return;
    // Taken straight from the editor's members, so m_pLoginInfo is not needed and FillLoginInfo is
    // not called.
    m_strAdminID = editor.m_strAdminID;
    m_strPassword = editor.m_strPassword;
    // The server derives the password's digest: that takes a while, and the
    // dialog stays responsive meanwhile.
    auto info = std::make_shared<LoginInfo>(MakeLoginInfo(m_strAdminID, m_strPassword, ADMIN_LEVEL_ADMINISTRATOR));
    m_work.Run(
        [info] {
            const int result = OSTREL_CALL(Bastion, InsertLoginInfo, info.get());
            // The password is wiped as soon as the call returns, whatever its result, and so
            // before the result function sees the record.
            WipePassword(*info);
            return result;
        },
        [this, info, id = m_strAdminID](int result) {
            if (result < 0) {
                ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
                return;
            }
            // Logged only once the server has stored the account, with the new administrator as
            // the actor. The ID was captured by value, since m_strAdminID may change while the
            // request runs.
            WriteAccountLog(id, *info, "insert");
        });
}

void CAdminLoginDlg::OnBnClickedServerSetting(wxCommandEvent&)
{
    // Keeps the server from being switched under a running account request.
    if (m_work.IsRunning())
        return;
    ConnectServerDlg server(this);
    const bool saved = server.ShowModal() == wxID_OK;
    if (saved) {
        m_strServerAddress = server.m_strAddress;
        m_nServerPort = server.m_nPort;
    }
    // The connection the dialog's last Test left is the one in use, unless
    // Save named another server.
    const bool testedIsInUse = server.m_bConnected && (!saved || (server.m_strConnectedAddress == m_strServerAddress &&
                                                                   server.m_nConnectedPort == m_nServerPort));
    // Test on A and then Save of A keeps the tested connection; Test on A and then Cancel keeps it
    // too, and A becomes the address in use. Test on A and then Save of B takes the other branch
    // and connects to B. Port and address must both match.
    if (testedIsInUse) {
        m_strServerAddress = server.m_strConnectedAddress;
        m_nServerPort = server.m_nConnectedPort;
        m_bConnected = true;
        ShowStatus(IDS_CONNECTED);
        // The same meaning of 0 as in ConnectLoginServer, which is bypassed here, so the first
        // administrator has to be offered again.
        if (server.m_nConnectResult == 0) {
            CreateFirstAdministrator();
            UpdateData(false);
        }
    } else {
        // Also reached by Cancel without a successful test: the address is then the old one and
        // the connection is made anew.
        ConnectLoginServer();
    }
    m_editAdminID->SetFocus();
}

void CAdminLoginDlg::OnOK(wxCommandEvent&)
{
    // A login or the first administrator's record is on its way: a second
    // click starts nothing.
    if (m_work.IsRunning())
        return;
    UpdateData(true);
    if (m_strAdminID.empty()) {
        ostrel::ui::MessageBoxId(IDS_ENTER_ADMIN_ID, wxOK, this);
        m_editAdminID->SetFocus();
        return;
    }
    if (m_strPassword.empty()) {
        ostrel::ui::MessageBoxId(IDS_ENTER_ADMIN_PASSWORD, wxOK, this);
        m_editPassword->SetFocus();
        return;
    }
    // Too long for the account record: no account can have it.
    if (!FitsAdminID(m_strAdminID) || !FitsAdminPassword(m_strPassword)) {
        // The same message as for a login the server refuses, given without asking it.
        ostrel::ui::MessageBoxId(IDS_INVALID_LOGIN, wxOK | wxICON_ERROR, this);
        return;
    }

    // The server derives the typed password's digest: that takes a while,
    // and the dialog stays responsive meanwhile.
    struct Attempt {
        // The account record and the list of rights are filled by one call and read together
        // afterwards, so they share one lifetime.
        LoginInfo info;
        CObLinkedList rights;
    };
    auto attempt = std::make_shared<Attempt>();
    // Level 0 is only a start value; the level used below is the one in the record after the call.
    attempt->info = MakeLoginInfo(m_strAdminID, m_strPassword, 0);
    m_work.Run(
        [attempt] {
            const int result = OSTREL_CALL(Bastion, SelectLoginInfo, &attempt->info, &attempt->rights);
            // Wiped before the result is examined, so neither outcome carries the password
            // further.
            WipePassword(attempt->info);
            return result;
        },
        [this, attempt, id = m_strAdminID](int result) {
            if (result < 0) {
                // The list is emptied on both outcomes. The dialog stays open after a refusal,
                // with the typed texts still in place.
                attempt->rights.RemoveAll();
                ostrel::ui::MessageBoxId(IDS_INVALID_LOGIN, wxOK | wxICON_ERROR, this);
                return;
            }
            WriteAccountLog(id, attempt->info, "login");
            // Must come before the list is emptied, because the privileges are built from it, and
            // before the dialog ends, because its owner expects the administrator to be filled in
            // after OK.
            FillAdminPrivilegeList(m_pAdmin, attempt->info.nLevel, attempt->info.szAdminID, &attempt->rights);
            attempt->rights.RemoveAll();
            ostrel::ui::EndDialog(this, wxID_OK);
        });
}
