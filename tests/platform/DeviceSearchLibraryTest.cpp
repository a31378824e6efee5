// The installation and device libraries' device operations over a fresh store
// and the simulated readers on its network: search, connections and their
// status reports from the library's thread, registration and removal, the
// readers' network settings, identity and clock, and the custom levels.

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// The readers a fresh store finds on its network.
constexpr uint32_t kKavio = kDeviceIdMarkerBits | 1001;
constexpr uint32_t kOrvex = kDeviceIdMarkerBits | 1002;
constexpr uint32_t kWenlo = kDeviceIdMarkerBits | 1003;
constexpr uint32_t kTarvo = kDeviceIdMarkerBits | 1004;
// LAN searches below list the other four readers and leave this one out; only the USB search
// returns it.
constexpr uint32_t kLunetUsb = kDeviceIdMarkerBits | 1005;

// What the library's callbacks heard, and on which thread.
struct Heard {
    // Guards the two vectors and the flag, which the callbacks write from the library's thread
    // while a test waits or reads.
    std::mutex mutex;
    std::condition_variable changed;
    // One entry per callback call, so a target where nothing answers still adds an empty vector.
    // That is what lets Search count answers instead of results.
    std::vector<std::vector<DeviceSearchResult>> calls;
    std::vector<std::pair<uint32_t, int>> statuses;
    // Sticky: one callback on the caller's thread leaves it true for the rest of the test.
    bool onCallerThread = false;
    // Taken when the fixture is constructed, which happens on the thread that runs the test body.
    std::thread::id caller = std::this_thread::get_id();

    // Runs the predicate with the mutex held, so it may read the vectors directly. The caller must
    // not hold the mutex already. Returns false if the predicate is still false after five
    // seconds, so a lost callback fails the test instead of hanging it.
    template <class Done>
    bool Wait(Done done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), done);
    }
};
// The callbacks are plain functions with no context argument, so they reach the running test's
// record through this pointer. It must be set before any operation that takes a callback.
Heard* g_heard = nullptr;

void OnSearch(DeviceSearchResult* results, int count)
{
    std::lock_guard lock(g_heard->mutex);
    g_heard->onCallerThread |= std::this_thread::get_id() == g_heard->caller;
    // Copies the results during the call, so nothing here depends on how long the library keeps
    // its array. A count of 0 adds an empty entry.
    g_heard->calls.emplace_back(results, results + count);
    g_heard->changed.notify_all();
}

void OnStatus(DeviceListItem* device, int status)
{
    std::lock_guard lock(g_heard->mutex);
    g_heard->onCallerThread |= std::this_thread::get_id() == g_heard->caller;
    // Keeps the ID and not the pointer, for the same reason as in OnSearch. The order of entries
    // is the order of the reports, which the tests compare exactly.
    g_heard->statuses.emplace_back(device->nDeviceID, status);
    g_heard->changed.notify_all();
}

DeviceSearchTarget Target(uint32_t kind, const char* address = "", uint32_t port = 0)
{
    // Zeroes everything first, so a search target carries no device ID or model unless a test sets
    // them afterwards, as the connection by address does.
    DeviceSearchTarget target{};
    target.nKind = kind;
    CopyRecordText(target.szAddress, address);
    target.nPort = port;
    return target;
}

// With direct set, a status query depends on this PC's own connection to the device; without it,
// the server's reach counts. The connection test queries the same Wenlo both ways.
DeviceListItem Record(uint32_t id, uint32_t model, bool direct = true)
{
    DeviceListItem device{};
    device.nDeviceID = id;
    device.nModel = model;
    device.bDirect = direct ? 1 : 0;
    return device;
}

// Joins the library setup of the base fixture with the callback record. Search and Registered turn
// the libraries' linked lists into plain vectors, so that tests can compare whole results at once.
struct DeviceLibraries : ManagerLibraries {
    Heard heard;
    void SetUp() override
    {
        ManagerLibraries::SetUp();
        g_heard = &heard;
    }
    void TearDown() override
    {
        // The library's thread goes with the library.
        ManagerLibraries::TearDown();
        // Cleared last, because a callback still running while the library shuts down would
        // otherwise dereference null.
        g_heard = nullptr;
    }

