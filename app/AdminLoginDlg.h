#pragma once

// The login: connects to the server named by the settings file, lets the
// operator change the server, creates the first administrator of a server that
// has none, and checks the typed ID and password. Only a successful login ends
// it with OK; the logged-in administrator is then in the list it was given.

#include <wx/dialog.h>

#include "platform/ui/DialogWork.h"

class AdminPrivilegeList;
class wxTextCtrl;

class CAdminLoginDlg : public wxDialog {
public:
    enum {
        IDC_EDIT_ADMIN_ID = 1295,
        IDC_EDIT_PASSWORD = 1296,
        IDC_EDIT_STATUS = 1299,
        IDC_BUTTON_SERVER_SETTING = 1300,
    };

    // `pAdmin` receives the logged-in administrator.
    explicit CAdminLoginDlg(AdminPrivilegeList* pAdmin, wxWindow* pParent = nullptr);

    // Handlers and steps, reachable from tests.
    void OnInitDialog(wxInitDialogEvent& event);
    void OnBnClickedServerSetting(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event); // Login
    void ConnectLoginServer();
    void CreateFirstAdministrator();

    // Moves the members into the controls (false) or the controls into the members (true).
    void UpdateData(bool bSaveAndValidate);

    // True while a login or the first administrator's record is on its way
    // (the password digest takes a while); the dialog shows it is busy.
    bool IsBusy() const { return m_work.IsRunning(); }

    wxString m_strStatus;
    wxString m_strAdminID;
    wxString m_strPassword;
    wxTextCtrl* m_editAdminID = nullptr;
    wxTextCtrl* m_editPassword = nullptr;
    int m_nServerPort = 1480;
    // The server address in use: the one connected to, or to be connected to.
    wxString m_strServerAddress = "127.0.0.1";
    // Whether the last connection attempt left a connection.
    bool m_bConnected = false;

private:
    void ShowStatus(int nStringId);

    AdminPrivilegeList* m_pAdmin;
    wxTextCtrl* m_editStatus = nullptr;
    ostrel::ui::DialogWork m_work{this};
};
