#include "scanner/BitmapFile.h"
#include "scanner/DigentSensor.h"
#include "scanner/ScannerLibrary.h"
#include "tests/scanner/library/ScannerTesting.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace scannertest;
using ostrel::usb::SimulatedUsbBus;

namespace {

// The members are built before SetUp and destroyed after TearDown, so the bus, the wrapper and the
// log outlive the running library. SetUp does not start the library; each test calls InitScanners
// itself, which lets it choose what is present at the start and what arrives later.
class ScannerLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Bus, vendor id and sensor types have to be in place before InitScanners, because the
        // module sensors look up their device on this bus under this vendor id.
        ostrel::usb::SetUsbBus(&bus);
        SetScannerVendorId(kMakerVendorId);
        RegisterModuleSensors();
        log.Install();
    }
    void TearDown() override
    {
        // Stopping comes first, while the callback targets and the bus still exist. The result is
        // ignored because a test may have stopped the library already.
        UninitScanners();
        SetScannerCallback(nullptr, nullptr);
        SetScannerNoticeHandler(nullptr, nullptr);
        // The bus is a member of the fixture and is about to be destroyed, so the global pointer
        // to it must not stay behind.
        ostrel::usb::SetUsbBus(nullptr);
    }

    // Plugs in a capture module of `type`; its pipe holds `frames` images of
    // the type's size, pixel value (x + y) mod 256.
    std::string Plug(int type, const std::string& serial, const char* name = nullptr, int frames = 0)
    {
        auto module = MakeModule(serial);
        int width = 0;
        int height = 0;
        // The frame size has to match the sensor type exactly, because the module sensor accepts a
        // bulk transfer only when it fills its whole image buffer.
        GetSensorImageSize(type, &width, &height);
        for (int f = 0; f < frames; ++f)
            module->QueueBulk(0x82, Pattern(width, height));
        modules.push_back(module);
        // Returns the bus path, which is what bus.Unplug needs later. Passing a different name
        // makes a device whose product id fits but whose product name does not.
        return bus.Plug(kMakerVendorId, ProductOfType(type), name ? name : NameOfType(type), module);
    }

    // The cast to a byte does the wrapping: x = 200, y = 100 gives 300, stored as 44. Neighbouring
    // rows differ by one, so a swapped row order shows up.
    static std::vector<uint8_t> Pattern(int width, int height)
    {
        std::vector<uint8_t> image(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(x + y);
        return image;
    }

    // Lists the scanner ids in table order. The count is read again on every pass and the record
    // is not checked for null, so call it only when no scanner is being added or removed.
    std::vector<std::string> Ids()
    {
        std::vector<std::string> ids;
        for (int i = 0; i < GetScannerCount(); ++i)
            ids.push_back(GetScannerRecord(i)->scannerId);
        return ids;
    }

    SimulatedUsbBus bus;
    DigentSim sim;
    HotplugLog log;
    std::vector<std::shared_ptr<ostrel::usb::ScriptedModule>> modules;
};

// Compares every pixel of the record's own width times height, so a buffer that was only partly
// filled does not pass.
bool AllBytes(const ScannerRecord* r, uint8_t value)
{
    for (int i = 0; i < r->width * r->height; ++i)
        if (r->image[i] != value)
            return false;
    return true;
}

} // namespace

TEST_F(ScannerLibraryTest, WithoutScannersStartsEmptyAndRefusesASecondStartOrAStopBeforeStart)
{
    // A stop without a start must be reported and leave nothing behind that blocks the first start
    // just below.
    EXPECT_EQ(UninitScanners(), kScannerNotInitialized);
    EXPECT_EQ(InitScanners(), kScannerOk);
    EXPECT_EQ(GetScannerCount(), 0);
    EXPECT_EQ(GetScannerRecord(0), nullptr);
    EXPECT_EQ(InitScanners(), kScannerAlreadyInitialized);
    EXPECT_EQ(UninitScanners(), kScannerOk);
    EXPECT_EQ(UninitScanners(), kScannerNotInitialized);
    // This last start is left running on purpose; TearDown stops it.
    EXPECT_EQ(InitScanners(), kScannerOk) << "a stopped library starts afresh";
}

