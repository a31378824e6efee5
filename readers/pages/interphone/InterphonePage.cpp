/*
 * Edits a terminal's interphone settings, with a base page for the Lunet and a derived one for the
 * Vimra that adds a second record for the videophone. Reads fill m_Config (and m_Video),
 * FillControls shows them, SaveControls gathers the controls back, and WriteSection sends copies.
 * When settings are applied to other terminals, BeginApplyToOthers resets the account question,
 * the first ApplyToDevice asks it, and WriteSection uses the answer to decide whether each target
 * keeps its own account. Both pages share the base's type list, which decides which controls are
 * enabled.
 */
#include "readers/pages/interphone/InterphonePage.h"

#include <cstring>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ChoiceTable.h"
#include "readers/pages/TextFit.h"
#include "readers/pages/interphone/InterphoneRecord.h"

using namespace ostrel::readers;
using namespace ostrel::readers::interphone;

namespace {

// The videophone has to stay last: OfferTypesByFirmware adds and removes it as row 3, and the
// lookups use just the first rows of this table, as many as the list shows.
constexpr ChoiceEntry kTypes[] = {{kNotUsed, "Not Use"},
                                  {kAnalogue, "Analogue Interphone"},
                                  {kIPInterphone, "IP Interphone"},
                                  {kVideophone, "Palisar Videophone"}};

const char* const kCopyAccountQuestion =
    "Copy the VOIP account (VOIP ID and password) of this terminal to the other terminals as well?\n"
    "With No, each terminal keeps its own VOIP account.";
const char* const kCopyAccountAndPasswordQuestion =
    "Copy the VOIP account (VOIP ID and password) and the videophone's device password of this terminal to the "
    "other terminals as well?\nWith No, each terminal keeps its own VOIP account and device password.";

constexpr ChoiceEntry kVideophoneModes[] = {{0, "Single"}, {1, "Extension"}};
// Taken from the record itself, so the edit limit, the display and the save all follow the field's
// width.
constexpr size_t kDevicePasswordBytes = sizeof(VideophoneConfig::szDevicePassword);

} // namespace

CLNTReaderInfoInterphone::CLNTReaderInfoInterphone(wxWindow* parent, CReaderInfoBasic& container)
    : CSectionPage(parent, container, kKindInterphone)
{
    SetName("CLNTReaderInfoInterphone");
    BuildControls();
    // All four types go in at first; on the Lunet, OfferTypesByFirmware takes the last one out if
    // the firmware does not offer it.
    FillChoice(m_comboType, kTypes);
    // Gains are added from 0 upwards, so a row's number is the gain itself, and FillControls and
    // SaveControls use it without a table.
    for (wxChoice* gain : {m_comboSpeaker, m_comboMic})
        for (int i = 0; i <= kMaxGain; ++i)
            gain->Append(wxString::Format("%d", i));
}

void CLNTReaderInfoInterphone::BuildControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Interphone");
    wxWindow* box = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 8, 12);
    grid->AddGrowableCol(1);
    m_comboType = new wxChoice(box, wxID_ANY);
    m_ipServer = new ostrel::ui::CIPAddressCtrl(box, wxID_ANY);
    m_editID = new wxTextCtrl(box, wxID_ANY);
    m_editPassword = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_editPhone = new wxTextCtrl(box, wxID_ANY);
    m_editName = new wxTextCtrl(box, wxID_ANY);
    // Each text takes what its field holds with its NUL.
    for (const auto& [edit, field] : {std::pair{m_editID, kVoipID}, std::pair{m_editPassword, kVoipPassword},
                                      std::pair{m_editPhone, kPhoneNumber}, std::pair{m_editName, kDisplayName}})
        LimitEditBytes(edit, static_cast<size_t>(field.width - 1));
    m_comboSpeaker = new wxChoice(box, wxID_ANY);
    m_comboMic = new wxChoice(box, wxID_ANY);
    const std::pair<const char*, wxWindow*> rows[] = {
        {"Type", m_comboType},          {"VOIP Server IP", m_ipServer},   {"VOIP ID", m_editID},
        {"VOIP Password", m_editPassword}, {"VOIP Phone Number", m_editPhone}, {"VOIP Display Name", m_editName},
        {"Speaker Gain", m_comboSpeaker}, {"Mic Gain", m_comboMic}};
    for (const auto& [label, control] : rows) {
        auto* text = new wxStaticText(box, wxID_ANY, label);
        grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, wxEXPAND);
        // The type's label is kept apart from the VOIP rows because the type must stay usable when
        // those are switched off.
        if (control == m_comboType)
            m_labelType = text;
        else
            m_voipRows.emplace_back(text, control);
    }
    m_editName->SetMinSize(wxSize(260, -1));
    group->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->Add(group, 0, wxALL, 12);
    SetSizer(sizer);
    // EnableByType is virtual, so on a Vimra this handler runs the derived version and switches
    // the videophone group as well.
    m_comboType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { EnableByType(); });
}

