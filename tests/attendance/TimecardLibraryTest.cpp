// The T&A library over the real libraries and a fresh store: a week's day
// results as its header documents them, the update modes, the range of a
// computation, its progress from either thread, the T&A items and the reads.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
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

int32_t At(int day, int hour, int minute)
{
    return kMonday + day * kDay + (hour * 60 + minute) * 60;
}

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
    int count = -1;
    ostrel::store::WithDb([&](SQLite::Database& db) {
        count = db.execAndGet(sql).getInt();
        return 0;
    });
    return count;
}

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
        Exec("INSERT INTO ta_schedule_segment VALUES (5, 0, 540, 720, 10), (5, 1, 780, 1080, 11)");
        Exec("INSERT INTO ta_shift(shift_id, name) VALUES (7, 'Fixture')");
        Exec("INSERT INTO ta_shift_day VALUES (7, 1, 5), (7, 2, 5), (7, 3, 5), (7, 4, 5), (7, 5, 5)");
        Exec("INSERT INTO ta_user_shift(user_index, shift_id) VALUES (10, 7)");
        Exec("INSERT INTO ta_event_config(device_id, key_code, caption, event_type) VALUES (" +
             std::to_string(kKavio) + ", 0, CAST('Check-In' AS BLOB), 1), (" + std::to_string(kKavio) +
             ", 1, CAST('Check-Out' AS BLOB), 2)");
    }
    // The fixture week's events: days 0-6 from Monday.
    void SeedFixtureWeek()
    {
        LogEvent(At(0, 8, 55), 0);
        LogEvent(At(0, 12, 30), 1);
        LogEvent(At(0, 18, 5), 1);
        LogEvent(At(1, 9, 20), 0);
        LogEvent(At(2, 1, 30), 1); // before Wednesday's day start: Tuesday's last-out
        LogEvent(At(2, 8, 50), 0);
        LogEvent(At(2, 17, 30), 1);
        LogEvent(At(3, 8, 45), 0);
        LogEvent(At(4, 9, 0), 0, 56);        // a failed identification
        LogEvent(At(4, 9, 1), kTAKeyNone);   // no T&A key
        LogEvent(At(4, 9, 2), 0, 55, 4999);  // someone else
        LogEvent(At(5, 10, 0), 0);
        LogEvent(At(5, 12, 0), 1);
    }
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
    ReportResult Result(int day, int user = kUser)
    {
        ReportResult r{};
        EXPECT_EQ(OSTREL_CALL(Timecard, SelectReportResult, 0, user, kMonday + day * kDay, &r), 0) << day;
        return r;
    }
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
    ASSERT_EQ(Update(1), 7);
    struct Day {
        const char* name;
        int result, firstIn, lastOut;
        const char *inKey, *outKey;
        int work, late, early, morning, afternoon, schedule;
    };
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
    const int late = Count("SELECT log_index FROM event_log WHERE event_time = " + std::to_string(At(1, 9, 20)));
    Exec("INSERT INTO ta_log_edit(log_index, user_index, event_time, ta_key, device_id, deleted) VALUES (" +
         std::to_string(late) + ", 10, " + std::to_string(At(1, 9, 20)) + ", 0, " + std::to_string(kKavio) + ", 1)");
    Exec("INSERT INTO ta_log_edit(user_index, event_time, ta_key, device_id) VALUES (10, " +
         std::to_string(At(1, 9, 0)) + ", 0, " + std::to_string(kKavio) + ")");

    // Mode 0 computes only what is not stored: the edit stays, nothing is new.
    EXPECT_EQ(Update(0), 0);
    EXPECT_EQ(Result(0).nResult, TA_RESULT_ANNUAL_LEAVE);
    EXPECT_EQ(Result(1).nResult, TA_RESULT_LATE_IN);
    // A day without a stored result is computed by mode 0 too.
    Exec("DELETE FROM ta_report_result WHERE day = " + std::to_string(kMonday + 4 * kDay));
    EXPECT_EQ(Update(0), 1);
    EXPECT_EQ(Result(4).nResult, TA_RESULT_ABSENCE);

    // Mode 1 drops the result edit and keeps the detailed editing.
    EXPECT_EQ(Update(1), 7);
    EXPECT_EQ(Result(0).nResult, TA_RESULT_NORMAL);
    EXPECT_EQ(Result(0).nEditFlags, 0u);
    EXPECT_EQ(Result(1).nResult, TA_RESULT_NORMAL);
    EXPECT_EQ(Result(1).nFirstIn, 540);

    // Mode 3 recomputes one day of one user: Friday's new events count, the
    // other days stay as they are.
    Exec("UPDATE ta_report_result SET result = 10, edit_flags = 32 WHERE day = " + std::to_string(kMonday));
    LogEvent(At(4, 8, 58), 0);
    LogEvent(At(4, 18, 2), 1);
    EXPECT_EQ(Update(3, kUser, 0, kMonday + 4 * kDay, kMonday + 5 * kDay - 1), 1);
    EXPECT_EQ(Result(4).nResult, TA_RESULT_NORMAL);
    EXPECT_EQ(Result(0).nResult, TA_RESULT_ANNUAL_LEAVE);

    // Mode 2 undoes the detailed editing of the days it computes.
    EXPECT_EQ(Update(2), 7);
    EXPECT_EQ(Result(1).nResult, TA_RESULT_LATE_IN);
    EXPECT_EQ(Result(1).nFirstIn, 560);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ta_log_edit"), 0);
}

