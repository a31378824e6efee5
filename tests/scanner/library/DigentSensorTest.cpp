/*
 * Drives CDigentSensor through simulated wrapper entry points. A test attaches a scanner to the
 * sim, scripts what its capture calls report (Queue for the next few, SetOtherwise for the rest),
 * runs a capture and compares the outcome with the sim's counts of calls and open handles. The
 * entry points are set by a static call, so the sensors of a test share them. The finger test at
 * the end needs no wrapper and feeds bare images to DetectFinger.
 */
#include "scanner/DigentSensor.h"
#include "tests/scanner/library/ScannerTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using scannertest::DigentSim;

namespace {

class DigentSensorTest : public ::testing::Test {
protected:
    // The sim is a member, so it exists before this runs and is still there when TearDown takes
    // the entry points away.
    void SetUp() override { CDigentSensor::SetEntryPoints(scannertest::WrapperEntryPoints(sim.module)); }
    void TearDown() override { CDigentSensor::SetEntryPoints({}); }
    DigentSim sim;
};

// One capture's result and out-arguments.
struct Shot {
    // Neither of the results the tests expect: 1 for an image, 0 for a failure.
    int result = -1;
    uint8_t* image = nullptr;
    int width = 0;
    int height = 0;
};

Shot Capture(CDigentSensor& sensor)
{
    Shot shot;
    shot.result = sensor.CaptureRawImage(&shot.image, &shot.width, &shot.height);
    return shot;
}

} // namespace

TEST_F(DigentSensorTest, CaptureWithTheFingerAlreadyOnReturnsAfterOneWrapperCall)
{
    const int index = sim.Attach("DGT0001", nullptr, 7);
    CDigentSensor sensor(index);
    ASSERT_EQ(sensor.m_nDeviceIndex, index);
    EXPECT_EQ(sim.OpenHandles(index), 0) << "the constructor closes what it opened";

    const Shot shot = Capture(sensor);
    EXPECT_EQ(shot.result, 1);
    EXPECT_EQ(sim.CaptureCalls(index), 1);
    // The caller gets the sensor's own buffer, not a copy made for it.
    EXPECT_EQ(shot.image, sensor.m_image);
    EXPECT_EQ(shot.width, 280);
    EXPECT_EQ(shot.height, 320);
    EXPECT_EQ(sim.OpenHandles(index), 0);
    EXPECT_TRUE(sensor.m_idleEvent.IsSet());
}

TEST_F(DigentSensorTest, CaptureWaitsThroughEmptyFramesForTheFinger)
{
    const int index = sim.Attach("DGT0001", nullptr, 7);
    // Three empty frames, then the finger: 3 + 1 = 4 wrapper calls.
    sim.Queue(index, kDigentSimNoFinger, 3);
    CDigentSensor sensor(index);
    EXPECT_EQ(Capture(sensor).result, 1);
    EXPECT_EQ(sim.CaptureCalls(index), 4);
}

