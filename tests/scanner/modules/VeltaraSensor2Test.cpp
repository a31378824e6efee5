// The WQ2 sensor on the KMT630WQ module: its geometry, the module variant,
// the exposure written before every capture, the stable-finger rule and the
// repeat test.

#include "scanner/SensorImaging.h"
#include "scanner/VeltaraSensor2.h"
#include "tests/scanner/modules/CaptureTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace capturetest;

namespace {

// Gives a frame of one grey value, trailer bytes included, so after a geometry correction a
// pixel's value alone tells whether it was read from the frame or left white.
std::vector<uint8_t> RawFrame(uint8_t value)
{
    return std::vector<uint8_t>(kRawFrameBytes + kFrameTrailerBytes, value);
}

} // namespace

TEST(WQ2Geometry, RawPixelsPassInvertedAndMirroredIntoTheMappedArea)
{
    std::vector<uint8_t> image(kWQ2ImageBytes);
    CorrectWQ2Geometry(RawFrame(200).data(), image.data());
    int inside = 0;
    for (uint8_t v : image) {
        // A raw 200 is inverted to 255 - 200 = 55, and 255 marks a pixel without a source. Any
        // third value would mean that source pixels were blended with something outside the frame.
        ASSERT_TRUE(v == 55 || v == 255) << int(v);
        inside += v == 55;
    }
    // Some white pixels are allowed, but in an image of 288 by 320 more than 82944 of the 92160
    // must come from the frame.
    EXPECT_GT(inside, kWQ2ImageBytes * 9 / 10);

    // Raw value = column mod 256: image column 0 reads source column 579
    // (and a little of 580), column 144 source column 320.
    std::vector<uint8_t> raw(kRawFrameBytes + kFrameTrailerBytes);
    for (int y = 0; y < kRawFrameHeight; ++y)
        for (int x = 0; x < kRawFrameWidth; ++x)
            raw[y * kRawFrameWidth + x] = static_cast<uint8_t>(x);
    CorrectWQ2Geometry(raw.data(), image.data());
    // Source column 579 holds 579 - 512 = 67. The small share of column 580 is lost in rounding,
    // so the inverted pixel is 188.
    EXPECT_EQ(image[0], 255 - 67);
    EXPECT_EQ(image[144], 255 - 64);
    // Inversion turns the smaller source value into the larger image value. The two points above
    // lie 259 source columns apart over 144 image columns, so by column 10 the source has moved
    // roughly 18 columns, too few to pass column 512, where the stored value wraps.
    EXPECT_GT(image[10], image[0]) << "mirrored: columns to the right read smaller source columns";

    std::vector<uint8_t> rows(kRawFrameBytes + kFrameTrailerBytes);
    for (int y = 0; y < kRawFrameHeight; ++y)
        memset(rows.data() + y * kRawFrameWidth, y % 256, kRawFrameWidth);
    // Each row now holds its own number mod 256, which isolates the vertical mapping: 435 - 256 =
    // 179, and 255 - 179 = 76.
    CorrectWQ2Geometry(rows.data(), image.data());
    EXPECT_EQ(image[319 * kWQ2Width + 144], 255 - 435 % 256) << "row 319 reads source row 435";
}

TEST(WQ2Geometry, TheKMT630NVariantLeavesItsBordersWhite)
{
    std::vector<uint8_t> image(kWQ2ImageBytes);
    CorrectWQ2GeometryN(RawFrame(200).data(), image.data());
    for (int y = 0; y < kWQ2Height; ++y) {
        for (int x = 0; x < kWQ2Width; ++x) {
            const uint8_t v = image[y * kWQ2Width + x];
            // This leaves columns 17 to 270 of rows 0 to 307 for the picture. White is still
            // accepted there, so the loop only proves that the borders are clear.
            if (y >= 308 || x <= 16 || x >= 271)
                ASSERT_EQ(v, 255) << y << "," << x;
            else
                ASSERT_TRUE(v == 55 || v == 255) << y << "," << x;
        }
    }
    // Without this pixel an entirely white image would pass the loop above.
    EXPECT_EQ(image[150 * kWQ2Width + 144], 55);
}

