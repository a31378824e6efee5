// The "Change Network" group of the search results page: reading and
// changing a found device's network settings before it is registered.

#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <arpa/inet.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/records/RecordText.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "devices/DeviceSearchWizard.h"
#include "devices/DeviceStatus.h"
#include "devices/DeviceSystemInfo.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameRights.h"
#include "shell/PSListCtrl.h"

using ostrel::ui::LoadString;

namespace {

constexpr int IDS_WRITING_SUCCESS = 10574;
// This and the next are format strings: FailureText fills in the device ID.
constexpr int IDS_FAIL_TO_READ = 10575;
constexpr int IDS_FAIL_TO_WRITE = 10576;
constexpr int IDS_CONFIRM_MODIFY = 10810;
constexpr int IDS_WRONG_IP_ADDRESS = 10859;

// Each family has its own pair of calls for reading and writing network settings; None has
// neither.
enum class Family { Kavio, Orvex, Tarvo, None };

// A new model has to be added here before its settings can be read or written over a connection.
// Modules fall to None.
Family FamilyOf(uint32_t model)
{
    switch (model) {
    case MODEL_KAVIO: return Family::Kavio;
    case MODEL_ORVEX:
    case MODEL_SELKA:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO: return Family::Orvex;
    case MODEL_TARVO:
    case MODEL_ULVAN:
    case MODEL_LUNET:
    case MODEL_VIMRA: return Family::Tarvo;
    default: return Family::None;
    }
}

bool IsModule(uint32_t model)
{
    // Modules have no settings to read on this page: ReadDeviceSettings turns them away before it
    // connects.
    return model == MODEL_ZELK_IO || model == MODEL_MORVIO;
}

template <size_t N>
wxString FieldText(const char (&field)[N])
{
    // Reads up to the first zero byte or the end of the array, so an unterminated field does not
    // run over.
    return wxString::FromUTF8(field, strnlen(field, N));
}

template <size_t N>
void SetField(char (&field)[N], const wxString& text)
{
    std::memset(field, 0, N);
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::memcpy(field, utf8.data(), std::min(utf8.length(), N - 1));
}

// A buffer holds usable settings with DHCP on or a fixed address other than 0.0.0.0.
bool IsUsable(const NetworkInfo& info)
{
    // With DHCP on, the stored address plays no part, so it is not checked.
    if (info.bDHCP)
        return true;
    in_addr address{};
    // inet_pton needs a terminated string, which the std::string copy provides.
    const std::string text(RecordTextOf(info.szIPAddress));
    return inet_pton(AF_INET, text.c_str(), &address) == 1 && address.s_addr != 0;
}

wxString FailureText(int stringId, const DeviceSearchResult& result, int code)
{
    // Gives two lines: which device failed, then the reason that belongs to the error code.
    return wxString::Format(LoadString(stringId), DisplayDeviceID(result.nDeviceID)) + "\n" +
           LoadString(GetErrorMessageID(code));
}

// The connection record of a found device: its kind, address and port when it
// was found over TCP or on a serial line, else by its ID alone.
DeviceSearchTarget ConnectionTarget(const DeviceSearchResult& result)
{
    DeviceSearchTarget target{};
    target.nDeviceID = result.nDeviceID;
    target.nModel = result.nModel;
    if (result.nKind == SEARCH_KIND_TCP || result.nKind == SEARCH_KIND_SERIAL || result.nKind == SEARCH_KIND_RS485) {
        target.nKind = result.nKind;
        // Copies the target's full size, so szIPAddress must be at least as large as szAddress.
        std::memcpy(target.szAddress, result.szIPAddress, sizeof target.szAddress);
        target.nPort = result.nPort;
    }
    return target;
}

// Runs `work` on a found device over a short connection, its control gate
// switched off meanwhile: the work's result, or 1 when the device could not
// be reached (which is told to nobody).
template <class Work>
int OverConnection(const DeviceSearchResult& result, Work work)
{
    DeviceListItem device = FoundDeviceRecord(result);
    wxBusyCursor wait;
    // Switched off before connecting and on again only after the connection is closed, so the gate
    // covers the whole exchange.
    EnableDeviceControl(&device, 0);
    DeviceSearchTarget target = ConnectionTarget(result);
    // Holds unless the connection succeeds. Callers read 1 as "not reached", so `work` should keep
    // to 0 or negative codes.
    int code = 1;
    if (OSTREL_CALL(Deploy, ConnectToDeviceSocket, &target, &DeviceConnectCallback) >= 0)
        code = work(device);
    // Closing and switching the gate back on also happen when connecting failed; an early return
    // above would leave the device's control off.
    OSTREL_CALL(Deploy, CloseFromDeviceSocket, &device);
    EnableDeviceControl(&device, 1);
    return code;
}

} // namespace

