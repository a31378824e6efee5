// The server's event log at a large site: 100 000 or 1 000 000 entries (the
// argument) over one year from 64 readers and 100 000 users. Measured:
//   SelectDay, SelectDayOfReader, SelectDayOfUser, SelectYear
//       the event library's query of one day (alone, of one reader, of one
//       user) and of the whole year, the entries read into the list;
//   LogListYear, LogListDay
//       the Log List of the main window: "Get Log" over the year (a day),
//       until its first screen of rows is painted;
//   LogListScrollYear
//       after "Get Log" over the year, a screenful at a time from the top to
//       the end, each painted: the time per screenful ("per_screen", in seconds).
// Runs under a display (xvfb-run); the store is a fresh one in a temporary
// folder.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/datectrl.h>

#include "app/DatePicker.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/ops/VigilOps.h"
#include "bench/support/BenchConsole.h"
#include "monitoring/Monitoring.h"
#include "monitoring/MonitoringLog.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "shell/MainFrame.h"
#include "shell/ShortcutBar.h"
#include "users/UserListView.h"

namespace {

constexpr int kReaders = 64;
constexpr int kUsers = 100000;
constexpr uint32_t kFirstReader = 0x30000000u + 1000;
constexpr uint32_t kFirstUserID = 100001;
constexpr int32_t kDay = 86400;
constexpr int kEntrySizes[] = {100000, 1000000};

ostrel::bench::BenchConsole* g_console = nullptr;
int g_seededEntries = -1;

// Local wall-clock seconds of 1 January 2025, midnight.
int32_t YearStart()
{
    LocalDateTime at;
    at.nYear = 2025;
    at.nMonth = 1;
    at.nDay = 1;
    return UtcToLocalTime(DateTimeToTime(at));
}

// 64 registered readers; 100 000 users in 40 departments.
void SeedSite()
{
    for (int i = 0; i < kReaders; ++i) {
        const uint32_t models[] = {MODEL_KAVIO, MODEL_TARVO, MODEL_ORVEX, MODEL_LUNET};
        ostrel::sim::AddReader(kFirstReader + static_cast<uint32_t>(i), models[i % 4],
                               "Door " + std::to_string(i + 1), "", true);
    }
    ostrel::store::WithDb([](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement department(db, "INSERT INTO department(department_id, parent_id, name) VALUES (?, 0, ?)");
        for (int d = 1; d <= 40; ++d) {
            department.reset();
            department.bind(1, d);
            department.bind(2, "Department " + std::to_string(d));
            department.exec();
        }
        SQLite::Statement user(db, "INSERT INTO user_info(user_index, user_id, name, department_id) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < kUsers; ++i) {
            user.reset();
            user.bind(1, i + 1);
            user.bind(2, std::to_string(kFirstUserID + static_cast<uint32_t>(i)));
            user.bind(3, "Employee " + std::to_string(i + 1));
            user.bind(4, 1 + i % 40);
            user.exec();
        }
        transaction.commit();
        return 0;
    });
}

// `entries` entries spread evenly over the year: identifications, verify
// failures and door events without a user, from every reader.
void SeedEntries(int entries)
{
    if (entries == g_seededEntries)
        return;
    const int32_t start = YearStart();
    ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        db.exec("DELETE FROM event_log");
        SQLite::Statement insert(db, "INSERT INTO event_log(event_time, event_code, user_id, device_id, image_flag)"
                                     " VALUES (?, ?, ?, ?, 0)");
        const uint16_t codes[] = {55, 55, 55, 39, 47, 56};
        uint32_t random = 12345;
        for (int i = 0; i < entries; ++i) {
            random = random * 1103515245u + 12345u;
            const uint16_t code = codes[(random >> 8) % 6];
            insert.reset();
            insert.bind(1, start + static_cast<int32_t>(int64_t{i} * 365 * kDay / entries));
            insert.bind(2, code);
            insert.bind(3, code == 56 ? 0 : static_cast<int64_t>(kFirstUserID + (random >> 4) % kUsers));
            insert.bind(4, static_cast<int64_t>(kFirstReader + (random >> 16) % kReaders));
            insert.exec();
        }
        transaction.commit();
        return 0;
    });
    g_seededEntries = entries;
}

// 2 July, the middle of the year.
int32_t MidYearDay()
{
    return YearStart() + 182 * kDay;
}

