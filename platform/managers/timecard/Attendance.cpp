/*
 * Works out one user's attendance for one day by measuring his events against a plan held in
 * memory. LoadPlan must run first and gives the Plan; ShiftOfUser then picks the shift, and
 * ComputeDay turns shift and day into a daily schedule, takes the first and last event and
 * compares them with the schedule's segments. After loading, the plan is only read: its methods
 * are const and ComputeDay writes nothing but its own result. Day values are seconds at local
 * midnight, while schedule times and results are minutes counted from that midnight.
 */
#include "platform/managers/timecard/Attendance.h"

#include <algorithm>
#include <cstring>

#include <SQLiteCpp/SQLiteCpp.h>

#include "app/records/RecordText.h"

namespace ostrel::timecard {
namespace {

// Days since 1970-01-01 of a civil date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day is the last day of its year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0 on 1 March. For 1970-01-01 the month becomes 10 and doy
    // 306; with era 4 and yoe 369, doe is 135080, and 584388 + 135080 - 719468 gives day 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    // Negative values are shifted first because C++ division rounds towards zero; an era has to
    // round down for dates before its start.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365; without these terms the last days of a leap
    // year would fall into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Undoes the March-based count: January and February go back to the following calendar year.
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

int Weekday(int32_t day)
{
    // 1970-01-01 was a Thursday.
    const int64_t days = day / kDay;
    // The second modulo keeps days before 1970 in 0 to 6: day -1 gives 3, a Wednesday, with Sunday
    // as 0.
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

// The minutes of [first, last] that lie in the segment.
int Overlap(const Segment& segment, int first, int last)
{
    // Segment 540 to 720 with a stay from 600 to 1080 gives 120. Ranges that do not meet give a
    // negative difference, which counts as 0.
    return std::max(0, std::min(segment.end, last) - std::max(segment.start, first));
}

// The readers' own names of their first keys.
constexpr const char* kDefaultKeyNames[] = {"Check-In", "Check-Out", "In", "Out"};

} // namespace

// The pointer leads into the plan's own map, so it must not outlive the plan.
const Schedule* Plan::FindSchedule(int id) const
{
    auto it = schedules.find(id);
    return it == schedules.end() ? nullptr : &it->second;
}

bool Plan::IsHoliday(int holidaySet, int32_t day) const
{
    auto it = holidayDates.find(holidaySet);
    if (it == holidayDates.end())
        return false;
    for (const HolidayDate& date : it->second) {
        // A stored length of zero or less still covers the first day.
        const int days = std::max(1, date.days);
        if (!date.everyYear) {
            // The sum is made in 64 bits, so a long holiday cannot overflow the 32-bit day value.
            if (day >= date.date && day < date.date + static_cast<int64_t>(days) * kDay)
                return true;
            continue;
        }
        // A yearly holiday keeps only the month and day of its stored date; the stored year plays
        // no part, so earlier years match too.
        int64_t y = 0;
        unsigned m = 0, d = 0, ignored = 0;
        CivilFromDays(date.date / kDay, y, m, d);
        int64_t dayYear = 0;
        CivilFromDays(day / kDay, dayYear, ignored, ignored);
        // This year's dates, and last year's that run into this year.
        for (int64_t year : {dayYear, dayYear - 1}) {
            // Five days from 30 December also cover 2 January: that day's own year starts too
            // late, but the year before matches. In a year without 29 February, that date comes
            // out as 1 March.
            const int64_t start = DaysFromCivil(year, m, d) * kDay;
            if (day >= start && day < start + static_cast<int64_t>(days) * kDay)
                return true;
        }
    }
    return false;
}

int Plan::ScheduleOf(int shift, int32_t day) const
{
    // An unknown shift keeps schedule 0, a day without work, unless a holiday rule names a
    // schedule.
    int schedule = 0;
    if (auto it = shifts.find(shift); it != shifts.end())
        schedule = it->second[static_cast<size_t>(Weekday(day))];
    // The first rule that covers the day decides and later ones are not looked at, so the order of
    // the rules is their priority.
    for (const HolidayRule& rule : rules) {
        const bool covers = std::any_of(rule.holidaySets.begin(), rule.holidaySets.end(),
                                        [&](int set) { return IsHoliday(set, day); });
        if (!covers)
            continue;
        if (rule.kind == 0)
            return 0;
        if (rule.kind == 2)
            return rule.schedule;
        // A rule for a normal shift day changes nothing itself but ends the search, which shields
        // the day from the rules after it.
        return schedule;
    }
    return schedule;
}

std::pair<int32_t, int32_t> Plan::SpanOf(int schedule, int32_t day) const
{
    const Schedule* found = FindSchedule(schedule);
    // A day start of 240 gives a span from 04:00 to 04:00 on the next day; an unknown schedule
    // gives midnight to midnight.
    const int32_t start = day + (found ? found->dayStart : 0) * 60;
    return {start, start + kDay};
}

std::string Plan::KeyName(uint32_t device, int key) const
{
    // A configured key is used even when its caption is empty; the default names serve only keys
    // without an entry.
    if (auto it = keys.find({device, key}); it != keys.end())
        return it->second.name;
    return key >= 0 && key < 4 ? kDefaultKeyNames[key] : std::string();
}

bool Plan::IsInKey(uint32_t device, int key) const
{
    // Odd event types are arrivals and even ones departures. Without a positive type the key
    // number decides: key 0 is an arrival, key 1 a departure.
    if (auto it = keys.find({device, key}); it != keys.end() && it->second.eventType > 0)
        return it->second.eventType % 2 == 1;
    return key % 2 == 0;
}

DayResult ComputeDay(const Plan& plan, int userIdn, int shift, int32_t day, const std::vector<Event>& events)
{
    DayResult out;
    // Sized before any early return, so even an absence has one slot for each category of the
    // plan.
    out.categoryMinutes.assign(plan.categories.size(), 0);
    ReportResult& r = out.result;
    r.nDay = day;
    r.nUserIdn = userIdn;
    r.nShiftIdn = shift;
    const int scheduleId = plan.ScheduleOf(shift, day);
    const Schedule* schedule = plan.FindSchedule(scheduleId);
    // A schedule number that the plan does not hold is reported as 0 and the day is treated as
    // non-working.
    r.nDailyScheduleIdn = schedule ? scheduleId : 0;

    // Seconds are dropped, so 09:00:59 is minute 540 and not late for a start at 540. An event
    // after midnight in the same span goes past 1440.
    auto minutes = [day](const Event& event) { return (event.time - day) / 60; };
    auto setIn = [&](const Event& event) {
        r.nFirstIn = minutes(event);
        CopyRecordText(r.szFirstInEvent, plan.KeyName(event.device, event.key));
    };
    auto setOut = [&](const Event& event) {
        r.nLastOut = minutes(event);
        CopyRecordText(r.szLastOutEvent, plan.KeyName(event.device, event.key));
    };

    // Only a lone event is judged by its key. With two or more, the first is the arrival and the
    // last the departure whatever their keys, which is why the events must come sorted.
    if (events.size() == 1) {
        if (plan.IsInKey(events.front().device, events.front().key))
            setIn(events.front());
        else
            setOut(events.front());
    } else if (events.size() >= 2) {
        setIn(events.front());
        setOut(events.back());
    }

    // The in and out times are already set, so events on a day off still show, but without work
    // time or lateness.
    if (!schedule) {
        r.nResult = TA_RESULT_NON_WORKING_DAY;
        return out;
    }
    if (events.empty()) {
        r.nResult = TA_RESULT_ABSENCE;
        return out;
    }
    if (events.size() == 1) {
        r.nResult = plan.IsInKey(events.front().device, events.front().key) ? TA_RESULT_MISSING_OUT
                                                                             : TA_RESULT_MISSING_IN;
        return out;
    }

    int late = 0;
    int early = 0;
    // Lateness counts from the earliest start and early leaving from the latest end, since
    // position order need not be time order. A schedule without segments gives neither.
    if (!schedule->segments.empty()) {
        int start = schedule->segments.front().start;
        int end = schedule->segments.front().end;
        for (const Segment& segment : schedule->segments) {
            start = std::min(start, segment.start);
            end = std::max(end, segment.end);
        }
        late = std::max(0, r.nFirstIn - start);
        early = std::max(0, end - r.nLastOut);
    }
    // The record holds 16 bits, so a larger value stops at 65535 instead of wrapping round to a
    // small one.
    r.nLateIn = static_cast<uint16_t>(std::min(late, 0xFFFF));
    r.nEarlyOut = static_cast<uint16_t>(std::min(early, 0xFFFF));
    r.nResult = late > 0 && early > 0 ? TA_RESULT_LATE_IN_EARLY_OUT
                : late > 0            ? TA_RESULT_LATE_IN
                : early > 0           ? TA_RESULT_EARLY_OUT
                                      : TA_RESULT_NORMAL;
    // Time between segments is not work: with 540 to 720 and 780 to 1080, a stay from 550 to 1070
    // gives 170 + 290 = 460 minutes, 10 late and 10 early.
    for (const Segment& segment : schedule->segments) {
        const int inSegment = Overlap(segment, r.nFirstIn, r.nLastOut);
        r.nWorkTime += inSegment;
        for (size_t i = 0; i < plan.categories.size(); ++i)
            if (plan.categories[i] == segment.category)
                out.categoryMinutes[i] += inSegment;
    }
    return out;
}

Plan LoadPlan(SQLite::Database& db)
{
    Plan plan;
    {
        // Schedules have to be loaded before their segments, because a segment whose schedule is
        // not in the map is dropped.
        SQLite::Statement query(db, "SELECT schedule_id, day_start FROM ta_daily_schedule");
        while (query.executeStep())
            plan.schedules[query.getColumn(0).getInt()].dayStart = query.getColumn(1).getInt();
    }
    {
        SQLite::Statement query(db, "SELECT schedule_id, start_minute, end_minute, category_id FROM ta_schedule_segment"
                                    " ORDER BY schedule_id, position");
        while (query.executeStep()) {
            auto it = plan.schedules.find(query.getColumn(0).getInt());
            if (it != plan.schedules.end())
                it->second.segments.push_back(
                    {query.getColumn(1).getInt(), query.getColumn(2).getInt(), query.getColumn(3).getInt()});
        }
    }
    {
        SQLite::Statement query(db, "SELECT shift_id FROM ta_shift ORDER BY shift_id");
        while (query.executeStep()) {
            const int id = query.getColumn(0).getInt();
            // Starts with all seven weekdays at 0, so a weekday without a row is non-working. The
            // ids arrive in rising order, which makes the first one the lowest.
            plan.shifts[id] = {};
            if (plan.firstShift == 0)
                plan.firstShift = id;
        }
    }
    {
        SQLite::Statement query(db, "SELECT shift_id, weekday, schedule_id FROM ta_shift_day");
        while (query.executeStep()) {
            auto it = plan.shifts.find(query.getColumn(0).getInt());
            if (it != plan.shifts.end())
                it->second[static_cast<size_t>(query.getColumn(1).getInt())] = query.getColumn(2).getInt();
        }
    }
    {
        SQLite::Statement query(db, "SELECT rule_id, kind, schedule_id FROM ta_holiday_rule ORDER BY rule_id");
        while (query.executeStep())
            plan.rules.push_back(
                {query.getColumn(0).getInt(), query.getColumn(1).getInt(), query.getColumn(2).getInt(), {}});
        SQLite::Statement sets(db, "SELECT rule_id, holiday_id FROM ta_holiday_rule_set ORDER BY rule_id, holiday_id");
        while (sets.executeStep())
            for (HolidayRule& rule : plan.rules)
                if (rule.id == sets.getColumn(0).getInt())
                    rule.holidaySets.push_back(sets.getColumn(1).getInt());
    }
    // ScheduleOf asks for dates only through rules, so without rules the dates are not read and
    // IsHoliday is false throughout.
    if (!plan.rules.empty()) {
        SQLite::Statement query(db, "SELECT holiday_id, day_start, every_year, days FROM holiday_date");
        while (query.executeStep())
            plan.holidayDates[query.getColumn(0).getInt()].push_back(
                {query.getColumn(1).getInt(), query.getColumn(2).getInt() != 0, query.getColumn(3).getInt()});
    }
    {
        SQLite::Statement query(db, "SELECT device_id, key_code, caption, event_type FROM ta_event_config");
        while (query.executeStep()) {
            const SQLite::Column caption = query.getColumn(2);
            std::string name(static_cast<const char*>(caption.getBlob()), static_cast<size_t>(caption.getBytes()));
            // The caption may be a padded field: it is cut at the first zero byte, then trailing
            // spaces go.
            name.resize(strnlen(name.c_str(), name.size()));
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            plan.keys[{static_cast<uint32_t>(query.getColumn(0).getInt64()), query.getColumn(1).getInt()}] = {
                name, query.getColumn(3).getInt()};
        }
    }
    {
        SQLite::Statement query(db, "SELECT category_id FROM ta_time_category ORDER BY category_id");
        while (query.executeStep())
            plan.categories.push_back(query.getColumn(0).getInt());
    }
    return plan;
}

int ShiftOfUser(SQLite::Database& db, const Plan& plan, int userIdn)
{
    SQLite::Statement query(db, "SELECT shift_id FROM ta_user_shift WHERE user_index = ?");
    query.bind(1, userIdn);
    // A user's own row wins even if the plan does not hold that shift. With no shifts at all the
    // result is 0, for which ScheduleOf finds no shift.
    return query.executeStep() ? query.getColumn(0).getInt() : plan.firstShift;
}

} // namespace ostrel::timecard
