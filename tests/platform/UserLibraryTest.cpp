// The user library's user operations over a fresh store, and the simulated
// readers' users.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/VigilOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;

namespace {

// Result the user operations give when the index or record they are asked about does not exist,
// such as user 999 or reader 777 in the tests below.
constexpr int kNotFound = -306;
// Result for an argument the operation cannot work with. The photo test gets it for a buffer too
// small, for an empty photo and for one above the size limit.
constexpr int kInvalidParam = -307;

// Builds a record that inserts cleanly. The record starts zeroed, so the password text and digest
// are empty, which stands for a user without a password, and department 0 stands for none. Tests
// change single fields afterwards to provoke one refusal at a time.
UserBasicInfo User(const char* userId, const char* name, int department = 0)
{
    UserBasicInfo info{};
    CopyRecordText(info.szUserID, userId);
    CopyRecordText(info.szName, name);
    info.nDepartmentIdn = department;
    info.nStartTime = kDefaultUserStartTime;
    info.nExpiryTime = kDefaultUserExpiryTime;
    info.nLevel = USER_LEVEL_NORMAL;
    return info;
}

// Fills the text and its digest together, because the library refuses a text that comes without a
// digest. The digest covers strlen bytes, so the closing zero is not part of it.
void SetPassword(UserBasicInfo& info, const char* password)
{
    CopyRecordText(info.szPassword, password);
    MakeSaltedDigest(static_cast<int>(std::strlen(password)), password, info.bPasswordDigest);
}

// Takes the record by value, so the library is handed the address of a copy and the caller's
// record stays as the test built it. The result is the new user's index when above zero, otherwise
// an error code.
int Insert(UserBasicInfo info)
{
    return OSTREL_CALL(Roster, InsertUserBasicInfo, &info);
}

// Reads the file in binary so that no byte is translated. A file that cannot be opened yields an
// empty string, which lets the password test add the write-ahead log without first checking that
// it exists.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Adds one helper to the shared fixture. It works through the fixture's own list, which some tests
// also fill directly, so those tests must not expect list contents to survive a call of Rows.
struct UserLibrary : ManagerLibraries {
    // Empties the shared list, selects into it and copies each row out before emptying it again,
    // so the returned rows stay valid. Department 0 selects users of all departments, and full = 0
    // asks for the basic fields alone.
    std::vector<UserListItem> Rows(int department, int subDepartments = 1, int full = 1)
    {
        list.RemoveAll();
        // A selection returns a count, so zero rows is a valid answer and only a negative result
        // is an error. EXPECT is used because gtest's ASSERT macros cannot return from a function
        // that has a result.
        EXPECT_GE(OSTREL_CALL(Roster, SelectUserList, department, subDepartments, &list, full), 0);
        std::vector<UserListItem> rows;
        for (const UserListItem* row : list.Items<UserListItem>())
            rows.push_back(*row);
        list.RemoveAll();
        return rows;
    }
};

TEST_F(UserLibrary, KeepsOnlyTheSaltedDigestOfAPasswordNeverItsText)
{
    UserBasicInfo info = User("1001", "Ann Berg");
    SetPassword(info, "Tulip#4711");
    const int index = Insert(info);
    ASSERT_GT(index, 0);

    // Starts zeroed, so the digest and name compared below can only have come from the store.
    UserBasicInfo read{};
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, index, &read), 0);
    EXPECT_STREQ(read.szPassword, "");
    EXPECT_EQ(std::memcmp(read.bPasswordDigest, info.bPasswordDigest, 32), 0);
    EXPECT_STREQ(read.szName, "Ann Berg");

    // Nowhere in the database files.
    ostrel::store::Store::Close();
    const std::string db = store.DatabasePath();
    // The write-ahead log is searched too, since SQLite can hold recent changes there before they
    // reach the main file. Looking in the main file alone could miss the text.
    EXPECT_EQ((FileBytes(db) + FileBytes(db + "-wal")).find("Tulip#4711"), std::string::npos);
    // The store was closed to read its files, and the updates below need it open again on the same
    // database.
    ASSERT_EQ(ostrel::store::Store::Open(db), 0);

    // An empty text with the digest keeps it; an empty text without one removes the password.
    read.szPassword[0] = '\0';
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserBasicInfo, index, &read), 0);
    UserBasicInfo kept{};
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, index, &kept), 0);
    EXPECT_EQ(std::memcmp(kept.bPasswordDigest, info.bPasswordDigest, 32), 0);
    // The record just read back has an empty text as well, so clearing the digest leaves neither.
    // That pair is what tells the update to remove the password, whereas the update before it kept
    // the password because the digest was still filled.
    std::memset(kept.bPasswordDigest, 0, 32);
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserBasicInfo, index, &kept), 0);
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, index, &read), 0);
    const uint8_t zero[32] = {};
    EXPECT_EQ(std::memcmp(read.bPasswordDigest, zero, 32), 0);
}

