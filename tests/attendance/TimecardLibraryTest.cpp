// The T&A library over the real libraries and a fresh store: a week's day
// results as its header documents them, the update modes, the range of a
// computation, its progress from either thread, the T&A items and the reads.

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ScheduleRecords.h"
#include "app/records/ops/TimecardOps.h"
#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/monitoring/EventLogTesting.h"
#include "tests/support/LocalZone.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
using ostrel::test::eventlog::Exec;
namespace sim = ostrel::sim;

namespace {

constexpr uint32_t kKavio = 0x30000000u + 501;
constexpr int kUser = 10;          // user index of "4001"
constexpr int32_t kDay = 86400;
// Monday 4 May 2026 to Sunday 10 May 2026.
const int32_t kMonday = Wall(2026, 5, 4);

// Wall-clock seconds of a time on the given day counted from Monday 0. At(1, 9, 20) is kMonday +
// 86400 + 560 * 60, Tuesday 09:20. Times after midnight belong to the next day number, even where
// the T&A day has not ended yet.
int32_t At(int day, int hour, int minute)
{
    return kMonday + day * kDay + (hour * 60 + minute) * 60;
}

// Stores one entry through the event log's own library rather than by SQL, so it gets its
// log_index as a real entry would. The defaults make an event of Ann's that the computation
// counts. The ASSERT leaves only this helper, so the calling test runs on after a failure.
void LogEvent(int32_t time, int key, uint16_t code = 55, uint32_t user = 4001)
{
    LogDataInfo entry = eventlog::Entry(kKavio, time, code, user);
    entry.nTAKey = static_cast<uint16_t>(key);
    CObLinkedList batch;
    AddRecordCopy(batch, entry);
    ASSERT_EQ(OSTREL_CALL(Vigil, InsertLogDataInfo, &batch), 1);
}

int Count(const std::string& sql)
{
    // Starts at -1, which no COUNT(*) can give, so a query that never assigned a value is not
    // mistaken for zero rows.
    int count = -1;
    ostrel::store::WithDb([&](SQLite::Database& db) {
        count = db.execAndGet(sql).getInt();
        return 0;
    });
    return count;
}

// Every test starts with Ann in department 1, an empty department 2 below it and one reader. The
// shift and the week's events are seeded only by the tests that ask for them; without them the
// shifts and schedules a new store brings apply.
struct Timecard : ManagerLibraries {
    void SetUp() override
    {
        ManagerLibraries::SetUp();
        SeedDepartment(1, 0, "Works");
        SeedDepartment(2, 1, "Night crew");
        SeedUser(kUser, "4001", "Ann Berg", 1);
        SeedDevice(kKavio, MODEL_KAVIO, "Gate");
    }
    // One shift over one daily schedule: the T&A day from 04:00, mornings in
    // category 10, afternoons in 11, Monday to Friday; Ann works it.
    void SeedFixtureShift()
    {
        Exec("INSERT INTO ta_time_category(category_id, name) VALUES (10, 'Morning'), (11, 'Afternoon')");
        Exec("INSERT INTO ta_daily_schedule(schedule_id, name, day_start) VALUES (5, 'Fixture Day', 240)");
        // Minutes from midnight: 540 to 720 is 09:00 to 12:00, 180 minutes in category 10, and 780
        // to 1080 is 13:00 to 18:00, 300 minutes in category 11. A full day is therefore 480
        // minutes, with the lunch hour in neither segment.
        Exec("INSERT INTO ta_schedule_segment VALUES (5, 0, 540, 720, 10), (5, 1, 780, 1080, 11)");
        Exec("INSERT INTO ta_shift(shift_id, name) VALUES (7, 'Fixture')");
        // Weekday numbers 1 to 5 are Monday to Friday. The weekend has no row, which is what makes
        // those days non-working.
        Exec("INSERT INTO ta_shift_day VALUES (7, 1, 5), (7, 2, 5), (7, 3, 5), (7, 4, 5), (7, 5, 5)");
        Exec("INSERT INTO ta_user_shift(user_index, shift_id) VALUES (10, 7)");
        // Key 0 is a check-in of type 1 and key 1 a check-out of type 2. The captions come back in
        // the results as the event texts, so the expected values must match them letter by letter.
        Exec("INSERT INTO ta_event_config(device_id, key_code, caption, event_type) VALUES (" +
             std::to_string(kKavio) + ", 0, CAST('Check-In' AS BLOB), 1), (" + std::to_string(kKavio) +
             ", 1, CAST('Check-Out' AS BLOB), 2)");
    }
    // The fixture week's events: days 0-6 from Monday.
    void SeedFixtureWeek()
    {
        LogEvent(At(0, 8, 55), 0);
        // A check-out between the first and the last event costs no time: Monday still gives the
        // full 180 and 300 minutes.
        LogEvent(At(0, 12, 30), 1);
        LogEvent(At(0, 18, 5), 1);
        LogEvent(At(1, 9, 20), 0);
        LogEvent(At(2, 1, 30), 1); // before Wednesday's day start: Tuesday's last-out
        LogEvent(At(2, 8, 50), 0);
        LogEvent(At(2, 17, 30), 1);
        LogEvent(At(3, 8, 45), 0);
        // None of the next three events may count for Ann, so Friday has to come out as an absence
        // although the log is not empty.
        LogEvent(At(4, 9, 0), 0, 56);        // a failed identification
        LogEvent(At(4, 9, 1), kTAKeyNone);   // no T&A key
        LogEvent(At(4, 9, 2), 0, 55, 4999);  // someone else
        LogEvent(At(5, 10, 0), 0);
        LogEvent(At(5, 12, 0), 1);
    }
    // Runs a computation and hands back the library's return value: the number of day results
    // computed, or a negative code. The default range ends one second before the next Monday,
    // since a range end on that midnight would take in an eighth day.
    int Update(int mode, int user = kUser, int department = 0, int32_t from = kMonday, int32_t to = kMonday + 7 * kDay - 1,
               ReportProgressProc progress = nullptr)
    {
        ReportRangeInfo range{};
        range.nFrom = from;
        range.nTo = to;
        range.nUserIdn = user;
        range.nDepartmentIdn = department;
        return OSTREL_CALL(Timecard, UpdateReportInfo, 0, &range, mode, progress);
    }
    // ASSERT cannot be used in a function that returns a value, so a failed read is reported with
    // its day number and the zeroed record is returned.
    ReportResult Result(int day, int user = kUser)
    {
        ReportResult r{};
        EXPECT_EQ(OSTREL_CALL(Timecard, SelectReportResult, 0, user, kMonday + day * kDay, &r), 0) << day;
        return r;
    }
    // The read has to succeed even for a category that got no time: on a computed day such a
    // category gives 0 minutes, while a day without a stored result is refused as not found.
    int Minutes(int day, int category)
    {
        ReportTimeCategoryResult r{};
        EXPECT_EQ(OSTREL_CALL(Timecard, SelectReportTimeCategoryResult, 0, kUser, kMonday + day * kDay, category, &r),
                  0);
        return r.nMinutes;
    }
};

TEST_F(Timecard, FixtureWeekGivesTheResultsTimesAndMinutesTheHeaderDocuments)
{
    SeedFixtureShift();
    SeedFixtureWeek();
    // One result for each day of the range, the weekend included.
    ASSERT_EQ(Update(1), 7);
    struct Day {
        const char* name;
        int result, firstIn, lastOut;
        const char *inKey, *outKey;
        int work, late, early, morning, afternoon, schedule;
    };
    // Times are minutes from the day's midnight and may pass 1440: Tuesday's check-out at 01:30 on
    // Wednesday is 24 * 60 + 90 = 1530. Tuesday's check-in at 560 is 20 minutes after 540, which
    // leaves 160 + 300 = 460 minutes of work. Wednesday's check-out at 1050 is 30 minutes before
    // 1080, which leaves 180 + 270 = 450.
    const Day week[] = {
        {"Monday", TA_RESULT_NORMAL, 535, 1085, "Check-In", "Check-Out", 480, 0, 0, 180, 300, 5},
        {"Tuesday", TA_RESULT_LATE_IN, 560, 1530, "Check-In", "Check-Out", 460, 20, 0, 160, 300, 5},
        {"Wednesday", TA_RESULT_EARLY_OUT, 530, 1050, "Check-In", "Check-Out", 450, 0, 30, 180, 270, 5},
        {"Thursday", TA_RESULT_MISSING_OUT, 525, 0, "Check-In", "", 0, 0, 0, 0, 0, 5},
        {"Friday", TA_RESULT_ABSENCE, 0, 0, "", "", 0, 0, 0, 0, 0, 5},
        {"Saturday", TA_RESULT_NON_WORKING_DAY, 600, 720, "Check-In", "Check-Out", 0, 0, 0, 0, 0, 0},
        {"Sunday", TA_RESULT_NON_WORKING_DAY, 0, 0, "", "", 0, 0, 0, 0, 0, 0},
    };
    for (int day = 0; day < 7; ++day) {
        const Day& want = week[day];
        SCOPED_TRACE(want.name);
        const ReportResult r = Result(day);
        EXPECT_EQ(r.nDay, kMonday + day * kDay);
        // The shift is reported on the weekend too, where the schedule is 0: Saturday's events are
        // shown as first-in and last-out but earn no minutes.
        EXPECT_EQ(r.nShiftIdn, 7);
        EXPECT_EQ(r.nDailyScheduleIdn, want.schedule);
        EXPECT_EQ(r.nResult, want.result);
        EXPECT_EQ(r.nFirstIn, want.firstIn);
        EXPECT_EQ(r.nLastOut, want.lastOut);
        EXPECT_STREQ(r.szFirstInEvent, want.inKey);
        EXPECT_STREQ(r.szLastOutEvent, want.outKey);
        EXPECT_EQ(r.nWorkTime, want.work);
        EXPECT_EQ(r.nLateIn, want.late);
        EXPECT_EQ(r.nEarlyOut, want.early);
        EXPECT_EQ(r.nEditFlags, 0u);
        EXPECT_EQ(Minutes(day, 10), want.morning);
        EXPECT_EQ(Minutes(day, 11), want.afternoon);
        EXPECT_EQ(Minutes(day, 1), 0) << "a category the schedule does not use";
    }

    // A lone event of an out-key is the last-out of a Missing In.
    Exec("DELETE FROM event_log WHERE event_time = " + std::to_string(At(3, 8, 45)));
    // With a single event on the day its key decides the side it goes to: 17:45 with the check-out
    // key gives a last-out of 1065 and no first-in, the mirror image of the check-in that stood
    // here before.
    LogEvent(At(3, 17, 45), 1);
    ASSERT_EQ(Update(1), 7);
    EXPECT_EQ(Result(3).nResult, TA_RESULT_MISSING_IN);
    EXPECT_EQ(Result(3).nLastOut, 1065);
    EXPECT_EQ(Result(3).nFirstIn, 0);
}

TEST_F(Timecard, ModesKeepOrDropEditsAsDocumented)
{
    SeedFixtureShift();
    SeedFixtureWeek();
    ASSERT_EQ(Update(1), 7);
    // An operator's edit of Monday's result, and detailed editing of Tuesday:
    // the late check-in taken out, one at 09:00 added.
    Exec("UPDATE ta_report_result SET result = 10, edit_flags = 32 WHERE day = " + std::to_string(kMonday));
    // The edit row refers to the logged event by its log_index, so the index is looked up by the
    // event's time first.
    const int late = Count("SELECT log_index FROM event_log WHERE event_time = " + std::to_string(At(1, 9, 20)));
    // A row with a log_index and the deleted mark hides the logged event. The entry in event_log
    // itself stays, which is what lets mode 2 bring it back.
    Exec("INSERT INTO ta_log_edit(log_index, user_index, event_time, ta_key, device_id, deleted) VALUES (" +
         std::to_string(late) + ", 10, " + std::to_string(At(1, 9, 20)) + ", 0, " + std::to_string(kKavio) + ", 1)");
    // A row without a log_index adds an event instead of changing a logged one.
    Exec("INSERT INTO ta_log_edit(user_index, event_time, ta_key, device_id) VALUES (10, " +
         std::to_string(At(1, 9, 0)) + ", 0, " + std::to_string(kKavio) + ")");

    // Mode 0 computes only what is not stored: the edit stays, nothing is new.
    EXPECT_EQ(Update(0), 0);
    EXPECT_EQ(Result(0).nResult, TA_RESULT_ANNUAL_LEAVE);
    // Tuesday's events are already edited, but its stored result is left alone, so the late
    // check-in still shows until a recomputation.
    EXPECT_EQ(Result(1).nResult, TA_RESULT_LATE_IN);
    // A day without a stored result is computed by mode 0 too.
    Exec("DELETE FROM ta_report_result WHERE day = " + std::to_string(kMonday + 4 * kDay));
    // Only the missing Friday counts in the return value; the six stored days are skipped.
    EXPECT_EQ(Update(0), 1);
    EXPECT_EQ(Result(4).nResult, TA_RESULT_ABSENCE);

    // Mode 1 drops the result edit and keeps the detailed editing.
    EXPECT_EQ(Update(1), 7);
    EXPECT_EQ(Result(0).nResult, TA_RESULT_NORMAL);
    EXPECT_EQ(Result(0).nEditFlags, 0u);
    EXPECT_EQ(Result(1).nResult, TA_RESULT_NORMAL);
    // The added check-in at 09:00 is minute 540, exactly the start of the morning segment, so the
    // day is no longer late.
    EXPECT_EQ(Result(1).nFirstIn, 540);

    // Mode 3 recomputes one day of one user: Friday's new events count, the
    // other days stay as they are.
    Exec("UPDATE ta_report_result SET result = 10, edit_flags = 32 WHERE day = " + std::to_string(kMonday));
    LogEvent(At(4, 8, 58), 0);
    LogEvent(At(4, 18, 2), 1);
    // The range is Friday's 24 hours. The two new events turn the absence into a normal day, and
    // Monday's edit, made again just before, shows that no other day was touched.
    EXPECT_EQ(Update(3, kUser, 0, kMonday + 4 * kDay, kMonday + 5 * kDay - 1), 1);
    EXPECT_EQ(Result(4).nResult, TA_RESULT_NORMAL);
    EXPECT_EQ(Result(0).nResult, TA_RESULT_ANNUAL_LEAVE);

    // Mode 2 undoes the detailed editing of the days it computes.
    EXPECT_EQ(Update(2), 7);
    // With the edit rows gone the logged 09:20 check-in counts again: minute 560, 20 minutes late.
    EXPECT_EQ(Result(1).nResult, TA_RESULT_LATE_IN);
    EXPECT_EQ(Result(1).nFirstIn, 560);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ta_log_edit"), 0);
}

TEST_F(Timecard, RangeCoversAUserADepartmentWithItsSubDepartmentsOrEveryone)
{
    // Bo is in department 2, which lies below 1, and Cy is in none, so each case below picks a
    // different set of users.
    SeedUser(11, "4002", "Bo Lind", 2);
    SeedUser(12, "4003", "Cy Holm", 0);
    struct Case {
        const char* name;
        int user, department;
        std::vector<int> computed;
    };
    const Case cases[] = {
        {"one user", 11, 0, {11}},
        {"a department and the one below it", 0, 1, {10, 11}},
        {"the department below", 0, 2, {11}},
        {"everyone, without a department too", 0, 0, {10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The query below reads the results of all users, so those of the previous case have to go
        // first.
        Exec("DELETE FROM ta_report_result");
        // The range is a single day, so the number of results equals the number of users.
        EXPECT_EQ(Update(1, c.user, c.department, kMonday, kMonday + kDay - 1), static_cast<int>(c.computed.size()));
        std::vector<int> users;
        ostrel::store::WithDb([&](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT user_index FROM ta_report_result ORDER BY user_index");
            while (query.executeStep())
                users.push_back(query.getColumn(0).getInt());
            return 0;
        });
        EXPECT_EQ(users, c.computed);
    }
    // Users without a shift of their own work the first shift.
    EXPECT_EQ(Result(0, 12).nShiftIdn, 1);
    // An end before the start computes the start day.
    EXPECT_EQ(Update(1, kUser, 0, kMonday + 2 * kDay, kMonday), 1);
}

TEST_F(Timecard, RefusesWhatItCannotComputeOrFind)
{
    ReportRangeInfo range{};
    range.nFrom = kMonday;
    // The end may equal the start: that is one valid day, so each refusal below comes from the
    // case's own mode or user, or from the missing range.
    range.nTo = kMonday;
    struct Case {
        const char* name;
        ReportRangeInfo* range;
        int mode, user, result;
    };
    const Case cases[] = {
        {"no range", nullptr, 1, 0, ostrel::store::kInvalidParam},
        {"an unknown mode", &range, 4, 0, ostrel::store::kInvalidParam},
        {"one day without a user", &range, 3, 0, ostrel::store::kInvalidParam},
        {"a user that does not exist", &range, 1, 99, ostrel::store::kNotFound},
    };
    for (const Case& c : cases) {
        range.nUserIdn = c.user;
        EXPECT_EQ(OSTREL_CALL(Timecard, UpdateReportInfo, 0, c.range, c.mode, nullptr), c.result) << c.name;
    }
    // The simulation makes the next call of that name fail with the given code. The user is set
    // back to 0 because the loop left 99 in the shared range, and the call has to be valid apart
    // from the simulated failure.
    sim::FailNext("UpdateReportInfo", -201);
    range.nUserIdn = 0;
    EXPECT_EQ(OSTREL_CALL(Timecard, UpdateReportInfo, 0, &range, 1, nullptr), -201);

    // Nothing stored: the record stays as it was.
    ReportResult r{};
    // A mark the library would not write here by itself; finding it again after the failed read
    // shows that the record was not cleared or half filled.
    r.nResult = 77;
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectReportResult, 0, kUser, kMonday, &r), ostrel::store::kNotFound);
    EXPECT_EQ(r.nResult, 77);
    ReportTimeCategoryResult minutes{};
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectReportTimeCategoryResult, 0, kUser, kMonday, 1, &minutes),
              ostrel::store::kNotFound);
    DailyScheduleDataInfo schedule{};
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectDailyScheduleDataInfo, 99, &schedule), ostrel::store::kNotFound);
    // The day start is the return value itself, so an unknown user has to give an error code
    // rather than 0, which stands for a day without a schedule.
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectDailyStartTime, 0, 99, LocalToUtcTime(kMonday)), ostrel::store::kNotFound);
}

