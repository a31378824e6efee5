// The maker's sensors in the scanner library: found at start in the probe
// order, followed when their modules are plugged in and out, captured from.

#include "scanner/ScannerLibrary.h"
#include "scanner/VeltaraSensor4.h"
#include "scanner/VeltaraSensors.h"
#include "tests/scanner/modules/CaptureTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace capturetest;

namespace {

// The scanner callback is a lambda without captures, so it can reach only globals. The mutex is
// needed because plug events are reported from the bus's thread while the test reads the list.
std::mutex g_callsMutex;
std::vector<std::pair<std::string, int>> g_calls;

class CaptureModuleLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCaptureModuleSensors();
        {
            std::lock_guard<std::mutex> lock(g_callsMutex);
            g_calls.clear();
        }
        SetScannerCallback(
            [](const char* id, int event, void*) {
                std::lock_guard<std::mutex> lock(g_callsMutex);
                g_calls.emplace_back(id, event);
                return 1;
            },
            nullptr);
    }
    // UninitScanners runs while the bus member still exists; the fixture's members are destroyed
    // after TearDown, and CaptureBus then takes the bus away from the console.
    void TearDown() override
    {
        UninitScanners();
        SetScannerCallback(nullptr, nullptr);
    }
    // Returns a copy made under the lock, so a test can compare it while further events arrive.
    std::vector<std::pair<std::string, int>> Calls()
    {
        std::lock_guard<std::mutex> lock(g_callsMutex);
        return g_calls;
    }
    CaptureBus bus;
};

} // namespace

TEST_F(CaptureModuleLibrary, TheMakersScannersAreFoundAtStartInProbeOrder)
{
    // The plug order here differs from the expected probe order (WJ, WQ4, WQ2, first generation),
    // so records listed in plug order would fail.
    auto wq2 = bus.Plug(KmtModel::KMT630WQ);
    wq2->SetIdentity("WQ2-0001");
    wq2->SetStatus(0x21, 0x22);
    auto first = bus.PlugStream();
    first->SetSerial("VF-0001");
    first->SetDeviceData(0x11, 0x12);
    auto wq4 = bus.Plug(KmtModel::KMT640WQ);
    // The record keeps the first 32 characters of this serial, which is why the expected id ends
    // in "40-CHA".
    wq4->SetIdentity("WQ4-0001-WITH-A-SERIAL-OF-40-CHARACTERS");
    auto wj = bus.Plug(KmtModel::KMT730WQ);
    wj->SetIdentity("WJ-0001");

    ASSERT_EQ(InitScanners(), kScannerOk);
    ASSERT_EQ(GetScannerCount(), 4);
    struct Expected {
        int type;
        const char* name;
        const char* id;
        int width;
        int height;
        uint8_t data0;
    } expected[] = {
        {kSensorVeltaraWJ, "Veltara WJ Sensor", "WJ-0001", 260, 340, 0x5A},
        {kSensorVeltaraWQ4, "Veltara WQ4 Sensor", "WQ4-0001-WITH-A-SERIAL-OF-40-CHA", 288, 320, 0x5A},
        {kSensorVeltaraWQ2, "Veltara WQ2 Sensor", "WQ2-0001", 288, 320, 0x21},
        {kSensorVeltara, "Veltara Sensor", "VF-0001", 280, 320, 0x11},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ScannerRecord* r = GetScannerRecord(i);
        EXPECT_EQ(r->sensorType, expected[i].type);
        EXPECT_STREQ(r->sensor->GetName(), expected[i].name);
        EXPECT_STREQ(r->sensor->GetVendor(), "Veltara");
        EXPECT_EQ(r->sensor->GetResolution(), 500);
        EXPECT_STREQ(r->scannerId, expected[i].id);
        EXPECT_EQ(r->width, expected[i].width);
        EXPECT_EQ(r->height, expected[i].height);
        // 0x21 and 0x11 are the first bytes set above; 0x5A is what the two modules without a set
        // status report.
        EXPECT_EQ(r->deviceData[0], expected[i].data0);
    }
}

TEST_F(CaptureModuleLibrary, ModulesPluggedInAndOutAreFollowedByTheirBusPath)
{
    ASSERT_EQ(InitScanners(), kScannerOk);
    std::string wjPath;
    auto wj = bus.Plug(KmtModel::KMT730WQ, &wjPath);
    wj->SetIdentity("WJ-HOT");
    auto wq4 = bus.Plug(KmtModel::KMT640WQ);
    wq4->SetIdentity("WQ4-HOT");
    bus.bus.WaitIdle();
    ASSERT_EQ(GetScannerCount(), 2);
    EXPECT_STREQ(GetScannerRecord(0)->scannerId, "WJ-HOT");

    bus.bus.Unplug(wjPath);
    bus.bus.WaitIdle();
    // The remaining record moves up from index 1 to index 0, so an index does not stay with its
    // scanner across an unplug.
    ASSERT_EQ(GetScannerCount(), 1);
    EXPECT_STREQ(GetScannerRecord(0)->scannerId, "WQ4-HOT");
    // Event 1 reports an arrival and 0 a removal, both with the scanner's id.
    EXPECT_EQ(Calls(), (std::vector<std::pair<std::string, int>>{{"WJ-HOT", 1}, {"WQ4-HOT", 1}, {"WJ-HOT", 0}}));
}

TEST_F(CaptureModuleLibrary, ACaptureThroughTheLibraryFillsTheRecordFromTheSensor)
{
    auto wq4 = bus.Plug(KmtModel::KMT640WQ);
    // The frame number shifts the mean (120 for frame 0, 121 for frame 1), so successive pictures
    // differ and a record filled from another frame would not match the sensor's image.
    wq4->SetScene([](int number, uint8_t* picture) {
        FillRidges(picture, 640, 480, 9, 0.6, 0, 120 + number, 60);
    });
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* record = GetScannerRecord(0);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(CaptureSingleImage(record), kScannerOk);
    EXPECT_EQ(record->imageEmpty, 0);
    EXPECT_EQ(memcmp(record->image, static_cast<CVeltaraSensor4*>(record->sensor)->m_image, 288 * 320), 0);
}

TEST_F(CaptureModuleLibrary, UnpluggingAModuleDuringItsCaptureAbortsTheCaptureFirst)
{
    std::string path;
    auto wq4 = bus.Plug(KmtModel::KMT640WQ, &path);
    // A flat picture has no ridges; the test needs a capture that goes on taking frames instead of
    // ending with the first.
    wq4->SetScene(Flat(40));
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* record = GetScannerRecord(0);
    record->sensor->m_nCaptureTimeout = 0;
    int result = 0;
    std::thread capture([&] { result = CaptureSingleImage(record); });
    // A second started frame proves that the capture is inside its loop. Unplugging earlier could
    // make it fail for want of a device, which would not show an abort.
    while (wq4->FramesStarted() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bus.bus.Unplug(path);
    bus.bus.WaitIdle();
    // The join comes before result is read, as the capture thread writes that plain int without a
    // lock.
    capture.join();
    EXPECT_EQ(result, kScannerCaptureFailed);
    EXPECT_EQ(GetScannerCount(), 0);
}
