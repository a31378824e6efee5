// Readers that report events on their own: asked for with OSTREL_SIM_EVENTS,
// they reach a listening console through the monitoring library, each logged
// in the server's event log first.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "app/records/DeviceListItem.h"
#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "tests/support/ManagerLibraries.h"

namespace {

// The handler captures nothing, so what it sees goes into these globals. The test thread only
// sleeps and polls while it waits, so the handler runs on another thread and the values have to be
// atomic.
std::atomic<int> g_events{0};
std::atomic<uint32_t> g_lastIndex{0};
std::atomic<uint32_t> g_lastDevice{0};

// Sets the variable before the base SetUp and unsets it after the base TearDown, so it is in force
// for all that the two do.
struct SimEvents : ostrel::test::ManagerLibraries {
    void SetUp() override
    {
        // Read when the library first listens; this process listens only here.
        setenv("OSTREL_SIM_EVENTS", "1", 1);
        ManagerLibraries::SetUp();
    }
    void TearDown() override
    {
        // Puts a null handler in place of the test's while the library can still take the call, so
        // it comes before the base TearDown.
        OSTREL_CALL(Vigil, SelectMonitoringData, 1000, nullptr);
        ManagerLibraries::TearDown();
        unsetenv("OSTREL_SIM_EVENTS");
    }
};

TEST_F(SimEvents, RegisteredReadersReportEventsOfTheirOwn)
{
    ASSERT_EQ(ostrel::sim::AddReader(0x01000301, 4, "Gate", "192.168.1.31", true), 0);
    // Differs from the first reader in the registered flag, the last argument. If it reported too,
    // its ID could turn up in g_lastDevice.
    ASSERT_EQ(ostrel::sim::AddReader(0x01000302, 0, "Unregistered", "192.168.1.32", false), 0);
    ASSERT_EQ(OSTREL_CALL(Vigil, SelectMonitoringData, 1000, [](MonitoringEventInfo* event) {
                  // The counter goes up last, so a count of 2 means that the index and device of
                  // two events have already been written.
                  g_lastIndex = event->nIndex;
                  g_lastDevice = event->nDeviceID;
                  ++g_events;
              }),
              0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Looks every 50 ms for at most 10 s. Without events the loop ends and the assertion after it
    // fails, so the test cannot hang here.
    while (g_events < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(g_events.load(), 2);
    EXPECT_EQ(g_lastDevice.load(), 0x01000301u) << "only registered readers report";
    const int logged = ostrel::store::WithDb([](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT MAX(log_index) FROM event_log WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(0x01000301));
        return query.executeStep() ? query.getColumn(0).getInt() : -1;
    });
    EXPECT_GE(static_cast<uint32_t>(logged), g_lastIndex.load());
    EXPECT_EQ(OSTREL_CALL(Vigil, SelectMonitoringData, 0, nullptr), -307);
}

// The width and height a JPEG file's frame header gives; 0 x 0 when it has none.
std::pair<int, int> JpegSize(const std::string& bytes)
{
    // A JPEG starts with the bytes FF D8. An empty string, which StoredPhoto gives for no photo,
    // ends here as 0 x 0.
    if (bytes.size() < 4 || static_cast<uint8_t>(bytes[0]) != 0xFF || static_cast<uint8_t>(bytes[1]) != 0xD8)
        return {0, 0};
    // Goes through uint8_t because char may be signed: a byte such as 0xC0 would otherwise become
    // negative and spoil the comparisons and shifts.
    auto byte = [&](size_t at) { return static_cast<int>(static_cast<uint8_t>(bytes[at])); };
    // Starts behind the two opening bytes and steps from segment to segment. The bound keeps the
    // furthest read, at + 8, inside the string.
    for (size_t at = 2; at + 9 < bytes.size();) {
        if (byte(at) != 0xFF)
            return {0, 0};
        const int marker = byte(at + 1);
        // C0 to C3 are frame headers; C4 is a Huffman table, so the range stops before it. Height
        // comes first in the segment, width second, both high byte first: 01 40 is 1 * 256 + 64 =
        // 320.
        if (marker >= 0xC0 && marker <= 0xC3)
            return {byte(at + 7) << 8 | byte(at + 8), byte(at + 5) << 8 | byte(at + 6)};
        // A segment's length counts its own two bytes but not the two of the marker. A length of
        // 16 at offset 2 leads to 2 + 2 + 16 = 20.
        at += 2 + static_cast<size_t>(byte(at + 2) << 8 | byte(at + 3));
    }
    return {0, 0};
}

std::string StoredPhoto(int index)
{
    const uint8_t* data = nullptr;
    int length = -1;
    // A negative result, a null pointer and a length of zero or less all come out as an empty
    // string, so callers have one test for "no photo".
    if (OSTREL_CALL(Vigil, SelectEventFaceInfo, index, &data, &length) < 0 || !data || length <= 0)
        return {};
    // Copies by length, since a JPEG holds zero bytes, and so the result does not depend on how
    // long the library keeps its own.
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
}

TEST_F(SimEvents, AReadersPhotoIsAJpegOfItsModelsShapeKeptBesideItsLogEntry)
{
    struct Case {
        uint32_t reader;
        uint32_t model;
        int32_t imageFlag;
        std::pair<int, int> size; // 0 x 0: no photo
    };
    // The last case repeats the first reader with the image flag off. It shows that the flag
    // decides whether there is a photo, and that adding the same reader again still returns 0.
    const Case cases[] = {
        {0x01000311, MODEL_TARVO, 1, {320, 240}}, // landscape
        {0x01000312, MODEL_ULVAN, 1, {240, 320}}, // portrait
        {0x31000313, MODEL_VIMRA, 1, {272, 208}}, // the raw picture, sideways
        {0x01000311, MODEL_TARVO, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ostrel::sim::AddReader(c.reader, c.model, "Reader", "192.168.1.41", true), 0);
        // A fixed event time lets MakeEventPhoto build the same picture again, so the stored bytes
        // can be compared whole.
        const int index = ostrel::sim::ReportEventAt(c.reader, 55, 0, 1'700'000'000, c.imageFlag);
        ASSERT_GT(index, 0);
        const std::string stored = StoredPhoto(index);
        EXPECT_EQ(JpegSize(stored), c.size) << std::hex << c.reader;
        if (c.imageFlag == 1)
            EXPECT_EQ(stored, ostrel::sim::MakeEventPhoto(c.reader, c.model, 1'700'000'000));
    }
    // The time and the reader are drawn on it.
    EXPECT_NE(ostrel::sim::MakeEventPhoto(0x01000311, MODEL_TARVO, 1'700'000'000),
              ostrel::sim::MakeEventPhoto(0x01000311, MODEL_TARVO, 1'700'000'001));
    EXPECT_NE(ostrel::sim::MakeEventPhoto(0x01000311, MODEL_TARVO, 1'700'000'000),
              ostrel::sim::MakeEventPhoto(0x01000314, MODEL_TARVO, 1'700'000'000));
}

TEST_F(SimEvents, APhotoReachesTheServerAfterItsDelayOrNever)
{
    ASSERT_EQ(ostrel::sim::AddReader(0x01000311, MODEL_TARVO, "Gate", "192.168.1.41", true), 0);
    // Waits until the photo of `index` is kept, for at most 10 s.
    auto arrives = [](int index) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls until the photo is there or time is up, then asks once more, so a photo that comes
        // during the last sleep still counts.
        while (StoredPhoto(index).empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !StoredPhoto(index).empty();
    };
    ostrel::sim::SetEventPhotoDelay(1000);
    // Taken before the report, so the measured time includes the whole delay and cannot fall short
    // of 1000 ms when the photo is on time.
    const auto reported = std::chrono::steady_clock::now();
    const int late = ostrel::sim::ReportEvent(0x01000311, 55, 0, 1);
    ASSERT_GT(late, 0);
    EXPECT_TRUE(StoredPhoto(late).empty()) << "not yet";
    EXPECT_TRUE(arrives(late));
    EXPECT_GE(std::chrono::steady_clock::now() - reported, std::chrono::milliseconds(1000));

    // A photo whose entry was deleted meanwhile is not kept.
    const int gone = ostrel::sim::ReportEvent(0x01000311, 55, 0, 1);
    ASSERT_GT(gone, 0);
    // Removes the log entry while its photo is still on the way, within the 1000 ms delay set
    // above.
    ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM event_log WHERE log_index = ?");
        remove.bind(1, gone);
        return remove.exec();
    });
    // Waits past the 1000 ms delay, so an empty result means the photo was dropped and not merely
    // late.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_TRUE(StoredPhoto(gone).empty());

    ostrel::sim::SetEventPhotoDelay(-1);
    const int never = ostrel::sim::ReportEvent(0x01000311, 55, 0, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(StoredPhoto(never).empty());
    // Undoes the -1 delay. The next photo is looked up straight after its report, without waiting,
    // so it has to be stored by the time ReportEvent returns.
    ostrel::sim::Reset();
    EXPECT_EQ(JpegSize(StoredPhoto(ostrel::sim::ReportEvent(0x01000311, 55, 0, 1))), std::make_pair(320, 240))
        << "with the event again after a reset";
}

TEST(SimEventRate, TheRateIsEventsASecondFractionsIncluded)
{
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    // The interval is one second divided by the rate: 5 gives 200 ms and 0.2 gives 5000 ms. The
    // rates 0.001 and 1000 are both accepted, while 1001, zero, negatives, plain words, an empty
    // string and null give a zero interval.
    const std::pair<const char*, nanoseconds> cases[] = {
        {"5", milliseconds(200)},   {"0.2", milliseconds(5000)}, {"2.5", milliseconds(400)},
        {"1000", milliseconds(1)},  {"0.001", milliseconds(1000000)},
        {"1001", nanoseconds(0)},   {"0", nanoseconds(0)},       {"-3", nanoseconds(0)},
        {"fast", nanoseconds(0)},   {"", nanoseconds(0)},        {nullptr, nanoseconds(0)},
    };
    // Streaming a null const char* is undefined, so the message puts "(none)" in its place.
    for (const auto& [rate, interval] : cases)
        EXPECT_EQ(ostrel::sim::ReportingInterval(rate), interval) << (rate ? rate : "(none)");
}

} // namespace
