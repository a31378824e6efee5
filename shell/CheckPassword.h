#pragma once

// "Enter Device Password": the one-field prompt for a reader's lock password.

#include <wx/dialog.h>
#include <wx/string.h>

class wxTextCtrl;

class CCheckPassword : public wxDialog {
public:
    enum { IDD = 413, IDC_PASSWORD = 1892 };
    static constexpr int kPasswordMode = 1;
    static constexpr unsigned kMaxPassword = 255;

    explicit CCheckPassword(wxWindow* parent);
    ~CCheckPassword() override;

    int ShowModal() override;
    // Takes the typed text and closes with OK (an empty text, when a password
    // is required, is refused with a message and the prompt stays).
    void OnOK();

    int m_nMode = kPasswordMode;
    wxString m_strCaption;    // the dialog's caption, set by the caller
    wxWindow* m_pOwner = nullptr;
    wxString m_strPassword;   // at most 255 characters; empty is allowed
    // Set by the caller when the empty password was refused already: OK then
    // wants a typed password.
    bool m_bPasswordRequired = false;

    wxTextCtrl* m_editPassword = nullptr;

private:
    void OnInitDialog();
};
