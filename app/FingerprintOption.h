#pragma once

// "Fingerprint": switches template encryption on or off, opens the data-key
// change and chooses the template format. Save hands the changes to the data
// key's work (CPalisarApp::ApplyTemplateFormatChange and
// ApplyTemplateEncryptionChange).

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;

class CFingerprintOption : public wxDialog {
public:
    enum {
        IDD = 415,
        IDC_CHECK_USE_ENCRYPTION = 1909,
        IDC_BUTTON_CHANGE_KEY = 1911,
        IDC_CHECK_USE_ISO = 1920,
        IDC_CHECK_USE_ANSI = 2427,
    };

    explicit CFingerprintOption(wxWindow* pParent = nullptr);

    // Handlers, reachable from tests. The check-box handlers see the box
    // already changed by the click.
    void OnInitDialog(wxInitDialogEvent& event);
    void OnBnClickedChangeKey(wxCommandEvent& event);
    void OnBnClickedUseEncryption(wxCommandEvent& event);
    void OnBnClickedUseIso(wxCommandEvent& event);
    void OnBnClickedUseAnsi(wxCommandEvent& event);
    // Save.
    void OnOK(wxCommandEvent& event);
    // Cancel, Esc and closing the window: a new key typed here is dropped.
    void OnCancel(wxCommandEvent& event);

    // The warnings answered Yes in this dialog.
    int m_bSecurityWarned = 0;
    int m_bIsoWarned = 0;
    int m_bAnsiWarned = 0;
    // What the boxes ask for.
    int m_bUseEncryption = 0;
    int m_bUseIso = 0;
    int m_bUseAnsi = 0;

    wxCheckBox* m_checkUseEncryption = nullptr;
    wxCheckBox* m_checkUseIso = nullptr;
    wxCheckBox* m_checkUseAnsi = nullptr;
    wxButton* m_btnChangeKey = nullptr;

private:
    // Asks `warningId` unless `warned`; true when the change may go on.
    bool Warned(int& warned, int warningId);
    // After a click on `box`: true when its warning was answered Yes now or
    // before; otherwise the box is put back.
    bool ClickedAfterWarning(wxCheckBox* box, int& warned, int warningId);
    // A click on a format box: a checked one clears the other.
    void ClickedFormat(wxCheckBox* box, int& use, int& warned, wxCheckBox* other, int& otherUse);
    // The template format part of Save; false when the dialog must stay open.
    bool SaveTemplateFormat();
};