TEST_F(Timecard, RangeCoversAUserADepartmentWithItsSubDepartmentsOrEveryone)
{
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
        Exec("DELETE FROM ta_report_result");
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
    sim::FailNext("UpdateReportInfo", -201);
    range.nUserIdn = 0;
    EXPECT_EQ(OSTREL_CALL(Timecard, UpdateReportInfo, 0, &range, 1, nullptr), -201);

    // Nothing stored: the record stays as it was.
    ReportResult r{};
    r.nResult = 77;
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectReportResult, 0, kUser, kMonday, &r), ostrel::store::kNotFound);
    EXPECT_EQ(r.nResult, 77);
    ReportTimeCategoryResult minutes{};
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectReportTimeCategoryResult, 0, kUser, kMonday, 1, &minutes),
              ostrel::store::kNotFound);
    DailyScheduleDataInfo schedule{};
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectDailyScheduleDataInfo, 99, &schedule), ostrel::store::kNotFound);
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectDailyStartTime, 0, 99, LocalToUtcTime(kMonday)), ostrel::store::kNotFound);
}

// The progress of a computation, heard on the calling thread or on one of the library's.
std::vector<ReportProgressInfo> g_heard;
std::vector<std::thread::id> g_threads;
bool g_resultsAtTheEnd = false;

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
    const int32_t first = Wall(2026, 5, 1);
    const int32_t last = Wall(2026, 5, 31, 23, 59, 59);
    for (bool fromWorker : {false, true}) {
        SCOPED_TRACE(fromWorker ? "from a library thread" : "on the calling thread");
        sim::SetReportProgressFromWorker(fromWorker);
        g_heard.clear();
        g_threads.clear();
        g_resultsAtTheEnd = false;
        EXPECT_EQ(Update(1, 0, 1, first, last, &Listen), 41 * 31);
        ASSERT_FALSE(g_heard.empty());
        EXPECT_EQ(g_heard.back().nTotal, 41 * 31 + 1);
        EXPECT_EQ(g_heard.back().nDone, g_heard.back().nTotal);
        EXPECT_TRUE(g_resultsAtTheEnd) << "the results are there when the progress says 100 %";
        for (size_t i = 1; i < g_heard.size(); ++i)
            EXPECT_LT(g_heard[i - 1].nDone, g_heard[i].nDone);
        const std::thread::id caller = std::this_thread::get_id();
        for (std::thread::id id : g_threads)
            EXPECT_EQ(id == caller, !fromWorker);
    }
}

