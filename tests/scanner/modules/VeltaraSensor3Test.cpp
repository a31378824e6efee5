// The WJ sensor on the KMT730WQ module: its maps from the calibration grid
// and the corners, the background removal and contrast stretch, the settling
// rule, the pressure check of the second kind, and its exposure calibration.

#include "scanner/VeltaraSensor3.h"
#include "tests/scanner/modules/CaptureTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace capturetest;

namespace {

// Packs values as the module's configuration memory holds them, 16 bits each with the low byte
// first: 540 is 0x021C and becomes 0x1C, 0x02. Higher bits are dropped.
std::vector<uint8_t> Le16s(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    return bytes;
}

// The finger's ridges darken a background of `background`; frames before
// `fingerFrom` (counted from now) show the background alone.
SimulatedKmtModule::Scene FingerAfter(const SimulatedKmtModule& module, int frames, uint8_t background = 190,
                                      double phase = 0)
{
    // Fixed once, when the scene is built, as an absolute frame number. With `frames` at 1 the
    // next frame is still bare background; with 0 the finger is there at once.
    const int fingerFrom = module.FramesStarted() + frames;
    return [=](int number, uint8_t* picture) {
        std::fill(picture, picture + 640 * 480, background);
        if (number < fingerFrom)
            return;
        std::vector<uint8_t> depth(640 * 480);
        // The depth swings by 50 around 50, so it runs from 0 to 100 and a background of 190 is
        // darkened to 90 at most. The clamp below keeps a background under 100 from wrapping round
        // to bright values.
        FillRidges(depth.data(), 640, 480, 10, 0.5, phase, 50, 50);
        for (int i = 0; i < 640 * 480; ++i)
            picture[i] = static_cast<uint8_t>(std::max(0, background - depth[i]));
    };
}

} // namespace

TEST(WJSensor, DefaultCornersGiveTheNominalOffsetsAndScales)
{
    CaptureBus bus;
    bus.Plug(KmtModel::KMT730WQ);
    CVeltaraSensor3 sensor(0);
    ASSERT_EQ(sensor.m_nDeviceIndex, 0);
    EXPECT_EQ(sensor.m_nOffsetX, 0);
    EXPECT_EQ(sensor.m_nOffsetY, -5);
    EXPECT_FLOAT_EQ(sensor.m_fScaleX, 0.37f);
    EXPECT_FLOAT_EQ(sensor.m_fScaleY, 0.44f);
    // The grid's centre point (724, 406) lands near the frame centre in the
    // middle of the image.
    EXPECT_NEAR(sensor.m_mapX[170 * kWJWidth + 130], 325, 15);
    EXPECT_NEAR(sensor.m_mapY[170 * kWJWidth + 130], 221, 25);
    // Columns are filled from the right: x falls as the column grows.
    EXPECT_GT(sensor.m_mapX[170 * kWJWidth + 10], sensor.m_mapX[170 * kWJWidth + 250]);
    // Here y grows with the image row, while RemapToImage counts y from the frame's last line up,
    // so the top of the image is read from the bottom of the raw frame.
    EXPECT_LT(sensor.m_mapY[10 * kWJWidth + 130], sensor.m_mapY[330 * kWJWidth + 130]);
}

TEST(WJSensor, CornerWidthScalesTheMapsWithinTwoPercentAndImplausibleCornersAreReplaced)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> corners;
        float scaleX;
        std::vector<int> used;
    } cases[] = {
        {"width 440", Le16s({100, 38, 540, 38, 100, 413, 540, 413}), 0.37f * 1.02f,
         {100, 38, 540, 38, 100, 413, 540, 413}},
        {"width 400", Le16s({120, 38, 520, 38, 120, 413, 520, 413}), 0.37f * 0.98f,
         {120, 38, 520, 38, 120, 413, 520, 413}},
        {"width 425", Le16s({110, 38, 535, 38, 110, 413, 535, 413}), 0.37f * (425.0f / 430.0f),
         {110, 38, 535, 38, 110, 413, 535, 413}},
        {"an empty memory", std::vector<uint8_t>(16, 0xFF), 0.37f, {209, 104, 639, 104, 209, 479, 639, 479}},
        {"a skewed area", Le16s({150, 50, 500, 50, 150, 420, 540, 420}), 0.37f, {150, 50, 580, 50, 150, 425, 580, 425}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureBus bus;
        auto module = bus.Plug(KmtModel::KMT730WQ);
        // The corners are eight 16-bit values from address 40. They must be written before the
        // sensor is made, since its constructor reads them and builds the maps.
        module->WriteConfig(40, c.corners);
        CVeltaraSensor3 sensor(0);
        ASSERT_EQ(sensor.m_nDeviceIndex, 0);
        EXPECT_FLOAT_EQ(sensor.m_fScaleX, c.scaleX);
        EXPECT_EQ(std::vector<int>(sensor.m_corners, sensor.m_corners + 8), c.used);
    }
}

