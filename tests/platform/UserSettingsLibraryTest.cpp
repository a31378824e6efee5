// Settings given to many users at once and the members of an access group,
// through the real libraries over a fresh store.

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/WardenOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;

namespace {

// Starts each test with Ann at index 10 in Sales and Bo at index 11 without a department. Tests
// change Ann and then use Bo to show that nobody else was touched. The helpers write and read
// through the library, not through the tables.
struct UserSettings : ManagerLibraries {
    void SetUp() override
    {
        // The base goes first, as the seeding below needs the fresh store it prepares.
        ManagerLibraries::SetUp();
        SeedDepartment(1, 0, "Sales");
        SeedUser(10, "100", "Ann", 1);
        SeedUser(11, "101", "Bo", 0);
    }
    // Returns the start time first and the expiry time second, the order the expected pairs below
    // are written in.
    std::pair<int, int> Dates(int user)
    {
        UserBasicInfo info{};
        EXPECT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, user, &info), 0);
        return {info.nStartTime, info.nExpiryTime};
    }
    // Two templates make one finger: a count of 4 gives finger 1 with templates 0 and 1, then
    // finger 2 with templates 0 and 1. Each starts at level 260.
    void GiveFingers(int user, int count)
    {
        CObLinkedList fingers;
        for (int i = 0; i < count; ++i) {
            UserFingerPrintInfo finger{};
            finger.nFinger = i / 2 + 1;
            finger.nTemplateNo = i % 2;
            // Counts from 1, so no template is all zero and each differs from the others. The
            // checksum below is taken over these bytes and has to be computed after they are set.
            finger.bTemplate[0] = static_cast<uint8_t>(i + 1);
            finger.nChecksum = TemplateChecksum(finger.bTemplate);
            finger.nSecurityLevel = 260;
            AddRecordCopy(fingers, finger);
        }
        ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, user, &fingers), 0);
    }
    std::vector<int> Levels(int user)
    {
        CObLinkedList fingers;
        EXPECT_GE(OSTREL_CALL(Roster, SelectUserFingerPrintInfo, user, &fingers), 0);
        std::vector<int> levels;
        for (const UserFingerPrintInfo* finger : fingers.Items<UserFingerPrintInfo>())
            levels.push_back(finger->nSecurityLevel);
        return levels;
    }
};

TEST_F(UserSettings, DatesAreSetAloneOrTogetherAndAZeroTimeKeepsTheStoredOne)
{
    // The first case sets only the start, so the expiry seeded for Ann has to be known beforehand
    // to check that it was kept.
    const int expiry = Dates(10).second;
    // The cases build on each other. The second sends start 0 and so still expects 1700000000 from
    // the first, and the last sends two zeros and expects both times of the third. Reordering the
    // rows would change what is expected.
    struct Case {
        int32_t start, expiry;
        std::pair<int, int> stored;
    } cases[] = {
        {1700000000, 0, {1700000000, expiry}},
        {0, 1800003600, {1700000000, 1800003600}},
        {1600000000, 1650000000, {1600000000, 1650000000}},
        {0, 0, {1600000000, 1650000000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserDate, 10, c.start, c.expiry), 0);
        EXPECT_EQ(Dates(10), c.stored) << c.start << " " << c.expiry;
    }
    // Nobody else changed.
    EXPECT_EQ(Dates(11), (std::pair<int, int>{946684800, 1924991999}));
}

TEST_F(UserSettings, DatesRefuseAnUnknownUserANegativeTimeAndAFailingServer)
{
    const auto before = Dates(10);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserDate, 99, 1700000000, 0), ostrel::store::kNotFound);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserDate, 10, -5, 0), ostrel::store::kInvalidParam);
    // Makes the next call of that operation fail with -502. The arguments that follow are valid,
    // so the code can only come from this, and the dates must still be the ones read at the start.
    ostrel::sim::FailNext("UpdateUserDate", -502);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserDate, 10, 1700000000, 0), -502);
    EXPECT_EQ(Dates(10), before);
}

TEST_F(UserSettings, SecurityLevelGoesToEveryEnrolledFingerOfThatUserOnly)
{
    GiveFingers(10, 4);
    GiveFingers(11, 2);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintSecurityLevel, 10, 264), 0);
    EXPECT_EQ(Levels(10), (std::vector<int>{264, 264, 264, 264}));
    EXPECT_EQ(Levels(11), (std::vector<int>{260, 260}));

    // Out of range or unknown: refused, nothing changed.
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintSecurityLevel, 10, 266), ostrel::store::kInvalidParam);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintSecurityLevel, 10, 259), ostrel::store::kInvalidParam);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintSecurityLevel, 99, 261), ostrel::store::kNotFound);
    EXPECT_EQ(Levels(10), (std::vector<int>{264, 264, 264, 264}));
    // A user without fingers is accepted and keeps none.
    SeedUser(12, "102", "Cy", 0);
    EXPECT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintSecurityLevel, 12, 262), 0);
    EXPECT_TRUE(Levels(12).empty());
}

TEST_F(UserSettings, AccessGroupListsItsDepartmentsThenItsUsers)
{
    SeedNamed("access_group", 5, "Day shift");
    SeedNamed("access_group", 6, "Night shift");
    SeedDepartment(2, 0, "Works");
    // The departments go in as 2 then 1, and below the users are added as 11 then 10. The expected
    // list has both in rising order, so it shows sorting by ID and not order of insertion.
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  return db.exec("INSERT INTO access_group_department(group_id, department_id) VALUES (5, 2), (5, 1)");
              }),
              2);
    // Replaces the user's rights with the given groups. Bo gets 6 and 5 and must therefore appear
    // in both member lists.
    auto give = [](int user, std::vector<int> groups) {
        CObLinkedList rights;
        for (int group : groups) {
            UserACInfo right{};
            right.nKind = kUserAccessKindGroup;
            right.nGroupIdn = group;
            AddRecordCopy(rights, right);
        }
        ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserACInfo, user, &rights), 0);
    };
    give(11, {6, 5});
    give(10, {5});

    using Member = std::pair<int, int>;
    // Reads a group's members as pairs of type and ID and checks that the returned count equals
    // the rows delivered. In the pairs, 1100 marks a department and 1000 a user.
    auto members = [this](int group) {
        list.RemoveAll();
        std::vector<Member> read;
        const int count = OSTREL_CALL(Warden, SelectAccessGroupUserInfo, group, &list);
        for (const AccessGroupUserInfo* member : list.Items<AccessGroupUserInfo>())
            read.emplace_back(member->nType, member->nID);
        EXPECT_EQ(count, static_cast<int>(read.size()));
        return read;
    };
    EXPECT_EQ(members(5), (std::vector<Member>{{1100, 1}, {1100, 2}, {1000, 10}, {1000, 11}}));
    EXPECT_EQ(members(6), (std::vector<Member>{{1000, 11}}));
    // Group 254 was not set up by this test and is still accepted, with no members, while 77 below
    // is not found.
    EXPECT_EQ(members(254), (std::vector<Member>{}));

    list.RemoveAll();
    EXPECT_EQ(OSTREL_CALL(Warden, SelectAccessGroupUserInfo, 77, &list), ostrel::store::kNotFound);
    ostrel::sim::FailNext("SelectAccessGroupUserInfo", -502);
    EXPECT_EQ(OSTREL_CALL(Warden, SelectAccessGroupUserInfo, 5, &list), -502);
    // A failed call must leave no rows behind, even for group 5, which has four members.
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