    // Searches and waits for every target's answer: the IDs found per target.
    std::vector<std::vector<uint32_t>> Search(int mode, std::initializer_list<DeviceSearchTarget> targets,
                                              DeviceListItem* host = nullptr)
    {
        CObLinkedList list;
        for (const DeviceSearchTarget& target : targets)
            AddRecordCopy(list, target);
        EXPECT_EQ(OSTREL_CALL(Deploy, SelectSearchDeviceList, mode, host, &list, &OnSearch), 0);
        // One callback is expected per target, so the wait ends when their number matches. EXPECT
        // is used because ASSERT cannot return from a function with a result; after a timeout the
        // caller gets whatever arrived.
        EXPECT_TRUE(heard.Wait([&] { return heard.calls.size() >= targets.size(); }));
        std::vector<std::vector<uint32_t>> ids;
        // Wait has released its lock by now, so it is taken again for reading and clearing.
        std::lock_guard lock(heard.mutex);
        for (const auto& call : heard.calls) {
            ids.emplace_back();
            for (const DeviceSearchResult& result : call)
                ids.back().push_back(result.nDeviceID);
        }
        // The next search in the same test must count its answers from zero, or its wait would be
        // satisfied by old ones.
        heard.calls.clear();
        return ids;
    }

    std::vector<DeviceListItem> Registered()
    {
        CObLinkedList devices;
        // A negative return is an error code; zero or more is accepted, so an empty store passes
        // too.
        EXPECT_GE(OSTREL_CALL(Deploy, SelectDeviceList, &devices), 0);
        // Holds copies of the records, so the result stays valid after the local list is gone.
        std::vector<DeviceListItem> all;
        for (const DeviceListItem* device : devices.Items<DeviceListItem>())
            all.push_back(*device);
        return all;
    }

    // For a module, id is its slot number and host the device ID of the reader it hangs on. A host
    // of 0 means the device stands by itself.
    static DeviceBasicInfo Registration(uint32_t id, uint32_t model, const char* name, uint32_t host = 0)
    {
        DeviceBasicInfo info{};
        info.nDeviceID = id;
        info.nModel = model;
        CopyRecordText(info.szName, name);
        info.nHostID = host;
        return info;
    }
};

TEST_F(DeviceLibraries, SearchAnswersOncePerTargetFromItsOwnThreadWithWhatAnswersThere)
{
    SeedDevice(500, MODEL_KAVIO, "registered one"); // registered readers answer too; the console drops them
    ASSERT_EQ(sim::AddReader(kDeviceIdMarkerBits | 77, MODEL_TARVO, "", "192.168.1.104", false), 0); // same address
    ASSERT_EQ(sim::SetConnected(kDeviceIdMarkerBits | 77, false), 0); // but switched off
    const auto ids = Search(SEARCH_MODE_LAN, {Target(SEARCH_KIND_UDP), Target(SEARCH_KIND_TCP, "192.168.1.102", 1471),
                                              Target(SEARCH_KIND_TCP, "192.168.1.102", 1470),
                                              Target(SEARCH_KIND_TCP, "192.168.1.104", 1470),
                                              Target(SEARCH_KIND_TCP, "10.9.9.9", 1471)});
    ASSERT_EQ(ids.size(), 5u);
    // The UDP target names no address and collects all connected network readers in one answer.
    // The registered 500 comes first; 77 is absent because it is switched off.
    EXPECT_EQ(ids[0], (std::vector<uint32_t>{500, kKavio, kOrvex, kWenlo, kTarvo}));
    EXPECT_EQ(ids[1], std::vector<uint32_t>{kOrvex});
    EXPECT_TRUE(ids[2].empty()) << "an Orvex answers at 1471 only";
    // Two readers share this address, and only the connected one answers.
    EXPECT_EQ(ids[3], std::vector<uint32_t>{kTarvo});
    EXPECT_TRUE(ids[4].empty());
    EXPECT_FALSE(heard.onCallerThread);
}

