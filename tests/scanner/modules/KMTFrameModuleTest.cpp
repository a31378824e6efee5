// The later capture modules (KMT730WQ, KMT640WQ): start sequences, frame
// results, the capture routine's retries and failure counter, and the
// KMT730WQ's configuration memory, corners, measurements and traces.

#include "scanner/modules/KMT640WQ.h"
#include "scanner/modules/KMT730WQ.h"
#include "tests/scanner/modules/CaptureTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace capturetest;

namespace {

// Any model other than the KMT730WQ yields a CKMT640WQ, so asking for a KMT630WQ would silently
// give the wrong driver.
std::unique_ptr<CKMTFrameModule> MakeModule(KmtModel model)
{
    if (model == KmtModel::KMT730WQ)
        return std::make_unique<CKMT730WQ>();
    return std::make_unique<CKMT640WQ>();
}

// A bus with one module already started, its log emptied so that tests see just their own
// requests. The member order matters: module is declared after bus and is therefore destroyed
// first, while the bus its device came from still exists.
struct Opened {
    CaptureBus bus;
    std::shared_ptr<SimulatedKmtModule> sim;
    std::unique_ptr<CKMTFrameModule> module;
    explicit Opened(KmtModel model, uint8_t mode = 1)
    {
        sim = bus.Plug(model);
        // Must precede OpenModule, whose start sequence reads the mode byte.
        sim->SetModeByte(mode);
        module = MakeModule(model);
        // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(module->OpenModule(0), 1);
        sim->ClearLog();
    }
};

// Picture value of each pixel: (x + 3y) mod 256.
SimulatedKmtModule::Scene Diagonal()
{
    return [](int, uint8_t* picture) {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                picture[y * 640 + x] = static_cast<uint8_t>(x + 3 * y);
    };
}

// The trace sink is a plain function without captures, so the lines go to a global list. The mutex
// covers a sink called on another thread than the one reading.
std::mutex g_tracesMutex;
std::vector<std::string> g_traces;

// Installs the sink for its lifetime and starts with an empty list. The list and the sink are
// shared: a second TraceLog discards what the first collected, and destroying either one removes
// the sink for both.
struct TraceLog {
    TraceLog()
    {
        std::lock_guard<std::mutex> lock(g_tracesMutex);
        g_traces.clear();
        SetModuleTraceSink([](const char* text) {
            std::lock_guard<std::mutex> lock(g_tracesMutex);
            g_traces.push_back(text);
        });
    }
    ~TraceLog() { SetModuleTraceSink(nullptr); }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(g_tracesMutex);
        return g_traces;
    }
};

} // namespace

TEST(KMTFrameModule, OpensOnlyItsOwnProductAndKeepsAnOpenDevice)
{
    // In the mismatched pairs the device belongs to the right vendor, so the refusal must come
    // from its product.
    struct Case {
        KmtModel module;
        KmtModel attached;
        int result;
    } cases[] = {
        {KmtModel::KMT730WQ, KmtModel::KMT730WQ, 1},
        {KmtModel::KMT730WQ, KmtModel::KMT640WQ, 0},
        {KmtModel::KMT640WQ, KmtModel::KMT640WQ, 1},
        {KmtModel::KMT640WQ, KmtModel::KMT630WQ, 0},
    };
    for (const Case& c : cases) {
        CaptureBus bus;
        std::string path;
        auto sim = bus.Plug(c.attached, &path);
        auto module = MakeModule(c.module);
        EXPECT_EQ(module->OpenModule(0), c.result);
        // The result doubles as the expected number of open handles: 1 for the module's own
        // product, 0 for another, which must not stay open.
        EXPECT_EQ(bus.bus.OpenCount(path), c.result);
        if (c.result) {
            EXPECT_EQ(module->OpenModule(0), 1);
            EXPECT_EQ(bus.bus.OpenCount(path), 1) << "an open device is not opened again";
        } else {
            EXPECT_TRUE(sim->Requests().empty());
        }
    }
    CaptureBus empty;
    CKMT730WQ module;
    EXPECT_EQ(module.OpenModule(0), 0);
    uint8_t image[640 * 480];
    uint32_t elapsed = 0;
    // Without a device the read ends with a result of its own instead of the general image
    // failure.
    EXPECT_EQ(module.ReadFrame(&elapsed, image), kFrameNoDevice);
}

