#pragma once

// The server dialog of the login: the server's address and port, a Test that
// connects to them, and Save, which writes them to the settings file without
// connecting.

#include <wx/dialog.h>

#include "platform/ui/DialogWork.h"

class wxTextCtrl;

class ConnectServerDlg : public wxDialog {
public:
    enum {
        IDC_IPADDRESS_SERVER = 1298,
        IDC_EDIT_PORT = 1225,
        IDC_EDIT_STATUS = 1299,
        IDC_BUTTON_TEST = 1300,
    };

    explicit ConnectServerDlg(wxWindow* pParent = nullptr);

    // Handlers, reachable from tests.
    void OnInitDialog(wxInitDialogEvent& event);
    void OnBnClickedTest(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event); // Save

    // Moves the members into the controls (false) or the controls into the members (true).
    void UpdateData(bool bSaveAndValidate);

    // True while a Test connects; the dialog shows it is busy.
    bool IsBusy() const { return m_work.IsRunning(); }

    int m_nPort = 1480;
    wxTextCtrl* m_ctrlIPAddress = nullptr;
    wxString m_strAddress;
    wxString m_strStatus;
    // Result of the last successful Test; -1 when none succeeded.
    int m_nConnectResult = -1;
    // The connection the last Test left: whether there is one, and where to.
    bool m_bConnected = false;
    wxString m_strConnectedAddress;
    int m_nConnectedPort = 0;

private:
    wxTextCtrl* m_editPort = nullptr;
    wxTextCtrl* m_editStatus = nullptr;
    ostrel::ui::DialogWork m_work{this};
};

// The server port of a text as the settings file and the dialogs read it: a
// decimal number from 1 to 65535; anything else (0, empty, not a number)
// gives the default port 1480.
int ServerPortFromText(const wxString& text);

// The server the settings file names ([ServerIP]): its address, at most 63
// characters (empty when the key is absent), and its port as
// ServerPortFromText reads it.
wxString ReadServerAddressSetting();
int ReadServerPortSetting();