TEST_F(DeviceLibraries, SearchOfSerialPortsUsbAndTheLineBehindAHost)
{
    ASSERT_EQ(sim::AddReader(kDeviceIdMarkerBits | 31, MODEL_YARROW, "", "COM3", false), 0);
    ASSERT_EQ(sim::SetReaderConnType(kDeviceIdMarkerBits | 31, CONN_RS232), 0);
    ASSERT_EQ(sim::AddReader(kDeviceIdMarkerBits | 32, MODEL_ORVEX, "", "COM12", false), 0);
    ASSERT_EQ(sim::SetReaderConnType(kDeviceIdMarkerBits | 32, CONN_RS232), 0);
    // A slave reader on the Kavio's line, beside the fresh store's module in slot 1.
    ASSERT_EQ(sim::AddReader(kDeviceIdMarkerBits | 33, MODEL_WENLO, "", "", false), 0);
    ASSERT_EQ(sim::SetReaderConnType(kDeviceIdMarkerBits | 33, CONN_RS485), 0);
    ASSERT_EQ(sim::SetReaderLine(kDeviceIdMarkerBits | 33, kKavio), 0);

    // An empty address searches every serial port, and both finds arrive in a single answer
    // because there was a single target. Naming COM12 in the next search narrows it to that port.
    EXPECT_EQ(Search(SEARCH_MODE_SERIAL, {Target(SEARCH_KIND_SERIAL, "", 115200)}),
              (std::vector<std::vector<uint32_t>>{{kDeviceIdMarkerBits | 31, kDeviceIdMarkerBits | 32}}));
    EXPECT_EQ(Search(SEARCH_MODE_SERIAL, {Target(SEARCH_KIND_SERIAL, "COM12", 115200)}),
              (std::vector<std::vector<uint32_t>>{{kDeviceIdMarkerBits | 32}}));
    // Passing a host moves the search from the PC's own ports to the line behind that reader. COM3
    // and COM12 drop out; the slave reader 33 and the module in slot 1 appear.
    DeviceListItem host = Record(kKavio, MODEL_KAVIO);
    EXPECT_EQ(Search(SEARCH_MODE_SERIAL, {Target(SEARCH_KIND_SERIAL, "", 115200)}, &host),
              (std::vector<std::vector<uint32_t>>{{kDeviceIdMarkerBits | 33, 1u}}))
        << "a module answers with its slot";
    // The virtual USB search after this one still calls back: its expected value is one empty
    // answer, not an absence of answers.
    EXPECT_EQ(Search(SEARCH_MODE_USB, {Target(SEARCH_KIND_USB)}), (std::vector<std::vector<uint32_t>>{{kLunetUsb}}));
    EXPECT_EQ(Search(SEARCH_MODE_VIRTUAL_USB, {Target(SEARCH_KIND_VIRTUAL_USB)}),
              (std::vector<std::vector<uint32_t>>{{}}));
}

TEST_F(DeviceLibraries, ASearchThatCannotStartAnswersNothing)
{
    CObLinkedList targets;
    AddRecordCopy(targets, Target(SEARCH_KIND_UDP));
    // 7 is not an accepted search mode, so the call fails before any target is tried.
    EXPECT_EQ(OSTREL_CALL(Deploy, SelectSearchDeviceList, 7, nullptr, &targets, &OnSearch), ostrel::store::kInvalidParam);
    // Makes the next call of the named operation return this code, although its arguments are
    // valid.
    sim::FailNext("SelectSearchDeviceList", -201);
    EXPECT_EQ(OSTREL_CALL(Deploy, SelectSearchDeviceList, SEARCH_MODE_LAN, nullptr, &targets, &OnSearch), -201);
    // Silence has no event to wait for, so the test allows time for a stray callback to arrive
    // before it checks that none did.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard lock(heard.mutex);
    EXPECT_TRUE(heard.calls.empty());
}