void CLNTReaderInfoInterphone::OfferTypesByFirmware()
{
    const bool offer = OffersVideophone(GetContainer().m_strFirmware);
    const unsigned wanted = offer ? 4 : 3;
    // Past this test the list has to change by one row: it holds 3 and needs the fourth, or holds
    // 4 and must lose it. That is what makes Delete(3) valid.
    if (m_comboType->GetCount() == wanted)
        return;
    const int selected = m_comboType->GetSelection();
    if (offer)
        m_comboType->Append(kTypes[3].pszText);
    else
        m_comboType->Delete(3);
    // Puts the earlier choice back if its row still exists. Row 3 does not pass once the list is
    // down to three rows.
    if (selected != wxNOT_FOUND && static_cast<unsigned>(selected) < m_comboType->GetCount())
        m_comboType->SetSelection(selected);
}

int CLNTReaderInfoInterphone::ReadSection(DeviceListItem* pDevice)
{
    // Comes before the read so that the list has its final rows when FillControls looks up the
    // type. The null below leaves out the videophone record.
    OfferTypesByFirmware();
    return OSTREL_CALL(Fleet, SelectInterphoneConfigFromDevice, pDevice, &m_Config, nullptr);
}

int CLNTReaderInfoInterphone::WriteSection(DeviceListItem* pDevice)
{
    // A copy, because the target's account may be merged in; m_Config must keep this terminal's
    // values for the next target.
    InterphoneConfig record = m_Config;
    if (m_bApplying && m_nCopyAccount == 0) {
        // The target keeps its own VOIP account: take it from the target.
        InterphoneConfig own{};
        const int read = OSTREL_CALL(Fleet, SelectInterphoneConfigFromDevice, pDevice, &own, nullptr);
        // A failed read ends the write here. Going on would send the empty account in own and wipe
        // the one the target has.
        if (read < 0)
            return read;
        SetFieldText(record, kVoipID, FieldText(own, kVoipID));
        SetFieldText(record, kVoipPassword, FieldText(own, kVoipPassword));
    }
    // Everything but the VOIP ID and password comes from this page, even when the target keeps its
    // account.
    return OSTREL_CALL(Fleet, UpdateInterphoneConfigToDevice, pDevice, &record, nullptr);
}

void CLNTReaderInfoInterphone::ClearSection()
{
    // Clears the record only; the controls keep their contents until they are filled again.
    m_Config = {};
}

void CLNTReaderInfoInterphone::EnableControls(bool enable)
{
    // Set before EnableByType runs, which takes the list's enabled state as the state of the whole
    // page.
    m_comboType->Enable(enable);
    if (!enable)
        m_nDeviceID = -1;
    EnableByType();
}

std::optional<int> CLNTReaderInfoInterphone::SelectedType() const
{
    // The table is cut to the rows the list offers now, so the two agree whether it shows three
    // types or four.
    return SelectedChoiceValue(m_comboType, std::span<const ChoiceEntry>(kTypes).first(m_comboType->GetCount()));
}

void CLNTReaderInfoInterphone::EnableByType()
{
    // The VOIP fields are open for the IP interphone alone; any other type, no type or a disabled
    // page closes them.
    const bool on = m_comboType->IsEnabled() && SelectedType() == static_cast<int>(kIPInterphone);
    for (const auto& row : m_voipRows)
        row.second->Enable(on);
}