// The digest stays all zero here because SetPassword is not used. The empty list afterwards shows
// that the refusal happens without leaving a user row behind.
TEST_F(UserLibrary, RefusesAPasswordTextWithoutItsDigestAndKeepsNothing)
{
    UserBasicInfo info = User("1002", "Bo Lind");
    CopyRecordText(info.szPassword, "1234");
    EXPECT_EQ(Insert(info), kUserRecordRefused);
    EXPECT_TRUE(Rows(0).empty());
}

TEST_F(UserLibrary, UserIDsAreDecimalNumbersFrom1To4294967295AndUnique)
{
    struct Case {
        const char* id;
        // For a value above zero only the sign counts, as the index given is up to the store. Any
        // other value is the exact error code wanted.
        int expected; // > 0: inserted
    };
    // The order matters: the last row is refused as taken only because the second row has already
    // stored ID 1. The first and fourth rows sit on both sides of the largest unsigned 32-bit
    // value, and 0042 shows that leading zeros are refused, not trimmed.
    const Case cases[] = {
        {"4294967295", 1}, {"1", 1}, {"0", kUserIDInvalid}, {"4294967296", kUserIDInvalid},
        {"0042", kUserIDInvalid}, {"12a", kUserIDInvalid}, {"-5", kUserIDInvalid},
        {"", 1}, // the server gives the new index as the ID
        {"1", kUserIDTakenOnInsert},
    };
    for (const Case& c : cases) {
        const int result = Insert(User(c.id, "X"));
        if (c.expected > 0)
            EXPECT_GT(result, 0) << c.id;
        else
            EXPECT_EQ(result, c.expected) << c.id;
    }
    // Another user's ID on update; the user's own ID is no conflict.
    const int index = Insert(User("77", "Cy"));
    // ID 1 was stored by the table above, so giving it to the user with ID 77 is a conflict.
    // Updates report this with a code of their own, different from the one for inserts.
    UserBasicInfo info = User("1", "Cy");
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserBasicInfo, index, &info), kUserIDTakenOnUpdate);
    info = User("77", "Cy Holm");
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserBasicInfo, index, &info), 0);
    // The record still carries ID 77, which belongs to another index. The unknown index 9999 is
    // what gets reported, not the ID conflict.
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserBasicInfo, 9999, &info), kNotFound);
}