TEST_F(DeviceLibraries, RegistrationListsTheDeviceUnregisteringLeavesItFindable)
{
    DeviceBasicInfo info = Registration(kWenlo, MODEL_WENLO, "1003[192.168.1.103]");
    ASSERT_EQ(OSTREL_CALL(Deploy, InsertDeviceBasicInfo, &info), 0);
    EXPECT_EQ(OSTREL_CALL(Deploy, InsertDeviceBasicInfo, &info), -311) << "registered already";

    // Registering stores the device itself; how it is connected is a separate record, and the
    // listing below takes its connection type from it.
    ReaderNetworkInfoUpdate update{};
    ReaderNetworkInfo& network = update.info;
    network.nConnType = CONN_ETHERNET;
    network.nPort = 1471;
    CopyRecordText(network.szIPAddress, "192.168.1.103");
    CopyRecordText(update.szAdminID, "admin");
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateReaderNetworkInfo, kWenlo, &update), 0);
    ReaderNetworkInfo back{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, kWenlo, &back), 0);
    // Compares the whole record byte for byte, so a field altered or dropped in storage fails here
    // without being named.
    EXPECT_EQ(std::memcmp(&back, &network, sizeof back), 0);

    const auto listed = Registered();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].nDeviceID, kWenlo);
    EXPECT_STREQ(listed[0].szName, "1003[192.168.1.103]");
    EXPECT_STREQ(listed[0].szModel, "WNL-R") << "the reader's model string stays";
    EXPECT_EQ(listed[0].nConnType, CONN_ETHERNET);
    EXPECT_EQ(listed[0].bDirect, 1);
    EXPECT_EQ(listed[0].nStatus, -201) << "attached to a PC and not connected by this one";

    // Removal takes the device out of the list together with its network record, and a second
    // removal finds nothing. The reader is still on the network, so the search at the end finds it
    // again.
    ASSERT_EQ(OSTREL_CALL(Deploy, DeleteDeviceInfo, kWenlo, 4000), 0);
    EXPECT_TRUE(Registered().empty());
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, kWenlo, &back), ostrel::store::kNotFound);
    EXPECT_EQ(OSTREL_CALL(Deploy, DeleteDeviceInfo, kWenlo, 4000), ostrel::store::kNotFound);
    EXPECT_EQ(Search(SEARCH_MODE_LAN, {Target(SEARCH_KIND_TCP, "192.168.1.103", 1471)}),
              (std::vector<std::vector<uint32_t>>{{kWenlo}}));
}

TEST_F(DeviceLibraries, ModulesRegisterUnderTheirHostBySlotOnce)
{
    // The ID here is slot 1, not a device number. It is registered three times: refused without a
    // host, accepted once the host exists, then refused as a duplicate.
    DeviceBasicInfo module = Registration(1, MODEL_ZELK_IO, "NKA-ZQZLKIO-MOD[1]", kKavio);
    EXPECT_EQ(OSTREL_CALL(Deploy, InsertDeviceZelkIOInfo, &module), ostrel::store::kNotFound) << "host not registered";
    DeviceBasicInfo host = Registration(kKavio, MODEL_KAVIO, "1001[192.168.1.101]");
    ASSERT_EQ(OSTREL_CALL(Deploy, InsertDeviceBasicInfo, &host), 0);
    ASSERT_EQ(OSTREL_CALL(Deploy, InsertDeviceZelkIOInfo, &module), 0);
    EXPECT_EQ(OSTREL_CALL(Deploy, InsertDeviceZelkIOInfo, &module), -311);
    DeviceBasicInfo board = Registration(7, MODEL_MORVIO, "MorvIO[7]", kKavio);
    ASSERT_EQ(OSTREL_CALL(Deploy, InsertDeviceMorvIOInfo, &board), 0);
    // Slot limits depend on the module type: 4 is refused here, while the MorvIO board was just
    // accepted at 7.
    DeviceBasicInfo outOfSlots = Registration(4, MODEL_ZELK_IO, "NKA-ZQZLKIO-MOD[4]", kKavio);
    EXPECT_EQ(OSTREL_CALL(Deploy, InsertDeviceZelkIOInfo, &outOfSlots), ostrel::store::kInvalidParam);

    const auto listed = Registered();
    // The host, the module in slot 1 and the board in slot 7; the refused calls left no rows
    // behind.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].nDeviceID, kKavio) << "hosts first";
    // Registration never sets a connection type, so RS485 here comes from registering under a
    // host.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(listed[i].nParentID, kKavio);
        EXPECT_EQ(listed[i].nConnType, CONN_RS485);
    }
    EXPECT_STREQ(listed[1].szName, "NKA-ZQZLKIO-MOD[1]");
    EXPECT_STREQ(listed[2].szName, "MorvIO[7]");
}

