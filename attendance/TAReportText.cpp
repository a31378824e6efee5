/*
 * Turns the T&A grids' minutes, result codes and custom-field values into text, reads typed times
 * back into minutes, and places events on a day or the one after it. It also gathers the
 * summaries: each counted row goes once into its day's totals and once into its user's, which are
 * created on first use and then looked up by the grids' keys. Apart from those totals the
 * functions keep no state. Times are plain wall-clock seconds, so date steps are simple arithmetic
 * on 86400.
 */
#include "attendance/TAReportText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The text colours of the result codes 0-13.
constexpr uint32_t kResultColours[kTAResultCount] = {0x008000, 0x800080, 0x800080, 0x800080, 0xFF00FF,
                                                     0xFF00FF, 0x0000FF, 0xFF0000, 0xFF0000, 0x00CECE,
                                                     0x00CECE, 0x00CECE, 0xFF0000, 0x000000};

std::string Printf(const char* format, int a, int b)
{
    char text[48];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The integer at the start of a text, as atoi reads it (0 when there is none).
long long LeadingInteger(std::string_view text)
{
    // A string_view need not end in a null character, which strtoll relies on, hence the copy.
    const std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

} // namespace

uint32_t TAResultColour(int nResult)
{
    return nResult >= 0 && nResult < kTAResultCount ? kResultColours[nResult] : kTAColourBlack;
}

std::string FormatTATime(int nMinutes)
{
    const int h = nMinutes / 60;
    const int m = nMinutes % 60;
    // Only one day is taken off: 1500 minutes give "01:00(+1)", while 2880 give "24:00(+1)".
    return h < 24 ? Printf("%02d:%02d", h, m) : Printf("%02d:%02d(+1)", h - 24, m);
}

std::string FormatTAMinutes(int nMinutes)
{
    return Printf("%02d:%02d", nMinutes / 60, nMinutes % 60);
}

std::string FormatTASum(int nMinutes, int nCount, bool bDisplayDays)
{
    char text[48];
    if (bDisplayDays)
        std::snprintf(text, sizeof text, "%4d:%02d(%d)", nMinutes / 60, nMinutes % 60, nCount);
    else
        std::snprintf(text, sizeof text, "%4d:%02d", nMinutes / 60, nMinutes % 60);
    return text;
}

std::string FormatTACount(int nCount)
{
    char text[16];
    std::snprintf(text, sizeof text, "%5d", nCount);
    return text;
}

std::string FormatTACustomFieldValue(const UserCustomFieldInfo& field, std::string_view value)
{
    switch (field.nType) {
    case CUSTOM_FIELD_TEXT:
    case CUSTOM_FIELD_DATE: return std::string(value);
    case CUSTOM_FIELD_LIST: {
        long long wanted = LeadingInteger(value);
        if (wanted < 0)
            wanted = 0;
        // The length is bounded by the array, so choices that fill it without a terminator are not
        // read past its end.
        const std::string_view choices(field.szData, strnlen(field.szData, sizeof field.szData));
        long long position = 0;
        size_t start = 0;
        while (start < choices.size()) {
            const size_t end = std::min(choices.find(';', start), choices.size());
            // Only non-empty pieces advance the position: in "A;;B" value 1 gives "B", and value 2
            // runs off the end to the empty text.
            if (end > start) {
                if (position == wanted)
                    return std::string(choices.substr(start, end - start));
                ++position;
            }
            start = end + 1;
        }
        return {};
    }
    case CUSTOM_FIELD_CHECK: return LeadingInteger(value) != 0 ? "Y" : "N";
    default: return {};
    }
}

bool IsUserExpiredOn(int32_t nExpiry, int32_t nDay)
{
    // A day starting exactly at the expiry still counts as valid.
    return nDay > nExpiry;
}

TASummaryTotals& TASummaries::Totals(std::unordered_map<int64_t, TASummaryTotals>& map, int64_t key)
{
    // The category vectors are sized only when the key is new. AddTo indexes them without a check,
    // so totals must come from here and the category count must not change in between. The
    // returned reference stays good when later keys are added.
    auto [it, added] = map.try_emplace(key);
    if (added) {
        it->second.categorySum.assign(m_nCategories, 0);
        it->second.categoryCount.assign(m_nCategories, 0);
    }
    return it->second;
}

void TASummaries::AddTo(TASummaryTotals& totals, const TASummaryFact& fact, size_t nCategories)
{
    for (size_t i = 0; fact.pCategoryMinutes && i < nCategories; ++i) {
        totals.categorySum[i] += fact.pCategoryMinutes[i];
        // A value of 0 or less still enters the sum but not the count, so minutes 30, 0 and 45
        // give sum 75 and count 2.
        totals.categoryCount[i] += fact.pCategoryMinutes[i] > 0 ? 1 : 0;
    }
    totals.workSum += fact.nWorkTime;
    totals.workCount += fact.nWorkTime > 0 ? 1 : 0;
}

void TASummaries::Add(const TASummaryFact& fact)
{
    // An expired user's day is no day of his.
    if (fact.nResult < 0)
        return;
    // Looking up totals creates them, so this must follow the test for a negative result;
    // otherwise Day and User would return zeros instead of null for keys with only expired rows.
    TASummaryTotals& day = Totals(m_byDay, fact.nDay);
    AddTo(day, fact, m_nCategories);
    // A code past the known results still adds its minutes, but must not index the array.
    if (fact.nResult < kTAResultCount)
        ++day.resultCount[fact.nResult];

    TASummaryTotals& user = Totals(m_byUser, fact.nUserIdn);
    AddTo(user, fact, m_nCategories);
    if (fact.nResult < kTAResultCount)
        ++user.resultCount[fact.nResult];
    const bool late = fact.nResult == TA_RESULT_LATE_IN || fact.nResult == TA_RESULT_LATE_IN_EARLY_OUT;
    const bool early = fact.nResult == TA_RESULT_EARLY_OUT || fact.nResult == TA_RESULT_LATE_IN_EARLY_OUT;
    // The user's result counts can therefore add up to more than his days: one combined day raises
    // three of them, its own having been raised above.
    if (fact.nResult == TA_RESULT_LATE_IN_EARLY_OUT) {
        ++user.resultCount[TA_RESULT_LATE_IN];
        ++user.resultCount[TA_RESULT_EARLY_OUT];
    }
    if (late)
        user.lateSum += fact.nLateIn;
    if (early)
        user.earlySum += fact.nEarlyOut;
}

const TASummaryTotals* TASummaries::Day(int32_t nDay) const
{
    const auto it = m_byDay.find(nDay);
    return it == m_byDay.end() ? nullptr : &it->second;
}

const TASummaryTotals* TASummaries::User(uint32_t nUserIdn) const
{
    const auto it = m_byUser.find(nUserIdn);
    return it == m_byUser.end() ? nullptr : &it->second;
}

std::optional<int> ParseTATypedMinutes(std::string_view text)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    // The hours: a number of at most five digits after any leading blanks.
    std::string_view hours = text.substr(0, colon);
    while (!hours.empty() && hours.front() == ' ')
        hours.remove_prefix(1);
    // Signs are refused here as well, and five digits at most keep the product with 60 well inside
    // an int.
    if (hours.empty() || hours.size() > 5 || hours.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int minutes = 0;
    // The colon exists, so the start is at most the text's length and substr cannot throw. "8:5"
    // gives 485 and "8:" gives 480.
    for (char c : text.substr(colon + 1, 2)) {
        if (c < '0' || c > '9')
            break;
        minutes = minutes * 10 + (c - '0');
    }
    return static_cast<int>(LeadingInteger(hours)) * 60 + minutes;
}

TAEventTimeCheck CheckTAEventDayBoundary(TAEventDay day, int nHour, int nMinute, int nDayStart)
{
    if (nDayStart <= 0)
        return TAEventTimeCheck::kAccepted;
    const int startHour = nDayStart / 60;
    const int startMinute = nDayStart % 60;
    if (day == kTAThisDay)
        return nHour < startHour ? TAEventTimeCheck::kTooFast : TAEventTimeCheck::kAccepted;
    // With a day start of 390 (06:30), 06:29 on the next date is accepted and 06:30 is too late,
    // since it already belongs to the following T&A day.
    const bool before = nHour < startHour || (nHour == startHour && nMinute < startMinute);
    return before ? TAEventTimeCheck::kAccepted : TAEventTimeCheck::kTooLate;
}

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// The wall-clock seconds of 00:00 of a wall-clock time's date.
int64_t DateOf(int64_t wallClock)
{
    int64_t rest = wallClock % kSecondsPerDay;
    // The remainder takes the sign of a negative time; without this step -1 would round up to 0
    // instead of down to -86400.
    if (rest < 0)
        rest += kSecondsPerDay;
    return wallClock - rest;
}

} // namespace

int32_t TAEventTimeOf(int32_t nRangeStart, TAEventDay day, int nHour, int nMinute, int nSecond)
{
    // The range start's own time of day is dropped first: from 1000000 the date is 950400, and
    // 01:00 on the next day is 1040400.
    return static_cast<int32_t>(DateOf(nRangeStart) + (day == kTANextDay ? kSecondsPerDay : 0) + nHour * 3600 +
                                nMinute * 60 + nSecond);
}

TAEventDay TAEventDayOf(int32_t nEventTime, int32_t nRangeStart, TAEventDay current)
{
    const int64_t event = DateOf(nEventTime);
    const int64_t start = DateOf(nRangeStart);
    if (event == start)
        return kTAThisDay;
    // Any later date counts as the next day, however far ahead it lies.
    return event > start ? kTANextDay : current;
}
