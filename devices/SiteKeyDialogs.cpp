/*
 * Collects site keys in two kinds of dialog. CSiteKeyDialog changes the keys inside readers: OnOK
 * reads the fields, ValidateKeys checks them and packs them into m_KeyBlock, the device picker
 * supplies the readers, and SendToDevices sends each one the keys and then the secondary-key
 * choice. Its Mifare and iCLASS subclasses supply the default key, the key check, the picker
 * filter and the test of a reader's model. CChangeSiteKey contacts no reader: it checks a current
 * key and an optional new one and leaves them in its members for the caller.
 */
#include "devices/SiteKeyDialogs.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/Settings.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/core/ModelStrings.h"
#include "app/core/SiteKeyText.h"
#include "app/records/ObLinkedList.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SelectDeviceTreeDlg.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/StatusPopups.h"

namespace {

constexpr int IDS_WRITING_TO_DEVICE = 10572;
constexpr int IDS_INVALID_SITE_KEY = 10636;
constexpr int IDS_SITE_KEYS_DIFFER = 10637;
constexpr int IDS_SITE_KEY_CHANGE_FAILED = 10638;
constexpr int kStatusMs = 2000;
// Bounds the typing only; whether a text is a key is decided by the validity check of each dialog.
constexpr int kKeyTextLimit = 255;

// An empty field is never taken as the published default key where a key is
// given to readers or cards.
const char kEmptyKeyRefused[] = "Type the key: an empty key field is not taken as the published default key.";

wxTextCtrl* MakeKeyEdit(wxWindow* parent, int id)
{
    auto* edit = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(parent->FromDIP(200), -1),
                                wxTE_PASSWORD);
    edit->SetMaxLength(kKeyTextLimit);
    return edit;
}

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// Puts the focus on the field at fault and shows the message for kStatusMs; the callers then
// return, so their dialog stays open for another try.
void RefuseKey(wxTextCtrl* edit, const wxString& message)
{
    edit->SetFocus();
    ShowMessageDlg(message, kStatusMs);
}

// Checks a new key and its retyped copy: neither empty, both valid, the same
// without regard to letter case; false after the message, focus on the field.
bool CheckNewKeyPair(const wxString& key, wxTextCtrl* keyEdit, const wxString& retype, wxTextCtrl* retypeEdit,
                     const std::function<bool(std::string_view)>& isValid)
{
    // Empty fields are tested before validity so that they get their own message and not the
    // general one for an invalid key.
    if (key.empty()) {
        RefuseKey(keyEdit, kEmptyKeyRefused);
        return false;
    }
    if (retype.empty()) {
        RefuseKey(retypeEdit, kEmptyKeyRefused);
        return false;
    }
    if (!isValid(Utf8(key))) {
        RefuseKey(keyEdit, ostrel::ui::LoadString(IDS_INVALID_SITE_KEY));
        return false;
    }
    if (!isValid(Utf8(retype))) {
        RefuseKey(retypeEdit, ostrel::ui::LoadString(IDS_INVALID_SITE_KEY));
        return false;
    }
    // Both texts are valid by now, so this message always means a typing difference; the focus
    // goes to the first field, not the retyped one.
    if (key.CmpNoCase(retype) != 0) {
        RefuseKey(keyEdit, ostrel::ui::LoadString(IDS_SITE_KEYS_DIFFER));
        return false;
    }
    return true;
}

} // namespace

wxString FactoryKeyWriteRefusedText()
{
    // The text quotes the "New Primary Key" label of CChangeSiteKey, so the two have to change
    // together.
    return "The card is not written: the site key is the published factory key. "
           "Tick New Primary Key and type your site key.";
}

// ---- Site keys of readers ----