TEST_F(DeviceLibraries, ConnectionReportsItsStatusFromTheLibraryThreadAtEveryChange)
{
    DeviceListItem wenlo = Record(kWenlo, MODEL_WENLO);
    EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, &wenlo), -201) << "no connection yet";
    ASSERT_EQ(OSTREL_CALL(Deploy, ConnectJobToDeviceSocket, &wenlo, &OnStatus), 0);
    // The connect call returns before its report is heard. Waiting after each change also keeps
    // the reports apart, so the exact sequence can be compared at the end.
    ASSERT_TRUE(heard.Wait([&] { return heard.statuses.size() >= 1; }));
    // The two ways of asking use different values for a working connection: the query returns 0,
    // the callback reports 100.
    EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, &wenlo), 0);

    ASSERT_EQ(sim::SetLocked(kWenlo, true), 0);
    ASSERT_TRUE(heard.Wait([&] { return heard.statuses.size() >= 2; }));
    // Switching the reader off while it is locked turns -313 into -201. Unlocking it afterwards
    // changes nothing for a reader that is off, so only one report is expected from these two
    // steps.
    ASSERT_EQ(sim::SetConnected(kWenlo, false), 0);
    ASSERT_EQ(sim::SetLocked(kWenlo, false), 0);
    ASSERT_TRUE(heard.Wait([&] { return heard.statuses.size() >= 3; }));
    EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, &wenlo), -201);
    // The close must come before the reader is switched on again, since that change would
    // otherwise be reported as a fourth status.
    ASSERT_EQ(OSTREL_CALL(Deploy, CloseFromDeviceSocket, &wenlo), 0);
    ASSERT_EQ(sim::SetConnected(kWenlo, true), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::lock_guard lock(heard.mutex);
    EXPECT_EQ(heard.statuses, (std::vector<std::pair<uint32_t, int>>{{kWenlo, 100}, {kWenlo, -313}, {kWenlo, -201}}))
        << "nothing after the close";
    EXPECT_FALSE(heard.onCallerThread);
    // The same reader with direct unset: the closed connection of this PC no longer matters to the
    // result.
    DeviceListItem server = Record(kWenlo, MODEL_WENLO, false);
    EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, &server), 0) << "the server reaches it";
}

TEST_F(DeviceLibraries, ConnectingByAddressReachesOnlyTheDeviceThere)
{
    // An Orvex answers at port 1471, so this first target is right in address, port, ID and model.
    // Each later step spoils one part of it.
    DeviceSearchTarget target = Target(SEARCH_KIND_TCP, "192.168.1.102", 1471);
    target.nDeviceID = kOrvex;
    target.nModel = MODEL_ORVEX;
    EXPECT_EQ(OSTREL_CALL(Deploy, ConnectToDeviceSocket, &target, &OnStatus), 0);
    target.nPort = 1470;
    EXPECT_EQ(OSTREL_CALL(Deploy, ConnectToDeviceSocket, &target, &OnStatus), -201);
    // This is the Kavio's address while the ID still names the Orvex, so the device asked for is
    // not there.
    CopyRecordText(target.szAddress, "192.168.1.101");
    target.nPort = 1471;
    EXPECT_EQ(OSTREL_CALL(Deploy, ConnectToDeviceSocket, &target, &OnStatus), -201);
    // An ID that belongs to no reader gets its own code, distinct from the -201 for a known reader
    // that is not at the address.
    target.nDeviceID = kDeviceIdMarkerBits | 4242;
    EXPECT_EQ(OSTREL_CALL(Deploy, ConnectToDeviceSocket, &target, &OnStatus), sim::kReaderNotFound);
}