TEST_F(UserLibrary, ListRowsCarryWhatTheOtherOperationsStored)
{
    // North lies under Sales, so Ann in department 2 counts as a member of department 1 when
    // sub-departments are included, while Bo belongs to it directly. Cy has no department.
    SeedDepartment(1, 0, "Sales");
    SeedDepartment(2, 1, "North");
    const int ann = Insert(User("10", "Ann", 2));
    const int bo = Insert(User("11", "Bo", 1));
    const int cy = Insert(User("12", "Cy", 0));
    ASSERT_GT(cy, 0);

    UserCardInfo card{};
    card.nCardType = CARD_MIFARE_SECURE;
    CopyRecordText(card.szCardID, "1000");
    CopyRecordText(card.szCustomID, "757");
    card.nCardStatus = CARD_STATUS_ISSUED;
    ASSERT_EQ(OSTREL_CALL(Roster, InsertUserCardInfo, ann, &card), 0);
    // The same record is reused for a second card with a different type, number, custom number and
    // bypass flag, so the list row can be checked field by field for which of the two cards it
    // shows.
    card.nCardType = CARD_EM4100;
    CopyRecordText(card.szCardID, "2000");
    CopyRecordText(card.szCustomID, "0");
    card.bBypass = 1;
    ASSERT_EQ(OSTREL_CALL(Roster, InsertUserCardInfo, ann, &card), 0);

    CObLinkedList rights;
    // Five groups are given, but the check on the list row reads its first four group slots. These
    // hold 254, 3, 5 and 7 in the order given here; 9 comes fifth.
    for (int group : {254, 3, 5, 7, 9})
        AddRecordCopy(rights, UserACInfo{kUserAccessKindGroup, group, {}});
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserACInfo, ann, &rights), 0);

    UserSubInfo sub{};
    CopyRecordText(sub.szField[3], "Blue");
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserSubInfo, ann, &sub), 0);

    // Two templates with data and one that is all zero are stored for Ann. The row's template
    // count must come out as 2, so it counts filled templates and not the records passed in.
    CObLinkedList fingers;
    UserFingerPrintInfo finger{};
    finger.nFinger = 1;
    finger.bTemplate[0] = 0x41;
    AddRecordCopy(fingers, finger);
    // Only the template number changes, so this is the second template of the same finger.
    finger.nTemplateNo = 1;
    AddRecordCopy(fingers, finger);
    AddRecordCopy(fingers, UserFingerPrintInfo{}); // an empty template counts for nothing
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, ann, &fingers), 0);

    // The rows are read by position below: Ann, Bo and Cy come back in the order they were
    // inserted, with Ann at 0 and Cy at 2.
    const std::vector<UserListItem> all = Rows(0);
    ASSERT_EQ(all.size(), 3u);
    const UserListItem& row = all[0];
    EXPECT_EQ(row.basic.nUserIdn, static_cast<uint32_t>(ann));
    EXPECT_STREQ(row.basic.szDepartment, "North");
    EXPECT_STREQ(row.szCardID, "2000"); // the last card of the history
    EXPECT_STREQ(row.szCustomID, "0");
    EXPECT_EQ(row.nCardType, CARD_EM4100);
    EXPECT_EQ(row.bBypass, 1);
    EXPECT_EQ(std::vector<uint16_t>(row.nAccessGroup, row.nAccessGroup + 4), (std::vector<uint16_t>{254, 3, 5, 7}));
    EXPECT_STREQ(row.subInfo.szField[3], "Blue");
    EXPECT_EQ(row.nTemplateCount, 2);
    // Cy is in department 0, and the row gives an empty name for it instead of leaving the user
    // out.
    EXPECT_STREQ(all[2].basic.szDepartment, "");
    EXPECT_EQ(all[2].basic.nStartTime, kDefaultUserStartTime);
    EXPECT_EQ(all[2].basic.nLevel, USER_LEVEL_NORMAL);

    // A department with its sub-departments, or alone; basic fields only.
    EXPECT_EQ(Rows(1).size(), 2u);
    // Checked with ASSERT because the next line takes element 0, which would be out of range if
    // the list were empty.
    ASSERT_EQ(Rows(1, 0).size(), 1u);
    EXPECT_EQ(Rows(1, 0)[0].basic.nUserIdn, static_cast<uint32_t>(bo));
    // Ann is the only user in department 2. She has cards and templates, so the empty card number
    // and the zero count come from asking for basic fields only.
    const UserListItem basicOnly = Rows(2, 1, 0).at(0);
    EXPECT_STREQ(basicOnly.szCardID, "");
    EXPECT_EQ(basicOnly.nTemplateCount, 0);

    // The card history comes back oldest first.
    list.RemoveAll();
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserCardInfo, ann, &list), 2);
    // Card 1000 was inserted first and so heads the history, while the list row above shows 2000,
    // the newest one.
    EXPECT_STREQ(static_cast<UserCardInfo*>(list.GetHead()->pItem)->szCardID, "1000");
}

