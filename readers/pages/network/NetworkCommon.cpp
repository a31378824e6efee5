// What both generations of the Network page share: the model rules, the
// choice tables, the address texts and the server's copy after a write.

#include <arpa/inet.h>

#include <cstring>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/LocalHost.h"
#include "app/core/ManagerHub.h"
#include "app/records/AdminRecords.h"
#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "app/records/TreeItemData.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/network/NetworkPages.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

namespace ostrel::readers::network {
namespace {

// RegisterNetworkPages searches this table before kSecondGeneration, so a model listed in both
// would get CNetworkPageA.
constexpr FirstGenerationRule kFirstGeneration[] = {
    {MODEL_ORVEX, true, false, false},
    {MODEL_RUNDO, false, true, false},
    {MODEL_SELKA, true, false, true},
    {MODEL_WENLO, false, true, false},
    {MODEL_YARROW, false, true, false},
};

constexpr SecondGenerationRule kSecondGeneration[] = {
    // model       KVO    wlan   group  usb    memory excl.  ssl fixed mode           control on
    {MODEL_KAVIO, true, false, true, true, false, false, 1, RS485_PC_CONNECTION, true},
    {MODEL_LUNET, false, true, true, true, true, true, 0, RS485_SLAVE, false},
    {MODEL_TARVO, false, true, true, true, false, false, 2, RS485_SLAVE, false},
    {MODEL_VIMRA, false, true, true, true, true, true, 0, RS485_SLAVE, false},
    {MODEL_ULVAN, false, false, false, false, false, false, 2, RS485_SLAVE, false},
};

// The values here are indexes, 0 for 115200, whereas kBaudRates below holds the rates themselves;
// the two lists cannot stand in for each other.
constexpr ChoiceEntry kBaudIndex[] = {{0, "115200"}, {1, "57600"}, {2, "38400"}, {3, "19200"}, {4, "9600"}};
// "PC Connection" must stay last: RS485ModeChoices leaves it out by taking the first three rows.
constexpr ChoiceEntry kModeWithPC[] = {{RS485_DISABLE, "Disable"},
                                       {RS485_HOST, "Host"},
                                       {RS485_SLAVE, "Slave"},
                                       {RS485_PC_CONNECTION, "PC Connection"}};
// "Wireless LAN" must stay last, because LanTypeChoices drops it by taking two rows.
constexpr ChoiceEntry kLanType[] = {{0, "Disable"}, {1, "Ethernet"}, {2, "Wireless LAN"}};
constexpr ChoiceEntry kPresets[] = {{0, "Preset #1"}, {1, "Preset #2"}, {2, "Preset #3"}, {3, "Preset #4"}};
constexpr ChoiceEntry kMaxConn[] = {{1, "1"}, {4, "4"}, {8, "8"}, {16, "16"}};
// "Not Use" must stay first, because BaudRateChoices skips it with subspan(1).
constexpr ChoiceEntry kBaudRates[] = {{0, "Not Use"},   {115200, "115200"}, {57600, "57600"},
                                      {38400, "38400"}, {19200, "19200"},   {9600, "9600"}};

} // namespace

std::span<const ChoiceEntry> BaudIndexChoices()
{
    return kBaudIndex;
}

std::span<const ChoiceEntry> RS485ModeChoices(bool withPCConnection)
{
    return std::span<const ChoiceEntry>(kModeWithPC).first(withPCConnection ? 4 : 3);
}

std::span<const ChoiceEntry> LanTypeChoices(bool wireless)
{
    return std::span<const ChoiceEntry>(kLanType).first(wireless ? 3 : 2);
}

std::span<const ChoiceEntry> WlanPresetChoices()
{
    return kPresets;
}

std::span<const ChoiceEntry> MaxConnectionChoices()
{
    return kMaxConn;
}

std::span<const ChoiceEntry> BaudRateChoices(bool withNotUse)
{
    return withNotUse ? std::span<const ChoiceEntry>(kBaudRates) : std::span<const ChoiceEntry>(kBaudRates).subspan(1);
}

// The pointer is into a static table and stays valid for the whole run; null means the model has
// no row here.
const FirstGenerationRule* FindFirstGenerationRule(uint32_t model)
{
    for (const FirstGenerationRule& rule : kFirstGeneration)
        if (rule.model == model)
            return &rule;
    return nullptr;
}

const SecondGenerationRule* FindSecondGenerationRule(uint32_t model)
{
    for (const SecondGenerationRule& rule : kSecondGeneration)
        if (rule.model == model)
            return &rule;
    return nullptr;
}

bool IsIPv4Text(const std::string& text)
{
    in_addr address{};
    // inet_pton returns 1 only for four full decimal parts, so "10.0.0" and an empty text are both
    // refused.
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

std::string AddressOf(const char (&field)[32])
{
    std::string text(RecordTextOf(field));
    // A text that is not an IPv4 address becomes empty, so the server's copy gets either a valid
    // address or none.
    return IsIPv4Text(text) ? text : std::string();
}

// Works in two stages: it first lays the written settings over the server's copy and saves it,
// then, only if the use of the server changed, switches who connects to the reader. It returns
// false at the first failure. serverUsed changes only after both saves have succeeded, so a
// repeated call tries the switch again.
bool SyncNetworkToServer(wxWindow* parent, uint32_t nDeviceID, const NetworkInfo& written, uint32_t nRS485Mode,
                         bool& serverUsed, bool treeAtRoot)
{
    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device)
        return false;
    ReaderNetworkInfoUpdate update{};
    // A reference into the update record: filling `copy` fills what UpdateReaderNetworkInfo sends.
    ReaderNetworkInfo& copy = update.info;
    if (!Succeeded(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, nDeviceID, &copy))) {
        ShowServerReceiveFailure(parent);
        return false;
    }
    // What the reader now holds; every other byte goes back as the server gave it.
    const std::string address = AddressOf(written.szIPAddress);
    copy.nPort = written.nPort;
    copy.nDHCP = written.bDHCP ? 1 : 0;
    CopyRecordText(copy.szIPAddress, address);
    CopyRecordText(copy.szGateway, AddressOf(written.szGateway));
    CopyRecordText(copy.szSubnet, AddressOf(written.szSubnet));
    CopyRecordText(copy.szServerIP, AddressOf(written.szServerIP));
    copy.nRS485Mode = nRS485Mode;
    // Without a signed-in admin record or a local host entry, the matching text stays empty and
    // the update still goes out.
    if (const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get())
        CopyRecordText(update.szAdminID, RecordTextOf(admin->szAdminID));
    if (auto host = GetLocalHostEntry())
        CopyRecordText(update.szPCAddress, host->FirstAddressText());
    if (!Succeeded(OSTREL_CALL(Fleet, UpdateReaderNetworkInfo, nDeviceID, &update))) {
        ShowServerSaveFailure(parent);
        return false;
    }

