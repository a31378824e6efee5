#pragma once

// Timezones with their time codes and holiday sets: the records exchanged
// with the access-control library. Fixed layouts, zeroed before use, texts
// NUL-terminated.

#include <cstddef>
#include <cstdint>

#include "app/records/DeviceJobProgress.h"

// The two built-in timezones: every schedule list has them; they are never
// renamed, edited or deleted.
inline constexpr int32_t kTimezoneNoTime = 253;
inline constexpr int32_t kTimezoneAlways = 254;
inline constexpr bool IsBuiltinTimezone(int64_t id)
{
    return id == kTimezoneNoTime || id == kTimezoneAlways;
}

struct TimezoneBasicInfo {
    int32_t nTimezoneID;
    char szName[64];
    char szDescription[256];
};

static_assert(sizeof(TimezoneBasicInfo) == 324);
static_assert(offsetof(TimezoneBasicInfo, szName) == 4);
static_assert(offsetof(TimezoneBasicInfo, szDescription) == 68);

// Rows of a timezone's schedule.
enum TimecodeRow : int32_t {
    TIMECODE_SUNDAY = 0,
    TIMECODE_SATURDAY = 6,
    TIMECODE_HOLIDAY1 = 7,
    TIMECODE_HOLIDAY2 = 8,
    TIMECODE_ROW_COUNT = 9,
};
inline constexpr int kTimecodeTerms = 5;
// Minutes of the day; an end of 1440 stands for 24:00.
inline constexpr int32_t kMinutesPerDay = 1440;

// One schedule row: up to five terms [start, end) in minutes of the day. A
// term whose start equals its end covers nothing.
struct TimecodeInfo {
    int32_t nRow;       // TimecodeRow
    int32_t nHolidayID; // rows 7 and 8: the holiday set, -1 when disabled; 0 in rows 0-6
    struct Term {
        int32_t nStart;
        int32_t nEnd;
    } terms[kTimecodeTerms];
};

static_assert(sizeof(TimecodeInfo) == 48);
static_assert(offsetof(TimecodeInfo, nHolidayID) == 4);
static_assert(offsetof(TimecodeInfo, terms) == 8);
static_assert(sizeof(TimecodeInfo::Term) == 8);

struct HolidayBasicInfo {
    int32_t nHolidayID;
    char szName[64];
    char szDescription[256];
};

static_assert(sizeof(HolidayBasicInfo) == 324);
static_assert(offsetof(HolidayBasicInfo, szName) == 4);
static_assert(offsetof(HolidayBasicInfo, szDescription) == 68);

// One date of a holiday set.
struct HolidayDataInfo {
    int32_t nDate;      // local wall-clock seconds of the midnight that starts the day
    int32_t nEveryYear; // 1 the date repeats every year, 0 once
    int32_t nDays;      // length in days
};

static_assert(sizeof(HolidayDataInfo) == 12);
static_assert(offsetof(HolidayDataInfo, nEveryYear) == 4);
static_assert(offsetof(HolidayDataInfo, nDays) == 8);

// The per-device result of a schedule transfer: the device ID at offset 4,
// the result at 16 (0 success). The callback answers the result.
using DeviceJobResult = DeviceJobProgress;
using ScheduleTransferCallbackFn = int (*)(DeviceJobResult* pResult);

// The most timezones (the built-in two included) and holiday sets the server
// keeps, and dates per set.
inline constexpr int kTimezoneLimit = 128;
inline constexpr int kHolidaySetLimit = 32;
inline constexpr int kHolidayDateLimit = 32;