TEST(KMTFrameModule, KMT640WQStartsWithTheFastModeOfItsSecondModeAnswer)
{
    for (uint8_t mode : {1, 0, 2}) {
        SCOPED_TRACE(mode);
        CaptureBus bus;
        auto sim = bus.Plug(KmtModel::KMT640WQ);
        sim->SetModeByte(mode);
        CKMT640WQ module;
        ASSERT_EQ(module.OpenModule(0), 1);
        const auto requests = sim->Requests();
        EXPECT_EQ(Codes(requests), (std::vector<uint8_t>{199, 209, 209, 225}));
        // Mode 2 separates two rules: request 225 carries 1 for a mode byte of exactly 1, while
        // m_nPipeMode is 1 for any mode byte other than 0. So mode 2 is one pipe without the fast
        // setting.
        EXPECT_EQ(requests.back().data, std::vector<uint8_t>{static_cast<uint8_t>(mode == 1 ? 1 : 0)});
        EXPECT_EQ(module.m_modeByte, mode);
        EXPECT_EQ(module.m_nPipeMode, mode ? 1 : 0);
    }
}

TEST(KMTFrameModule, KMT640WQSendsOneDataByteAndWritesRegistersAsTwo)
{
    Opened o(KmtModel::KMT640WQ);
    const uint8_t data[4] = {7, 8, 9, 10};
    // Four bytes are handed over, but the request carries just the first, so a caller cannot send
    // a longer block this way on the KMT640WQ.
    EXPECT_EQ(o.module->SendVendorRequest(kRequestCaptureSwitch, 4, data), 1);
    static_cast<CKMT640WQ*>(o.module.get())->SetGainAndExposure(192, 60);
    const auto requests = o.sim->Requests();
    EXPECT_EQ(requests[0].data, std::vector<uint8_t>{7});
    // The gain takes one register, while the exposure value goes into both 0xDB and 0xDC.
    EXPECT_EQ(o.sim->RegisterWrites(),
              (std::vector<std::pair<uint8_t, uint8_t>>{{0x04, 192}, {0xDB, 60}, {0xDC, 60}}));
}

TEST(KMTFrameModule, KMT730WQStartedModuleSkipsItsRegisterSetUp)
{
    CaptureBus bus;
    auto sim = bus.Plug(KmtModel::KMT730WQ);
    // A state of 2 marks the module as started; it has to be set before OpenModule, which asks for
    // it and then leaves out the register table.
    sim->SetState(2);
    CKMT730WQ module;
    ASSERT_EQ(module.OpenModule(0), 1);
    const auto requests = sim->Requests();
    EXPECT_EQ(Codes(requests), (std::vector<uint8_t>{196, 197, 209, 194}));
    EXPECT_EQ(requests[0].data, std::vector<uint8_t>{0x77});
    EXPECT_EQ(requests[3].data, std::vector<uint8_t>{1});
}