CSiteKeyDialog::CSiteKeyDialog(const wxString& title, wxWindow* pParent) : wxDialog(pParent, wxID_ANY, title)
{
    m_editCurrentPrimary = MakeKeyEdit(this, IDC_EDIT_CURRENT_PRIMARY);
    m_editNewPrimary = MakeKeyEdit(this, IDC_EDIT_NEW_PRIMARY);
    m_editRetypePrimary = MakeKeyEdit(this, IDC_EDIT_RETYPE_PRIMARY);
    m_editNewSecondary = MakeKeyEdit(this, IDC_EDIT_NEW_SECONDARY);
    m_editRetypeSecondary = MakeKeyEdit(this, IDC_EDIT_RETYPE_SECONDARY);
    // wxRB_GROUP starts a new group that the next radio button joins, so exactly one of the two is
    // on.
    m_radioUse = new wxRadioButton(this, IDC_RADIO_USE_SECONDARY, "Use", wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
    m_radioNotUse = new wxRadioButton(this, IDC_RADIO_NOT_USE_SECONDARY, "Not Use");

    auto* primary = new wxFlexGridSizer(2, wxSize(12, 8));
    primary->AddGrowableCol(1);
    std::vector<wxStaticText*> labels;
    // Also records each label, because the two grids are separate sizers and would otherwise size
    // their label columns independently.
    auto addRow = [&labels](wxFlexGridSizer* grid, wxStaticText* label, wxWindow* field) {
        labels.push_back(label);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
    };
    addRow(primary, new wxStaticText(this, wxID_ANY, "Current Primary Key"), m_editCurrentPrimary);
    addRow(primary, new wxStaticText(this, wxID_ANY, "New Primary Key"), m_editNewPrimary);
    addRow(primary, new wxStaticText(this, wxID_ANY, "Retype Primary Key"), m_editRetypePrimary);

    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(m_radioUse, 0, wxRIGHT, 18);
    radios->Add(m_radioNotUse, 0);
    // The radio buttons and key fields are children of the dialog, not of this box. Disabling the
    // box therefore leaves the radio buttons usable, and the fields have to be disabled one by
    // one.
    auto* group = new wxStaticBoxSizer(new wxStaticBox(this, IDC_STATIC_SECONDARY_GROUP, "Secondary Key"),
                                       wxVERTICAL);
    m_boxSecondary = group->GetStaticBox();
    m_labelNewSecondary = new wxStaticText(this, IDC_STATIC_NEW_SECONDARY, "New Secondary Key");
    m_labelRetypeSecondary = new wxStaticText(this, IDC_STATIC_RETYPE_SECONDARY, "Retype Secondary Key");
    auto* secondary = new wxFlexGridSizer(2, wxSize(12, 8));
    secondary->AddGrowableCol(1);
    addRow(secondary, m_labelNewSecondary, m_editNewSecondary);
    addRow(secondary, m_labelRetypeSecondary, m_editRetypeSecondary);
    group->Add(radios, 0, wxALL, 8);
    group->Add(secondary, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    // The labels of both grids take one width, the widest.
    int labelWidth = 0;
    for (wxStaticText* label : labels)
        labelWidth = std::max(labelWidth, label->GetBestSize().x);
    for (wxStaticText* label : labels)
        label->SetMinSize(wxSize(labelWidth, -1));

    auto* buttons = new wxStdDialogButtonSizer;
    // The button carries wxID_OK, so pressing Enter also starts OnOK.
    auto* ok = new wxButton(this, wxID_OK, "Apply to Devices");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(primary, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 16);
    top->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 16);
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CSiteKeyDialog::OnInitDialog, this);
    Bind(wxEVT_RADIOBUTTON, &CSiteKeyDialog::OnSecondaryKeyRadio, this, IDC_RADIO_USE_SECONDARY);
    Bind(wxEVT_RADIOBUTTON, &CSiteKeyDialog::OnSecondaryKeyRadio, this, IDC_RADIO_NOT_USE_SECONDARY);
    Bind(wxEVT_BUTTON, &CSiteKeyDialog::OnOK, this, wxID_OK);
}

CSiteKeyDialog::~CSiteKeyDialog()
{
    // m_KeyBlock holds the current and new keys as plain bytes once ValidateKeys has passed.
    WipeMemory(m_KeyBlock, sizeof(m_KeyBlock));
}

void CSiteKeyDialog::OnInitDialog(wxInitDialogEvent&)
{
    // Has to come before EnableSecondaryKeyControls, which begins by reading the controls back:
    // otherwise the state of the radio buttons would replace the m_nUseSecondary that the dialog
    // was opened with.
    UpdateData(false);
    EnableSecondaryKeyControls();
    m_editCurrentPrimary->SetFocus();
}

