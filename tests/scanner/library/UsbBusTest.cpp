/*
 * Checks the simulated USB bus by itself, without a scanner on top: hotplug reports to a monitor
 * callback, enumeration by vendor, and transfers answered by a scripted module. The path that Plug
 * returns identifies a device from then on, for opening, unplugging and comparing reports. Reports
 * arrive on a thread other than the test's, so the monitor tests call WaitIdle before they look at
 * what was recorded.
 */
#include "platform/usb/SimulatedUsbBus.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace ostrel::usb;

namespace {

// Filled by the monitor callback on the bus's thread and read by the test's thread, hence the
// mutex around both vectors.
struct Seen {
    std::mutex mutex;
    std::vector<std::pair<HotplugEvent, std::string>> events;
    std::vector<std::thread::id> threads;
};

} // namespace

TEST(SimulatedUsbBus, ListsTheDevicesOfOneVendorInPlugOrderAndReportsChangesOnItsOwnThread)
{
    SimulatedUsbBus bus;
    Seen seen;
    ASSERT_TRUE(bus.StartMonitor([&](HotplugEvent event, const UsbDeviceInfo& info) {
        std::lock_guard<std::mutex> lock(seen.mutex);
        seen.events.emplace_back(event, info.path);
        seen.threads.push_back(std::this_thread::get_id());
    }));
    const std::string a = bus.Plug(0x1111, 1024, "A");
    const std::string other = bus.Plug(0x2222, 1, "Other vendor");
    const std::string b = bus.Plug(0x1111, 1030, "B");
    bus.WaitIdle();

    const auto devices = bus.Enumerate(0x1111);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].path, a);
    EXPECT_EQ(devices[0].productId, 1024);
    EXPECT_EQ(devices[0].friendlyName, "A");
    EXPECT_EQ(devices[1].path, b);

    EXPECT_TRUE(bus.Unplug(a));
    // The second unplug fails and adds no report, so the expected list holds a single Removal.
    EXPECT_FALSE(bus.Unplug(a));
    bus.WaitIdle();
    ASSERT_EQ(bus.Enumerate(0x1111).size(), 1u);

    std::lock_guard<std::mutex> lock(seen.mutex);
    // The monitor is not filtered by vendor as Enumerate is: the 0x2222 device is reported too.
    const std::vector<std::pair<HotplugEvent, std::string>> expected = {
        {HotplugEvent::Arrival, a}, {HotplugEvent::Arrival, other}, {HotplugEvent::Arrival, b}, {HotplugEvent::Removal, a}};
    EXPECT_EQ(seen.events, expected);
    for (const auto& id : seen.threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST(SimulatedUsbBus, ChangesWhileNobodyWatchesAreNotReportedLater)
{
    SimulatedUsbBus bus;
    bus.Plug(0x1111, 1, "early");
    int reports = 0;
    bus.StartMonitor([&](HotplugEvent, const UsbDeviceInfo&) { ++reports; });
    bus.WaitIdle();
    bus.StopMonitor();
    bus.Plug(0x1111, 2, "late");
    EXPECT_EQ(reports, 0);
}

TEST(SimulatedUsbBus, ScriptedModuleAnswersRequestsAndPipesUntilTheDeviceIsPulledOut)
{
    SimulatedUsbBus bus;
    auto module = std::make_shared<ScriptedModule>();
    module->Answer(201, {'S', 'N', '1'});
    module->QueueBulk(0x82, {1, 2, 3, 4});
    const std::string path = bus.Plug(0x1111, 1026, "WJ", module);

    auto device = bus.Open(path);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(bus.OpenCount(path), 1);
    uint8_t buffer[32] = {};
    EXPECT_EQ(device->ControlTransfer(kUsbVendorIn, 201, 2, 8, buffer, 32, 1000), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "SN1");
    EXPECT_EQ(device->ControlTransfer(kUsbVendorIn, 199, 2, 8, buffer, 2, 1000), kUsbError) << "no script for 199";
    uint8_t value = 1;
    EXPECT_EQ(device->ControlTransfer(kUsbVendorOut, 194, 1, 0, &value, 1, 1000), 1);
    EXPECT_EQ(device->BulkTransfer(0x82, buffer, 32, 10), 4);
    // The queue held one block of four bytes; once it is taken, a read times out instead of
    // returning 0.
    EXPECT_EQ(device->BulkTransfer(0x82, buffer, 32, 10), kUsbTimeout);

    const auto requests = module->Requests();
    // The log holds 201 and 194; the unanswered 199 is not in it, so index 1 is the write.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].request, 194);
    EXPECT_EQ(requests[1].data, std::vector<uint8_t>{1});

    bus.Unplug(path);
    // The open handle outlives the unplug and reports the loss, although the script still has an
    // answer for 201.
    EXPECT_EQ(device->ControlTransfer(kUsbVendorIn, 201, 2, 8, buffer, 32, 1000), kUsbNoDevice);
    EXPECT_EQ(device->BulkTransfer(0x82, buffer, 32, 10), kUsbNoDevice);
    EXPECT_EQ(bus.Open(path), nullptr);
}