// The progress of a computation, heard on the calling thread or on one of the library's.
std::vector<ReportProgressInfo> g_heard;
// The callback gets nothing but the progress record, so what it hears can only be left in globals.
// The test clears them before each computation.
std::vector<std::thread::id> g_threads;
bool g_resultsAtTheEnd = false;

// Copies every progress record for later comparison, together with the thread it came on. On the
// call that reaches the total it reads a result at once, for the month's last day and one of the
// forty workers, because only a read from inside the callback can tell whether the results were
// stored before the end was announced.
void Listen(ReportProgressInfo* progress)
{
    g_heard.push_back(*progress);
    g_threads.push_back(std::this_thread::get_id());
    if (progress->nDone == progress->nTotal) {
        ReportResult r{};
        g_resultsAtTheEnd = OSTREL_CALL(Timecard, SelectReportResult, 0, 40, Wall(2026, 5, 31), &r) == 0;
    }
}

TEST_F(Timecard, ProgressReachesItsTotalOnceTheResultsAreStoredFromEitherThread)
{
    // Forty users over a month, computed in parallel.
    for (int i = 0; i < 40; ++i)
        SeedUser(20 + i, std::to_string(5000 + i), "Worker " + std::to_string(i), 1);
    // The end is the last second of 31 May, so the range holds 31 days.
    const int32_t first = Wall(2026, 5, 1);
    const int32_t last = Wall(2026, 5, 31, 23, 59, 59);
    for (bool fromWorker : {false, true}) {
        SCOPED_TRACE(fromWorker ? "from a library thread" : "on the calling thread");
        sim::SetReportProgressFromWorker(fromWorker);
        g_heard.clear();
        g_threads.clear();
        g_resultsAtTheEnd = false;
        // Department 1 holds Ann and the forty workers, so 41 users times 31 days make 1271
        // results.
        EXPECT_EQ(Update(1, 0, 1, first, last, &Listen), 41 * 31);
        ASSERT_FALSE(g_heard.empty());
        // The total is one step more than the results, 1272 here. The count therefore cannot reach
        // it when the last day is merely computed, but only with the closing step.
        EXPECT_EQ(g_heard.back().nTotal, 41 * 31 + 1);
        EXPECT_EQ(g_heard.back().nDone, g_heard.back().nTotal);
        EXPECT_TRUE(g_resultsAtTheEnd) << "the results are there when the progress says 100 %";
        // Each call has to move the count on: a repeated or backward step fails, even though the
        // users are computed in parallel.
        for (size_t i = 1; i < g_heard.size(); ++i)
            EXPECT_LT(g_heard[i - 1].nDone, g_heard[i].nDone);
        const std::thread::id caller = std::this_thread::get_id();
        // In the first pass every call has to come on the calling thread, in the second none may.
        for (std::thread::id id : g_threads)
            EXPECT_EQ(id == caller, !fromWorker);
    }
}