    const bool useServer = written.bServerUse != 0;
    // serverUsed holds the state before the write. If it is true and bServerUse is 1, nothing
    // switches, and the connection, device entry and tree selection stay as they are.
    if (useServer == serverUsed)
        return true;
    // The reader now connects to the server itself, or the console to it again.
    DeviceBasicInfo basic{};
    basic.nDeviceID = nDeviceID;
    basic.nHostID = 0;
    basic.bServer = useServer ? 1 : 0;
    // Saved before the connection is touched, so a failure here leaves the socket and the local
    // reader list alone.
    if (!Succeeded(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, nDeviceID, 1, &basic))) {
        ShowServerSaveFailure(parent);
        return false;
    }
    if (useServer) {
        OSTREL_CALL(Deploy, CloseFromDeviceSocket, device);
        RemoveLocalReader(nDeviceID);
    } else {
        AddLocalReader(nDeviceID);
    }
    serverUsed = useServer;
    // bDirect is the inverse of server use; SyncTargetNetworkToServer derives a target's state
    // back from it.
    device->bDirect = useServer ? 0 : 1;
    CopyRecordText(device->szIPAddress, address);
    device->nPort = written.nPort;

    if (CMainFrame* frame = GetMainFrame())
        if (CPSMainTreeCtrl* tree = frame->GetActiveTreeCtrl()) {
            TreeItemData record{};
            record.nType = TREE_DEVICE_ROOT;
            record.nItemID = treeAtRoot ? 0 : nDeviceID;
            tree->SelectTreeItemData(&record);
        }
    return true;
}

// Rebuilds what the target should now hold from the transferred settings and the server's own
// copy, then hands it to SyncNetworkToServer. Nothing is returned: a failure is shown to the
// operator, and an unknown target is passed over silently.
void SyncTargetNetworkToServer(wxWindow* parent, uint32_t nTargetID, const NetworkInfo& transferred,
                               uint32_t nRS485Mode, bool treeAtRoot)
{
    const DeviceListItem* target = TheApp().FindDevice(nTargetID);
    if (!target)
        return;
    ReaderNetworkInfo copy{};
    if (!Succeeded(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, nTargetID, &copy))) {
        ShowServerReceiveFailure(parent);
        return;
    }
    // The target took the DHCP, port, gateway, subnet and serial section and
    // kept its address and server settings.
    NetworkInfo written{};
    written.bDHCP = transferred.bDHCP;
    written.nPort = transferred.nPort;
    // Taken from the server's copy, not left empty, because SyncNetworkToServer overwrites the
    // address and server address with what it is given and would blank them.
    CopyRecordText(written.szIPAddress, RecordTextOf(copy.szIPAddress));
    std::memcpy(written.szGateway, transferred.szGateway, sizeof written.szGateway);
    std::memcpy(written.szSubnet, transferred.szSubnet, sizeof written.szSubnet);
    CopyRecordText(written.szServerIP, RecordTextOf(copy.szServerIP));
    // Skips the save when nothing would change. The address and server address are not compared,
    // as they came from this same copy. Gateway and subnet go through AddressOf because that is
    // the form a save stores: an invalid gateway compares as empty.
    if (copy.nPort == written.nPort && copy.nDHCP == written.bDHCP &&
        RecordTextOf(copy.szGateway) == AddressOf(written.szGateway) &&
        RecordTextOf(copy.szSubnet) == AddressOf(written.szSubnet) && copy.nRS485Mode == nRS485Mode)
        return;
    // The target's use of the server did not change: no switch follows.
    bool serverUsed = target->bDirect == 0;
    // Both values come from bDirect: 0 gives serverUsed true and bServerUse 1, which
    // SyncNetworkToServer finds equal, so it returns before the switch.
    written.bServerUse = serverUsed ? 1 : 0;
    SyncNetworkToServer(parent, nTargetID, written, nRS485Mode, serverUsed, treeAtRoot);
}

void RegisterNetworkPages()
{
    // The model is looked up when a page is made, so one registration serves both generations; a
    // model in neither table gets null.
    RegisterReaderPage(kKindNetwork, [](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        const uint32_t model = container.GetModel().model;
        if (const FirstGenerationRule* rule = FindFirstGenerationRule(model))
            return new CNetworkPageA(parent, container, *rule);
        if (const SecondGenerationRule* rule = FindSecondGenerationRule(model))
            return new CNetworkPageB(parent, container, *rule);
        return nullptr;
    });
}

} // namespace ostrel::readers::network
