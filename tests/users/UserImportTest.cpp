// Reading the records of an imported CSV file, what its cells mean for a user,
// and storing the users through the real user library over a fresh store.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"
#include "users/io/CsvRead.h"
#include "users/io/UserImport.h"
#include "users/io/UserImportCells.h"

using namespace ostrel::userio;
using namespace ostrel::test;
using ostrel::csv::CsvRecordReader;
using ostrel::csv::CsvStatus;

namespace {

using Record = std::vector<std::string>;

// One answer of the reader. The defaulted comparison covers status, line and fields together, so
// comparing two vectors of these checks the whole course of a reading at once.
struct Read {
    CsvStatus status;
    int line;
    Record fields;
    bool operator==(const Read&) const = default;
};

// Calls the reader until it says End and keeps each earlier answer, good or bad. End itself is not
// kept, so an empty text gives an empty vector. Tests that leave the capacity out allow eight
// fields per record.
std::vector<Read> ReadAll(std::string_view text, size_t capacity = 8)
{
    std::vector<Read> reads;
    CsvRecordReader reader(text);
    Record fields;
    // A reader that stopped advancing would never reach End. After 100 calls the loop gives up,
    // and the comparison in the test fails instead of the run hanging.
    for (int guard = 0; guard < 100; ++guard) {
        const CsvStatus status = reader.Next(fields, capacity);
        if (status == CsvStatus::End)
            break;
        // The same vector goes into each call and is copied here whatever the status. The empty
        // field lists expected for rejected records therefore also demand that Next leaves nothing
        // behind from the record before.
        reads.push_back({status, reader.RecordLine(), fields});
    }
    return reads;
}

TEST(CsvRecordReader, ReadsRecordsAndReportsBadOnesWithTheirLine)
{
    constexpr auto R = CsvStatus::Record;
    // One byte over the limit, the shortest field that has to be refused.
    const std::string longField(ostrel::csv::kMaxCsvFieldBytes + 1, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::vector<Read> reads;
    };
    const Case cases[] = {
        {"plain, quoted comma, doubled quote, CR LF",
         "Kim,\"Lee, Ann\",\"say \"\"hi\"\"\"\r\nnext\r\n",
         {{R, 1, {"Kim", "Lee, Ann", "say \"hi\""}}, {R, 2, {"next"}}}},
        {"a leading comma belongs to the first field", ",a,b\n", {{R, 1, {",a", "b"}}}},
        {"empty lines are skipped and counted", "a\n\n\r\nb", {{R, 1, {"a"}}, {R, 4, {"b"}}}},
        {"line feed inside quotes", "\"two\nlines\",z\nnext\n", {{R, 1, {"two\nlines", "z"}}, {R, 3, {"next"}}}},
        {"escaped quote before the separator", "\"a\"\"\",b\n", {{R, 1, {"a\"", "b"}}}},
        {"quote inside an unquoted field is text", "5'10\",x\n", {{R, 1, {"5'10\"", "x"}}}},
        {"byte-order mark dropped", "\xEF\xBB\xBF" "7,Eva\n", {{R, 1, {"7", "Eva"}}}},
        {"text after a closing quote", "1,ok\n\"ab\"cd,e\n3,ok\n",
         {{R, 1, {"1", "ok"}}, {CsvStatus::Malformed, 2, {}}, {R, 3, {"3", "ok"}}}},
        {"quote left open", "1,ok\n\"open,\nend", {{R, 1, {"1", "ok"}}, {CsvStatus::Malformed, 2, {}}}},
        {"over-long field", "1,a\n2," + longField + "\n3,c\n",
         {{R, 1, {"1", "a"}}, {CsvStatus::TooLong, 2, {}}, {R, 3, {"3", "c"}}}},
        {"Latin-1 text", "1,Jos\xE9\n2,Jos\xC3\xA9\n", {{CsvStatus::BadEncoding, 1, {}}, {R, 2, {"2", "Jos\xC3\xA9"}}}},
        {"NUL byte", std::string("1,a\0b\n2,c\n", 10), {{CsvStatus::BadEncoding, 1, {}}, {R, 2, {"2", "c"}}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.text), c.reads) << c.name;
    // Fields beyond the capacity are read and dropped.
    EXPECT_EQ(ReadAll("1,2,3,4\nnext\n", 2), (std::vector<Read>{{R, 1, {"1", "2"}}, {R, 2, {"next"}}}));
}

// The leading comma counts as part of the first field here too, so ",a,b" has two columns, not
// three. An empty text still has one column. Unlike the record reader, the first line is taken
// even when it is empty, which is why "\n1,2" gives 1.
TEST(CsvRecordReader, CountsColumnsFromTheFirstLine)
{
    struct Case {
        const char* text;
        int columns;
    };
    const Case cases[] = {
        {",a,b\n1,2,3\n", 2}, {"a,b,c", 3}, {"\xEF\xBB\xBFid,name\r\n", 2}, {"", 1}, {"\n1,2", 1}, {"x", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ostrel::csv::CsvColumnCount(ostrel::csv::CsvFirstLine(c.text)), c.columns) << c.text;
}

TEST(ImportCells, CardBypassLevelAndModeCells)
{
    // What one cell must turn into; the last member is the answer of CardCellHasCard, which
    // decides whether there is a card worth storing.
    struct CardCase {
        const char* text;
        const char* card;
        const char* custom;
        int type;
        bool stored;
    };
    // The number of parts decides the reading. Four parts give type 1 and fold the last three into
    // one custom ID, three parts give the type in the third, and fewer leave the type at 0. Text
    // after the type is ignored, so "1234-5678-2 x" reads like "1234-5678-2". An empty cell and
    // "0-0" both come out as card "0", which counts as no card.
    const CardCase cards[] = {
        {"1234-5-6-7", "1234", "14437", 1, true}, {"1234-5678-2", "1234", "5678", 2, true},
        {"1234-5678", "1234", "5678", 0, true},   {"1234", "1234", "", 0, true},
        {"", "0", "0", 0, false},                 {"0-0", "0", "0", 0, false},
        {"1234-5678-2 x", "1234", "5678", 2, true},
    };
    for (const CardCase& c : cards) {
        const CardCell cell = ParseCardCell(c.text);
        EXPECT_EQ(cell.cardID, c.card) << c.text;
        EXPECT_EQ(cell.customID, c.custom) << c.text;
        EXPECT_EQ(cell.cardType, c.type) << c.text;
        EXPECT_EQ(CardCellHasCard(cell), c.stored) << c.text;
    }
    // The whole cell has to match one of the accepted words, in this spelling. The refusals below
    // include "es" and "e", which a search for the cell inside a list of words would accept, and
    // the lower-case "yes".
    for (const char* yes : {"Yes", "Y", "True", "T", "1"})
        EXPECT_EQ(ParseBypassCell(yes), 1) << yes;
    for (const char* no : {"", "No", "N", "es", "e", "Yes Y", "yes", "0"})
        EXPECT_EQ(ParseBypassCell(no), 0) << no;
    // Level and mode names are compared with their case. A name that does not match is no error:
    // the level falls back to a normal user and the mode to 0.
    EXPECT_EQ(ParseLevelCell("Admin User"), USER_LEVEL_ADMIN);
    EXPECT_EQ(ParseLevelCell("admin user"), USER_LEVEL_NORMAL);
    EXPECT_EQ(ParseAuthModeCell("Card Only"), AUTH_CARD_ONLY);
    EXPECT_EQ(ParseAuthModeCell("Finger and Password"), AUTH_FINGER_AND_PASSWORD);
    EXPECT_EQ(ParseAuthModeCell("card only"), 0);
    // 0 means that the cell holds no usable ID. The number must fill the whole cell, so "12a" is
    // refused, and 4294967296 is one more than 32 bits can hold; it must not wrap round to 0 or
    // any other user's number. The largest value that fits is still accepted below.
    for (const char* id : {"", "0", "abc", "12a", "4294967296", "-5"})
        EXPECT_EQ(ImportUserIDNumber(id), 0u) << id;
    EXPECT_EQ(ImportUserIDNumber("4294967295"), 4294967295u);
}

TEST(ImportCells, DatesGiveLocalMidnightAndTheExpiryHour)
{
    LocalDateTime day;
    day.nYear = 2026;
    day.nMonth = 3;
    day.nDay = 14;
    // The expected value comes from the same conversion the program uses for local times, with the
    // time of day left at its default, so the test does not depend on the time zone of the
    // machine.
    const int32_t midnight = DateTimeToTime(day);
    // The flag asks for the hour to be kept. Without it a time in the cell is dropped, and both
    // separators, dash and slash, give the same day.
    EXPECT_EQ(ParseDateCell("2026-03-14", false), midnight);
    EXPECT_EQ(ParseDateCell("2026/03/14 18:30", false), midnight);
    // Only the full hour counts: 18:30 and 18:30:59 both add 18 * 3600 = 64800 seconds to
    // midnight.
    EXPECT_EQ(ParseDateCell("2026-03-14 18:30", true), midnight + 18 * 3600);
    EXPECT_EQ(ParseDateCell("2026-03-14 18:30:59", true), midnight + 18 * 3600);
    EXPECT_EQ(ParseDateCell("2026-03-14", true), midnight);
    // Dates that do not exist, such as month 13 or 30 February, are refused rather than carried
    // over into the next month. The last entry is a real date, but it lies before the start of the
    // time count. All of them give 0.
    for (const char* bad : {"", "tomorrow", "2026-13-01", "2026-02-30", "14.03", "1969-12-31"})
        EXPECT_EQ(ParseDateCell(bad, true), 0) << bad;
}

TEST(ImportCells, CustomFieldsByTheirType)
{
    // The choices of a list field stand in its data, separated by semicolons. The stored value is
    // the position of the choice, counted from 0, so B in "A;B;C" becomes "1".
    UserCustomFieldInfo list{};
    list.nType = CUSTOM_FIELD_LIST;
    CopyRecordText(list.szData, "A;B;C");
    UserCustomFieldInfo check{};
    check.nType = CUSTOM_FIELD_CHECK;
    UserCustomFieldInfo text{};
    text.nType = CUSTOM_FIELD_TEXT;
    EXPECT_EQ(ConvertCustomFieldValue(list, "B"), "1");
    EXPECT_EQ(ConvertCustomFieldValue(list, "A"), "0");
    // An unknown choice gives an empty value, which stays distinct from "0", the first choice.
    EXPECT_EQ(ConvertCustomFieldValue(list, "D"), "");
    EXPECT_EQ(ConvertCustomFieldValue(check, "Y"), "1");
    // A check field knows just "1" and "0", and a lower-case y counts as not checked, as in the
    // bypass column.
    EXPECT_EQ(ConvertCustomFieldValue(check, "y"), "0");
    EXPECT_EQ(ConvertCustomFieldValue(text, "free text"), "free text");
}

// ---- Storing ----

class UserImport : public ostrel::test::ManagerLibraries {
protected:
    // The user IDs the importer asked about, in order. The length also picks the next answer, so a
    // test that imports more than once has to clear it between runs.
    std::vector<std::string> asked;
    std::vector<int> answers; // given in turn; No once they run out
    // Calls of the storeFailed hook, counted apart from the importer's own total in the outcome so
    // that tests can compare the two.
    int failures = 0;

    // The hooks point back into the fixture: questions are noted and answered from the prepared
    // list, failures are counted.
    ImportHooks Hooks()
    {
        ImportHooks hooks;
        hooks.askOverwrite = [this](const std::string& id) {
            asked.push_back(id);
            // The ID was added just above, so the first question has turn 0 and takes the first
            // answer. Once the answers run out, No keeps an unexpected question from overwriting a
            // user.
            const size_t turn = asked.size() - 1;
            return turn < answers.size() ? answers[turn] : static_cast<int>(kAnswerNo);
        };
        hooks.storeFailed = [this] { ++failures; };
        return hooks;
    }
    // Runs one import with the column kinds given from left to right. Each call builds a new
    // importer, so an answer such as Yes to All cannot carry over from an earlier run.
    ImportOutcome Import(const std::string& text, std::vector<int> kinds,
                         std::vector<UserCustomFieldInfo> custom = {})
    {
        ImportSettings settings;
        settings.columnKinds = std::move(kinds);
        settings.customFields = std::move(custom);
        UserImporter importer(settings, Hooks());
        return importer.Run(text);
    }
    // Looks up the store's index for a user ID. The index starts at 0 and the call's own result is
    // not checked, so tests read 0 as "no such user".
    static int IndexOf(const char* id)
    {
        int index = 0;
        OSTREL_CALL(Roster, SelectUserIndex, id, &index);
        return index;
    }
    // A function with a return value cannot use ASSERT, so a failed read is marked as an error and
    // the zeroed record goes back to the test.
    static UserBasicInfo Basic(int index)
    {
        UserBasicInfo user{};
        EXPECT_GE(OSTREL_CALL(Roster, SelectUserBasicInfo, index, &user), 0);
        return user;
    }
    // The records are copied out because the list that holds them ends with this function.
    std::vector<UserCardInfo> Cards(int index)
    {
        CObLinkedList cards;
        OSTREL_CALL(Roster, SelectUserCardInfo, index, &cards);
        std::vector<UserCardInfo> out;
        for (const UserCardInfo* card : cards.Items<UserCardInfo>())
            out.push_back(*card);
        return out;
    }
    // Slots holding 0 or 255 are passed over, so a result with one entry says that just one slot
    // names a group.
    std::vector<int> Groups(int index)
    {
        UserHeaderInfo header{};
        OSTREL_CALL(Roster, SelectUserHeaderInfo, index, &header, 0, 0, 0);
        std::vector<int> groups;
        for (uint8_t group : header.bAccessGroup)
            if (group != 0 && group != 255)
                groups.push_back(group);
        return groups;
    }
};

// The heading row is neither stored nor reported, so three users come out of four lines. Columns
// missing from the file get fixed defaults: level, mode, validity and access group.
TEST_F(UserImport, NewUsersGetTheConsoleDefaultsAndTheirCards)
{
    const ImportOutcome outcome =
        Import("User ID,Name,Card No.,Bypass\n"
               "101,Ann,1234-5-6-7,Y\n"
               "102,Bo,1234-5678-2,No\n"
               "103,Cy,,\n",
               {kFieldUserID, kFieldName, kFieldCard, kFieldBypass});
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.stored, 3);
    EXPECT_TRUE(outcome.problems.empty());

    const int ann = IndexOf("101");
    // Stops the test here if Ann was not stored, as the reads below need a real index.
    ASSERT_GT(ann, 0);
    const UserBasicInfo basic = Basic(ann);
    EXPECT_EQ(RecordTextOf(basic.szName), "Ann");
    EXPECT_EQ(basic.nLevel, USER_LEVEL_NORMAL);
    EXPECT_EQ(basic.nAuthMode, AUTH_DEVICE_DEFAULT);
    EXPECT_EQ(FormatDateTime(basic.nStartTime), "2000-01-01 00:00:00");
    EXPECT_EQ(FormatDateTime(basic.nExpiryTime), "2030-12-31 23:59:59");
    EXPECT_EQ(Groups(ann), std::vector<int>{kAccessGroupFullAccess});
    std::vector<UserCardInfo> cards = Cards(ann);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(RecordTextOf(cards[0].szCardID), "1234");
    EXPECT_EQ(RecordTextOf(cards[0].szCustomID), "14437");
    EXPECT_EQ(cards[0].nCardType, 1);
    EXPECT_EQ(cards[0].bBypass, 1);

    cards = Cards(IndexOf("102"));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].nCardType, 2);
    EXPECT_EQ(cards[0].bBypass, 0);
    // An empty card cell must not leave a card "0" behind.
    EXPECT_TRUE(Cards(IndexOf("103")).empty());
}

