// The Network page of the readers configured one page at a time (Kavio,
// Lunet, Tarvo, Vimra, Ulvan): it reads and writes the reader's network
// section itself, restarts the reader's network after a write and keeps the
// server's copy in step.

#include <algorithm>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SetupWLANDlg.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/network/NetworkPages.h"

using namespace ostrel::readers;
using namespace ostrel::readers::network;

namespace {

// Wipes a buffer that held network keys.
void Wipe(void* data, size_t size)
{
    // Writing through a volatile pointer keeps the compiler from dropping the stores, which it may
    // do with a plain memset on a buffer that is not read again.
    volatile auto* bytes = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

// Hands both buttons back through the reference arguments. The page keeps them in members and
// tests those pointers to learn whether the group exists.
wxStaticBoxSizer* UsbGroup(wxWindow* parent, const wxString& caption, wxRadioButton*& enable, wxRadioButton*& disable)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, caption);
    wxWindow* box = group->GetStaticBox();
    enable = new wxRadioButton(box, wxID_ANY, "Enable USB port", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    disable = new wxRadioButton(box, wxID_ANY, "Disable USB port");
    group->Add(enable, 0, wxALL, 6);
    group->Add(disable, 0, wxALL, 6);
    return group;
}

} // namespace

// The rule decides which groups are built. Code further down tests the pointers m_comboPreset,
// m_textSsl, m_radioUsbEnable and m_radioUsbMemEnable before using such a control, so a new
// optional control needs the same test.
CNetworkPageB::CNetworkPageB(wxWindow* parent, CReaderInfoBasic& container, const SecondGenerationRule& rule)
    : CSectionPage(parent, container, kKindNetwork), m_rule(rule),
      m_strClassName(PageClassName(container.GetModel(), kKindNetwork))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* tcp = new wxStaticBoxSizer(wxVERTICAL, this, "[TCP/IP Setting]");
    wxWindow* tcpBox = tcp->GetStaticBox();
    auto* lan = new wxBoxSizer(wxHORIZONTAL);
    m_comboLanType = new wxChoice(tcpBox, wxID_ANY);
    lan->Add(new wxStaticText(tcpBox, wxID_ANY, "Lan Type"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    lan->Add(m_comboLanType, 0, wxALIGN_CENTER_VERTICAL);
    tcp->Add(lan, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    AddressGroups groups =
        BuildAddressGroups(tcpBox, tcp, m_ctrls, {"Not Use DHCP", "Not use", "Time sync with Server"});
    // The extra rows use ipBox and serverBox as parents, the same ones BuildAddressGroups gave the
    // other controls in those grids.
    m_comboMaxConn = new wxChoice(groups.ipBox, wxID_ANY);
    AddRow(groups.ipGrid, groups.ipBox, "Max Conn.", m_comboMaxConn);
    if (m_rule.ssl != 0) {
        m_textSsl = new wxStaticText(groups.serverBox, wxID_ANY, wxEmptyString);
        AddRow(groups.serverGrid, groups.serverBox, m_rule.ssl == 1 ? "SSL" : "SSL(not used)", m_textSsl);
    }
    if (m_rule.wlanGroup) {
        auto* wlan = new wxStaticBoxSizer(wxHORIZONTAL, tcpBox, "Wireless LAN");
        wxWindow* box = wlan->GetStaticBox();
        m_comboPreset = new wxChoice(box, wxID_ANY);
        m_btnWlanSetting = new wxButton(box, wxID_ANY, "Change Setting");
        wlan->Add(new wxStaticText(box, wxID_ANY, "Preset"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
        wlan->Add(m_comboPreset, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
        wlan->Add(m_btnWlanSetting, 0, wxALIGN_CENTER_VERTICAL | wxALL, 6);
        groups.serverColumn->Add(wlan, 0, wxEXPAND | wxTOP, 8);
    }
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(tcp, 0, wxALL, 8);

    // Beside it, the serial ports and the USB switches.
    auto* lower = new wxBoxSizer(wxVERTICAL);
    auto* serial = new wxStaticBoxSizer(wxVERTICAL, this, "[Serial Setting]");
    wxWindow* serialBox = serial->GetStaticBox();
    auto* serialGrid = new wxFlexGridSizer(2, wxSize(8, 6));
    // The RS485 mode is the model's own: its list shares its place with the
    // RS485 baud rate and is not offered.
    m_comboMode = new wxChoice(serialBox, wxID_ANY);
    m_comboMode->Hide();
    m_comboRs485Baud = new wxChoice(serialBox, wxID_ANY);
    m_comboRs232Baud = new wxChoice(serialBox, wxID_ANY);
    AddRow(serialGrid, serialBox, "RS485 Baudrate", m_comboRs485Baud);
    AddRow(serialGrid, serialBox, "RS232 Baudrate", m_comboRs232Baud);
    serial->Add(serialGrid, 0, wxALL, 6);
    lower->Add(serial, 0, wxEXPAND);
    if (m_rule.usbPort) {
        auto* usb = new wxBoxSizer(wxVERTICAL);
        usb->Add(UsbGroup(this, m_rule.usbMemory ? "USB" : "USB Setting", m_radioUsbEnable, m_radioUsbDisable), 0,
                 wxEXPAND);
        if (m_rule.usbMemory)
            usb->Add(UsbGroup(this, "USB Memory", m_radioUsbMemEnable, m_radioUsbMemDisable), 0, wxEXPAND | wxTOP, 8);
        lower->Add(usb, 0, wxEXPAND | wxTOP, 8);
    }
    top->Add(lower, 0, wxTOP | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(top, 0);
    SetSizer(sizer);

    // OnInitialUpdate: the lists with their defaults.
    FillChoice(m_comboLanType, LanTypeChoices(m_rule.wirelessOffered));
    m_comboLanType->SetSelection(0);
    if (m_comboPreset)
        FillChoice(m_comboPreset, WlanPresetChoices());
    FillChoice(m_comboMaxConn, MaxConnectionChoices());
    m_comboMaxConn->SetSelection(0);
    FillChoice(m_comboRs485Baud, BaudChoices());
    m_comboRs485Baud->SetSelection(0);
    FillChoice(m_comboRs232Baud, BaudChoices());
    m_comboRs232Baud->SetSelection(0);
    FillChoice(m_comboMode, ModeChoices());
    // The hidden list still supplies the RS485 mode: IsNetworkChanged and WriteToDevice read its
    // selection, so it has to hold the model's mode from the start.
    SelectChoiceValue(m_comboMode, ModeChoices(), static_cast<int>(m_rule.fixedMode));

    m_ctrls.radioDhcpUse->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDhcpChoice(); });
    m_ctrls.radioDhcpNotUse->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnDhcpChoice(); });
    m_ctrls.radioServerUse->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnServerChoice(); });
    m_ctrls.radioServerNotUse->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnServerChoice(); });
    m_comboLanType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnLanTypeChange(); });
    if (m_comboPreset) {
        m_comboPreset->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnWlanPresetChange(); });
        m_btnWlanSetting->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnWlanSetting(); });
    }
    // Where the two serial ports exclude each other, a rate chosen for one sets the other to 0.
    // Other models get no handlers, and both rates can be set freely.
    if (m_rule.serialExclusive) {
        m_comboRs232Baud->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnRs232BaudChange(); });
        m_comboRs485Baud->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnRs485BaudChange(); });
    }
    UpdateData(false);
    // Brings the wireless controls into line with the LAN type selected above, as no choice event
    // has been raised yet.
    OnLanTypeChange();
}