void CLNTReaderInfoInterphone::FillControls()
{
    // The stored type is looked up among the offered rows only, so a videophone type finds no row
    // while the list holds three.
    const int row = FindChoiceRow(std::span<const ChoiceEntry>(kTypes).first(m_comboType->GetCount()),
                                  static_cast<int>(Word(m_Config, kTypeOffset)));
    if (row >= 0)
        m_comboType->SetSelection(row);
    const std::string address = FieldText(m_Config, kServerAddress);
    // The address control is given proper IPv4 text only; an empty or other text clears it.
    if (IsIPv4Address(address))
        m_ipServer->SetAddressText(wxString::FromUTF8(address));
    else
        m_ipServer->ClearAddress();
    // ChangeValue sets the text without raising a text event, so filling does not look like
    // typing.
    m_editID->ChangeValue(wxString::FromUTF8(FieldText(m_Config, kVoipID)));
    m_editPassword->ChangeValue(wxString::FromUTF8(FieldText(m_Config, kVoipPassword)));
    m_editPhone->ChangeValue(wxString::FromUTF8(FieldText(m_Config, kPhoneNumber)));
    m_editName->ChangeValue(wxString::FromUTF8(FieldText(m_Config, kDisplayName)));
    for (const auto& [gain, offset] : {std::pair{m_comboSpeaker, kSpeakerGainOffset}, std::pair{m_comboMic, kMicGainOffset}}) {
        const uint32_t value = Word(m_Config, offset);
        // A gain above kMaxGain shows as no selection, and SaveControls then skips it, so the
        // stored number survives a save unless the user picks another.
        gain->SetSelection(value <= static_cast<uint32_t>(kMaxGain) ? static_cast<int>(value) : wxNOT_FOUND);
    }
    // Needed at the end: setting the selection in code raises no choice event, so nothing else
    // would bring the fields in line with the new type.
    EnableByType();
}

void CLNTReaderInfoInterphone::SaveControls()
{
    // Bytes 4 to 39 stay as the terminal reported them.
    if (const std::optional<int> type = SelectedType())
        SetWord(m_Config, kTypeOffset, static_cast<uint32_t>(*type));
    // The texts are saved whatever the type is, so an account typed earlier stays in the record
    // when its fields are disabled.
    SetFieldText(m_Config, kServerAddress, m_ipServer->GetAddressText().utf8_string());
    SetFieldText(m_Config, kVoipID, m_editID->GetValue().utf8_string());
    SetFieldText(m_Config, kVoipPassword, m_editPassword->GetValue().utf8_string());
    SetFieldText(m_Config, kPhoneNumber, m_editPhone->GetValue().utf8_string());
    SetFieldText(m_Config, kDisplayName, m_editName->GetValue().utf8_string());
    for (const auto& [gain, offset] : {std::pair{m_comboSpeaker, kSpeakerGainOffset}, std::pair{m_comboMic, kMicGainOffset}})
        if (gain->GetSelection() != wxNOT_FOUND)
            SetWord(m_Config, offset, static_cast<uint32_t>(gain->GetSelection()));
}

wxString CLNTReaderInfoInterphone::CopyAccountQuestion() const
{
    return kCopyAccountQuestion;
}

void CLNTReaderInfoInterphone::BeginApplyToOthers(bool allPages)
{
    (void)allPages;
    // -1 means not asked yet, so each new run asks again and does not reuse the last answer.
    m_nCopyAccount = -1;
}

int CLNTReaderInfoInterphone::ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID)
{
    // Asked for the first target only: the answer, 1 to copy or 0 to keep, then holds for the rest
    // of the run.
    if (m_nCopyAccount < 0)
        m_nCopyAccount =
            ostrel::ui::MessageBox(CopyAccountQuestion(), wxYES_NO | wxICON_QUESTION, this) == wxID_YES ? 1 : 0;
    // Marks the write as one to another terminal. Without it, a 0 left over from an earlier run
    // would make an ordinary write put the terminal's old account back in place of the one just
    // entered.
    m_bApplying = true;
    const int result = CSectionPage::ApplyToDevice(nSourceID, nTargetID);
    m_bApplying = false;
    return result;
}

// ---- The Vimra ----

