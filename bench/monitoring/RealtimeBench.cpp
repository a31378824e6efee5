// Realtime monitoring under the traffic of a large site: eight simulated
// readers push 1 000 events a second (verifications of the users of a store
// of 100 000, door events and, one in fifty, an alarm whose setting plays a
// sound without asking the operator) through the monitoring library's thread
// into the realtime page of the main frame, for the given number of seconds,
// far past the page's 5 000-row cap. The user list view holds the 100 000
// users in its cache: every row names its user through it.
//
// Measured: the events that became rows and their rate; the delay from the
// reader's push to the row (seen on a 10 ms timer of the UI thread, so each
// figure holds up to one timer period of waiting); the lateness of that
// timer (the UI thread's stalls); the rows waiting at the end of the pushes
// (the backlog); the resident memory when the cap is first reached and at the
// end; and, from the rows' event-log indexes, events lost or out of order.
// Runs under a display (xvfb-run); the store is a fresh one in a temporary
// folder.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/timer.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/VigilOps.h"
#include "bench/support/BenchConsole.h"
#include "devices/DeviceListView.h"
#include "monitoring/AlarmSound.h"
#include "monitoring/Monitoring.h"
#include "monitoring/MonitoringRealTime.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "shell/MainFrame.h"
#include "shell/ShortcutBar.h"
#include "users/UserListView.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kUsers = 100000;
constexpr int kReaders = 8;
constexpr int kEventsPerSecond = 1000;
constexpr uint16_t kAlarmCode = 100; // tamper switch on
constexpr auto kTimerPeriod = std::chrono::milliseconds(10);
// Verifications and identifications, failed and not, card events and a door input.
constexpr uint16_t kCodes[] = {39, 55, 40, 58, 56, 151, 160, 47};

uint32_t ReaderID(int i)
{
    return 0x01000201u + static_cast<uint32_t>(i);
}

// 100 000 users, eight registered Tarvo readers, and the alarm setting of
// one code: a sound played once, no acknowledgement.
void Seed()
{
    ostrel::store::WithDb([](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        db.exec("INSERT INTO department(department_id, parent_id, name) VALUES (1, 0, 'Production')");
        SQLite::Statement user(db, "INSERT INTO user_info(user_index, user_id, name, department_id) VALUES (?, ?, ?, 1)");
        for (int i = 1; i <= kUsers; ++i) {
            user.reset();
            user.bind(1, i);
            user.bind(2, std::to_string(100000 + i));
            user.bind(3, "Employee " + std::to_string(i));
            user.exec();
        }
        transaction.commit();
        return 0;
    });
    for (int i = 0; i < kReaders; ++i)
        ostrel::sim::AddReader(ReaderID(i), MODEL_TARVO, "Gate " + std::to_string(i + 1), "10.2.0." + std::to_string(i + 1),
                               true);
    AlarmSWInfo sound{};
    CopyRecordText(sound.szFileName, "chime.wav");
    const int soundId = OSTREL_CALL(Fleet, InsertAlarmSWInfo, &sound);
    CObLinkedList settings;
    EventInfo alarm{};
    alarm.nEventCode = kAlarmCode;
    alarm.nPriority = 1;
    alarm.nAcknowledge = 0;
    alarm.nSoundID = static_cast<uint16_t>(soundId);
    alarm.nPlayCount = 1;
    AddRecordCopy(settings, alarm);
    OSTREL_CALL(Vigil, UpdateEventInfo, &settings);
}

void RegisterViews()
{
    RegisterUserViews();
    RegisterDeviceViews();
    RegisterMonitoringViews();
    RegisterRealtimeMonitoring();
}

// Plays nothing; a play "lasts" 50 ms.
class SilentSound : public ostrel::monitoring::ISoundOutput {
public:
    bool Play(const std::string&, bool loop) override
    {
        std::lock_guard lock(m_mutex);
        m_loop = loop;
        m_until = Clock::now() + std::chrono::milliseconds(50);
        ++plays;
        return true;
    }
    void Stop() override
    {
        std::lock_guard lock(m_mutex);
        m_loop = false;
        m_until = {};
    }
    bool IsPlaying() override
    {
        std::lock_guard lock(m_mutex);
        return m_loop || Clock::now() < m_until;
    }
    std::atomic<int> plays{0};

private:
    std::mutex m_mutex;
    bool m_loop = false;
    Clock::time_point m_until{};
};

double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

// What the UI thread sees of the rows, on each tick of its 10 ms timer.
struct Watch {
    std::mutex mutex;
    std::vector<Clock::time_point> pushedAt; // by event index - first index
    uint32_t firstIndex = 0;
    std::atomic<size_t> pushed{0};

    uint32_t lastSeen = 0;
    size_t seen = 0, lost = 0, reordered = 0;
    std::vector<double> lateness;
    // Each row's event index and when the UI thread saw it; the delays are
    // worked out once every push time is known.
    std::vector<std::pair<uint32_t, Clock::time_point>> rowsAt;

    std::vector<double> Delays()
    {
        std::vector<double> delays;
        for (const auto& [index, at] : rowsAt) {
            const size_t slot = index - firstIndex;
            if (index >= firstIndex && slot < pushedAt.size() && pushedAt[slot] != Clock::time_point{})
                delays.push_back(std::chrono::duration<double, std::milli>(at - pushedAt[slot]).count());
        }
        return delays;
    }
    Clock::time_point lastTick{}, firstRow{}, lastRow{};
    double memoryAtCap = 0;