// The index must be 0 to 12 and is not checked. EnableNetworkGroup counts to 13 on its own, so a
// control added here needs that number raised too.
wxWindow* CDeviceSearchWizardPage3::NetworkControl(int index) const
{
    // The thirteen controls in their order: 1212, 1213, 1364, 1365, 1366,
    // 1367, 1368, 1369, 1370, 1471, 1470, 1348, 1551.
    wxWindow* const controls[] = {m_radioUse,     m_radioNotUse,       m_ctrlIP,         m_ctrlGateway,  m_ctrlSubnet,
                                  m_btnModify,    m_editPort,          m_btnRefresh,     m_btnSystemInfo, m_checkServer,
                                  m_ctrlServerAddress, m_editServerPort, m_checkTimeSync};
    return controls[index];
}

void CDeviceSearchWizardPage3::EnableNetworkGroup(bool enable)
{
    for (int i = 0; i < 13; ++i)
        NetworkControl(i)->Enable(enable);
    // Comes after the loop, which has just enabled every control. A custom administrator below the
    // modify permission can still read the settings but not write them.
    if (enable && ostrel::shell::LoggedInLevel() >= ADMIN_LEVEL_CUSTOM_FIRST &&
        GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_DEVICE) < PERMISSION_MODIFY)
        m_btnModify->Enable(false);
}

// The server checkbox itself is left out, so that the user can always tick it again.
void CDeviceSearchWizardPage3::EnableServerSet(bool enable)
{
    m_ctrlServerAddress->Enable(enable);
    m_editServerPort->Enable(enable);
    m_checkTimeSync->Enable(enable);
}

void CDeviceSearchWizardPage3::EnableFixedAddressSet(bool enable)
{
    // These matter only for a fixed address; with DHCP the device gets them from the network.
    m_ctrlIP->Enable(enable);
    m_ctrlGateway->Enable(enable);
    m_ctrlSubnet->Enable(enable);
}

NetworkInfo& CDeviceSearchWizardPage3::BufferOf(const DeviceSearchResult& result)
{
    // The UDP buffer is part of m_udpConfig, the block that is sent whole, so edits made through
    // this reference go out with it.
    return result.nKind == SEARCH_KIND_UDP ? m_udpConfig.net : m_networkInfo;
}

DeviceSearchResult* CDeviceSearchWizardPage3::SelectedResult() const
{
    // Starting at -1 searches from the first row; -1 as the answer means that nothing is selected.
    const long row = m_listResults->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // Each row's item data holds a pointer to its result, so the results must outlive the rows.
    return row < 0 ? nullptr : reinterpret_cast<DeviceSearchResult*>(m_listResults->GetItemData(row));
}

int CDeviceSearchWizardPage3::ReadByConnection(DeviceSearchResult* result)
{
    return OverConnection(*result, [this, result](DeviceListItem& device) {
        // Cleared first, so that values of the device read before cannot pass for this one's. It
        // happens inside the connection: if the device is not reached, the buffer stays as it was.
        m_networkInfo = NetworkInfo{};
        switch (FamilyOf(result->nModel)) {
        case Family::Kavio:
            return OSTREL_CALL(Fleet, SelectNetworkInfoFromKVO, &device, &m_networkInfo, nullptr, nullptr, nullptr);
        case Family::Orvex: return OSTREL_CALL(Fleet, SelectNetworkInfoFromORVX, &device, &m_networkInfo, nullptr);
        case Family::Tarvo:
            return OSTREL_CALL(Fleet, SelectNetworkInfoFromTRV, &device, &m_networkInfo, nullptr, nullptr, nullptr);
        case Family::None: break;
        }
        // No family means nothing was read; the caller's IsUsable check then decides on the
        // cleared buffer.
        return 0;
    });
}

