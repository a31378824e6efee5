// The first-generation sensor: its stream's line headers, the line search,
// the frame decoding and geometry, and captures over the EZ-USB driver.

#include "scanner/VeltaraSensor.h"
#include "tests/scanner/modules/CaptureTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace capturetest;

namespace {

constexpr int kPictureBytes = kStreamPictureWidth * kStreamPictureHeight;

// The frame number is ignored, so every frame shows the same picture and a decoded frame can be
// compared whichever one the stream happened to be in.
SimulatedStreamModule::Scene StreamRidges(double phase = 0)
{
    return [=](int, uint8_t* picture) {
        FillRidges(picture, kStreamPictureWidth, kStreamPictureHeight, 9, 0.4, phase, 128, 70);
    };
}

std::vector<uint8_t> Picture(const SimulatedStreamModule::Scene& scene)
{
    std::vector<uint8_t> picture(kPictureBytes);
    // Only frame 0 is drawn, which stands for the whole stream as long as the scene does not
    // change from frame to frame.
    scene(0, picture.data());
    return picture;
}

// Expected images go through the same geometry function as decoded ones, so comparing them checks
// the decoding alone. The geometry has its own test with fixed numbers.
std::vector<uint8_t> Corrected(const std::vector<uint8_t>& picture)
{
    std::vector<uint8_t> image(kVeltaraWidth * kVeltaraHeight);
    CorrectStreamGeometry(picture.data(), image.data());
    return image;
}

} // namespace

TEST(VeltaraStream, LineHeadersAreValidByTheirCodeAndLineNumber)
{
    struct Case {
        uint8_t code;
        uint8_t l1;
        uint8_t l2;
        int line;
    } cases[] = {
        {0x9D, 0x00, 0x06, 3},   {0xB6, 0x08, 0x58, 300},  {0xDA, 0x02, 0x02, 65},
        {0xAB, 0x00, 0x02, 1},   {0xAB, 0x00, 0x04, 2},    {0xAB, 0x00, 0x06, -1},
        {0xC7, 0x00, 0x00, 0},   {0xC7, 0x00, 0x02, -1},   {0x80, 0x00, 0x06, -1},
        {0x9D, 0x81, 0x81, 0},   // the bits outside the number are ignored
    };
    for (const Case& c : cases) {
        const uint8_t record[6] = {0xFF, 0xFF, 0x00, c.code, c.l1, c.l2};
        // The casts make the bytes print as numbers; a uint8_t would be streamed as a character.
        EXPECT_EQ(DecodeLineHeader(record), c.line) << std::hex << int(c.code) << " " << int(c.l1) << " " << int(c.l2);
    }
}

TEST(VeltaraStream, TheProbeNamesTheFirstWholeLineWhereverTheStreamStarts)
{
    SimulatedStreamModule module;
    // A frame in the stream has 305 lines. Widening to 64 bits before multiplying keeps the
    // positions out of int arithmetic.
    const int64_t frameBytes = int64_t{kStreamLineBytes} * 305;
    struct Case {
        int64_t position;
        int line;
    } cases[] = {
        {0, 0},
        {kStreamLineBytes * 3, 3},
        {kStreamLineBytes * 3 + 1, 4},             // starts one nibble into line 3
        {kStreamLineBytes * 300 - 700, 300},
        {frameBytes * 2 + kStreamLineBytes * 17 + 785, 18},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> probe = module.StreamBytes(c.position, kStreamProbeBytes);
        EXPECT_EQ(FindFrameLine(probe.data()), c.line) << c.position;
    }
    const std::vector<uint8_t> noise(kStreamProbeBytes, 0x5A);
    EXPECT_EQ(FindFrameLine(noise.data()), 0);
    EXPECT_EQ(FindLineStart(noise.data()), -1);
}

TEST(VeltaraStream, DecodingRebuildsThePictureFromTheInvertedLines)
{
    SimulatedStreamModule module;
    module.SetScene(StreamRidges());
    const std::vector<uint8_t> expected = Corrected(Picture(StreamRidges()));
    for (int64_t position : {int64_t{0}, int64_t{kStreamLineBytes} + 333, int64_t{kStreamLineBytes} * 2}) {
        const std::vector<uint8_t> stream = module.StreamBytes(position, kStreamFrameBytes);
        std::vector<uint8_t> image(kVeltaraWidth * kVeltaraHeight);
        ASSERT_EQ(DecodeFrame(stream.data(), image.data()), 1) << position;
        EXPECT_EQ(image, expected) << position;
    }
    const std::vector<uint8_t> silence(kStreamFrameBytes, 0);
    std::vector<uint8_t> image(kVeltaraWidth * kVeltaraHeight);
    // Zeros contain no line header, so there is nothing to decode and the call fails.
    EXPECT_EQ(DecodeFrame(silence.data(), image.data()), 0);
}

