#include "app/core/TimeConv.h"

#include <ctime>
#include <limits>

namespace {

// Seconds east of UTC in force at the instant.
long OffsetAt(int64_t t)
{
    time_t tt = static_cast<time_t>(t);
    std::tm local{};
    if (!localtime_r(&tt, &local))
        return 0;
    return local.tm_gmtoff;
}

// The UTC instant whose local wall clock shows v, before the -1 rule.
int64_t WallClockToUtc(int64_t v)
{
    // No zone is more than a day off UTC, so the offsets in force a day either
    // side of v are the ones before and after any change near it.
    const long before = OffsetAt(v - 86400);
    const long after = OffsetAt(v + 86400);
    const int64_t first = v - before;
    const int64_t second = v - after;
    const bool firstFits = first + OffsetAt(first) == v;
    const bool secondFits = second + OffsetAt(second) == v;
    if (firstFits && secondFits)
        return first > second ? first : second; // shown twice: the later instant
    if (secondFits)
        return second;
    return first; // fits, or a skipped time read with the earlier offset
}

std::string Format(const char* format, const std::tm& tm)
{
    char text[64];
    size_t n = std::strftime(text, sizeof(text), format, &tm);
    return std::string(text, n);
}

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

int32_t UtcToLocalTime(int32_t t)
{
    if (t == 0 || t == -1)
        return 0;
    return static_cast<int32_t>(int64_t(t) + OffsetAt(t));
}

int32_t LocalToUtcTime(int32_t v)
{
    int64_t t = WallClockToUtc(v);
    if (t == -1)
        return 0;
    return static_cast<int32_t>(t);
}

bool IsValidLocalTime(int32_t v)
{
    // No zone is more than a day off UTC: a wall-clock time three days or more
    // from the epoch is an instant other than 0 and -1 in any zone, without
    // asking the zone (which takes four conversions).
    constexpr int32_t kBeyondAnyOffset = 3 * 86400;
    if (v >= kBeyondAnyOffset || v <= -kBeyondAnyOffset)
        return true;
    int64_t t = WallClockToUtc(v);
    return t != -1 && t != 0;
}

std::string FormatDateTime(int32_t v)
{
    if (v < 0)
        return {};
    time_t tt = v;
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return Format("%Y-%m-%d %H:%M:%S", tm);
}

std::string FormatDate(bool bWithHour, int32_t t)
{
    if (t < 0)
        return {};
    time_t tt = t;
    std::tm tm{};
    localtime_r(&tt, &tm);
    if (!bWithHour)
        return Format("%Y-%m-%d", tm);
    if (t == 0)
        return Format("%Y-%m-%d 00", tm);
    return Format("%Y-%m-%d %H", tm);
}

bool LocalDateTime::IsValid() const
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (nYear < 1 || nYear > 9999 || nMonth < 1 || nMonth > 12)
        return false;
    int days = kDays[nMonth - 1] + (nMonth == 2 && IsLeap(nYear) ? 1 : 0);
    return nDay >= 1 && nDay <= days && nHour >= 0 && nHour <= 23 && nMinute >= 0 && nMinute <= 59 &&
           nSecond >= 0 && nSecond <= 59;
}

void TimeToDateTime(int32_t t, LocalDateTime& out)
{
    time_t tt = t;
    std::tm tm{};
    localtime_r(&tt, &tm);
    out.nYear = tm.tm_year + 1900;
    out.nMonth = tm.tm_mon + 1;
    out.nDay = tm.tm_mday;
    out.nHour = t <= 0 ? 0 : tm.tm_hour;
    out.nMinute = tm.tm_min;
    out.nSecond = tm.tm_sec;
}

int32_t DateTimeToTime(const LocalDateTime& dt)
{
    if (!dt.IsValid())
        return 0;
    std::tm tm{};
    tm.tm_year = dt.nYear - 1900;
    tm.tm_mon = dt.nMonth - 1;
    tm.tm_mday = dt.nDay;
    tm.tm_hour = dt.nHour;
    tm.tm_min = dt.nMinute;
    tm.tm_sec = dt.nSecond;
    tm.tm_isdst = -1;
    time_t t = std::mktime(&tm);
    if (t == time_t(-1) || t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(t);
}
