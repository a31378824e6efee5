#pragma once

// Times as the libraries and records exchange them: signed 32-bit seconds
// since 1970-01-01. Two kinds are in use: UTC seconds (the system clock) and
// local wall-clock seconds (the local date and time of an instant counted as
// if it were UTC). Device clocks, event and log times are wall-clock seconds.

#include <cstdint>
#include <string>

// UTC seconds to local wall-clock seconds; 0 and -1 give 0.
int32_t UtcToLocalTime(int32_t t);
// Local wall-clock seconds to UTC seconds; a result of -1 gives 0. A wall
// clock that shows the same time twice (the hour when summer time ends) gives
// the later instant; a time the clock skips (the hour when summer time starts)
// is taken with the offset in force before the change.
int32_t LocalToUtcTime(int32_t v);
// True when the conversion to UTC (before the -1 rule) is neither -1 nor 0.
bool IsValidLocalTime(int32_t v);

// "%Y-%m-%d %H:%M:%S" of wall-clock seconds, broken down without a zone shift;
// empty for a negative value.
std::string FormatDateTime(int32_t v);
// The local date of UTC seconds: "%Y-%m-%d", or with the hour "%Y-%m-%d %H"
// (the value 0 gives hour "00"); empty for a negative value.
std::string FormatDate(bool bWithHour, int32_t t);

// A local calendar date and time, as date pickers hold it.
struct LocalDateTime {
    int nYear = 1970;
    int nMonth = 1;  // 1-12
    int nDay = 1;    // 1-31
    int nHour = 0;   // 0-23
    int nMinute = 0; // 0-59
    int nSecond = 0; // 0-59
    bool IsValid() const;
};
// The local date and time of UTC seconds; the hour is forced to 0 when the
// value is 0 or less.
void TimeToDateTime(int32_t t, LocalDateTime& out);
// UTC seconds of a local date and time, the daylight-saving state decided by
// the zone's rules; an invalid date or a time beyond 32 bits gives 0.
int32_t DateTimeToTime(const LocalDateTime& dt);