// The values seeded here differ from what a new user would get, so a field reset to its default
// during the overwrite shows up below.
TEST_F(UserImport, OverwritingKeepsWhatTheFileHasNoColumnFor)
{
    // A stored user with a password, an admin level, validity, a department and a group.
    SeedDepartment(7, 0, "Sales");
    UserBasicInfo user{};
    CopyRecordText(user.szUserID, "500");
    CopyRecordText(user.szName, "Old");
    CopyRecordText(user.szEmail, "old@example.org");
    user.nLevel = USER_LEVEL_ADMIN;
    user.nAuthMode = AUTH_CARD_ONLY;
    user.nStartTime = 1'000'000'000;
    user.nExpiryTime = 1'100'000'000;
    user.nDepartmentIdn = 7;
    std::memset(user.bPasswordDigest, 0x5A, sizeof user.bPasswordDigest);
    const int index = OSTREL_CALL(Roster, InsertUserBasicInfo, &user);
    ASSERT_GT(index, 0);
    CObLinkedList groups;
    UserACInfo group{};
    group.nKind = kUserAccessKindGroup;
    group.nGroupIdn = 12;
    AddRecordCopy(groups, group);
    ASSERT_GE(OSTREL_CALL(Roster, UpdateUserACInfo, index, &groups), 0);

    // One answer for one question. If it were missing, the fixture would say No and the name would
    // stay "Old".
    answers = {kAnswerYes};
    const ImportOutcome outcome = Import("500,New Name,new@example.org\n", {kFieldUserID, kFieldName, kFieldEmail});
    EXPECT_EQ(outcome.stored, 1);
    ASSERT_EQ(asked, std::vector<std::string>{"500"});

    const UserBasicInfo after = Basic(index);
    EXPECT_EQ(RecordTextOf(after.szName), "New Name");
    EXPECT_EQ(RecordTextOf(after.szEmail), "new@example.org");
    EXPECT_EQ(after.nLevel, USER_LEVEL_ADMIN);
    EXPECT_EQ(after.nAuthMode, AUTH_CARD_ONLY);
    EXPECT_EQ(after.nStartTime, 1'000'000'000);
    EXPECT_EQ(after.nExpiryTime, 1'100'000'000);
    EXPECT_EQ(after.nDepartmentIdn, 7);
    EXPECT_EQ(std::memcmp(after.bPasswordDigest, user.bPasswordDigest, sizeof user.bPasswordDigest), 0);
    // The group is still 12 and not the full access group that a new user receives.
    EXPECT_EQ(Groups(index), std::vector<int>{12});
}

TEST_F(UserImport, TheDuplicateQuestionAndItsKeptAnswers)
{
    SeedUser(1, "1", "One", 0);
    SeedUser(2, "2", "Two", 0);
    SeedUser(3, "3", "Three", 0);
    // Users 1 to 3 exist and 4 does not, so 4 raises no question and shows whether the import went
    // on to the end of the file.
    const std::string file = "1,A\n2,B\n3,C\n4,D\n";
    struct Case {
        const char* name;
        std::vector<int> answers;
        std::vector<std::string> asked;
        bool cancelled;
        const char* names; // of users 1 to 3 afterwards
        bool fourStored;
    };
    // In the Cancel case the Yes for user 1 turns "One" into "A". The Cancel at user 2 ends the
    // run, so users 2 and 3 keep their names and user 4 is never reached, which gives "ATwoThree".
    // What was stored before the Cancel stays.
    const Case cases[] = {
        {"Yes to All asks once", {kAnswerYesToAll}, {"1"}, false, "ABC", true},
        {"No to All asks once", {kAnswerNoToAll}, {"1"}, false, "OneTwoThree", true},
        {"No, Yes, No", {kAnswerNo, kAnswerYes, kAnswerNo}, {"1", "2", "3"}, false, "OneBThree", true},
        {"Cancel stops at once", {kAnswerYes, kAnswerCancel}, {"1", "2"}, true, "ATwoThree", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so the names are put back and user 4 is removed before each
        // run.
        for (uint32_t i : {1u, 2u, 3u})
            OSTREL_CALL(Roster, UpdateUserName, static_cast<int>(i), i == 1 ? "One" : i == 2 ? "Two" : "Three");
        if (int four = IndexOf("4"); four > 0)
            OSTREL_CALL(Roster, DeleteUserInfo, four);
        asked.clear();
        answers = c.answers;
        const ImportOutcome outcome = Import(file, {kFieldUserID, kFieldName});
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(outcome.cancelled, c.cancelled);
        std::string names;
        for (int i : {1, 2, 3})
            names += RecordTextOf(Basic(i).szName);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(IndexOf("4") > 0, c.fourStored);
    }
}

TEST_F(UserImport, BadLinesAreReportedAndSkippedWhileTheRestIsStored)
{
    SeedUser(9, "9", "Kept", 0);
    const ImportOutcome outcome = Import("User ID,Name\n"
                                         "11,Ann\n"
                                         "12,\"Bo\"x\n"
                                         "13,Jos\xE9\n"
                                         "0,Nobody\n"
                                         "abc,Nobody\n"
                                         "14,Dee\n",
                                         {kFieldUserID, kFieldName});
    ASSERT_EQ(outcome.problems.size(), 2u);
    EXPECT_EQ(outcome.problems[0].line, 3);
    EXPECT_EQ(outcome.problems[0].status, CsvStatus::Malformed);
    EXPECT_EQ(outcome.problems[1].line, 4);
    EXPECT_EQ(outcome.problems[1].status, CsvStatus::BadEncoding);
    EXPECT_EQ(outcome.stored, 2);
    EXPECT_GT(IndexOf("11"), 0);
    EXPECT_EQ(IndexOf("12"), 0);
    EXPECT_EQ(IndexOf("13"), 0);
    EXPECT_GT(IndexOf("14"), 0);
    EXPECT_EQ(RecordTextOf(Basic(9).szName), "Kept");
}

// HQ exists and must be found again, while Lab and Night are made below it. The path a/b/c/d/e has
// five levels, one too many: nothing of it is made, and its user is still stored, without a
// department.
TEST_F(UserImport, DepartmentPathsAreMadeUpToFourLevels)
{
    SeedDepartment(20, 0, "HQ");
    const ImportOutcome outcome = Import("1,HQ/Lab/Night\n2,HQ\n3,a/b/c/d/e\n4,HQ/Lab\n",
                                         {kFieldUserID, kFieldDepartment});
    EXPECT_EQ(outcome.stored, 4);
    CObLinkedList tree;
    ASSERT_GE(OSTREL_CALL(Roster, SelectUserTreeList, 0, 0, &tree), 0);
    std::vector<std::string> made;
    int lab = 0, night = 0;
    for (const TreeItemData* item : tree.Items<TreeItemData>()) {
        // Written as name<parent, so "Lab<20" is Lab under HQ. New departments get their IDs from
        // the store, and the loop picks up those of Lab and Night for the checks below.
        made.push_back(std::string(RecordTextOf(item->szName)) + "<" + std::to_string(item->nParentID));
        if (RecordTextOf(item->szName) == "Lab")
            lab = static_cast<int>(item->nItemID);
        if (RecordTextOf(item->szName) == "Night")
            night = static_cast<int>(item->nItemID);
    }
    // The exact list also shows that the fourth line used the Lab made for the first one instead
    // of adding another.
    EXPECT_EQ(made, (std::vector<std::string>{"HQ<0", "Lab<20", "Night<" + std::to_string(lab)}));
    EXPECT_EQ(Basic(IndexOf("1")).nDepartmentIdn, night);
    EXPECT_EQ(Basic(IndexOf("2")).nDepartmentIdn, 20);
    EXPECT_EQ(Basic(IndexOf("3")).nDepartmentIdn, 0);
    EXPECT_EQ(Basic(IndexOf("4")).nDepartmentIdn, lab);
}

// A custom column is matched to its definition by its offset from kFieldCustomFirst, and the value
// goes to the slot named there. The first column lands in slot 3 and the second in slot 0, so
// mixing up position and slot would be noticed.
TEST_F(UserImport, CustomFieldsAndValidityFromTheirCells)
{
    UserCustomFieldInfo shift{};
    CopyRecordText(shift.szName, "Shift");
    shift.nType = CUSTOM_FIELD_LIST;
    shift.nSlot = 3;
    CopyRecordText(shift.szData, "A;B;C");
    UserCustomFieldInfo parking{};
    CopyRecordText(parking.szName, "Parking");
    parking.nType = CUSTOM_FIELD_CHECK;
    parking.nSlot = 0;
    const ImportOutcome outcome = Import("31,B,Y,2026-03-14 18:30\n",
                                         {kFieldUserID, kFieldCustomFirst, kFieldCustomFirst + 1, kFieldExpiry},
                                         {shift, parking});
    EXPECT_EQ(outcome.stored, 1);
    const int index = IndexOf("31");
    UserSubInfo fields{};
    ASSERT_GE(OSTREL_CALL(Roster, SelectUserSubInfo, index, &fields), 0);
    EXPECT_EQ(RecordTextOf(fields.szField[3]), "1");
    EXPECT_EQ(RecordTextOf(fields.szField[0]), "1");
    EXPECT_EQ(FormatDateTime(Basic(index).nExpiryTime), "2026-03-14 18:00:00");
}

TEST_F(UserImport, AFailedStoreIsReportedAndTheImportGoesOn)
{
    // The failure is armed for one call, so user 41 is refused and user 42 goes through.
    ostrel::sim::FailNext("InsertUserBasicInfo", -1);
    const ImportOutcome outcome = Import("41,A\n42,B\n", {kFieldUserID, kFieldName});
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(IndexOf("41"), 0);
    EXPECT_GT(IndexOf("42"), 0);
}

TEST_F(UserImport, AFailedBatchLosesNothingAndAFailedUserLeavesNothingHalfWritten)
{
    // 250 users with cards: batches of 100, 100 and 50. The first batch
    // cannot be kept; in the second, user 1150's card is refused after its
    // basic record was written.
    std::string text;
    for (int id = 1001; id <= 1250; ++id)
        text += std::to_string(id) + ",User " + std::to_string(id) + "," + std::to_string(700000 + id) + "\n";
    ostrel::sim::FailNext("EndUserBatch", ostrel::store::kDbError);
    ImportHooks hooks = Hooks();
    // The hook runs after the basic record and before the card, which makes it the place to refuse
    // just this user's card. It arms the failure whenever it sees user 1150, so another attempt at
    // that user fails as well.
    hooks.audit = [](const UserBasicInfo& user, bool) {
        if (RecordTextOf(user.szUserID) == "1150")
            ostrel::sim::FailNext("InsertUserCardInfo", ostrel::store::kDbError);
    };
    ImportSettings settings;
    settings.columnKinds = {kFieldUserID, kFieldName, kFieldCard};
    const ImportOutcome outcome = UserImporter(settings, hooks).Run(text);

    EXPECT_EQ(outcome.stored, 249);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(failures, 1) << "the failure is reported once, for its line";
    EXPECT_EQ(IndexOf("1150"), 0) << "nothing of the failed user is kept";
    // Both ends of the first two batches, the two neighbours of the failed user and the last user
    // of the file. One card each shows that storing users again after a failed batch does not
    // double their cards.
    for (int id : {1001, 1100, 1101, 1149, 1151, 1200, 1250}) {
        const int index = IndexOf(std::to_string(id).c_str());
        ASSERT_GT(index, 0) << id;
        EXPECT_EQ(Cards(index).size(), 1u) << id;
    }
    CObLinkedList users;
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserList, 0, 1, &users, 0), 249);
}

} // namespace
