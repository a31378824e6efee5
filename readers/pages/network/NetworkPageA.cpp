// The Network page of the readers that keep their whole configuration in one
// record (Orvex, Rundo, Selka, Wenlo, Yarrow): it edits the record's network
// and serial sections, and copies them alone to other readers.

#include <cstring>
#include <memory>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/network/NetworkPages.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;
using namespace ostrel::readers::network;

namespace {

// Both bounds are allowed: 1024 and 65535 pass, 1023 and 65536 do not. UpdateData applies them
// just where the rule sets portChecked.
constexpr int kLowestPort = 1024;
constexpr int kHighestPort = 65535;

// The fields of its own a target keeps when the page is copied to it.
void KeepTargetFields(NetworkInfo& into, const NetworkInfo& target)
{
    // Expects into to be a full copy of the page's section already. What is not overwritten here,
    // such as gateway, subnet, port and DHCP, therefore goes to the target as the page has it.
    CopyRecordText(into.szIPAddress, RecordTextOf(target.szIPAddress));
    CopyRecordText(into.szServerIP, RecordTextOf(target.szServerIP));
    into.nMaxConnections = target.nMaxConnections;
    into.bServerUse = target.bServerUse;
    into.nServerPort = target.nServerPort;
    into.bTimeSync = target.bTimeSync;
}

} // namespace

// Builds the controls first, then fills the lists, binds the handlers and shows the starting
// values. No reader is read here; ShowDevice does that later.
CNetworkPageA::CNetworkPageA(wxWindow* parent, CReaderInfoBasic& container, const FirstGenerationRule& rule)
    : CReaderPage(parent, container, kKindNetwork), m_rule(rule),
      m_strClassName(PageClassName(container.GetModel(), kKindNetwork))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* tcp = new wxStaticBoxSizer(wxVERTICAL, this, "[TCP/IP Setting]");
    // The tcp static box is the parent here, so both address groups lie inside the TCP/IP group.
    AddressGroups groups =
        BuildAddressGroups(tcp->GetStaticBox(), tcp, m_ctrls, {"Not use DHCP", "Not Use", "Time Sync with Server"});
    (void)groups;
    auto* fast = new wxStaticBoxSizer(wxHORIZONTAL, tcp->GetStaticBox(), "Support 100 Base-T");
    m_radio100Use = new wxRadioButton(fast->GetStaticBox(), wxID_ANY, "Use", wxDefaultPosition, wxDefaultSize,
                                      wxRB_GROUP);
    m_radio100NotUse = new wxRadioButton(fast->GetStaticBox(), wxID_ANY, "Not Use");
    fast->Add(m_radio100Use, 0, wxALL, 6);
    fast->Add(m_radio100NotUse, 0, wxALL, 6);
    tcp->Add(fast, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    sizer->Add(tcp, 0, wxALL, 8);

    auto* serial = new wxStaticBoxSizer(wxVERTICAL, this, "[Serial Setting]");
    auto* rs485 = new wxStaticBoxSizer(wxHORIZONTAL, serial->GetStaticBox(), "RS485");
    wxWindow* box = rs485->GetStaticBox();
    m_comboMode = new wxChoice(box, wxID_ANY);
    m_comboBaud = new wxChoice(box, wxID_ANY);
    auto* modeLabel = new wxStaticText(box, wxID_ANY, "Mode");
    rs485->Add(modeLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    rs485->Add(m_comboMode, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    rs485->Add(new wxStaticText(box, wxID_ANY, "Baudrate"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    rs485->Add(m_comboBaud, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    serial->Add(rs485, 0, wxALL, 6);
    sizer->Add(serial, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);

    // OnInitialUpdate: the lists once, at their first items ("PC Connection"
    // where the mode is fixed: there the mode list shares its place with the
    // baud-rate list and is not offered).
    FillChoice(m_comboBaud, BaudIndexChoices());
    m_comboBaud->SetSelection(0);
    FillChoice(m_comboMode, RS485ModeChoices(true));
    if (m_rule.fixedPCConnection) {
        // Hiding the list does not take it out of use. IsNetworkChanged and SaveControls still
        // read its selection, so the fixed mode has to be selected here and again in FillControls.
        SelectChoiceValue(m_comboMode, RS485ModeChoices(true), RS485_PC_CONNECTION);
        modeLabel->Hide();
        m_comboMode->Hide();
    } else {
        m_comboMode->SetSelection(0);
    }

    // Setting a wxRadioButton from code raises no event, so these handlers run on the operator's
    // clicks and not when UpdateData(false) shows values.
    m_ctrls.radioDhcpUse->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDhcpChoice(); });
    m_ctrls.radioDhcpNotUse->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDhcpChoice(); });
    m_ctrls.radioServerUse->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnServerChoice(); });
    m_ctrls.radioServerNotUse->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnServerChoice(); });
    UpdateData(false);
}