TEST(KMTFrameModule, KMT730WQStartSendsTheRegisterTableThenTheTimingOfItsPipeMode)
{
    // Of the 137 entries, 11 are indirect and take two register writes each, the other 126 take
    // one. The table thus makes 126 + 22 = 148 writes, at positions 0 to 147 of the log.
    ASSERT_EQ(KMT730WQRegisterTable().size(), 137u);
    int indirect = 0;
    for (const auto& write : KMT730WQRegisterTable())
        indirect += write.indirect;
    EXPECT_EQ(indirect, 11);

    for (uint8_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        CaptureBus bus;
        auto sim = bus.Plug(KmtModel::KMT730WQ);
        sim->SetModeByte(mode);
        CKMT730WQ module;
        ASSERT_EQ(module.OpenModule(0), 1);
        const auto codes = Codes(sim->Requests());
        // Guards the range of six codes taken below, which would run past the end of a shorter
        // log.
        ASSERT_GE(codes.size(), 8u);
        EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + 6),
                  (std::vector<uint8_t>{196, 197, 204, 199, 211, 194}));

        const auto writes = sim->RegisterWrites();
        // The table's 148 writes are followed by groups of 1, 5, 8 and 3, together 165. Position
        // 148 is thus the single write, 149 opens the group of five, and the last three hold the
        // timing. A changed table shifts all these positions.
        ASSERT_EQ(writes.size(), 126u + 22u + 1u + 5u + 8u + 3u);
        EXPECT_EQ(writes[0], std::make_pair(uint8_t{0x09}, uint8_t{0x00}));
        EXPECT_EQ(writes[6], std::make_pair(uint8_t{0x15}, uint8_t{0x40}));
        // The first indirect write: 0xC8 := value, then 0x79 := index.
        const auto first = std::find(writes.begin(), writes.end(), std::make_pair(uint8_t{0x78}, uint8_t{0x04}));
        ASSERT_NE(first, writes.end());
        EXPECT_EQ(*(first + 1), std::make_pair(uint8_t{0x79}, uint8_t{0x01}));
        // The value 0xF0 has to be in 0xC8 before index 15 goes to 0x79; the check fixes this
        // order as well as the contents.
        EXPECT_EQ(*(first + 2), std::make_pair(uint8_t{0xC8}, uint8_t{0xF0}));
        EXPECT_EQ(*(first + 3), std::make_pair(uint8_t{0x79}, uint8_t{15}));
        EXPECT_EQ(writes[147], std::make_pair(uint8_t{0x89}, uint8_t{0xF9})) << "the table ends with the curve";
        EXPECT_EQ(writes[148], std::make_pair(uint8_t{0x15}, uint8_t{0x20}));
        // The pipe mode changes this register as well as the timing: 0x80 on one pipe, 0x8B on
        // two.
        const uint8_t mirror = mode == 1 ? 0x80 : 0x8B;
        EXPECT_EQ(writes[149], std::make_pair(uint8_t{0x11}, mirror));
        const std::vector<std::pair<uint8_t, uint8_t>> timing =
            mode ? std::vector<std::pair<uint8_t, uint8_t>>{{0x04, 0}, {0x10, 50}, {0x07, 0}}
                 : std::vector<std::pair<uint8_t, uint8_t>>{{0x04, 2}, {0x10, 2}, {0x07, 0}};
        const std::vector<std::pair<uint8_t, uint8_t>> last(writes.end() - 3, writes.end());
        EXPECT_EQ(last, timing);
    }
}