TEST_F(DeviceLibraries, ServerReportsTheStatusOfItsDevicesOnceThenAtChanges)
{
    SeedDevice(600, MODEL_TARVO, "by the server");
    // Attached to a PC, so the server's callback must stay silent about it; the expected list
    // holds reports for 600 alone.
    SeedDevice(601, MODEL_KAVIO, "on a PC", 0, true);
    ASSERT_EQ(OSTREL_CALL(Deploy, SetServerDeviceStatusCallback, &OnStatus), 0);
    // The first report comes without any change: setting the callback is enough to hear the
    // current status, 100.
    ASSERT_TRUE(heard.Wait([&] { return heard.statuses.size() >= 1; }));
    ASSERT_EQ(sim::SetConnected(600, false), 0);
    ASSERT_TRUE(heard.Wait([&] { return heard.statuses.size() >= 2; }));
    // A null callback ends the reports, so switching 600 on again must go unheard.
    ASSERT_EQ(OSTREL_CALL(Deploy, SetServerDeviceStatusCallback, nullptr), 0);
    ASSERT_EQ(sim::SetConnected(600, true), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard lock(heard.mutex);
    EXPECT_EQ(heard.statuses, (std::vector<std::pair<uint32_t, int>>{{600, 100}, {600, -201}}));
}

TEST_F(DeviceLibraries, NetworkSettingsRoundTripByFamilyAndOverUdpWithTheirServerFlag)
{
    // The families' operations take different numbers of arguments. Lambdas without captures
    // convert to plain function pointers, which gives all of them one signature here; the extra
    // arguments are passed as null.
    struct Case {
        uint32_t id;
        uint32_t model;
        int (*select)(DeviceListItem*, NetworkInfo*);
        int (*update)(DeviceListItem*, NetworkInfo*);
        uint32_t factoryPort;
    };
    const Case cases[] = {
        {kKavio, MODEL_KAVIO,
         [](DeviceListItem* d, NetworkInfo* n) { return OSTREL_CALL(Fleet, SelectNetworkInfoFromKVO, d, n, nullptr, nullptr, nullptr); },
         [](DeviceListItem* d, NetworkInfo* n) { return OSTREL_CALL(Fleet, UpdateNetworkInfoToKVO, d, n, nullptr, nullptr, nullptr); },
         1470},
        {kOrvex, MODEL_ORVEX,
         [](DeviceListItem* d, NetworkInfo* n) { return OSTREL_CALL(Fleet, SelectNetworkInfoFromORVX, d, n, nullptr); },
         [](DeviceListItem* d, NetworkInfo* n) { return OSTREL_CALL(Fleet, UpdateNetworkInfoToORVX, d, n, nullptr); },
         1471},
        {kTarvo, MODEL_TARVO,
         [](DeviceListItem* d, NetworkInfo* n) { return OSTREL_CALL(Fleet, SelectNetworkInfoFromTRV, d, n, nullptr, nullptr, nullptr); },
         [](DeviceListItem* d, NetworkInfo* n) { return OSTREL_CALL(Fleet, UpdateNetworkInfoToTRV, d, n, nullptr, nullptr, nullptr); },
         1470},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        DeviceListItem device = Record(c.id, c.model);
        // Taken before anything is written, because the test later needs the old address to show
        // that nothing answers there any more.
        const std::string address = sim::ReaderAddress(c.id);
        NetworkInfo info{};
        ASSERT_EQ(c.select(&device, &info), 0);
        EXPECT_EQ(info.nPort, c.factoryPort);
        EXPECT_EQ(address, info.szIPAddress);
        EXPECT_STREQ(info.szSubnet, "255.255.255.0");

        info.bServerUse = 1;
        info.nServerPort = 1490;
        CopyRecordText(info.szServerIP, "10.1.1.1");
        ASSERT_EQ(c.update(&device, &info), 0);
        UdpNetworkConfig udp{};
        // Tells the call how large the buffer is. A length that does not fit the record is
        // refused, as the 203 further down shows.
        int length = sizeof udp;
        ASSERT_EQ(OSTREL_CALL(Deploy, ReadConfigUDPFromDevice, &device, address.c_str(), &udp, &length), 0);
        EXPECT_EQ(udp.net.bServerUse, kServerUseUdp) << "over UDP the device says 2";
        EXPECT_STREQ(udp.net.szServerIP, "10.1.1.1");

        // A new fixed address over UDP: the device answers there from now on.
        CopyRecordText(udp.net.szIPAddress, "10.20.30.40");
        ASSERT_EQ(OSTREL_CALL(Deploy, WriteConfigUDPToDevice, &device, address.c_str(), &udp), 0);
        EXPECT_EQ(OSTREL_CALL(Deploy, ReadConfigUDPFromDevice, &device, address.c_str(), &udp, &length), -201);
        NetworkInfo back{};
        // The family's own operation goes by the device record and needs no address, so it still
        // reaches the reader after the move. The server flag, written back in its UDP form, reads
        // in the section form again.
        ASSERT_EQ(c.select(&device, &back), 0);
        EXPECT_EQ(back.bServerUse, kServerUseSection);
        EXPECT_STREQ(back.szIPAddress, "10.20.30.40");
        length = 203;
        EXPECT_EQ(OSTREL_CALL(Deploy, ReadConfigUDPFromDevice, &device, "10.20.30.40", &udp, &length),
                  ostrel::store::kInvalidParam);
    }
    DeviceListItem kavio = Record(kKavio, MODEL_KAVIO);
    NetworkInfo info{};
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectNetworkInfoFromORVX, &kavio, &info, nullptr), sim::kNoSuchSection)
        << "another family's operation";
}

