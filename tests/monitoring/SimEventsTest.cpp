// Readers that report events on their own: asked for with OSTREL_SIM_EVENTS,
// they reach a listening console through the monitoring library, each logged
// in the server's event log first.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/ManagerLibraries.h"

namespace {

std::atomic<int> g_events{0};
std::atomic<uint32_t> g_lastIndex{0};
std::atomic<uint32_t> g_lastDevice{0};

struct SimEvents : ostrel::test::ManagerLibraries {
    void SetUp() override
    {
        // Read when the library first listens; this process listens only here.
        setenv("OSTREL_SIM_EVENTS", "1", 1);
        ManagerLibraries::SetUp();
    }
    void TearDown() override
    {
        OSTREL_CALL(Vigil, SelectMonitoringData, 1000, nullptr);
        ManagerLibraries::TearDown();
        unsetenv("OSTREL_SIM_EVENTS");
    }
};

TEST_F(SimEvents, RegisteredReadersReportEventsOfTheirOwn)
{
    ASSERT_EQ(ostrel::sim::AddReader(0x01000301, 4, "Gate", "192.168.1.31", true), 0);
    ASSERT_EQ(ostrel::sim::AddReader(0x01000302, 0, "Unregistered", "192.168.1.32", false), 0);
    ASSERT_EQ(OSTREL_CALL(Vigil, SelectMonitoringData, 1000, [](MonitoringEventInfo* event) {
                  g_lastIndex = event->nIndex;
                  g_lastDevice = event->nDeviceID;
                  ++g_events;
              }),
              0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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

TEST_F(SimEvents, AReadersPhotoIsKeptBesideItsLogEntryAndGivenByTheIndex)
{
    ASSERT_EQ(ostrel::sim::AddReader(0x01000311, 4, "Gate", "192.168.1.41", true), 0);
    ASSERT_EQ(ostrel::sim::AddReader(0x01000312, 4, "Dock", "192.168.1.42", true), 0);
    struct Case {
        uint32_t reader;
        int32_t imageFlag;
        bool photo;
    };
    for (const Case c : {Case{0x01000311, 1, true}, Case{0x01000312, 1, true}, Case{0x01000311, 0, false}}) {
        const int index = ostrel::sim::ReportEvent(c.reader, 55, 0, c.imageFlag);
        ASSERT_GT(index, 0);
        const uint8_t* data = nullptr;
        int length = -1;
        ASSERT_GE(OSTREL_CALL(Vigil, SelectEventFaceInfo, index, &data, &length), 0);
        const std::string stored = data && length > 0 ? std::string(reinterpret_cast<const char*>(data), length) : "";
        if (!c.photo) {
            EXPECT_TRUE(stored.empty()) << index;
            continue;
        }
        EXPECT_EQ(stored, ostrel::sim::MakeEventPhoto(c.reader));
        EXPECT_EQ(stored.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }
    EXPECT_NE(ostrel::sim::MakeEventPhoto(0x01000311), ostrel::sim::MakeEventPhoto(0x01000312))
        << "each reader's photo has its colour and number";
}

} // namespace
