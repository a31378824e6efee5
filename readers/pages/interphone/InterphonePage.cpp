#include "readers/pages/interphone/InterphonePage.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ChoiceTable.h"
#include "readers/pages/interphone/InterphoneRecord.h"

using namespace ostrel::readers;
using namespace ostrel::readers::interphone;

namespace {

constexpr ChoiceEntry kTypes[] = {{kNotUsed, "Not Use"},
                                  {kAnalogue, "Analogue Interphone"},
                                  {kIPInterphone, "IP Interphone"},
                                  {kVideophone, "Palisar Videophone"}};

const char* const kCopyAccountQuestion =
    "Copy the VOIP account (VOIP ID and password) of this terminal to the other terminals as well?\n"
    "With No, each terminal keeps its own VOIP account.";

} // namespace

CLNTReaderInfoInterphone::CLNTReaderInfoInterphone(wxWindow* parent, CReaderInfoBasic& container)
    : CSectionPage(parent, container, kKindInterphone)
{
    SetName("CLNTReaderInfoInterphone");
    BuildControls();
    FillChoice(m_comboType, kTypes);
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
    m_editID->SetMaxLength(kVoipID.width - 1);
    m_editPassword = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_editPassword->SetMaxLength(kVoipPassword.width - 1);
    m_editPhone = new wxTextCtrl(box, wxID_ANY);
    m_editPhone->SetMaxLength(kPhoneNumber.width - 1);
    m_editName = new wxTextCtrl(box, wxID_ANY);
    m_comboSpeaker = new wxChoice(box, wxID_ANY);
    m_comboMic = new wxChoice(box, wxID_ANY);
    const std::pair<const char*, wxWindow*> rows[] = {
        {"Type", m_comboType},          {"VOIP Server IP", m_ipServer},   {"VOIP ID", m_editID},
        {"VOIP Password", m_editPassword}, {"VOIP Phone Number", m_editPhone}, {"VOIP Display Name", m_editName},
        {"Speaker Gain", m_comboSpeaker}, {"Mic Gain", m_comboMic}};
    for (const auto& [label, control] : rows) {
        grid->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, wxEXPAND);
    }
    m_editName->SetMinSize(wxSize(260, -1));
    group->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->Add(group, 0, wxALL, 12);
    SetSizer(sizer);
    m_comboType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { EnableByType(); });
}

void CLNTReaderInfoInterphone::OfferTypesByFirmware()
{
    const bool offer = OffersVideophone(GetContainer().m_strFirmware);
    const unsigned wanted = offer ? 4 : 3;
    if (m_comboType->GetCount() == wanted)
        return;
    const int selected = m_comboType->GetSelection();
    if (offer)
        m_comboType->Append(kTypes[3].pszText);
    else
        m_comboType->Delete(3);
    if (selected != wxNOT_FOUND && static_cast<unsigned>(selected) < m_comboType->GetCount())
        m_comboType->SetSelection(selected);
}

int CLNTReaderInfoInterphone::ReadSection(DeviceListItem* pDevice)
{
    OfferTypesByFirmware();
    return OSTREL_CALL(Fleet, SelectInterphoneConfigFromDevice, pDevice, &m_Config, nullptr);
}

int CLNTReaderInfoInterphone::WriteSection(DeviceListItem* pDevice)
{
    InterphoneConfig record = m_Config;
    if (m_bApplying && m_nCopyAccount == 0) {
        // The target keeps its own VOIP account: take it from the target.
        InterphoneConfig own{};
        const int read = OSTREL_CALL(Fleet, SelectInterphoneConfigFromDevice, pDevice, &own, nullptr);
        if (read < 0)
            return read;
        SetFieldText(record, kVoipID, FieldText(own, kVoipID));
        SetFieldText(record, kVoipPassword, FieldText(own, kVoipPassword));
    }
    return OSTREL_CALL(Fleet, UpdateInterphoneConfigToDevice, pDevice, &record, nullptr);
}

void CLNTReaderInfoInterphone::ClearSection()
{
    m_Config = {};
}

void CLNTReaderInfoInterphone::EnableControls(bool enable)
{
    m_comboType->Enable(enable);
    if (enable) {
        EnableByType();
        return;
    }
    for (wxWindow* control : {static_cast<wxWindow*>(m_ipServer), static_cast<wxWindow*>(m_editID),
                              static_cast<wxWindow*>(m_editPassword), static_cast<wxWindow*>(m_editPhone),
                              static_cast<wxWindow*>(m_editName), static_cast<wxWindow*>(m_comboSpeaker),
                              static_cast<wxWindow*>(m_comboMic)})
        control->Enable(false);
    m_nDeviceID = -1;
}