// Checks the order insert, delete, ask again. A second delete and an ID lookup report not found,
// while the card history of the deleted user is an empty list with result 0, so callers cannot use
// that call to learn whether a user exists.
TEST_F(UserLibrary, DeletingAUserTakesWhatHangsOnItAlong)
{
    const int index = Insert(User("500", "Dee"));
    UserCardInfo card{};
    CopyRecordText(card.szCardID, "42");
    ASSERT_EQ(OSTREL_CALL(Roster, InsertUserCardInfo, index, &card), 0);

    char text[32];
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserID, index, text), 0);
    EXPECT_STREQ(text, "500");
    ASSERT_EQ(OSTREL_CALL(Roster, DeleteUserInfo, index), 0);
    EXPECT_EQ(OSTREL_CALL(Roster, DeleteUserInfo, index), kNotFound);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserID, index, text), kNotFound);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserCardInfo, index, &list), 0);
    // The ID is free again.
    EXPECT_GT(Insert(User("500", "Dee")), 0);
}

// With no users the offer is 1. With 9 and 10 stored it is 11, one above the highest and not the
// first gap. Once 4294967295 is stored there is no higher number, so the lowest free one is
// offered: 1 is taken, which gives 2.
TEST_F(UserLibrary, OffersAFreeUserID)
{
    uint32_t id = 0;
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserIDCandidate, &id), 0);
    EXPECT_EQ(id, 1u);
    Insert(User("9", "A"));
    Insert(User("10", "B"));
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserIDCandidate, &id), 0);
    EXPECT_EQ(id, 11u);
    Insert(User("4294967295", "C"));
    Insert(User("1", "D"));
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserIDCandidate, &id), 0);
    EXPECT_EQ(id, 2u);
}

TEST_F(UserLibrary, CustomFieldDefinitionsAreReplacedWholeOrRefusedWhole)
{
    // Builds one definition. Only a list field carries choices, separated by semicolons; the other
    // types get an empty text.
    auto field = [](const char* name, int type, int slot) {
        UserCustomFieldInfo f{};
        CopyRecordText(f.szName, name);
        f.nType = type;
        f.nTextKind = 1;
        f.nSlot = slot;
        CopyRecordText(f.szData, type == CUSTOM_FIELD_LIST ? "Red;Green;Blue" : "");
        return f;
    };
    CObLinkedList definitions;
    AddRecordCopy(definitions, field("Colour", CUSTOM_FIELD_LIST, 3));
    AddRecordCopy(definitions, field("Badge", CUSTOM_FIELD_CHECK, 0));
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserCustomFieldInfo, &definitions), 0);

    struct Bad {
        const char* what;
        UserCustomFieldInfo field;
    };
    // Each row breaks one rule. The first clashes with slot 3, which the valid Colour definition
    // placed before it in the same replacement already uses. The second takes 16, one past the
    // last slot, and the third has a type that is not known.
    const Bad bad[] = {
        {"slot used twice", field("Again", CUSTOM_FIELD_TEXT, 3)},
        {"slot past 15", field("Far", CUSTOM_FIELD_TEXT, 16)},
        {"unknown type", field("Odd", 9, 5)},
    };
    for (const Bad& b : bad) {
        CObLinkedList replacement;
        // A valid definition goes first, so a library that wrote as it went would have replaced
        // the stored set before reaching the bad one.
        AddRecordCopy(replacement, field("Colour", CUSTOM_FIELD_LIST, 3));
        AddRecordCopy(replacement, b.field);
        EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserCustomFieldInfo, &replacement), kUserRecordRefused) << b.what;
    }

    // The count is the telling check. Each refused replacement began with this same Colour, so a
    // partial write would still show Colour but leave one definition, with Badge gone.
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserCustomFieldInfo, &list), 2);
    const auto* first = static_cast<UserCustomFieldInfo*>(list.GetHead()->pItem);
    EXPECT_STREQ(first->szName, "Colour");
    EXPECT_STREQ(first->szData, "Red;Green;Blue");
    EXPECT_EQ(first->nSlot, 3);
}

