// What the tree commands change through the libraries, over a fresh store:
// departments, user names, a new user's ID, a user deleted from the readers,
// a reset over UDP and the RF reader of a host.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;

namespace {

// The code for a missing row, be it the department, its parent or the user. Both constants are
// plain numbers here, so a changed value in the library makes these tests fail.
constexpr int kNotFound = -306;
constexpr int kInvalidParam = -307;

struct TreeEditLibrary : ManagerLibraries {
    // "parent:name" of every department, in id order.
    std::vector<std::string> Departments()
    {
        std::vector<std::string> out;
        // Reads the table directly instead of through a roster call, so the edits are checked
        // against what is really stored.
        ostrel::store::WithDb([&](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT parent_id, name FROM department ORDER BY department_id");
            while (query.executeStep())
                out.push_back(std::to_string(query.getColumn(0).getInt()) + ":" + query.getColumn(1).getString());
            return 0;
        });
        return out;
    }
    // The buffer starts zeroed, so if the call fails the helper records the failure and returns an
    // empty string instead of stray bytes.
    std::string UserIDOf(int index)
    {
        char id[32] = {};
        EXPECT_EQ(OSTREL_CALL(Roster, SelectUserID, index, id), 0);
        return id;
    }
};

TEST_F(TreeEditLibrary, DepartmentsAreAddedRenamedMovedAndDeletedWithoutLosingWhatHangsOnThem)
{
    SeedDepartment(1, 0, "Sales");
    SeedDepartment(2, 1, "North");
    SeedUser(10, "4001", "Ann Berg", 2);

    // A successful insert returns the id of the new department. Ids 1 and 2 are taken, so it has
    // to be above 2.
    const int added = OSTREL_CALL(Roster, InsertDepartment, 1, "New Department");
    ASSERT_GT(added, 2);
    EXPECT_EQ(OSTREL_CALL(Roster, InsertDepartment, 77, "Orphan"), kNotFound);
    // One call sets name and parent together: the department created under 1 becomes South and
    // moves to the top level.
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateDepartment, added, "South", 0), 0);
    EXPECT_EQ(Departments(), (std::vector<std::string>{"0:Sales", "1:North", "0:South"}));

    struct Case {
        const char* what;
        int department;
        int parent;
        int expected;
    };
    // Department 2 lies under 1, so moving 1 below 2 would close a loop that never reaches the
    // top. Such moves are invalid, while a missing department or parent is reported as not found.
    const Case moves[] = {
        {"under itself", 1, 1, kInvalidParam},
        {"under its own sub-department", 1, 2, kInvalidParam},
        {"under a missing parent", 2, 99, kNotFound},
        {"a missing department", 99, 0, kNotFound},
        {"under another department", 2, added, 0},
    };
    // Every call passes the name North, also those for department 1. Sales still has its name in
    // the list below, so a refused move changes neither the parent nor the name.
    for (const Case& c : moves)
        EXPECT_EQ(OSTREL_CALL(Roster, UpdateDepartment, c.department, "North", c.parent), c.expected) << c.what;
    // The 3 is the id held in added, the next one after 1 and 2.
    EXPECT_EQ(Departments(), (std::vector<std::string>{"0:Sales", "3:North", "0:South"}));

    // A department with a user or a sub-department stays.
    EXPECT_EQ(OSTREL_CALL(Roster, DeleteDepartment, 2), kUserRecordRefused);
    // South is refused because department 2 was moved below it; department 2 is refused because
    // user 10 is in it. Deleting in the order user, department 2 then works.
    EXPECT_EQ(OSTREL_CALL(Roster, DeleteDepartment, added), kUserRecordRefused);
    EXPECT_EQ(OSTREL_CALL(Roster, DeleteUserInfo, 10), 0);
    EXPECT_EQ(OSTREL_CALL(Roster, DeleteDepartment, 2), 0);
    // A second delete finds no row and says so, rather than passing as success.
    EXPECT_EQ(OSTREL_CALL(Roster, DeleteDepartment, 2), kNotFound);
    EXPECT_EQ(Departments(), (std::vector<std::string>{"0:Sales", "0:South"}));
}

TEST_F(TreeEditLibrary, AUserWithoutIDGetsItsIndexAsIDUnlessAnotherUserHasIt)
{
    SeedUser(10, "4001", "Ann Berg", 0);
    SeedUser(11, "12", "Bo Lind", 0); // the ID the next index would give

    UserBasicInfo user{};
    CopyRecordText(user.szName, "New User(1)");
    user.nLevel = USER_LEVEL_NORMAL;
    // The ID field is empty, so the next index, 12, would become the ID. Bo Lind already has "12",
    // and the insert is refused.
    EXPECT_EQ(OSTREL_CALL(Roster, InsertUserBasicInfo, &user), kUserIDTakenOnInsert);

    uint32_t candidate = 0;
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserIDCandidate, &candidate), 0);
    // The candidate is one above 4001, the highest ID present; the indexes 10 and 11 play no part
    // in it.
    EXPECT_EQ(candidate, 4002u);
    CopyRecordText(user.szUserID, std::to_string(candidate));
    const int index = OSTREL_CALL(Roster, InsertUserBasicInfo, &user);
    // The index is still 12, so the refused insert used none up.
    ASSERT_EQ(index, 12);
    EXPECT_EQ(UserIDOf(index), "4002");

    // Without a clash the index is the ID.
    std::memset(user.szUserID, 0, sizeof user.szUserID);
    // The record is reused with its name unchanged, so two users may share a name. Index 13
    // clashes with no ID and is stored as "13".
    const int next = OSTREL_CALL(Roster, InsertUserBasicInfo, &user);
    ASSERT_EQ(next, 13);
    EXPECT_EQ(UserIDOf(next), "13");

    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserName, next, "Cy Holm"), 0);
    UserBasicInfo read{};
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, next, &read), 0);
    EXPECT_STREQ(read.szName, "Cy Holm");
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserName, 999, "Nobody"), kNotFound);
}