void Select(benchmark::State& state, LogFilterInfo filter)
{
    SeedEntries(static_cast<int>(state.range(0)));
    size_t rows = 0;
    for (auto _ : state) {
        CObLinkedList list;
        const int count = OSTREL_CALL(Vigil, SelectLogList, &filter, &list);
        if (count < 0) {
            state.SkipWithError("the query failed");
            return;
        }
        rows = static_cast<size_t>(count);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void SelectDay(benchmark::State& state)
{
    Select(state, {MidYearDay(), MidYearDay() + kDay - 1, 0, 0, 0, 0, 0, 0});
}

void SelectDayOfReader(benchmark::State& state)
{
    Select(state, {MidYearDay(), MidYearDay() + kDay - 1, 0, 0, kFirstReader + 7, 0, 0, 0});
}

void SelectDayOfUser(benchmark::State& state)
{
    // One user's day is a handful of entries: a month is asked.
    Select(state, {MidYearDay(), MidYearDay() + 30 * kDay - 1, kFirstUserID + 4242, 0, 0, 0, 0, 0});
}

void SelectYear(benchmark::State& state)
{
    Select(state, {YearStart(), YearStart() + 365 * kDay - 1, 0, 0, 0, 0, 0, 0});
}

CMonitoringLog* LogPage()
{
    auto* view = dynamic_cast<CMonitoring*>(g_console->frame->GetView(ostrel::shell::kPageMonitoring));
    return view ? view->GetLogPage() : nullptr;
}

// "Get Log" over `days` days from `from`, and the paint of the first screen.
void GetLog(benchmark::State& state, int32_t from, int days)
{
    SeedEntries(static_cast<int>(state.range(0)));
    CMonitoringLog* page = LogPage();
    if (!page) {
        state.SkipWithError("no Log List");
        return;
    }
    wxDateTime day;
    TimeToDateTime(LocalToUtcTime(from), day);
    page->m_dateFrom->SetValue(day);
    TimeToDateTime(LocalToUtcTime(from + (days - 1) * kDay), day);
    page->m_dateTo->SetValue(day);
    for (auto _ : state) {
        state.PauseTiming();
        page->OnClear();
        page->m_listLog->Update();
        state.ResumeTiming();
        page->OnGetLog();
        page->m_listLog->Update();
    }
    state.counters["rows"] = page->m_listLog->GetItemCount();
}

void LogListYear(benchmark::State& state)
{
    GetLog(state, YearStart(), 365);
}

void LogListDay(benchmark::State& state)
{
    GetLog(state, MidYearDay(), 1);
}

void LogListScrollYear(benchmark::State& state)
{
    SeedEntries(static_cast<int>(state.range(0)));
    CMonitoringLog* page = LogPage();
    if (!page) {
        state.SkipWithError("no Log List");
        return;
    }
    wxDateTime day;
    TimeToDateTime(LocalToUtcTime(YearStart()), day);
    page->m_dateFrom->SetValue(day);
    TimeToDateTime(LocalToUtcTime(YearStart() + 364 * kDay), day);
    page->m_dateTo->SetValue(day);
    page->OnGetLog();
    page->m_listLog->Update();
    const long rows = page->m_listLog->GetItemCount();
    const long screen = std::max(1, page->m_listLog->GetCountPerPage());
    long screens = 0;
    double worstMs = 0;
    for (auto _ : state) {
        page->m_listLog->EnsureVisible(0);
        page->m_listLog->Update();
        screens = 0;
        for (long top = screen; top < rows; top += screen) {
            const auto start = std::chrono::steady_clock::now();
            page->m_listLog->EnsureVisible(std::min(rows - 1, top + screen - 1));
            page->m_listLog->Update();
            worstMs = std::max(
                worstMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ++screens;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["screens"] = static_cast<double>(screens);
    state.counters["per_screen"] = benchmark::Counter(static_cast<double>(screens),
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
    state.counters["worst_screen_ms"] = worstMs;
}

void RegisterViews()
{
    RegisterUserViews();
    RegisterMonitoringViews();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ostrel::bench::BenchConsole console;
    g_console = &console;
    if (!console.Start(argc, argv, SeedSite, RegisterViews))
        return 1;
    console.frame->GetShortcutBar()->ClickItem(kItemMonitoring);
    if (auto* view = dynamic_cast<CMonitoring*>(console.frame->GetView(ostrel::shell::kPageMonitoring)))
        view->SelectPage(CMonitoring::kPageLog);
    console.WaitShown();
    // Each size seeded once: every measure of one size, then the next size.
    for (int entries : kEntrySizes) {
        const auto add = [entries](const char* name, void (*run)(benchmark::State&), int iterations) {
            benchmark::RegisterBenchmark(name, run)
                ->Arg(entries)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations)
                ->UseRealTime();
        };
        add("SelectDay", SelectDay, 20);
        add("SelectDayOfReader", SelectDayOfReader, 20);
        add("SelectDayOfUser", SelectDayOfUser, 20);
        add("SelectYear", SelectYear, 3);
        add("LogListDay", LogListDay, 5);
        add("LogListYear", LogListYear, 3);
        if (entries == kEntrySizes[0])
            add("LogListScrollYear", LogListScrollYear, 1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