// Copies both sections out of the container's record, from the type of record the rule names.
// Returns false and leaves both arguments untouched when the container has no such record. Callers
// work on these copies, and the record changes through StoreSections alone.
bool CNetworkPageA::LoadSections(NetworkInfo& network, SerialConfig& serial) const
{
    const uint8_t* bytes = nullptr;
    const uint8_t* values = nullptr;
    if (m_rule.selka) {
        if (const DeviceInfoSLK* record = GetContainer().GetDeviceInfoSLK()) {
            bytes = record->network;
            values = record->networkValues;
        }
    } else if (const DeviceInfo* record = GetContainer().GetDeviceInfo()) {
        bytes = record->network;
        values = record->networkValues;
    }
    if (!bytes)
        return false;
    // The record holds the sections as plain bytes, and memcpy moves them into the structs without
    // alignment or aliasing trouble. Both byte areas must be at least as large as the structs.
    std::memcpy(&network, bytes, sizeof network);
    std::memcpy(&serial, values, sizeof serial);
    return true;
}

// Counterpart of LoadSections, with the same choice of record. Without a record it returns
// silently, so callers make sure first that LoadSections succeeded.
void CNetworkPageA::StoreSections(const NetworkInfo& network, const SerialConfig& serial)
{
    uint8_t* bytes = nullptr;
    uint8_t* values = nullptr;
    if (m_rule.selka) {
        if (DeviceInfoSLK* record = GetContainer().GetDeviceInfoSLK()) {
            bytes = record->network;
            values = record->networkValues;
        }
    } else if (DeviceInfo* record = GetContainer().GetDeviceInfo()) {
        bytes = record->network;
        values = record->networkValues;
    }
    if (!bytes)
        return;
    std::memcpy(bytes, &network, sizeof network);
    std::memcpy(values, &serial, sizeof serial);
}

// Moves values between the controls and the members. Addresses and list selections do not pass
// through here; SaveControls and IsNetworkChanged read them straight from the controls.
bool CNetworkPageA::UpdateData(bool save)
{
    if (!save) {
        ExchangeCommon(m_ctrls, false, m_nDhcp, m_nServer, m_nPort, m_nServerPort, m_bTimeSync);
        (m_n100BaseT == 0 ? m_radio100Use : m_radio100NotUse)->SetValue(true);
        return true;
    }
    // Works on copies because the range check comes after ExchangeCommon has already handed over
    // its values. A port of 80 on a checked model is refused with the members still as they were.
    int port = m_nPort;
    int dhcp = m_nDhcp, server = m_nServer, serverPort = m_nServerPort, timeSync = m_bTimeSync;
    if (!ExchangeCommon(m_ctrls, true, dhcp, server, port, serverPort, timeSync))
        return false;
    if (m_rule.portChecked && (port < kLowestPort || port > kHighestPort)) {
        ostrel::ui::MessageBox(wxString::Format("Please enter an integer between %d and %d.", kLowestPort, kHighestPort),
                               wxOK | wxICON_EXCLAMATION, this);
        m_ctrls.editPort->SetFocus();
        m_ctrls.editPort->SelectAll();
        return false;
    }
    m_nDhcp = dhcp;
    m_nServer = server;
    m_nPort = port;
    m_nServerPort = serverPort;
    m_bTimeSync = timeSync;
    m_n100BaseT = m_radio100Use->GetValue() ? 0 : 1;
    return true;
}

void CNetworkPageA::OnDhcpChoice()
{
    // Takes over the choice at once instead of waiting for a save, since EnableByDhcp goes by the
    // member and not by the button.
    m_nDhcp = m_ctrls.radioDhcpUse->GetValue() ? 0 : 1;
    EnableByDhcp();
}

void CNetworkPageA::OnServerChoice()
{
    m_nServer = m_ctrls.radioServerUse->GetValue() ? 0 : 1;
    EnableByServer();
}

// Switching off also forgets the reader, and a page with device ID -1 refuses SaveToRecord and
// FillControls. Switching on enables every control, including those that the DHCP or server choice
// rules out, so FillControls has to follow.
void CNetworkPageA::EnableControls(bool on)
{
    if (!on)
        m_nDeviceID = -1;
    EnableChildren(this, on);
    UpdateData(false);
}