CVMRReaderInfoInterphone::CVMRReaderInfoInterphone(wxWindow* parent, CReaderInfoBasic& container)
    : CLNTReaderInfoInterphone(parent, container)
{
    // Replaces the name the base constructor has just set.
    SetName("CVMRReaderInfoInterphone");
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Videophone");
    m_boxVideophone = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 8, 12);
    grid->AddGrowableCol(1);
    m_comboMode = new wxChoice(m_boxVideophone, wxID_ANY);
    m_editDevicePassword =
        new wxTextCtrl(m_boxVideophone, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    // The full width, not one less as for the VOIP texts, because this field needs no terminator
    // when it is full.
    LimitEditBytes(m_editDevicePassword, kDevicePasswordBytes);
    m_checkDoorControl = new wxCheckBox(m_boxVideophone, wxID_ANY, "Door Control");
    for (const auto& [label, control] : {std::pair<const char*, wxWindow*>{"Mode", m_comboMode},
                                         std::pair<const char*, wxWindow*>{"Device Password", m_editDevicePassword}}) {
        auto* text = new wxStaticText(m_boxVideophone, wxID_ANY, label);
        grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, wxEXPAND);
        m_videoControls.insert(m_videoControls.end(), {text, control});
    }
    // Fills the label column, so the check box lines up under the controls.
    grid->AddSpacer(0);
    grid->Add(m_checkDoorControl);
    m_videoControls.push_back(m_checkDoorControl);
    m_editDevicePassword->SetMinSize(wxSize(FromDIP(200), -1));
    group->Add(grid, 0, wxEXPAND | wxALL, 10);
    // The base constructor has already set this sizer, so the group lands below the base's own.
    GetSizer()->Add(group, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    FillChoice(m_comboMode, kVideophoneModes);
    m_checkDoorControl->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDoorControlClicked(); });
    // Kept last because it reaches EnableByType, which uses the videophone box and its controls.
    // In this constructor the call already resolves to this class's version.
    EnableControls(false);
}

wxString CVMRReaderInfoInterphone::CopyAccountQuestion() const
{
    return kCopyAccountAndPasswordQuestion;
}

int CVMRReaderInfoInterphone::ReadSection(DeviceListItem* pDevice)
{
    // Reads both records in one call. The type list is not adjusted here, so it keeps all four
    // rows from the base constructor.
    return OSTREL_CALL(Fleet, SelectInterphoneConfigFromDevice, pDevice, &m_Config, &m_Video);
}

int CVMRReaderInfoInterphone::WriteSection(DeviceListItem* pDevice)
{
    InterphoneConfig record = m_Config;
    VideophoneConfig video = m_Video;
    if (m_bApplying && m_nCopyAccount == 0) {
        // The target keeps its own VOIP account and device password: take them from the target.
        InterphoneConfig own{};
        VideophoneConfig ownVideo{};
        const int read = OSTREL_CALL(Fleet, SelectInterphoneConfigFromDevice, pDevice, &own, &ownVideo);
        // As on the Lunet page, a failed read stops the write before blank values can replace the
        // target's own.
        if (read < 0)
            return read;
        SetFieldText(record, kVoipID, FieldText(own, kVoipID));
        SetFieldText(record, kVoipPassword, FieldText(own, kVoipPassword));
        // Copied as raw bytes over the whole field, since a full password has no terminator. Mode
        // and door control still come from this page.
        std::memcpy(video.szDevicePassword, ownVideo.szDevicePassword, sizeof video.szDevicePassword);
    }
    return OSTREL_CALL(Fleet, UpdateInterphoneConfigToDevice, pDevice, &record, &video);
}

void CVMRReaderInfoInterphone::ClearSection()
{
    CLNTReaderInfoInterphone::ClearSection();
    m_Video = {};
    // SaveControls takes the password from this box, so an old one left here could end up in
    // another terminal's record.
    m_editDevicePassword->ChangeValue(wxString());
}

void CVMRReaderInfoInterphone::EnableByType()
{
    // At most one group is open: the IP interphone opens the VOIP rows, the videophone its own
    // group, and other types or a disabled page close both. Unlike the base, this version greys
    // the labels too.
    const bool page = m_comboType->IsEnabled();
    const std::optional<int> type = SelectedType();
    const bool voip = page && type == static_cast<int>(kIPInterphone);
    const bool video = page && type == static_cast<int>(kVideophone);
    m_labelType->Enable(page);
    for (const auto& [label, control] : m_voipRows) {
        label->Enable(voip);
        control->Enable(voip);
    }
    m_boxVideophone->Enable(video);
    for (wxWindow* control : m_videoControls)
        control->Enable(video);
}

