// The WQ4 sensor on the KMT640WQ module: the region analysis and its
// contrast threshold, gain and exposure steering, the image mapping, and the
// rules that accept an image.

#include "scanner/VeltaraSensor4.h"
#include "tests/scanner/modules/CaptureTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

using namespace capturetest;

namespace {

std::vector<uint8_t> Frame(uint8_t value)
{
    // The buffer holds the raw samples and the trailer behind them, so code that reads or writes a
    // whole transfer stays inside it. The trailer gets the fill value too, but FillRect and
    // Texture leave it alone.
    return std::vector<uint8_t>(kRawFrameBytes + kFrameTrailerBytes, value);
}

// All four bounds are inclusive: rows 0 to 47 are 48 rows. Nothing is clipped, so the rectangle
// must lie within the 640 by 480 samples.
void FillRect(std::vector<uint8_t>& frame, int top, int bottom, int left, int right, uint8_t value)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            frame[y * kRawFrameWidth + x] = value;
}

// Region r (0-8) of the analysis gets samples alternating 40 and 160.
void Texture(std::vector<uint8_t>& frame, int region)
{
    // These are the top left corners of the nine 32 by 32 regions, numbered row by row. Region 5
    // is row 5 / 3 = 1 and column 5 % 3 = 2, so it starts at sample row 184, column 432.
    static const int kRows[3] = {84, 184, 284};
    static const int kColumns[3] = {176, 304, 432};
    // The pattern is a chequerboard of 2 by 2 blocks, so half of the 1024 samples are 40 and half
    // are 160. That gives a mean of 100 and, with each sample 60 away from it, a variance of 3600,
    // the numbers the region test expects.
    for (int dy = 0; dy < 32; ++dy)
        for (int dx = 0; dx < 32; ++dx)
            frame[(kRows[region / 3] + dy) * kRawFrameWidth + kColumns[region % 3] + dx] =
                ((dy / 2 + dx / 2) % 2) ? 160 : 40;
}

// Ridges whose picture brightens by `step` each frame from frame `first` on
// (the sensor sees the finger darken as it presses), for `frames` frames, after
// which the finger rests. A scene counts frames, never time: how many frames a
// capture reads before its timeout depends on the machine.
SimulatedKmtModule::Scene PressingFinger(int mean, int step = 1, double phase = 0, int first = 0,
                                         int frames = std::numeric_limits<int>::max())
{
    // The parameters are captured by value because the module calls the scene long after this
    // function has returned.
    return [=](int number, uint8_t* picture) {
        // Before frame `first` the clamp gives 0 and the picture keeps its mean; after `frames`
        // more frames it stops rising. With mean 120, step 1 and 15 frames, frame 20 is drawn with
        // 120 + 15 = 135.
        const int pressed = std::clamp(number - first, 0, frames);
        FillRidges(picture, 640, 480, 9, 0.6, phase, mean + step * pressed, 60);
    };
}

} // namespace

TEST(WQ4Regions, ContrastThresholdGrowsWithDarkBrightAndLowShares)
{
    // No zeros, nothing of 240 or more, half the low band at or below the mean.
    std::vector<uint8_t> even = Frame(0);
    // Columns alternate 80 and 120 around the mean of 100 passed below, which puts half of the
    // samples in each row on either side of it.
    for (int y = 0; y < kRawFrameHeight; ++y)
        for (int x = 0; x < kRawFrameWidth; ++x)
            even[y * kRawFrameWidth + x] = x % 2 ? 120 : 80;
    // With 100 as the second argument the result shows the factor directly: 400 is a factor of 4,
    // the 1200 further down is 12 and the 2000 at the end is 20.
    EXPECT_EQ(WQ4ContrastThreshold(even.data(), 100), 400);

    // 12 % black and 6 % bright samples.
    std::vector<uint8_t> shares = Frame(100);
    // The percentages hold over the 400 rows 0 to 399, not over all 480: 48 / 400 is 12 % and the
    // 24 rows of 250 are 6 %.
    FillRect(shares, 0, 47, 0, 639, 0);
    FillRect(shares, 48, 71, 0, 639, 250);
    EXPECT_EQ(WQ4ContrastThreshold(shares.data(), 100), 400);
    // ... and 92 % of the low band below the mean.
    FillRect(shares, 360, 399, 64, 535, 50);
    // The band is 512 columns wide, 64 to 575. The 50s cover 472 of them, which is 92 %, and the
    // remaining 40 columns are bright. Only this band changes between the two expectations, so it
    // alone lifts the threshold from 400 to 1200.
    FillRect(shares, 360, 399, 536, 575, 200);
    EXPECT_EQ(WQ4ContrastThreshold(shares.data(), 100), 1200);

    // The factor stops at 20.
    std::vector<uint8_t> dark = Frame(0);
    FillRect(dark, 0, 479, 0, 639, 0);
    EXPECT_EQ(WQ4ContrastThreshold(dark.data(), 100), 2000);
}