TEST(WJSensor, AModuleThatCannotBeReadOrKeepsAZeroGainIsDropped)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT630WQ);
    CVeltaraSensor3 other(0);
    EXPECT_EQ(other.m_nDeviceIndex, -1) << "not a KMT730WQ";

    CaptureBus zero;
    auto wj = zero.Plug(KmtModel::KMT730WQ);
    // The two gains are 32-bit words at 80 and 84, low byte first: the first is 0 here and the
    // second 65536. A single zero gain is enough to drop the module.
    wj->WriteConfig(80, {0, 0, 0, 0, 0, 0, 1, 0});
    CVeltaraSensor3 zeroGain(0);
    EXPECT_EQ(zeroGain.m_nDeviceIndex, -1);

    CaptureBus failing;
    auto silent = failing.Plug(KmtModel::KMT730WQ);
    // The high count makes repeated reads fail as well, so a second attempt cannot rescue the
    // opening.
    silent->FailRequests(kRequestConfigRead, 1000);
    CVeltaraSensor3 unread(0);
    EXPECT_EQ(unread.m_nDeviceIndex, -1) << "the corners cannot be read";
}

TEST(WJSensor, ConfigurationMemoryGivesKindGainsReferencesAndExposureBase)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::vector<uint8_t>>> memory;
        int kind;
        int gainX;
        int gainY;
        int base;
        int fallbackB;
    } cases[] = {
        {"a new module", {}, 1, 65536, 65536, 72, 0},
        {"a stored base", {{72, {0, 0, 100, 0}}}, 1, 65536, 65536, 100, 0},
        {"a base out of range", {{72, {0, 0, 201, 0}}}, 1, 65536, 65536, 72, 0},
        {"the second kind keeps the word", {{4, {0, 0, 32, 0}}, {72, {0, 0, 201, 3}}}, 2, 65536, 65536, 807, 0},
        {"scale code 2", {{79, {2}}, {80, {0, 0, 2, 0, 0, 0, 1, 0}}}, 1, 152956, 76478, 72, 0},
        {"scale code 3", {{79, {3}}}, 1, 69605, 69605, 72, 0},
        {"references swap the gains", {{80, {0, 0, 2, 0, 0, 0, 1, 0}}, {88, {0x58, 0x02, 0xBC, 0x02}}},
         1, 65536, 131072, 72, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureBus bus;
        auto module = bus.Plug(KmtModel::KMT730WQ);
        for (const auto& [address, bytes] : c.memory)
            module->WriteConfig(address, bytes);
        CVeltaraSensor3 sensor(0);
        ASSERT_EQ(sensor.m_nDeviceIndex, 0);
        EXPECT_EQ(sensor.m_nSensorKind, c.kind);
        EXPECT_EQ(sensor.m_nGainX, c.gainX);
        EXPECT_EQ(sensor.m_nGainY, c.gainY);
        EXPECT_EQ(sensor.m_nExposureBase, c.base);
        EXPECT_EQ(sensor.m_nFallbackRefB, c.fallbackB);
    }
}

