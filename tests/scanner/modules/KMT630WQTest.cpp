// The KMT630WQ capture module over its own driver and over the EZ-USB
// driver's device files, against simulated modules on the bus.

#include "scanner/modules/KMT630WQ.h"
#include "scanner/modules/KMT630WQ98.h"
#include "tests/scanner/modules/CaptureTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace capturetest;

namespace {

// Every byte of the picture names its 64-byte packet, so that a packet taken
// from the wrong pipe or place shows.
SimulatedKmtModule::Scene PacketNumbers()
{
    // Neighbouring packets differ by 7 while i % 3 adds at most 2, so they share no value: packet
    // 0 holds 0 to 2, packet 1 holds 7 to 9. The byte wraps, so the pattern of bases repeats after
    // 256 packets.
    return [](int, uint8_t* picture) {
        for (int i = 0; i < 640 * 480; ++i)
            picture[i] = static_cast<uint8_t>((i / 64) * 7 + i % 3);
    };
}

// The scene ignores the frame number, so this one picture is the expected content of whichever
// frame a test captures.
std::vector<uint8_t> PacketNumberPicture()
{
    std::vector<uint8_t> picture(640 * 480);
    PacketNumbers()(0, picture.data());
    return picture;
}

// Uses the same encoder as the module, so comparing with it shows which window and parameter were
// chosen, not that the bytes are right. The start sequence test pins the bytes with a literal
// list.
std::vector<uint8_t> WindowCommand(int parameter)
{
    uint8_t command[12];
    EncodeFrameWindow(command, 0, 0, 640, 480, parameter, 1);
    return std::vector<uint8_t>(command, command + 12);
}

} // namespace

TEST(KMT630WQ, WithoutADeviceOpensNothingAndSendsNoRequest)
{
    CaptureBus bus;
    auto foreign = std::make_shared<SimulatedKmtModule>(KmtModel::KMT630WQ);
    // The simulated module is of the right kind but sits under another vendor id than the one
    // CaptureBus sets, so it must be neither counted nor sent a request.
    bus.bus.Plug(0x1111, 1024, "Another maker's device", foreign);

    CKMT630WQ module;
    EXPECT_EQ(module.m_nDeviceCount, 0);
    EXPECT_EQ(module.OpenModule(0), 0);
    std::vector<uint8_t> frame(kRawFrameBytes + kFrameTrailerBytes);
    uint32_t value = 0;
    EXPECT_EQ(module.CaptureFrame(frame.data(), &value), 0);
    EXPECT_EQ(module.SendVendorRequest(kRequestPowerOn, 1, frame.data()), 0);
    EXPECT_TRUE(foreign->Requests().empty());
}