TEST(VeltaraStream, ABreakInTheLineNumbersEndsTheDecodingAndLeavesTheRestBlack)
{
    SimulatedStreamModule module;
    module.SetScene(StreamRidges());
    module.RenumberLine(102, 103); // lines 100, 101, 103
    const std::vector<uint8_t> stream = module.StreamBytes(0, kStreamFrameBytes);
    std::vector<uint8_t> image(kVeltaraWidth * kVeltaraHeight);
    // A break in the numbering is not a failure: the call still returns 1, with the lines before
    // the break decoded.
    ASSERT_EQ(DecodeFrame(stream.data(), image.data()), 1);

    std::vector<uint8_t> picture = Picture(StreamRidges());
    // Lines 102 to 301 are picture rows 199 to 0.
    std::fill(picture.begin(), picture.begin() + 200 * kStreamPictureWidth, 0);
    EXPECT_EQ(image, Corrected(picture));
}

TEST(VeltaraStream, GeometryStretchesEachRowAboutColumn178)
{
    std::vector<uint8_t> picture(kPictureBytes);
    // Each pixel holds its own column, which lets an output value be read as a source position.
    // The values wrap at 200, so the checks stay at or left of column 178.
    for (int r = 0; r < kStreamPictureHeight; ++r)
        for (int c = 0; c < kStreamPictureWidth; ++c)
            picture[r * kStreamPictureWidth + c] = static_cast<uint8_t>(c % 200);
    const std::vector<uint8_t> image = Corrected(picture);
    EXPECT_EQ(image[140], 178) << "row 0, column 140 is picture pixel (32, 178)";
    // Left of the centre the columns come closer together than in the
    // picture; the stretch factor grows downwards.
    EXPECT_LT(178 - image[0], 140);
    // Row 319 reaches further left from the centre than row 0 does, which is the growth of the
    // stretch.
    EXPECT_LT(178 - image[0], 178 - image[319 * kVeltaraWidth]);

    std::vector<uint8_t> rows(kPictureBytes);
    // Here each pixel holds its row. Row 252, the last one checked, still fits in a byte.
    for (int r = 0; r < kStreamPictureHeight; ++r)
        std::fill(rows.begin() + r * kStreamPictureWidth, rows.begin() + (r + 1) * kStreamPictureWidth, r);
    const std::vector<uint8_t> byRow = Corrected(rows);
    EXPECT_EQ(byRow[140], 32);
    EXPECT_EQ(byRow[319 * kVeltaraWidth + 140], 252) << "row 319 reads picture row 252";
}

// --- The sensor ---------------------------------------------------------------------

TEST(VeltaraSensor, OpensTheDeviceOfItsIndexOnlyToReadItAndCloses)
{
    // The other module is plugged in first, so index 0 finds the right device only if modules of
    // other interface classes are not counted.
    CaptureBus bus;
    bus.Plug(KmtModel::KMT630WQ); // not of the sensor's interface class
    std::string path;
    auto module = bus.PlugStream(&path);
    module->SetSerial("VF-000123");
    module->SetDeviceData(0xAB, 0xCD);

    CVeltaraSensor missing(1);
    // Only one matching module is present, so index 1 does not exist and the sensor stays without
    // a device.
    EXPECT_EQ(missing.m_nDeviceIndex, -1);
    EXPECT_EQ(missing.IsConnected(), 0);

    CVeltaraSensor sensor(0);
    ASSERT_EQ(sensor.m_nDeviceIndex, 0);
    // The constructor finds the device but does not keep it open; each read opens it and closes it
    // again, as the second count below confirms.
    EXPECT_EQ(bus.bus.OpenCount(path), 0);
    char serial[64] = {};
    uint8_t data[32] = {};
    EXPECT_EQ(sensor.ReadSerialNumber(serial), 1);
    EXPECT_STREQ(serial, "VF-000123");
    EXPECT_EQ(sensor.ReadDeviceData(data), 1);
    EXPECT_EQ(data[0], 0xAB);
    EXPECT_EQ(data[1], 0xCD);
    EXPECT_EQ(sensor.IsConnected(), 1);
    EXPECT_EQ(bus.bus.OpenCount(path), 0);

    sensor.ForgetDevice();
    // The module is still plugged in, but a sensor that has forgotten its device does not look for
    // it by itself; OpenDevice has to be called first.
    EXPECT_EQ(sensor.ReadSerialNumber(serial), 0);
    sensor.OpenDevice();
    EXPECT_EQ(sensor.m_nDeviceIndex, 0);
}

