#pragma once

// "Admin Account List": the administrator accounts with their levels; adds,
// changes and deletes accounts (each change audited) and opens the custom
// level list.

#include <initializer_list>
#include <utility>

#include <wx/dialog.h>

#include "app/records/AdminRecords.h"
#include "app/records/ObLinkedList.h"

class wxListCtrl;

// The shape of the administrator list dialogs: a report list on the left, a
// column of buttons on the right with Close at its foot. Answers the list.
wxListCtrl* LayOutListDialog(wxDialog* dialog, int listId, const wxSize& listSize,
                             std::initializer_list<std::pair<int, const char*>> buttons);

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
    // After the library stored an account (or failed to): the password is
    // wiped, a failure told, a success audited and the list read again.
    void Stored(LoginInfo& account, int result, const char* action);
    // The record of the first selected row, or null.
    LoginInfo* SelectedAccount() const;
    int CountAdministrators() const;
    bool m_bInitialised = false;
};
