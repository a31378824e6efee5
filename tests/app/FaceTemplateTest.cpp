// The face-template checks, the template problem log and the comparison of
// face copies, over the real libraries and a fresh store.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "app/core/FaceTemplates.h"
#include "app/core/TimeConv.h"
#include "app/core/UserCompare.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/VigilOps.h"
#include "tests/app/FaceTemplateTesting.h"
#include "tests/support/ManagerLibraries.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// Every record ValidTemplate builds carries user 42, and the expected log lines spell the number
// out as their second field, so this value has to change together with both.
constexpr uint32_t kUser = 42;

// One row of tpl_log. The text is kept byte for byte, so a test can tell a cut or trimmed line
// from a whole one.
struct LogLine {
    int32_t time;
    int32_t origin;
    std::string text;
};

// Fixture for the list checks. A test fills the list, runs CheckFaceTemplates on it, then reads
// the records it left through Left and the problems it wrote through Log. The check changes the
// list in place, so a case has to refill it before the next run.
class FaceTemplates : public ManagerLibraries {
protected:
    // Replaces the whole list, so a loop over cases starts each one without leftovers. The list
    // gets copies, which leaves the caller's vector unchanged for later comparison with what the
    // check made of them.
    void Fill(const std::vector<UserFaceTemplateInfo>& records)
    {
        list.RemoveAll();
        for (const UserFaceTemplateInfo& record : records)
            AddRecordCopy(list, record);
    }
    // (face, number) of the records left in the list, in order.
    std::vector<std::pair<int, int>> Left() const
    {
        std::vector<std::pair<int, int>> left;
        for (const UserFaceTemplateInfo* record : list.Items<UserFaceTemplateInfo>())
            left.emplace_back(record->nType, record->nIndex);
        return left;
    }
    // Reads all rows in the order of log_id. Rows stay until ClearLog, so a test that expects an
    // exact count must clear the log between its cases.
    static std::vector<LogLine> Log()
    {
        std::vector<LogLine> lines;
        ostrel::store::WithDb([&](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT logged_at, origin, text FROM tpl_log ORDER BY log_id");
            while (query.executeStep()) {
                const SQLite::Column text = query.getColumn(2);
                // The string is built from the blob and its byte count rather than from a
                // terminated string, so the length compared in the tests is the stored one.
                lines.push_back({query.getColumn(0).getInt(), query.getColumn(1).getInt(),
                                 std::string(static_cast<const char*>(text.getBlob()), text.getBytes())});
            }
            return 0;
        });
        return lines;
    }
    // The problem codes of the logged lines (their first field), in order.
    static std::vector<int> LoggedCodes()
    {
        // Takes the number before the first semicolon: "9;42;1;7;..." gives 9. A text that does
        // not begin with a number, such as the single blank written in a later test, would make
        // stoi throw, so this suits only lines written by the check.
        std::vector<int> codes;
        for (const LogLine& line : Log())
            codes.push_back(std::stoi(line.text.substr(0, line.text.find(';'))));
        return codes;
    }
    // Empties the log but not the list. Call it before the run whose lines are to be counted.
    static void ClearLog()
    {
        ostrel::store::WithDb([](SQLite::Database& db) { return db.exec("DELETE FROM tpl_log"); });
    }
};

// The expected counterpart of Left. It goes through the same Face builder that fills the list, so
// gaps and order agree: Numbers(2, 1, 20) gives (2,1) to (2,20).
std::vector<std::pair<int, int>> Numbers(int face, int from, int to, std::vector<int> without = {})
{
    std::vector<std::pair<int, int>> numbers;
    for (const UserFaceTemplateInfo& record : Face(face, from, to, without))
        numbers.emplace_back(record.nType, record.nIndex);
    return numbers;
}