TEST_F(DeviceLibraries, SystemBlockComesInTheFormOfTheModelFamily)
{
    DeviceListItem kavio = Record(kKavio, MODEL_KAVIO);
    UdpSystemInfoShort shortInfo{};
    int length = sizeof shortInfo;
    ASSERT_EQ(OSTREL_CALL(Deploy, ReadConfigSysUDPFromDevice, &kavio, "192.168.1.101", &shortInfo, &length), 0);
    EXPECT_EQ(shortInfo.nDeviceID, kKavio);
    EXPECT_EQ(std::string(shortInfo.szMAC), sim::ReaderMac(kKavio));
    EXPECT_STREQ(shortInfo.szModel, "KVO-M");

    DeviceListItem orvex = Record(kOrvex, MODEL_ORVEX);
    UdpSystemInfoLong longInfo{};
    EXPECT_EQ(OSTREL_CALL(Deploy, ReadConfigSysUDPFromDevice, &orvex, "192.168.1.102", &longInfo, &length),
              ostrel::store::kInvalidParam)
        << "the short form's length for a long-form model";
    length = sizeof longInfo;
    ASSERT_EQ(OSTREL_CALL(Deploy, ReadConfigSysUDPFromDevice, &orvex, "192.168.1.102", &longInfo, &length), 0);
    EXPECT_EQ(longInfo.nDeviceID, kOrvex);
    // Three fixed bytes, then the low 24 bits of the ID, high byte first: 1002 is 0x3EA, so this
    // one ends in 03 ea. The short form above carries the address as text, the long form as raw
    // bytes.
    const uint8_t mac[6] = {0x00, 0x1b, 0x2c, (kOrvex >> 16) & 0xFF, (kOrvex >> 8) & 0xFF, kOrvex & 0xFF};
    EXPECT_EQ(std::memcmp(longInfo.mac, mac, 6), 0);
    EXPECT_STREQ(longInfo.szModel, "ORVX-MR");

    EXPECT_EQ(OSTREL_CALL(Deploy, ResetUDPToDevice, &orvex, "192.168.1.102"), 0);
    EXPECT_EQ(OSTREL_CALL(Deploy, ResetUDPToDevice, &orvex, "192.168.1.101"), -201) << "another device's address";
    EXPECT_EQ(sim::ReaderRestarts(kOrvex), 1);
}

TEST_F(DeviceLibraries, ReaderClockAndOwnRecordComeFromTheReader)
{
    DeviceListItem tarvo = Record(kTarvo, MODEL_TARVO);
    int now = 0;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectTimeFromDevice, &tarvo, &now), 0);
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateTimeToDevice, &tarvo, now - 3600), 0);
    int clock = 0;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectTimeFromDevice, &tarvo, &clock), 0);
    // The reader's clock keeps running between the calls, so up to two seconds of difference from
    // an hour back is allowed.
    EXPECT_NEAR(clock, now - 3600, 2);

    ReaderInfo info{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetReaderInfoFromDevice, &tarvo, &info), 0);
    EXPECT_EQ(info.nDeviceID, kTarvo);
    EXPECT_EQ(info.nModel, MODEL_TARVO);
    EXPECT_STREQ(info.szModel, "TRV-M");
    EXPECT_EQ(std::string(info.szMAC), sim::ReaderMac(kTarvo));
    EXPECT_STREQ(info.szFirmware, sim::ReaderFirmware(MODEL_TARVO));
    // A locked reader refuses to hand out its record with the same -313 that a connection reports
    // for it.
    ASSERT_EQ(sim::SetLocked(kTarvo, true), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, GetReaderInfoFromDevice, &tarvo, &info), -313);
}