void CLNTReaderInfoInterphone::EnableByType()
{
    const std::optional<int> type =
        SelectedChoiceValue(m_comboType, std::span<const ChoiceEntry>(kTypes).first(m_comboType->GetCount()));
    const bool on = m_comboType->IsEnabled() && type == static_cast<int>(kIPInterphone);
    for (wxWindow* control : {static_cast<wxWindow*>(m_ipServer), static_cast<wxWindow*>(m_editID),
                              static_cast<wxWindow*>(m_editPassword), static_cast<wxWindow*>(m_editPhone),
                              static_cast<wxWindow*>(m_editName), static_cast<wxWindow*>(m_comboSpeaker),
                              static_cast<wxWindow*>(m_comboMic)})
        control->Enable(on);
}

void CLNTReaderInfoInterphone::FillControls()
{
    const int row = FindChoiceRow(std::span<const ChoiceEntry>(kTypes).first(m_comboType->GetCount()),
                                  static_cast<int>(Word(m_Config, kTypeOffset)));
    if (row >= 0)
        m_comboType->SetSelection(row);
    const std::string address = FieldText(m_Config, kServerAddress);
    if (IsIPv4Address(address))
        m_ipServer->SetAddressText(wxString::FromUTF8(address));
    else
        m_ipServer->ClearAddress();
    m_editID->ChangeValue(wxString::FromUTF8(FieldText(m_Config, kVoipID)));
    m_editPassword->ChangeValue(wxString::FromUTF8(FieldText(m_Config, kVoipPassword)));
    m_editPhone->ChangeValue(wxString::FromUTF8(FieldText(m_Config, kPhoneNumber)));
    m_editName->ChangeValue(wxString::FromUTF8(FieldText(m_Config, kDisplayName)));
    for (const auto& [gain, offset] : {std::pair{m_comboSpeaker, kSpeakerGainOffset}, std::pair{m_comboMic, kMicGainOffset}}) {
        const uint32_t value = Word(m_Config, offset);
        gain->SetSelection(value <= static_cast<uint32_t>(kMaxGain) ? static_cast<int>(value) : wxNOT_FOUND);
    }
    EnableByType();
}

void CLNTReaderInfoInterphone::SaveControls()
{
    // Bytes 4 to 39 stay as the terminal reported them.
    const std::optional<int> type =
        SelectedChoiceValue(m_comboType, std::span<const ChoiceEntry>(kTypes).first(m_comboType->GetCount()));
    if (type)
        SetWord(m_Config, kTypeOffset, static_cast<uint32_t>(*type));
    SetFieldText(m_Config, kServerAddress, m_ipServer->GetAddressText().utf8_string());
    SetFieldText(m_Config, kVoipID, m_editID->GetValue().utf8_string());
    SetFieldText(m_Config, kVoipPassword, m_editPassword->GetValue().utf8_string());
    SetFieldText(m_Config, kPhoneNumber, m_editPhone->GetValue().utf8_string());
    SetFieldText(m_Config, kDisplayName, m_editName->GetValue().utf8_string());
    for (const auto& [gain, offset] : {std::pair{m_comboSpeaker, kSpeakerGainOffset}, std::pair{m_comboMic, kMicGainOffset}})
        if (gain->GetSelection() != wxNOT_FOUND)
            SetWord(m_Config, offset, static_cast<uint32_t>(gain->GetSelection()));
}

void CLNTReaderInfoInterphone::BeginApplyToOthers(bool allPages)
{
    (void)allPages;
    m_nCopyAccount = -1;
}

int CLNTReaderInfoInterphone::ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID)
{
    if (m_nCopyAccount < 0)
        m_nCopyAccount =
            ostrel::ui::MessageBox(kCopyAccountQuestion, wxYES_NO | wxICON_QUESTION, this) == wxID_YES ? 1 : 0;
    m_bApplying = true;
    const int result = CSectionPage::ApplyToDevice(nSourceID, nTargetID);
    m_bApplying = false;
    return result;
}

namespace ostrel::readers {

void RegisterInterphonePages()
{
    ReaderPageFactory before;
    if (const ReaderPageFactory* found = FindReaderPage(kKindInterphone))
        before = *found;
    RegisterReaderPage(kKindInterphone, [before](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        if (container.GetModel().model == MODEL_LUNET)
            return new CLNTReaderInfoInterphone(parent, container);
        return before ? before(parent, container) : nullptr;
    });
}

} // namespace ostrel::readers
