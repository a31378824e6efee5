// What the user export writes: column values, card numbers, custom fields,
// quoting, and a file the import reads back into a fresh store.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/TempDir.h"
#include "users/io/UserExport.h"
#include "users/io/UserImport.h"
#include "users/io/UserImportCells.h"

using namespace ostrel::userio;
using namespace ostrel::test;

namespace {

// Starts from a zeroed record, so only the three card fields can influence the exported text.
UserExchangeRecord Card(const char* card, const char* custom, int type)
{
    UserExchangeRecord record{};
    CopyRecordText(record.header.szCardID, card);
    CopyRecordText(record.header.szCustomID, custom);
    record.header.nCardType = static_cast<uint16_t>(type);
    return record;
}

// Reads in binary so that line ends and quotes reach the importer exactly as the export wrote
// them. A file that did not open yields an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Type 1 splits the custom number into three parts, lowest first: 4660 = 4 + 35 * 16 + 2 * 2048
// gives 4-35-2, and 14437 = 5 + 6 * 16 + 7 * 2048 gives 5-6-7. Hexadecimal input such as 0x1234 is
// the same number and reads the same. The other types here join the two numbers unsplit. A card of
// 0 or an empty card gives an empty cell, while a zero custom number alone is still written, as in
// 77-0.
TEST(UserExport, CardNumbersAsTheImportReadsThem)
{
    struct Case {
        const char* card;
        const char* custom;
        int type;
        const char* text;
    };
    const Case cases[] = {
        {"5", "4660", 1, "5-4-35-2"}, {"1234", "14437", 1, "1234-5-6-7"}, {"5", "0x1234", 1, "5-4-35-2"},
        {"1234", "5678", 2, "1234-5678"}, {"0", "0", 1, ""}, {"", "", 2, ""}, {"77", "0", 4, "77-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportCardText(Card(c.card, c.custom, c.type).header), c.text) << c.card << "/" << c.custom;
        // The cell does not state its card type, so the import has to infer type 1 from the
        // four-part form.
        if (*c.text && c.type == 1) {
            const CardCell back = ParseCardCell(c.text);
            EXPECT_EQ(back.cardID, c.card);
            EXPECT_EQ(back.cardType, 1);
        }
    }
}

// A list value is a zero-based option index: "1" picks B, a negative one falls back to the first
// option, and one past the end gives an empty cell. A check field reads N for empty or 0 and Y for
// 2. An empty date takes the day passed in, while a filled one is written as stored, without
// padding.
TEST(UserExport, CustomFieldsByTheirType)
{
    UserCustomFieldInfo list{};
    list.nType = CUSTOM_FIELD_LIST;
    list.nSlot = 2;
    CopyRecordText(list.szData, "A;B;C");
    UserCustomFieldInfo check{};
    check.nType = CUSTOM_FIELD_CHECK;
    check.nSlot = 5;
    UserCustomFieldInfo date{};
    date.nType = CUSTOM_FIELD_DATE;
    date.nSlot = 7;
    const std::vector<UserCustomFieldInfo> fields{list, check, date};
    // Here k is the position in the fields vector, while slot is where the text is stored and must
    // equal that field's nSlot. A k of 3 lies past the last field and gives an empty value.
    struct Case {
        int k;
        int slot;
        const char* text;
        const char* value;
    };
    const Case cases[] = {
        {0, 2, "1", "B"},  {0, 2, "-3", "A"}, {0, 2, "9", ""},   {1, 5, "2", "Y"},
        {1, 5, "0", "N"},  {1, 5, "", "N"},   {2, 7, "", "2026-12-17"}, {2, 7, "2020-1-2", "2020-1-2"},
        {3, 0, "x", ""},
    };
    for (const Case& c : cases) {
        UserSubInfo sub{};
        CopyRecordText(sub.szField[c.slot], c.text);
        EXPECT_EQ(FormatCustomFieldValue(fields, c.k, sub, "2026-12-17"), c.value) << c.k << " " << c.text;
    }
}

// Quotes inside a value are doubled and the value is wrapped in quotes. A leading = or + gets an
// apostrophe in front, and this happens apart from quoting: the telephone number gains the
// apostrophe but needs no quotes.
TEST(UserExport, RowsQuoteAndNeutraliseWhatASpreadsheetWouldMisread)
{
    UserExchangeRecord record{};
    CopyRecordText(record.header.szUserID, "42");
    CopyRecordText(record.header.szName, "Lee, \"Bo\"");
    CopyRecordText(record.szEmail, "=HYPERLINK(\"x\")");
    CopyRecordText(record.szTelephone, "+49 30 1234");
    record.header.nLevel = USER_LEVEL_ADMIN;
    record.header.nAuthMode = AUTH_CARD_ONLY;
    record.header.bBypass = 1;
    record.header.nFingerCount = 4;
    ExportContext context;
    std::vector<std::string> captions = ImportFieldNames({});
    std::vector<int> selected(kExportUserColumns, 0);
    for (int column : {0, 1, 3, 4, 7, 8, 9, 11, 12})
        selected[column] = 1; // column 12 has no caption without custom fields
    // Column 12 is selected but has no caption, so it adds neither a value nor a trailing comma
    // after the bypass flag.
    EXPECT_EQ(ExportUserRow(record, selected, captions, context),
              "42,\"Lee, \"\"Bo\"\"\",\"'=HYPERLINK(\"\"x\"\")\",'+49 30 1234,Admin User,Card Only,4,Y");
}

TEST(UserExport, NothingToWriteAndAFileThatCannotBeMade)
{
    TempDir folder;
    ExportContext context;
    const std::vector<std::string> captions = ImportFieldNames({});
    const std::vector<int> selected(kExportUserColumns, 1);
    const std::string path = folder.File("none.csv");
    // With no users the result is NoData before any file is created, so no empty file is left
    // behind. The null progress callback is accepted.
    EXPECT_EQ(WriteUserCsv(path, {}, selected, captions, context, nullptr), ExportResult::NoData);
    EXPECT_FALSE(std::filesystem::exists(path));
    UserExchangeRecord record{};
    // The parent folder does not exist, and the export reports that instead of creating it.
    EXPECT_EQ(WriteUserCsv(folder.File("missing/x.csv"), {&record}, selected, captions, context, nullptr),
              ExportResult::CannotOpen);
}

class UserExportRoundTrip : public ManagerLibraries {};

TEST_F(UserExportRoundTrip, AnExportedFileImportsIntoAFreshStore)
{
    TempDir folder;
    std::vector<UserExchangeRecord> users(2);
    CopyRecordText(users[0].header.szUserID, "700");
    CopyRecordText(users[0].header.szName, "Lee, Bo");
    CopyRecordText(users[0].header.szDepartment, "Works");
    CopyRecordText(users[0].header.szCardID, "5");
    CopyRecordText(users[0].header.szCustomID, "4660");
    users[0].header.nCardType = 1;
    users[0].header.bBypass = 1;
    users[0].header.nLevel = USER_LEVEL_ADMIN;
    // Rounded down to a multiple of 86400 seconds, the start of a UTC day, so the equality check
    // after the import does not depend on a time of day surviving the file.
    users[0].header.nStartTime = 1'700'000'000 - 1'700'000'000 % 86400;
    CopyRecordText(users[1].header.szUserID, "701");
    CopyRecordText(users[1].header.szName, "Quote \"Q\"");
    users[1].header.nLevel = USER_LEVEL_NORMAL;
    const std::vector<std::string> captions = ImportFieldNames({});
    std::vector<int> selected(kExportUserColumns, 0);
    for (int column : {0, 1, 2, 5, 7, 10, 11})
        selected[column] = 1;
    const std::string path = folder.File("users.csv");
    // Starts at -1 so that a callback that is never called fails the check for 100.
    int lastPercent = -1;
    ASSERT_EQ(WriteUserCsv(path, {&users[0], &users[1]}, selected, captions, ExportContext{}, [&](int percent) {
                  lastPercent = percent;
              }),
              ExportResult::Done);
    EXPECT_EQ(lastPercent, 100);

    ImportSettings settings;
    // These kinds must follow the order of the columns selected above, because they tell the
    // importer what each position in a row holds.
    settings.columnKinds = {kFieldUserID, kFieldName, kFieldDepartment, kFieldStart, kFieldLevel, kFieldCard,
                            kFieldBypass};
    UserImporter importer(settings, {});
    const ImportOutcome outcome = importer.Run(ReadFile(path));
    EXPECT_TRUE(outcome.problems.empty());
    // Stops the test here if either user was not stored, since the lookups below rely on both.
    ASSERT_EQ(outcome.stored, 2);

    int index = 0;
    // The user ID is not the store's index, so it is first resolved to one, which the header query
    // then takes.
    ASSERT_GE(OSTREL_CALL(Roster, SelectUserIndex, "700", &index), 0);
    UserHeaderInfo header{};
    ASSERT_GE(OSTREL_CALL(Roster, SelectUserHeaderInfo, index, &header, 0, 0, 0), 0);
    EXPECT_EQ(RecordTextOf(header.szName), "Lee, Bo");
    EXPECT_EQ(RecordTextOf(header.szDepartment), "Works");
    EXPECT_EQ(header.nLevel, USER_LEVEL_ADMIN);
    EXPECT_EQ(header.nStartTime, users[0].header.nStartTime);
    EXPECT_EQ(RecordTextOf(header.szCardID), "5");
    EXPECT_EQ(RecordTextOf(header.szCustomID), "4660");
    EXPECT_EQ(header.nCardType, 1);
    EXPECT_EQ(header.bBypass, 1);
    ASSERT_GE(OSTREL_CALL(Roster, SelectUserIndex, "701", &index), 0);
    ASSERT_GE(OSTREL_CALL(Roster, SelectUserHeaderInfo, index, &header, 0, 0, 0), 0);
    // The doubled quotes in the file must come back as single ones.
    EXPECT_EQ(RecordTextOf(header.szName), "Quote \"Q\"");
}

} // namespace
