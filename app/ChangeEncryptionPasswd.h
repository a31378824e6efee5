#pragma once

// "Change Encryption Key": the administrator types a new data key twice. The
// dialog checks the two texts and keeps them; ChangeDataKey takes the key.

#include <wx/dialog.h>

class wxTextCtrl;

// Refusals of a typed key that the key itself cannot hold.
inline constexpr const char* kEncryptionKeyEmpty = "The encryption key cannot be empty.";
inline constexpr const char* kEncryptionKeyTooLong = "The encryption key is too long: at most 31 bytes.";

class CChangeEncryptionPasswd : public wxDialog {
public:
    enum {
        IDD = 416,
        IDC_EDIT_NEW_KEY = 1876,
        IDC_EDIT_CONFIRM_KEY = 1877,
    };

    explicit CChangeEncryptionPasswd(wxWindow* pParent = nullptr);

    // Handlers, reachable from tests.
    void OnInitDialog(wxInitDialogEvent& event);
    // Change: the two texts must be equal (case counts), not empty and at most
    // 31 bytes; otherwise a message says why and the dialog stays open.
    void OnOK(wxCommandEvent& event);

    wxString m_strNewKey;
    wxString m_strConfirmKey;
    wxTextCtrl* m_editNewKey = nullptr;
    wxTextCtrl* m_editConfirmKey = nullptr;

private:
    void Refuse(const wxString& text);
};