TEST_F(UserLibrary, DeletesUsersOnEveryReaderAndReportsTheReaderThatFailed)
{
    SeedDevice(500, MODEL_KAVIO, "500");
    SeedDevice(510, MODEL_TARVO, "510");
    SeedDevice(520, MODEL_WENLO, "520");
    for (uint32_t device : {500u, 510u, 520u})
        for (uint32_t user : {7u, 8u, 9u})
            ASSERT_EQ(ostrel::sim::PutReaderUser(device, user), 0);
    // Cutting off the middle reader shows both that its failure is reported and that the reader
    // after it in the list is still served.
    ASSERT_EQ(ostrel::sim::SetConnected(510, false), 0);

    CObLinkedList devices;
    for (uint32_t id : {500u, 510u, 520u}) {
        DeviceListItem device{};
        device.nDeviceID = id;
        AddRecordCopy(devices, device);
    }
    // Static, so the callback can reach it without a capture and the lambda still converts to a
    // plain function pointer. A static also outlives the test body, hence the clear before use.
    static std::vector<UserDeviceProgress> heard;
    heard.clear();
    const uint32_t ids[] = {7, 9};
    // The call returns an error as soon as one reader failed, yet it goes through the whole list
    // and calls back once per reader in list order. Users 7 and 9 vanish from readers 500 and 520,
    // leaving 8, and reader 510 keeps all three.
    const int result = OSTREL_CALL(Roster, DelMultiUsersFromDevice, 2, ids, &devices,
                                   [](UserDeviceProgress* p) { heard.push_back(*p); return 0; });
    EXPECT_LT(result, 0);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].nResult, 0);
    EXPECT_EQ(heard[1].nDeviceID, 510u);
    // The overall result is the failing reader's own code, so the caller can show it without
    // searching the progress reports.
    EXPECT_EQ(heard[1].nResult, result);
    EXPECT_EQ(ostrel::sim::ReaderUsers(500), std::vector<uint32_t>{8});
    EXPECT_EQ(ostrel::sim::ReaderUsers(510), (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(ostrel::sim::ReaderUsers(520), std::vector<uint32_t>{8});
}

TEST_F(UserLibrary, PrivateInformationReadsBackAsWrittenAndZeroBeforeAnyWrite)
{
    const int index = Insert(User("31", "Ann"));
    PrivateInfoRecord info{};
    // A value the library has to overwrite. Without it the comparison with a zeroed record would
    // also pass if the call left the record untouched.
    info.nDisplayDays = 99;
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserPrivateInfo, index, &info), 0);
    const PrivateInfoRecord zero{};
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);

    CopyRecordText(info.szUserID, "31");
    CopyRecordText(info.szDepartment, "Sales");
    CopyRecordText(info.szMessage, "See the front desk");
    info.bPhoto = 1;
    info.nDisplayDays = 7;
    info.nDisplayCount = 2;
    // Above 2147483647, the largest signed 32-bit value, so this checks that the checksum comes
    // back unchanged and not cut or turned negative by storage.
    info.nPhotoChecksum = 0xFEDCBA98u;
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserPrivateInfo, index, &info), 0);
    PrivateInfoRecord read{};
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserPrivateInfo, index, &read), 0);
    // Compares the whole record byte by byte, so the bytes behind each text's closing zero must
    // match as well.
    EXPECT_EQ(std::memcmp(&read, &info, sizeof info), 0);

    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserPrivateInfo, 999, &read), kNotFound);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserPrivateInfo, 999, &info), kNotFound);
}