TEST(WQ4Regions, MoreThanThreeFlatRegionsMeanNoFinger)
{
    // No module is plugged in: the analysis works on the buffer it is given. The bus is declared
    // before the sensor so that it is destroyed after it.
    CaptureBus bus;
    CVeltaraSensor4 sensor(0);
    // Five textured regions leave four flat ones, one too many; six leave three, which is still a
    // finger. The pair pins both sides of the limit, and nine covers a frame without flat regions.
    for (int textured : {5, 6, 9}) {
        SCOPED_TRACE(textured);
        std::vector<uint8_t> frame = Frame(100);
        for (int r = 0; r < textured; ++r)
            Texture(frame, r);
        EXPECT_EQ(sensor.AnalyzeRegions(frame.data(), 100, 3), textured >= 6 ? 1 : 0);
        EXPECT_EQ(sensor.m_nCurrentFlat, 9 - textured);
        // The surroundings are filled with 100, the mean of the texture itself, so the number of
        // textured regions does not move this value.
        EXPECT_EQ(sensor.m_nCurrentMean, 100);
        EXPECT_EQ(sensor.m_regionVariances[0], 3600);
        EXPECT_EQ(sensor.m_regionVariances[8], textured == 9 ? 3600 : 0);
    }
    std::vector<uint8_t> flat = Frame(100);
    EXPECT_EQ(sensor.AnalyzeRegions(flat.data(), 100, 3), 0);
    // With no textured region there is nothing to average, and the mean reads 255.
    EXPECT_EQ(sensor.m_nCurrentMean, 255);
}

TEST(WQ4Steering, GainAndExposureFollowTheTexturedMeanWithinTheirRanges)
{
    // Far from the target the steps are 48 in gain and 8 in exposure, nearer to it 32 and 4. Gain
    // stays within 144 to 240 and exposure within 52 to 68: from gain 160, 160 - 48 = 112 is
    // raised to 144. Once the exposure is at its limit in the wanted direction the gain is left
    // alone too. A direction of -1 is down, 1 is up, 0 is no change, and 2 stands while too few
    // textured frames have been seen.
    struct Case {
        const char* what;
        int gain;
        int exposure;
        int mean;
        int texturedFrames;
        int newGain;
        int newExposure;
        int direction;
    } cases[] = {
        {"very dark", 192, 60, 70, 2, 144, 52, -1},
        {"very dark, gain stops at 144", 160, 60, 70, 2, 144, 52, -1},
        {"very dark, exposure already 52", 192, 52, 70, 2, 192, 52, 0},
        {"dark", 192, 60, 90, 2, 160, 56, -1},
        {"right", 192, 60, 130, 2, 192, 60, 0},
        {"bright", 192, 60, 170, 2, 224, 64, 1},
        {"very bright", 192, 60, 190, 2, 240, 68, 1},
        {"very bright, exposure already 68", 192, 68, 190, 2, 192, 68, 0},
        {"only one textured frame so far", 192, 60, 70, 1, 192, 60, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureBus bus;
        auto module = bus.Plug(KmtModel::KMT640WQ);
        CVeltaraSensor4 sensor(0);
        // Clearing after construction keeps requests made while the module is opened out of the
        // comparison below.
        module->ClearLog();
        sensor.m_nGain = c.gain;
        sensor.m_nExposure = c.exposure;
        sensor.m_nTexturedFrames = c.texturedFrames;
        sensor.m_nCurrentDirection = 0;
        // The arguments are a number of regions and the sum of their means, so a case with mean 70
        // passes 4 and 280.
        sensor.SteerGainAndExposure(4, 4 * c.mean);
        EXPECT_EQ(sensor.m_nGain, c.newGain);
        EXPECT_EQ(sensor.m_nExposure, c.newExposure);
        EXPECT_EQ(sensor.m_nCurrentDirection, c.direction);
        const auto writes = module->RegisterWrites();
        if (c.gain == c.newGain && c.exposure == c.newExposure) {
            EXPECT_TRUE(writes.empty());
        } else {
            // A step writes all three registers in this order, the gain once and the exposure
            // twice. A step that changes nothing must write none of them.
            const std::vector<std::pair<uint8_t, uint8_t>> expected = {
                {0x04, c.newGain}, {0xDB, c.newExposure}, {0xDC, c.newExposure}};
            EXPECT_EQ(writes, expected);
        }
    }
}

TEST(WQ4Image, BottomRowsFadeTowardsGreyByTheExposure)
{
    std::vector<uint8_t> image(kWQ4ImageBytes);
    // Black and white columns show both ends of the blend at once: column 0 starts at 0 and column
    // 1 at 255.
    for (int y = 0; y < kWQ4Height; ++y)
        for (int x = 0; x < kWQ4Width; ++x)
            image[y * kWQ4Width + x] = x % 2 ? 255 : 0;
    const std::vector<uint8_t> before = image;
    FadeWQ4Bottom(image.data(), 60);
    for (int y = 312; y < kWQ4Height; ++y) {
        // At full strength the difference of 255 between neighbours shrinks to 224 - 193 = 31, so
        // a trace of the picture remains in the last rows.
        EXPECT_EQ(image[y * kWQ4Width], 193) << y;
        EXPECT_EQ(image[y * kWQ4Width + 1], 224) << y;
    }
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 249 * kWQ4Width, before.begin()))
        << "rows up to 248 keep their pixels";
    // Row 280 lies between the untouched rows and the fully faded ones, so its black pixel must be
    // on the way from 0 to 193; a hard edge would fail one of these two checks.
    EXPECT_GT(image[280 * kWQ4Width], 0);
    EXPECT_LT(image[280 * kWQ4Width], 193);
}