    void Tick(const CMonitorReportControl& list)
    {
        const Clock::time_point now = Clock::now();
        if (lastTick != Clock::time_point{})
            lateness.push_back(std::chrono::duration<double, std::milli>(now - lastTick - kTimerPeriod).count());
        lastTick = now;
        // The rows added since the last tick are at the end of the list.
        size_t from = list.GetRecordCount();
        while (from > 0 && list.GetRecord(from - 1).event.nIndex > lastSeen)
            --from;
        std::lock_guard lock(mutex);
        for (size_t row = from; row < list.GetRecordCount(); ++row) {
            const uint32_t index = list.GetRecord(row).event.nIndex;
            if (lastSeen != 0 && index != lastSeen + 1)
                lost += index > lastSeen + 1 ? index - lastSeen - 1 : 0;
            if (index <= lastSeen)
                ++reordered;
            lastSeen = std::max(lastSeen, index);
            ++seen;
            rowsAt.emplace_back(index, now);
            if (firstRow == Clock::time_point{})
                firstRow = now;
            lastRow = now;
        }
        if (memoryAtCap == 0 && list.GetRecordCount() >= CMonitoringRealTime::kMaxRows)
            memoryAtCap = ResidentMegabytes();
    }
};

void RealtimeTraffic(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    CMonitoringRealTime* page = GetRealtimePage();
    if (!page) {
        state.SkipWithError("no realtime page");
        return;
    }
    SilentSound sound;
    ostrel::monitoring::SetSoundOutput(&sound);
    for (auto _ : state) {
        page->m_listEvent->RemoveAllRecords();
        Watch watch;
        const size_t total = static_cast<size_t>(kEventsPerSecond) * static_cast<size_t>(seconds);
        watch.pushedAt.resize(total);
        std::atomic<bool> done{false};
        long backlogAtEnd = -1; // rows still to come when the pushes ended
        // The readers: a steady 1 000 events a second.
        std::thread readers([&] {
            const Clock::time_point start = Clock::now();
            for (size_t n = 0; n < total; ++n) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<long long>(n) * 1000000LL /
                                                                                 kEventsPerSecond));
                const uint16_t code = n % 50 == 0 ? kAlarmCode : kCodes[n % std::size(kCodes)];
                const uint32_t user = code == 160 ? 0 : 100001 + static_cast<uint32_t>((n * 7919) % kUsers);
                const Clock::time_point pushed = Clock::now();
                const int index = ostrel::sim::ReportEvent(ReaderID(static_cast<int>(n % kReaders)), code, user);
                if (index <= 0)
                    continue;
                std::lock_guard lock(watch.mutex);
                if (watch.firstIndex == 0)
                    watch.firstIndex = static_cast<uint32_t>(index);
                const size_t slot = static_cast<size_t>(index) - watch.firstIndex;
                if (slot < watch.pushedAt.size())
                    watch.pushedAt[slot] = pushed;
                watch.pushed = n + 1;
            }
            done = true;
        });
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            watch.Tick(*page->m_listEvent);
            if (done && backlogAtEnd < 0)
                backlogAtEnd = static_cast<long>(watch.pushed - std::min(watch.pushed.load(), watch.seen));
        });
        timer.Start(static_cast<int>(kTimerPeriod.count()));
        const Clock::time_point start = Clock::now();
        // The UI thread runs its loop as the console does, until every pushed
        // event is a row or 10 s after the last push.
        Clock::time_point endBy = Clock::time_point::max();
        while (Clock::now() < endBy) {
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
            if (done && endBy == Clock::time_point::max())
                endBy = Clock::now() + std::chrono::seconds(10);
            if (done && watch.seen >= watch.pushed)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        timer.Stop();
        readers.join();
        const double runSeconds =
            std::chrono::duration<double>((watch.lastRow > start ? watch.lastRow : Clock::now()) - start).count();

        state.counters["pushed"] = static_cast<double>(watch.pushed);
        state.counters["rows"] = static_cast<double>(watch.seen);
        state.counters["rows_per_s"] = static_cast<double>(watch.seen) / runSeconds;
        state.counters["lost"] = static_cast<double>(watch.lost + (watch.pushed - std::min(watch.pushed.load(), watch.seen)));
        state.counters["reordered"] = static_cast<double>(watch.reordered);
        state.counters["backlog_at_end"] = static_cast<double>(std::max(0L, backlogAtEnd));
        const std::vector<double> delays = watch.Delays();
        state.counters["delay_p50_ms"] = Percentile(delays, 0.5);
        state.counters["delay_max_ms"] = Percentile(delays, 1.0);
        state.counters["timer_late_p50_ms"] = Percentile(watch.lateness, 0.5);
        state.counters["timer_late_p99_ms"] = Percentile(watch.lateness, 0.99);
        state.counters["timer_late_max_ms"] = Percentile(watch.lateness, 1.0);
        state.counters["rss_at_cap_mb"] = watch.memoryAtCap;
        state.counters["rss_end_mb"] = ResidentMegabytes();
        state.counters["sounds"] = sound.plays.load();
    }
    ostrel::monitoring::SetSoundOutput(nullptr);
}
BENCHMARK(RealtimeTraffic)->Arg(35)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ostrel::bench::BenchConsole console;
    if (!console.Start(argc, argv, Seed, RegisterViews))
        return 1;
    console.frame->GetShortcutBar()->ClickItem(kItemMonitoring);
    console.WaitShown();
    const CUserListView* users = dynamic_cast<CUserListView*>(console.frame->GetView(ostrel::shell::kPageUserList));
    fprintf(stderr, "%d users cached\n", users ? users->m_listUserCache.GetCount() : -1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