TEST_F(UserLibrary, PhotoIsReadIntoTheCallersBufferOnlyWhenItFits)
{
    const int index = Insert(User("32", "Bo"));
    std::vector<uint8_t> buffer(64, 0xAA);
    // Starts at a value that is no length, so the 0 checked below must have been written by the
    // call. A user without a photo is a success with length 0, not an error.
    int length = -1;
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserImageInfo, index, buffer.data(), 64, &length), 0);
    EXPECT_EQ(length, 0);

    // Contains a zero byte in the middle and 0xFF at the end, so a photo treated as text or cut at
    // the first zero would fail the comparison.
    const std::vector<uint8_t> photo = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 0xFF};
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserImageInfo, index, photo.data(), 9), 0);
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserImageInfo, index, buffer.data(), 64, &length), 0);
    ASSERT_EQ(length, 9);
    EXPECT_TRUE(std::equal(photo.begin(), photo.end(), buffer.begin()));

    // A buffer too small gets nothing, and the length it would need.
    std::vector<uint8_t> small(8, 0xAA);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserImageInfo, index, small.data(), 8, &length), kInvalidParam);
    EXPECT_EQ(length, 9);
    EXPECT_EQ(small, std::vector<uint8_t>(8, 0xAA));

    // Photos above the size limit, or empty, are refused; the stored one stays.
    const std::vector<uint8_t> huge(static_cast<size_t>(kMaxUserPhotoBytes) + 1, 7);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserImageInfo, index, huge.data(), kMaxUserPhotoBytes + 1), kInvalidParam);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserImageInfo, index, photo.data(), 0), kInvalidParam);
    // The limit itself is allowed: only the length argument counts, and the array is one byte
    // longer than what is sent. This also replaces the nine-byte photo.
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserImageInfo, index, huge.data(), kMaxUserPhotoBytes), 0);
    // Asks with the small buffer again, as the refusal still reports the stored length. This is
    // how a caller can learn the size before it provides a buffer.
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserImageInfo, index, small.data(), 8, &length), kInvalidParam);
    EXPECT_EQ(length, kMaxUserPhotoBytes);

    ASSERT_EQ(OSTREL_CALL(Roster, DeleteUserImageInfo, index), 0);
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserImageInfo, index, buffer.data(), 64, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(OSTREL_CALL(Roster, DeleteUserImageInfo, 999), kNotFound);
    // An unknown user is not found, unlike the known user two calls earlier, whose missing photo
    // gave 0 and length 0.
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserImageInfo, 999, buffer.data(), 64, &length), kNotFound);
}

TEST_F(UserLibrary, SendsAUserToEveryReaderAndReportsEachReadersOutcome)
{
    const int index = Insert(User("4001", "Ann"));
    SeedDevice(500, MODEL_KAVIO, "500");
    SeedDevice(510, MODEL_TARVO, "510");
    ASSERT_EQ(ostrel::sim::SetConnected(510, false), 0);
    CObLinkedList devices;
    // The three readers give three outcomes: 500 takes the user, 510 is known but disconnected and
    // reports -201, and 530 was not set up and reports -401.
    for (uint32_t id : {500u, 510u, 530u}) { // 530 is on no network
        DeviceListItem device{};
        device.nDeviceID = id;
        AddRecordCopy(devices, device);
    }
    static std::vector<UserDeviceProgress> heard;
    heard.clear();
    auto collect = [](UserDeviceProgress* p) {
        heard.push_back(*p);
        return 0;
    };
    const uint8_t key[32] = {1};
    // Returns 0 although two of the three readers failed, so a caller has to look at the progress
    // reports for the outcome. DelMultiUsersFromDevice differs here and returns the failing
    // reader's code.
    EXPECT_EQ(OSTREL_CALL(Roster, SetUserToDevice, index, &devices, 1, key, collect), 0);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].nDeviceID, 500u);
    // Progress names the user by the server's index, whereas the reader holds the user under the
    // user ID, 4001. The two numbers must not be mixed up.
    EXPECT_EQ(heard[0].nUserIdn, static_cast<uint32_t>(index));
    EXPECT_EQ(heard[0].nResult, 0);
    EXPECT_EQ(heard[1].nResult, -201);
    EXPECT_EQ(heard[2].nResult, -401);
    EXPECT_EQ(ostrel::sim::ReaderUsers(500), std::vector<uint32_t>{4001});
    EXPECT_TRUE(ostrel::sim::ReaderUsers(510).empty());

    // A user the server does not know goes nowhere and no reader is reported.
    heard.clear();
    EXPECT_EQ(OSTREL_CALL(Roster, SetUserToDevice, 999, &devices, 0, nullptr, collect), kNotFound);
    EXPECT_TRUE(heard.empty());
}