void CSiteKeyDialog::UpdateData(bool bSaveAndValidate)
{
    // One table serves both directions, so a new key field needs only a row here to be both loaded
    // and saved.
    struct Field {
        wxTextCtrl* edit;
        wxString* text;
    } fields[] = {{m_editCurrentPrimary, &m_strCurrentPrimary},
                  {m_editNewPrimary, &m_strNewPrimary},
                  {m_editRetypePrimary, &m_strRetypePrimary},
                  {m_editNewSecondary, &m_strNewSecondary},
                  {m_editRetypeSecondary, &m_strRetypeSecondary}};
    for (const Field& field : fields) {
        if (bSaveAndValidate)
            *field.text = field.edit->GetValue();
        else
            field.edit->ChangeValue(*field.text);
    }
    if (bSaveAndValidate) {
        m_nUseSecondary = m_radioUse->GetValue() ? USE_SECONDARY : NOT_USE_SECONDARY;
    } else {
        // Both buttons are set from the one member, and a value other than USE_SECONDARY shows as
        // Not Use.
        m_radioUse->SetValue(m_nUseSecondary == USE_SECONDARY);
        m_radioNotUse->SetValue(m_nUseSecondary != USE_SECONDARY);
    }
}

void CSiteKeyDialog::EnableSecondaryKeyControls()
{
    // Reading the controls first keeps what the operator has typed so far; the write at the end
    // would otherwise put older member texts over it.
    UpdateData(true);
    const bool use = m_nUseSecondary == USE_SECONDARY;
    for (wxWindow* window : std::initializer_list<wxWindow*>{m_boxSecondary, m_labelNewSecondary,
                                                             m_labelRetypeSecondary, m_editNewSecondary,
                                                             m_editRetypeSecondary})
        window->Enable(use);
    UpdateData(false);
}

void CSiteKeyDialog::OnSecondaryKeyRadio(wxCommandEvent&)
{
    EnableSecondaryKeyControls();
    // Either radio button empties the secondary key in members and controls alike, so going to Not
    // Use and back to Use starts with blank fields.
    m_strNewSecondary.clear();
    m_strRetypeSecondary.clear();
    m_editNewSecondary->ChangeValue(wxEmptyString);
    m_editRetypeSecondary->ChangeValue(wxEmptyString);
}

// Works on the members, so UpdateData(true) has to run first. On success m_KeyBlock holds the
// keys; on failure it is left as it was, and the message has been shown.
bool CSiteKeyDialog::ValidateKeys()
{
    // Only the current key may be left empty: it then stands for the default key of the card type.
    // The text is put in the field as well, so it is there if a later check fails.
    if (m_strCurrentPrimary.empty()) {
        m_strCurrentPrimary = DefaultKeyText();
        m_editCurrentPrimary->ChangeValue(m_strCurrentPrimary);
    }
    if (!IsValidKeyText(Utf8(m_strCurrentPrimary))) {
        RefuseKey(m_editCurrentPrimary, ostrel::ui::LoadString(IDS_INVALID_SITE_KEY));
        return false;
    }
    // The check goes through the subclass, so the same pair test serves Mifare and iCLASS keys.
    auto isValid = [this](std::string_view text) { return IsValidKeyText(text); };
    if (!CheckNewKeyPair(m_strNewPrimary, m_editNewPrimary, m_strRetypePrimary, m_editRetypePrimary, isValid))
        return false;
    // With Not Use the secondary fields are not looked at.
    if (m_nUseSecondary == USE_SECONDARY && !CheckNewKeyPair(m_strNewSecondary, m_editNewSecondary,
                                                             m_strRetypeSecondary, m_editRetypeSecondary, isValid))
        return false;
    // The block holds the current primary key at byte 0, the new primary at 6 and the new
    // secondary at 12. OK can be pressed again after the picker is cancelled, so clearing first
    // keeps a secondary key of the earlier try out of a block that no longer uses one.
    std::memset(m_KeyBlock, 0, sizeof(m_KeyBlock));
    SiteKeyTextBytes(Utf8(m_strCurrentPrimary), m_KeyBlock);
    SiteKeyTextBytes(Utf8(m_strNewPrimary), m_KeyBlock + 6);
    if (m_nUseSecondary == USE_SECONDARY)
        SiteKeyTextBytes(Utf8(m_strNewSecondary), m_KeyBlock + 12);
    return true;
}

void CSiteKeyDialog::OnOK(wxCommandEvent&)
{
    UpdateData(true);
    if (!ValidateKeys())
        return;
    // The keys are checked before the picker opens, so the operator does not choose readers for
    // input that would be refused.
    CSelectDeviceTreeDlg picker(FilterKind(), false, wxEmptyString, this);
    if (picker.ShowModal() != wxID_OK)
        return; // the dialog stays open
    SendToDevices(*picker.m_pChosenDevices);
    // The dialog closes even when some readers failed; SendToDevices has already reported each of
    // them by number.
    ostrel::ui::EndDialog(this, wxID_OK);
}

