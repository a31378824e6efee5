/*
 * Reads, writes and formats cards that carry a user's data and fingerprint templates.
 * CTemplateCardDialog holds the window and the common flow, while the two derived classes supply
 * the device filter, the card numbers and the device calls; the Mifare one can also use the
 * desktop reader. Initialisation loads the layout, templates and user before the controls are
 * filled. Templates pass through m_Slots: loading or reading fills it, the previews draw from it
 * and writing packs it into a card image. On the desktop reader, m_bSiteKeyKnown spares the
 * operator a second key prompt until an operation fails.
 */
#include "users/SmartCardInfo.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/core/ModelStrings.h"
#include "app/core/SiteKeyText.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "devices/SiteKeyDialogs.h"
#include "platform/cardreader/DesktopCardReader.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PopupPump.h"
#include "shell/TemplateCanvasDC.h"
#include "users/CardDialogs.h"

using namespace ostrel::users;
using ostrel::cards::CardTemplateSlots;
using ostrel::cards::IsEmptyTemplate;

namespace {

constexpr int IDS_ADMIN_USER = 10618;
constexpr int IDS_NORMAL_USER = 10619;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;

const char kWriteFail[] = "Smartcard Write Fail";
const char kReadFail[] = "Smartcard Read Fail";
const char kFormatFail[] = "Smartcard Format Fail";
const char kTemplateDoesNotFit[] = "Smartcard Write Fail: a fingerprint template does not fit the card layout";

// A date picker's value from local wall-clock seconds: the date and time the
// clock showed (-1 counts as 0).
wxDateTime WallClockDate(int32_t value)
{
    // Both -1 and 0 therefore show as 1 January 1970.
    if (value == -1)
        value = 0;
    const time_t seconds = value;
    std::tm parts{};
    // The seconds already count local time, so they are split up as if they were UTC; a local
    // conversion would shift them a second time. 90000 gives 2 January 1970, 01:00:00.
    if (!gmtime_r(&seconds, &parts))
        return wxDateTime();
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(parts.tm_mday), static_cast<wxDateTime::Month>(parts.tm_mon),
                      parts.tm_year + 1900, static_cast<wxDateTime::wxDateTime_t>(parts.tm_hour),
                      static_cast<wxDateTime::wxDateTime_t>(parts.tm_min),
                      static_cast<wxDateTime::wxDateTime_t>(parts.tm_sec));
}

constexpr CTemplateCardDialog::Kind kMifare = {
    CARD_LAYOUT_MIFARE, ostrel::cards::kMifareDefaultLayout, "Place a Mifare card on Device",
    "Remove a Mifare card on Device", "Place a Mifare card again on Device",
};
constexpr CTemplateCardDialog::Kind kIClass = {
    CARD_LAYOUT_ICLASS, ostrel::cards::kIClassDefaultLayout, "Place a iCLASS card on Device",
    "Remove a iCLASS card on Device", "Place a iCLASS card again on Device",
};

} // namespace

// ---- The dialog both card kinds share ----

