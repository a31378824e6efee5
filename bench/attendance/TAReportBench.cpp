// A month's T&A report for 1 000 users: about four T&A events per user and
// working day (check-in, out to lunch, back, check-out) in the event log, the
// "Extended" shift's two time categories, weekends off. Measured: the T&A
// library's computation of the month in mode 1, and the read-back of the
// 31 000 day results into the report window's daily grid. Runs under a display
// (xvfb-run); the store is a fresh one in a temporary folder.

#include <string>

#include <benchmark/benchmark.h>

#include "app/DatePicker.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/ops/TimecardOps.h"
#include "attendance/TAReport.h"
#include "bench/support/BenchConsole.h"
#include "platform/managers/store/Store.h"
#include "platform/ui/ReportGrid.h"

namespace {

constexpr int kUsers = 1000;
constexpr int32_t kDay = 86400;
// May 2026, as local wall-clock seconds: Friday 1 to Sunday 31.
constexpr int32_t kFirstDay = 1777593600;
constexpr int kDays = 31;

void Seed()
{
    ostrel::store::WithDb([](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        db.exec("INSERT INTO department(department_id, parent_id, name) VALUES (1, 0, 'Production')");
        SQLite::Statement user(db, "INSERT INTO user_info(user_index, user_id, name, department_id) VALUES (?, ?, ?, 1)");
        SQLite::Statement shift(db, "INSERT INTO ta_user_shift(user_index, shift_id) VALUES (?, 2)");
        SQLite::Statement event(db, "INSERT INTO event_log(event_time, event_code, user_id, device_id, ta_key)"
                                    " VALUES (?, 55, ?, 100, ?)");
        uint32_t draw = 12345;
        auto minutes = [&](int range) {
            draw = draw * 1103515245u + 12345u;
            return static_cast<int>((draw >> 16) % static_cast<uint32_t>(range));
        };
        for (int i = 1; i <= kUsers; ++i) {
            user.reset();
            user.bind(1, i);
            user.bind(2, std::to_string(7000 + i));
            user.bind(3, "Employee " + std::to_string(i));
            user.exec();
            shift.reset();
            shift.bind(1, i);
            shift.exec();
            for (int d = 0; d < kDays; ++d) {
                const int32_t day = kFirstDay + d * kDay;
                const int weekday = static_cast<int>((day / kDay + 4) % 7);
                if (weekday == 0 || weekday == 6)
                    continue;
                const int times[4] = {8 * 60 + 40 + minutes(40), 12 * 60 + minutes(5), 12 * 60 + 55 + minutes(5),
                                      18 * 60 + 30 + minutes(90)};
                for (int k = 0; k < 4; ++k) {
                    event.reset();
                    event.bind(1, day + times[k] * 60);
                    event.bind(2, 7000 + i);
                    event.bind(3, k % 2);
                    event.exec();
                }
            }
        }
        transaction.commit();
        return 0;
    });
}

int g_progressCalls = 0;
void CountProgress(ReportProgressInfo*)
{
    ++g_progressCalls;
}

void ComputeMonth(benchmark::State& state)
{
    int computed = 0;
    for (auto _ : state) {
        ReportRangeInfo range{};
        range.nFrom = kFirstDay;
        range.nTo = kFirstDay + kDays * kDay - 1;
        computed = OSTREL_CALL(Timecard, UpdateReportInfo, 0, &range, 1, &CountProgress);
    }
    state.counters["user_days"] = computed;
}
BENCHMARK(ComputeMonth)->Unit(benchmark::kMillisecond)->Iterations(5);

CTAReport* g_report = nullptr;

void ReadBackIntoDailyGrid(benchmark::State& state)
{
    for (auto _ : state) {
        // The user list is read again too, as after a new selection.
        g_report->m_bSelectionChanged = true;
        g_report->FillDailyReport();
    }
    state.counters["rows"] = static_cast<double>(g_report->m_wndReport[CTAReport::kGridDaily]->GetRecordCount());
}
BENCHMARK(ReadBackIntoDailyGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

// The library's part of the read-back alone: one day result and two
// time-category values per user and day.
void ReadResultsFromLibrary(benchmark::State& state)
{
    for (auto _ : state) {
        for (int d = 0; d < kDays; ++d)
            for (int u = 1; u <= kUsers; ++u) {
                ReportResult r{};
                OSTREL_CALL(Timecard, SelectReportResult, 0, u, kFirstDay + d * kDay, &r);
                for (int c = 1; c <= 2; ++c) {
                    ReportTimeCategoryResult t{};
                    OSTREL_CALL(Timecard, SelectReportTimeCategoryResult, 0, u, kFirstDay + d * kDay, c, &t);
                }
            }
    }
}
BENCHMARK(ReadResultsFromLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ostrel::bench::BenchConsole console;
    if (!console.Start(argc, argv, Seed, [] {}))
        return 1;
    console.WaitShown();
    g_report = new CTAReport(console.frame);
    g_report->Show();
    g_report->OnInitDialog();
    wxDateTime from;
    TimeToDateTime(LocalToUtcTime(kFirstDay), from);
    wxDateTime to;
    TimeToDateTime(LocalToUtcTime(kFirstDay + (kDays - 1) * kDay), to);
    g_report->m_dateFrom = from;
    g_report->m_dateTo = to;
    g_report->UpdateData(false);
    // The month's results exist before the read-back is measured.
    ReportRangeInfo range{};
    range.nFrom = kFirstDay;
    range.nTo = kFirstDay + kDays * kDay - 1;
    OSTREL_CALL(Timecard, UpdateReportInfo, 0, &range, 1, nullptr);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_report->Destroy();
    return 0;
}
