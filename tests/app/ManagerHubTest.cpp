/*
 * Tests the hub that loads the manager libraries from a folder and looks up their operations by
 * name, and the two gate functions that switch reader control through it. MakeHub installs the hub
 * with SetManagerHub, which is how the gates find it, since they take no hub argument; its
 * messages collect in a vector the tests inspect. The simulator stands in for the readers: it
 * scripts failures, counts calls and holds the control state. A gate also needs the open store to
 * reach a reader.
 */
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using ostrel::test::BinDir;
using ostrel::test::TempDir;

namespace {

// A hub over the built libraries, its messages recorded.
struct HubFixture : ::testing::Test {
    // Declared before the hub so that it is destroyed after it: the hub's callback writes into
    // this vector through the captured this pointer.
    std::vector<std::string> messages;
    std::unique_ptr<CManagerHub> hub;
    ostrel::test::ScopedStore store;

    void MakeHub(const fs::path& folder)
    {
        hub = std::make_unique<CManagerHub>(folder.string(), [this](const std::string& t) { messages.push_back(t); });
        SetManagerHub(hub.get());
        hub->LoadLibraries();
    }
    void SetUp() override
    {
        ASSERT_EQ(ostrel::store::Store::Open(store.DatabasePath()), 0);
        ostrel::sim::Reset();
    }
    void TearDown() override
    {
        // The global pointer is cleared before the hub is destroyed, or it would be left pointing
        // at freed memory.
        SetManagerHub(nullptr);
        hub.reset();
        ostrel::store::Store::Close();
        ostrel::sim::Reset();
    }
};

TEST_F(HubFixture, LoadsAllNineLibrariesFromTheProgramFolder)
{
    MakeHub(BinDir());
    // front() is evaluated only when the check fails, so it does not run on an empty vector.
    EXPECT_TRUE(messages.empty()) << messages.front();
    for (int i = 0; i < CManagerHub::LibraryCount; ++i)
        EXPECT_TRUE(hub->IsLoaded(static_cast<CManagerHub::Library>(i))) << CManagerHub::LibraryFile(static_cast<CManagerHub::Library>(i));
}

TEST_F(HubFixture, MissingToolsLibraryIsReportedAndEveryLookupOfItsOperationFails)
{
    TempDir folder;
    for (const auto& entry : fs::directory_iterator(BinDir())) {
        auto name = entry.path().filename().string();
        if (name.starts_with("lib") && name.ends_with(".so") && name != "libKitbag.so")
            fs::copy_file(entry.path(), folder.Path() / name);
    }
    MakeHub(folder.Path());
    ASSERT_EQ(messages, std::vector<std::string>{"ERROR - Loadlibary.. : libKitbag.so"});
    EXPECT_TRUE(hub->IsLoaded(CManagerHub::Optic)); // loading went on past the missing one

    messages.clear();
    EXPECT_EQ(hub->GetSendToMailProc(), nullptr);
    EXPECT_EQ(hub->GetSendToMailProc(), nullptr);
    EXPECT_EQ(messages, (std::vector<std::string>{"Not Founded - SendToMail()\n", "Not Founded - SendToMail()\n"}));
}

TEST_F(HubFixture, MissingAuthenticationLibraryIsReportedWithTheLoadersText)
{
    TempDir empty;
    MakeHub(empty.Path());
    ASSERT_FALSE(messages.empty());
    // Searching backwards from position 0 can match at index 0 alone, so this is a test for a
    // prefix. What follows it is the loader's own wording, which the test leaves open.
    EXPECT_EQ(messages.front().rfind((empty.Path() / "libBastion.so").string() + ", GetLastError ", 0), 0u);
    EXPECT_EQ(messages[1], "ERROR - Loadlibary.. : libRoster.so "); // the user library's text ends with a blank
    EXPECT_EQ(messages.size(), 9u);
}

TEST_F(HubFixture, UnknownOperationCountsAsFailedCall)
{
    MakeHub(BinDir());
    int result = hub->Call<int (*)()>(CManagerHub::Fleet, "NoSuchOperation");
    EXPECT_EQ(result, kOperationNotFound);
    EXPECT_EQ(messages, std::vector<std::string>{"Not Founded - NoSuchOperation()\n"});
}

DeviceListItem Device(uint32_t id, uint32_t model)
{
    DeviceListItem item{};
    item.nDeviceID = id;
    item.nModel = model;
    return item;
}

TEST_F(HubFixture, ControlGateSkipsModelsThatNeedNone)
{
    MakeHub(BinDir());
    struct Case {
        uint32_t model;
        int skipNewer;
        bool called;
    };
    const Case cases[] = {
        {MODEL_ORVEX, 0, false}, {MODEL_WENLO, 0, false}, {MODEL_YARROW, 0, false}, {MODEL_RUNDO, 0, false},
        {MODEL_TARVO, 1, false}, {MODEL_ULVAN, 1, false}, {MODEL_LUNET, 1, false}, {MODEL_VIMRA, 1, false},
        {MODEL_TARVO, 0, true},  {MODEL_VIMRA, 0, true},  {MODEL_KAVIO, 1, true},  {MODEL_SELKA, 0, true},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        // A skipped and a switched reader both return 0, so the call count is what tells them
        // apart; the reset keeps the calls of earlier cases out of it.
        ostrel::sim::Reset();
        ASSERT_EQ(ostrel::sim::AddReader(id, c.model, "r", "10.0.0.1", true), 0);
        DeviceListItem device = Device(id++, c.model);
        EXPECT_EQ(EnableDeviceControl(&device, 0, c.skipNewer), 0) << "model " << c.model;
        EXPECT_EQ(ostrel::sim::CallCount("ExecuteEnableControlToDevice"), c.called ? 1 : 0) << "model " << c.model;
        if (c.called) {
            EXPECT_EQ(ostrel::sim::GetControl(device.nDeviceID), 0);
        }
    }
    EXPECT_EQ(EnableDeviceControl(nullptr, 0, 0), 0);
}

TEST_F(HubFixture, ControlGateRetriesOnceAfterFiftyMilliseconds)
{
    MakeHub(BinDir());
    ASSERT_EQ(ostrel::sim::AddReader(7, MODEL_KAVIO, "door", "10.0.0.7", true), 0);
    DeviceListItem device = Device(7, MODEL_KAVIO);

    ostrel::sim::FailNext("ExecuteEnableControlToDevice", -402, 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(EnableDeviceControl(&device, 0), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(ostrel::sim::CallCount("ExecuteEnableControlToDevice"), 2);

    // The two failures are used up in the order given: -402 on the first try, -105 on the retry.
    ostrel::sim::FailNext("ExecuteEnableControlToDevice", -402, 1);
    ostrel::sim::FailNext("ExecuteEnableControlToDevice", -105, 1);
    EXPECT_EQ(EnableDeviceControl(&device, 1), -105); // the second result is returned
}

TEST_F(HubFixture, ListGateSkipsOrvexAndStopsAtTheFirstDeviceThatFailsTwice)
{
    MakeHub(BinDir());
    CObLinkedList devices;
    const uint32_t models[] = {MODEL_ORVEX, MODEL_TARVO, MODEL_KAVIO, MODEL_LUNET};
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(ostrel::sim::AddReader(10 + i, models[i], "r", "10.0.0.2", true), 0);
        AddRecordCopy(devices, Device(10 + i, models[i]));
    }
    devices.AddTail(nullptr); // an empty item is skipped

    EXPECT_EQ(EnableDeviceListControl(&devices, 0), 0);
    // Four devices less the Orvex. The Tarvo and the Lunet count too, though EnableDeviceControl
    // skips them when its third argument is 1.
    EXPECT_EQ(ostrel::sim::CallCount("ExecuteEnableControlToDevice"), 3);
    EXPECT_EQ(ostrel::sim::GetControl(11), 0);
    EXPECT_EQ(ostrel::sim::GetControl(13), 0);
    EXPECT_EQ(ostrel::sim::GetControl(10), 1); // the Orvex was never switched

    ostrel::sim::Reset();
    // Two failures for device 12 use up both the first try and the retry; a single one would be
    // hidden by the retry.
    ostrel::sim::FailNext("ExecuteEnableControlToDevice", -401, 2, 12);
    EXPECT_EQ(EnableDeviceListControl(&devices, 1), -401);
    EXPECT_EQ(ostrel::sim::GetControl(13), 0); // the walk stopped before the Lunet
}

TEST_F(HubFixture, UnknownReaderAndClosedStoreGiveTheirCodes)
{
    MakeHub(BinDir());
    // The reader is not added to the simulator. The model must be one the gate does not skip,
    // since a skipped model gives 0 before any lookup could fail.
    DeviceListItem device = Device(999, MODEL_KAVIO);
    EXPECT_EQ(EnableDeviceControl(&device, 0), -401);
    ostrel::store::Store::Close();
    EXPECT_EQ(EnableDeviceControl(&device, 0), ostrel::store::kNotConnected);
}

} // namespace
