/*
 * Lets the administrator get a card number for one user, either from a reader or from the user ID.
 * A read or "Use User ID" sets the numeric card and custom values together with the strings shown
 * for them, and UpdateData copies the strings into the read-only fields. OnOK judges the numeric
 * values, not the text, and closes the dialog only when the database names no holder for them. The
 * caller must set the card type and user ID before showing the dialog, because OnInitDialog builds
 * the device list and first texts from them.
 */
#include "users/RFCardInfo.h"

#include <cstring>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/core/ModelStrings.h"
#include "app/records/DeviceListItem.h"
#include "app/records/UserRecords.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/cardreader/DesktopCardReader.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "users/CardDialogs.h"
#include "users/cards/CardImage.h"

using namespace ostrel::users;

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
const char kReadFailed[] = "Fail to read Card ID";
const char kSameCardExists[] = "Same Card ID exist";
const char kNoCardRead[] = "No card number yet: read the card first";
const char kNoCardReadOrUserID[] = "No card number yet: read the card or use the user ID first";

// The readers that read a card without the control gate around it.
bool ReadsWithoutGate(uint32_t model)
{
    switch (model) {
    case MODEL_ORVEX:
    case MODEL_WENLO:
    case MODEL_TARVO:
    case MODEL_ULVAN:
    case MODEL_LUNET:
    case MODEL_YARROW:
    case MODEL_VIMRA:
    case MODEL_RUNDO: return true;
    default: return false;
    }
}

} // namespace

CRFCardInfo::CRFCardInfo(wxWindow* pParent) : wxDialog(pParent, wxID_ANY, "Card Management")
{
    m_comboDevice = new wxChoice(this, IDC_COMBO_DEVICE);
    m_editUserID = MakeReadOnlyField(this, IDC_EDIT_USER_ID, 160);
    m_editCardID = MakeReadOnlyField(this, IDC_EDIT_CARD_ID, 160);
    m_editCustomID = MakeReadOnlyField(this, IDC_EDIT_CUSTOM_ID, 160);
    m_editVersion = MakeReadOnlyField(this, IDC_EDIT_VERSION, 160);
    m_editCountry = MakeReadOnlyField(this, IDC_EDIT_COUNTRY, 160);
    m_labelCardID = new wxStaticText(this, IDC_STATIC_CARD_ID, "Card ID");
    m_labelCustomID = new wxStaticText(this, IDC_STATIC_CUSTOM_ID, "Custom ID");
    m_btnReadCard = new wxButton(this, IDC_BUTTON_READ_CARD, "Read Card");
    m_btnUseUserID = new wxButton(this, IDC_BUTTON_USE_USER_ID, "Use User ID");

    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    grid->AddGrowableCol(1);
    auto addRow = [&](wxWindow* label, wxWindow* field) {
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
    };
    addRow(new wxStaticText(this, wxID_ANY, "Device"), m_comboDevice);
    addRow(new wxStaticText(this, wxID_ANY, "User ID"), m_editUserID);
    addRow(m_labelCardID, m_editCardID);
    addRow(m_labelCustomID, m_editCustomID);
    addRow(new wxStaticText(this, wxID_ANY, "Version"), m_editVersion);
    addRow(new wxStaticText(this, wxID_ANY, "Country"), m_editCountry);

    auto* actions = new wxBoxSizer(wxHORIZONTAL);
    actions->Add(m_btnReadCard, 0, wxRIGHT, 6);
    actions->Add(m_btnUseUserID, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 16);
    top->Add(actions, 0, wxALIGN_RIGHT | wxALL, 16);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    // OnInitDialog runs when the dialog is shown, not here. The OK handler takes the place of
    // wxDialog's own, so OK closes the dialog only through OnOK; Cancel keeps the default
    // handling.
    Bind(wxEVT_INIT_DIALOG, &CRFCardInfo::OnInitDialog, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedReadCard(); }, IDC_BUTTON_READ_CARD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedUseUserId(); }, IDC_BUTTON_USE_USER_ID);
    Bind(wxEVT_BUTTON, &CRFCardInfo::OnOK, this, wxID_OK);
}