TEST_F(Timecard, ItemsSchedulesAndDayStartsComeFromTheStore)
{
    // A new server's items.
    using Item = std::pair<uint32_t, std::string>;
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
    Exec("INSERT INTO ta_schedule_segment VALUES (9, 0, 1320, 1440, 1), (9, 1, 1440, 1800, 2)");
    DailyScheduleDataInfo night{};
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectDailyScheduleDataInfo, 9, &night), 0);
    EXPECT_EQ(night.nDayStart, 720);
    ASSERT_EQ(night.nSegmentCount, 2);
    EXPECT_EQ(std::make_tuple(night.segments[0].bStartNextDay, night.segments[0].nStart, night.segments[0].bEndNextDay,
                              night.segments[0].nEnd, night.segments[0].nCategoryIdn),
              std::make_tuple(0, 1320, 0, 1440, 1));
    EXPECT_EQ(std::make_tuple(night.segments[1].bStartNextDay, night.segments[1].nStart, night.segments[1].bEndNextDay,
                              night.segments[1].nEnd, night.segments[1].nCategoryIdn),
              std::make_tuple(1, 0, 1, 360, 2));

    // The day start of a user's day, a holiday rule taking the schedule away or
    // putting another in its place.
    LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    auto dayStart = [&](int day) {
        return OSTREL_CALL(Timecard, SelectDailyStartTime, 0, kUser, LocalToUtcTime(At(day, 10, 0)));
    };
    EXPECT_EQ(dayStart(0), 240);
    EXPECT_EQ(dayStart(5), 0) << "Saturday has no schedule";
    SeedNamed("holiday_set", 3, "Spring");
    Exec("INSERT INTO holiday_date VALUES (3, 0, " + std::to_string(kMonday) + ", 0, 1)");
    Exec("INSERT INTO ta_holiday_rule(rule_id, name, kind, schedule_id) VALUES (4, 'Free', 0, 0)");
    Exec("INSERT INTO ta_holiday_rule_set VALUES (4, 3)");
    EXPECT_EQ(dayStart(0), 0);
    EXPECT_EQ(dayStart(1), 240);
    Exec("UPDATE ta_holiday_rule SET kind = 2, schedule_id = 9");
    EXPECT_EQ(dayStart(0), 720);
    EXPECT_EQ(items([](CObLinkedList* l) { return OSTREL_CALL(Timecard, SelectHolidayRuleTreeList, l); }),
              (std::vector<Item>{{4, "Free"}}));
    ASSERT_EQ(Update(1, kUser, 0, kMonday, kMonday), 1);
    EXPECT_EQ(Result(0).nDailyScheduleIdn, 9);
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
    EXPECT_EQ(names(0), (Names{{0, "In"}, {1, "Out"}, {2, "Lunch"}})) << "each name once, blanks cut";
    EXPECT_EQ(names(kKavio + 1), (Names{{0, "In"}, {2, "Lunch"}}));

    Exec("INSERT INTO ta_report_result(user_index, day, result) VALUES (10, 1, 9), (10, 2, 13), (10, 3, 12)");
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectLeaveList), 2);

    Exec("INSERT INTO ta_log_history(change_time, admin_id, ip, day, user_index, result, change_kind) VALUES"
         " (100, 'admin', '10.0.0.9', " + std::to_string(kMonday) + ", 10, 6, 2),"
         " (101, 'op', '', " + std::to_string(kMonday + 3 * kDay) + ", 10, -1, 3)");
    list.RemoveAll();
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectTALogHistoryInfo, kMonday, kMonday + kDay - 1, &list), 1);
    const TALogHistoryInfo* entry = static_cast<const TALogHistoryInfo*>(list.GetHead()->pItem);
    EXPECT_STREQ(entry->szAdminID, "admin");
    EXPECT_STREQ(entry->szIP, "10.0.0.9");
    EXPECT_EQ(entry->nResult, 6);
    EXPECT_EQ(entry->nFirstIn, -1);
    EXPECT_EQ(entry->nChangeKind, TA_CHANGE_MODIFIED);
    list.RemoveAll();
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
        const int minute = entry->nTime % kDay / 60;
        if (entry->nTAKey == 0) {
            ++checkIns;
            EXPECT_TRUE(minute >= 8 * 60 + 30 && minute <= 9 * 60 + 10) << minute;
        } else {
            ++checkOuts;
            EXPECT_TRUE(minute >= 17 * 60 + 50 && minute <= 18 * 60 + 40) << minute;
        }
    }
    EXPECT_EQ(checkIns, 5) << "each working day of the last seven";
    EXPECT_EQ(checkIns, checkOuts);

    // Stored, the entries keep their keys.
    ASSERT_GE(OSTREL_CALL(Vigil, InsertLogDataInfo, &list), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM event_log WHERE ta_key IN (0, 1)"), checkIns + checkOuts);
    LogFilterInfo filter{};
    filter.nFrom = 0;
    filter.nTo = 0x7FFFFFFF;
    filter.nUserID = 4001;
    CObLinkedList read;
    ASSERT_GT(OSTREL_CALL(Vigil, SelectLogList, &filter, &read), 0);
    EXPECT_NE(static_cast<const LogDataInfo*>(read.GetHead()->pItem)->nTAKey, kTAKeyNone);
    read.RemoveAll();
}

} // namespace