// A face is complete with templates 1-20 alone or with all of 1-25. Faces need not be consecutive,
// and the order of the records in the list does not matter.
TEST_F(FaceTemplates, CompleteFacesPassWhateverTheirNumbers)
{
    struct Case {
        const char* name;
        std::vector<UserFaceTemplateInfo> records;
    };
    const Case cases[] = {
        {"templates 1-20", Face(1, 1, 20)},
        {"templates 1-25", Face(2, 1, 25)},
        {"faces 1 and 3", Join(Face(1, 1, 20), Face(3, 1, 25))},
        {"face 5 alone, numbers out of order", Join(Face(5, 11, 20), Face(5, 1, 10))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.records);
        EXPECT_EQ(CheckFaceTemplates(&list, kUser, nullptr), FACE_TEMPLATE_OK);
        EXPECT_EQ(list.GetCount(), static_cast<int>(c.records.size()));
        // The log is not cleared inside this loop because no case may write a line.
        EXPECT_TRUE(Log().empty());
    }
    EXPECT_EQ(CheckFaceTemplates(&list, kUser, nullptr), FACE_TEMPLATE_OK) << "an empty list";
}

// The code depends on the number that is missing. A gap in 1-20 empties the whole list, while a
// gap in 21-25 costs only the templates above 20, because 1-20 are still a complete face.
TEST_F(FaceTemplates, MissingTemplateIsLoggedAndDropsWhatCannotBeTrusted)
{
    struct Case {
        const char* name;
        std::vector<UserFaceTemplateInfo> records;
        int code;
        // The whole expected text: problem code, user, face and missing number, then eight zero
        // bytes in hex and zeros, since there is no record to take values from.
        std::string line;
        std::vector<std::pair<int, int>> left;
    };
    // Two rows show the limits. Templates 1-19 are reported as lacking 20, so 20 still counts as
    // low. Templates 1-20 with 22 also lack 23, 24 and 25, yet only the first gap, 21, is logged.
    // In the last row the complete face 1 is dropped along with face 3.
    const Case cases[] = {
        {"1-20 without 7", Face(1, 1, 20, {7}), FACE_TEMPLATE_MISSING_LOW,
         "9;42;1;7;0000000000000000;0;0;0;0;0;0", {}},
        {"1-19", Face(1, 1, 19), FACE_TEMPLATE_MISSING_LOW, "9;42;1;20;0000000000000000;0;0;0;0;0;0", {}},
        {"1-25 without 22", Face(2, 1, 25, {22}), FACE_TEMPLATE_MISSING_HIGH,
         "10;42;2;22;0000000000000000;0;0;0;0;0;0", Numbers(2, 1, 20)},
        {"1-20 and 22", Face(1, 1, 22, {21}), FACE_TEMPLATE_MISSING_HIGH, "10;42;1;21;0000000000000000;0;0;0;0;0;0",
         Numbers(1, 1, 20)},
        // Faces 1 and 3: face 2 is not there to lack anything; face 3 lacks template 5.
        {"face 3 without 5", Join(Face(1, 1, 20), Face(3, 1, 20, {5})), FACE_TEMPLATE_MISSING_LOW,
         "9;42;3;5;0000000000000000;0;0;0;0;0;0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        Fill(c.records);
        EXPECT_EQ(CheckFaceTemplates(&list, kUser, nullptr), c.code);
        const std::vector<LogLine> log = Log();
        // Must stop the test when it fails, because the next lines read log[0].
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].text, c.line);
        EXPECT_EQ(log[0].origin, TPL_LOG_FACE_TEMPLATE);
        EXPECT_EQ(Left(), c.left);
    }
}