TEST_F(DeviceLibraries, CustomLevelKeepsItsNameWhenItsRightsAreReplaced)
{
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  db.exec("INSERT INTO privilege_level(level_id, level_type, name, description)"
                          " VALUES (7, 5, 'Night shift', 'doors at night')");
                  return 0;
              }),
              0);
    CObLinkedList levels;
    // The return value is the number of levels: the row just inserted and four that a fresh store
    // already holds.
    ASSERT_EQ(OSTREL_CALL(Bastion, SelectPrivilegeList, &levels), 5);
    // Points into the levels list, so that list has to outlive the update below.
    PrivilegeLevelInfo* level = nullptr;
    for (PrivilegeLevelInfo* l : levels.Items<PrivilegeLevelInfo>())
        if (l->nLevelID == 7)
            level = l;
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->szName, "Night shift");

    CObLinkedList rights;
    PrivilegeInfo right{};
    right.nPermission = PERMISSION_ALL;
    right.nFeature = FEATURE_DEVICE;
    right.item.nItemID = kKavio;
    right.item.nType = TREE_DEVICE;
    AddRecordCopy(rights, right);
    ASSERT_EQ(OSTREL_CALL(Bastion, UpdatePrivilegeInfo, level, &rights), 0);
    CObLinkedList back;
    // Returns the number of rights, so 1 shows that the level now holds just the right that was
    // passed.
    ASSERT_EQ(OSTREL_CALL(Bastion, SelectPrivilegePermitInfo, 7, &back), 1);
    EXPECT_EQ(static_cast<PrivilegeInfo*>(back.GetHead()->pItem)->item.nItemID, kKavio);

    // A built-in level cannot be changed this way: the update answers as if no such level existed.
    PrivilegeLevelInfo builtIn{};
    builtIn.nLevelID = ADMIN_LEVEL_OPERATOR;
    EXPECT_EQ(OSTREL_CALL(Bastion, UpdatePrivilegeInfo, &builtIn, &rights), ostrel::store::kNotFound);
}

// Tests the parser alone, without the fixture, so no library or store is set up.
TEST(ReaderList, ParsesTheEntriesItCanAndSkipsTheRest)
{
    struct Case {
        const char* text;
        std::vector<std::pair<uint32_t, std::string>> readers; // ID and address
    };
    // An entry reads number:model@address, with commas between entries. The number must be from 1
    // to 16777215 and gets the marker bits added; usb and vusb leave the address empty. The last
    // case shows that a bad entry does not stop the ones after it.
    const Case cases[] = {
        {"2001:3@10.0.0.41", {{kDeviceIdMarkerBits | 2001, "10.0.0.41"}}},
        {"2001:3@10.0.0.41,2002:0@COM3,2003:6@usb,2004:4@vusb",
         {{kDeviceIdMarkerBits | 2001, "10.0.0.41"}, {kDeviceIdMarkerBits | 2002, "COM3"},
          {kDeviceIdMarkerBits | 2003, ""}, {kDeviceIdMarkerBits | 2004, ""}}},
        {"", {}},
        {",,,", {}},
        {"2001:3", {}},                // no address
        {"2001@10.0.0.1:3", {}},       // in the wrong order
        {"0:3@10.0.0.1", {}},          // no number
        {"16777216:3@10.0.0.1", {}},   // past 24 bits
        {"5:8@10.0.0.1", {}},          // a module
        {"5:12@10.0.0.1", {}},         // no such model
        {"5:3@10.0.0.256", {}},        // no address
        {"5:3@COM", {}},               // no port number
        {"5:3@COMx,6:1@10.1.1.1", {{kDeviceIdMarkerBits | 6, "10.1.1.1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Collected in the parser's order, so the comparison also checks that entries keep their
        // place in the text.
        std::vector<std::pair<uint32_t, std::string>> parsed;
        for (const sim::NetworkReader& reader : sim::ParseReaderList(c.text))
            parsed.emplace_back(reader.deviceId, reader.address);
        EXPECT_EQ(parsed, c.readers);
    }
}

} // namespace