TEST(KMTFrameModule, FrameResultsJudgeLengthSensorIdAndStatusFlags)
{
    // The cases fix which fault wins when several meet: flags 0x11 raise both errors and give the
    // sensor error, and a frame error is reported ahead of a missing sensor id. Frames with these
    // faults still deliver their pixels; a short one is not expected to.
    struct Case {
        const char* what;
        uint8_t mode;
        const char* id;
        uint8_t flags;
        int missing;
        bool start;
        int result;
        bool pixels;
    } cases[] = {
        {"a good frame", 1, "HV7131", 0, 0, true, kFrameGood, true},
        {"a good frame in slow mode", 0, "HV7131", 0, 0, true, kFrameGood, true},
        {"a mode byte of 2", 2, "HV7131", 0, 0, true, kFrameImageFailed, false},
        {"no frame started", 1, "HV7131", 0, 0, false, kFrameImageFailed, false},
        {"frame error", 1, "HV7131", 0x10, 0, true, kFrameFrameError, true},
        {"sensor error", 1, "HV7131", 0x01, 0, true, kFrameSensorError, true},
        {"both errors: the sensor wins", 1, "HV7131", 0x11, 0, true, kFrameSensorError, true},
        {"no sensor id", 1, "XV7131", 0, 0, true, kFrameNoSensorId, true},
        {"no sensor id and a frame error", 1, "XV7131", 0x10, 0, true, kFrameFrameError, true},
        {"a short frame", 1, "HV7131", 0, 100, true, kFrameTooShort, false},
    };
    for (KmtModel model : {KmtModel::KMT730WQ, KmtModel::KMT640WQ}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (model == KmtModel::KMT730WQ ? " KMT730WQ" : " KMT640WQ"));
            Opened o(model);
            // Changed after the start sequence, so it affects just the reading; the simulated
            // module itself stays in the mode it was opened with.
            o.module->m_modeByte = c.mode;
            o.sim->SetScene(Diagonal());
            o.sim->SetTrailer(c.id, c.flags);
            o.sim->CutFrames(c.missing, 1);
            // Without a start request the pipe has nothing to give, which is how the "no frame
            // started" case gets its image failure.
            if (c.start) {
                const uint8_t any = 0;
                o.module->SendVendorRequest(kRequestStartFrame, 1, &any);
            }
            std::vector<uint8_t> image(640 * 480, 0xEE);
            uint32_t elapsed = 12345;
            EXPECT_EQ(o.module->ReadFrame(&elapsed, image.data()), c.result);
            // These are the results after which elapsed has been written. With the others the
            // caller's 12345 must survive, so elapsed means nothing unless the result is checked
            // first.
            const bool elapsedSet = c.result == 1 || c.result == 4 || c.result == 5 || c.result == 8;
            EXPECT_EQ(elapsed != 12345, elapsedSet);
            if (c.pixels) {
                std::vector<uint8_t> expected(640 * 480);
                Diagonal()(0, expected.data());
                EXPECT_EQ(image, expected) << "the active bytes of every line";
            }
            const auto reads = o.sim->BulkReads();
            // A mode byte of 2 fails before any pipe is touched.
            if (c.mode == 2) {
                EXPECT_TRUE(reads.empty());
            }
            if (std::string(c.id) != "HV7131") {
                // A missing id costs a third read, asking for a whole frame and trailer, so that
                // leftover bytes cannot be taken for the start of the next frame. It also happens
                // when the frame error is the result reported.
                ASSERT_EQ(reads.size(), 3u);
                EXPECT_EQ(reads[2].asked, o.module->RawFrameBytes() + 64) << "the pipe is drained";
            }
        }
    }
}

TEST(KMTFrameModule, CaptureGivesUpAfterFiveFailedFramesOrFiftyOneRefusedStarts)
{
    {
        // Mode byte 2 makes each ReadFrame fail although its start succeeds, so the capture runs
        // into the limit of five failures. The counter is back at 0 afterwards, so the next
        // capture begins afresh.
        Opened o(KmtModel::KMT640WQ, 2);
        uint8_t image[640 * 480];
        uint32_t elapsed = 0;
        EXPECT_EQ(o.module->CaptureFrame(&elapsed, image), 0);
        EXPECT_EQ(o.sim->FramesStarted(), 5);
        EXPECT_EQ(o.module->m_nFailCount, 0);
    }
    // The two values lie on either side of the limit: after 50 refusals the 51st start succeeds,
    // while a 51st refusal ends the capture. The retry counter returns to 0 both ways.
    for (int refused : {50, 51}) {
        SCOPED_TRACE(refused);
        Opened o(KmtModel::KMT730WQ);
        o.sim->FailRequests(kRequestStartFrame, refused);
        uint8_t image[640 * 480];
        uint32_t elapsed = 0;
        EXPECT_EQ(o.module->CaptureFrame(&elapsed, image), refused == 50 ? 1 : 0);
        EXPECT_EQ(o.module->m_nStartRetries, 0);
    }
}