TEST_F(Timecard, ItemsSchedulesAndDayStartsComeFromTheStore)
{
    // A new server's items.
    using Item = std::pair<uint32_t, std::string>;
    // Empties the shared list, lets the given call fill it and returns ids with names, so order
    // and content are compared in one step.
    auto items = [&](auto select) {
        list.RemoveAll();
        select(&list);
        std::vector<Item> found;
        for (const TreeItemData* item : list.Items<TreeItemData>())
            found.emplace_back(item->nItemID, item->szName);
        return found;
    };
    EXPECT_EQ(items([](CObLinkedList* l) { return OSTREL_CALL(Timecard, SelectTimeCategoryTreeList, l); }),
              (std::vector<Item>{{1, "Regular"}, {2, "Overtime"}}));
    EXPECT_EQ(items([](CObLinkedList* l) { return OSTREL_CALL(Timecard, SelectDailyScheduleTreeList, l); }),
              (std::vector<Item>{{1, "Office Day"}, {2, "Extended Day"}}));
    EXPECT_EQ(items([](CObLinkedList* l) { return OSTREL_CALL(Timecard, SelectShiftTreeList, l); }),
              (std::vector<Item>{{1, "Office"}, {2, "Extended"}}));

    // A schedule over midnight: the next day's minutes carry their flag.
    Exec("INSERT INTO ta_daily_schedule(schedule_id, name, day_start) VALUES (9, 'Night', 720)");
    // Stored minutes run on past midnight: 1320 to 1440 is 22:00 to 24:00 and 1440 to 1800 is
    // 00:00 to 06:00 of the next day.
    Exec("INSERT INTO ta_schedule_segment VALUES (9, 0, 1320, 1440, 1), (9, 1, 1440, 1800, 2)");
    DailyScheduleDataInfo night{};
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectDailyScheduleDataInfo, 9, &night), 0);
    EXPECT_EQ(night.nDayStart, 720);
    ASSERT_EQ(night.nSegmentCount, 2);
    // Minute 1440 is read back in two ways. As an end it stays 1440 without the next-day flag, so
    // the segment still ends on its own day.
    EXPECT_EQ(std::make_tuple(night.segments[0].bStartNextDay, night.segments[0].nStart, night.segments[0].bEndNextDay,
                              night.segments[0].nEnd, night.segments[0].nCategoryIdn),
              std::make_tuple(0, 1320, 0, 1440, 1));
    // As a start, 1440 becomes minute 0 with the next-day flag, and the end 1800 becomes 1800 -
    // 1440 = 360 with the flag.
    EXPECT_EQ(std::make_tuple(night.segments[1].bStartNextDay, night.segments[1].nStart, night.segments[1].bEndNextDay,
                              night.segments[1].nEnd, night.segments[1].nCategoryIdn),
              std::make_tuple(1, 0, 1, 360, 2));

    // The day start of a user's day, a holiday rule taking the schedule away or
    // putting another in its place.
    LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // The call takes a UTC time and finds the user's local day from it. In the zone set above,
    // 10:00 on a May day is 08:00 UTC.
    auto dayStart = [&](int day) {
        return OSTREL_CALL(Timecard, SelectDailyStartTime, 0, kUser, LocalToUtcTime(At(day, 10, 0)));
    };
    // No shift was given to Ann in this test, so the 240 comes from the first shift of a new
    // store.
    EXPECT_EQ(dayStart(0), 240);
    EXPECT_EQ(dayStart(5), 0) << "Saturday has no schedule";
    SeedNamed("holiday_set", 3, "Spring");
    Exec("INSERT INTO holiday_date VALUES (3, 0, " + std::to_string(kMonday) + ", 0, 1)");
    Exec("INSERT INTO ta_holiday_rule(rule_id, name, kind, schedule_id) VALUES (4, 'Free', 0, 0)");
    // The rule works through the holiday set: set 3 holds Monday's date, so only Monday changes
    // while Tuesday keeps its 240.
    Exec("INSERT INTO ta_holiday_rule_set VALUES (4, 3)");
    EXPECT_EQ(dayStart(0), 0);
    EXPECT_EQ(dayStart(1), 240);
    // Kind 2 replaces the schedule instead of removing it, so Monday now starts at the night
    // schedule's 720.
    Exec("UPDATE ta_holiday_rule SET kind = 2, schedule_id = 9");
    EXPECT_EQ(dayStart(0), 720);
    EXPECT_EQ(items([](CObLinkedList* l) { return OSTREL_CALL(Timecard, SelectHolidayRuleTreeList, l); }),
              (std::vector<Item>{{4, "Free"}}));
    ASSERT_EQ(Update(1, kUser, 0, kMonday, kMonday), 1);
    EXPECT_EQ(Result(0).nDailyScheduleIdn, 9);
    // With a schedule in place the holiday is a working day again, and without events that makes
    // it an absence.
    EXPECT_EQ(Result(0).nResult, TA_RESULT_ABSENCE);
}