// Filling, selecting and reading the mode list must use the same entries, so all of them ask here.
// BaudChoices does this for the two baud lists.
std::span<const ChoiceEntry> CNetworkPageB::ModeChoices() const
{
    return RS485ModeChoices(m_rule.model == MODEL_KAVIO);
}

std::span<const ChoiceEntry> CNetworkPageB::BaudChoices() const
{
    return BaudRateChoices(m_rule.model != MODEL_KAVIO);
}

// Picks the call that fits the model. A null pointer stands for a section that is not asked for,
// and on MODEL_ULVAN the wireless and USB sections are always left out, whatever the caller
// passes.
int CNetworkPageB::CallRead(DeviceListItem* device, NetworkInfo* net, WlanConfig* wlan, SerialConfig* serial,
                            UsbConfig* usb)
{
    if (m_rule.model == MODEL_ULVAN)
        wlan = nullptr, usb = nullptr;
    return m_rule.kavioCalls ? OSTREL_CALL(Fleet, SelectNetworkInfoFromKVO, device, net, wlan, serial, usb)
                             : OSTREL_CALL(Fleet, SelectNetworkInfoFromTRV, device, net, wlan, serial, usb);
}

// Leaves out the same sections as CallRead, so a MODEL_ULVAN reader is not sent wireless or USB
// data that was never read from it.
int CNetworkPageB::CallWrite(DeviceListItem* device, NetworkInfo* net, WlanConfig* wlan, SerialConfig* serial,
                             UsbConfig* usb)
{
    if (m_rule.model == MODEL_ULVAN)
        wlan = nullptr, usb = nullptr;
    return m_rule.kavioCalls ? OSTREL_CALL(Fleet, UpdateNetworkInfoToKVO, device, net, wlan, serial, usb)
                             : OSTREL_CALL(Fleet, UpdateNetworkInfoToTRV, device, net, wlan, serial, usb);
}

