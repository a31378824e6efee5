// T&A items: time categories, daily schedules, shifts and holiday rules as
// tree items, a daily schedule's record and a user's day start.

#include <algorithm>

#include "app/core/TimeConv.h"
#include "app/records/ops/TimecardOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/managers/store/TreeRecords.h"
#include "platform/managers/timecard/Attendance.h"

using namespace ostrel;

namespace {

// `sql` selects (id, name); one top-level item of `type` per row.
int SelectItems(const char* operation, const char* sql, int32_t type, CObLinkedList* pList)
{
    // The list is checked before the simulator is asked, so a null list gives kInvalidParam even
    // when a result is set to be injected.
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(operation, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, sql);
        int count = 0;
        while (query.executeStep()) {
            // An append that fails ends the read with an error, but the items appended before it
            // remain in the list. The 0 makes each item a top-level one.
            if (!store::AppendTreeItem(pList, static_cast<uint32_t>(query.getColumn(0).getInt64()),
                                       query.getColumn(1).getString(), 0, type))
                return store::kDbError;
            ++count;
        }
        return count;
    });
}

} // namespace

OSTREL_EXPORT int SelectTimeCategoryTreeList(CObLinkedList* pList)
{
    // The exported function's own name goes along as the operation, so the simulator can tell the
    // four lists apart although they share one body. The SQL must keep the id in the first column
    // and the name in the second.
    return SelectItems(__func__, "SELECT category_id, name FROM ta_time_category ORDER BY category_id",
                       TREE_TIME_CATEGORY, pList);
}

OSTREL_EXPORT int SelectDailyScheduleTreeList(CObLinkedList* pList)
{
    return SelectItems(__func__, "SELECT schedule_id, name FROM ta_daily_schedule ORDER BY schedule_id",
                       TREE_DAILY_SCHEDULE, pList);
}

OSTREL_EXPORT int SelectShiftTreeList(CObLinkedList* pList)
{
    return SelectItems(__func__, "SELECT shift_id, name FROM ta_shift ORDER BY shift_id", TREE_SHIFT, pList);
}

OSTREL_EXPORT int SelectHolidayRuleTreeList(CObLinkedList* pList)
{
    return SelectItems(__func__, "SELECT rule_id, name FROM ta_holiday_rule ORDER BY rule_id", TREE_TA_HOLIDAY_RULE,
                       pList);
}

// Fills a schedule's day start and its segments in order of position. A schedule without segments
// is still found and gives a count of 0.
OSTREL_EXPORT int SelectDailyScheduleDataInfo(int nScheduleIdn, DailyScheduleDataInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement schedule(db, "SELECT day_start FROM ta_daily_schedule WHERE schedule_id = ?");
        schedule.bind(1, nScheduleIdn);
        if (!schedule.executeStep())
            return store::kNotFound;
        DailyScheduleDataInfo info{};
        info.nDayStart = schedule.getColumn(0).getInt();
        // The limit is what bounds the loop below, which indexes the segment array by the running
        // count without a check of its own. Rows after the sixteenth are left out.
        SQLite::Statement segments(db, "SELECT start_minute, end_minute, category_id FROM ta_schedule_segment"
                                       " WHERE schedule_id = ? ORDER BY position LIMIT 16");
        segments.bind(1, nScheduleIdn);
        while (segments.executeStep()) {
            DailyScheduleSegment& segment = info.segments[info.nSegmentCount++];
            const int start = segments.getColumn(0).getInt();
            const int end = segments.getColumn(1).getInt();
            // Minutes of the next day carry its flag: 1500 is 01:00 of the next day.
            segment.bStartNextDay = start >= 1440 ? 1 : 0;
            segment.nStart = start >= 1440 ? start - 1440 : start;
            // An end of exactly 1440 stays on its own day as 24:00, while a start of 1440 becomes
            // 0 of the next day. So 1320 to 1440 keeps both flags clear, and 1440 to 1500 becomes
            // 0 to 60 with both set.
            segment.bEndNextDay = end > 1440 ? 1 : 0;
            segment.nEnd = end > 1440 ? end - 1440 : end;
            segment.nCategoryIdn = segments.getColumn(2).getInt();
        }
        *pInfo = info;
        return 0;
    });
}

OSTREL_EXPORT int SelectDailyStartTime(int /*nKind*/, int nUserIdn, int32_t nDay)
{
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    // The incoming time is UTC, and it is moved to local time before the day is taken; near
    // midnight the two can fall on different days.
    const int32_t day = timecard::DayOf(UtcToLocalTime(nDay));
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement user(db, "SELECT 1 FROM user_info WHERE user_index = ?");
        user.bind(1, nUserIdn);
        if (!user.executeStep())
            return store::kNotFound;
        // The day start is found in steps: the user's shift, the shift's schedule on that day,
        // then that schedule.
        const timecard::Plan plan = timecard::LoadPlan(db);
        const timecard::Schedule* schedule =
            plan.FindSchedule(plan.ScheduleOf(timecard::ShiftOfUser(db, plan, nUserIdn), day));
        // A day without a schedule returns 0, the same value as a schedule whose day start is 0.
        return schedule ? schedule->dayStart : 0;
    });
}