TEST(VeltaraSensor, CaptureProbesSkipsToTheFrameStartAndWritesItsSettingsOnce)
{
    CaptureBus bus;
    auto module = bus.PlugStream();
    module->SetScene(StreamRidges());
    // The probe will see line 300 first: the skip of 4 lines is cut to 3136.
    module->SetPosition(int64_t{kStreamLineBytes} * 300 - 100);
    CVeltaraSensor sensor(0);

    uint8_t* image = nullptr;
    int width = 0;
    int height = 0;
    ASSERT_EQ(sensor.CaptureRawImage(&image, &width, &height), 1);
    // The caller receives a pointer into the sensor's own buffer, not a copy, and must not free
    // it.
    EXPECT_EQ(image, sensor.m_image);
    EXPECT_EQ(width, 280);
    EXPECT_EQ(height, 320);
    EXPECT_EQ(std::vector<uint8_t>(image, image + width * height), Corrected(Picture(StreamRidges())));

    const auto requests = module->Requests();
    const std::vector<uint8_t> codes = Codes(requests);
    // The three register writes (242) come before the streaming is switched on, and request 241
    // appears again at the end to switch it off.
    EXPECT_EQ(codes, (std::vector<uint8_t>{242, 242, 242, 241, 246, 245, 246, 246, 246, 246, 241}));
    EXPECT_EQ(requests[0].index, 36);
    EXPECT_EQ(requests[1].index, 34);
    EXPECT_EQ(requests[1].value, 0);
    EXPECT_EQ(requests[2].index, 35);
    EXPECT_EQ(requests[2].value, 120);
    // A control request carries two 16-bit fields, so the length to skip is split: the low half in
    // value, the high half in index.
    EXPECT_EQ(requests[5].value | (requests[5].index << 16), 3136);
    EXPECT_FALSE(module->Streaming());

    ASSERT_EQ(sensor.CaptureRawImage(&image, &width, &height), 1);
    // The log still holds the first capture's requests, so a total of three means that the second
    // capture added none.
    EXPECT_EQ(RequestsOf(module->Requests(), 242).size(), 3u) << "the registers are written once";
}

TEST(VeltaraSensor, WithoutAFingerTheCaptureEndsAtItsTimeOutOrAnAbort)
{
    CaptureBus bus;
    auto module = bus.PlugStream();
    // An even picture has no ridges, so no frame is accepted as a finger.
    module->SetScene([](int, uint8_t* picture) { std::fill(picture, picture + kPictureBytes, 200); });
    CVeltaraSensor sensor(0);
    sensor.m_nCaptureTimeout = 300;
    uint8_t* image = nullptr;
    int width = 0;
    int height = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sensor.CaptureRawImage(&image, &width, &height), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(sensor.m_idleEvent.IsSet());

    // The abort part relies on a timeout of 0 not ending the capture by itself.
    sensor.m_nCaptureTimeout = 0;
    // The start value of -1 is not a result the test accepts, so the 0 at the end must come from
    // the capture.
    int result = -1;
    std::thread capture([&] { result = sensor.CaptureRawImage(&image, &width, &height); });
    // The idle event is cleared once the capture is running. Waiting for that makes sure the abort
    // meets a capture in progress.
    while (sensor.m_idleEvent.IsSet())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sensor.AbortCapture();
    // The thread writes `result` and the image variables by reference, so they may be read only
    // after the join.
    capture.join();
    EXPECT_EQ(result, 0);
}

TEST(VeltaraSensor, FingerTestClosesTheDeviceAlsoWhenTheCaptureFails)
{
    CaptureBus bus;
    std::string path;
    auto module = bus.PlugStream(&path);
    module->SetScene(StreamRidges());
    CVeltaraSensor sensor(0);
    EXPECT_EQ(sensor.IsFingerOn(), 1);
    EXPECT_EQ(bus.bus.OpenCount(path), 0);

    // The module does not stream: the frame does not decode.
    module->FailRequests(241, 1);
    EXPECT_EQ(sensor.IsFingerOn(), 0);
    // The failed request does not end the finger test at once: it goes on to the bulk read, which
    // runs into its timeout. The device must be closed on this path as well.
    EXPECT_EQ(module->BulkReads().back().given, ostrel::usb::kUsbTimeout);
    EXPECT_EQ(bus.bus.OpenCount(path), 0);
}