// Decides by the device's model text whether it can read the card type. An RF reader is offered
// for every type, before the text is looked at; an unknown card type gets no other device.
bool CRFCardInfo::OffersDevice(int nCardType, const DeviceListItem& device)
{
    if (device.nModel == MODEL_RF_READER)
        return true;
    const std::string_view model = ModelText(device.szModel);
    switch (nCardType) {
    case CARD_MIFARE_SECURE: return IsMifareModel(model);
    case CARD_MIFARE_CSN: return IsMifareModel(model) || model == "YWTM";
    case CARD_EM4100: return IsProxCardModel(model);
    case CARD_HID_PROX: return IsHIDProxModel(model);
    case CARD_ICLASS_CSN: return IsIClassModel(model) || model == "YWTM";
    default: return false;
    }
}

void CRFCardInfo::OnInitDialog(wxInitDialogEvent&)
{
    const CPalisarApp& app = TheApp();
    // The desktop reader is offered only for CARD_MIFARE_CSN, and only when the application has
    // one that is ready.
    FillCardDeviceChoice(m_comboDevice, m_nCardType == CARD_MIFARE_CSN && app.m_bCardReaderReady && app.m_pCardReader,
                         [this](const DeviceListItem& device) { return OffersDevice(m_nCardType, device); });
    EnableCardButtons(m_comboDevice, {m_btnReadCard});
    m_labelCustomID->SetLabel("Custom ID");
    m_labelCardID->SetLabel("Card ID");
    // For CARD_MIFARE_SECURE a number can come only from a read, which is why OnOK words its
    // refusal differently for that type.
    m_btnUseUserID->Enable(m_nCardType != CARD_MIFARE_SECURE);
    // The list is as wide as the names it offers.
    m_comboDevice->InvalidateBestSize();
    GetSizer()->SetSizeHints(this);
    CentreOnParent();
    m_strUserID = wxString::Format("%u", m_nUserID);
    // Until a read, the result is the card value 0.
    m_strResultCardID = wxString::Format("%u", m_nCardID);
    UpdateData(false);
}

void CRFCardInfo::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        // The fields only show; the result is what a read or "Use User ID" made.
        m_strCardID = m_editCardID->GetValue();
        m_strCustomID = m_editCustomID->GetValue();
        return;
    }
    m_editUserID->ChangeValue(m_strUserID);
    m_editCardID->ChangeValue(m_strCardID);
    m_editCustomID->ChangeValue(m_strCustomID);
    m_editVersion->ChangeValue(m_strVersion);
    m_editCountry->ChangeValue(m_strCountry);
}

// For CARD_MIFARE_SECURE the custom value is packed: bits 0 to 3 hold the version, 4 to 10 the
// country and 11 to 30 the custom ID. 11553 shows as version 1, country 82 and custom ID 5. Other
// types show the value whole and leave version and country as they were.
void CRFCardInfo::ShowCardValues(uint32_t nCard, uint32_t nCustom)
{
    m_strCardID = wxString::Format("%u", nCard);
    if (m_nCardType == CARD_MIFARE_SECURE) {
        m_strCustomID = wxString::Format("%u", (nCustom >> 11) & 0xFFFFFu);
        m_strVersion = wxString::Format("%u", nCustom & 0xFu);
        m_strCountry = wxString::Format("%u", (nCustom >> 4) & 0x7Fu);
    } else {
        m_strCustomID = wxString::Format("%u", nCustom);
    }
    m_strResultCardID = m_strCardID;
}

