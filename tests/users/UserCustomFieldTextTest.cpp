// How custom-field texts read: a list field's options and a date field's value.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "users/UserCustomFieldText.h"

// The list stops at the first empty piece instead of skipping it: "Early;;Night" yields only
// Early, and ";Early" yields nothing. A trailing semicolon therefore adds no blank option.
TEST(CustomFieldText, ListOptionsEndAtTheFirstEmptyOne)
{
    struct Case {
        const char* data;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"Early;Late;Night", {"Early", "Late", "Night"}},
        {"Early;Late;", {"Early", "Late"}},
        {"Early;;Night", {"Early"}},
        {";Early", {}},
        {"", {}},
        {"Only", {"Only"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCustomOptions(c.data), c.options) << c.data;
}

// Zero padding is optional, but the day must exist: 2024-2-29 passes and 2023-2-29 fails. A
// missing, non-numeric or fourth part is refused too, as is a year too large for a 32-bit int.
TEST(CustomFieldText, ADateValueNeedsYearMonthAndDayOfARealDate)
{
    struct Case {
        const char* text;
        bool read;
        int year, month, day;
    };
    const Case cases[] = {
        {"2016-3-7", true, 2016, 3, 7},   {"2016-03-07", true, 2016, 3, 7}, {"2024-2-29", true, 2024, 2, 29},
        {"2023-2-29", false, 0, 0, 0},    {"2016-3", false, 0, 0, 0},       {"", false, 0, 0, 0},
        {"2016-13-1", false, 0, 0, 0},    {"2016-0-1", false, 0, 0, 0},     {"2016-3-x", false, 0, 0, 0},
        {"2016-3-7-1", false, 0, 0, 0},   {"-3-7", false, 0, 0, 0},         {"99999999999-1-1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CustomDate date;
        ASSERT_EQ(ParseCustomDate(c.text, date), c.read) << c.text;
        // Refused rows skip these comparisons, so their zeros say nothing about what the date
        // holds after a refusal.
        if (c.read) {
            EXPECT_EQ(date.nYear, c.year) << c.text;
            EXPECT_EQ(date.nMonth, c.month) << c.text;
            EXPECT_EQ(date.nDay, c.day) << c.text;
        }
    }
}