void CNetworkPageA::EnableByDhcp()
{
    // 1 is "Not use DHCP": the operator types the addresses. With 0 the reader gets them by DHCP,
    // and the three controls are locked.
    const bool fixed = m_nDhcp == 1;
    m_ctrls.ctrlIP->Enable(fixed);
    m_ctrls.ctrlGateway->Enable(fixed);
    m_ctrls.ctrlSubnet->Enable(fixed);
}

void CNetworkPageA::EnableByServer()
{
    const bool use = m_nServer == 0;
    m_ctrls.ctrlServerIP->Enable(use);
    m_ctrls.checkTimeSync->Enable(use);
    m_ctrls.editServerPort->Enable(use);
}

// Returns 1 once the reader's sections are on the page. In the other cases it switches the page
// off and returns 0, so values of the reader shown before cannot be saved under this ID.
int CNetworkPageA::ShowDevice(uint32_t nDeviceID)
{
    CPalisarApp& app = TheApp();
    DeviceListItem* device = app.FindDevice(nDeviceID);
    if (!device) {
        EnableControls(false);
        return 0;
    }
    // The flag asks for a fresh read into the container. It is cleared afterwards so that showing
    // the page again uses the record already held.
    if (m_rule.selka && app.m_bSelectionLoading) {
        GetContainer().ReadDeviceInfo(device);
        app.m_bSelectionLoading = 0;
    }
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetSelectedDeviceState() != 0) {
        EnableControls(false);
        return 0;
    }
    // The ID has to be set before FillControls, which returns at once while it is negative.
    m_nDeviceID = nDeviceID;
    NetworkInfo network{};
    SerialConfig serial{};
    // This load is a test for a usable record. FillControls loads the sections again for itself.
    if (!LoadSections(network, serial)) {
        EnableControls(false);
        return 0;
    }
    EnableControls(true);
    FillControls();
    return 1;
}

// Shows the container's record, not the reader's live state. List selections and addresses go
// straight to the controls, while the rest goes into the members and reaches the controls with the
// UpdateData(false) at the end.
void CNetworkPageA::FillControls()
{
    NetworkInfo network{};
    SerialConfig serial{};
    if (m_nDeviceID < 0 || !TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID)) || !LoadSections(network, serial))
        return;
    // The record's flag and the button position run opposite ways: bDHCP 1 gives m_nDhcp 0 (use),
    // and bDHCP 0 gives 1 (do not use). The 100Base-T flag is turned round in the same way.
    m_nDhcp = network.bDHCP == 0 ? 1 : 0;
    ShowAddress(m_ctrls.ctrlIP, network.szIPAddress);
    ShowAddress(m_ctrls.ctrlGateway, network.szGateway);
    ShowAddress(m_ctrls.ctrlSubnet, network.szSubnet);
    if (network.bServerUse) {
        ShowAddress(m_ctrls.ctrlServerIP, network.szServerIP);
        m_bTimeSync = network.bTimeSync;
        m_nServerPort = static_cast<int>(network.nServerPort);
        m_nServer = 0;
        // Remembers how the server setting stood in the record. IsNetworkChanged compares the
        // operator's choice with it.
        m_bServerUsed = true;
    } else {
        m_nServer = 1;
        m_bServerUsed = false;
    }
    m_nPort = static_cast<int>(network.nPort);
    m_n100BaseT = network.b100BaseT == 0 ? 1 : 0;
    SelectChoiceValue(m_comboMode, RS485ModeChoices(true), static_cast<int>(serial.nRS485Mode));
    if (m_rule.fixedPCConnection)
        SelectChoiceValue(m_comboMode, RS485ModeChoices(true), RS485_PC_CONNECTION);
    SelectChoiceValue(m_comboBaud, BaudIndexChoices(), static_cast<int>(serial.nRS485Baud));
    // Both must come after the members are set, since they decide by m_nDhcp and m_nServer.
    EnableByDhcp();
    EnableByServer();
    UpdateData(false);
}