TEST_F(UserLibrary, KeepsOnePendingUpdatePerUserAndReader)
{
    const int index = Insert(User("4002", "Bo"));
    SeedDevice(500, MODEL_KAVIO, "500");
    UserDeviceUpdateInfo update{static_cast<uint32_t>(index), 500, 0};
    EXPECT_EQ(OSTREL_CALL(Roster, InsertUserDeviceUpdateInfo, &update), 0);
    // The same pair of user and reader again is a success and not a duplicate error. The count
    // read straight from the table shows that it still left a single row.
    EXPECT_EQ(OSTREL_CALL(Roster, InsertUserDeviceUpdateInfo, &update), 0);
    EXPECT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  return db.execAndGet("SELECT count(*) FROM user_device_update WHERE device_id = 500").getInt();
              }),
              1);
    // Each of these two records has one unknown part and one valid part, so the user and the
    // reader are each shown to be checked.
    UserDeviceUpdateInfo unknownUser{999, 500, 0};
    UserDeviceUpdateInfo unknownReader{static_cast<uint32_t>(index), 777, 0};
    EXPECT_EQ(OSTREL_CALL(Roster, InsertUserDeviceUpdateInfo, &unknownUser), kNotFound);
    EXPECT_EQ(OSTREL_CALL(Roster, InsertUserDeviceUpdateInfo, &unknownReader), kNotFound);
}

TEST_F(UserLibrary, TemplateLogPurgeDropsEntriesUpToTheBound)
{
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  db.exec("INSERT INTO tpl_log(logged_at, origin, text) VALUES (100, 1100, 'a'), (200, 1200, 'b'),"
                          " (300, 1300, 'c')");
                  return 0;
              }),
              0);
    // The bound is inclusive: with entries at 100, 200 and 300, a bound of 200 removes the first
    // two. The result is the number removed, here 2.
    EXPECT_EQ(OSTREL_CALL(Vigil, DeleteTPLLogList, 200), 2);
    EXPECT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  return db.execAndGet("SELECT count(*) FROM tpl_log WHERE logged_at = 300").getInt();
              }),
              1);
}

} // namespace

TEST_F(UserLibrary, MovesListedUsersToTheirDepartmentsAllOrNone)
{
    SeedDepartment(5, 0, "Sales");
    SeedUser(1, "11", "Ann", 0);
    SeedUser(2, "12", "Bo", 5);
    // Reads the department back through the library, so the checks see what is stored and not what
    // was asked for.
    auto department = [](int index) {
        UserBasicInfo read{};
        EXPECT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, index, &read), 0);
        return read.nDepartmentIdn;
    };
    // Appends one move. The list gets its own copy, as the record here ends with the lambda.
    auto change = [](CObLinkedList& list, uint32_t user, uint32_t target) {
        UserDepartmentChange record{};
        record.nUserIdn = user;
        record.nDepartmentIdn = target;
        ASSERT_TRUE(AddRecordCopy(list, record));
    };

    // Ann goes from no department to 5 and Bo from 5 to none. Target 0 is accepted without a
    // department of that number being set up.
    CObLinkedList moves;
    change(moves, 1, 5);
    change(moves, 2, 0);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserDepartment, &moves), 0);
    EXPECT_EQ(department(1), 5);
    EXPECT_EQ(department(2), 0);

    // A missing department or user anywhere in the list moves nobody.
    for (auto [user, target] : {std::pair{1u, 99u}, std::pair{77u, 5u}}) {
        CObLinkedList bad;
        // A valid move of Bo to 5 comes first. Bo must still be in 0 after the call, which shows
        // that moves made before the failing entry are undone or not yet written.
        change(bad, 2, 5);
        change(bad, user, target);
        EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserDepartment, &bad), kNotFound);
        EXPECT_EQ(department(2), 0);
        EXPECT_EQ(department(1), 5);
    }
}