TEST(WQ4Image, SharpeningLiftsADetailAndKeepsFlatAreas)
{
    std::vector<uint8_t> image(kWQ4ImageBytes, 100);
    std::vector<uint8_t> scratch(kWQ4ImageBytes);
    image[100 * kWQ4Width + 100] = 200;
    image[0] = 100;
    SharpenWQ4Image(image.data(), scratch.data());
    // The numbers fit adding half of the distance from the 3 by 3 mean. Around the detail that
    // mean is (8 * 100 + 200) / 9 = 111.1, so 200 becomes 200 + 44.4 and the neighbour 100 becomes
    // 100 - 5.6.
    EXPECT_EQ(image[100 * kWQ4Width + 100], 244);
    EXPECT_EQ(image[99 * kWQ4Width + 100], 94);
    EXPECT_EQ(image[0], 100) << "a corner of a flat area";
    EXPECT_EQ(image[50 * kWQ4Width + 50], 100);

    std::vector<uint8_t> extreme(kWQ4ImageBytes, 0);
    extreme[5 * kWQ4Width + 5] = 255;
    SharpenWQ4Image(extreme.data(), scratch.data());
    // Both ends must clamp instead of wrapping: the lone 255 is pushed further up and its
    // neighbour of 0 further down.
    EXPECT_EQ(extreme[5 * kWQ4Width + 5], 255);
    EXPECT_EQ(extreme[5 * kWQ4Width + 6], 0);
}