// The SSL setting takes a second call, made just when the rule shows it and the reader uses a
// server. If that call fails, the whole read counts as failed and its result is returned.
int CNetworkPageB::ReadSection(DeviceListItem* pDevice)
{
    int result = CallRead(pDevice, &m_net, &m_wlan, &m_serial, &m_usb);
    if (Succeeded(result) && m_rule.ssl == 1 && m_net.bServerUse) {
        const int ssl = OSTREL_CALL(Fleet, GetSSLConfigFromDevice, pDevice, &m_ssl);
        if (!Succeeded(ssl))
            result = ssl;
    }
    return result;
}

int CNetworkPageB::WriteSection(DeviceListItem* pDevice)
{
    return CallWrite(pDevice, &m_net, &m_wlan, &m_serial, &m_usb);
}

// The wireless section holds network keys, so it is overwritten byte by byte through Wipe. The
// other sections are simply reset.
void CNetworkPageB::ClearSection()
{
    m_net = {};
    Wipe(&m_wlan, sizeof m_wlan);
    m_serial = {};
    m_usb = {};
    m_ssl = {};
}

// Members for absent groups are left alone in both directions. As on the other page, addresses and
// list selections are not exchanged here.
bool CNetworkPageB::UpdateData(bool save)
{
    if (!save) {
        ExchangeCommon(m_ctrls, false, m_nDhcp, m_nServer, m_nPort, m_nServerPort, m_bTimeSync);
        if (m_radioUsbEnable)
            (m_nUsb == 0 ? m_radioUsbEnable : m_radioUsbDisable)->SetValue(true);
        if (m_radioUsbMemEnable)
            (m_nUsbMemory == 0 ? m_radioUsbMemEnable : m_radioUsbMemDisable)->SetValue(true);
        if (m_textSsl)
            m_textSsl->SetLabel(m_strSsl);
        return true;
    }
    // The members can be passed directly: ExchangeCommon changes none of them unless both port
    // fields are accepted, and no further check follows that could refuse the input.
    if (!ExchangeCommon(m_ctrls, true, m_nDhcp, m_nServer, m_nPort, m_nServerPort, m_bTimeSync))
        return false;
    if (m_radioUsbEnable)
        m_nUsb = m_radioUsbEnable->GetValue() ? 0 : 1;
    if (m_radioUsbMemEnable)
        m_nUsbMemory = m_radioUsbMemEnable->GetValue() ? 0 : 1;
    return true;
}

void CNetworkPageB::SaveControls()
{
    UpdateData(true);
}

// EnableChildren switches everything on, including controls that the current choices rule out. The
// three calls after it lock those again, so they have to come last.
void CNetworkPageB::EnableControls(bool on)
{
    if (!on)
        m_nDeviceID = -1;
    EnableChildren(this, on);
    UpdateData(false);
    if (on) {
        // Wireless controls first, then addresses, then server fields. Each call touches different
        // controls and goes by the list or member it belongs to.
        OnLanTypeChange();
        EnableByDhcp();
        EnableByServer();
    }
}

void CNetworkPageB::EnableByDhcp()
{
    const bool fixed = m_nDhcp == 1;
    m_ctrls.ctrlIP->Enable(fixed);
    m_ctrls.ctrlGateway->Enable(fixed);
    m_ctrls.ctrlSubnet->Enable(fixed);
}