TEST(KMT630WQ, RefusesAnIndexBeyondTenAndAnotherProduct)
{
    // With eleven modules attached, index 10 names a device that exists, so its refusal comes from
    // the index limit and not from a missing device.
    struct Case {
        const char* what;
        std::vector<KmtModel> attached;
        int index;
    } cases[] = {
        {"the module of the WJ sensor", {KmtModel::KMT730WQ}, 0},
        {"the module of the WQ4 sensor", {KmtModel::KMT640WQ}, 0},
        {"index 10 of eleven modules", std::vector<KmtModel>(11, KmtModel::KMT630WQ), 10},
        {"an index past the devices", {KmtModel::KMT630WQ}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureBus bus;
        std::vector<std::shared_ptr<SimulatedKmtModule>> modules;
        std::vector<std::string> paths(c.attached.size());
        for (size_t i = 0; i < c.attached.size(); ++i)
            modules.push_back(bus.Plug(c.attached[i], &paths[i]));
        CKMT630WQ module;
        EXPECT_EQ(module.OpenModule(c.index), 0);
        EXPECT_FALSE(module.m_device.IsOpen());
        // Looks at each attached device, not just the one at the index, so a request sent to a
        // wrong neighbour or a handle left open on it would show.
        for (size_t i = 0; i < modules.size(); ++i) {
            EXPECT_TRUE(modules[i]->Requests().empty());
            EXPECT_EQ(bus.bus.OpenCount(paths[i]), 0) << "a device of another product is closed again";
        }
    }
}

TEST(KMT630WQ, StartSequenceSwitchesTheModuleAndSetsGainsAndTheFrameWindow)
{
    for (uint8_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        CaptureBus bus;
        auto sim = bus.Plug(KmtModel::KMT630WQ);
        // Set before OpenModule because the start sequence asks for the mode byte and derives the
        // pipe mode from it.
        sim->SetModeByte(mode);
        CKMT630WQ module;
        ASSERT_EQ(module.OpenModule(0), 1);
        EXPECT_EQ(module.m_nPipeMode, mode);

        const auto requests = sim->Requests();
        EXPECT_EQ(Codes(requests),
                  (std::vector<uint8_t>{211, 205, 194, 209, 203, 203, 195, 195, 195, 195, 212}));
        for (const SeenRequest& r : requests) {
            // Reads carry value 2 and index 8, writes value 1 and index 0. The same module over
            // the EZ-USB driver sends 0 for both.
            EXPECT_EQ(r.value, r.in ? 2 : 1);
            EXPECT_EQ(r.index, r.in ? 8 : 0);
        }
        EXPECT_EQ(requests[0].data, std::vector<uint8_t>{1});
        EXPECT_EQ(requests[2].data, std::vector<uint8_t>{0});
        EXPECT_EQ(requests[4].data, (std::vector<uint8_t>{0, 0}));
        EXPECT_EQ(requests[5].data, (std::vector<uint8_t>{1, 0}));
        EXPECT_EQ(sim->RegisterWrites(),
                  (std::vector<std::pair<uint8_t, uint8_t>>{{0x30, 5}, {0x31, 0x20}, {0x32, 0x20}, {0x33, 0x20}}));
        // The window parameter depends on the pipe mode: 600000 on one pipe, 200000 on two.
        EXPECT_EQ(requests.back().data, WindowCommand(mode ? 600000 : 200000));
    }
    // Spells out the layout, high byte first: two zero origins, 640 as 02 80, 480 as 01 E0, then
    // 600000 as the three bytes 09 27 C0 and a final 1.
    EXPECT_EQ(WindowCommand(600000), (std::vector<uint8_t>{0, 0, 0, 0, 2, 0x80, 1, 0xE0, 0x09, 0x27, 0xC0, 1}));
}

TEST(KMT630WQ, ReadsAFrameOnOnePipeOrInterleavedFromTwo)
{
    for (uint8_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        CaptureBus bus;
        auto sim = bus.Plug(KmtModel::KMT630WQ);
        sim->SetModeByte(mode);
        sim->SetScene(PacketNumbers());
        CKMT630WQ module;
        ASSERT_EQ(module.OpenModule(0), 1);
        // Drops the start sequence from the log, so the bulk reads counted below belong to this
        // frame.
        sim->ClearLog();

        std::vector<uint8_t> frame(kRawFrameBytes + kFrameTrailerBytes);
        uint32_t value = 0;
        ASSERT_EQ(module.CaptureFrame(frame.data(), &value), 1);
        EXPECT_EQ(value, 0u) << "the trailer's value: the module's frame number";
        EXPECT_EQ(memcmp(frame.data(), PacketNumberPicture().data(), kRawFrameBytes), 0);
        EXPECT_EQ(memcmp(frame.data() + kRawFrameBytes + 4, "HV7131", 6), 0);

        const auto reads = sim->BulkReads();
        if (mode) {
            ASSERT_EQ(reads.size(), 1u);
            EXPECT_EQ(reads[0].endpoint, 0x82);
            EXPECT_EQ(reads[0].asked, 307264);
        } else {
            ASSERT_EQ(reads.size(), 2u);
            // The two pipes are read at the same time, so the log order is open and each read is
            // judged by its endpoint. Each carries half of 307200 bytes; endpoint 0x82 also brings
            // the 64-byte trailer, 153600 + 64 = 153664.
            for (const auto& read : reads)
                EXPECT_EQ(read.asked, read.endpoint == 0x82 ? 153664 : 153600);
        }
        ASSERT_EQ(module.CaptureFrame(frame.data(), &value), 1);
        EXPECT_EQ(value, 1u);
    }
}

TEST(KMT630WQ, AcceptsATrailerByTheSensorIdsFirstFiveCharactersAndTheWholeLengthOnly)
{
    // HV7139 passes because the sixth character is not compared, and HV713 because five are
    // enough; HV7031 differs at the fourth. With a good id, a single missing byte is still enough
    // to refuse the frame.
    struct Case {
        const char* id;
        int missingBytes;
        int result;
    } cases[] = {
        {"HV7131", 0, 1},
        {"HV7139", 0, 1},
        {"HV713", 0, 1},
        {"HV7031", 0, 0},
        {"hv7131", 0, 0},
        {"", 0, 0},
        {"HV7131", 1, 0},
        {"HV7131", 64, 0},
    };
    for (uint8_t mode : {1, 0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.id) + " missing " + std::to_string(c.missingBytes) + " mode " +
                         std::to_string(mode));
            CaptureBus bus;
            auto sim = bus.Plug(KmtModel::KMT630WQ);
            sim->SetModeByte(mode);
            CKMT630WQ module;
            ASSERT_EQ(module.OpenModule(0), 1);
            sim->SetTrailer(c.id, 0);
            sim->CutFrames(c.missingBytes, 1);
            std::vector<uint8_t> frame(kRawFrameBytes + kFrameTrailerBytes);
            // A marker that no first frame would deliver, so a value written on the failure path
            // shows.
            uint32_t value = 99;
            EXPECT_EQ(module.CaptureFrame(frame.data(), &value), c.result);
            if (!c.result) {
                EXPECT_EQ(value, 99u) << "a refused frame leaves the value alone";
            }
        }
    }
}