TEST(KMTFrameModule, ThreeFailedFramesAreForgivenOnlyAfterTenGoodOnes)
{
    Opened o(KmtModel::KMT640WQ);
    uint8_t image[640 * 480];
    uint32_t elapsed = 0;
    // One failure is forgiven by the next good frame.
    o.sim->CutFrames(10, 1);
    EXPECT_EQ(o.module->CaptureFrame(&elapsed, image), 1);
    EXPECT_EQ(o.module->m_nFailCount, 0);

    // Three short frames and then a good one: the capture succeeds on its fourth frame but leaves
    // the counter at 3, as a single good frame no longer clears it.
    o.sim->CutFrames(10, 3);
    EXPECT_EQ(o.module->CaptureFrame(&elapsed, image), 1);
    EXPECT_EQ(o.module->m_nFailCount, 3);
    // Two frames from the first capture (one short, one good) and four from the second.
    EXPECT_EQ(o.sim->FramesStarted(), 2 + 4);
    // The good frame that ended that capture was the first of a streak.
    for (int streak = 2; streak <= 9; ++streak) {
        EXPECT_EQ(o.module->CaptureFrame(&elapsed, image), 1);
        EXPECT_EQ(o.module->m_nFailCount, 3) << streak;
    }
    // Meanwhile two further failures end a capture.
    {
        // This second CaptureBus replaces the console's bus and sets it to null at the end of the
        // block. The captures through o still work afterwards because its module already holds an
        // open device.
        Opened again(KmtModel::KMT640WQ);
        again.sim->CutFrames(10, 3);
        again.module->CaptureFrame(&elapsed, image);
        again.sim->CutFrames(10, 2);
        // The counter carries over between captures: the 3 failures left from the last one and 2
        // new ones reach the limit of five, although this capture alone saw just two.
        EXPECT_EQ(again.module->CaptureFrame(&elapsed, image), 0);
    }
    // The streak stands at nine after the loop, so this capture brings the tenth good frame and
    // clears the counter.
    EXPECT_EQ(o.module->CaptureFrame(&elapsed, image), 1);
    EXPECT_EQ(o.module->m_nFailCount, 0) << "the tenth good frame in a row";
}