TEST(WQ2Sensor, IdentityTextSelectsTheKMT630NCorrectionOnlyAtBytesTwoToEight)
{
    struct Case {
        const char* identity;
        // The text must start at index 2 exactly. Without the two leading characters it is not
        // found, "KMT630WQ" differs at its last compared character, and whatever surrounds the
        // seven characters does not matter.
        int variant;
    } cases[] = {{"  KMT630N", 1}, {"KMT630N", 0}, {"  KMT630WQ", 0}, {"xxKMT630Nyy", 1}};
    for (const Case& c : cases) {
        CaptureBus bus;
        auto module = bus.Plug(KmtModel::KMT630WQ);
        // The identity has to be in place before the sensor is made, because the constructor opens
        // the module and settles the variant.
        module->SetIdentity(c.identity);
        CVeltaraSensor2 sensor(0);
        ASSERT_EQ(sensor.m_nDeviceIndex, 0);
        EXPECT_EQ(sensor.m_bKMT630N, c.variant) << c.identity;
    }
}

TEST(WQ2Sensor, OpeningReadsTheModuleAndASensorWithoutOneIsDropped)
{
    CaptureBus bus;
    std::string path;
    auto module = bus.Plug(KmtModel::KMT630WQ, &path);
    // Mode byte 1 makes this a fast module, which is where the exposure of 380000 comes from; a
    // module with mode byte 0 gets 100000.
    module->SetModeByte(1);
    module->SetStatus(0x12, 0x34);
    {
        CVeltaraSensor2 sensor(0);
        EXPECT_EQ(sensor.m_nLastUsedIndex, 0);
        EXPECT_EQ(sensor.m_bFastModule, 1);
        EXPECT_EQ(sensor.m_nExposure, 380000);
        EXPECT_EQ(sensor.m_nGain, 16);
        EXPECT_EQ(sensor.DevicePath(), path);
        uint8_t data[2] = {};
        EXPECT_EQ(sensor.ReadDeviceData(data), 1);
        EXPECT_EQ(data[0], 0x12);
        EXPECT_EQ(sensor.IsConnected(), 1);
        // Empties the log while the sensor still lives, so that the check after the block sees the
        // destructor's requests alone.
        module->ClearLog();
    }
    // The destructor switches the capture off and closes the module.
    EXPECT_EQ(Codes(module->Requests()), std::vector<uint8_t>{194});
    EXPECT_EQ(bus.bus.OpenCount(path), 0);

    // Only one module is plugged in, so index 1 finds nothing. The object stays usable: its calls
    // return 0 instead of failing.
    CVeltaraSensor2 nothing(1);
    EXPECT_EQ(nothing.m_nLastUsedIndex, -1);
    EXPECT_EQ(nothing.m_nDeviceIndex, -1);
    EXPECT_EQ(nothing.IsConnected(), 0);
    uint8_t* image = nullptr;
    int w = 0, h = 0;
    EXPECT_EQ(nothing.CaptureRawImage(&image, &w, &h), 0);
    // The idle event must be set even after a refused capture, as it signals that no capture is
    // running.
    EXPECT_TRUE(nothing.m_idleEvent.IsSet());
}