TEST_F(Timecard, KeyNamesLeavesAndHistoryAreReadBack)
{
    SeedDevice(kKavio + 1, MODEL_TARVO, "Lab");
    Exec("INSERT INTO ta_event_config(device_id, key_code, caption, event_type) VALUES"
         " (" + std::to_string(kKavio) + ", 0, CAST('In      ' AS BLOB), 1),"
         " (" + std::to_string(kKavio) + ", 1, CAST('Out' AS BLOB), 2),"
         " (" + std::to_string(kKavio + 1) + ", 0, CAST('In' AS BLOB), 1),"
         " (" + std::to_string(kKavio + 1) + ", 2, CAST('Lunch' AS BLOB), 3)");
    // Reads the key names of one reader, or of all of them for device 0, and checks that the
    // returned count matches the length of the list.
    auto names = [&](uint32_t device) {
        list.RemoveAll();
        const int count = OSTREL_CALL(Timecard, SelectTADeviceEventName, device, &list);
        std::vector<std::pair<int, std::string>> found;
        for (const TADeviceEventName* name : list.Items<TADeviceEventName>())
            found.emplace_back(name->nKey, name->szName);
        EXPECT_EQ(count, static_cast<int>(found.size()));
        return found;
    };
    using Names = std::vector<std::pair<int, std::string>>;
    // Key 0 is "In" on both readers once the padding of the first caption is cut, so the two rows
    // become one name.
    EXPECT_EQ(names(0), (Names{{0, "In"}, {1, "Out"}, {2, "Lunch"}})) << "each name once, blanks cut";
    EXPECT_EQ(names(kKavio + 1), (Names{{0, "In"}, {2, "Lunch"}}));

    // The return value is a count and needs no list: two of the three stored result codes are
    // leaves.
    Exec("INSERT INTO ta_report_result(user_index, day, result) VALUES (10, 1, 9), (10, 2, 13), (10, 3, 12)");
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectLeaveList), 2);

    Exec("INSERT INTO ta_log_history(change_time, admin_id, ip, day, user_index, result, change_kind) VALUES"
         " (100, 'admin', '10.0.0.9', " + std::to_string(kMonday) + ", 10, 6, 2),"
         " (101, 'op', '', " + std::to_string(kMonday + 3 * kDay) + ", 10, -1, 3)");
    list.RemoveAll();
    // The range is matched against the day an entry is about, not the time of the change: change
    // times of 100 and 101 lie far outside it, yet Monday's entry is found.
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectTALogHistoryInfo, kMonday, kMonday + kDay - 1, &list), 1);
    const TALogHistoryInfo* entry = static_cast<const TALogHistoryInfo*>(list.GetHead()->pItem);
    EXPECT_STREQ(entry->szAdminID, "admin");
    EXPECT_STREQ(entry->szIP, "10.0.0.9");
    EXPECT_EQ(entry->nResult, 6);
    // The first-in was not given in the insert and comes back as -1, which tells "no value" from
    // minute 0.
    EXPECT_EQ(entry->nFirstIn, -1);
    EXPECT_EQ(entry->nChangeKind, TA_CHANGE_MODIFIED);
    list.RemoveAll();
    // The wider range reaches Thursday's entry as well.
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectTALogHistoryInfo, kMonday, kMonday + 7 * kDay, &list), 2);
}