TEST(KMT630WQ, InterleavesPacketsTakingTheTrailerFromTheFirstPipe)
{
    // A 256-byte image is four packets: the first pipe brings A, B and the trailer T (192 bytes),
    // the second a and b (128 bytes). The result is 320 bytes, A a B b T.
    const int n = 256;
    std::vector<uint8_t> a(n / 2 + 64), b(n / 2), frame(n + 64);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>(i < 128 ? 'A' + i / 64 : 'T');
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>('a' + i / 64);
    InterleavePipePackets(a.data(), b.data(), n, frame.data());
    const char expected[] = {'A', 'a', 'B', 'b', 'T'};
    for (int packet = 0; packet < 5; ++packet)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(frame[packet * 64 + i], expected[packet]) << packet;
}

// --- The module over the EZ-USB driver's device files ----------------------------

TEST(KMT630WQ98, CountsTheDeviceFilesThatOpenAndRefusesAnIndexPastThem)
{
    CaptureBus bus;
    bus.Plug(KmtModel::KMT630WQ);
    bus.Plug(KmtModel::KMT640WQ);
    CKMT630WQ98 module;
    // The count covers any device file that opens: the KMT640WQ is included although this class
    // drives the KMT630WQ.
    EXPECT_EQ(module.CountModules(), 2);
    EXPECT_EQ(module.OpenModule(2), 0);
    EXPECT_EQ(module.OpenModule(-1), 0);
}