TEST(WJSensor, ExposureLevelSetsTheIntegrationRegistersByThePipeMode)
{
    for (uint8_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        CaptureBus bus;
        auto module = bus.Plug(KmtModel::KMT730WQ);
        module->SetModeByte(mode);
        CVeltaraSensor3 sensor(0);
        module->ClearLog();
        // Level 256 is refused with 0 before anything is sent, so the registers keep their former
        // values.
        EXPECT_EQ(sensor.SetExposureLevel(256), 0);
        EXPECT_TRUE(module->RegisterWrites().empty());
        ASSERT_EQ(sensor.SetExposureLevel(200), 1);
        // c = 144; d = (155 x 144 + 25 x 441) / 155 = 215.
        EXPECT_EQ(sensor.m_nApplied, 215);
        // In mode 0 the value is divided by 14 first, 215 / 14 = 15. It is then spread over three
        // registers, the two lowest bits in 0x04, the next ones in 0x10 and the rest from 1024 up
        // in 0x07: 215 gives 3, 53 and 0, and 15 gives 3, 3 and 0.
        const int e = mode ? 215 : 215 / 14;
        const std::vector<std::pair<uint8_t, uint8_t>> expected = {
            {0x04, e & 3}, {0x10, e / 4}, {0x07, e / 1024}};
        EXPECT_EQ(module->RegisterWrites(), expected);
    }
}

TEST(WJSensor, RemappingLeavesPixelsWhiteWhereTheMapLeavesTheFrame)
{
    CaptureBus bus;
    bus.Plug(KmtModel::KMT730WQ);
    CVeltaraSensor3 sensor(0);
    std::vector<uint8_t> frame(kRawFrameBytes + kFrameTrailerBytes);
    for (int y = 0; y < kRawFrameHeight; ++y)
        for (int x = 0; x < kRawFrameWidth; ++x)
            frame[y * kRawFrameWidth + x] = static_cast<uint8_t>(y < 240 ? 20 : 120);
    // Each pixel is interpolated from its neighbours, so 639 and 479 are already outside: nothing
    // lies beyond them to blend with. With y counted from the bottom, y = 100 is row 379 and reads
    // 120, y = 300 is row 179 and reads 20, and 239.5 falls midway between rows 239 and 240,
    // giving (20 + 120) / 2 = 70.
    struct Case {
        float x;
        float y;
        int value;
    } cases[] = {
        {639.0f, 100.0f, 255}, {700.0f, 100.0f, 255}, {100.0f, 479.0f, 255}, {-1.0f, 10.0f, 255},
        {638.5f, 100.0f, 120}, // y counts from the frame's last line up
        {100.0f, 300.0f, 20},  {100.0f, 239.5f, 70},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Overwrites the first map entries, which belong to the first pixels of image row 0. The
        // rest of the map stays as the constructor built it.
        sensor.m_mapX[i] = cases[i].x;
        sensor.m_mapY[i] = cases[i].y;
    }
    std::vector<uint8_t> image(kWJImageBytes);
    sensor.RemapToImage(frame.data(), image.data());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(image[i], cases[i].value) << cases[i].x << "," << cases[i].y;
}

TEST(WJSensor, ContrastStretchSpreadsTheTailsAndKeepsAFlatFrame)
{
    std::vector<uint8_t> frame(kRawFrameBytes);
    for (int i = 0; i < kRawFrameBytes; ++i)
        frame[i] = i % 2 ? 200 : 50;
    int histogram[256] = {};
    histogram[50] = histogram[200] = kRawFrameBytes / 2;
    // The stretch works in place and relies on the histogram the caller passes, which must
    // therefore describe this very frame.
    CVeltaraSensor3::StretchContrast(frame.data(), histogram);
    // The dark level stays at 50 and the bright one moves from 200 to 255, so the contrast grows
    // at the bright end here.
    EXPECT_EQ(frame[0], 50);
    EXPECT_EQ(frame[1], 255);

    std::vector<uint8_t> flat(kRawFrameBytes, 164);
    int single[256] = {};
    single[164] = kRawFrameBytes;
    CVeltaraSensor3::StretchContrast(flat.data(), single);
    // With all pixels on one level there is no range to stretch, and the frame must come back
    // unchanged.
    EXPECT_EQ(flat, std::vector<uint8_t>(kRawFrameBytes, 164));
}