TEST_F(Timecard, AReadersLogCarriesItsUsersAttendanceWithTheirKeysIntoTheEventLog)
{
    ASSERT_EQ(sim::PutReaderUser(kKavio, 4001), 0);
    DeviceListItem device{};
    device.nDeviceID = kKavio;
    device.nModel = MODEL_KAVIO;
    ASSERT_GT(OSTREL_CALL(Vigil, GetLogDataFromDevice, &device, 0, 0, &list), 3);
    int checkIns = 0;
    int checkOuts = 0;
    for (const LogDataInfo* entry : list.Items<LogDataInfo>()) {
        if (entry->nUserID != 4001 || entry->nTAKey == kTAKeyNone)
            continue;
        // Entry times are wall-clock seconds, so the remainder of a day divided by 60 is the
        // minute of the day. Check-ins have to fall within 08:30 to 09:10 and check-outs within
        // 17:50 to 18:40.
        const int minute = entry->nTime % kDay / 60;
        if (entry->nTAKey == 0) {
            ++checkIns;
            EXPECT_TRUE(minute >= 8 * 60 + 30 && minute <= 9 * 60 + 10) << minute;
        } else {
            ++checkOuts;
            EXPECT_TRUE(minute >= 17 * 60 + 50 && minute <= 18 * 60 + 40) << minute;
        }
    }
    // Any seven days in a row hold five working days, so the number does not depend on the weekday
    // the test runs on.
    EXPECT_EQ(checkIns, 5) << "each working day of the last seven";
    EXPECT_EQ(checkIns, checkOuts);

    // Stored, the entries keep their keys.
    ASSERT_GE(OSTREL_CALL(Vigil, InsertLogDataInfo, &list), 0);
    // The count covers all users, so it also shows that no one but 4001 got an entry with key 0 or
    // 1.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM event_log WHERE ta_key IN (0, 1)"), checkIns + checkOuts);
    LogFilterInfo filter{};
    filter.nFrom = 0;
    filter.nTo = 0x7FFFFFFF;
    // The log is filtered by the user's number on the reader, 4001, not by the user index 10 that
    // the T&A calls take.
    filter.nUserID = 4001;
    CObLinkedList read;
    ASSERT_GT(OSTREL_CALL(Vigil, SelectLogList, &filter, &read), 0);
    EXPECT_NE(static_cast<const LogDataInfo*>(read.GetHead()->pItem)->nTAKey, kTAKeyNone);
    read.RemoveAll();
}

} // namespace

TEST_F(Timecard, HolidayRulesAreStoredReadBackAndCountInTheComputation)
{
    SeedFixtureShift();
    SeedNamed("holiday_set", 3, "Spring");
    SeedNamed("holiday_set", 4, "Autumn");
    Exec("INSERT INTO holiday_date VALUES (3, 0, " + std::to_string(kMonday) + ", 0, 1)");

    HolidayRuleBasicInfo rule{};
    CopyRecordText(rule.szName, "Free days");
    const int id = OSTREL_CALL(Timecard, InsertHolidayRule, &rule);
    ASSERT_GT(id, 0);
    // Out of order and with a repeat on purpose: the sets are read back as 3 and 4, each once and
    // in ascending order.
    const int sets[] = {4, 3, 4};
    ASSERT_EQ(OSTREL_CALL(Timecard, UpdateHolidayRuleDataInfo, id, sets, 3), 0);
    ASSERT_EQ(Update(1, kUser, 0, kMonday, kMonday), 1);
    EXPECT_EQ(Result(0).nResult, TA_RESULT_NON_WORKING_DAY) << "kind 0 takes Monday's schedule away";

    // Kind 2 with the night schedule; what is written is read back.
    rule.nKind = TA_HOLIDAY_NEW_SCHEDULE;
    // Schedule 1 differs from the fixture's schedule 5, so finding it in Monday's result shows
    // that the rule put it there.
    rule.nDailyScheduleIdn = 1;
    CopyRecordText(rule.szDescription, "public holidays");
    ASSERT_EQ(OSTREL_CALL(Timecard, UpdateHolidayRule, id, &rule), 0);
    HolidayRuleBasicInfo back{};
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectHolidayRuleBasicInfo, id, &back), 0);
    EXPECT_EQ(std::make_tuple(back.nRuleIdn, back.nKind, back.nDailyScheduleIdn, std::string(back.szName),
                              std::string(back.szDescription)),
              std::make_tuple(id, 2, 1, std::string("Free days"), std::string("public holidays")));
    list.RemoveAll();
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectHolidayRuleDataInfo, id, &list), 2) << "repeated ids count once";
    std::vector<std::string> names;
    for (const HolidayBasicInfo* set : list.Items<HolidayBasicInfo>())
        names.push_back(std::to_string(set->nHolidayID) + " " + set->szName);
    EXPECT_EQ(names, (std::vector<std::string>{"3 Spring", "4 Autumn"}));
    ASSERT_EQ(Update(1, kUser, 0, kMonday, kMonday), 1);
    EXPECT_EQ(Result(0).nDailyScheduleIdn, 1);

    // Refusals leave the stored rule as it was.
    struct Refusal {
        const char* what;
        int kind, schedule;
        const char* name;
    };
    // Each case breaks a single rule: an empty name, a kind beyond the known ones, or a
    // replacement schedule that does not exist.
    for (const Refusal& r : {Refusal{"no name", 0, 0, ""}, Refusal{"kind 3", 3, 0, "x"},
                             Refusal{"unknown schedule", 2, 99, "x"}}) {
        HolidayRuleBasicInfo bad{};
        bad.nKind = r.kind;
        bad.nDailyScheduleIdn = r.schedule;
        CopyRecordText(bad.szName, r.name);
        EXPECT_EQ(OSTREL_CALL(Timecard, InsertHolidayRule, &bad), -307) << r.what;
        // An update is held to the same rules as an insert, with the same code.
        EXPECT_EQ(OSTREL_CALL(Timecard, UpdateHolidayRule, id, &bad), -307) << r.what;
    }
    // One known and one unknown set. The call is refused as a whole, so the two stored links stay
    // instead of being cut down to the valid one.
    const int unknownSet[] = {3, 77};
    EXPECT_EQ(OSTREL_CALL(Timecard, UpdateHolidayRuleDataInfo, id, unknownSet, 2), -307);
    EXPECT_EQ(Count("SELECT count(*) FROM ta_holiday_rule_set"), 2);
    // A rule that does not exist gives -306, as opposed to -307 for values that are not accepted.
    EXPECT_EQ(OSTREL_CALL(Timecard, UpdateHolidayRule, id + 1, &rule), -306);
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectHolidayRuleBasicInfo, id + 1, &back), -306);

    // At most 64 rules.
    for (int n = 1; n < kMaxHolidayRules; ++n)
        ASSERT_GT(OSTREL_CALL(Timecard, InsertHolidayRule, &rule), 0) << n;
    EXPECT_EQ(OSTREL_CALL(Timecard, InsertHolidayRule, &rule), -307);

    ASSERT_EQ(OSTREL_CALL(Timecard, DeleteHolidayRule, id), 0);
    EXPECT_EQ(OSTREL_CALL(Timecard, DeleteHolidayRule, id), -306);
    // Deleting the rule takes its links to the holiday sets with it. The other rules were never
    // given any, so the table has to be empty.
    EXPECT_EQ(Count("SELECT count(*) FROM ta_holiday_rule_set"), 0);
}

