/*
 * Maps the working segments of a daily schedule onto two rows of ten-minute slots, row 0 for the
 * first day and row 1 for the next. HolidayRuleSegmentOf turns a library segment into hours,
 * minutes and day flags, and FillHolidayRuleBars compares those with the start time of each slot.
 */
#include "attendance/HolidayRuleBars.h"

#include <algorithm>

void ClearHolidayRuleBars(HolidayRuleBar (&bars)[2])
{
    for (HolidayRuleBar& row : bars)
        row.fill(HolidayRuleSlot{});
}

void FillHolidayRuleBars(const std::vector<HolidayRuleSegment>& segments, HolidayRuleBar (&bars)[2])
{
    const size_t count = std::min<size_t>(segments.size(), kDailyScheduleSegments);
    for (int i = 0; i < kHolidayRuleSlots; ++i) {
        bars[0][i] = bars[1][i] = HolidayRuleSlot{};
        // The slot's start as hhmm, the form start and end take below: slot 57 gives 9 * 100 + 3 *
        // 10 = 930.
        const int a = (i / 6) * 100 + (i % 6) * 10;
        for (size_t s = 0; s < count; ++s) {
            const HolidayRuleSegment& segment = segments[s];
            const int start = segment.nStartHour * 100 + segment.nStartMinute;
            const int end = segment.nEndHour * 100 + segment.nEndMinute;
            int row = -1;
            if (segment.bStartDay == segment.bEndDay) {
                if (start <= a && a < end)
                    row = segment.bStartDay ? 0 : 1;
            } else if (a >= start && a <= 2400) {
                // A segment over midnight, 22:00 to 06:00, colours the slots from 2200 on in row 0
                // and those before 600 in row 1.
                row = 0;
            } else if (a < end) {
                row = 1;
            }
            if (row < 0)
                continue;
            bars[row][i] = HolidayRuleSlot{true, segment.nColor};
            break;
        }
    }
}

HolidayRuleSegment HolidayRuleSegmentOf(const DailyScheduleSegment& segment, uint32_t nColor)
{
    HolidayRuleSegment out;
    out.nColor = nColor;
    out.bStartDay = segment.bStartNextDay ? 0 : 1;
    out.bEndDay = segment.bEndNextDay ? 0 : 1;
    out.nStartHour = segment.nStart / 60;
    out.nStartMinute = segment.nStart % 60;
    out.nEndHour = segment.nEnd / 60;
    out.nEndMinute = segment.nEnd % 60;
    return out;
}
