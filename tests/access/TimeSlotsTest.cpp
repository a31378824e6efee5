// A schedule row's terms and its 144 ten-minute slots, and the manual input's
// corrections of typed hours and minutes.

#include <gtest/gtest.h>

#include "access/TimeSlots.h"

using namespace ostrel::access;

namespace {

// Slots from..to (inclusive) set.
RowSlots WithRun(RowSlots slots, int from, int to)
{
    // The bound is inclusive, so a from equal to to sets one slot and a from above to sets none.
    // Slots already set stay set, which lets calls be nested to build several runs in one row.
    for (int i = from; i <= to; ++i)
        slots[i] = true;
    return slots;
}

// Gives the indices in ascending order, so a failed comparison prints slot numbers instead of 144
// flags.
std::vector<int> SetSlots(const RowSlots& slots)
{
    std::vector<int> set;
    for (int i = 0; i < kSlotsPerRow; ++i)
        if (slots[i])
            set.push_back(i);
    return set;
}

// Both ends count, as in WithRun: Range(48, 107) holds 60 slots, the ten hours from 08:00 to 18:00
// at six slots an hour.
std::vector<int> Range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

} // namespace

// A time falls in slot hour * 6 + minute / 10. 08:00 gives 48, and 18:00 gives 108, the first slot
// no longer covered. An end inside a slot still takes that slot: 01:00 to 01:05 covers slot 6.
TEST(TimeSlots, TermsCoverTheSlotsFromTheirStartUpToTheirEnd)
{
    struct Case {
        const char* what;
        RowTerms terms;
        std::vector<int> slots;
    };
    const Case cases[] = {
        {"08:00 to 18:00", {{{8, 0, 18, 0}}}, Range(48, 107)},
        {"22:00 to 24:00 reaches the last slot", {{{22, 0, 24, 0}}}, Range(132, 143)},
        {"00:00 to 00:10 is the first slot alone", {{{0, 0, 0, 10}}}, {0}},
        {"a term ending mid-slot covers the slot it starts", {{{1, 0, 1, 5}}}, {6}},
        {"start equal to end covers nothing", {{{9, 0, 9, 0}}}, {}},
        {"a reversed term covers nothing, nothing wraps midnight", {{{23, 0, 1, 0}}}, {}},
        {"overlapping terms make one run", {{{1, 0, 3, 0}, {2, 0, 4, 0}}}, Range(6, 23)},
        {"adjacent terms make one run", {{{1, 0, 2, 0}, {2, 0, 3, 0}}}, Range(6, 17)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetSlots(TermsToSlots(c.terms)), c.slots) << c.what;
}

// A run's start is its first slot times ten minutes, its end the slot after its last one. Slots
// 140 to 142 start at minute 1400, 23:20, and end at minute 1430, 23:50.
TEST(TimeSlots, RunsOfSlotsBecomeTermsInOrder)
{
    struct Case {
        const char* what;
        RowSlots slots;
        RowTerms terms;
    };
    const Case cases[] = {
        {"an empty row has no terms", {}, {}},
        {"the whole row is 00:00 to 24:00", WithRun({}, 0, 143), {{{0, 0, 24, 0}}}},
        {"the last slot alone is 23:50 to 24:00", WithRun({}, 143, 143), {{{23, 50, 24, 0}}}},
        {"a run ending before the last slot ends at 23:50", WithRun({}, 140, 142), {{{23, 20, 23, 50}}}},
        {"08:00 to 18:00", WithRun({}, 48, 107), {{{8, 0, 18, 0}}}},
        {"two runs in order", WithRun(WithRun({}, 0, 5), 60, 65), {{{0, 0, 1, 0}, {10, 0, 11, 0}}}},
        {"five runs fill the five terms",
         WithRun(WithRun(WithRun(WithRun(WithRun({}, 0, 0), 10, 10), 20, 20), 30, 30), 143, 143),
         {{{0, 0, 0, 10}, {1, 40, 1, 50}, {3, 20, 3, 30}, {5, 0, 5, 10}, {23, 50, 24, 0}}}},
    };
    for (const Case& c : cases) {
        // Zeroed because all five terms are compared below, so the unused ones have to match the
        // zeros of the expected row.
        RowTerms terms{};
        ASSERT_TRUE(SlotsToTerms(c.slots, terms)) << c.what;
        EXPECT_EQ(terms, c.terms) << c.what;
        EXPECT_EQ(TermsToSlots(terms), c.slots) << c.what << ": the terms give the slots back";
    }
}

TEST(TimeSlots, ASixthRunIsRefusedAndLeavesTheTermsAlone)
{
    const RowSlots six = WithRun(WithRun(WithRun(WithRun(WithRun(WithRun({}, 0, 0), 10, 10), 20, 20), 30, 30), 40, 40), 50, 50);
    RowTerms terms{};
    // A term that is not zero tells an untouched row from one that was cleared.
    terms[0] = {7, 0, 8, 0};
    const RowTerms before = terms;
    EXPECT_FALSE(SlotsToTerms(six, terms));
    EXPECT_EQ(terms, before);
}

TEST(TimeSlots, MinutesOfTheDayAndTheEditedHoursConvertBothWays)
{
    TimecodeInfo row{};
    row.terms[0] = {0, 1440};
    row.terms[1] = {8 * 60 + 30, 17 * 60 + 45};
    const RowTerms terms = TermsFromRecord(row);
    // Minute 1440 has to come out as hour 24. As hour 0 the end of the day would look like its
    // start, and the term would cover nothing.
    EXPECT_EQ(terms[0], (RowTerm{0, 0, 24, 0}));
    EXPECT_EQ(terms[1], (RowTerm{8, 30, 17, 45}));
    TimecodeInfo back{};
    TermsToRecord(terms, back);
    EXPECT_EQ(back.terms[0].nEnd, kMinutesPerDay);
    EXPECT_EQ(back.terms[1].nStart, 510);
    EXPECT_EQ(back.terms[1].nEnd, 1065);
    EXPECT_EQ(TermsFromValues(TermsToValues(terms)), terms);
}

// The 20 values are four groups of five. Term i has its start hour at i, start minute at i + 5,
// end hour at i + 10 and end minute at i + 15.
TEST(TimeSlots, ManualValuesAreCorrectedAndReversedTermsFoundHoursFirst)
{
    // Term 1: "25":"30" to "24":"30"; term 2: 09:75 to 10:00.
    std::array<int, 20> typed{};
    typed[0] = 25;
    typed[5] = 30;
    typed[10] = 24;
    typed[15] = 30;
    typed[1] = 9;
    typed[6] = 75;
    typed[11] = 10;
    const std::array<int, 20> fixed = CorrectManualValues(typed);
    EXPECT_EQ(fixed[0], 24);
    EXPECT_EQ(fixed[5], 0) << "an hour of 24 has minute 0";
    EXPECT_EQ(fixed[15], 0);
    EXPECT_EQ(fixed[6], 0) << "minute 75 becomes 00";
    EXPECT_EQ(fixed[1], 9);

    // Term 1 09:30-09:10 (minutes) and term 3 12:00-11:00 (hours): the hours win.
    std::array<int, 20> values{};
    values[0] = 9, values[5] = 30, values[10] = 9, values[15] = 10;
    values[2] = 12, values[12] = 11;
    bool byHour = false;
    // The result counts terms from 0, so 2 means term 3. The terms left at zero have equal ends
    // and are not reversed.
    EXPECT_EQ(FirstReversedTerm(values, byHour), 2);
    EXPECT_TRUE(byHour);
    values[2] = 10;
    EXPECT_EQ(FirstReversedTerm(values, byHour), 0);
    EXPECT_FALSE(byHour);
    // Term 1 is now 09:10 to 09:10, and no reversed term is left.
    values[5] = 10;
    EXPECT_EQ(FirstReversedTerm(values, byHour), -1) << "start equal to end is accepted";
}