void CNetworkPageB::EnableByServer()
{
    // 0 is "Use". With 1 the server's address, port and time sync are locked, and so is the SSL
    // text where there is one.
    const bool use = m_nServer == 0;
    m_ctrls.ctrlServerIP->Enable(use);
    m_ctrls.editServerPort->Enable(use);
    m_ctrls.checkTimeSync->Enable(use);
    if (m_textSsl && m_rule.ssl != 0)
        m_textSsl->Enable(use);
}

void CNetworkPageB::OnDhcpChoice()
{
    m_nDhcp = m_ctrls.radioDhcpUse->GetValue() ? 0 : 1;
    EnableByDhcp();
}

void CNetworkPageB::OnServerChoice()
{
    m_nServer = m_ctrls.radioServerUse->GetValue() ? 0 : 1;
    EnableByServer();
}

// Preset and settings button are open just for LAN type 2 and while the page itself is enabled. It
// returns at once on models without the wireless group.
void CNetworkPageB::OnLanTypeChange()
{
    if (!m_comboPreset)
        return;
    const std::optional<int> type = SelectedChoiceValue(m_comboLanType, LanTypeChoices(m_rule.wirelessOffered));
    const bool wireless = type && *type == 2 && IsThisEnabled();
    m_comboPreset->Enable(wireless);
    m_btnWlanSetting->Enable(wireless);
}

// Goes into the section at once, because WriteToDevice does not read the preset list. With no
// selection the stored preset stays.
void CNetworkPageB::OnWlanPresetChange()
{
    if (auto preset = SelectedChoiceValue(m_comboPreset, WlanPresetChoices()))
        m_wlan.nPreset = static_cast<uint32_t>(*preset);
}

// Edits one preset in a buffer belonging to the dialog. The section changes on OK alone, and it
// reaches the reader with the next WriteToDevice.
void CNetworkPageB::OnWlanSetting()
{
    const std::optional<int> preset = m_comboPreset ? SelectedChoiceValue(m_comboPreset, WlanPresetChoices())
                                                    : std::nullopt;
    if (!preset)
        return;
    // The preset's value doubles as the index into m_wlan.presets, so the entries of
    // WlanPresetChoices and that array have to stay in step.
    const int p = *preset;
    std::unique_ptr<CSetupWLANDlg> dialog;
    if (m_rule.kavioCalls)
        dialog = std::make_unique<CSetupKVOWLAN>(this);
    else
        dialog = std::make_unique<CSetupTRVWLAN>(this);
    std::memcpy(dialog->m_pPreset, &m_wlan.presets[p], sizeof(WlanPreset));
    dialog->m_nPresetIndex = p;
    if (dialog->ShowModal() == wxID_OK)
        std::memcpy(&m_wlan.presets[p], dialog->m_pPreset, sizeof(WlanPreset));
    // Done after OK and after cancelling alike, since the dialog's buffer held the preset's keys
    // in both cases.
    Wipe(dialog->m_pPreset, sizeof(WlanPreset));
}

// Choosing a rate other than 0 sets the RS485 list to 0, so at most one port keeps a rate.
// Choosing 0 leaves the other list alone. wxChoice raises no event for a selection made from code,
// so the two handlers do not set each other off.
void CNetworkPageB::OnRs232BaudChange()
{
    auto rate = SelectedChoiceValue(m_comboRs232Baud, BaudChoices());
    if (rate && *rate != 0)
        SelectChoiceValue(m_comboRs485Baud, BaudChoices(), 0);
}

void CNetworkPageB::OnRs485BaudChange()
{
    auto rate = SelectedChoiceValue(m_comboRs485Baud, BaudChoices());
    if (rate && *rate != 0)
        SelectChoiceValue(m_comboRs232Baud, BaudChoices(), 0);
}

