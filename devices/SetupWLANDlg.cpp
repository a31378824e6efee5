/*
 * Edits one wireless preset, translating between the numbers a reader model stores and the rows
 * and texts of the controls. OnInitDialog turns the codes of m_pPreset into selected rows, the
 * change handlers keep the encryption list and key boxes in step with the authentication, and
 * OnBnClickedOk checks the input and writes codes and texts back. Three kinds of number meet here:
 * a choice's fixed index, its row in the list shown, and the stored code from WLANCodes. For
 * encryption the row differs from the index, so EncryptionsOf has to stand between them.
 */
#include "devices/SetupWLANDlg.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/records/ObLinkedList.h"
#include "devices/DeviceDialogs.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FormLayout.h"
#include "platform/ui/MessageBox.h"

using namespace ostrel::devices;

namespace {

constexpr int IDS_PRESET_FIRST = 10588; // "Preset #1" to "Preset #4"
constexpr int IDS_KEYS_DIFFER = 10595;
constexpr int IDS_WEP_KEY_LENGTH = 10596;
constexpr int IDS_PASSPHRASE_LENGTH = 10597;
// Follows the order of the authentication enum below and of WLANCodes::nAuthentication; one index
// serves all three.
const int kAuthenticationText[3] = {10592, 10593, 10594};
// Follows the order of the encryption enum below and of WLANCodes::nEncryption. The text ids are
// not consecutive, so they are looked up and not computed.
const int kEncryptionText[5] = {10582, 10583, 10584, 11625, 11626};
enum { kOpenSystem = 0, kSharedKey = 1, kWpaPsk = 2 };
// These are indices into the tables, not list rows or stored codes: under WPA_PSK, kTkipAes is
// index 2 but row 0.
enum { kNotUse = 0, kWep = 1, kTkipAes = 2, kAes = 3, kTkip = 4 };

// The encryptions each authentication offers, as indices of the tables above.
const std::vector<int>& EncryptionsOf(int authentication)
{
    static const std::vector<int> offered[3] = {{kNotUse, kWep}, {kWep}, {kTkipAes, kAes, kTkip}};
    // An authentication out of range, such as the -1 of a list without selection, is treated as
    // Open System. The reference is to a static table, so callers may hold on to it.
    return offered[authentication >= 0 && authentication < 3 ? authentication : 0];
}

// WPA_PSK with AES is stored as 2082 and 2093 here, and as 2 and 3 in the Tarvo table below. Both
// objects must live as long as the program, because the dialog keeps only a reference to its
// codes.
constexpr WLANCodes kKavioCodes = {2060, {2080, 2081, 2082}, {2090, 2091, 2092, 2093, 2094}, 2100, 2101};
constexpr WLANCodes kTarvoCodes = {0, {0, 1, 2}, {0, 1, 2, 3, 4}, 0, 1};

// Fields hold their text in UTF-8 with a terminator.
constexpr size_t kNameBytes = sizeof(WLANPresetInfo::szPresetName) - 1;
constexpr size_t kWepKeyBytes[] = {5, 13};
// Two hexadecimal digits stand for one byte, so 10 and 26 digits are the same key sizes as 5 and
// 13 characters.
constexpr size_t kWepHexBytes[] = {10, 26};
constexpr size_t kPassphraseMin = 8;
constexpr size_t kPassphraseMax = 63;

bool IsHexadecimal(const std::string& key)
{
    // isxdigit is undefined for negative values, which bytes of non-ASCII UTF-8 text can be where
    // char is signed, hence the cast. An empty key would pass; the caller checks the length first.
    for (char c : key)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Writes the key as terminated text and clears the rest of its field.
template <size_t N>
void StoreKey(char (&field)[N], const std::string& key)
{
    // Clearing first removes the tail of a longer earlier key, and the last byte is never written,
    // so the text stays terminated.
    std::memset(field, 0, N);
    std::memcpy(field, key.data(), std::min(key.size(), N - 1));
}

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

} // namespace

CSetupWLANDlg::CSetupWLANDlg(wxWindow* pParent, const WLANCodes& codes)
    : wxDialog(pParent, wxID_ANY, "WLAN Setting"), m_pPreset(NewRecord<WLANPresetInfo>()), m_codes(codes)
{
    m_editPreset = new wxTextCtrl(this, IDC_PRESET, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_editPresetName = new wxTextCtrl(this, IDC_PRESET_NAME);
    m_editESSID = new wxTextCtrl(this, IDC_ESSID);
    m_comboAuthentication = new wxChoice(this, IDC_AUTHENTICATION);
    m_comboEncryption = new wxChoice(this, IDC_ENCRYPTION);
    m_editNetworkKey = new wxTextCtrl(this, IDC_NETWORK_KEY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_PASSWORD);
    m_editConfirmKey = new wxTextCtrl(this, IDC_CONFIRM_KEY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_PASSWORD);
    // SetMaxLength counts characters while the record's fields count UTF-8 bytes, so a name of
    // accented letters can pass here and still be too long. OnBnClickedOk therefore measures again
    // in bytes.
    m_editPresetName->SetMaxLength(kNameBytes);
    m_editESSID->SetMaxLength(kNameBytes);
    m_editPresetName->SetMinSize(FromDIP(wxSize(240, -1)));

    wxFlexGridSizer* grid = ostrel::ui::MakeFormGrid();
    ostrel::ui::AddFormRow(grid, this, "Preset", m_editPreset);
    ostrel::ui::AddFormRow(grid, this, "Preset Name", m_editPresetName);
    ostrel::ui::AddFormRow(grid, this, "ESSID", m_editESSID);
    ostrel::ui::AddFormRow(grid, this, "Network Authentication", m_comboAuthentication);
    ostrel::ui::AddFormRow(grid, this, "Encryption Strength", m_comboEncryption);
    ostrel::ui::AddFormRow(grid, this, "Network Key", m_editNetworkKey);
    ostrel::ui::AddFormRow(grid, this, "Confirm Key", m_editConfirmKey);
    ostrel::ui::LayoutFormDialog(this, grid, nullptr, nullptr, "OK");
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CSetupWLANDlg::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &CSetupWLANDlg::OnBnClickedOk, this, wxID_OK);
    m_comboAuthentication->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeAuthentication(); });
    m_comboEncryption->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeEncryption(); });
    m_editPresetName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_strPresetName = m_editPresetName->GetValue(); });
    m_editESSID->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_strESSID = m_editESSID->GetValue(); });
    m_editNetworkKey->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_strNetworkKey = m_editNetworkKey->GetValue(); });
    m_editConfirmKey->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_strConfirmKey = m_editConfirmKey->GetValue(); });
}

