#pragma once

// The "WLAN Setting" dialog that the Network pages of the Kavio, Tarvo and
// Vimra readers open to edit one of the reader's four wireless presets: its
// name, network name, authentication, encryption and key. The Kavio dialog
// and the Tarvo-family dialog are one design that stores different numbers
// for the same choices. The dialog edits its own copy of the preset; the page
// copies it in before and back after OK.

#include <wx/dialog.h>

#include "app/records/WLANPresetInfo.h"

class wxChoice;
class wxTextCtrl;

// The numbers a model stores for the dialog's choices.
struct WLANCodes {
    uint32_t nInfrastructure;
    uint16_t nAuthentication[3]; // Open System, Shared Key, WPA_PSK
    uint16_t nEncryption[5];     // Not Use, WEP, TKIP/AES, AES, TKIP
    uint32_t nKeyCharacters;     // WEP key of 5 or 13 characters
    uint32_t nKeyHexadecimal;    // WEP key of 10 or 26 hexadecimal digits
};

class CSetupWLANDlg : public wxDialog {
public:
    enum {
        IDD = 401,
        IDC_PRESET = 1745,
        IDC_PRESET_NAME = 1746,
        IDC_AUTHENTICATION = 1747,
        IDC_ESSID = 1748,
        IDC_ENCRYPTION = 1749,
        IDC_NETWORK_KEY = 1750,
        IDC_CONFIRM_KEY = 1751,
    };

    ~CSetupWLANDlg() override;

    WLANPresetInfo* m_pPreset;  // the dialog's own copy, zeroed at construction
    int m_nPresetIndex = 0;     // 0 to 3
    wxString m_strPreset;
    wxString m_strPresetName;
    wxString m_strESSID;
    wxString m_strNetworkKey;
    wxString m_strConfirmKey;
    int m_nAuthentication = 0; // selected row of each list
    int m_nEncryption = 0;

    wxTextCtrl* m_editPreset = nullptr;
    wxTextCtrl* m_editPresetName = nullptr;
    wxTextCtrl* m_editESSID = nullptr;
    wxTextCtrl* m_editNetworkKey = nullptr;
    wxTextCtrl* m_editConfirmKey = nullptr;
    wxChoice* m_comboAuthentication = nullptr;
    wxChoice* m_comboEncryption = nullptr;

    // Handlers, reachable from tests.
    void OnInitDialog(wxInitDialogEvent& event);
    void OnCbnSelchangeAuthentication();
    void OnCbnSelchangeEncryption();
    void OnBnClickedOk(wxCommandEvent& event);
    // Moves the members into the controls (false) or the controls into the members (true).
    void UpdateData(bool bSaveAndValidate);

protected:
    CSetupWLANDlg(wxWindow* pParent, const WLANCodes& codes);

private:
    // The encryption rows of the selected authentication.
    void FillEncryption();
    // Key boxes off for Open System without encryption, on otherwise.
    void EnableKeys();
    int SelectedEncryption() const; // index into the codes, -1 none

    const WLANCodes& m_codes;
};

// The Kavio reader's dialog.
class CSetupKVOWLAN : public CSetupWLANDlg {
public:
    explicit CSetupKVOWLAN(wxWindow* pParent = nullptr);
};

// The Tarvo, Lunet and Vimra readers' dialog.
class CSetupTRVWLAN : public CSetupWLANDlg {
public:
    explicit CSetupTRVWLAN(wxWindow* pParent = nullptr);
};
