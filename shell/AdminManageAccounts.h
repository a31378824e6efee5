#pragma once

// "Admin Account List": the administrator accounts with their levels; adds,
// changes and deletes accounts (each change audited) and opens the custom
// level list.

#include <wx/dialog.h>

#include "app/records/AdminRecords.h"
#include "app/records/ObLinkedList.h"

class wxListCtrl;

class CAdminManageAccounts : public wxDialog {
public:
    enum {
        IDD = 357,
        IDC_LIST_ADMIN = 1302,
        IDC_BUTTON_ADD = 1254,
        IDC_BUTTON_MODIFY = 1301,
        IDC_BUTTON_DELETE = 1255,
        IDC_BUTTON_CUSTOM_LEVEL = 1257,
    };

    explicit CAdminManageAccounts(wxWindow* pParent = nullptr);
    ~CAdminManageAccounts() override;

    int ShowModal() override;
    void OnInitDialog();
    // Refills m_AdminList and the rows from the library.
    void RefreshAdminList();

    // Button handlers, reachable from tests.
    void OnBnClickedAdd();
    void OnBnClickedModify();
    void OnBnClickedDelete();
    void OnBnClickedCustomLevel();

    wxListCtrl* m_listAdmin = nullptr;
    CObLinkedList m_AdminList; // the LoginInfo records last read

private:
    // The record of the first selected row, or null.
    LoginInfo* SelectedAccount() const;
    int CountAdministrators() const;
    bool m_bInitialised = false;
};
