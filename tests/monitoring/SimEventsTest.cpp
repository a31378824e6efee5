// Readers that report events on their own: asked for with OSTREL_SIM_EVENTS,
// they reach a listening console through the monitoring library, each logged
// in the server's event log first.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/records/ops/VigilOps.h"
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

} // namespace