TEST(WQ4Image, MappingTurnsThePictureByHalfATurnAndKeepsFlatAreasFlat)
{
    std::vector<uint8_t> half(kWQ4HalfWidth * kWQ4HalfHeight, 150);
    std::vector<uint8_t> image(kWQ4ImageBytes);
    CorrectWQ4Geometry(half.data(), image.data());
    int inside = 0;
    for (uint8_t v : image) {
        // A pixel with no source in the picture is filled with 200. Any third value would mean
        // that the interpolation had mixed the fill, or a rounding error, into the picture.
        ASSERT_TRUE(v == 150 || v == 200) << int(v);
        inside += v == 150;
    }
    EXPECT_GT(inside, kWQ4ImageBytes / 2);

    for (int y = 0; y < kWQ4HalfHeight; ++y)
        for (int x = 0; x < kWQ4HalfWidth; ++x)
            half[y * kWQ4HalfWidth + x] = static_cast<uint8_t>(y);
    CorrectWQ4Geometry(half.data(), image.data());
    EXPECT_GT(image[20 * kWQ4Width + 144], image[300 * kWQ4Width + 144]) << "the top comes from the bottom";
    // The column ramp is halved to fit a byte: 320 columns would wrap after 255, while x / 2 ends
    // at 159. The row ramp above needs no halving.
    for (int y = 0; y < kWQ4HalfHeight; ++y)
        for (int x = 0; x < kWQ4HalfWidth; ++x)
            half[y * kWQ4HalfWidth + x] = static_cast<uint8_t>(x / 2);
    CorrectWQ4Geometry(half.data(), image.data());
    EXPECT_GT(image[160 * kWQ4Width + 40], image[160 * kWQ4Width + 240]) << "the left comes from the right";
}

TEST(WQ4Image, SubsamplingTakesTheOddColumnsOfTheEvenRowsInverted)
{
    std::vector<uint8_t> raw = Frame(0);
    // Each sample encodes where it came from: 100 for an odd row, 50 for an odd column, and the
    // column's 64-sample block. A value taken from the wrong row or column is therefore off by a
    // recognisable amount.
    for (int y = 0; y < kRawFrameHeight; ++y)
        for (int x = 0; x < kRawFrameWidth; ++x)
            raw[y * kRawFrameWidth + x] = static_cast<uint8_t>((y % 2) * 100 + (x % 2) * 50 + x / 64);
    std::vector<uint8_t> half(kRawFrameBytes + kFrameTrailerBytes);
    SubsampleWQ4Frame(raw.data(), half.data());
    // The raw buffer is rewritten in place at full size, with both samples of a pair taken from
    // the odd column, while the half picture goes to the second buffer.
    EXPECT_EQ(raw[0], 255 - 50);
    EXPECT_EQ(raw[1], 255 - 50);
    EXPECT_EQ(raw[kRawFrameWidth + 1], 255 - 50) << "odd rows repeat the even row above";
    // Column 200 takes its value from column 201: 50 + 201 / 64 = 53, then inverted.
    EXPECT_EQ(raw[kRawFrameWidth + 200], 255 - 53);
    EXPECT_EQ(half[0], 255 - 50);
    EXPECT_EQ(half[kWQ4HalfWidth * 5 + 100], 255 - 53);
}

TEST(WQ4Sensor, AStillPressingFingerIsTakenAfterThreeSteadyFramesOnceTheSteeringRests)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT640WQ);
    // The finger presses for a dozen frames beyond the first capture's three,
    // then rests: however many frames the unmoved capture below reads, the
    // picture never darkens enough for the steering to act.
    module->SetScene(PressingFinger(120, 1, 0, 0, 15));
    CVeltaraSensor4 sensor(0);
    ASSERT_EQ(sensor.m_nDeviceIndex, 0);
    module->ClearLog();

    const Shot shot = Capture(sensor);
    ASSERT_EQ(shot.result, 1);
    EXPECT_EQ(shot.image, sensor.m_image);
    EXPECT_EQ(shot.width, 288);
    EXPECT_EQ(shot.height, 320);
    EXPECT_EQ(module->FramesStarted(), 3);
    const auto switches = RequestsOf(module->Requests(), kRequestCaptureSwitch);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches.front().data, std::vector<uint8_t>{0});
    EXPECT_EQ(switches.back().data, std::vector<uint8_t>{1});
    // The log was cleared after construction, so these writes belong to the capture: the defaults
    // wait until the first one. The empty log of the second capture shows that they are not
    // repeated.
    EXPECT_EQ(module->RegisterWrites(),
              (std::vector<std::pair<uint8_t, uint8_t>>{{0x04, 192}, {0xDB, 60}, {0xDC, 60}}))
        << "the pending defaults, once";
    EXPECT_EQ(sensor.m_nPreviousDirection, 2) << "at rest again";
    EXPECT_EQ(sensor.m_nCurrentMean, 255);
    EXPECT_EQ(sensor.m_pRawFrame, nullptr);

    // The same finger, unmoved: its region is not new.
    module->ClearLog();
    // This capture can only end by its timeout, so the time is kept short.
    sensor.m_nCaptureTimeout = 500;
    EXPECT_EQ(Capture(sensor).result, 0);
    EXPECT_TRUE(module->RegisterWrites().empty());

    // Room for the three steady frames however busy the machine is; a capture
    // that succeeds returns at once.
    sensor.m_nCaptureTimeout = 10000;
    // The new phase moves the ridges, so the region differs from the remembered one. Starting the
    // press at the current frame count keeps the picture near 120; counted from frame 0 it would
    // already be brighter.
    module->SetScene(PressingFinger(120, 1, 3.14, module->FramesStarted()));
    EXPECT_EQ(Capture(sensor).result, 1) << "the finger moved";
}

