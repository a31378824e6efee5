#pragma once

// The administrator account editor. Its owner sets the mode before ShowModal:
// add (m_pAdminList names the existing accounts for the duplicate check),
// modify (m_bModify, the record to change in m_pLoginInfo) or first
// administrator (m_bFirstAdmin: the login creates the server's first account,
// which can only be an Administrator). The editor stores nothing itself.

#include <vector>

#include <wx/dialog.h>

#include "app/records/AdminRecords.h"
#include "app/records/ObLinkedList.h"

class wxComboBox;
class wxStaticText;
class wxTextCtrl;

class CAdminAddAccounts : public wxDialog {
public:
    enum {
        IDC_EDIT_ADMIN_ID = 1295,
        IDC_EDIT_PASSWORD = 1296,
        IDC_EDIT_CONFIRM = 1297,
        IDC_COMBO_LEVEL = 1313,
        IDC_STATIC_PASSWORD = 1461,
    };

    explicit CAdminAddAccounts(wxWindow* pParent = nullptr);

    // Copies the ID, password and level into m_pLoginInfo and returns it.
    LoginInfo* FillLoginInfo();

    // Handlers, reachable from tests.
    void OnInitDialog(wxInitDialogEvent& event);
    void OnCbnSelchangeComboLevel(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    // Moves the members into the controls (false) or the controls into the members (true).
    void UpdateData(bool bSaveAndValidate);

    wxString m_strAdminID;
    wxString m_strPassword;
    wxString m_strConfirm;
    wxComboBox* m_comboLevel = nullptr;
    wxTextCtrl* m_editAdminID = nullptr;
    wxTextCtrl* m_editPassword = nullptr;
    wxTextCtrl* m_editConfirm = nullptr;
    bool m_bFirstAdmin = false;
    bool m_bModify = false;
    LoginInfo* m_pLoginInfo = nullptr;
    wxString m_strLevelName;
    int m_nLevel = 0;
    CObLinkedList* m_pAdminList = nullptr;

private:
    void AddLevel(int nStringId, int nLevel);

    wxStaticText* m_staticPassword = nullptr;
    std::vector<int> m_levelValues; // value of each drop-down entry
};