// True means that the buffer holds settings worth showing. Without `forced`, a device whose ID is
// already noted is not read again, which spares a connection at each click on its row.
bool CDeviceSearchWizardPage3::ReadDeviceSettings(DeviceSearchResult* result, bool forced)
{
    if (IsModule(result->nModel))
        return false;
    // Widening to int64_t keeps large IDs positive: 4000000000 does not turn negative before the
    // comparison.
    if (!forced && m_nShownDeviceID == static_cast<int64_t>(result->nDeviceID))
        return true;
    m_nShownDeviceID = result->nDeviceID;
    if (result->nKind == SEARCH_KIND_UDP) {
        DeviceListItem device = FoundDeviceRecord(*result);
        m_udpConfig = UdpNetworkConfig{};
        int length = sizeof m_udpConfig;
        int code;
        {
            // The inner block ends the wait cursor before a message box can open.
            wxBusyCursor wait;
            code = OSTREL_CALL(Deploy, ReadConfigUDPFromDevice, &device, result->szIPAddress, &m_udpConfig, &length);
        }
        if (code < 0) {
            ostrel::ui::MessageBox(FailureText(IDS_FAIL_TO_READ, *result, code), wxOK | wxICON_EXCLAMATION, this);
            return false;
        }
        // The port the device reports replaces the one from the search; a zero means none was
        // given, and the found one stays.
        if (m_udpConfig.net.nPort != 0)
            result->nPort = m_udpConfig.net.nPort;
    } else {
        const int code = ReadByConnection(result);
        // Tested before the error codes, because an unreachable device gets no message.
        if (code == 1)
            return false;
        if (code < 0) {
            ostrel::ui::MessageBox(FailureText(IDS_FAIL_TO_READ, *result, code), wxOK | wxICON_EXCLAMATION, this);
            return false;
        }
    }
    // A read can succeed and still bring nothing usable, such as DHCP off with address 0.0.0.0.
    return IsUsable(BufferOf(*result));
}

void CDeviceSearchWizardPage3::ShowDeviceSettings(DeviceSearchResult* result)
{
    // Enables everything first; the calls at the end then switch off what does not apply.
    EnableNetworkGroup(true);
    const NetworkInfo& info = BufferOf(*result);
    // Numbered like the radio buttons: 0 is DHCP, 1 a fixed address, the reverse of bDHCP.
    m_nDHCP = info.bDHCP ? 0 : 1;
    m_radioUse->SetValue(m_nDHCP == 0);
    m_radioNotUse->SetValue(m_nDHCP == 1);
    if (info.bDHCP) {
        // With DHCP the address the device was found at is shown, since the stored one need not be
        // in use. Gateway and subnet are not touched.
        m_ctrlIP->SetAddressText(FieldText(result->szIPAddress));
    } else {
        m_ctrlIP->SetAddressText(FieldText(info.szIPAddress));
        m_ctrlGateway->SetAddressText(FieldText(info.szGateway));
        m_ctrlSubnet->SetAddressText(FieldText(info.szSubnet));
    }
    m_nDevicePort = static_cast<int>(info.nPort);
    // ChangeValue sends no text event, unlike SetValue, so filling the box does not look like
    // typing.
    m_editPort->ChangeValue(wxString::Format("%d", m_nDevicePort));
    m_bTimeSync = info.bTimeSync != 0;
    m_checkTimeSync->SetValue(m_bTimeSync);
    m_bServer = info.bServerUse != 0;
    if (m_bServer) {
        m_ctrlServerAddress->SetAddressText(FieldText(info.szServerIP));
        m_nServerPort = static_cast<int>(info.nServerPort);
        m_editServerPort->ChangeValue(wxString::Format("%d", m_nServerPort));
    }
    // Behind a host, the device goes where its host goes.
    if (const DeviceListItem* host = m_pWizard->m_pHostDevice)
        m_bServer = host->bDirect == 0;
    // The host has overridden the device's own flag by now: behind a host reached through the
    // server, bDirect 0, the box is ticked even if the device reports no server use.
    m_checkServer->SetValue(m_bServer);
    // Must follow the host check, as m_bServer may have changed there.
    EnableServerSet(m_bServer);
    EnableFixedAddressSet(m_nDHCP == 1);
}