TEST(KMTFrameModule, AFrameWithoutTheSensorIdIsDrainedAndStartedAgain)
{
    TraceLog traces;
    Opened o(KmtModel::KMT730WQ);
    o.sim->SetTrailer("XV7131", 0);
    uint8_t image[640 * 480];
    uint32_t elapsed = 0;
    // The first frame is refused; the module then sends good trailers.
    std::thread fix([&] {
        while (o.sim->FramesStarted() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        o.sim->SetTrailer("HV7131", 0);
    });
    EXPECT_EQ(o.module->CaptureFrame(&elapsed, image), 1);
    fix.join();
    EXPECT_EQ(o.sim->FramesStarted(), 2);
    // Two start requests and nothing else: draining the pipe after the refused frame takes no
    // request of its own.
    EXPECT_EQ(Codes(o.sim->Requests()), (std::vector<uint8_t>{198, 198}));
    const auto lines = traces.Lines();
    ASSERT_FALSE(lines.empty());
    // The trace quotes the characters received in place of the id, not the id expected.
    EXPECT_EQ(lines[0], "[QXE] \n\r ERR_STRING_MSG = XV7131");
    EXPECT_EQ(lines.back(), "[QXE] read fail count 1\n");

    // The KMT640WQ writes no traces.
    TraceLog quiet;
    Opened other(KmtModel::KMT640WQ);
    // A wrong id together with both error flags makes the frames fail, so the empty list shows
    // that this module is silent on failures and not merely on success.
    other.sim->SetTrailer("XV7131", 0x11);
    other.module->CaptureFrame(&elapsed, image);
    EXPECT_TRUE(quiet.Lines().empty());
}

TEST(KMT730WQ, ConfigurationMemoryIsReadInStepsOf32BelowItsEnd)
{
    // Address plus length must stay below 8192: 8159 + 32 = 8191 is read, 8160 + 32 = 8192 is
    // refused, so the last byte of the memory is out of reach. A length of 0 succeeds without
    // sending a request.
    struct Case {
        int address;
        int n;
        int result;
        std::vector<int> steps;
    } cases[] = {
        {8160, 32, 0, {}},
        {8159, 32, 1, {32}},
        {100, 70, 1, {32, 32, 6}},
        {100, 0, 1, {}},
        {-1, 4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + "+" + std::to_string(c.n));
        Opened o(KmtModel::KMT730WQ);
        std::vector<uint8_t> stored(std::max(c.n, 0));
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<uint8_t>(i * 5 + 1);
        if (c.address >= 0 && c.address + c.n < 8192)
            o.sim->WriteConfig(c.address, stored);
        // One byte more than asked keeps the buffer non-empty when n is 0.
        std::vector<uint8_t> buffer(c.n + 1, 0);
        auto* module = static_cast<CKMT730WQ*>(o.module.get());
        EXPECT_EQ(module->ReadConfigMemory(c.address, buffer.data(), c.n), c.result);
        const auto requests = o.sim->Requests();
        std::vector<int> steps;
        int at = c.address;
        for (const auto& r : RequestsOf(requests, kRequestConfigRead)) {
            steps.push_back(static_cast<int>(r.data.size()));
        }
        EXPECT_EQ(steps, c.steps);
        // Each step first sends 0xAE, the address high byte first, and the length. For 70 bytes
        // from 100 the addresses are 100, 132 and 164 with lengths 32, 32 and 6, and at follows
        // them.
        for (const auto& r : RequestsOf(requests, kRequestConfigAddress)) {
            ASSERT_EQ(r.data.size(), 4u);
            EXPECT_EQ(r.data[0], 0xAE);
            EXPECT_EQ((r.data[1] << 8) | r.data[2], at);
            at += r.data[3];
        }
        if (c.result && c.n) {
            EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.n), stored);
        }
    }
}