TEST_F(Timecard, TimeCategoryColoursAndDeletedItemsLeaveNoDanglingReference)
{
    TimeCategoryDataInfo colour{};
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectTimeCategoryDataInfo, 2, &colour), 0);
    EXPECT_EQ(colour.nColor, 0x3399FFu);
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectTimeCategoryDataInfo, 9, &colour), -306);

    HolidayRuleBasicInfo rule{};
    rule.nKind = TA_HOLIDAY_NEW_SCHEDULE;
    // Category, schedule and shift 2 all belong to the new store's own items. The rule and Ann's
    // shift are tied to them here, so each deletion below has a reference to clear up.
    rule.nDailyScheduleIdn = 2;
    CopyRecordText(rule.szName, "Long days");
    const int id = OSTREL_CALL(Timecard, InsertHolidayRule, &rule);
    ASSERT_GT(id, 0);
    Exec("INSERT INTO ta_user_shift(user_index, shift_id) VALUES (10, 2)");

    ASSERT_EQ(OSTREL_CALL(Timecard, DeleteTimeCategoryInfo, 2), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ta_schedule_segment WHERE category_id = 2"), 0);
    // The schedule keeps its three segments; only their link to the deleted category is cleared,
    // so the working time is not shortened.
    EXPECT_EQ(Count("SELECT count(*) FROM ta_schedule_segment WHERE schedule_id = 2"), 3) << "minutes kept";
    ASSERT_EQ(OSTREL_CALL(Timecard, DeleteDailyScheduleInfo, 2), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ta_shift_day WHERE schedule_id = 2"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ta_schedule_segment WHERE schedule_id = 2"), 0);
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectHolidayRuleBasicInfo, id, &rule), 0);
    // The rule outlives its schedule and falls back to schedule 0 instead of naming one that is
    // gone.
    EXPECT_EQ(rule.nDailyScheduleIdn, 0);
    ASSERT_EQ(OSTREL_CALL(Timecard, DeleteShiftInfo, 2), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM ta_user_shift"), 0) << "Ann works the first shift";
    // The unary plus turns each lambda into a plain function pointer, which gives the three one
    // common type for the loop. Deleting a second time has to report "not found".
    for (int (*remove)(int) : {+[](int n) { return OSTREL_CALL(Timecard, DeleteTimeCategoryInfo, n); },
                               +[](int n) { return OSTREL_CALL(Timecard, DeleteDailyScheduleInfo, n); },
                               +[](int n) { return OSTREL_CALL(Timecard, DeleteShiftInfo, n); }})
        EXPECT_EQ(remove(2), -306);
}

TEST_F(Timecard, LatestLogGivesEachUsersLastEventOfThePeriod)
{
    SeedUser(11, "4002", "Bo Lind", 2);
    SeedUser(12, "4003", "Cy Holm", 1);
    LogEvent(At(0, 8, 55), 0);
    LogEvent(At(1, 17, 5), 1);
    LogEvent(At(2, 9, 0), 3);             // after the period
    LogEvent(At(1, 7, 0), 2, 55, 4002);
    LogEvent(At(1, 7, 30), 2, 56, 4002); // a failed identification
    LogEvent(At(1, 8, 0), kTAKeyNone, 55, 4003);
    // Each row reads "user number, seconds since Monday 00:00, key, 1 if from the reader". The
    // period is Monday and Tuesday up to the last second, which keeps Wednesday's event out.
    auto latest = [&](int user, int department) {
        ReportRangeInfo filter{};
        filter.nFrom = kMonday;
        filter.nTo = kMonday + 2 * kDay - 1;
        filter.nUserIdn = user;
        filter.nDepartmentIdn = department;
        list.RemoveAll();
        const int count = OSTREL_CALL(Timecard, SelectTALatestLogList, &filter, &list);
        std::vector<std::string> rows;
        for (const TALatestLogInfo* entry : list.Items<TALatestLogInfo>())
            rows.push_back(std::to_string(entry->nUserID) + " " + std::to_string(entry->nTime - kMonday) + " " +
                           std::to_string(entry->nTAKey) + " " + std::to_string(entry->nDeviceID == kKavio));
        EXPECT_EQ(count, static_cast<int>(rows.size()));
        return rows;
    };
    // Tuesday 17:05 is 86400 + 1025 * 60 = 147900 seconds after Monday's midnight, so the row is
    // "4001 147900 1 1".
    const std::string annLast = "4001 " + std::to_string(At(1, 17, 5) - kMonday) + " 1 1";
    // Bo's later event at 07:30 is a failed identification, so the one at 07:00 stays his latest.
    const std::string boLast = "4002 " + std::to_string(At(1, 7, 0) - kMonday) + " 2 1";
    EXPECT_EQ(latest(0, 0), (std::vector<std::string>{annLast, boLast})) << "Cy has no T&A event";
    EXPECT_EQ(latest(0, 2), (std::vector<std::string>{boLast}));
    EXPECT_EQ(latest(0, 1), (std::vector<std::string>{annLast, boLast})) << "with the sub-department";
    EXPECT_EQ(latest(kUser, 0), (std::vector<std::string>{annLast}));
    // Detailed editing counts: Ann's last event taken out.
    Exec("INSERT INTO ta_log_edit(log_index, user_index, event_time, ta_key, device_id, deleted)"
         " SELECT log_index, 10, event_time, ta_key, device_id, 1 FROM event_log WHERE event_time = " +
         std::to_string(At(1, 17, 5)));
    // With Tuesday's event hidden the search falls back to the one before it, Monday 08:55 with
    // key 0, 32100 seconds after midnight.
    EXPECT_EQ(latest(kUser, 0), (std::vector<std::string>{"4001 " + std::to_string(At(0, 8, 55) - kMonday) + " 0 1"}));
    // The end stays 0 and lies before the start. This read refuses such a range, whereas the
    // computation takes it as the start day alone.
    ReportRangeInfo reversed{};
    reversed.nFrom = 10;
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectTALatestLogList, &reversed, &list), -307);
}