// Compares the page with the record, so it has to run after UpdateData(true), which refreshes the
// members, and before StoreSections, which would make both sides equal. Without a record it
// reports no change.
bool CNetworkPageA::IsNetworkChanged() const
{
    NetworkInfo network{};
    SerialConfig serial{};
    if (!LoadSections(network, serial))
        return false;
    // Both sides are brought to "DHCP is on" first. With m_nDhcp 0 and bDHCP 1 the two are true
    // and equal, so nothing changed.
    if ((m_nDhcp == 0) != (network.bDHCP != 0))
        return true;
    if (ControlAddress(m_ctrls.ctrlIP) != SectionAddress(network.szIPAddress) ||
        ControlAddress(m_ctrls.ctrlGateway) != SectionAddress(network.szGateway) ||
        ControlAddress(m_ctrls.ctrlSubnet) != SectionAddress(network.szSubnet))
        return true;
    if ((m_nServer == 0) != m_bServerUsed)
        return true;
    // The server address is only saved while the server is used.
    if (m_nServer == 0 && ControlAddress(m_ctrls.ctrlServerIP) != SectionAddress(network.szServerIP))
        return true;
    if (static_cast<uint32_t>(m_nPort) != network.nPort)
        return true;
    // On a model with a fixed mode the hidden list holds that mode. A record with another one
    // therefore counts as changed even if the operator touched nothing. A list without a selection
    // does not count.
    const std::optional<int> mode = SelectedChoiceValue(m_comboMode, RS485ModeChoices(true));
    return mode && static_cast<uint32_t>(*mode) != serial.nRS485Mode;
}

// Writes the page into the given sections and leaves the record alone. Fields it does not set,
// such as nLanType and nMaxConnections, keep what LoadSections put there, so the sections must be
// loaded before the call.
void CNetworkPageA::SaveControls(NetworkInfo& network, SerialConfig& serial) const
{
    CopyRecordText(network.szIPAddress, ControlAddress(m_ctrls.ctrlIP));
    CopyRecordText(network.szGateway, ControlAddress(m_ctrls.ctrlGateway));
    CopyRecordText(network.szSubnet, ControlAddress(m_ctrls.ctrlSubnet));
    network.nPort = static_cast<uint32_t>(m_nPort);
    network.bDHCP = m_nDhcp == 0 ? 1 : 0;
    // With the server off, the port is cleared, but the stored server address and time sync flag
    // stay as they were.
    if (m_nServer == 1) {
        network.bServerUse = 0;
        network.nServerPort = 0;
    } else {
        network.bTimeSync = m_bTimeSync ? 1 : 0;
        network.bServerUse = 1;
        network.nServerPort = static_cast<uint32_t>(m_nServerPort);
        CopyRecordText(network.szServerIP, ControlAddress(m_ctrls.ctrlServerIP));
    }
    network.b100BaseT = m_n100BaseT == 0 ? 1 : 0;
    // A list without a selection leaves the loaded value in place.
    if (auto baud = SelectedChoiceValue(m_comboBaud, BaudIndexChoices()))
        serial.nRS485Baud = static_cast<uint32_t>(*baud);
    if (auto mode = SelectedChoiceValue(m_comboMode, RS485ModeChoices(true)))
        serial.nRS485Mode = static_cast<uint32_t>(*mode);
}

// Saves the page into the container's record and sends nothing itself. It returns false for a
// reader the page does not show, for a missing record and for refused input, and the record is
// unchanged in those cases.
bool CNetworkPageA::SaveToRecord(uint32_t nDeviceID)
{
    NetworkInfo network{};
    SerialConfig serial{};
    if (m_nDeviceID != static_cast<int64_t>(nDeviceID) || !LoadSections(network, serial))
        return false;
    // Until this save succeeds, nothing of the page goes to the reader or the server.
    m_bChanged = false;
    if (!UpdateData(true))
        return false;
    // Must be asked before StoreSections. The result waits in a local because the address check
    // below can still end the save.
    const bool changed = IsNetworkChanged();
    if (m_nDhcp == 1 && ControlAddress(m_ctrls.ctrlIP) == "0.0.0.0") {
        HideStatus();
        ostrel::ui::MessageBoxId(IDS_WRONG_IP_ADDRESS, wxOK | wxICON_EXCLAMATION, this);
        m_ctrls.ctrlIP->SetFocus();
        return false;
    }
    SaveControls(network, serial);
    StoreSections(network, serial);
    m_bChanged = changed;
    return true;
}

// Stores the page in the record whatever the mode, and goes on to a target reader for nMode 1
// alone. For the other modes it returns 0 although the record has been updated.
int CNetworkPageA::WriteToDevice(uint32_t nTargetID, int nMode)
{
    if (!UpdateData(true))
        return 0;
    NetworkInfo network{};
    SerialConfig serial{};
    if (!LoadSections(network, serial))
        return 0;
    SaveControls(network, serial);
    StoreSections(network, serial);
    if (nMode != 1)
        return 0;
    return m_rule.selka ? WriteSelka(nTargetID, network, serial) : WriteOrvexFamily(nTargetID, network, serial);
}