TEST(WQ2Sensor, EveryCaptureWritesTheExposureAndGainAfterTheStartRequests)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT630WQ);
    module->SetModeByte(0);
    module->SetScene(Ridges(9));
    CVeltaraSensor2 sensor(0);
    EXPECT_EQ(sensor.m_nExposure, 100000) << "a slow module";
    for (int capture = 0; capture < 2; ++capture) {
        SCOPED_TRACE(capture);
        module->ClearLog();
        // The second round shifts the ridges by half a period. With an unchanged scene the repeat
        // test would hold the image back and the capture would not return 1.
        module->SetScene(Ridges(9, 3.14 * capture));
        ASSERT_EQ(Capture(sensor).result, 1);
        const auto codes = Codes(module->Requests());
        // Guards the iterators below, which need at least six requests in the log.
        ASSERT_GE(codes.size(), 20u);
        EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + 6),
                  (std::vector<uint8_t>{211, 205, 194, 203, 203, 195}));
        const auto writes = module->RegisterWrites();
        // The order matters because 0x30 is written three times, 5, then 16, then 16 again, and
        // the last write stands. The exposure is split with its high byte first: 100000 is
        // 0x0186A0, so 0x25, 0x26 and 0x27 take 0x01, 0x86 and 0xA0.
        const std::vector<std::pair<uint8_t, uint8_t>> expected = {
            {0x30, 5},  {0x31, 0x20}, {0x32, 0x20}, {0x33, 0x20},                 // the module's defaults
            {0x30, 16}, {0x31, 16},   {0x32, 16},   {0x33, 16},                   // the sensor's gains
            {0x25, 0x01}, {0x26, 0x86}, {0x27, 0xA0}, {0x30, 16}};                // 100 000 and the gain
        EXPECT_EQ(writes, expected);
        // Request 194 is the capture switch, and its last use carries 0, so a finished capture
        // leaves the module switched off.
        EXPECT_EQ(RequestsOf(module->Requests(), 194).back().data, std::vector<uint8_t>{0});
        EXPECT_TRUE(sensor.m_idleEvent.IsSet());
        EXPECT_EQ(sensor.m_pRawFrame, nullptr) << "the capture buffers are freed";
    }
}

TEST(WQ2Sensor, AFastModuleReportsTheFingerAfterTwoStableFramesASlowOneAfterOne)
{
    for (uint8_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        CaptureBus bus;
        auto module = bus.Plug(KmtModel::KMT630WQ);
        module->SetModeByte(mode);
        module->SetScene(Ridges(9));
        CVeltaraSensor2 sensor(0);
        module->ClearLog();
        const Shot shot = Capture(sensor);
        ASSERT_EQ(shot.result, 1);
        EXPECT_EQ(shot.image, sensor.m_image);
        EXPECT_EQ(shot.width, 288);
        EXPECT_EQ(shot.height, 320);
        // A fast module needs the baseline and two stable frames, 1 + 2 = 3; a slow one needs 1 +
        // 1 = 2.
        EXPECT_EQ(module->FramesStarted(), mode ? 3 : 2) << "the first good frame sets the baseline";
        // A delivered image is also kept as the previous one, which the next capture's repeat test
        // compares against.
        EXPECT_EQ(memcmp(sensor.m_previousImage, sensor.m_image, kWQ2ImageBytes), 0);
    }
}

TEST(WQ2Sensor, TheSameFingerUnmovedIsNotTakenAgainUntilItsImageChanges)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT630WQ);
    module->SetScene(Ridges(9));
    CVeltaraSensor2 sensor(0);
    ASSERT_EQ(Capture(sensor).result, 1);

    const int timeout = sensor.m_nCaptureTimeout;
    // An unchanged finger is never delivered, so this capture runs its whole wait. A short one
    // keeps the test quick.
    sensor.m_nCaptureTimeout = 400;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Capture(sensor).result, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));

    // The new image gets the whole usual wait: on a busy machine its steady
    // frames may take longer than the short wait above.
    sensor.m_nCaptureTimeout = timeout;
    module->SetScene(Ridges(9, 3.14));
    EXPECT_EQ(Capture(sensor).result, 1) << "half a ridge further the image is new";
}

TEST(WQ2Sensor, AbortEndsACaptureWaitingForAFinger)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT630WQ);
    module->SetScene(Flat(90));
    CVeltaraSensor2 sensor(0);
    // With 0 the capture has to keep going until it is aborted; if it ended before its second
    // frame, the loop below would never finish.
    sensor.m_nCaptureTimeout = 0;
    int result = -1;
    std::thread capture([&] { result = Capture(sensor).result; });
    // Waiting for the second frame makes sure the abort meets a capture that is already running.
    while (module->FramesStarted() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sensor.AbortCapture();
    // The join has to come before the result is read, since the other thread writes it. The
    // starting value of -1 tells a returned 0 from no result at all.
    capture.join();
    EXPECT_EQ(result, 0);
}