TEST_F(DigentSensorTest, CaptureFailsWithoutAFingerOnceTheTimeoutHasPassed)
{
    const int index = sim.Attach("DGT0001", nullptr, 7);
    sim.SetOtherwise(index, kDigentSimNoFinger);
    // At 20 ms a call, about seven calls fit into the 150 ms timeout. The test asks for only two,
    // so a slow machine does not fail it.
    sim.SetCaptureDelay(20);
    CDigentSensor sensor(index);
    sensor.m_nCaptureTimeout = 150;
    const auto start = std::chrono::steady_clock::now();
    const Shot shot = Capture(sensor);
    EXPECT_EQ(shot.result, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_GE(sim.CaptureCalls(index), 2);
    EXPECT_EQ(shot.width, 280) << "the size is reported once the device opened";
    EXPECT_EQ(sim.OpenHandles(index), 0);
}

TEST_F(DigentSensorTest, FailedWrapperCallOrForgottenDeviceFailsTheCapture)
{
    const int index = sim.Attach("DGT0001", nullptr, 7);
    // Unlike an empty frame, a failed call ends the capture at once. A retry would raise the count
    // to 2.
    sim.Queue(index, kDigentSimFail, 1);
    CDigentSensor sensor(index);
    EXPECT_EQ(Capture(sensor).result, 0);
    EXPECT_EQ(sim.CaptureCalls(index), 1);

    sensor.ForgetDevice();
    EXPECT_EQ(Capture(sensor).result, 0);
    EXPECT_EQ(sensor.IsConnected(), 0);
    EXPECT_EQ(sim.CaptureCalls(index), 1) << "no wrapper call without a device";

    // OpenDevice finds the scanner again without being told the index, so forgetting the device
    // must not lose the index given to the constructor.
    sensor.OpenDevice();
    EXPECT_EQ(sensor.m_nDeviceIndex, index);
    EXPECT_EQ(sensor.IsConnected(), 1);
}

TEST_F(DigentSensorTest, NoScannerAtTheIndexOrNoWrapperFindsNoDevice)
{
    CDigentSensor absent(3);
    EXPECT_EQ(absent.m_hWrapper, 0);
    EXPECT_EQ(absent.m_nDeviceIndex, -1);

    const int index = sim.Attach("DGT0001", nullptr, 7);
    // The scanner stays attached; only the wrapper is gone. This shows that either one missing is
    // enough to leave the index at -1.
    CDigentSensor::SetEntryPoints({});
    CDigentSensor noWrapper(index);
    EXPECT_EQ(noWrapper.m_nDeviceIndex, -1);
    char serial[64] = {};
    EXPECT_EQ(noWrapper.ReadSerialNumber(serial), 0);
}

TEST_F(DigentSensorTest, SerialAndDeviceDataComeFromTheWrapper)
{
    const int index = sim.Attach("DGT-SERIAL-42", nullptr, 7);
    CDigentSensor sensor(index);
    char serial[64] = {};
    uint8_t data[32] = {};
    EXPECT_EQ(sensor.ReadSerialNumber(serial), 1);
    EXPECT_STREQ(serial, "DGT-SERIAL-42");
    EXPECT_EQ(sensor.ReadDeviceData(data), 1);
    EXPECT_EQ(sim.OpenHandles(index), 0);
}

TEST_F(DigentSensorTest, AbortOnAnIdleSensorReturnsAtOnceAndLeavesTheAbortEvent)
{
    const int index = sim.Attach("DGT0001", nullptr, 7);
    CDigentSensor sensor(index);
    // Cleared first, so that a set event afterwards could only come from AbortCapture.
    sensor.m_abortEvent.Reset();
    sensor.AbortCapture();
    EXPECT_FALSE(sensor.m_abortEvent.IsSet());
}

TEST_F(DigentSensorTest, AbortReturnsOnlyAfterTheRunningCaptureHasFailed)
{
    const int index = sim.Attach("DGT0001", nullptr, 7);
    sim.SetOtherwise(index, kDigentSimNoFinger);
    sim.SetCaptureDelay(10);
    CDigentSensor sensor(index);
    // With a timeout of 0 the capture has to go on until it is aborted. If it ended after one
    // call, the wait for the second call below would never finish.
    sensor.m_nCaptureTimeout = 0;
    int result = -1;
    std::thread capture([&] { result = Capture(sensor).result; });
    while (sim.CaptureCalls(index) < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sensor.AbortCapture();
    // Checked before the join, which would otherwise hide an abort that returns too early.
    EXPECT_TRUE(sensor.m_idleEvent.IsSet()) << "the capture has ended when the abort returns";
    // The thread writes result, so it may be read only after the join.
    capture.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(sensor.m_abortEvent.IsSet());
}

TEST_F(DigentSensorTest, CapturesOfTwoDigentScannersRunOneAfterTheOther)
{
    const int first = sim.Attach("DGT0001", nullptr, 1);
    const int second = sim.Attach("DGT0002", nullptr, 2);
    sim.Queue(first, kDigentSimNoFinger, 3);
    sim.Queue(second, kDigentSimNoFinger, 3);
    // Each capture needs four calls of 15 ms, about 60 ms, which is long enough for the two
    // threads to overlap if nothing made them wait for each other.
    sim.SetCaptureDelay(15);
    CDigentSensor a(first);
    CDigentSensor b(second);
    int ra = 0;
    int rb = 0;
    std::thread ta([&] { ra = Capture(a).result; });
    std::thread tb([&] { rb = Capture(b).result; });
    ta.join();
    tb.join();
    EXPECT_EQ(ra, 1);
    EXPECT_EQ(rb, 1);
    EXPECT_EQ(sim.MaxConcurrentCaptures(), 1);
}

// The finger test samples nine windows; a window passes when its 25 samples
// reach the variance threshold. One sample of 125 on black gives exactly
// 15000, one of 124 gives 14761.
TEST(DigentFingerTest, FingerNeedsEightOfNinePassingWindows)
{
    // The window centres lie at about a third, a half and two thirds of the 320 rows and 280
    // columns.
    const int rows[3] = {106, 160, 213};
    const int columns[3] = {93, 140, 186};
    struct Case {
        int passing;
        uint8_t sample;
        int expected;
    } cases[] = {{9, 125, 1}, {8, 125, 1}, {7, 125, 0}, {9, 124, 0}, {0, 0, 0}};
    // No device is needed here: DetectFinger looks only at the image it is given.
    CDigentSensor sensor(-1);
    for (const Case& c : cases) {
        std::vector<uint8_t> image(280 * 320, 0);
        // w / 3 picks the row and w % 3 the column: w = 7 sets the sample at row 213, column 140.
        // The 15000 is 125² - 125² / 25 = 15625 - 625, a sum of squares not divided by the 25
        // samples.
        for (int w = 0; w < c.passing; ++w)
            image[rows[w / 3] * 280 + columns[w % 3]] = c.sample;
        EXPECT_EQ(sensor.DetectFinger(image.data()), c.expected) << c.passing << " windows with " << int(c.sample);
    }
}