CTemplateCardDialog::CTemplateCardDialog(const Kind& kind, wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Card Management"), m_Kind(kind)
{
    m_comboDevice = new wxChoice(this, IDC_COMBO_DEVICE);

    auto* cardBox = new wxStaticBoxSizer(wxVERTICAL, this, "Card");
    wxStaticBox* box = cardBox->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 6));
    grid->AddGrowableCol(1);
    auto addRow = [&](const wxString& label, wxSizer* field) {
        grid->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
    };
    auto single = [](wxWindow* window) {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(window, 1, wxALIGN_CENTER_VERTICAL);
        return sizer;
    };
    m_editSerialNo = MakeReadOnlyField(box, IDC_EDIT_SERIAL, 170);
    m_editUserID = MakeReadOnlyField(box, IDC_EDIT_USER_ID, 170);
    m_editUserName = MakeReadOnlyField(box, IDC_EDIT_USER_NAME, 170);
    m_editSecurityLevel = MakeReadOnlyField(box, IDC_EDIT_SECURITY_LEVEL, 170);
    m_comboAdminLevel = new wxChoice(box, IDC_COMBO_ADMIN_LEVEL);
    m_dateStart = new wxDatePickerCtrl(box, IDC_DATE_START, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                       wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    m_dateExpiry = new wxDatePickerCtrl(box, IDC_DATE_EXPIRY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                        wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    m_editExpiryHour = new wxTextCtrl(box, IDC_EDIT_EXPIRY_HOUR, wxEmptyString, wxDefaultPosition,
                                      wxSize(FromDIP(40), -1), wxTE_READONLY | wxTE_RIGHT);
    ShowAsReadOnly(m_editExpiryHour);
    m_checkBypass = new wxCheckBox(box, IDC_CHECK_BYPASS, "Bypass card");
    addRow("Serial No.", single(m_editSerialNo));
    addRow("User ID", single(m_editUserID));
    addRow("User Name", single(m_editUserName));
    addRow("Admin Level", single(m_comboAdminLevel));
    addRow("Security Level", single(m_editSecurityLevel));
    addRow("Start Date", single(m_dateStart));
    auto* expiry = new wxBoxSizer(wxHORIZONTAL);
    expiry->Add(m_dateExpiry, 1, wxALIGN_CENTER_VERTICAL);
    expiry->Add(m_editExpiryHour, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    expiry->Add(new wxStaticText(box, wxID_ANY, "h"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    addRow("Expiry Date", expiry);
    cardBox->Add(grid, 0, wxEXPAND | wxALL, 8);
    cardBox->Add(m_checkBypass, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    auto* templatesBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Fingerprint Templates");
    wxStaticBox* tplBox = templatesBox->GetStaticBox();
    // There are two previews although a card has more slots: they show slots 0 and 1, that is
    // fingers 1 and 2.
    for (int i = 0; i < 2; ++i) {
        m_wndPreview[i] = new wxWindow(tplBox, IDC_PREVIEW1 + i, wxDefaultPosition, FromDIP(wxSize(120, 150)),
                                       wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE);
        m_wndPreview[i]->SetBackgroundStyle(wxBG_STYLE_PAINT);
        m_wndPreview[i]->Bind(wxEVT_PAINT, [this, i](wxPaintEvent&) { PaintPreview(i); });
        m_checkDuress[i] = new wxCheckBox(tplBox, IDC_CHECK_DURESS1 + i, "Duress");
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(m_wndPreview[i], 1, wxEXPAND);
        column->Add(m_checkDuress[i], 0, wxTOP, 6);
        templatesBox->Add(column, 1, wxEXPAND | wxALL, 8);
    }

    // Everything but the device shows what the card or the user holds.
    for (wxWindow* shown : std::initializer_list<wxWindow*>{m_checkDuress[0], m_checkDuress[1], m_checkBypass,
                                                            m_dateStart, m_dateExpiry, m_comboAdminLevel})
        shown->Disable();

    auto* device = new wxBoxSizer(wxHORIZONTAL);
    device->Add(new wxStaticText(this, wxID_ANY, "Device"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    device->Add(m_comboDevice, 1, wxALIGN_CENTER_VERTICAL);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(cardBox, 1, wxEXPAND | wxRIGHT, 8);
    middle->Add(templatesBox, 0, wxEXPAND);

    m_btnReadCard = new wxButton(this, IDC_BUTTON_READ_CARD, "Read Card");
    m_btnWriteCard = new wxButton(this, IDC_BUTTON_WRITE_CARD, "Write Card");
    m_btnFormatCard = new wxButton(this, IDC_BUTTON_FORMAT_CARD, "Format Card");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_btnReadCard, 0, wxRIGHT, 6);
    buttons->Add(m_btnWriteCard, 0, wxRIGHT, 6);
    buttons->Add(m_btnFormatCard, 0);
    buttons->AddStretchSpacer();
    buttons->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxLEFT, 18);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(device, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
    top->Add(middle, 1, wxEXPAND | wxALL, 12);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    // The device list is filled when the dialog is initialised and not here, because the derived
    // class's OffersDevice and HasDesktopReader can't be reached from the base constructor.
    Bind(wxEVT_INIT_DIALOG, &CTemplateCardDialog::OnInitDialog, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedReadCard(); }, IDC_BUTTON_READ_CARD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedWriteCard(); }, IDC_BUTTON_WRITE_CARD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedFormatCard(); }, IDC_BUTTON_FORMAT_CARD);
    Bind(wxEVT_BUTTON, &CTemplateCardDialog::OnOK, this, wxID_OK);
}

CTemplateCardDialog::~CTemplateCardDialog()
{
    // The user's templates leave no copy behind.
    WipeMemory(&m_Slots, sizeof m_Slots);
    // The list holds its own copies of the templates, apart from m_Slots, so they are wiped one by
    // one while the records still exist.
    for (UserFingerPrintInfo* item : m_FingerList.Items<UserFingerPrintInfo>())
        WipeMemory(item->bTemplate, sizeof item->bTemplate);
    WipeMemory(m_StoredUser.szPassword, sizeof m_StoredUser.szPassword);
}

bool CTemplateCardDialog::IsoFlag() const
{
    return TheApp().m_nTemplateFormat == 1;
}

// The order matters: LoadUser looks up the user's level among the rows of m_comboAdminLevel, so
// the rows come first, and UpdateData shows what the three loads left in the members.
void CTemplateCardDialog::OnInitDialog(wxInitDialogEvent&)
{
    FillCardDeviceChoice(m_comboDevice, HasDesktopReader(),
                         [this](const DeviceListItem& device) { return OffersDevice(device); });
    EnableCardButtons(m_comboDevice, {m_btnReadCard, m_btnWriteCard, m_btnFormatCard});
    m_comboAdminLevel->Clear();
    // The client data holds the level itself, cast to a pointer, and must not be dereferenced.
    // Normal has to stay row 0 and Admin row 1, because ShowCardHeader sets the row from the
    // card's admin flag.
    m_comboAdminLevel->Append(ostrel::ui::LoadString(IDS_NORMAL_USER),
                              reinterpret_cast<void*>(intptr_t{USER_LEVEL_NORMAL}));
    m_comboAdminLevel->Append(ostrel::ui::LoadString(IDS_ADMIN_USER), reinterpret_cast<void*>(intptr_t{USER_LEVEL_ADMIN}));
    m_nAdminLevel = 0;
    LoadLayout();
    LoadTemplates();
    LoadUser();
    UpdateData(false);
}

void CTemplateCardDialog::LoadLayout()
{
    m_Layout = MifareLayout{};
    // On failure the method ends with an empty layout and doesn't go on to the built-in one.
    // Otherwise a failed read would overwrite a stored layout with the defaults.
    if (OSTREL_CALL(Fleet, SelectMifareLayout, m_Kind.nLayoutKind, &m_Layout) != 0) {
        m_Layout = MifareLayout{};
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    // A zero nCisBlock is the sign that no layout is stored.
    if (m_Layout.nCisBlock != 0)
        return;
    // Nothing stored yet: the built-in layout, stored for the next time.
    m_Layout = m_Kind.defaultLayout;
    // If storing fails, the operator is told, but m_Layout keeps the built-in layout and the
    // dialog can work with it.
    if (OSTREL_CALL(Fleet, UpdateMifareLayout, m_Kind.nLayoutKind, &m_Layout) < 0)
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
}

// Rebuilds m_FingerList and m_Slots from the user's stored fingerprints. After a failed request
// the slots stay empty.
void CTemplateCardDialog::LoadTemplates()
{
    for (UserFingerPrintInfo* item : m_FingerList.Items<UserFingerPrintInfo>())
        WipeMemory(item->bTemplate, sizeof item->bTemplate);
    m_FingerList.RemoveAll();
    m_Slots.Clear();
    if (OSTREL_CALL(Roster, SelectUserFingerPrintInfo, m_nUserIdn, &m_FingerList) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    CPalisarApp& app = TheApp();
    bool savedKeyCurrent = false;
    for (const UserFingerPrintInfo* item : m_FingerList.Items<UserFingerPrintInfo>()) {
        // A card carries the first template of fingers 1 to 4.
        if (item->nTemplateNo != 0 || item->nFinger < 1 || item->nFinger > kCardTemplateSlots)
            continue;
        // The dialog shows one level for the whole card, so with several matching fingers the last
        // one in the list decides.
        m_nSecurityLevel = item->nSecurityLevel;
        m_strSecurityLevel = ostrel::cards::SecurityLevelText(m_nSecurityLevel);
        // Finger 1 goes to slot 0 and finger 4 to slot 3.
        const int slot = item->nFinger - 1;
        m_Slots.duress[slot] = item->bDuress ? 1 : 0;
        // Deciphering is done on this copy, so the record in m_FingerList stays as it was
        // received.
        std::memcpy(m_Slots.source[slot], item->bTemplate, sizeof m_Slots.source[slot]);
        if (!item->bEncrypted)
            continue;
        // Stored templates are enciphered with the saved data key.
        savedKeyCurrent = true;
        // If the key can't be set or the template can't be deciphered, the slot is zeroed, so that
        // enciphered bytes are neither drawn nor written to a card as a template.
        if (OSTREL_CALL(Bastion, SetKey, app.m_SavedKeyA) < 0 ||
            OSTREL_CALL(Bastion, SetDecryptTemplate, m_Slots.source[slot]) < 0)
            std::memset(m_Slots.source[slot], 0, sizeof m_Slots.source[slot]);
    }
    // The key set above stays in force for later calls, so the working key is put back. The flag
    // was raised before SetKey was tried, so this also happens when an attempt failed.
    if (savedKeyCurrent)
        OSTREL_CALL(Bastion, SetKey, app.m_WorkKeyA);
    for (wxWindow* preview : m_wndPreview)
        preview->Refresh();
}

void CTemplateCardDialog::LoadUser()
{
    UserBasicInfo user{};
    if (OSTREL_CALL(Roster, SelectUserBasicInfo, m_nUserIdn, &user) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    m_StartDate = WallClockDate(user.nStartTime);
    m_ExpiryDate = WallClockDate(user.nExpiryTime);
    // An hour of -1 stands for an expiry date that couldn't be worked out.
    m_nExpiryHour = m_ExpiryDate.IsValid() ? m_ExpiryDate.GetHour() : -1;
    // A level that matches no row falls back to row 0, the normal user.
    m_nAdminLevel = 0;
    for (unsigned row = 0; row < m_comboAdminLevel->GetCount(); ++row)
        if (reinterpret_cast<intptr_t>(m_comboAdminLevel->GetClientData(row)) == user.nLevel)
            m_nAdminLevel = static_cast<int>(row);
}

// Moves values between members and controls. Only the bypass flag and the admin row are taken
// back; the other fields are for display, and their members are set by the loading and reading
// methods.
void CTemplateCardDialog::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_bBypass = m_checkBypass->GetValue() ? 1 : 0;
        m_nAdminLevel = m_comboAdminLevel->GetSelection();
        return;
    }
    m_editSerialNo->ChangeValue(m_strSerialNo);
    // Once a card has been read, its user ID and name take precedence over those handed in by the
    // opener.
    m_editUserID->ChangeValue(m_strCardUserID.empty() ? wxString::Format("%u", m_nUserID) : m_strCardUserID);
    m_editUserName->ChangeValue(m_strCardUserName.empty() ? m_strUserName : m_strCardUserName);
    m_editSecurityLevel->ChangeValue(m_strSecurityLevel);
    m_editExpiryHour->ChangeValue(wxString::Format("%d", m_nExpiryHour));
    // An invalid date leaves the picker on the date it shows.
    if (m_StartDate.IsValid())
        m_dateStart->SetValue(m_StartDate);
    if (m_ExpiryDate.IsValid())
        m_dateExpiry->SetValue(m_ExpiryDate);
    m_comboAdminLevel->SetSelection(m_nAdminLevel);
    m_checkBypass->SetValue(m_bBypass != 0);
    for (int i = 0; i < 2; ++i)
        m_checkDuress[i]->SetValue(m_Slots.duress[i] != 0);
}

void CTemplateCardDialog::PaintPreview(int index)
{
    wxPaintDC dc(m_wndPreview[index]);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const uint8_t* tpl = m_Slots.source[index];
    if (IsEmptyTemplate(tpl))
        return;
    const wxRect area = m_wndPreview[index]->GetClientRect().Deflate(2);
    ostrel::shell::CDCTemplateCanvas canvas(dc);
    // The right and bottom edges are passed as one past the last pixel, while wxRect counts that
    // pixel in. A client width of 120, deflated by 2, runs from 2 to 117, so 118 is passed.
    DrawTemplateMinutiae(tpl, ostrel::cards::kTemplateBytes, IsoFlag() ? 1 : 0, &canvas, area.GetLeft(),
                         area.GetTop(), area.GetRight() + 1, area.GetBottom() + 1);
}

// Shows a header that was read successfully, whichever reader it came from. Templates and duress
// flags aren't part of this: the caller has to put them into m_Slots first, since UpdateData shows
// the flags from there.
void CTemplateCardDialog::ShowCardHeader(const SmartCardHeader& header)
{
    TakeReadNumbers(header);
    m_strCardUserID = wxString::Format("%u", header.nUserID);
    m_strCardUserName = wxString::FromUTF8(ostrel::cards::CardNameText(header.szName));
    m_strSecurityLevel = ostrel::cards::CardSecurityText(header.bySecurityLevel);
    m_bBypass = header.byBypass ? 1 : 0;
    // The cast turns a value with all 32 bits set into -1, which WallClockDate treats as 0.
    m_StartDate = WallClockDate(static_cast<int32_t>(header.nStartTime));
    m_ExpiryDate = WallClockDate(static_cast<int32_t>(header.nExpiryTime));
    m_nExpiryHour = m_ExpiryDate.IsValid() ? m_ExpiryDate.GetHour() : -1;
    m_nAdminLevel = header.byAdmin ? 1 : 0;
    UpdateData(false);
}

// Waits while still handling window messages, so that the status popup keeps being drawn. The
// stopwatch also counts the time spent on messages: 50 ms takes naps of about 20, 20 and 10 ms.
// Zero or less returns at once.
void CTemplateCardDialog::Wait(int ms)
{
    const wxStopWatch watch;
    for (long left = ms; left > 0; left = ms - watch.Time()) {
        ostrel::ui::PumpPopupMessages();
        wxMilliSleep(static_cast<unsigned long>(std::min<long>(20, left)));
    }
}

// Builds the header and the packed templates without touching a card, so a template that doesn't
// fit is found before anything is written. The user data comes from m_StoredUser, but the
// templates come from m_Slots, whose contents a card read replaces.
bool CTemplateCardDialog::PrepareCardImage(SmartCardHeader& header, uint8_t (&buffer)[kCardTemplateBufferBytes])
{
    header = SmartCardHeader{};
    ostrel::cards::BuildCardHeader(m_StoredUser, m_nSecurityLevel, m_bBypass != 0, header);
    if (ostrel::cards::PrepareCardTemplates(m_Layout, IsoFlag() ? 1 : 0, m_Slots, header, buffer) < 0) {
        ShowCardStatus(kTemplateDoesNotFit);
        return false;
    }
    return true;
}

// ---- Write Card ----

void CTemplateCardDialog::OnBnClickedWriteCard()
{
    // Takes over the bypass flag, which goes into the card header later.
    UpdateData(true);
    if (!ChosenDeviceID(m_comboDevice, m_nDeviceID))
        return;
    // A card that is not written is not handed to the card page.
    const wxString before[3] = {m_strSerialNo, m_strCardID, m_strCustomID};
    // Puts back the numbers shown before the attempt. The failure paths after the card number has
    // been asked for need it, since by then the members may hold the new card's numbers.
    auto restoreNumbers = [&] {
        m_strSerialNo = before[0];
        m_strCardID = before[1];
        m_strCustomID = before[2];
        UpdateData(false);
    };
    m_strSerialNo.clear();
    uint32_t card = 0;
    uint32_t second = 0;
    DeviceListItem* device = nullptr;
    // A device from the list is used unless the desktop reader is both chosen and ready. From here
    // on, a null device means the desktop reader.
    if (m_nDeviceID != kDesktopReaderID || !HasDesktopReader()) {
        device = TheApp().FindDevice(m_nDeviceID);
        if (!device)
            return;
        ResetWriteNumbers();
        int result;
        {
            ShowCardStatus(m_Kind.placeCard, 0);
            wxBusyCursor wait;
            // This first pass just fetches the card's numbers, so that its holder can be looked
            // up. The templates go out in a second pass, for which the card is presented again.
            result = OSTREL_CALL(Fleet, ReadCardIDFromDevice, device, &card, &second);
        }
        if (result < 0) {
            ShowCardStatus(kWriteFail);
            restoreNumbers();
            return;
        }
        ShowCardStatus(m_Kind.removeCard);
        // Gives the operator time to take the card away before being asked to place it again.
        Wait(m_nRemoveCardWaitMs);
        TakeWriteNumbers(card, second);
    } else if (ReadDesktopSerial(card)) {
        TakeWriteNumbers(card, 0);
    }
    UpdateData(false);

    // A card another user holds is not written.
    const int holder = OSTREL_CALL(Roster, SelectUserIndexFromCardID, card, HolderSecondNumber(second));
    if (holder < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        restoreNumbers();
        return;
    }
    // A card that already belongs to this user passes, so it can be written again.
    if (holder > 0 && holder != m_nUserIdn) {
        ShowCardStatus("Same Card ID exist");
        restoreNumbers();
        return;
    }
    const bool written = device ? WriteThroughDevice(*device) : WriteThroughDesktopReader();
    if (!written)
        restoreNumbers();
}

// Returns false when nothing usable was written, and the caller then restores the card numbers.
bool CTemplateCardDialog::WriteThroughDevice(DeviceListItem& device)
{
    SmartCardHeader header{};
    uint8_t buffer[kCardTemplateBufferBytes];
    if (!PrepareCardImage(header, buffer))
        return false;
    // The packed templates lie one after another at the layout's size: two templates of 384 bytes
    // make 768.
    const int length = header.byTemplateCount * m_Layout.nTemplateSize;
    const int answer = RunCardOperation(
        [&] {
            ShowCardStatus(m_Kind.placeCardAgain);
            return WriteCardToDevice(device, header, buffer, length);
        },
        kWriteFail, this);
    // The buffer holds plain templates, so it is wiped before the answer is looked at, on success
    // and failure alike.
    WipeMemory(buffer, sizeof buffer);
    if (answer != wxID_OK)
        return false;
    ShowCardStatus("Writing template to smartcard Success");
    return true;
}

// ---- Read Card ----

void CTemplateCardDialog::OnBnClickedReadCard()
{
    if (!ChosenDeviceID(m_comboDevice, m_nDeviceID))
        return;
    // If the desktop reader's id is chosen but the reader isn't ready, the id is looked up in the
    // device list instead, and without a match nothing happens.
    if (m_nDeviceID == kDesktopReaderID && HasDesktopReader()) {
        ReadThroughDesktopReader();
        return;
    }
    if (DeviceListItem* device = TheApp().FindDevice(m_nDeviceID))
        ReadThroughDevice(*device);
}

void CTemplateCardDialog::ReadThroughDevice(DeviceListItem& device)
{
    // Emptied before the attempt, so that after a failed read the previews don't show the user's
    // or an earlier card's templates as if they came from this one.
    m_Slots.Clear();
    SmartCardHeader header{};
    uint8_t buffer[kCardTemplateBufferBytes];
    const int answer = RunCardOperation(
        [&] {
            ShowCardStatus(m_Kind.placeCard, 0);
            // Reset inside the operation, so that a further run doesn't start with fields left by
            // the one before.
            header = SmartCardHeader{};
            // Goes in as the room in the buffer and comes back as the number of bytes received,
            // which TakeCardTemplates checks against the header.
            int length = sizeof buffer;
            const int result = OSTREL_CALL(Fleet, GetMifareCardFromDevice, &device, &header, buffer, &length);
            if (result < 0)
                return result;
            // What the reader gave back is used only when it holds what the header announces.
            const int taken = ostrel::cards::TakeCardTemplates(m_Layout, header, buffer, length, IsoFlag() ? 1 : 0,
                                                               m_Slots);
            // A negative result is passed on as the failure; anything else is reported as plain 0.
            return taken < 0 ? taken : 0;
        },
        kReadFail, this);
    WipeMemory(buffer, sizeof buffer);
    if (answer == wxID_OK) {
        ShowCardHeader(header);
        ShowCardStatus("Smartcard Read Success");
    }
    // Also needed after a failure: the duress boxes have to follow the emptied slots.
    UpdateData(false);
    for (wxWindow* preview : m_wndPreview)
        preview->Refresh();
}

// ---- Format Card ----

void CTemplateCardDialog::OnBnClickedFormatCard()
{
    if (!ChosenDeviceID(m_comboDevice, m_nDeviceID))
        return;
    if (m_nDeviceID == kDesktopReaderID && HasDesktopReader()) {
        FormatThroughDesktopReader();
        return;
    }
    if (DeviceListItem* device = TheApp().FindDevice(m_nDeviceID))
        FormatThroughDevice(*device);
}

void CTemplateCardDialog::FormatThroughDevice(DeviceListItem& device)
{
    const int answer = RunCardOperation(
        [&] {
            ShowCardStatus(m_Kind.placeCard, 0);
            return FormatCardAtDevice(device);
        },
        kFormatFail, this);
    // wxID_ABORT leaves the displayed numbers alone. Any other answer clears them, but the success
    // text appears for wxID_OK only.
    if (answer == wxID_ABORT)
        return;
    if (answer == wxID_OK)
        ShowCardStatus("Smartcard Format Success");
    ClearCardNumbers();
    UpdateData(false);
}

// The card numbers stay in the members for the opener to pick up.
void CTemplateCardDialog::OnOK(wxCommandEvent&)
{
    UpdateData(true);
    ostrel::ui::EndDialog(this, wxID_OK);
}

// ---- Mifare ----

CSmartCardInfo::CSmartCardInfo(wxWindow* pParent) : CTemplateCardDialog(kMifare, pParent)
{
    m_pCardReader = TheApp().m_pCardReader;
}

bool CSmartCardInfo::OffersDevice(const DeviceListItem& device) const
{
    // The two models named here are left out even if their model text counts as Mifare.
    return device.nModel != MODEL_RF_READER && device.nModel != MODEL_VIMRA && IsMifareModel(ModelText(device.szModel));
}

bool CSmartCardInfo::HasDesktopReader() const
{
    // The ready flag and the reader object are both required, because the desktop methods
    // dereference m_pCardReader.
    return TheApp().m_bCardReaderReady && m_pCardReader;
}

void CSmartCardInfo::TakeReadNumbers(const SmartCardHeader& header)
{
    m_strSerialNo = wxString::Format("%u", header.nSerial);
}

void CSmartCardInfo::TakeWriteNumbers(uint32_t nCard, uint32_t)
{
    m_strSerialNo = wxString::Format("%u", nCard);
}

// A Mifare card is identified by its serial number alone, so the second number is left out of the
// holder lookup.
uint32_t CSmartCardInfo::HolderSecondNumber(uint32_t) const
{
    return 0;
}

void CSmartCardInfo::ClearCardNumbers()
{
    m_strSerialNo = "0";
}

int CSmartCardInfo::WriteCardToDevice(DeviceListItem& device, const SmartCardHeader& header,
                                      const uint8_t* templates, int length)
{
    return OSTREL_CALL(Fleet, SetMifareCardToDevice, &device, &header, templates, length, m_Layout.nTemplateSize);
}

int CSmartCardInfo::FormatCardAtDevice(DeviceListItem& device)
{
    return OSTREL_CALL(Fleet, SetMifareFormatToDevice, &device);
}

// Asks for the site key and loads it into the reader. True means that the reader took the keys,
// not that the card accepts them, which shows in the next card operation. For this reason the
// callers, not this method, set m_bSiteKeyKnown.
bool CSmartCardInfo::AskSiteKey()
{
    CChangeSiteKey prompt(this);
    if (prompt.ShowModal() != wxID_OK || !m_pCardReader)
        return false;
    uint8_t primary[kSiteKeyLength];
    uint8_t secondary[kSiteKeyLength];
    const std::string current = prompt.m_strCurrentKey.utf8_string();
    // A new key becomes the primary key; the current one stays the secondary
    // key, so that cards still carrying it are read and re-keyed as they are written.
    SiteKeyTextBytes(prompt.m_bChangeKey ? prompt.m_strNewKey.utf8_string() : current, primary);
    // Without a key change, primary and secondary are the same key.
    SiteKeyTextBytes(current, secondary);
    const bool loaded = m_pCardReader->LoadSiteKeys(primary, secondary) == 0;
    // Wiped whether or not the reader took the keys.
    WipeMemory(primary, sizeof primary);
    WipeMemory(secondary, sizeof secondary);
    return loaded;
}

// The caller must have checked HasDesktopReader, as the reader is dereferenced here. When no
// number is read, serial keeps its value.
bool CSmartCardInfo::ReadDesktopSerial(uint32_t& serial)
{
    // The serial number needs no site key: a card that holds another user's
    // data is recognised before the key is known.
    ostrel::cards::DetectedCardNumber number{};
    if (ReadDesktopCardNumber(*m_pCardReader, number) <= 0)
        return false;
    serial = number.nCardValue;
    return true;
}

void CSmartCardInfo::ShowDesktopFailure(int code)
{
    switch (code) {
    case kCardWriteFailed: ShowCardStatus(kWriteFail); break;
    case kCardReadFailed: ShowCardStatus("No smart card reader detected"); break;
    case kCardNotDetected: ShowCardStatus("No smart card detected"); break;
    case kCardFactoryKeyRefused: ShowCardStatus(FactoryKeyWriteRefusedText()); break;
    default: ShowCardStatus("Card Error"); break;
    }
}

bool CSmartCardInfo::WriteThroughDesktopReader()
{
    // A key that worked before isn't asked for again. If the operator cancels the prompt, the
    // write ends before the card is touched.
    if (!m_bSiteKeyKnown && !AskSiteKey())
        return false;
    SmartCardHeader header{};
    uint8_t buffer[kCardTemplateBufferBytes];
    if (!PrepareCardImage(header, buffer))
        return false;
    int result;
    {
        wxBusyCursor wait;
        const CardHeaderInfo desktop = ostrel::cards::ToDesktopHeader(header);
        // The header goes first, then the templates in slot order. The first nonzero result stops
        // the loop and is the one reported.
        result = m_pCardReader->WriteCardHeader(&desktop);
        for (int i = 0; result == 0 && i < header.byTemplateCount; ++i) {
            uint8_t tpl[kCardTemplateBufferSize] = {};
            // Template i starts at i times the layout size: with 384 bytes, template 1 starts at
            // 384. A shorter template leaves zeros at the end of tpl, and the minimum keeps a
            // longer one from running past it.
            std::memcpy(tpl, buffer + i * m_Layout.nTemplateSize,
                        static_cast<size_t>(std::min<int>(m_Layout.nTemplateSize, sizeof tpl)));
            result = m_pCardReader->WriteTemplate(i, tpl);
            WipeMemory(tpl, sizeof tpl);
        }
    }
    WipeMemory(buffer, sizeof buffer);
    if (result != 0) {
        // The failure may be due to the key, so it is forgotten and the next attempt asks for it
        // again.
        m_bSiteKeyKnown = 0;
        ShowDesktopFailure(result);
        return false;
    }
    m_bSiteKeyKnown = 1;
    ShowCardStatus("Writing template to smartcard Success");
    return true;
}

void CSmartCardInfo::ReadThroughDesktopReader()
{
    if (!m_bSiteKeyKnown && !AskSiteKey())
        return;
    // Set before the key has proved itself on this card; the failure branch below takes it back.
    m_bSiteKeyKnown = 1;
    m_Slots.Clear();
    CardHeaderInfo desktop{};
    int result;
    {
        wxBusyCursor wait;
        result = m_pCardReader->ReadCardHeader(&desktop);
        // The reader's own template size; its buffer also holds the checksum.
        const int size = std::clamp<int>(m_pCardReader->m_Config.layout.nTemplateSize, 0,
                                         static_cast<int>(kCardTemplateBufferSize) - 2);
        // The count comes from the card, so it is capped: a header announcing 9 templates must not
        // lead the loop past the slots. If the header couldn't be read, result already keeps the
        // loop from starting.
        const int count = std::min<int>(desktop.byTemplateCount, kCardTemplateSlots);
        for (int i = 0; result == 0 && i < count; ++i) {
            uint8_t tpl[kCardTemplateBufferSize] = {};
            result = m_pCardReader->ReadTemplate(i, tpl);
            if (result != 0)
                break;
            std::memcpy(m_Slots.fitted[i], tpl, static_cast<size_t>(size));
            ostrel::cards::FitCardTemplate(m_Slots.fitted[i], ostrel::cards::kTemplateBytes, IsoFlag() ? 1 : 0);
            // The previews draw from source, so the fitted template is copied there as well.
            std::memcpy(m_Slots.source[i], m_Slots.fitted[i], sizeof m_Slots.source[i]);
            m_Slots.duress[i] = desktop.byDuress[i] ? 1 : 0;
        }
    }
    if (result != 0) {
        std::memset(m_Slots.source[0], 0, sizeof m_Slots.source[0]);
        std::memset(m_Slots.source[1], 0, sizeof m_Slots.source[1]);
        for (wxWindow* preview : m_wndPreview)
            preview->Refresh();
        // As after a failed write, the next operation asks for the site key again.
        m_bSiteKeyKnown = 0;
        m_strSerialNo = "0";
        UpdateData(false);
        ShowDesktopFailure(result);
        return;
    }
    // Converted to the header type of the device path, so that both paths share ShowCardHeader.
    ShowCardHeader(ostrel::cards::FromDesktopHeader(desktop));
    ShowCardStatus("Smartcard Read Success");
    for (wxWindow* preview : m_wndPreview)
        preview->Refresh();
}

void CSmartCardInfo::FormatThroughDesktopReader()
{
    // A refused key ends here, as if the card were formatted.
    if (m_bSiteKeyKnown || AskSiteKey()) {
        int result;
        {
            wxBusyCursor wait;
            result = m_pCardReader->EraseCard();
        }
        // A failed erase returns early and leaves the displayed serial number in place, unlike a
        // cancelled key prompt, which goes on to clear it.
        if (result != 0) {
            m_bSiteKeyKnown = 0;
            ShowCardStatus(result == kCardFactoryKeyRefused ? FactoryKeyWriteRefusedText() : wxString(kFormatFail));
            return;
        }
        CardHeaderInfo erased{};
        // The result isn't looked at: whether formatting succeeded was decided by EraseCard alone.
        m_pCardReader->ReadCardHeader(&erased);
        ShowCardStatus("Smartcard Format Success");
        m_bSiteKeyKnown = 1;
    }
    ClearCardNumbers();
    UpdateData(false);
}

// ---- iCLASS ----

CiClassCardInfo::CiClassCardInfo(wxWindow* pParent) : CTemplateCardDialog(kIClass, pParent) {}

bool CiClassCardInfo::OffersDevice(const DeviceListItem& device) const
{
    // The three models named are left out first, whatever their model text says.
    return device.nModel != MODEL_WENLO && device.nModel != MODEL_YARROW && device.nModel != MODEL_RF_READER &&
           IsIClassModel(ModelText(device.szModel));
}

void CiClassCardInfo::TakeReadNumbers(const SmartCardHeader& header)
{
    // An iCLASS card has two numbers, shown with the second one in front: a second number of 12
    // and a serial of 3456 give "12-3456", card value "3456" and custom value "12".
    m_strSerialNo = wxString::Format("%u-%u", header.nSecondNumber, header.nSerial);
    m_strCardID = wxString::Format("%u", header.nSerial);
    m_strCustomID = wxString::Format("%u", header.nSecondNumber);
}

void CiClassCardInfo::TakeWriteNumbers(uint32_t nCard, uint32_t nSecond)
{
    // The parameters arrive in the opposite order to the display: the card number is passed first
    // but printed last. The text has to match that of TakeReadNumbers, so that a card looks the
    // same whether read or written.
    m_strSerialNo = wxString::Format("%u-%u", nSecond, nCard);
    m_strCardID = wxString::Format("%u", nCard);
    m_strCustomID = wxString::Format("%u", nSecond);
}

uint32_t CiClassCardInfo::HolderSecondNumber(uint32_t nSecond) const
{
    // The card number alone doesn't identify an iCLASS card here, so the holder lookup gets both
    // numbers.
    return nSecond;
}

void CiClassCardInfo::ClearCardNumbers()
{
    m_strSerialNo = "0";
    m_strCardID = "0";
    m_strCustomID = "0";
}

// Called before the device is asked for a card, so that the previous card's values don't linger in
// the members. The caller has saved them by then and can restore them.
void CiClassCardInfo::ResetWriteNumbers()
{
    ClearCardNumbers();
}

// Differs from the Mifare version just in the device call; header, packed templates and length are
// prepared the same way by WriteThroughDevice.
int CiClassCardInfo::WriteCardToDevice(DeviceListItem& device, const SmartCardHeader& header,
                                       const uint8_t* templates, int length)
{
    return OSTREL_CALL(Fleet, SetiClassCardToDevice, &device, &header, templates, length, m_Layout.nTemplateSize);
}

int CiClassCardInfo::FormatCardAtDevice(DeviceListItem& device)
{
    return OSTREL_CALL(Fleet, SetiClassFormatToDevice, &device);
}