TEST(WQ4Sensor, IdenticalFramesNeverCountAsSteady)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT640WQ);
    module->SetScene(PressingFinger(120, 0));
    CVeltaraSensor4 sensor(0);
    sensor.m_nCaptureTimeout = 400;
    EXPECT_EQ(Capture(sensor).result, 0) << "no capture from frames that never change";
    // It went on reading frames until the timeout rather than taking the second
    // identical frame as a steady finger (how many fit in the time depends on the
    // machine's load).
    EXPECT_GE(module->FramesStarted(), 2);
}

TEST(WQ4Sensor, ABrightFingerRaisesGainAndExposureUntilTheyStop)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT640WQ);
    // Region means near 175: two steps of +32 and +4 reach the limits.
    module->SetScene(PressingFinger(80));
    // The samples are inverted before use, so a picture mean of 80 becomes 255 - 80 = 175. The
    // scene does not react to gain or exposure, so only the limits end the steering: 192 + 32 =
    // 224, then 256 is cut to 240, while the exposure goes 60, 64, 68.
    CVeltaraSensor4 sensor(0);
    module->ClearLog();
    ASSERT_EQ(Capture(sensor).result, 1);
    EXPECT_EQ(sensor.m_nGain, 240);
    EXPECT_EQ(sensor.m_nExposure, 68);
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {{0x04, 192}, {0xDB, 60}, {0xDC, 60},
                                                               {0x04, 224}, {0xDB, 64}, {0xDC, 64},
                                                               {0x04, 240}, {0xDB, 68}, {0xDC, 68}};
    EXPECT_EQ(module->RegisterWrites(), expected);
    EXPECT_EQ(module->FramesStarted(), 5) << "the finger is taken once the steering has rested a frame";
}

TEST(WQ4Sensor, WithoutAFingerTheCaptureEndsAtItsTimeOut)
{
    CaptureBus bus;
    auto module = bus.Plug(KmtModel::KMT640WQ);
    module->SetScene(Flat(40));
    CVeltaraSensor4 sensor(0);
    sensor.m_nCaptureTimeout = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Capture(sensor).result, 0);
    // Only the lower bound is checked, since a busy machine can make the capture longer but never
    // shorter.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(sensor.m_idleEvent.IsSet());
    EXPECT_EQ(sensor.IsFingerOn(), 0);
    module->SetScene(PressingFinger(120, 1, 0, module->FramesStarted()));
    EXPECT_EQ(sensor.IsFingerOn(), 1);
}

TEST(WQ4Sensor, ForgettingTheDeviceDropsTheRegionAndClosesTheModule)
{
    CaptureBus bus;
    std::string path;
    auto module = bus.Plug(KmtModel::KMT640WQ, &path);
    module->SetScene(PressingFinger(120));
    CVeltaraSensor4 sensor(0);
    ASSERT_EQ(Capture(sensor).result, 1);
    // A successful capture leaves its region behind for the next one to be compared with. Without
    // this check the null test after forgetting could pass on a region that was never stored.
    ASSERT_NE(sensor.m_pPreviousRegion, nullptr);
    EXPECT_EQ(sensor.IsConnected(), 1);
    sensor.ForgetDevice();
    EXPECT_EQ(sensor.m_pPreviousRegion, nullptr);
    // The module is still plugged in; the sensor reports no connection because it has let go of
    // it, and OpenDevice finds it again below.
    EXPECT_EQ(sensor.IsConnected(), 0);
    EXPECT_EQ(bus.bus.OpenCount(path), 0);
    sensor.OpenDevice();
    EXPECT_EQ(sensor.m_nDeviceIndex, 0);
}