// The scanners are plugged in as WQ2, WJ, Digent but expected as WJ, WQ2, Digent: the table
// follows the order in which the library probes sensor types, not the order of arrival.
TEST_F(ScannerLibraryTest, ScannersFoundAtStartFillTheTableInProbeOrder)
{
    Plug(kSensorVeltaraWQ2, "WQ2-SERIAL-0000000000000000000000000000");
    Plug(kSensorVeltaraWJ, "WJ-1");
    sim.Attach("DGT-0123456789ABCDEF-XYZ", nullptr, 3);

    ASSERT_EQ(InitScanners(), kScannerOk);
    ASSERT_EQ(GetScannerCount(), 3);
    // The ids also show where serials are cut. The WQ2 serial has 39 characters and keeps 32, the
    // length of the module's answer; the Digent serial keeps its first 16, up to "AB".
    struct Expected {
        int type;
        int width;
        int height;
        const char* id;
    } expected[] = {
        {kSensorVeltaraWJ, 260, 340, "WJ-1"},
        {kSensorVeltaraWQ2, 288, 320, "WQ2-SERIAL-000000000000000000000"},
        {kSensorDigent, 280, 320, "DGT-0123456789AB"},
    };
    for (int i = 0; i < 3; ++i) {
        const ScannerRecord* r = GetScannerRecord(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(r->sensorType, expected[i].type);
        EXPECT_EQ(r->width, expected[i].width);
        EXPECT_EQ(r->height, expected[i].height);
        EXPECT_STREQ(r->scannerId, expected[i].id);
        EXPECT_EQ(r->resolution, 500);
        EXPECT_EQ(r->imageEmpty, 1);
        EXPECT_EQ(r->templateFormat, kTemplateFormatOwn);
        EXPECT_EQ(r->templateSizeLimit, 384);
        EXPECT_EQ(r->params->headerByte6, 'Q');
        EXPECT_EQ(r->params->headerByte7, 'X');
        EXPECT_EQ(r->params->outputResolution, 500);
        EXPECT_EQ(r->params->workResolution, 550);
    }
    // 0x5A is the first of the two bytes that MakeModule has the module answer to request 199, so
    // this proves the device data reached the record.
    EXPECT_EQ(GetScannerRecord(0)->deviceData[0], 0x5A);
    EXPECT_EQ(GetScannerRecord(0)->params->smoothingCap, 33) << "preset 3 for the WJ sensor";
    EXPECT_EQ(GetScannerRecord(1)->params->smoothingCap, 26) << "preset 2";
}

TEST_F(ScannerLibraryTest, AnEleventhScannerAtStartOverflowsAndLeavesTheTableEmpty)
{
    // Six modules and five Digent scanners make eleven, one more than the table holds. Mixing the
    // two kinds shows that the limit counts all sensor types together.
    for (int i = 0; i < 6; ++i)
        Plug(kSensorVeltaraWQ4, "WQ4-" + std::to_string(i));
    for (int i = 0; i < 5; ++i)
        sim.Attach(("DGT" + std::to_string(i)).c_str(), nullptr, i);

    EXPECT_EQ(InitScanners(), kScannerDeviceNumberExceed);
    EXPECT_EQ(GetScannerCount(), 0);

    // One Digent scanner fewer leaves 6 + 4 = 10, exactly the limit. The start can only succeed if
    // the failed one did not leave the library marked as running.
    sim.Detach(4);
    EXPECT_EQ(InitScanners(), kScannerOk) << "the overflow left the library stopped";
    EXPECT_EQ(GetScannerCount(), 10);
}

TEST_F(ScannerLibraryTest, CaptureFillsTheRecordsImageAndAFailedCaptureLeavesItWhite)
{
    const int index = sim.Attach("DGT0001", nullptr, 5);
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* r = GetScannerRecord(0);

    // The single queued failure is used up by the first capture, so the second one falls back to
    // the simulator's normal answer and gets an image.
    sim.Queue(index, kDigentSimFail, 1);
    EXPECT_EQ(CaptureSingleImage(r), kScannerCaptureFailed);
    EXPECT_TRUE(AllBytes(r, 255));
    EXPECT_EQ(r->imageEmpty, 1);

    EXPECT_EQ(CaptureSingleImage(r), kScannerOk);
    EXPECT_EQ(r->imageEmpty, 0);
    // The cast holds because the only scanner attached is a Digent one. The record keeps its own
    // copy of the pixels, compared here with the sensor's buffer of 280 x 320 = 89600 bytes.
    EXPECT_EQ(memcmp(r->image, static_cast<CDigentSensor*>(r->sensor)->m_image, 280 * 320), 0);
    EXPECT_FALSE(AllBytes(r, 255));

    // Clearing fills the image with 0 while a failed capture fills it with 255. Both set
    // imageEmpty, so that flag and not the pixels tells whether there is an image.
    EXPECT_EQ(ClearCaptureImage(r), kScannerOk);
    EXPECT_EQ(r->imageEmpty, 1);
    EXPECT_TRUE(AllBytes(r, 0));
}

TEST_F(ScannerLibraryTest, CaptureDuringACaptureOfTheSameScannerIsRefused)
{
    const int index = sim.Attach("DGT0001", nullptr, 5);
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* r = GetScannerRecord(0);
    // Without a finger the first capture keeps polling, which holds it open for as long as the
    // test needs.
    sim.SetOtherwise(index, kDigentSimNoFinger);
    sim.SetCaptureDelay(5);

    int first = -1;
    std::thread capture([&] { first = CaptureSingleImage(r); });
    // Waits until the first capture has really reached the wrapper. Without this, the call below
    // could come first and become the running capture itself.
    while (sim.CaptureCalls(index) < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(CaptureSingleImage(r), kScannerCaptureRunning);
    // Now a finger appears and the first capture can finish. The refused second call must not have
    // disturbed it, and its result is read only after the join.
    sim.SetOtherwise(index, kDigentSimFinger);
    capture.join();
    EXPECT_EQ(first, kScannerOk);
}

TEST_F(ScannerLibraryTest, OperationsRefuseAHandleThatIsNoScanner)
{
    // The library is started with no scanners, so the refusals below come from the handles and not
    // from a library that is not running.
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord outside{};
    uint8_t tpl[384];
    // Two kinds of bad handle: null, and a zeroed record that lies outside the library's table.
    // Each operation has to reject both before it uses the record's fields.
    for (ScannerRecord* handle : {static_cast<ScannerRecord*>(nullptr), &outside}) {
        EXPECT_EQ(CaptureSingleImage(handle), kScannerInvalidParameters);
        EXPECT_EQ(SaveCaptureImage(handle, "x.bmp"), kScannerInvalidParameters);
        EXPECT_EQ(ClearCaptureImage(handle), kScannerInvalidParameters);
        EXPECT_EQ(ExtractFromScanner(handle, tpl, nullptr, nullptr), kScannerInvalidParameters);
    }
}

TEST_F(ScannerLibraryTest, StoppingEndsACaptureThatWasStillWaitingForTheDigentLock)
{
    const int a = sim.Attach("DGT-A", nullptr, 1);
    const int b = sim.Attach("DGT-B", nullptr, 2);
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* first = GetScannerRecord(0);
    ScannerRecord* second = GetScannerRecord(1);
    // With no finger on either scanner neither capture can succeed by itself, so only the stop or
    // a timeout can end them.
    sim.SetOtherwise(a, kDigentSimNoFinger);
    sim.SetOtherwise(b, kDigentSimNoFinger);
    sim.SetCaptureDelay(10);

    int resultA = 0;
    int resultB = 0;
    std::thread captureA([&] { resultA = CaptureSingleImage(first); });
    // A has to be inside the wrapper, and so hold the lock, before B starts; otherwise B might
    // take the lock and the roles would be swapped.
    while (sim.CaptureCalls(a) < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // B's capture waits for the lock that A's capture holds.
    std::thread captureB([&] { resultB = CaptureSingleImage(second); });
    // Nothing observable tells that B is waiting for the lock, so the test gives its thread some
    // time to get there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    // The stop runs while both captures are open. A must be told to abort, and B must not start a
    // full capture of its own once A lets go of the lock.
    EXPECT_EQ(UninitScanners(), kScannerOk);
    captureA.join();
    captureB.join();
    EXPECT_EQ(resultA, kScannerCaptureFailed);
    EXPECT_NE(resultB, kScannerOk);
    // The number of wrapper calls made for B shows how long it ran. A few calls are allowed, since
    // B may enter its loop before it notices the abort.
    EXPECT_LT(sim.CaptureCalls(b), 20) << "B's capture ran on to its timeout instead of being aborted";
}

TEST_F(ScannerLibraryTest, TemplateFormatIsSetOnlyOnARecordInUse)
{
    const std::string a = Plug(kSensorVeltaraWQ2, "WQ2-A");
    Plug(kSensorVeltaraWQ2, "WQ2-B");
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* first = GetScannerRecord(0);
    ScannerRecord* second = GetScannerRecord(1);
    // Only the second record gets the ISO format, so finding that format at the front later proves
    // that the settings moved along with the scanner.
    EXPECT_EQ(SetScannerTemplateFormat(second, kTemplateFormatIso, 1), kScannerOk);
    EXPECT_EQ(second->templateFormat, kTemplateFormatIso);
    EXPECT_EQ(second->isoFlag, 1);

    // Removing WQ2-A moves WQ2-B to slot 0. From here on `first` refers to WQ2-B and `second` to
    // an emptied slot, although neither pointer has changed.
    bus.Unplug(a);
    bus.WaitIdle();
    ASSERT_EQ(Ids(), std::vector<std::string>{"WQ2-B"});
    EXPECT_EQ(first->templateFormat, kTemplateFormatIso) << "the second record moved to the front with its format";
    ScannerRecord outside{};
    struct Case {
        const char* name;
        ScannerRecord* handle;
        bool inUse;
    } cases[] = {
        {"record in use", first, true},
        {"slot emptied by the removal", second, false},
        {"null", nullptr, false},
        {"no record of the table", &outside, false},
    };
    // The first case changes the live record to ANSI, the others must be refused. The emptied slot
    // is the subtle one: its address lies inside the table, so a mere range check would accept it.
    for (const Case& c : cases) {
        EXPECT_EQ(IsScannerInUse(c.handle), c.inUse) << c.name;
        EXPECT_EQ(SetScannerTemplateFormat(c.handle, kTemplateFormatAnsi, 0),
                  c.inUse ? kScannerOk : kScannerInvalidParameters)
            << c.name;
    }
    EXPECT_EQ(first->templateFormat, kTemplateFormatAnsi);
    EXPECT_EQ(second->templateFormat, kTemplateFormatOwn) << "an empty slot keeps its initial values";
}

// The console sets the format of record 0 on its UI thread while the hot-plug
// thread adds scanners and removes the first one, moving the others to the
// front (run under ThreadSanitizer to see races).
TEST_F(ScannerLibraryTest, FormatSetWhileScannersComeAndGoLandsOnlyOnRecordsInUse)
{
    std::string front = Plug(kSensorVeltaraWQ2, "WQ2-FRONT");
    ASSERT_EQ(InitScanners(), kScannerOk);
    std::atomic<bool> done{false};
    std::thread console([&] {
        while (!done) {
            // Both results are legal, because the removal can fall between fetching the record and
            // setting its format. What must not happen is a write to a slot that is not in use.
            const int rc = SetScannerTemplateFormat(GetScannerRecord(0), kTemplateFormatIso, 1);
            EXPECT_TRUE(rc == kScannerOk || rc == kScannerInvalidParameters) << rc;
            // The answer changes as slot 1 fills and empties, so it is not checked; the call is
            // there to read the table while the hot-plug thread changes it.
            IsScannerInUse(GetScannerRecord(1));
        }
    });
    // Each round adds a scanner before it removes the front one, so the table goes from one record
    // to two and back, and every removal has a record to move. After three rounds WQ2-2 is left.
    for (int i = 0; i < 3; ++i) {
        const std::string next = Plug(kSensorVeltaraWQ2, "WQ2-" + std::to_string(i));
        bus.WaitIdle();
        bus.Unplug(front);
        bus.WaitIdle();
        front = next;
    }
    // Must come before the join, since the console loop ends only on this flag.
    done = true;
    console.join();
    EXPECT_EQ(Ids(), std::vector<std::string>{"WQ2-2"});
}

TEST_F(ScannerLibraryTest, SavedImageIsAnUncompressedGreyBitmapWithRowsBottomUp)
{
    Plug(kSensorVeltaraWJ, "WJ-1", nullptr, 1);
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* r = GetScannerRecord(0);
    ostrel::test::TempDir dir;
    const std::string path = dir.File("template_0.bmp");

    EXPECT_EQ(SaveCaptureImage(r, path.c_str()), kScannerError) << "no image yet";
    ASSERT_EQ(CaptureSingleImage(r), kScannerOk);
    ASSERT_EQ(SaveCaptureImage(r, path.c_str()), kScannerOk);

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 14 bytes of file header, 40 of info header plus 256 palette entries of 4 bytes (1064), and
    // 260 x 340 = 88400 pixels. Bitmap rows are padded to a multiple of 4 bytes; 260 already is
    // one, so no padding is added.
    ASSERT_EQ(file.size(), 14u + 1064u + 88400u);
    // Bitmap header fields are little-endian and start at odd places such as 2 and 10, so each is
    // put together byte by byte.
    auto u32 = [&](size_t at) { return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24; };
    EXPECT_EQ(u32(2), 89478);
    EXPECT_EQ(u32(10), 1078);
    EXPECT_EQ(u32(18), 260);
    EXPECT_EQ(u32(22), 340);
    EXPECT_EQ(u32(34), 88400);
    // Horizontal resolution in pixels per metre: 19687 x 0.0254 is about 500 per inch, the
    // record's resolution.
    EXPECT_EQ(u32(38), 19687);
    // The palette starts after the 54 header bytes. Entry 200 holds 200 (0xC8) in all three
    // colours, which makes a pixel value its own grey level.
    EXPECT_EQ(u32(54 + 4 * 200), 0x00C8C8C8u);
    // Pixels start at 1078 = 14 + 1064. Row 339 is the last of 340, so this byte is the left end
    // of the bottom row.
    EXPECT_EQ(file[1078], r->image[339 * 260]) << "the last image row comes first";

    std::vector<uint8_t> back(260 * 340);
    int width = 0;
    int height = 0;
    // Reading the file back must turn the rows round again, so the result equals the record's
    // image in its original order.
    ASSERT_EQ(ReadBitmapFile(path.c_str(), &width, &height, back.data(), back.size()), 1);
    EXPECT_EQ(back, std::vector<uint8_t>(r->image, r->image + 260 * 340));

    // The folder does not exist, so the file cannot be created. The record does hold an image by
    // now, which rules out the reason for the refusal above.
    EXPECT_EQ(SaveCaptureImage(r, (dir.Path() / "missing" / "x.bmp").c_str()), kScannerError);
}

TEST(ScannerStatusText, EveryCodeHasItsTextAndAnUnknownCodeIsUndefined)
{
    // An unknown code still fills in a text but returns -1. The code -300 lies between valid ones,
    // so it shows that gaps in the numbering are treated like -999.
    struct Case {
        int code;
        const char* text;
        int result;
    } cases[] = {
        {0, "OK", 0},
        {-1, "ERROR", 0},
        {-203, "ERROR: Device number exceed", 0},
        {-211, "ERROR: Capture running", 0},
        {-302, "ERROR: Extraction failed", 0},
        {-359, "ERROR: Move finger to left-bottom", 0},
        {-999, "Undefined status", -1},
        {-300, "Undefined status", -1},
    };
    for (const Case& c : cases) {
        // A fresh zeroed buffer for each case keeps the text of the previous one from passing as
        // the answer.
        char text[1024] = {};
        EXPECT_EQ(GetScannerErrorString(c.code, text), c.result) << c.code;
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(GetScannerErrorString(0, nullptr), -112) << "no buffer";
}

TEST_F(ScannerLibraryTest, UnpluggingTheFirstOfTwoScannersLeavesTheSecondAtIndexZero)
{
    ASSERT_EQ(InitScanners(), kScannerOk);
    const std::string a = Plug(kSensorVeltaraWJ, "WJ-A");
    Plug(kSensorVeltaraWJ, "WJ-B");
    // Both arrivals must be finished before the table is read. Plugging one after the other also
    // fixes the order of the log entries.
    bus.WaitIdle();
    ASSERT_EQ(Ids(), (std::vector<std::string>{"WJ-A", "WJ-B"}));

    bus.Unplug(a);
    bus.WaitIdle();
    EXPECT_EQ(Ids(), std::vector<std::string>{"WJ-B"});
    EXPECT_EQ(GetScannerRecord(0)->sensorType, kSensorVeltaraWJ);
    // Two arrivals (event 1) and one removal (event 0). The removal carries the id of the scanner
    // that is gone, although its record has already been overwritten.
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[0].id, "WJ-A");
    EXPECT_EQ(log.calls[0].event, 1);
    EXPECT_EQ(log.calls[1].id, "WJ-B");
    EXPECT_EQ(log.calls[2].id, "WJ-A");
    EXPECT_EQ(log.calls[2].event, 0);
    EXPECT_EQ(log.calls[2].count, 1) << "the table is compacted before the callback";
}

TEST_F(ScannerLibraryTest, HotplugGoesOnPastDevicesThatAreNoKnownScanner)
{
    ASSERT_EQ(InitScanners(), kScannerOk);
    // Three near misses: the right vendor with an unknown product id, a known product id with the
    // wrong name, and a known product and name from another vendor.
    bus.Plug(kMakerVendorId, 1025, "Veltara Mystery Module");
    Plug(kSensorVeltaraWQ2, "WQ2-WRONG", "Some Other Scanner");
    bus.Plug(0x1234, kProductWQ4, NameOfType(kSensorVeltaraWQ4), MakeModule("OTHER-VENDOR"));
    bus.WaitIdle();
    EXPECT_EQ(GetScannerCount(), 0);

    // A genuine scanner after the strangers shows that they did not stop the hot-plug handling.
    // The single log entry below shows that they raised no callback either.
    Plug(kSensorVeltaraWQ4, "WQ4-1");
    bus.WaitIdle();
    EXPECT_EQ(Ids(), std::vector<std::string>{"WQ4-1"});
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].id, "WQ4-1");
}

TEST_F(ScannerLibraryTest, AnEleventhPluggedScannerIsRefusedWithAMessage)
{
    for (int i = 0; i < 10; ++i)
        Plug(kSensorVeltaraWQ2, "WQ2-" + std::to_string(i));
    ASSERT_EQ(InitScanners(), kScannerOk);
    ASSERT_EQ(GetScannerCount(), 10);
    // Past the limit a hot-plugged scanner is only reported by a notice, while at InitScanners the
    // same excess makes the whole start fail.
    Plug(kSensorVeltaraWQ2, "WQ2-10");
    bus.WaitIdle();
    EXPECT_EQ(GetScannerCount(), 10);
    EXPECT_EQ(log.notices, std::vector<std::string>{"Device number is exceeded."});
    // Empty for two reasons: the refused scanner raises no callback, and neither do the ten that
    // were present at the start.
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(ScannerLibraryTest, UnpluggingAScannerDuringItsCaptureEndsTheCaptureFirst)
{
    // No frames are queued, so the capture finds nothing in the pipe and is still waiting when the
    // module is unplugged.
    const std::string path = Plug(kSensorVeltaraWJ, "WJ-1");
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* r = GetScannerRecord(0);
    int result = 0;
    std::thread capture([&] { result = CaptureSingleImage(r); });
    // CaptureRawImage clears m_idleEvent once it is about to poll, so a cleared event means the
    // capture is under way. Unplugging earlier would test a capture that never started.
    while (!static_cast<CFingerprintSensor*>(r->sensor) || r->sensor->m_idleEvent.IsSet())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    bus.Unplug(path);
    bus.WaitIdle();
    // `result` is a plain int written by the other thread, so it may be read only after this join.
    capture.join();
    EXPECT_EQ(result, kScannerCaptureFailed);
    EXPECT_EQ(GetScannerCount(), 0);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].event, 0);
}