// The roster call takes the user's index, 10, but the readers know users by the number in their
// ID, 4001. The call has to translate one into the other.
TEST_F(TreeEditLibrary, DeletingAUserFromTheReadersTriesEveryReaderAndNamesTheFirstFailure)
{
    SeedUser(10, "4001", "Ann Berg", 0);
    SeedUser(11, "4002", "Bo Lind", 0);
    CObLinkedList devices;
    for (uint32_t id : {500u, 510u, 520u}) {
        SeedDevice(id, MODEL_KAVIO, std::to_string(id));
        ASSERT_EQ(ostrel::sim::PutReaderUser(id, 4001), 0);
        ASSERT_EQ(ostrel::sim::PutReaderUser(id, 4002), 0);
        DeviceListItem device{};
        device.nDeviceID = id;
        // The list must hold a copy, since device is a local that ends with each pass of the loop,
        // while the list is used after it.
        AddRecordCopy(devices, device);
    }
    // The reader in the middle is cut off only after both users were put on it, so the test shows
    // whether the one after it is still served.
    ASSERT_EQ(ostrel::sim::SetConnected(510, false), 0);

    std::vector<std::pair<uint32_t, int>> heard;
    // The callback captures nothing and can reach the local vector only through something static.
    // The pointer is set before the call and is used only while heard is alive.
    static std::vector<std::pair<uint32_t, int>>* s_heard;
    s_heard = &heard;
    const int result = OSTREL_CALL(Roster, DelUserFromDevice, 10, &devices, [](UserDeviceProgress* progress) {
        s_heard->emplace_back(progress->nDeviceID, progress->nResult);
        return 0;
    });
    // The return value is the failure of 510, although 520 succeeds after it. Callers who need the
    // outcome for each reader must take it from the callback.
    EXPECT_EQ(result, ostrel::sim::kReaderUnreachable);
    EXPECT_EQ(heard, (std::vector<std::pair<uint32_t, int>>{{500, 0}, {510, -201}, {520, 0}}));
    // Only 4001 is gone; the other user, 4002, stays on the reader.
    EXPECT_EQ(ostrel::sim::ReaderUsers(500), std::vector<uint32_t>{4002});
    EXPECT_EQ(ostrel::sim::ReaderUsers(520), std::vector<uint32_t>{4002});
    // An unknown user index is reported as not found, here without a callback.
    EXPECT_EQ(OSTREL_CALL(Roster, DelUserFromDevice, 99, &devices, nullptr), kNotFound);
}

TEST_F(TreeEditLibrary, AResetReachesADeviceAtItsOwnAddressOrASlaveThroughItsHost)
{
    ASSERT_EQ(ostrel::sim::AddReader(700, MODEL_ORVEX, "host", "10.0.0.7", true), 0);
    ASSERT_EQ(ostrel::sim::AddReader(701, MODEL_ORVEX, "slave", "", true), 0);
    // Makes 701 hang on host 700. It has no address of its own, so only the host's address can
    // lead to it.
    ASSERT_EQ(ostrel::sim::SetReaderLine(701, 700), 0);

    struct Case {
        uint32_t device;
        const char* address;
        int expected;
    };
    // The right address reaches 700 and, through it, 701. An address where no reader stands, or an
    // empty one, gives unreachable.
    const Case cases[] = {
        {700, "10.0.0.7", 0}, {700, "10.0.0.8", ostrel::sim::kReaderUnreachable},
        {701, "10.0.0.7", 0}, {701, "", ostrel::sim::kReaderUnreachable},
    };
    for (const Case& c : cases) {
        DeviceListItem device{};
        device.nDeviceID = c.device;
        CopyRecordText(device.szIPAddress, c.address);
        EXPECT_EQ(OSTREL_CALL(Fleet, ExecuteResetUDPToDevice, &device), c.expected) << c.device << "@" << c.address;
    }
    // Of the two calls for each device one was answered, so one restart each shows that the
    // unreachable ones restarted nothing.
    EXPECT_EQ(ostrel::sim::ReaderRestarts(700), 1);
    EXPECT_EQ(ostrel::sim::ReaderRestarts(701), 1);

    // The host learns which RF reader hangs on it, and that none does any more.
    DeviceListItem host{};
    host.nDeviceID = 700;
    std::string section;
    // 703 is 0x02BF, stored as four bytes with the lowest first: BF 02 00 00. The explicit length
    // 4 in the expected string matters, as a plain literal would end at the first zero byte.
    ASSERT_EQ(OSTREL_CALL(Fleet, SetRFReaderID, &host, 703u), 0);
    ASSERT_EQ(ostrel::sim::ReadSection(700, "rf_reader", section), 0);
    EXPECT_EQ(section, std::string("\xbf\x02\0\0", 4));
    ASSERT_EQ(OSTREL_CALL(Fleet, SetRFReaderID, &host, 0u), 0);
    ASSERT_EQ(ostrel::sim::ReadSection(700, "rf_reader", section), 0);
    // Clearing writes the id 0 as four zero bytes; the section stays readable instead of
    // disappearing.
    EXPECT_EQ(section, std::string(4, '\0'));
}

} // namespace