TEST(WQ2Sensor, FingerTestTakesOneFrameBetweenTheCaptureSwitches)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT630WQ);
    CVeltaraSensor2 sensor(0);
    for (bool finger : {true, false}) {
        module->SetScene(finger ? Ridges(9) : Flat(100));
        module->ClearLog();
        EXPECT_EQ(sensor.IsFingerOn(), finger ? 1 : 0);
        const auto switches = RequestsOf(module->Requests(), 194);
        ASSERT_EQ(switches.size(), 3u);
        EXPECT_EQ(switches[1].data, std::vector<uint8_t>{1});
        EXPECT_EQ(switches[2].data, std::vector<uint8_t>{0});
        // The frame count runs on across ClearLog: 1 after the first round and 2 after the second,
        // so each finger test takes a single frame.
        EXPECT_EQ(module->FramesStarted(), finger ? 1 : 2);
    }
}

TEST(WQ2Sensor, OverTheEZUSBDriverTheSensorCapturesWithItsOwnExposureWrite)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT630WQ);
    module->SetScene(Ridges(9));
    // The second argument selects the EZ-USB driver, which brings its own starting gain of 10 in
    // place of 16.
    CVeltaraSensor2 sensor(0, true);
    ASSERT_EQ(sensor.m_nDeviceIndex, 0);
    EXPECT_EQ(sensor.m_nGain, 10);
    EXPECT_EQ(sensor.m_nExposure, 100000);
    module->ClearLog();
    ASSERT_EQ(Capture(sensor).result, 1);
    const auto writes = module->RegisterWrites();
    // The module's defaults (5 and three times 0x20) are not written on this path. The sensor's
    // gains come first, then the three exposure bytes, and 0x30 is repeated last.
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {
        {0x30, 10}, {0x31, 16}, {0x32, 16}, {0x33, 16}, {0x25, 0x01}, {0x26, 0x86}, {0x27, 0xA0}, {0x30, 10}};
    EXPECT_EQ(writes, expected);
    for (const SeenRequest& r : module->Requests())
        EXPECT_EQ(r.value, 0) << int(r.request);
}

TEST(RepeatTest, AnImageIsNewWhenItsCorrelationWithThePreviousIsAtMostHalf)
{
    // Two ridge patterns that differ only in phase correlate at about the cosine of the shift: 0.3
    // gives about 0.96, 1.57 about 0 and 3.14 about -1. Only the last two fall to half or below.
    // An amplitude of 0 makes a flat picture.
    auto image = [](double phase, int amplitude) {
        std::vector<uint8_t> picture(kWQ2ImageBytes);
        FillRidges(picture.data(), kWQ2Width, kWQ2Height, 11, 0.3, phase, 128, amplitude);
        return picture;
    };
    // The compared area starts at row 80, column 72, a quarter of the way in from the top and the
    // left. The image width is passed as the stride so that rows stay aligned inside the larger
    // picture.
    const size_t origin = 80 * kWQ2Width + 72;
    struct Case {
        const char* what;
        std::vector<uint8_t> previous;
        std::vector<uint8_t> next;
        bool isNew;
    } cases[] = {
        {"the same image", image(0, 60), image(0, 60), false},
        {"slightly moved", image(0.3, 60), image(0, 60), false},
        {"half a ridge further", image(3.14, 60), image(0, 60), true},
        {"a quarter ridge further", image(1.57, 60), image(0, 60), true},
        {"a flat previous image", image(0, 0), image(0, 60), false},
        {"a flat new image", image(0, 60), image(0, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewByCorrelation(c.previous.data() + origin, kWQ2Width, c.next.data() + origin, kWQ2Width),
                  c.isNew)
            << c.what;
}
