/*
 * Checks ReadCsvRecord, which takes one record from a stdio stream, puts its fields into the
 * caller's array and reports how many there are. ReadAll repeats the call over a text in memory
 * until a record of no fields marks the end, and most format rules are compared through it. The
 * stream position and the read failure are checked by calling the reader directly.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/CsvReader.h"

namespace {

using Record = std::vector<std::string>;

// Every record of the text, read as the import does: until a record of no fields.
std::vector<Record> ReadAll(const std::string& text, int capacity = 8)
{
    std::vector<Record> records;
    // fmemopen may refuse a size of zero, so an empty text is read from an empty temporary file.
    FILE* file = text.empty() ? std::tmpfile() : fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    std::vector<std::string> fields(capacity);
    // The limit ends the loop should the reader never report a record of no fields.
    for (int guard = 0; guard < 100; ++guard) {
        int count = -1;
        EXPECT_EQ(ReadCsvRecord(file, fields.data(), capacity, count), 1);
        if (count == 0)
            break;
        // Only the first count elements belong to this record; those after them may still hold
        // text of an earlier one.
        records.emplace_back(fields.begin(), fields.begin() + count);
    }
    std::fclose(file);
    return records;
}

TEST(CsvReader, ReadsRecordsFieldByField)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<Record> records;
    };
    const Case cases[] = {
        {"plain, quoted comma, doubled quote, CR LF",
         "Kim,\"Lee, Ann\",\"say \"\"hi\"\"\"\r\nnext\r\n",
         {{"Kim", "Lee, Ann", "say \"hi\""}, {"next"}}},
        {"last line without a line break", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"leading comma gives an empty first field", ",x\n", {{"", "x"}}},
        {"empty line is one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"trailing comma gives an empty last field", "a,\n", {{"a", ""}}},
        {"line feed inside quotes is text", "\"two\nlines\",z\n", {{"two\nlines", "z"}}},
        {"carriage returns dropped everywhere", "a\rb,\"c\r\nd\"\r\n", {{"ab", "c\nd"}}},
        {"empty quoted field", "\"\",\"\"\"\"\n", {{"", "\""}}},
        {"text after a closing quote is kept", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        {"quote inside an unquoted field is text", "5'10\",x\n", {{"5'10\"", "x"}}},
        {"unterminated quote runs to the end", "\"open,end", {{"open,end"}}},
        {"empty file", "", {}},
        {"only a line break", "\n", {{""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.text), c.records) << c.name;
}

TEST(CsvReader, FieldsBeyondTheArrayAreReadAndDropped)
{
    // Fields 4 and 5 are consumed although the array holds 3, so the second record starts at
    // "next".
    EXPECT_EQ(ReadAll("1,2,3,4,5\nnext\n", 3), (std::vector<Record>{{"1", "2", "3"}, {"next"}}));
}

TEST(CsvReader, LeavesTheFileAfterTheRecord)
{
    std::string text = "a,b\r\nrest";
    FILE* file = fmemopen(text.data(), text.size(), "rb");
    std::string fields[4];
    int count = 0;
    ASSERT_EQ(ReadCsvRecord(file, fields, 4, count), 1);
    EXPECT_EQ(count, 2);
    // "a,b" with its CR LF is 5 bytes, so "rest" is still unread.
    EXPECT_EQ(std::ftell(file), 5);
    std::fclose(file);
}

TEST(CsvReader, ReadFailureGivesZero)
{
    FILE* file = std::fopen("/dev/null", "wb"); // open for writing only: every read fails
    ASSERT_NE(file, nullptr);
    std::string fields[2];
    // A start value other than 0 shows that the failing call itself sets the count to 0.
    int count = 7;
    EXPECT_EQ(ReadCsvRecord(file, fields, 2, count), 0);
    EXPECT_EQ(count, 0);
    std::fclose(file);
}

} // namespace