void CVMRReaderInfoInterphone::FillControls()
{
    // The videophone's values go in first; the base call at the end then sets the type and enables
    // the matching group.
    SelectChoiceValue(m_comboMode, kVideophoneModes, m_Video.nMode);
    m_checkDoorControl->SetValue(m_Video.bDoorControl != 0);
    // The length is bounded by the field, because a password that fills it has no terminator to
    // stop at.
    m_editDevicePassword->ChangeValue(wxString::FromUTF8(
        std::string(m_Video.szDevicePassword, strnlen(m_Video.szDevicePassword, kDevicePasswordBytes))));
    CLNTReaderInfoInterphone::FillControls();
}

void CVMRReaderInfoInterphone::SaveControls()
{
    // Has to run first, as it stores the address as shown; done later, it would overwrite the zero
    // address set below.
    CLNTReaderInfoInterphone::SaveControls();
    // A blank address goes to the reader as the zero address.
    if (m_ipServer->IsBlank())
        SetFieldText(m_Config, kServerAddress, "0.0.0.0");
    if (const std::optional<int> mode = SelectedChoiceValue(m_comboMode, kVideophoneModes))
        m_Video.nMode = static_cast<uint8_t>(*mode);
    // The password may fill its field: a terminator only when it is shorter.
    const std::string password = FitUtf8(m_editDevicePassword->GetValue().utf8_string(), kDevicePasswordBytes);
    // Zeroed first so that a shorter password leaves nothing of the old one behind: with 4 bytes
    // copied, the rest of the field is zero. The copy relies on FitUtf8 keeping to the field's
    // width.
    std::memset(m_Video.szDevicePassword, 0, sizeof m_Video.szDevicePassword);
    std::memcpy(m_Video.szDevicePassword, password.data(), password.size());
    m_Video.bDoorControl = m_checkDoorControl->GetValue() ? 1 : 0;
}

void CVMRReaderInfoInterphone::OnDoorControlClicked()
{
    m_Video.bDoorControl = m_checkDoorControl->GetValue() ? 1 : 0;
}

int CVMRReaderInfoInterphone::WriteToDevice(uint32_t nDeviceID, int nForce)
{
    // Nothing is sent unless the last read succeeded, or the record would not hold the terminal's
    // values. Unforced, the target must also be the device shown; nForce lifts that for other
    // targets.
    if (!Succeeded(m_nLastRead) || (nForce == 0 && m_nDeviceID != static_cast<int64_t>(nDeviceID)))
        return 0;
    // Runs before the checks below, so a write refused for its password still leaves the controls'
    // values in the records.
    SaveControls();
    if (!TheApp().FindDevice(nDeviceID))
        return 0;
    const size_t length = m_editDevicePassword->GetValue().length();
    // An empty password is let through; 1 to 3 characters stop the write and put the cursor back
    // in the box. The upper end needs no test, as the box is limited to the field's bytes.
    if (length >= 1 && length <= 3) {
        ostrel::ui::MessageBox("Password should be 4 to 16 characters", wxOK | wxICON_EXCLAMATION, this);
        m_editDevicePassword->SetFocus();
        return 0;
    }
    return CLNTReaderInfoInterphone::WriteToDevice(nDeviceID, nForce);
}

namespace ostrel::readers {

void RegisterInterphonePages()
{
    // An earlier factory for this page kind is kept by value, because the registration below is
    // for the same kind and could replace what found points to.
    ReaderPageFactory before;
    if (const ReaderPageFactory* found = FindReaderPage(kKindInterphone))
        before = *found;
    RegisterReaderPage(kKindInterphone, [before](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        switch (container.GetModel().model) {
        case MODEL_LUNET: return new CLNTReaderInfoInterphone(parent, container);
        case MODEL_VIMRA: return new CVMRReaderInfoInterphone(parent, container);
        // Other models get the earlier factory's page, or none at all if nothing was registered
        // before.
        default: return before ? before(parent, container) : nullptr;
        }
    });
}

} // namespace ostrel::readers