TEST_F(ScannerLibraryTest, CapturedFingerIsExtractedInTheRecordsTemplateFormat)
{
    sim.Attach("DGT0001", nullptr, 5);
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* r = GetScannerRecord(0);
    ASSERT_EQ(CaptureSingleImage(r), kScannerOk);

    uint8_t tpl[384] = {};
    int length = 0;
    int quality = -1;
    ASSERT_EQ(ExtractFromScanner(r, tpl, &length, &quality), kScannerOk);
    EXPECT_GT(quality, 0);
    EXPECT_EQ(IsValidTemplate(tpl, 384), 1);
    EXPECT_EQ(length, GetTemplateLength(tpl));
    // Ten minutiae is the least a template needs. A successful extraction also keeps its minutiae
    // as the previous set, hence the equal counts.
    EXPECT_GE(r->previousMinutiae->count, 10);
    EXPECT_EQ(r->previousMinutiae->count, r->minutiae->count);

    // No new capture is made: the same image is extracted again and only the output format
    // differs.
    ASSERT_EQ(SetScannerTemplateFormat(r, kTemplateFormatIso, 1), kScannerOk);
    ASSERT_EQ(ExtractFromScanner(r, tpl, &length, &quality), kScannerOk);
    // Four bytes are compared, so the zero that ends "FMR" is part of the check.
    EXPECT_EQ(memcmp(tpl, "FMR", 4), 0);
    // The length field is big-endian and bytes 10 and 11 are its low half, enough for at most 384
    // bytes: a length of 300 would be stored as 1 and 44, since 1 x 256 + 44 = 300.
    EXPECT_EQ(tpl[10] << 8 | tpl[11], length) << "the record's length field";
}

