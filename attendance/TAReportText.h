#pragma once

// The texts, colours and sums of the T&A grids that follow rules of their
// own: times of day with the next-day mark, minute sums, the result codes'
// colours, the custom-field values, the expiry of a user on a day, and the
// totals of the summaries gathered by day and by user. No windows here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/records/TARecords.h"
#include "app/records/UserRecords.h"

// Colours as the grids keep them: 0x00BBGGRR.
constexpr uint32_t kTAColourEdited = 0xC0C0C0; // background of an edited cell
constexpr uint32_t kTAColourWhite = 0xFFFFFF;
constexpr uint32_t kTAColourBlack = 0x000000;
constexpr uint32_t kTAColourExpired = 0x0000FF; // "Expired User"

// The text colour of a result code; black for a code outside 0-13.
uint32_t TAResultColour(int nResult);

// A first-in or last-out time: "%02d:%02d", or "%02d:%02d(+1)" from 24 hours on.
std::string FormatTATime(int nMinutes);
// Minutes of a time category or of the work time: "%02d:%02d", hours beyond 24 as they are.
std::string FormatTAMinutes(int nMinutes);
// A minute sum of the summaries: "%4d:%02d", with "(%d)" of its count when
// the days are to be shown.
std::string FormatTASum(int nMinutes, int nCount, bool bDisplayDays);
// A count of the summaries: "%5d".
std::string FormatTACount(int nCount);

// A custom field's value as the T&A grids show it: text fields (types 1 and
// 4) as they are; a choice list the choice at the value's position, empty
// pieces between separators skipped (the first for a negative value, empty
// beyond the last); a yes/no field "Y" for a non-zero number, else "N";
// empty for any other type.
std::string FormatTACustomFieldValue(const UserCustomFieldInfo& field, std::string_view value);

// Whether a user whose validity ends at `nExpiry` (wall-clock seconds) is
// expired on the day that starts at `nDay` (wall-clock seconds): the day lies
// after the expiry.
bool IsUserExpiredOn(int32_t nExpiry, int32_t nDay);

// A time typed into a cell of the daily grid, in minutes: the hours before a
// colon that is not the first character, times 60, plus the digits among the
// (at most two) characters after it; whatever follows them is ignored, so a
// next-day time is typed as 24 hours or more ("25:00"). None when there is no
// such colon or the hours are no number.
std::optional<int> ParseTATypedMinutes(std::string_view text);

// Where detailed editing puts an event: on the T&A day's own date or on the
// date after it.
enum TAEventDay { kTAThisDay = 0, kTANextDay = 1 };
// What the checks of an event's time of day say.
enum class TAEventTimeCheck { kAccepted, kTooFast, kTooLate };
// The check of a picked time against the user's day start (minutes after
// midnight; 0 or less: none, everything is accepted): on the day's own date
// an hour before the start's hour is too early (its minutes are not
// compared); on the next date the time must lie before the start.
TAEventTimeCheck CheckTAEventDayBoundary(TAEventDay day, int nHour, int nMinute, int nDayStart);
// The event time (wall-clock seconds) of a time of day on the date of the
// T&A day's start, or on the date after it.
int32_t TAEventTimeOf(int32_t nRangeStart, TAEventDay day, int nHour, int nMinute, int nSecond);
// The day choice that shows an event: its calendar date against that of the
// T&A day's start; `current` when the event lies before that date.
TAEventDay TAEventDayOf(int32_t nEventTime, int32_t nRangeStart, TAEventDay current);

// What one row of the daily grid adds to the summaries.
struct TASummaryFact {
    int32_t nDay = 0;     // the day as a real time
    uint32_t nUserIdn = 0;
    int nResult = -1;     // -1: an expired user's day, which no summary counts
    int nLateIn = 0;
    int nEarlyOut = 0;
    int nWorkTime = 0;
    const int* pCategoryMinutes = nullptr; // one per time category
};

// The sums of one day or one user.
struct TASummaryTotals {
    std::vector<int> categorySum;
    std::vector<int> categoryCount; // the values above 0
    int resultCount[kTAResultCount] = {};
    int lateSum = 0;  // late-in minutes of the Late In days (also Late In/Early Out)
    int earlySum = 0; // early-out minutes of the Early Out days (also Late In/Early Out)
    int workSum = 0;
    int workCount = 0;
};

// The summaries of the daily grid, gathered in one pass over its rows: by day
// and by user. A day counts each result in its own code; a user counts a Late
// In/Early Out day also as Late In and as Early Out.
class TASummaries {
public:
    explicit TASummaries(size_t nCategories = 0) : m_nCategories(nCategories) {}
    void Add(const TASummaryFact& fact);
    // The totals of a day (a real time) or a user; null when no row had it.
    const TASummaryTotals* Day(int32_t nDay) const;
    const TASummaryTotals* User(uint32_t nUserIdn) const;
    size_t CategoryCount() const { return m_nCategories; }

private:
    TASummaryTotals& Totals(std::unordered_map<int64_t, TASummaryTotals>& map, int64_t key);
    static void AddTo(TASummaryTotals& totals, const TASummaryFact& fact, size_t nCategories);

    size_t m_nCategories;
    std::unordered_map<int64_t, TASummaryTotals> m_byDay;
    std::unordered_map<int64_t, TASummaryTotals> m_byUser;
};
