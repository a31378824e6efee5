#pragma once

// "Check User": the question the user-receive task asks when a user received
// from a reader already exists in the database. ShowModal answers one of the
// CheckSyncAnswer values.

#include <wx/dialog.h>

class wxTextCtrl;

enum CheckSyncAnswer : int {
    CHECK_SYNC_YES = 1,          // overwrite this user
    CHECK_SYNC_YES_TO_ALL = 2,   // overwrite this one and every later one without asking
    CHECK_SYNC_NO = 16,          // skip this user
    CHECK_SYNC_NO_TO_ALL = 32,   // skip this one and every later one
    CHECK_SYNC_CANCEL = 256,     // stop (also Esc and closing the window)
};

class CCheckSync : public wxDialog {
public:
    enum {
        IDD = 396,
        IDC_EDIT_QUESTION = 1735,
        IDC_BUTTON_YES_TO_ALL = 1738,
        IDC_BUTTON_NO_TO_ALL = 1739,
    };

    // The caller sets the question before the dialog runs.
    explicit CCheckSync(wxWindow* pParent = nullptr);

    void OnInitDialog(wxInitDialogEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnBnClickedYesToAll(wxCommandEvent& event);
    void OnBnClickedNo(wxCommandEvent& event);
    void OnBnClickedNoToAll(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxString m_strQuestion;
    wxTextCtrl* m_editQuestion = nullptr;
};