TEST_F(ScannerLibraryTest, FlatOrNearlyFlatImagesFailExtraction)
{
    sim.Attach("DGT0001", nullptr, 5);
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* r = GetScannerRecord(0);
    // The image is written straight into the record and marked as present, because the extraction
    // should fail on its content and not for lack of an image.
    memset(r->image, 128, 280 * 320);
    r->imageEmpty = 0;
    uint8_t tpl[384];
    int quality = 0;
    EXPECT_EQ(ExtractFromScanner(r, tpl, nullptr, &quality), kScannerExtractionFailed);
    EXPECT_EQ(ExtractFromScanner(nullptr, tpl, nullptr, &quality), kScannerInvalidParameters);

    // Each case spreads 1000 pixels over grey levels, so 10 pixels are 1 %. The pairs enclose the
    // limits: four busy levels fail and five pass, a level of 10 pixels does not count as busy,
    // and one level may hold 800 pixels but not 801.
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, int>> levels; // grey level, pixels
        bool usable;
    } cases[] = {
        {"one grey level", {{128, 1000}}, false},
        {"four busy levels", {{10, 250}, {60, 250}, {110, 250}, {160, 250}}, false},
        {"five busy levels", {{10, 200}, {60, 200}, {110, 200}, {160, 200}, {210, 200}}, true},
        {"fifth level with only 10 pixels", {{10, 248}, {60, 248}, {110, 247}, {160, 247}, {210, 10}}, false},
        {"one level over 80 %", {{10, 801}, {60, 50}, {110, 50}, {160, 50}, {210, 49}}, false},
        {"one level at 80 %", {{10, 800}, {60, 50}, {110, 50}, {160, 50}, {210, 50}}, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels;
        for (auto [level, n] : c.levels)
            pixels.insert(pixels.end(), n, level);
        ASSERT_EQ(pixels.size(), 1000u) << c.name;
        // The row pointers point into `pixels`, so they are taken only after the vector has its
        // final size.
        std::vector<uint8_t*> rows;
        for (int y = 0; y < 10; ++y)
            rows.push_back(pixels.data() + 100 * y);
        EXPECT_EQ(IsUsableScannerImage(rows.data(), 100, 10), c.usable) << c.name;
    }
}