// Shows the sections read last and does not read anything itself. As on the other page, members
// are set first and reach the controls through the final UpdateData(false).
void CNetworkPageB::FillControls()
{
    if (m_nDeviceID < 0)
        return;
    const DeviceListItem* device = TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID));
    if (!device)
        return;
    SelectChoiceValue(m_comboLanType, LanTypeChoices(m_rule.wirelessOffered), static_cast<int>(m_net.nLanType));
    // Presets 0 to 3 are selected by position. A larger value from the reader leaves the list
    // without a selection, and OnWlanSetting then opens no dialog.
    if (m_comboPreset)
        m_comboPreset->SetSelection(m_wlan.nPreset < 4 ? static_cast<int>(m_wlan.nPreset) : wxNOT_FOUND);
    // The flag is 1 for DHCP while the button position is 0, so the two are set opposite to each
    // other here and in the USB lines below.
    if (m_net.bDHCP) {
        m_nDhcp = 0;
        // The address the reader took is the one the console reaches it at.
        m_ctrls.ctrlIP->SetAddressText(wxString::FromUTF8(AddressOf(device->szIPAddress)));
    } else {
        m_nDhcp = 1;
        ShowAddress(m_ctrls.ctrlIP, m_net.szIPAddress);
    }
    // Gateway and subnet are this reader's, with DHCP on as well.
    ShowAddress(m_ctrls.ctrlGateway, m_net.szGateway);
    ShowAddress(m_ctrls.ctrlSubnet, m_net.szSubnet);
    m_nPort = static_cast<int>(m_net.nPort);
    SelectChoiceValue(m_comboMaxConn, MaxConnectionChoices(), static_cast<int>(m_net.nMaxConnections));
    if (m_net.bServerUse) {
        ShowAddress(m_ctrls.ctrlServerIP, m_net.szServerIP);
        m_bTimeSync = m_net.bTimeSync;
        m_nServerPort = static_cast<int>(m_net.nServerPort);
        m_nServer = 0;
        // Keeps the server setting as it was read. The operator's choice in m_nServer is later
        // compared with this one.
        m_bServerUsed = true;
        if (m_rule.ssl == 1)
            m_strSsl = m_ssl.bSsl ? "Enable" : "Disable";
    } else {
        m_nServer = 1;
        m_bServerUsed = false;
        if (m_rule.ssl != 0)
            m_strSsl = "Disable";
    }
    SelectChoiceValue(m_comboMode, ModeChoices(), static_cast<int>(m_serial.nRS485Mode));
    // The model's mode is selected after the one that was read, so the model's has the last word.
    // A reader holding another mode then counts as changed in IsNetworkChanged.
    SelectChoiceValue(m_comboMode, ModeChoices(), static_cast<int>(m_rule.fixedMode));
    SelectChoiceValue(m_comboRs485Baud, BaudChoices(), static_cast<int>(m_serial.nRS485Baud));
    SelectChoiceValue(m_comboRs232Baud, BaudChoices(), static_cast<int>(m_serial.nRS232Baud));
    m_nUsb = m_usb.bUsbPort == 0 ? 1 : 0;
    m_nUsbMemory = m_usb.bUsbMemory == 0 ? 1 : 0;
    // These follow the list selection and the members set above. Called earlier, they would lock
    // controls by the previous reader's settings.
    OnLanTypeChange();
    EnableByDhcp();
    EnableByServer();
    UpdateData(false);
}

// Compares the controls with m_net and m_serial as last read. WriteToDevice edits those sections
// in place, so it has to ask before its first assignment.
bool CNetworkPageB::IsNetworkChanged() const
{
    if ((m_nDhcp == 0) != (m_net.bDHCP != 0))
        return true;
    if (ControlAddress(m_ctrls.ctrlIP) != SectionAddress(m_net.szIPAddress) ||
        ControlAddress(m_ctrls.ctrlGateway) != SectionAddress(m_net.szGateway) ||
        ControlAddress(m_ctrls.ctrlSubnet) != SectionAddress(m_net.szSubnet))
        return true;
    if ((m_nServer == 0) != m_bServerUsed)
        return true;
    // The server address and port are only saved while the server is used.
    if (m_nServer == 0 && (ControlAddress(m_ctrls.ctrlServerIP) != SectionAddress(m_net.szServerIP) ||
                           static_cast<uint32_t>(m_nServerPort) != m_net.nServerPort))
        return true;
    if (static_cast<uint32_t>(m_nPort) != m_net.nPort)
        return true;
    const std::optional<int> mode = SelectedChoiceValue(m_comboMode, ModeChoices());
    return mode && static_cast<uint32_t>(*mode) != m_serial.nRS485Mode;
}

// A first character other than the terminator is enough: one WEP key or passphrase in any preset
// makes ApplyToDevice ask before copying.
bool CNetworkPageB::PresetsHoldKeys() const
{
    return std::any_of(std::begin(m_wlan.presets), std::end(m_wlan.presets), [](const WlanPreset& preset) {
        return preset.szWEPKey[0] != '\0' || preset.szPassphrase[0] != '\0';
    });
}