void CDeviceSearchWizardPage3::OnResultStateChanged(long row)
{
    // Settings are read on selection only for a LAN search that has finished; while it runs,
    // selecting a row starts no read.
    if (m_pWizard->m_pPage1->m_nMethod != METHOD_LAN || IsSearching() || row < 0)
        return;
    auto* result = reinterpret_cast<DeviceSearchResult*>(m_listResults->GetItemData(row));
    if (!result)
        return;
    if (m_nShownDeviceID == static_cast<int64_t>(result->nDeviceID) || ReadDeviceSettings(result, false)) {
        ShowDeviceSettings(result);
        return;
    }
    // Nothing usable to show: the whole group is switched off, so Modify cannot be pressed for
    // this device.
    EnableNetworkGroup(false);
    EnableServerSet(false);
}

void CDeviceSearchWizardPage3::OnDhcpClicked(int value)
{
    // Takes the radio button's number, 0 for DHCP and 1 for a fixed address. Only the page
    // changes; the device is written by OnModify.
    m_nDHCP = value;
    EnableFixedAddressSet(value == 1);
}

void CDeviceSearchWizardPage3::OnServerClicked()
{
    m_bServer = m_checkServer->GetValue();
    EnableServerSet(m_bServer);
    // Only a blank address is filled in, so one the user typed or the device reported is kept
    // along with its port.
    if (m_bServer && m_ctrlServerAddress->IsBlank()) {
        const uint32_t server = TheApp().m_dwServerAddress;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&server);
        m_ctrlServerAddress->SetAddress(bytes[0], bytes[1], bytes[2], bytes[3]);
        m_nServerPort = kDefaultServerPort;
        m_editServerPort->ChangeValue(wxString::Format("%d", m_nServerPort));
    }
}

void CDeviceSearchWizardPage3::OnRefresh()
{
    DeviceSearchResult* result = SelectedResult();
    // Forced, so the device is asked even if its settings are already shown. If that fails, the
    // page keeps the values it has.
    if (result && ReadDeviceSettings(result, true))
        ShowDeviceSettings(result);
}

int CDeviceSearchWizardPage3::WriteByConnection(DeviceSearchResult* result)
{
    return OverConnection(*result, [this, result](DeviceListItem& device) {
        int code = 0;
        switch (FamilyOf(result->nModel)) {
        case Family::Kavio:
            code = OSTREL_CALL(Fleet, UpdateNetworkInfoToKVO, &device, &m_networkInfo, nullptr, nullptr, nullptr);
            break;
        // Returns at once: this family gets no restart command from here.
        case Family::Orvex: return OSTREL_CALL(Fleet, UpdateNetworkInfoToORVX, &device, &m_networkInfo, nullptr);
        case Family::Tarvo:
            code = OSTREL_CALL(Fleet, UpdateNetworkInfoToTRV, &device, &m_networkInfo, nullptr, nullptr, nullptr);
            break;
        case Family::None: return 0;
        }
        // The Kavio and Tarvo families take new settings at a restart.
        if (code >= 0)
            OSTREL_CALL(Fleet, ExecuteResetNetworkInfoToDevice, &device);
        // The answer is the update's own code; the restart's result does not enter into it.
        return code;
    });
}

