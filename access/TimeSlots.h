#pragma once

// A schedule row as the schedule window edits it: five terms of start hour,
// start minute, end hour and end minute, and the 144 ten-minute slots they
// cover. No windows here.

#include <array>
#include <cstdint>

#include "app/records/ScheduleRecords.h"

namespace ostrel::access {

inline constexpr int kSlotsPerRow = 144;

struct RowTerm {
    int nStartHour = 0;
    int nStartMinute = 0;
    int nEndHour = 0;
    int nEndMinute = 0;
    bool operator==(const RowTerm&) const = default;
};
using RowTerms = std::array<RowTerm, kTimecodeTerms>;
using RowSlots = std::array<bool, kSlotsPerRow>;

// Slot i covers the ten minutes from hour i / 6, minute (i % 6) * 10; it is set
// when some term has start <= its time < end. A term whose start is not before
// its end sets nothing; nothing wraps past midnight.
RowSlots TermsToSlots(const RowTerms& terms);

// The runs of set slots as terms, in order: a run reaching the last slot ends
// at 24:00. False, with `terms` untouched, when the row has more than five runs.
bool SlotsToTerms(const RowSlots& slots, RowTerms& terms);

// Between a record's minutes of the day and the edited hours and minutes.
RowTerms TermsFromRecord(const TimecodeInfo& row);
void TermsToRecord(const RowTerms& terms, TimecodeInfo& row);

// The twenty values of the manual input, in its order: start hours of terms
// 1-5, start minutes 1-5, end hours 1-5, end minutes 1-5.
std::array<int, 20> TermsToValues(const RowTerms& terms);
RowTerms TermsFromValues(const std::array<int, 20>& values);

// The manual input's corrections of typed values: hours above 24 become 24,
// a minute of 60 or more, or beside an hour of 24, becomes 0. Answers the
// corrected values.
std::array<int, 20> CorrectManualValues(std::array<int, 20> values);
// The first term (0-4) whose start lies after its end, and whether the hours
// decide it (all hour checks come before the minute checks); -1 when none.
int FirstReversedTerm(const std::array<int, 20>& values, bool& byHour);

} // namespace ostrel::access