CSetupWLANDlg::~CSetupWLANDlg()
{
    // The pass phrase and key do not outlive the dialog in its memory.
    std::memset(m_pPreset, 0, sizeof *m_pPreset);
    // The record belongs to the dialog, so the page has to copy it out before the dialog is
    // destroyed.
    FreeRecord(m_pPreset);
}

CSetupKVOWLAN::CSetupKVOWLAN(wxWindow* pParent) : CSetupWLANDlg(pParent, kKavioCodes) {}
CSetupTRVWLAN::CSetupTRVWLAN(wxWindow* pParent) : CSetupWLANDlg(pParent, kTarvoCodes) {}

void CSetupWLANDlg::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_strPresetName = m_editPresetName->GetValue();
        m_strESSID = m_editESSID->GetValue();
        m_strNetworkKey = m_editNetworkKey->GetValue();
        m_strConfirmKey = m_editConfirmKey->GetValue();
        m_nAuthentication = m_comboAuthentication->GetSelection();
        m_nEncryption = m_comboEncryption->GetSelection();
        return;
    }
    // ChangeValue and SetSelection raise no events, so the change handlers do not run during
    // loading. Both lists must be filled before their rows can be selected.
    m_editPreset->ChangeValue(m_strPreset);
    m_editPresetName->ChangeValue(m_strPresetName);
    m_editESSID->ChangeValue(m_strESSID);
    m_editNetworkKey->ChangeValue(m_strNetworkKey);
    m_editConfirmKey->ChangeValue(m_strConfirmKey);
    m_comboAuthentication->SetSelection(m_nAuthentication);
    m_comboEncryption->SetSelection(m_nEncryption);
}