// Builds an update from the page's sections, after reading the target so that its own fields can
// be put back.
int CNetworkPageA::WriteOrvexFamily(uint32_t nTargetID, const NetworkInfo& network, const SerialConfig& serial)
{
    DeviceListItem* target = TheApp().FindDevice(nTargetID);
    if (!target)
        return 0;
    NetworkInfo current{};
    // Without the target's current section its address and server settings would be unknown, so a
    // failed read ends the copy before anything is written.
    if (!Succeeded(OSTREL_CALL(Fleet, SelectNetworkInfoFromORVX, target, &current, nullptr))) {
        ShowReadFailure(nTargetID);
        PauseAfterWriteFailure();
        return 0;
    }
    auto update = std::make_unique<DeviceInfoUpdate>();
    update->Set({DEVINFO_NETWORK, DEVINFO_NETWORK_VALUES});
    // Merges into a copy, since network holds the source's settings and must stay as the caller
    // passed it.
    NetworkInfo copy = network;
    KeepTargetFields(copy, current);
    std::memcpy(update->body.network, &copy, sizeof copy);
    std::memcpy(update->body.networkValues, &serial, sizeof serial);
    if (!Succeeded(ostrel::SetDeviceInfo(target, update.get()))) {
        ShowWriteFailure(nTargetID);
        PauseAfterWriteFailure();
        return 0;
    }
    return 1;
}

// Goes the other way round from WriteOrvexFamily: it reads the target's whole body and puts a few
// of the page's fields into it. A field not named below therefore stays the target's.
int CNetworkPageA::WriteSelka(uint32_t nTargetID, const NetworkInfo& network, const SerialConfig& serial)
{
    DeviceListItem* target = TheApp().FindDevice(nTargetID);
    if (!target)
        return 0;
    auto update = std::make_unique<DeviceInfoUpdateSLK>();
    EnableDeviceControl(target, 0);
    // Reads straight into the update's body, which makes the target's own values the starting
    // point. If that fails, control of the device is switched back on before returning.
    if (!Succeeded(ostrel::GetDeviceInfo(target, &update->body))) {
        EnableDeviceControl(target, 1);
        ShowWriteFailure(nTargetID);
        PauseAfterWriteFailure();
        return 0;
    }
    update->Set({DEVINFO_NETWORK, DEVINFO_NETWORK_VALUES});
    std::memcpy(update->body.networkValues, &serial, sizeof serial);
    // Only the LAN type, DHCP, port, gateway and subnet: the target keeps its
    // address, server settings, maximum connections and 100Base-T.
    NetworkInfo body{};
    // Takes the network bytes out into a struct, changes the chosen fields and puts them back
    // whole, so the rest of the section returns as it was read.
    std::memcpy(&body, update->body.network, sizeof body);
    body.nLanType = network.nLanType;
    body.bDHCP = network.bDHCP;
    body.nPort = network.nPort;
    std::memcpy(body.szGateway, network.szGateway, sizeof body.szGateway);
    std::memcpy(body.szSubnet, network.szSubnet, sizeof body.szSubnet);
    std::memcpy(update->body.network, &body, sizeof body);
    EnableDeviceControl(target, 0);
    const int result = ostrel::SetDeviceInfo(target, update.get());
    if (!Succeeded(result)) {
        ShowWriteFailure(nTargetID);
        PauseAfterWriteFailure();
    }
    // Reached after success and failure alike, so the device does not stay switched off after a
    // failed write.
    EnableDeviceControl(target, 1);
    return Succeeded(result) ? 1 : 0;
}

// For the reader on the page, the server is updated just when the last SaveToRecord found a
// change. For another ID the write was a copy, which goes through SyncTargetCopy without that
// test.
void CNetworkPageA::SyncServerAfterWrite(uint32_t nDeviceID)
{
    if (m_nDeviceID != static_cast<int64_t>(nDeviceID)) {
        SyncTargetCopy(nDeviceID);
        return;
    }
    NetworkInfo network{};
    SerialConfig serial{};
    if (!m_bChanged || !LoadSections(network, serial))
        return;
    // The mark is cleared after a successful sync alone. If the sync fails it stays set, and a
    // later call tries again.
    if (SyncNetworkToServer(this, nDeviceID, network, serial.nRS485Mode, m_bServerUsed, m_rule.selka))
        m_bChanged = false;
}

// Passes the source's sections together with the target's ID. It needs a reader on the page, since
// otherwise there is no source to copy from.
void CNetworkPageA::SyncTargetCopy(uint32_t nTargetID)
{
    NetworkInfo network{};
    SerialConfig serial{};
    if (m_nDeviceID < 0 || !LoadSections(network, serial))
        return;
    SyncTargetNetworkToServer(this, nTargetID, network, serial.nRS485Mode, m_rule.selka);
}
