#pragma once

// The T&A library's computation of a user's day (TimecardOps.h says what it
// gives), over what the library read from the store: no store access here,
// so the users of a report are computed on several threads at once.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/records/TARecords.h"

namespace SQLite {
class Database;
}

namespace ostrel::timecard {

constexpr int32_t kDay = 86400;

// A working segment in minutes from 00:00 of its day, end exclusive.
struct Segment {
    int start = 0;
    int end = 0;
    int category = 0;
};

struct Schedule {
    int dayStart = 0; // minute of the calendar day at which its T&A day starts
    std::vector<Segment> segments; // in position order
};

struct HolidayDate {
    int32_t date = 0; // local day value of its first day
    bool everyYear = false;
    int days = 1;
};

struct HolidayRule {
    int id = 0;
    int kind = 0;     // 0 non-working, 1 normal shift day, 2 the rule's schedule
    int schedule = 0;
    std::vector<int> holidaySets;
};

struct KeyInfo {
    std::string name;
    int eventType = 0;
};

// One T&A event of a user.
struct Event {
    int32_t time = 0; // local wall-clock seconds
    uint32_t device = 0;
    int key = 0;
};

// What the computation needs besides a user's events.
struct Plan {
    std::map<int, Schedule> schedules;
    std::map<int, std::array<int, 7>> shifts; // schedule per weekday, 0 Sunday
    int firstShift = 0;
    std::vector<HolidayRule> rules;           // in id order
    std::map<int, std::vector<HolidayDate>> holidayDates;
    std::map<std::pair<uint32_t, int>, KeyInfo> keys; // by device and key
    std::vector<int> categories;               // every time category, in id order

    // The daily schedule of a shift on a day (0 for none), holiday rules applied.
    int ScheduleOf(int shift, int32_t day) const;
    const Schedule* FindSchedule(int id) const;
    // Where a day's T&A span starts and ends (local wall-clock seconds).
    std::pair<int32_t, int32_t> SpanOf(int schedule, int32_t day) const;
    bool IsHoliday(int holidaySet, int32_t day) const;
    // The name of a reader's key; the readers' default names without an entry.
    std::string KeyName(uint32_t device, int key) const;
    // Whether the key marks an arrival.
    bool IsInKey(uint32_t device, int key) const;
};

// One user's result of one day, with a minute count per time category of the plan.
struct DayResult {
    ReportResult result{};
    std::vector<int> categoryMinutes; // in the order of Plan::categories
};

// The result of a day from the user's events, sorted by time and lying in
// the day's T&A span.
DayResult ComputeDay(const Plan& plan, int userIdn, int shift, int32_t day, const std::vector<Event>& events);

// The local day value of a local wall-clock time.
inline int32_t DayOf(int64_t wallClock)
{
    int64_t day = wallClock - wallClock % kDay;
    if (wallClock % kDay < 0)
        day -= kDay;
    return static_cast<int32_t>(day);
}

// Reads the schedules, shifts, holiday rules and dates, key names and time
// categories. Throws SQLite::Exception.
Plan LoadPlan(SQLite::Database& db);
// The number a user ID text stands for as the readers log it; 0 when the
// text is no number of at most 32 bits.
uint32_t NumericUserID(const std::string& text);
// The device event codes of the successful authentications that count as T&A
// events, as an SQL list.
extern const char kTASuccessCodes[];

// The shift of a user: his own, or the first shift.
int ShiftOfUser(SQLite::Database& db, const Plan& plan, int userIdn);

} // namespace ostrel::timecard