// One template of a face 1-25 spoiled; the records after it are clean, and
// what it makes untrustworthy is still dropped.
TEST_F(FaceTemplates, SpoiledTemplateGivesTheWorstCodeEvenWhenLaterOnesAreClean)
{
    // Each case damages one record of an otherwise valid face and names both the returned code and
    // all codes logged on the way, which can be more than one.
    struct Case {
        const char* name;
        int index; // the spoiled template
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(UserFaceTemplateInfo& record);
        int code;
        std::vector<int> logged;
        // False means the list ends up empty, true means exactly templates 1-20 remain. It follows
        // the position of the spoiled template: a fault at 3 takes everything, a fault at 23 or 24
        // only the templates above 20.
        bool keepsLow; // templates 1-20 kept
    };
    // The same fault has an odd code among 1-20 and the next even one above: 7 and 8 for the
    // length, 3 and 4 for the check sum, 5 and 6 for the trailer. The worst code is not the
    // largest number, since the last case logs 11 and then 3 and returns 3. Bytes 1998 and 1999
    // hold the block's own sum, and 1990 and 1991 the marker.
    const Case cases[] = {
        {"length 0", 3, [](UserFaceTemplateInfo& r) { r.nTemplateLen = 0; }, 7, {7}, false},
        {"negative length, high", 23, [](UserFaceTemplateInfo& r) { r.nTemplateLen = -4; }, 8, {8}, true},
        {"all zero", 3, [](UserFaceTemplateInfo& r) { std::memset(r.bTemplate, 0, sizeof r.bTemplate); }, 5,
         {1, 5}, false},
        {"all zero, high", 23,
         [](UserFaceTemplateInfo& r) { std::memset(r.bTemplate, 0, sizeof r.bTemplate); }, 6, {2, 6}, true},
        {"wrong check sum", 3, [](UserFaceTemplateInfo& r) { r.bTemplate[1998] ^= 0xFF; }, 3, {3}, false},
        {"wrong check sum, high", 23, [](UserFaceTemplateInfo& r) { r.bTemplate[1998] ^= 0xFF; }, 4, {4}, true},
        {"no marker", 3, [](UserFaceTemplateInfo& r) { r.bTemplate[1991] = 0; }, 5, {5}, false},
        {"trailer not zero", 24, [](UserFaceTemplateInfo& r) { r.bTemplate[1993] = 1; }, 6, {6}, true},
        // A changed byte among the first 1000 breaks both sums.
        {"changed byte", 3, [](UserFaceTemplateInfo& r) { r.bTemplate[10] ^= 0x40; }, 3, {11, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        std::vector<UserFaceTemplateInfo> records = Face(1, 1, 25);
        // Template numbers start at 1 and Face(1, 1, 25) leaves no gap, so template 3 is element
        // 2.
        c.spoil(records[c.index - 1]);
        Fill(records);
        EXPECT_EQ(CheckFaceTemplates(&list, kUser, nullptr), c.code);
        EXPECT_EQ(LoggedCodes(), c.logged);
        EXPECT_EQ(Left(), (c.keepsLow ? Numbers(1, 1, 20) : std::vector<std::pair<int, int>>{}));
    }
}

// A wrong nTemplatecs alone is repaired rather than punished: the record gets the computed sum, no
// record is dropped, and one line tells of it.
TEST_F(FaceTemplates, WrongTemplateSumIsLoggedAndCorrected)
{
    std::vector<UserFaceTemplateInfo> records = Face(1, 1, 20);
    // Element 6 is template 7. Fill copies the records, so this reference still shows the wrong
    // sum 12 and the original bytes after the check has corrected the copy in the list.
    UserFaceTemplateInfo& wrong = records[6];
    const uint32_t sum = wrong.nTemplatecs;
    wrong.nTemplatecs = 12;
    wrong.encrypt = 0;
    Fill(records);
    EXPECT_EQ(CheckFaceTemplates(&list, kUser, nullptr), FACE_TEMPLATE_SUM_CORRECTED);
    EXPECT_EQ(list.GetCount(), 20);

    const std::vector<LogLine> log = Log();
    ASSERT_EQ(log.size(), 1u);
    // Eight bytes at two hex digits each, plus the terminator, make 17.
    char start[17];
    std::snprintf(start, sizeof start, "%02X%02X%02X%02X%02X%02X%02X%02X", wrong.bTemplate[0], wrong.bTemplate[1],
                  wrong.bTemplate[2], wrong.bTemplate[3], wrong.bTemplate[4], wrong.bTemplate[5], wrong.bTemplate[6],
                  wrong.bTemplate[7]);
    // When a record exists, its first eight bytes, its length 2000, the sum it carried (12) and
    // the computed sum take the places that are zero in the line for a missing template.
    EXPECT_EQ(log[0].text, "11;42;1;7;" + std::string(start) + ";2000;12;" + std::to_string(sum) + ";0;0;1");
    // Log times are local, so the current UTC time is converted before the comparison. The five
    // seconds allow for the time that passes between writing the line and reading the clock here.
    const int32_t now = UtcToLocalTime(static_cast<int32_t>(std::time(nullptr)));
    EXPECT_LE(std::abs(log[0].time - now), 5);

    int index = 0;
    // Looks at all records, so it also shows that the correction did not disturb the sums that
    // were right.
    for (const UserFaceTemplateInfo* record : list.Items<UserFaceTemplateInfo>())
        EXPECT_EQ(record->nTemplatecs, FaceTemplateSum(record->bTemplate)) << ++index;
}

// Only faces and template numbers in range take part in the search for gaps. Face 7 with its
// single template 3 would otherwise be reported as lacking the rest.
TEST_F(FaceTemplates, RecordsOutsideTheFacesAreCheckedButMissNothing)
{
    std::vector<UserFaceTemplateInfo> records = Face(1, 1, 20);
    // A face number without a face, a template number without a template,
    // a length beyond the block: checked, never counted as a face.
    UserFaceTemplateInfo stray = ValidTemplate(7, 3), unnumbered = ValidTemplate(1, 0), long_ = ValidTemplate(1, 5);
    long_.nTemplateLen = 100000;
    records.push_back(stray);
    records.push_back(unnumbered);
    // Takes the place of the regular template 5, with the same bytes since ValidTemplate is
    // deterministic, and so differs only in length. The other two are added, which makes the 22
    // records expected below.
    records[4] = long_;
    Fill(records);
    EXPECT_EQ(CheckFaceTemplates(&list, kUser, nullptr), FACE_TEMPLATE_OK);
    EXPECT_EQ(list.GetCount(), 22);
    EXPECT_TRUE(Log().empty());
}

// With template encryption on, the checks see the plain template; the
// records come back as they were stored, and the log never sees plain bytes.
TEST_F(FaceTemplates, EncipheredTemplatesAreCheckedPlainAndLoggedAsStored)
{
    std::array<uint8_t, 32> key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0xA0 + i);
    std::vector<UserFaceTemplateInfo> plain = Face(1, 1, 20);
    std::vector<UserFaceTemplateInfo> stored = plain;
    // The key has to be set before the loop, because the cipher call below is given only the
    // block.
    ASSERT_EQ(OSTREL_CALL(Bastion, SetKey, key.data()), 0);
    for (UserFaceTemplateInfo& record : stored) {
        // Enciphers the block in place. nTemplatecs is left alone and so remains the sum of the
        // plain bytes, which is what the check must compare with.
        ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptFaceTemplate, record.bTemplate), 0);
        record.encrypt = 1;
    }
    // Makes template 3 the one record with a wrong sum, so that a line is logged whose bytes can
    // be examined.
    stored[2].nTemplatecs += 1;
    Fill(stored);
    OSTREL_CALL(Bastion, SetKey, std::array<uint8_t, 32>{}.data()); // the check makes the key current itself

    EXPECT_EQ(CheckFaceTemplates(&list, kUser, key.data()), FACE_TEMPLATE_SUM_CORRECTED);
    // Guards the loop below, which uses the position in the list as an index into stored and
    // plain.
    ASSERT_EQ(list.GetCount(), 20);
    size_t i = 0;
    // The bytes are compared with the enciphered copy and the sums with the plain one: the check
    // may correct a sum, but it must put the cipher text back unchanged.
    for (const UserFaceTemplateInfo* record : list.Items<UserFaceTemplateInfo>()) {
        EXPECT_EQ(std::memcmp(record->bTemplate, stored[i].bTemplate, sizeof record->bTemplate), 0) << i;
        EXPECT_EQ(record->nTemplatecs, plain[i].nTemplatecs) << i;
        ++i;
    }
    const std::vector<LogLine> log = Log();
    ASSERT_EQ(log.size(), 1u);
    // The start of template 3 in both forms. The log line has to contain the stored form and must
    // not contain the plain one.
    char storedStart[17], plainStart[17];
    std::snprintf(storedStart, sizeof storedStart, "%02X%02X%02X%02X%02X%02X%02X%02X", stored[2].bTemplate[0],
                  stored[2].bTemplate[1], stored[2].bTemplate[2], stored[2].bTemplate[3], stored[2].bTemplate[4],
                  stored[2].bTemplate[5], stored[2].bTemplate[6], stored[2].bTemplate[7]);
    std::snprintf(plainStart, sizeof plainStart, "%02X%02X%02X%02X%02X%02X%02X%02X", plain[2].bTemplate[0],
                  plain[2].bTemplate[1], plain[2].bTemplate[2], plain[2].bTemplate[3], plain[2].bTemplate[4],
                  plain[2].bTemplate[5], plain[2].bTemplate[6], plain[2].bTemplate[7]);
    EXPECT_NE(log[0].text.find(storedStart), std::string::npos) << log[0].text;
    EXPECT_EQ(log[0].text.find(plainStart), std::string::npos) << log[0].text;

    // Without the key the same records are no templates at all.
    ClearLog();
    Fill(stored);
    // Read as they stand, the enciphered blocks lack the marker near their end. That is a fault
    // among templates 1-20, so the list is emptied, and it outweighs the wrong sum of template 3.
    EXPECT_EQ(CheckFaceTemplates(&list, kUser, nullptr), FACE_TEMPLATE_NO_TRAILER_LOW);
    EXPECT_EQ(list.GetCount(), 0);
}