// Sets the strings itself instead of calling ShowCardValues, because the reader supplies a
// separate custom number for display. The custom value that is kept, and that OnOK looks up, may
// differ from the one shown.
bool CRFCardInfo::ReadFromDesktopReader()
{
    CDesktopCardReader* reader = TheApp().m_pCardReader;
    ostrel::cards::DetectedCardNumber number{};
    // A reader that answers no card, or reads none of its model, has read nothing.
    if (!reader || ReadDesktopCardNumber(*reader, number) <= 0) {
        ShowCardStatus(kReadFailed);
        return false;
    }
    m_nCardID = number.nCardValue;
    m_nCustomID = number.nCustomValue;
    m_strCardID = wxString::Format("%u", number.nCardValue);
    m_strCustomID = wxString::Format("%u", number.nShownCustom);
    m_strResultCardID = m_strCardID;
    return true;
}

// Picks the way to read by the device's model. The members and strings change only after a
// successful read, so a failed one leaves the earlier number in place.
bool CRFCardInfo::ReadFromDevice(DeviceListItem& device)
{
    uint32_t card = 0;
    uint32_t custom = 0;
    int result;
    if (device.nModel == MODEL_RF_READER) {
        // An RF reader is read through its parent device; when that is not found, the read counts
        // as failed.
        DeviceListItem* parent = TheApp().FindDevice(device.nParentID);
        result = parent ? OSTREL_CALL(Fleet, ReadRFCardIDFromDevice, &device, parent, &card, &custom) : -1;
    } else if (ReadsWithoutGate(device.nModel)) {
        result = OSTREL_CALL(Fleet, ReadCardIDFromDevice, &device, &card, &custom);
    } else {
        // The reader's control is switched back on whatever the read gave.
        EnableDeviceControl(&device, 0);
        result = OSTREL_CALL(Fleet, ReadCardIDFromDevice, &device, &card, &custom);
        EnableDeviceControl(&device, 1);
    }
    if (result < 0) {
        ShowCardStatus(kReadFailed);
        return false;
    }
    m_nCardID = card;
    m_nCustomID = custom;
    ShowCardValues(card, custom);
    return true;
}

void CRFCardInfo::OnBnClickedReadCard()
{
    // Also stores the chosen ID in m_nDeviceID, which the lines below go by.
    if (!ChosenDeviceID(m_comboDevice, m_nDeviceID))
        return;
    bool read;
    if (m_nDeviceID == kDesktopReaderID) {
        read = ReadFromDesktopReader();
    } else {
        DeviceListItem* device = TheApp().FindDevice(m_nDeviceID);
        if (!device)
            return;
        wxBusyCursor wait;
        read = ReadFromDevice(*device);
    }
    // The read functions have already shown their failure in the status.
    if (!read)
        return;
    ShowCardStatus("Read Card ID complete");
    UpdateData(false);
}

// Takes the user ID as the card value with custom value 0, so user 25 gets card 25. A number read
// before is replaced as a whole.
void CRFCardInfo::OnBnClickedUseUserId()
{
    m_strCardID = wxString::Format("%u", m_nUserID);
    m_strResultCardID = m_strCardID;
    m_strCustomID = "0";
    m_nCardID = m_nUserID;
    m_nCustomID = 0;
    UpdateData(false);
}

void CRFCardInfo::OnOK(wxCommandEvent&)
{
    UpdateData(true);
    // No card number: the card value 0 would stand for "no card" and take
    // the user's card away.
    if (m_nCardID == 0 && m_nCustomID == 0) {
        ShowCardStatus(m_nCardType == CARD_MIFARE_SECURE ? kNoCardRead : kNoCardReadOrUserID);
        return;
    }
    // A negative result means the lookup failed, a positive one is the index of a user holding
    // this card, and 0 means nobody does. Only 0 reaches EndDialog.
    const int holder = OSTREL_CALL(Roster, SelectUserIndexFromCardID, m_nCardID, m_nCustomID);
    if (holder < 0) {
        // Not knowing who holds the card is no proof that nobody does.
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    if (holder > 0) {
        ShowCardStatus(kSameCardExists);
        return;
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}