void CSiteKeyDialog::SendToDevices(CObLinkedList& devices)
{
    {
        wxBusyCursor wait;
        for (DeviceListItem* device : devices.Items<DeviceListItem>()) {
            // A reader of another card type is passed over without a message, whatever the picker
            // returned.
            if (!ServesReader(*device))
                continue;
            // The messages use the number from DisplayDeviceID, while the calls below take the
            // device record itself.
            const uint32_t shownID = DisplayDeviceID(device->nDeviceID);
            ShowMessageDlg(wxString::Format(ostrel::ui::LoadString(IDS_WRITING_TO_DEVICE), shownID), 0);
            const wxString failed = wxString::Format(ostrel::ui::LoadString(IDS_SITE_KEY_CHANGE_FAILED), shownID);
            if (SendSiteKeys(device) < 0)
                ShowMessageDlg(failed, kStatusMs);
            // The secondary-key choice goes to the reader even when the keys did not.
            if (SetSecondaryKeyUse(device) < 0)
                ShowMessageDlg(failed, kStatusMs);
        }
    }
    // Removes the progress messages once the last reader is done; there may be no main frame.
    if (CMainFrame* frame = GetMainFrame())
        frame->HideMessageDlgs();
}

int CSiteKeyDialog::SendSiteKeys(DeviceListItem* pDevice)
{
    SiteKeyBlock block{};
    // The library's block has named fields, so the keys are copied one by one from their offsets
    // in m_KeyBlock rather than as a whole.
    std::memcpy(block.byNewPrimary, m_KeyBlock + 6, kSiteKeyLength);
    std::memcpy(block.byNewSecondary, m_KeyBlock + 12, kSiteKeyLength);
    std::memcpy(block.byCurrentPrimary, m_KeyBlock, kSiteKeyLength);
    EnableDeviceControl(pDevice, 0);
    const int result = OSTREL_CALL(Fleet, SetMifareKeyToDevice, pDevice, &block);
    EnableDeviceControl(pDevice, 1);
    // The local copy of the keys is wiped on success and failure alike, before the result is
    // returned.
    WipeMemory(&block, sizeof(block));
    return result;
}

int CSiteKeyDialog::SetSecondaryKeyUse(DeviceListItem* pDevice)
{
    // Reads the reader's configuration, changes the one flag and writes it back, so the other
    // settings keep their values. If the read fails nothing is written, since the zeroed structure
    // would overwrite them. The gate stays off across both calls.
    MifareConfig config{};
    EnableDeviceControl(pDevice, 0);
    int result = OSTREL_CALL(Fleet, GetMifareConfigFromDevice, pDevice, &config);
    if (result >= 0) {
        config.bSecondaryKey = m_nUseSecondary == USE_SECONDARY ? 1 : 0;
        result = OSTREL_CALL(Fleet, SetMifareConfigToDevice, pDevice, &config);
    }
    EnableDeviceControl(pDevice, 1);
    // Results above zero are folded into 0, so the caller sees either an error code or 0.
    return result < 0 ? result : 0;
}

CSmartCardSiteKey::CSmartCardSiteKey(wxWindow* pParent) : CSiteKeyDialog("Mifare SiteKey", pParent) {}

wxString CSmartCardSiteKey::DefaultKeyText() const
{
    // Taken by ValidateKeys as the current key when that field is empty.
    return kMifareFactoryKeyText;
}

bool CSmartCardSiteKey::IsValidKeyText(std::string_view text) const
{
    return IsValidMifareKeyText(text);
}

int CSmartCardSiteKey::FilterKind() const
{
    return DEVICE_FILTER_MIFARE;
}

bool CSmartCardSiteKey::ServesReader(const DeviceListItem& device) const
{
    // Goes by the model text of the device record and not by the filter, so it still holds if the
    // picker offers more than Mifare readers.
    return IsMifareModel(ModelText(device.szModel));
}

CiClassCardSiteKey::CiClassCardSiteKey(wxWindow* pParent) : CSiteKeyDialog("iCLASS SiteKey", pParent) {}

wxString CiClassCardSiteKey::DefaultKeyText() const
{
    // A site can set its own default in the settings file; without one the built-in text applies.
    // ValidateKeys checks the result like typed text, so a malformed setting is refused as an
    // invalid key.
    const std::string setting = ReadIniString(ini::kSecurity, "IClassDefaultSiteKey");
    return wxString::FromUTF8(setting.empty() ? kIClassDefaultKeyText : setting.c_str());
}

bool CiClassCardSiteKey::IsValidKeyText(std::string_view text) const
{
    return IsValidIClassKeyText(text);
}