namespace {

// The T&A events of Ann's T&A day from a day's 04:00, as "HH:MM key id".
std::vector<std::string> DayEvents(int day, CObLinkedList& list, int expectCount = -1)
{
    // The range runs from 04:00 to one second before the next 04:00, which is the T&A day of the
    // fixture's schedule. The list is left filled, so a caller can still take the event ids from
    // it.
    ReportRangeInfo range{};
    range.nFrom = At(day, 4, 0);
    range.nTo = At(day + 1, 4, 0) - 1;
    range.nUserIdn = kUser;
    list.RemoveAll();
    const int count = OSTREL_CALL(Timecard, SelectTALogList, &range, &list);
    std::vector<std::string> events;
    for (const TALogDataInfo* event : list.Items<TALogDataInfo>()) {
        // Counted from the midnight of the day asked for, so an event after the next midnight
        // shows an hour above 23: 01:30 on the following day prints as 25:30.
        const int minutes = (event->nTime - At(day, 0, 0)) / 60;
        char text[48];
        std::snprintf(text, sizeof text, "%02d:%02d k%u c%u e%d", minutes / 60, minutes % 60, event->nTAKey,
                      event->nEventCode, event->nEdited);
        events.push_back(text);
        EXPECT_EQ(event->nUserIdn, kUser);
        EXPECT_EQ(event->nUserID, 4001u);
    }
    EXPECT_EQ(count, expectCount < 0 ? static_cast<int>(events.size()) : expectCount);
    return events;
}

// The record carries no event id yet. An insert fills it in, while for an update the caller has to
// set the id of the event to change.
TALogDataInfo NewEvent(int32_t time, int key)
{
    TALogDataInfo event{};
    event.nTime = time;
    event.nEventCode = kTAAddedEventCode;
    event.nTAKey = static_cast<uint16_t>(key);
    event.nUserIdn = kUser;
    event.nUserID = 4001;
    event.nDeviceID = kKavio;
    return event;
}

} // namespace

TEST_F(Timecard, DetailedEditingChangesTheEventsTheComputationReadsUntilRebuildAllRestoresThem)
{
    using Events = std::vector<std::string>;
    SeedFixtureShift();
    SeedFixtureWeek();
    const Events logged{"08:55 k0 c55 e0", "12:30 k1 c55 e0", "18:05 k1 c55 e0"};
    ASSERT_EQ(DayEvents(0, list), logged);
    std::vector<int> ids;
    // Uses the list DayEvents has just filled. The ids are taken now because each later DayEvents
    // call empties it.
    for (const TALogDataInfo* event : list.Items<TALogDataInfo>())
        ids.push_back(event->nEventIdn);
    EXPECT_EQ(ids[0], Count("SELECT log_index FROM event_log WHERE event_time = " + std::to_string(At(0, 8, 55))));

    // An added event takes an id of the event log's series: a later log entry never meets it.
    TALogDataInfo early = NewEvent(At(0, 7, 30), 0);
    const int added = OSTREL_CALL(Timecard, InsertTALogDataInfo, &early);
    // The three logged events have lower ids, and the library also writes the new id into the
    // caller's record, which later updates rely on.
    ASSERT_GT(added, ids[2]);
    EXPECT_EQ(early.nEventIdn, added);
    LogEvent(At(2, 12, 0), 1);
    EXPECT_GT(Count("SELECT MAX(log_index) FROM event_log"), added);

    // The 12:30 check-out becomes a 13:00 check-in; the 18:05 one is taken out.
    TALogDataInfo lunch = NewEvent(At(0, 13, 0), 0);
    // The id picks the logged event, and the rest of the record is its new content: time, key and
    // user.
    lunch.nEventIdn = ids[1];
    lunch.nEdited = 1;
    ASSERT_EQ(OSTREL_CALL(Timecard, UpdateTALogDataInfo, &lunch), 0);
    ASSERT_EQ(OSTREL_CALL(Timecard, DeleteTALogData, ids[2]), 0);
    // The list is ordered by the edited times, and e1 marks the added and the changed event alike;
    // the deleted one is missing altogether.
    EXPECT_EQ(DayEvents(0, list), (Events{"07:30 k0 c55 e1", "08:55 k0 c55 e0", "13:00 k0 c55 e1"}));

    // What is gone or is another user's cannot be changed.
    EXPECT_EQ(OSTREL_CALL(Timecard, DeleteTALogData, ids[2]), -306);
    TALogDataInfo gone = NewEvent(At(0, 18, 0), 1);
    gone.nEventIdn = ids[2];
    EXPECT_EQ(OSTREL_CALL(Timecard, UpdateTALogDataInfo, &gone), -306);
    SeedUser(11, "4002", "Bo Lind", 1);
    // The id is valid but the user is not its owner, and that is refused like an unknown event.
    TALogDataInfo foreign = lunch;
    foreign.nUserIdn = 11;
    EXPECT_EQ(OSTREL_CALL(Timecard, UpdateTALogDataInfo, &foreign), -306);
    TALogDataInfo nobody = NewEvent(At(0, 9, 0), 0);
    nobody.nUserIdn = 99;
    EXPECT_EQ(OSTREL_CALL(Timecard, InsertTALogDataInfo, &nobody), -306);

    // An added event changes and goes like a logged one.
    TALogDataInfo later = early;
    later.nTime = At(0, 7, 45);
    ASSERT_EQ(OSTREL_CALL(Timecard, UpdateTALogDataInfo, &later), 0);
    EXPECT_EQ(DayEvents(0, list).front(), "07:45 k0 c55 e1");

    // The computation of the day reads the edited events.
    ASSERT_EQ(Update(3, kUser, 0, kMonday, kMonday + kDay - 1), 1);
    EXPECT_EQ(Result(0).nFirstIn, 465);
    // All three remaining events carry the check-in key, yet the last one, 13:00 or minute 780,
    // becomes the last-out. With several events their order decides, not their keys. The first-in
    // is 07:45, or 465.
    EXPECT_EQ(Result(0).nLastOut, 780);

    // An event moved onto the next T&A day leaves this day's list for that one.
    lunch.nTime = At(1, 10, 0);
    ASSERT_EQ(OSTREL_CALL(Timecard, UpdateTALogDataInfo, &lunch), 0);
    EXPECT_EQ(DayEvents(0, list), (Events{"07:45 k0 c55 e1", "08:55 k0 c55 e0"}));
    // Tuesday's list holds its own check-in, the moved event and the 01:30 check-out of the night
    // after, in order of time.
    EXPECT_EQ(DayEvents(1, list), (Events{"09:20 k0 c55 e0", "10:00 k0 c55 e1", "25:30 k1 c55 e0"}));

    // "Rebuild All" undoes every change and addition of the days it computes.
    ASSERT_EQ(Update(2), 7);
    EXPECT_EQ(DayEvents(0, list), logged);
    EXPECT_EQ(Result(0).nFirstIn, 535);
    // The rebuild removed the added event completely, so its id no longer names anything that
    // could be deleted.
    ASSERT_EQ(OSTREL_CALL(Timecard, DeleteTALogData, added), -306);

    // An added event that is deleted is gone for good.
    TALogDataInfo again = NewEvent(At(0, 7, 0), 0);
    const int second = OSTREL_CALL(Timecard, InsertTALogDataInfo, &again);
    ASSERT_GT(second, added);
    ASSERT_EQ(OSTREL_CALL(Timecard, DeleteTALogData, second), 0);
    EXPECT_EQ(DayEvents(0, list), logged);
    // A deleted logged event needs a row that hides it, but a deleted added event was only ever a
    // row of this table and leaves nothing behind.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ta_log_edit"), 0);

    // The reads and writes refuse what they cannot do.
    ReportRangeInfo noUser{};
    noUser.nTo = 1;
    // This read lists one user's events, so user 0 is refused here instead of meaning everyone as
    // it does in a computation.
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectTALogList, &noUser, &list), -307);
    noUser.nUserIdn = 99;
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectTALogList, &noUser, &list), -306);
}

