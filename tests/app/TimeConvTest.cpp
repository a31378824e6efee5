#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "app/core/TimeConv.h"

namespace {

// Zones as POSIX rules, so no time-zone database is needed.
constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3"; // summer time from the last Sunday of March
constexpr char kSeoul[] = "KST-9";
constexpr char kNewYork[] = "EST5EDT,M3.2.0,M11.1.0";
constexpr char kUtc[] = "UTC0";

class InZone : public ::testing::Test {
protected:
    void TearDown() override { Use(m_previous.empty() ? nullptr : m_previous.c_str()); }
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            m_previous = tz;
    }
    static void Use(const char* tz)
    {
        if (tz)
            setenv("TZ", tz, 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_previous;
};

constexpr int32_t kSpringChange = 1711846800; // 2024-03-31 01:00 UTC
constexpr int32_t kAutumnChange = 1729990800; // 2024-10-27 01:00 UTC

TEST_F(InZone, ZoneWithoutSummerTimeAddsItsOffsetAndKeepsZero)
{
    Use(kSeoul);
    EXPECT_EQ(UtcToLocalTime(1719835200), 1719835200 + 32400);
    EXPECT_EQ(UtcToLocalTime(0), 0);
    EXPECT_EQ(UtcToLocalTime(-1), 0);
    EXPECT_EQ(LocalToUtcTime(1719835200 + 32400), 1719835200);
}

TEST_F(InZone, TimesRoundTripAcrossBothSummerTimeChanges)
{
    Use(kBerlin);
    EXPECT_EQ(UtcToLocalTime(kSpringChange - 1), kSpringChange - 1 + 3600);
    EXPECT_EQ(UtcToLocalTime(kSpringChange), kSpringChange + 7200);
    EXPECT_EQ(UtcToLocalTime(kAutumnChange - 1), kAutumnChange - 1 + 7200);
    EXPECT_EQ(UtcToLocalTime(kAutumnChange), kAutumnChange + 3600);

    for (int32_t t = kSpringChange - 6 * 3600; t <= kSpringChange + 6 * 3600; t += 900)
        EXPECT_EQ(LocalToUtcTime(UtcToLocalTime(t)), t) << t - kSpringChange;
    for (int32_t t = kAutumnChange - 6 * 3600; t <= kAutumnChange + 6 * 3600; t += 900) {
        // The clock shows 02:00-03:00 twice; that wall-clock time gives the later instant.
        bool shownTwice = t >= kAutumnChange - 3600 && t < kAutumnChange;
        EXPECT_EQ(LocalToUtcTime(UtcToLocalTime(t)), shownTwice ? t + 3600 : t) << t - kAutumnChange;
    }
    // 02:30 does not exist on the spring day: read with the winter offset it is 01:30 UTC.
    const int32_t skipped = kSpringChange + 3600 + 1800; // 2024-03-31 02:30 as wall-clock seconds
    EXPECT_EQ(LocalToUtcTime(skipped), skipped - 3600);
}

TEST_F(InZone, ValidLocalTimeRejectsWhatConvertsToZeroOrMinusOne)
{
    Use(kUtc);
    EXPECT_FALSE(IsValidLocalTime(0));
    EXPECT_FALSE(IsValidLocalTime(-1));
    EXPECT_EQ(LocalToUtcTime(-1), 0);
    EXPECT_TRUE(IsValidLocalTime(1));
    Use(kSeoul);
    EXPECT_FALSE(IsValidLocalTime(32400));
    EXPECT_TRUE(IsValidLocalTime(0));
}

TEST_F(InZone, DateTextsOfWallClockAndUtcSeconds)
{
    Use(kNewYork);
    // Wall-clock seconds are broken down without any zone shift.
    EXPECT_EQ(FormatDateTime(1719835200), "2024-07-01 12:00:00");
    EXPECT_EQ(FormatDateTime(0), "1970-01-01 00:00:00");
    EXPECT_EQ(FormatDateTime(-5), "");
    // UTC seconds are shown in local time.
    EXPECT_EQ(FormatDate(false, 1719835200), "2024-07-01");
    EXPECT_EQ(FormatDate(true, 1719835200), "2024-07-01 08");
    EXPECT_EQ(FormatDate(true, 0), "1969-12-31 00");
    EXPECT_EQ(FormatDate(false, -1), "");
    Use(kSeoul);
    EXPECT_EQ(FormatDate(true, 0), "1970-01-01 00");
}

TEST_F(InZone, CalendarDatesAndSeconds)
{
    Use(kBerlin);
    LocalDateTime dt;
    TimeToDateTime(kSpringChange, dt); // 03:00 summer time
    EXPECT_EQ(dt.nYear * 10000 + dt.nMonth * 100 + dt.nDay, 20240331);
    EXPECT_EQ(dt.nHour, 3);
    EXPECT_EQ(DateTimeToTime(dt), kSpringChange);

    TimeToDateTime(0, dt); // 01:00 in Berlin, the hour forced to 0
    EXPECT_EQ(dt.nYear * 10000 + dt.nMonth * 100 + dt.nDay, 19700101);
    EXPECT_EQ(dt.nHour, 0);

    // The default end of validity, stored as wall-clock seconds.
    EXPECT_EQ(UtcToLocalTime(DateTimeToTime({2030, 12, 31, 0, 0, 0})), 1924905600);

    const LocalDateTime invalid[] = {
        {2023, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
        {2024, 1, 1, 24, 0, 0}, {2100, 1, 1, 0, 0, 0}, // beyond 32 bits
    };
    for (const LocalDateTime& d : invalid)
        EXPECT_EQ(DateTimeToTime(d), 0) << d.nYear << "-" << d.nMonth << "-" << d.nDay << " " << d.nHour;
    EXPECT_NE(DateTimeToTime({2024, 2, 29, 0, 0, 0}), 0);
}

} // namespace