// -1 means the operator has not been asked yet, 0 that each target keeps its presets and 1 that
// they are copied. Resetting it makes a new run ask again.
void CNetworkPageB::BeginApplyToOthers(bool)
{
    m_nCopyPresets = -1;
}

// With nForce 0 it writes the page to its own reader, otherwise it copies the settings to another
// one. It returns 1 after a successful write and 0 otherwise, and a found device has its control
// switched back on before each of those returns.
int CNetworkPageB::WriteToDevice(uint32_t nDeviceID, int nForce)
{
    CPalisarApp& app = TheApp();
    // Without a successful read the sections hold nothing worth writing. A plain write also has to
    // be for the reader on the page, while a copy goes to a different one by design.
    if (!Succeeded(m_nLastRead) || (nForce == 0 && m_nDeviceID != static_cast<int64_t>(nDeviceID))) {
        if (DeviceListItem* device = app.FindDevice(nDeviceID))
            EnableDeviceControl(device, 1);
        return 0;
    }
    DeviceListItem* device = app.FindDevice(nDeviceID);
    if (!UpdateData(true)) {
        if (device)
            EnableDeviceControl(device, 1);
        return 0;
    }
    if (!device)
        return 0;
    // Has to stand before the assignments below, since for a plain write net is m_net itself and
    // the comparison would find both sides equal. A copy does not need the answer.
    const bool changed = nForce ? false : IsNetworkChanged();

    // Another reader gets the page's settings in a copy: the page's own
    // section keeps its reader's address and server fields.
    NetworkInfo copy = m_net;
    // For a plain write the edits go straight into the page's section, and for a copy into the
    // local one. The serial and USB sections have no such copy and are updated in place either
    // way.
    NetworkInfo& net = nForce ? copy : m_net;
    WlanConfig targetWlan{};
    WlanConfig* wlan = &m_wlan;
    if (auto type = SelectedChoiceValue(m_comboLanType, LanTypeChoices(m_rule.wirelessOffered)))
        net.nLanType = static_cast<uint32_t>(*type);
    net.bDHCP = m_nDhcp == 0 ? 1 : 0;
    if (m_nServer == 0) {
        net.bServerUse = 1;
        net.nServerPort = static_cast<uint32_t>(m_nServerPort);
        CopyRecordText(net.szServerIP, ControlAddress(m_ctrls.ctrlServerIP));
    } else {
        net.bServerUse = 0;
    }

    if (nForce) {
        // The target's wireless presets stay its own when the operator said so.
        const bool keepPresets = m_rule.wlanGroup && m_nCopyPresets == 0;
        NetworkInfo target{};
        // Asks for the wireless section just when the target's presets are to be kept. The read
        // comes before the write because the target's own fields are put back below.
        const int read = CallRead(device, &target, keepPresets ? &targetWlan : nullptr, nullptr, nullptr);
        if (!Succeeded(read)) {
            EnableDeviceControl(device, 1);
            ShowReadFailure(nDeviceID);
            PauseAfterWriteFailure();
            Wipe(&targetWlan, sizeof targetWlan);
            return 0;
        }
        // These replace the server fields set from the page further up, so a copy leaves the
        // target with its own server, address and connection limit. DHCP, LAN type, gateway,
        // subnet and port still come from the page.
        CopyRecordText(net.szIPAddress, RecordTextOf(target.szIPAddress));
        CopyRecordText(net.szServerIP, RecordTextOf(target.szServerIP));
        net.nMaxConnections = target.nMaxConnections;
        net.bServerUse = target.bServerUse;
        net.nServerPort = target.nServerPort;
        net.bTimeSync = target.bTimeSync;
        // Writes the target's presets back to it unchanged. Otherwise wlan still points at the
        // page's section, and those presets are sent.
        if (keepPresets)
            wlan = &targetWlan;
    } else {
        if (m_nDhcp == 1 && ControlAddress(m_ctrls.ctrlIP) == "0.0.0.0") {
            EnableDeviceControl(device, 1);
            HideStatus();
            ostrel::ui::MessageBoxId(IDS_WRONG_IP_ADDRESS, wxOK | wxICON_EXCLAMATION, this);
            m_ctrls.ctrlIP->SetFocus();
            return 0;
        }
        CopyRecordText(net.szIPAddress, ControlAddress(m_ctrls.ctrlIP));
        if (auto max = SelectedChoiceValue(m_comboMaxConn, MaxConnectionChoices()))
            net.nMaxConnections = static_cast<uint32_t>(*max);
        net.bTimeSync = m_bTimeSync ? 1 : 0;
    }
    CopyRecordText(net.szGateway, ControlAddress(m_ctrls.ctrlGateway));
    CopyRecordText(net.szSubnet, ControlAddress(m_ctrls.ctrlSubnet));
    net.nPort = static_cast<uint32_t>(m_nPort);
    if (auto rate = SelectedChoiceValue(m_comboRs485Baud, BaudChoices()))
        m_serial.nRS485Baud = static_cast<uint32_t>(*rate);
    if (auto mode = SelectedChoiceValue(m_comboMode, ModeChoices()))
        m_serial.nRS485Mode = static_cast<uint32_t>(*mode);
    if (auto rate = SelectedChoiceValue(m_comboRs232Baud, BaudChoices()))
        m_serial.nRS232Baud = static_cast<uint32_t>(*rate);
    // Switches the model does not offer keep the value that was read.
    if (m_rule.usbPort)
        m_usb.bUsbPort = m_nUsb == 0 ? 1 : 0;
    if (m_rule.usbMemory)
        m_usb.bUsbMemory = m_nUsbMemory == 0 ? 1 : 0;

    if (m_rule.controlOnWhenChanged && changed)
        EnableDeviceControl(device, 1);
    const int result = CallWrite(device, &net, wlan, &m_serial, &m_usb);
    // The target's presets may hold keys, so the local copy is wiped as soon as the write has used
    // it, before the result is looked at.
    Wipe(&targetWlan, sizeof targetWlan);
    EnableDeviceControl(device, 1);
    if (!Succeeded(result)) {
        ShowWriteFailure(nDeviceID);
        PauseAfterWriteFailure();
        // After a plain write m_net already holds the refused values. Setting the loading flag and
        // reading again replaces them with what the reader really has.
        app.m_bSelectionLoading = 1;
        ReadFromDevice(nDeviceID);
        return 0;
    }
    // Comes after a successful write alone, so that the reader takes up the new settings. Its
    // result is not used, and the write counts as done either way.
    OSTREL_CALL(Fleet, ExecuteResetNetworkInfoToDevice, device);
    // A copy is reported to the server under the target's ID with the merged section. A plain
    // write is reported just when something changed.
    if (nForce)
        SyncTargetNetworkToServer(this, nDeviceID, net, m_serial.nRS485Mode, false);
    else if (changed)
        SyncNetworkToServer(this, nDeviceID, m_net, m_serial.nRS485Mode, m_bServerUsed, false);
    UpdateData(false);
    return 1;
}