TEST(KMT730WQ, ConfigurationMemoryWritesGoByteByByteUpToA32ByteBoundary)
{
    // A request has four leading bytes before its data, so length 5 carries one byte and 6 carries
    // two. Address 64 is a multiple of 32 and takes both bytes at once; 74 is not, and 31 reaches
    // the boundary with just one byte left. The end rule is that of reading: 8189 + 2 is accepted,
    // 8190 + 2 is refused.
    struct Case {
        int address;
        int result;
        std::vector<size_t> lengths;
    } cases[] = {
        {74, 1, {5, 5}},
        {31, 1, {5, 5}},
        {64, 1, {6}},
        {8189, 1, {5, 5}},
        {8190, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Opened o(KmtModel::KMT730WQ);
        auto* module = static_cast<CKMT730WQ*>(o.module.get());
        const uint8_t bytes[2] = {0x48, 0x00};
        EXPECT_EQ(module->WriteConfigMemory(c.address, bytes), c.result);
        std::vector<size_t> lengths;
        for (const auto& r : RequestsOf(o.sim->Requests(), kRequestConfigAddress))
            lengths.push_back(r.data.size());
        EXPECT_EQ(lengths, c.lengths);
        if (c.result) {
            // Read back from the simulated memory, so the bytes must land in the right places
            // however the write was split.
            EXPECT_EQ(o.sim->ReadConfig(c.address, 2), (std::vector<uint8_t>{0x48, 0x00}));
        }
    }
}

TEST(KMT730WQ, CalibrationCornersArePlausibleOnlyStrictlyInsideTheirBounds)
{
    // Corners are x, y pairs: top left, top right, bottom left, bottom right. Widths must lie
    // strictly between 390 and 450 (500 - 110 = 390 fails, 501 - 110 = 391 passes), and a height
    // must exceed 340. Top and bottom, left and right are measured separately, so one bad side is
    // enough to refuse.
    struct Case {
        const char* what;
        std::vector<int> corners;
        int result;
    } cases[] = {
        {"the default corners", {110, 38, 540, 38, 110, 413, 540, 413}, 1},
        {"width 390", {110, 38, 500, 38, 110, 413, 540, 413}, 0},
        {"width 391", {110, 38, 501, 38, 110, 413, 501, 413}, 1},
        {"width 449", {110, 38, 559, 38, 110, 413, 559, 413}, 1},
        {"bottom width 450", {110, 38, 540, 38, 100, 413, 550, 413}, 0},
        {"height 340", {110, 38, 540, 38, 110, 378, 540, 413}, 0},
        {"height 341", {110, 38, 540, 38, 110, 379, 540, 379}, 1},
        {"right height 415", {110, 38, 540, 0, 110, 413, 540, 415}, 0},
        {"an empty memory", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(KmtModel::KMT730WQ);
        std::vector<uint8_t> bytes;
        // Stored low byte first, unlike the measurements: 540 is written as 0x1C, 0x02.
        for (int v : c.corners) {
            bytes.push_back(static_cast<uint8_t>(v));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        }
        o.sim->WriteConfig(40, bytes);
        int corners[8] = {};
        EXPECT_EQ(static_cast<CKMT730WQ*>(o.module.get())->ReadCalibrationCorners(corners), c.result);
        // Implausible corners are still handed out as read, so a caller must go by the result and
        // not by the values.
        EXPECT_EQ(std::vector<int>(corners, corners + 8), c.corners);
    }
    Opened failing(KmtModel::KMT730WQ);
    failing.sim->FailRequests(kRequestConfigRead, 1);
    int corners[8] = {};
    EXPECT_EQ(static_cast<CKMT730WQ*>(failing.module.get())->ReadCalibrationCorners(corners), 0);
    // A failed read leaves -1 here, which tells it from corners that were read but refused; stored
    // values are unsigned, an empty memory giving 65535.
    EXPECT_EQ(corners[0], -1);
}

TEST(KMT730WQ, MeasurementsAreBigEndianAndTheirThirdAndSixthScaleByTheDivisors)
{
    Opened o(KmtModel::KMT730WQ);
    // 258 is 0x0102, so it would come out as 513 if the two bytes were swapped.
    o.sim->SetMeasurements({1, 258, 1000, 4, 5, 3000});
    auto* module = static_cast<CKMT730WQ*>(o.module.get());
    int values[6] = {};
    ASSERT_EQ(module->ReadMeasurements(values), 1);
    EXPECT_EQ(std::vector<int>(values, values + 6), (std::vector<int>{1, 258, 1000, 4, 5, 3000}));
    // The scale is 65536 / divisor: 1000 x 65536 / 131072 = 500 for the third value and 3000 x
    // 65536 / 32768 = 6000 for the sixth. A divisor of 65536 would change nothing.
    ASSERT_EQ(module->ReadMeasurements(values, 131072, 32768), 1);
    EXPECT_EQ(values[2], 500);
    EXPECT_EQ(values[5], 6000);
    EXPECT_EQ(module->ReadMeasurements(values, 0, 65536), 0) << "a divisor of 0 is refused";
}

TEST(KMT730WQ, InterruptStatusReportsOnlyAChangedByte)
{
    Opened o(KmtModel::KMT730WQ);
    auto* module = static_cast<CKMT730WQ*>(o.module.get());
    for (uint8_t b : {5, 5, 7})
        o.sim->QueueInterruptByte(b);
    // A return of 0 has two meanings: the repeated 5 is still written to status but is no change,
    // while with the queue empty status keeps its 0xEE.
    const int expected[] = {1, 0, 1, 0};
    const int handed[] = {5, 5, 7, -1};
    for (int i = 0; i < 4; ++i) {
        uint8_t status = 0xEE;
        EXPECT_EQ(module->ReadInterruptStatus(&status), expected[i]) << i;
        EXPECT_EQ(status, handed[i] < 0 ? 0xEE : handed[i]) << i;
    }
}