void CSetupWLANDlg::OnInitDialog(wxInitDialogEvent&)
{
    // Preset index 3 loads text 10591, the last one before the authentication texts start at
    // 10592.
    if (m_nPresetIndex >= 0 && m_nPresetIndex < 4)
        m_strPreset = ostrel::ui::LoadString(IDS_PRESET_FIRST + m_nPresetIndex);
    m_strPresetName = wxString::FromUTF8(m_pPreset->szPresetName);
    m_strESSID = wxString::FromUTF8(m_pPreset->szESSID);

    m_comboAuthentication->Clear();
    // A stored code that matches no choice leaves row 0. A zeroed preset in the Kavio dialog
    // matches none of 2080 to 2082, nor of the encryption codes, and so opens as Open System with
    // Not Use.
    m_nAuthentication = 0;
    for (int i = 0; i < 3; ++i) {
        m_comboAuthentication->Append(ostrel::ui::LoadString(kAuthenticationText[i]));
        if (m_codes.nAuthentication[i] == m_pPreset->nAuthentication)
            m_nAuthentication = i;
    }
    // FillEncryption reads the authentication from the control, so the row has to be selected
    // first.
    m_comboAuthentication->SetSelection(m_nAuthentication);
    FillEncryption();
    m_nEncryption = 0;
    // Only the encryptions on offer are searched, and the row is kept, not the index: Tarvo codes
    // 2 and 3 (WPA_PSK, AES) give row 1.
    const std::vector<int>& offered = EncryptionsOf(m_nAuthentication);
    for (size_t row = 0; row < offered.size(); ++row)
        if (m_codes.nEncryption[offered[row]] == m_pPreset->nEncryption)
            m_nEncryption = static_cast<int>(row);

    const int encryption = offered[m_nEncryption];
    // The WEP key and the pass phrase have fields of their own in the record; the encryption tells
    // which one to show. The confirm box gets the same text, so an unchanged key passes the
    // comparison on OK.
    m_strNetworkKey.clear();
    if (encryption == kWep)
        m_strNetworkKey = wxString::FromUTF8(m_pPreset->szWEPKey);
    else if (encryption != kNotUse)
        m_strNetworkKey = wxString::FromUTF8(m_pPreset->szPassphrase);
    m_strConfirmKey = m_strNetworkKey;
    UpdateData(false);
    // Comes last because it reads the selections that UpdateData has just made.
    EnableKeys();
}

void CSetupWLANDlg::FillEncryption()
{
    // Clearing also drops the selection, so each caller selects a row afterwards.
    m_comboEncryption->Clear();
    for (int encryption : EncryptionsOf(m_comboAuthentication->GetSelection()))
        m_comboEncryption->Append(ostrel::ui::LoadString(kEncryptionText[encryption]));
}

int CSetupWLANDlg::SelectedEncryption() const
{
    const int row = m_comboEncryption->GetSelection();
    const std::vector<int>& offered = EncryptionsOf(m_comboAuthentication->GetSelection());
    // Under WPA_PSK, row 2 gives index 4, TKIP.
    return row >= 0 && static_cast<size_t>(row) < offered.size() ? offered[row] : -1;
}

void CSetupWLANDlg::EnableKeys()
{
    // Shared Key offers only WEP and WPA_PSK has no Not Use row, so this one pair is the only one
    // that works without a key.
    const bool open = m_comboAuthentication->GetSelection() == kOpenSystem && SelectedEncryption() == kNotUse;
    m_editNetworkKey->Enable(!open);
    m_editConfirmKey->Enable(!open);
}

