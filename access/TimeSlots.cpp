/*
 * Converts one schedule row between a record's minutes of the day, hour-and-minute terms, and a
 * strip of ten-minute slots. The terms are the hub: a stored row reaches the slots through
 * TermsFromRecord and TermsToSlots, and returns through SlotsToTerms and TermsToRecord. Typed
 * input travels as a flat array of twenty values, which has its own correction and its own check
 * for reversed terms. The functions keep no state between calls.
 */
#include "access/TimeSlots.h"

namespace ostrel::access {

RowSlots TermsToSlots(const RowTerms& terms)
{
    RowSlots slots{};
    for (int i = 0; i < kSlotsPerRow; ++i) {
        // Times are compared as hour * 100 + minute: slot 57 gives 9 * 100 + 30 = 930. A term
        // 9:05-9:35 sets the slots at 910, 920 and 930, so edges off the ten-minute grid are lost
        // here.
        const int key = (i / 6) * 100 + (i % 6) * 10;
        for (const RowTerm& term : terms) {
            const int start = term.nStartHour * 100 + term.nStartMinute;
            const int end = term.nEndHour * 100 + term.nEndMinute;
            if (start <= key && key < end) {
                slots[i] = true;
                break;
            }
        }
    }
    return slots;
}

bool SlotsToTerms(const RowSlots& slots, RowTerms& terms)
{
    RowTerms built{};
    int count = 0;   // terms started
    bool open = false;
    const auto start = [&](int slot) {
        // Tested before `built` is indexed, so a sixth run ends the conversion instead of writing
        // past the array.
        if (count == kTimecodeTerms)
            return false;
        built[count].nStartHour = slot / 6;
        built[count].nStartMinute = (slot % 6) * 10;
        ++count;
        open = true;
        return true;
    };
    const auto end = [&](int hour, int minute) {
        built[count - 1].nEndHour = hour;
        built[count - 1].nEndMinute = minute;
        open = false;
    };
    for (int i = 0; i < kSlotsPerRow; ++i) {
        const bool set = slots[i];
        const bool before = i > 0 && slots[i - 1];
        if (set && !before && !start(i))
            return false;
        if (!set && before)
            end(i / 6, (i % 6) * 10);
    }
    // A run that includes slot 143 meets no clear slot to close it in the loop.
    if (open)
        end(24, 0);
    terms = built;
    return true;
}

RowTerms TermsFromRecord(const TimecodeInfo& row)
{
    RowTerms terms{};
    for (int k = 0; k < kTimecodeTerms; ++k) {
        // Minute 570 becomes 9:30, and 1440 becomes 24:00, so an end at midnight survives the
        // round trip.
        terms[k].nStartHour = row.terms[k].nStart / 60;
        terms[k].nStartMinute = row.terms[k].nStart % 60;
        terms[k].nEndHour = row.terms[k].nEnd / 60;
        terms[k].nEndMinute = row.terms[k].nEnd % 60;
    }
    return terms;
}

void TermsToRecord(const RowTerms& terms, TimecodeInfo& row)
{
    for (int k = 0; k < kTimecodeTerms; ++k) {
        row.terms[k].nStart = terms[k].nStartHour * 60 + terms[k].nStartMinute;
        row.terms[k].nEnd = terms[k].nEndHour * 60 + terms[k].nEndMinute;
    }
}

std::array<int, 20> TermsToValues(const RowTerms& terms)
{
    std::array<int, 20> values{};
    for (int k = 0; k < kTimecodeTerms; ++k) {
        values[k] = terms[k].nStartHour;
        values[5 + k] = terms[k].nStartMinute;
        values[10 + k] = terms[k].nEndHour;
        values[15 + k] = terms[k].nEndMinute;
    }
    return values;
}

RowTerms TermsFromValues(const std::array<int, 20>& values)
{
    RowTerms terms{};
    for (int k = 0; k < kTimecodeTerms; ++k)
        terms[k] = {values[k], values[5 + k], values[10 + k], values[15 + k]};
    return terms;
}

std::array<int, 20> CorrectManualValues(std::array<int, 20> values)
{
    for (int k = 0; k < kTimecodeTerms; ++k) {
        // The minute stands five places after its hour in both halves. 25:30 becomes 24:00 and
        // 8:75 becomes 8:00.
        for (int hour : {k, 10 + k}) {
            int& h = values[hour];
            int& m = values[hour + 5];
            if (h > 24)
                h = 24;
            if (h >= 24 || m >= 60)
                m = 0;
        }
    }
    return values;
}

int FirstReversedTerm(const std::array<int, 20>& values, bool& byHour)
{
    // With term 0 at 10:30-10:00 and term 1 at 12:00-9:00 the answer is 1, by hour, although term
    // 0 is reversed too.
    for (int k = 0; k < kTimecodeTerms; ++k)
        if (values[k] > values[10 + k]) {
            byHour = true;
            return k;
        }
    for (int k = 0; k < kTimecodeTerms; ++k)
        if (values[k] == values[10 + k] && values[5 + k] > values[15 + k]) {
            byHour = false;
            return k;
        }
    byHour = false;
    return -1;
}

} // namespace ostrel::access