// The return value speaks for the trailer alone, and whether the block's sum fits comes back
// separately through the last argument. A caller that needs both must look at both.
TEST_F(FaceTemplates, TrailerValuesAreReported)
{
    UserFaceTemplateInfo record = ValidTemplate(1, 1);
    uint8_t value1997 = 0, value1996 = 0;
    bool matches = false;
    EXPECT_TRUE(IsFaceTemplateValid(record.bTemplate, &value1997, &value1996, &matches));
    EXPECT_EQ(value1997, 0x22);
    EXPECT_EQ(value1996, 0x11);
    EXPECT_TRUE(matches);
    // Flipping the lowest bit of the first byte changes the 16-bit word sum by one and leaves the
    // trailer untouched, so the block stays valid but no longer matches.
    record.bTemplate[0] ^= 1;
    // The two value pointers may be null when the caller has no use for them.
    EXPECT_TRUE(IsFaceTemplateValid(record.bTemplate, nullptr, nullptr, &matches));
    EXPECT_FALSE(matches);
}

// WriteTPLLog stores a blank text as it is and shortens a long one, and it returns 1 in each case
// here, even when the library call fails.
TEST_F(FaceTemplates, LogLineKeepsItsTextAndIsCutToTheEntry)
{
    EXPECT_EQ(WriteTPLLog(" ", TPL_LOG_DEVICE_CHOSEN), 1);
    EXPECT_EQ(WriteTPLLog(std::string(6000, 'x'), TPL_LOG_TRANSFER), 1);
    const std::vector<LogLine> log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].origin, TPL_LOG_DEVICE_CHOSEN);
    EXPECT_EQ(log[0].text, " ");
    EXPECT_EQ(log[1].origin, TPL_LOG_TRANSFER);
    // The first kTplLogTextSize characters survive of the 6000 written.
    EXPECT_EQ(log[1].text, std::string(kTplLogTextSize, 'x'));

    // A lost line is not reported: the caller goes on.
    sim::FailNext("UpdateTPLLogList", -502);
    EXPECT_EQ(WriteTPLLog("lost", TPL_LOG_TRANSFER), 1);
    EXPECT_EQ(Log().size(), 2u);

    // The library keeps no more than the entry holds.
    TplLogEntry entry{};
    // One more than the text can hold. The entry goes straight to the library, past the shortening
    // in WriteTPLLog, so the library's own length check has to refuse it.
    entry.nTextLen = kTplLogTextSize + 1;
    EXPECT_LT(OSTREL_CALL(Vigil, UpdateTPLLogList, &entry), 0);
    EXPECT_EQ(Log().size(), 2u);
}