TEST(KMT630WQ98, OnlyAnInstanceThatOpenedAModuleSwitchesItAtTheEnd)
{
    struct Case {
        const char* what;
        int index; // the module asked for; -1: none
        std::vector<uint8_t> atTheEnd;
    };
    const Case cases[] = {
        {"never opened", -1, {}},
        {"an index past the modules", 2, {}},
        {"opened", 0, {211}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureBus bus;
        auto sim = bus.Plug(KmtModel::KMT630WQ);
        {
            CKMT630WQ98 module;
            if (c.index >= 0)
                module.OpenModule(c.index);
            // With the log cleared here, what remains afterwards comes from the destructor at the
            // end of this block.
            sim->ClearLog();
        }
        EXPECT_EQ(Codes(sim->Requests()), c.atTheEnd);
    }
}

TEST(KMT630WQ98, StartSequenceTakesAThrowAwayFrameBeforeTheWindowCommandAndWritesNoGains)
{
    CaptureBus bus;
    auto sim = bus.Plug(KmtModel::KMT630WQ);
    CKMT630WQ98 module;
    ASSERT_EQ(module.OpenModule(0), 1);
    const auto requests = sim->Requests();
    // Unlike the bus driver's sequence, this one has no 195 requests, and it starts a frame (198)
    // ahead of the window command (212).
    EXPECT_EQ(Codes(requests), (std::vector<uint8_t>{211, 205, 194, 209, 203, 203, 198, 212}));
    for (const SeenRequest& r : requests) {
        EXPECT_EQ(r.value, 0);
        EXPECT_EQ(r.index, 0);
    }
    EXPECT_EQ(RequestsOf(requests, 198)[0].data, std::vector<uint8_t>{1});
    EXPECT_EQ(requests.back().data, WindowCommand(600000));
    EXPECT_TRUE(sim->RegisterWrites().empty());
    EXPECT_FALSE(sim->BulkReads().empty()) << "the throw-away frame was read";
}

TEST(KMT630WQ98, ReadersTakeAFrameInReadsOfAtMost49152Bytes)
{
    CaptureBus bus;
    auto sim = bus.Plug(KmtModel::KMT630WQ);
    sim->SetScene(PacketNumbers());
    CKMT630WQ98 module;
    ASSERT_EQ(module.OpenModule(0), 1);
    sim->ClearLog();

    // Room for the picture alone: this class keeps the trailer to itself, while
    // CKMT630WQ::CaptureFrame writes it behind the picture and needs 64 bytes more.
    std::vector<uint8_t> image(kRawFrameBytes);
    uint32_t value = 0;
    ASSERT_EQ(module.CaptureFrame(image.data(), &value), 1);
    EXPECT_EQ(value, 1u) << "frame 0 was the throw-away one";
    EXPECT_EQ(image, PacketNumberPicture());
    std::vector<int> sizes;
    for (const auto& read : sim->BulkReads())
        sizes.push_back(read.asked);
    // Six full reads make 294912 bytes; the remaining 12352 complete the 307264 of picture and
    // trailer.
    EXPECT_EQ(sizes, (std::vector<int>{49152, 49152, 49152, 49152, 49152, 49152, 12352}));
}

TEST(KMT630WQ98, TwoReadersRebuildATwoPipeFrame)
{
    CaptureBus bus;
    auto sim = bus.Plug(KmtModel::KMT630WQ);
    sim->SetModeByte(0);
    sim->SetScene(PacketNumbers());
    CKMT630WQ98 module;
    ASSERT_EQ(module.OpenModule(0), 1);
    EXPECT_EQ(module.m_nPipeMode, 0);
    std::vector<uint8_t> image(kRawFrameBytes);
    uint32_t value = 0;
    ASSERT_EQ(module.CaptureFrame(image.data(), &value), 1);
    // The readers' order is not fixed, so the test judges the rebuilt picture, in which a packet
    // from the wrong pipe would show.
    EXPECT_EQ(image, PacketNumberPicture());
}

TEST(KMT630WQ98, StartRequestIsTriedTwentyTimesAndTheFrameIsReadAnyway)
{
    for (int failures : {19, 20}) {
        SCOPED_TRACE(failures);
        CaptureBus bus;
        auto sim = bus.Plug(KmtModel::KMT630WQ);
        CKMT630WQ98 module;
        ASSERT_EQ(module.OpenModule(0), 1);
        sim->ClearLog();
        sim->FailRequests(198, failures);
        std::vector<uint8_t> image(kRawFrameBytes);
        uint32_t value = 0;
        // With every start refused no frame comes: the readers end on a read
        // that gives nothing and the frame fails its trailer test.
        EXPECT_EQ(module.CaptureFrame(image.data(), &value), failures < 20 ? 1 : 0);
        // Both cases send 20 requests: after 19 refusals the twentieth succeeds, after 20 the
        // attempts are used up.
        EXPECT_EQ(RequestsOf(sim->Requests(), 198).size(), static_cast<size_t>(std::min(failures + 1, 20)));
        EXPECT_FALSE(sim->BulkReads().empty());
    }
}