TEST(WJSensor, ACaptureRemovesTheBackgroundAndDeliversTheThirdReadyFrame)
{
    for (uint8_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        CaptureBus bus;
        auto module = bus.Plug(KmtModel::KMT730WQ);
        module->SetModeByte(mode);
        CVeltaraSensor3 sensor(0);
        module->SetScene(FingerAfter(*module, 1));
        module->ClearLog();
        const int before = module->FramesStarted();
        const Shot shot = Capture(sensor);
        ASSERT_EQ(shot.result, 1);
        EXPECT_EQ(shot.image, sensor.m_image);
        EXPECT_EQ(shot.width, 260);
        EXPECT_EQ(shot.height, 340);
        // The background frame, the frame that sets the baseline, then
        // ready frames after two (or four) steady ones: the third is taken.
        EXPECT_EQ(module->FramesStarted() - before, mode ? 1 + 7 : 1 + 5);
        EXPECT_EQ(sensor.m_bHasBackground, 1);
        EXPECT_NE(memcmp(shot.image, sensor.m_fingerCheck, kWJImageBytes), 0) << "the processed image";
        const auto switches = RequestsOf(module->Requests(), kRequestCaptureSwitch);
        ASSERT_EQ(switches.size(), 2u);
        // The switch values run the other way from the WQ2 sensor's: this capture begins with 0
        // and ends with 1.
        EXPECT_EQ(switches.front().data, std::vector<uint8_t>{0});
        EXPECT_EQ(switches.back().data, std::vector<uint8_t>{1});
        EXPECT_TRUE(sensor.m_idleEvent.IsSet());
    }
}

TEST(WJSensor, AFingerOnFromTheStartUsesAnEstimatedBackgroundAndFallbackReferences)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> references;
        int refB;
        int refD;
    } cases[] = {
        {"no references in the memory", {0, 0, 0, 0}, 420, 420},
        {"references in the memory", {0x58, 0x02, 0xBC, 0x02}, 600, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureBus bus;
        auto module = bus.Plug(KmtModel::KMT730WQ);
        module->WriteConfig(4, {0, 0, 32, 0});
        module->WriteConfig(88, c.references);
        // The third and sixth measurements are the ones compared with references B and D. At 1000
        // they differ clearly from every fallback in the table, so the pressure check lets the
        // frame through.
        module->SetMeasurements({0, 0, 1000, 0, 0, 1000});
        CVeltaraSensor3 sensor(0);
        ASSERT_EQ(sensor.m_nSensorKind, 2);
        // The finger is already in the first frame, so there is no bare background to take, and
        // the references cannot be measured without pressure either. They come from the memory if
        // it holds any, otherwise both are 420.
        module->SetScene(FingerAfter(*module, 0));
        EXPECT_EQ(Capture(sensor).result, 1);
        EXPECT_EQ(sensor.m_nRefB, c.refB);
        EXPECT_EQ(sensor.m_nRefD, c.refD);
        EXPECT_EQ(sensor.m_bCalibrated, 1) << "the second kind counts as calibrated";
    }
}

TEST(WJSensor, TheSecondKindTakesAFrameOnlyWhenThePressureDiffersFromTheReferences)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT730WQ);
    module->WriteConfig(4, {0, 0, 32, 0});
    module->SetMeasurements({0, 0, 300, 0, 0, 310});
    CVeltaraSensor3 sensor(0);
    module->SetScene(FingerAfter(*module, 1));
    // The finger's picture settles but the pressure check keeps refusing it, so this capture runs
    // to its time-out.
    sensor.m_nCaptureTimeout = 800;
    EXPECT_EQ(Capture(sensor).result, 0) << "no pressure: the measurements stay at the references";
    EXPECT_EQ(sensor.m_nRefB, 300);
    EXPECT_EQ(sensor.m_nRefD, 310);

    // The references are measured again with each capture's background
    // frame; the finger then presses on the prism.
    module->SetScene(FingerAfter(*module, 1));
    // Read before the thread starts, so that the count cannot already include frames of the
    // capture below.
    const int before = module->FramesStarted();
    std::thread press([&] {
        // The pressure may rise only once the second frame has started. Earlier, 340 could be
        // measured along with the background frame and become the reference itself, leaving no
        // difference to detect.
        while (module->FramesStarted() < before + 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Only the sixth value changes, from 310 to 340, so a difference on one of the two
        // references is enough.
        module->SetMeasurements({0, 0, 300, 0, 0, 340});
    });
    sensor.m_nCaptureTimeout = 5000;
    EXPECT_EQ(Capture(sensor).result, 1);
    press.join();
    EXPECT_EQ(sensor.m_nRefD, 310);
}