// ---- Face copies ----

// A face record: the count, one value per face, and per face 25 template
// values from byte 544.
UserFaceInfo FaceCopy(int32_t count, std::vector<int32_t> faceValues, int32_t templateBase)
{
    // Bytes 0-3 hold the count, 4-543 the face values, 135 at most, and from 544 each face takes
    // 100 bytes. What is not set here stays zero.
    UserFaceInfo copy{};
    std::memcpy(copy.bData, &count, 4);
    for (size_t i = 0; i < faceValues.size(); ++i)
        std::memcpy(copy.bData + 4 + 4 * i, &faceValues[i], 4);
    for (int face = 0; face < 5; ++face)
        for (int t = 0; t < 25; ++t) {
            // The value tells its own place: with base 1000, template 4 of face 2 is 1000 + 100 +
            // 3 = 1103, at byte 544 + 100 + 12 = 656.
            const int32_t value = templateBase + face * 100 + t;
            std::memcpy(copy.bData + 544 + 100 * face + 4 * t, &value, 4);
        }
    return copy;
}

// Face and number count from 1 here, while the loops in FaceCopy count from 0. Face 2, number 4 is
// byte 656.
void SetTemplateValue(UserFaceInfo& copy, int face, int number, int32_t value)
{
    std::memcpy(copy.bData + 544 + 100 * (face - 1) + 4 * (number - 1), &value, 4);
}