int CiClassCardSiteKey::FilterKind() const
{
    return DEVICE_FILTER_ICLASS;
}

bool CiClassCardSiteKey::ServesReader(const DeviceListItem& device) const
{
    // The iCLASS counterpart of the model test, asked by SendToDevices for each chosen reader.
    return IsIClassModel(ModelText(device.szModel));
}

// ---- Site key of the desktop card reader ----

CChangeSiteKey::CChangeSiteKey(wxWindow* pParent) : wxDialog(pParent, wxID_ANY, "Check Sitekey")
{
    m_editCurrentKey = MakeKeyEdit(this, IDC_EDIT_CURRENT_KEY);
    m_editNewKey = MakeKeyEdit(this, IDC_EDIT_NEW_KEY);
    m_editRetypeKey = MakeKeyEdit(this, IDC_EDIT_RETYPE_KEY);
    // The check box has no text of its own: the "New Primary Key" label beside it shares its cell,
    // so the box sits in the label column.
    m_checkChangeKey = new wxCheckBox(this, IDC_CHECK_CHANGE_KEY, wxEmptyString);

    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Current Primary Key"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_editCurrentKey, 1, wxEXPAND);
    auto* change = new wxBoxSizer(wxHORIZONTAL);
    change->Add(m_checkChangeKey, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    change->Add(new wxStaticText(this, wxID_ANY, "New Primary Key"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(change, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_editNewKey, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Retype Primary Key"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_editRetypeKey, 1, wxEXPAND);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 16);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CChangeSiteKey::OnInitDialog, this);
    Bind(wxEVT_CHECKBOX, &CChangeSiteKey::OnChangeKeyCheck, this, IDC_CHECK_CHANGE_KEY);
    Bind(wxEVT_BUTTON, &CChangeSiteKey::OnOK, this, wxID_OK);
}

CChangeSiteKey::~CChangeSiteKey() = default;

void CChangeSiteKey::OnInitDialog(wxInitDialogEvent&)
{
    // Every opening starts with the change switched off, even if the members were used before.
    // Setting the check box by code raises no event, so the two new-key fields are disabled here
    // to match.
    m_bChangeKey = 0;
    UpdateData(false);
    m_editNewKey->Disable();
    m_editRetypeKey->Disable();
    m_editCurrentKey->SetFocus();
}

void CChangeSiteKey::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_strCurrentKey = m_editCurrentKey->GetValue();
        m_bChangeKey = m_checkChangeKey->GetValue() ? 1 : 0;
        m_strNewKey = m_editNewKey->GetValue();
        m_strRetypeKey = m_editRetypeKey->GetValue();
    } else {
        m_editCurrentKey->ChangeValue(m_strCurrentKey);
        m_checkChangeKey->SetValue(m_bChangeKey != 0);
        m_editNewKey->ChangeValue(m_strNewKey);
        m_editRetypeKey->ChangeValue(m_strRetypeKey);
    }
}

void CChangeSiteKey::OnChangeKeyCheck(wxCommandEvent&)
{
    UpdateData(true);
    // Unticking disables the fields but leaves their text, which comes back into use if the box is
    // ticked again.
    m_editNewKey->Enable(m_bChangeKey != 0);
    m_editRetypeKey->Enable(m_bChangeKey != 0);
}

// On success the keys stay in the members for the caller, who has to look at m_bChangeKey before
// using m_strNewKey: text typed before the box was unticked is still there, unchecked.
void CChangeSiteKey::OnOK(wxCommandEvent&)
{
    UpdateData(true);
    // An empty current key is the factory key of fresh cards: they can be
    // read; the reader writes no card with it.
    if (m_strCurrentKey.empty()) {
        m_strCurrentKey = kMifareFactoryKeyText;
        // The field shows the same key as the member, so a second OK after a refused new key reads
        // it back as typed text.
        m_editCurrentKey->ChangeValue(m_strCurrentKey);
    }
    if (!IsValidSiteKeyText(Utf8(m_strCurrentKey))) {
        RefuseKey(m_editCurrentKey, ostrel::ui::LoadString(IDS_INVALID_SITE_KEY));
        return;
    }
    // The new pair is checked only while the box is ticked; otherwise a valid current key is
    // enough to close the dialog.
    if (m_bChangeKey && !CheckNewKeyPair(m_strNewKey, m_editNewKey, m_strRetypeKey, m_editRetypeKey, IsValidSiteKeyText))
        return;
    ostrel::ui::EndDialog(this, wxID_OK);
}