TEST_F(ScannerLibraryTest, NineMinutiaeFailAndTenGiveATemplate)
{
    sim.Attach("DGT0001", nullptr, 5);
    ASSERT_EQ(InitScanners(), kScannerOk);
    ScannerRecord* r = GetScannerRecord(0);
    // The minutiae are written by hand and WriteScannerTemplate is called directly, which gives
    // exact counts that a captured image could not guarantee.
    for (int count : {9, 10}) {
        MinutiaeSet* set = r->minutiae;
        set->count = count;
        set->gridWidth = 16;
        set->gridHeight = 18;
        // For ten minutiae the last lands at x = 200, y = 165, angle 324, inside the 16 x 18 grid
        // of 16-pixel blocks (256 x 288) and below 360 degrees.
        for (int i = 0; i < count; ++i) {
            set->x[i] = static_cast<int16_t>(20 + 20 * i);
            set->y[i] = static_cast<int16_t>(30 + 15 * i);
            set->angle[i] = static_cast<int16_t>(36 * i);
        }
        r->params->originX = 7;
        r->params->originY = 9;
        // Reset in each round, so that the count checked afterwards can only come from this call:
        // still 0 after the failure, 10 after the success.
        r->previousMinutiae->count = 0;
        uint8_t tpl[384] = {};
        int length = 0;
        const int result = WriteScannerTemplate(r, tpl, &length);
        SCOPED_TRACE(count);
        if (count == 9) {
            EXPECT_EQ(result, kScannerExtractionFailed);
            EXPECT_EQ(r->previousMinutiae->count, 0);
        } else {
            EXPECT_EQ(result, kScannerOk);
            EXPECT_EQ(IsValidTemplate(tpl, 384), 1);
            EXPECT_EQ(tpl[1], 10);
            EXPECT_EQ(length, GetTemplateLength(tpl));
            EXPECT_EQ(r->previousMinutiae->count, 10);
            EXPECT_EQ(r->originX, 7);
            EXPECT_EQ(r->originY, 9);
        }
    }
}