// Makes sure the page holds the source's settings, settles the question of the presets and then
// hands over to WriteToDevice with nForce 1. It runs once per target.
int CNetworkPageB::ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID)
{
    if (!UpdateData(true))
        return 0;
    DeviceListItem* source = TheApp().FindDevice(nSourceID);
    // Reads the source again just when the last read failed or the page shows another reader. For
    // further targets of the same source the sections are already there.
    if (!Succeeded(m_nLastRead) || m_nDeviceID != static_cast<int64_t>(nSourceID)) {
        ClearSection();
        m_nLastRead = source ? ReadSection(source) : kSourceNotListed;
        if (!Succeeded(m_nLastRead)) {
            // The sections were cleared and not filled again, so the page must no longer count as
            // showing a reader.
            m_nDeviceID = -1;
            ShowWriteFailure(nTargetID);
            return 0;
        }
        // The ID goes first because FillControls needs it, and EnableControls precedes
        // FillControls so that the locks for DHCP, server and wireless are applied last.
        m_nDeviceID = nSourceID;
        EnableControls(true);
        FillControls();
    }
    // The wireless presets carry their network keys: asked once per run.
    if (m_rule.wlanGroup && m_nCopyPresets < 0)
        m_nCopyPresets = !PresetsHoldKeys() ||
                         ostrel::ui::MessageBox("The wireless LAN presets hold network keys.\n"
                                                "Copy the presets with their keys to the other readers as well?\n\n"
                                                "No: each reader keeps its own presets.",
                                                wxYES_NO | wxICON_QUESTION, this) == wxID_YES;
    return WriteToDevice(nTargetID, 1);
}
