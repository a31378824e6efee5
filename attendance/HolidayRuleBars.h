#pragma once

// The two day bars of the holiday-rules window: a daily schedule's segments
// laid over 144 ten-minute slots of its first day (row 0) and of the next day
// (row 1). No windows here.

#include <array>
#include <cstdint>
#include <vector>

#include "app/records/TARecords.h"

struct HolidayRuleSegment {
    uint32_t nColor = 0;   // 0x00BBGGRR of its time category
    uint8_t bStartDay = 0; // 1: the start lies on the first day, 0: on the next day
    uint8_t bEndDay = 0;   // the same for the end
    int nStartHour = 0;
    int nStartMinute = 0;
    int nEndHour = 0;
    int nEndMinute = 0;
};

struct HolidayRuleSlot {
    bool bSet = false;
    uint32_t nColor = 0xFFFFFF;
};

constexpr int kHolidayRuleSlots = 144;
using HolidayRuleBar = std::array<HolidayRuleSlot, kHolidayRuleSlots>;

// Both rows cleared: every slot unset and white.
void ClearHolidayRuleBars(HolidayRuleBar (&bars)[2]);

// Sets the slots from the segments (at most 16 are read). A slot starting at
// hhmm `a` takes the first segment that covers it: with equal day flags,
// start <= a < end puts it in row 0 when the flags are 1, else in row 1; with
// differing flags, a >= start puts it in row 0, else a < end in row 1.
void FillHolidayRuleBars(const std::vector<HolidayRuleSegment>& segments, HolidayRuleBar (&bars)[2]);

// A segment of the library's record for the bars: its next-day flags become
// the bars' first-day flags; the minutes become hours and minutes.
HolidayRuleSegment HolidayRuleSegmentOf(const DailyScheduleSegment& segment, uint32_t nColor);