TEST(WJSensor, BackgroundBrightnessMovesTheExposureBaseUntilItIsStored)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT730WQ);
    CVeltaraSensor3 sensor(0);
    sensor.m_nCaptureTimeout = 200;
    // The steps build on one another through the same sensor. A background of 164 is too dark and
    // raises the base by 4 to 76, 209 is too bright and lowers it to 72 again, and 200 is
    // accepted, which ends the calibration.
    struct Step {
        uint8_t background;
        int base;
        int calibrated;
    } steps[] = {{164, 76, 0}, {209, 72, 0}, {200, 72, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.background));
        module->SetScene(Flat(step.background));
        module->ClearLog();
        EXPECT_EQ(Capture(sensor).result, 0) << "a flat frame is no finger";
        EXPECT_EQ(sensor.m_nExposureBase, step.base);
        EXPECT_EQ(sensor.m_bCalibrated, step.calibrated);
        if (!step.calibrated) {
            // Register 0x10 holds the applied value without its two lowest bits: a base of 76
            // gives 152 / 4 = 38, and 72 gives 36.
            EXPECT_EQ(module->Register(0x10), 2 * step.base / 4) << "the level is applied again";
        }
    }
    // The accepted base is written to the memory low byte first, and the two bytes at 34 mark the
    // module as calibrated.
    EXPECT_EQ(module->ReadConfig(74, 2), (std::vector<uint8_t>{72, 0}));
    EXPECT_EQ(module->ReadConfig(34, 2), (std::vector<uint8_t>{2, 2}));
    EXPECT_EQ(sensor.m_bAdjusted, 0);

    // A sensor made later finds the mark and leaves its exposure alone.
    CVeltaraSensor3 later(0);
    later.m_nCaptureTimeout = 200;
    // A background of 120 would raise the base on a module without the mark, so an unchanged 72
    // shows that the mark was honoured.
    module->SetScene(Flat(120));
    Capture(later);
    EXPECT_EQ(later.m_bCalibrated, 1);
    EXPECT_EQ(later.m_nExposureBase, 72);

    // A background without any pixel above 128 counts as too dark.
    CaptureBus other;
    auto dark = other.Plug(KmtModel::KMT730WQ);
    CVeltaraSensor3 fresh(0);
    fresh.m_nCaptureTimeout = 200;
    dark->SetScene(Flat(100));
    Capture(fresh);
    EXPECT_EQ(fresh.m_nExposureBase, 76);
}

TEST(WJSensor, AFingerThatNeverSettlesEndsAtTheTimeOut)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT730WQ);
    CVeltaraSensor3 sensor(0);
    // The finger comes and goes every other frame.
    const auto finger = FingerAfter(*module, 0);
    const auto background = Flat(190);
    // Odd frames show the finger and even ones the background, so no frame resembles the one
    // before and the count of steady frames never gets far enough.
    module->SetScene([=](int number, uint8_t* picture) { (number % 2 ? finger : background)(number, picture); });
    sensor.m_nCaptureTimeout = 600;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Capture(sensor).result, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    EXPECT_TRUE(sensor.m_idleEvent.IsSet());
}

TEST(WJSensor, FingerTestConnectionAndForgettingTheDevice)
{
    CaptureBus bus;
    std::string path;
    auto module = bus.Plug(KmtModel::KMT730WQ, &path);
    module->SetIdentity("WJ-SERIAL-42");
    module->SetStatus(7, 9);
    CVeltaraSensor3 sensor(0);
    char serial[64] = {};
    EXPECT_EQ(sensor.ReadSerialNumber(serial), 1);
    EXPECT_STREQ(serial, "WJ-SERIAL-42");
    uint8_t data[2] = {};
    EXPECT_EQ(sensor.ReadDeviceData(data), 1);
    EXPECT_EQ(data[1], 9);
    EXPECT_EQ(sensor.IsConnected(), 1);

    module->SetScene(Flat(190));
    EXPECT_EQ(sensor.IsFingerOn(), 0);
    module->SetScene(FingerAfter(*module, 0));
    EXPECT_EQ(sensor.IsFingerOn(), 1);

    // Forgetting closes the module but keeps the object. The finger test then returns 0 although
    // the scene still shows a finger, and OpenDevice can take up the same module again.
    sensor.ForgetDevice();
    EXPECT_EQ(sensor.IsConnected(), 0);
    EXPECT_EQ(sensor.IsFingerOn(), 0);
    EXPECT_EQ(bus.bus.OpenCount(path), 0);
    sensor.OpenDevice();
    EXPECT_EQ(sensor.m_nDeviceIndex, 0);
}