// Adds one Vimra reader for each test, because the comparison is given a device number and its
// rules depend on that reader's firmware.
class FaceCopies : public ManagerLibraries {
protected:
    static constexpr uint32_t kVimra = 3001;
    void SetUp() override
    {
        ManagerLibraries::SetUp();
        ASSERT_EQ(sim::AddReader(kVimra, MODEL_VIMRA, "3001", "10.0.0.31", true), 0);
    }
};

// From firmware 1.2 on, the counts are compared and then templates 1-20 of the faces. Below it,
// 1.19 included, only the first face counts. A reader whose firmware cannot be read is treated
// like a newer one, so a differing count is still found.
TEST_F(FaceCopies, ComparedByCountsAndTheValuesOfTemplates1To20)
{
    struct Case {
        const char* name;
        double firmware; // 0: the reader cannot be read
        UserFaceInfo device;
        int expected;
        int reason;
    };
    const UserFaceInfo server = FaceCopy(2, {7, 9}, 1000);
    // Each copy departs from the server's in one respect. Templates 21-25 do not count, so
    // beyond20 must still be the same as the server's copy.
    UserFaceInfo face2 = server, beyond20 = server, oneFace = FaceCopy(1, {7}, 1000);
    SetTemplateValue(face2, 2, 4, -1);
    SetTemplateValue(beyond20, 1, 21, -1);
    const Case cases[] = {
        {"same", 1.2, server, kCopiesSame, 0},
        {"a face fewer", 1.2, oneFace, kCopiesDiffer, FACE_COPY_COUNTS_DIFFER},
        {"a face fewer, firmware unknown", 0, oneFace, kCopiesDiffer, FACE_COPY_COUNTS_DIFFER},
        {"template 4 of face 2", 2.0, face2, kCopiesDiffer, FACE_COPY_TEMPLATES_DIFFER},
        {"template 21", 1.2, beyond20, kCopiesSame, 0},
        // Older firmware: no count, the first face only.
        {"old firmware, a face fewer", 1.1, oneFace, kCopiesSame, 0},
        {"old firmware, face 2", 1.19, face2, kCopiesSame, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader lives on through the loop, so each case sets the connection itself rather
        // than inheriting it from the case before.
        if (c.firmware > 0) {
            ASSERT_EQ(sim::SetConnected(kVimra, true), 0);
            ASSERT_EQ(sim::SetFirmwareVersion(kVimra, c.firmware), 0);
        } else {
            ASSERT_EQ(sim::SetConnected(kVimra, false), 0);
        }
        int reason = 0;
        EXPECT_EQ(CompareUserFacesWithDevice(&server, &c.device, kVimra, &reason), c.expected);
        EXPECT_EQ(reason, c.reason);
    }
}

// Face values of zero on both sides settle the matter before templates are looked at, although
// bases 1000 and 5000 make every template differ.
TEST_F(FaceCopies, CopiesWithoutFaceValuesAreTheSameWithoutComparingTemplates)
{
    const UserFaceInfo server = FaceCopy(2, {0, 0}, 1000), device = FaceCopy(2, {0, 0}, 5000);
    int reason = 0;
    EXPECT_EQ(CompareUserFacesWithDevice(&server, &device, kVimra, &reason), kCopiesSame);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(CompareUserFacesWithDevice(&server, &device, kVimra, nullptr), kCopiesSame);
    // A value on the device's side alone is enough to end that shortcut, and the differing
    // templates are then found.
    const UserFaceInfo valued = FaceCopy(2, {0, 3}, 5000);
    EXPECT_EQ(CompareUserFacesWithDevice(&server, &valued, kVimra, &reason), kCopiesDiffer);
    EXPECT_EQ(reason, FACE_COPY_TEMPLATES_DIFFER);
}

// A count beyond what the record holds reads no byte past it.
TEST_F(FaceCopies, CountBeyondTheRecordIsCutToIt)
{
    // The values lie at, just above and far above the 17 faces used here. The largest would
    // overflow if it were multiplied by a face's size before being cut. The negative one must lead
    // to no face being compared.
    for (int32_t count : {17, 18, 1000, 0x7FFFFFFF, -5}) {
        SCOPED_TRACE(count);
        UserFaceInfo server = FaceCopy(count, {}, 1000), device = server;
        // Fills all 135 face values, bytes 4-543, with numbers other than zero, so the shortcut
        // for faces without values cannot hide the template comparison.
        for (int i = 1; i <= 135; ++i)
            std::memcpy(server.bData + 4 * i, &i, 4);
        // 135 values of four bytes are 540 bytes, which makes the face values equal and leaves
        // only templates to differ.
        std::memcpy(device.bData + 4, server.bData + 4, 540);
        int reason = 0;
        EXPECT_EQ(CompareUserFacesWithDevice(&server, &device, kVimra, &reason), kCopiesSame);
        // Face 17 starts at 544 + 16 * 100 = 2144, and 20 templates take 80 bytes. They were zero
        // in both copies, so a difference now shows that the last face is really reached.
        std::memset(device.bData + 2144, 0x5A, 80); // templates 1-20 of the 17th face
        EXPECT_EQ(CompareUserFacesWithDevice(&server, &device, kVimra, &reason), count > 0 ? kCopiesDiffer : kCopiesSame);
    }
}

} // namespace
