// CSV fields and rows, delimited-text splitting, and reading a reader's user
// ID text as a number.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "users/DeviceUserText.h"
#include "app/core/CsvWrite.h"
#include "users/io/TextSplit.h"

namespace {

TEST(CsvWrite, QuotesWhatWouldBreakARowAndNeutralisesFormulaStarts)
{
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\n", "\"line\n\""},
        {"=SUM(A1:A2)", "'=SUM(A1:A2)"},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@cmd", "'@cmd"},
        {"\t=1+1", "'\t=1+1"},
        {"\r=1+1", "\"'\r=1+1\""},
        {"\n=1+1", "\"\n=1+1\""},
        {"=1,2", "\"'=1,2\""},
        {"a=b", "a=b"},
        {"Low (1/10,000)", "\"Low (1/10,000)\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ostrel::csv::CsvField(c.text), c.field) << c.text;
    EXPECT_EQ(ostrel::csv::CsvRow({"1", "x,y", "", "-3"}), "1,\"x,y\",,'-3");
    EXPECT_EQ(ostrel::csv::CsvRow({}), "");
}

TEST(SplitString, KeepsInnerAndLeadingEmptyPartsButNoTrailingOne)
{
    struct Case {
        const char* text;
        const char* delimiter;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {";a;;b;", ";", {"", "a", "", "b"}},
        {"", ";", {}},
        {"abc", ";", {"abc"}},
        {"a;", ";", {"a"}},
        {";", ";", {""}},
        {"1/2/3", "/", {"1", "2", "3"}},
        {"a::b:c", "::", {"a", "b:c"}},
        {"aXbxc", "x", {"aXb", "c"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts{"left over"};
        EXPECT_EQ(SplitString(parts, c.text, c.delimiter), static_cast<int>(c.parts.size())) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(DeviceUserNumber, OnlyDecimalTextsWithinThirtyTwoBitsAreUserIDs)
{
    struct Case {
        const char* text;
        uint32_t number;
    };
    const Case cases[] = {
        {"4001", 4001},     {" 7 ", 7},         {"4294967295", 4294967295u}, {"4294967296", 0}, {"0", 0},
        {"", 0},            {"40x2", 0},        {"-5", 0},                   {"12.5", 0},       {"99999999999", 0},
        {"007", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceUserNumber(c.text), c.number) << c.text;
}

} // namespace