TEST_F(Timecard, EditedResultsAndMinutesStayUntilARebuildAndHistoryIsStampedByTheLibrary)
{
    SeedFixtureShift();
    SeedFixtureWeek();
    ASSERT_EQ(Update(1), 7);
    ReportResult monday = Result(0);
    monday.nFirstIn = 425;
    monday.nResult = TA_RESULT_EXPIRED_USER; // the console's mark keeps the stored code
    CopyRecordText(monday.szLastOutEvent, "Overtime out");
    monday.nEditFlags = TA_EDIT_FIRST_IN_TIME | TA_EDIT_LAST_OUT_EVENT;
    ASSERT_EQ(OSTREL_CALL(Timecard, UpdateReportResult, &monday, 0), 0);
    monday.nResult = TA_RESULT_SICK_LEAVE;
    // The flags add up: the first write marked the first-in time and the last-out text, and this
    // one adds the result, so all three have to be read back.
    monday.nEditFlags |= TA_EDIT_RESULT;
    ASSERT_EQ(OSTREL_CALL(Timecard, UpdateReportResult, &monday, 1), 0);
    // Day, user, category, minutes and, at the end, the edit flag: 200 minutes where the
    // computation gave 180.
    ReportTimeCategoryResult morning{kMonday, kUser, 10, 200, {0, 0}, 1};
    ASSERT_EQ(OSTREL_CALL(Timecard, UpdateReportTimeCategoryResult, &morning), 0);

    // Mode 0 keeps the edits.
    EXPECT_EQ(Update(0), 0);
    ReportResult kept = Result(0);
    EXPECT_EQ(kept.nFirstIn, 425);
    EXPECT_EQ(kept.nResult, TA_RESULT_SICK_LEAVE);
    EXPECT_STREQ(kept.szLastOutEvent, "Overtime out");
    EXPECT_EQ(kept.nEditFlags, TA_EDIT_FIRST_IN_TIME | TA_EDIT_LAST_OUT_EVENT | TA_EDIT_RESULT);
    ReportTimeCategoryResult read{};
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectReportTimeCategoryResult, 0, kUser, kMonday, 10, &read), 0);
    EXPECT_EQ(read.nMinutes, 200);
    EXPECT_EQ(read.nEditFlag, 1);

    // A day without a stored result, or an unknown category, is refused.
    ReportResult unknown = monday;
    // Thirty days later lies outside the computed week. An edit can only change a stored result,
    // it does not create one.
    unknown.nDay = kMonday + 30 * kDay;
    EXPECT_EQ(OSTREL_CALL(Timecard, UpdateReportResult, &unknown, 0), -306);
    ReportTimeCategoryResult noDay{kMonday + 30 * kDay, kUser, 10, 5, {0, 0}, 1};
    EXPECT_EQ(OSTREL_CALL(Timecard, UpdateReportTimeCategoryResult, &noDay), -306);
    ReportTimeCategoryResult noCategory{kMonday, kUser, 77, 5, {0, 0}, 1};
    // The day exists here and the category does not, so the code is -307 rather than the -306 of a
    // missing day.
    EXPECT_EQ(OSTREL_CALL(Timecard, UpdateReportTimeCategoryResult, &noCategory), -307);

    // A rebuild drops them.
    EXPECT_EQ(Update(1), 7);
    EXPECT_EQ(Result(0).nFirstIn, 535);
    EXPECT_EQ(Result(0).nEditFlags, 0u);
    // Edited minutes are dropped along with the edited result: 180 again instead of 200.
    EXPECT_EQ(Minutes(0, 10), 180);

    // The library stamps a history entry with the time of the change.
    TALogHistoryInfo entry{};
    // A time the library has to overwrite; if the 5 were stored, the comparison with the clock
    // below would fail.
    entry.nTime = 5;
    CopyRecordText(entry.szAdminID, "admin");
    entry.nDay = kMonday;
    entry.nUserIdn = kUser;
    // -1 marks the fields that this change does not touch.
    entry.nFirstIn = entry.nLastOut = entry.nResult = entry.nMinutes = -1;
    entry.nChangeKind = 4;
    // An unknown kind of change is refused, and the single entry read back below shows that
    // nothing was stored for it.
    EXPECT_EQ(OSTREL_CALL(Timecard, InsertTALogHistoryInfo, &entry), -307);
    entry.nChangeKind = TA_CHANGE_MODIFIED;
    const int64_t before = std::time(nullptr);
    ASSERT_EQ(OSTREL_CALL(Timecard, InsertTALogHistoryInfo, &entry), 0);
    list.RemoveAll();
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectTALogHistoryInfo, kMonday, kMonday, &list), 1);
    const auto* stored = static_cast<const TALogHistoryInfo*>(list.GetHead()->pItem);
    // The stamp has to lie between the clock readings before the insert and after the read, so the
    // check does not hang on an exact second.
    EXPECT_GE(stored->nTime, before);
    EXPECT_LE(stored->nTime, std::time(nullptr));
}