void CSetupWLANDlg::OnCbnSelchangeAuthentication()
{
    m_nAuthentication = m_comboAuthentication->GetSelection();
    FillEncryption();
    // Selecting by code raises no choice event, so the member and the key boxes are updated by
    // hand. The key is emptied because each authentication has its own rules for it; clearing the
    // boxes raises their text events, which empty the string members too.
    m_comboEncryption->SetSelection(0);
    m_nEncryption = 0;
    m_editNetworkKey->Clear();
    m_editConfirmKey->Clear();
    EnableKeys();
}

void CSetupWLANDlg::OnCbnSelchangeEncryption()
{
    // The typed key stays when only the encryption changes; OK checks it against the new rules.
    m_nEncryption = m_comboEncryption->GetSelection();
    EnableKeys();
}

// Checks run in turn and the record is written as they pass, so after a refused OK it may hold
// part of the new input. The page must copy it only when the dialog ended with wxID_OK.
void CSetupWLANDlg::OnBnClickedOk(wxCommandEvent&)
{
    UpdateData(true);
    const std::string name = Utf8(m_strPresetName), essid = Utf8(m_strESSID);
    if (name.size() > kNameBytes || essid.size() > kNameBytes) {
        ostrel::ui::MessageBox(name.size() > kNameBytes ? "The preset name is too long: at most 31 characters."
                                                        : "The ESSID is too long: at most 31 characters.",
                               wxOK | wxICON_EXCLAMATION, this);
        (name.size() > kNameBytes ? m_editPresetName : m_editESSID)->SetFocus();
        return;
    }
    StoreKey(m_pPreset->szPresetName, name);
    StoreKey(m_pPreset->szESSID, essid);

    if (m_strNetworkKey != m_strConfirmKey) {
        m_editNetworkKey->SetFocus();
        ostrel::ui::MessageBoxId(IDS_KEYS_DIFFER, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    const int authentication = m_comboAuthentication->GetSelection();
    const int encryption = SelectedEncryption();
    if (authentication < 0 || encryption < 0)
        return;
    // The choice indices become the model's stored codes here.
    m_pPreset->nAuthentication = m_codes.nAuthentication[authentication];
    m_pPreset->nEncryption = m_codes.nEncryption[encryption];

    const std::string key = Utf8(m_strNetworkKey);
    if (encryption == kNotUse) {
        m_editNetworkKey->Clear();
        m_editConfirmKey->Clear();
    } else if (encryption == kWep) {
        const size_t n = key.size();
        // The accepted lengths do not overlap, so the length alone settles the key format: "hello"
        // is stored as characters, "12345abcde" as hexadecimal, and ten characters containing a
        // "z" are refused.
        const bool characters = n == kWepKeyBytes[0] || n == kWepKeyBytes[1];
        const bool hexadecimal = (n == kWepHexBytes[0] || n == kWepHexBytes[1]) && IsHexadecimal(key);
        if (!characters && !hexadecimal) {
            m_editNetworkKey->SetFocus();
            ostrel::ui::MessageBoxId(IDS_WEP_KEY_LENGTH, wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        m_pPreset->nKeyFormat = characters ? m_codes.nKeyCharacters : m_codes.nKeyHexadecimal;
        StoreKey(m_pPreset->szWEPKey, key);
    } else {
        // The limits of 8 to 63 are compared with the UTF-8 length, so a letter outside ASCII
        // counts as two bytes or more.
        if (key.size() < kPassphraseMin || key.size() > kPassphraseMax) {
            m_editNetworkKey->SetFocus();
            ostrel::ui::MessageBoxId(IDS_PASSPHRASE_LENGTH, wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        StoreKey(m_pPreset->szPassphrase, key);
    }
    // Infrastructure is the one network type this dialog stores, whatever was in the record
    // before.
    m_pPreset->nNetworkType = m_codes.nInfrastructure;
    ostrel::ui::EndDialog(this, wxID_OK);
}