// Works in a fixed order: confirm, check the input, make sure the buffer belongs to the selected
// device, lay the page's values over it, then write it.
void CDeviceSearchWizardPage3::OnModify()
{
    if (ostrel::ui::MessageBoxId(IDS_CONFIRM_MODIFY, wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
        return;
    DeviceSearchResult* result = SelectedResult();
    if (!result)
        return;
    // Only a blank address is caught here, and only for a fixed address; with DHCP the box is not
    // used.
    if (m_nDHCP == 1 && m_ctrlIP->IsBlank()) {
        ostrel::ui::MessageBoxId(IDS_WRONG_IP_ADDRESS, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // Without this, the values would be laid over the settings of another device and written to
    // this one.
    if (m_nShownDeviceID != static_cast<int64_t>(result->nDeviceID) && !ReadDeviceSettings(result, false))
        return;

    // The buffer is changed in place, so members the page does not show go back as they were read.
    NetworkInfo& info = BufferOf(*result);
    const bool udp = result->nKind == SEARCH_KIND_UDP;
    long port = 0;
    // Text that is not a whole number or lies outside 0 to 65535 becomes 0: "70000" and "40x" both
    // give 0, "4001" stays 4001.
    m_nDevicePort = m_editPort->GetValue().ToLong(&port) && port >= 0 && port <= 65535 ? static_cast<int>(port) : 0;
    info.nPort = static_cast<uint32_t>(m_nDevicePort);
    if (m_nDHCP == 1) {
        info.bDHCP = 0;
        SetField(info.szIPAddress, m_ctrlIP->GetAddressText());
        SetField(info.szSubnet, m_ctrlSubnet->GetAddressText());
        SetField(info.szGateway, m_ctrlGateway->GetAddressText());
    } else {
        // The address fields in the buffer are left as read, since only the flag matters with
        // DHCP.
        info.bDHCP = 1;
    }
    m_bServer = m_checkServer->GetValue();
    if (!m_bServer) {
        // Only the flag is cleared; the server address, port and time sync setting in the buffer
        // stay as read.
        info.bServerUse = 0;
    } else {
        m_bTimeSync = m_checkTimeSync->GetValue();
        info.bTimeSync = m_bTimeSync ? 1 : 0;
        SetField(info.szServerIP, m_ctrlServerAddress->GetAddressText());
        long serverPort = 0;
        // Unlike the device port, 0 is not accepted here: an empty, zero or out-of-range entry
        // falls back to the default server port.
        m_nServerPort = m_editServerPort->GetValue().ToLong(&serverPort) && serverPort > 0 && serverPort <= 65535
                            ? static_cast<int>(serverPort)
                            : kDefaultServerPort;
        info.nServerPort = static_cast<uint32_t>(m_nServerPort);
        // The flag's value depends on the way the settings are sent, so it cannot simply be 1 for
        // both.
        info.bServerUse = udp ? kServerUseUdp : kServerUseSection;
    }

    bool written = false;
    if (udp) {
        DeviceListItem device = FoundDeviceRecord(*result);
        int code;
        {
            // Limited to the call, so the wait cursor is gone before a failure is shown.
            wxBusyCursor wait;
            code = OSTREL_CALL(Deploy, WriteConfigUDPToDevice, &device, result->szIPAddress, &m_udpConfig);
        }
        if (code < 0)
            ostrel::ui::MessageBox(FailureText(IDS_FAIL_TO_WRITE, *result, code), wxOK | wxICON_EXCLAMATION, this);
        written = code >= 0;
    } else {
        const int code = WriteByConnection(result);
        if (code < 0)
            ostrel::ui::MessageBox(FailureText(IDS_FAIL_TO_WRITE, *result, code), wxOK | wxICON_EXCLAMATION, this);
        // Only 0 counts as written. A negative code has been reported just above, and 1, the
        // device not reached, ends without a message.
        written = code == 0;
    }
    // Remembered even when the write failed, so the typed address is not lost.
    m_strServerAddress = m_ctrlServerAddress->GetAddressText();
    if (!written)
        return;
    // The device restarts with its new settings: it is searched again, not
    // registered in this run; only now does its kind say where it went.
    result->nModified = kResultModified;
    if (IFrameServices* frame = GetFrameServices())
        frame->ShowMessageDlgByID(IDS_WRITING_SUCCESS, 2000);
    // The server goes first: an Orvex device now sent to the server gets SEARCH_KIND_SERVER, not
    // the changed kind of its family.
    if (m_bServer)
        result->nKind = SEARCH_KIND_SERVER;
    else if (FamilyOf(result->nModel) == Family::Orvex)
        result->nKind = SEARCH_KIND_CHANGED_ORVX;
    else if (IsModule(result->nModel))
        result->nKind = SEARCH_KIND_CHANGED_IO;
    else
        result->nKind = SEARCH_KIND_CHANGED;
}

void CDeviceSearchWizardPage3::OnSystemInfo()
{
    DeviceSearchResult* result = SelectedResult();
    if (!result)
        return;
    // Modal, so the selected result stays in use until the dialog closes; ShowModal returns only
    // then.
    CDeviceSystemInfo dialog(this, *result);
    dialog.ShowModal();
}
