/*
 * Checks the lists from which the console's trees are built: users, devices, zones, doors, and the
 * access group, timezone and holiday lists. Each test seeds a store, calls a manager library
 * through the hub, and turns the filled list into plain rows that are compared whole, order
 * included. The calls return the number of rows, or a negative code on failure. Parent ids and
 * depths are worked out by the libraries, so most expectations are about nesting, missing parents
 * and what is left out.
 */
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/WardenOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"
#include "tests/support/TempDir.h"

using namespace ostrel::test;

namespace {

// id, name, parent id, type, depth, model
using Row = std::tuple<uint32_t, std::string, uint32_t, int, int, int>;

// Copies each item's fields into a tuple, so one comparison covers every field and the order, and
// the rows stay valid after the list is emptied.
std::vector<Row> Rows(const CObLinkedList& list)
{
    std::vector<Row> rows;
    for (const TreeItemData* item : list.Items<TreeItemData>())
        rows.emplace_back(item->nItemID, item->szName, item->nParentID, item->nType, item->nDepth, item->nModel);
    return rows;
}

// The list that the tests fill comes from the base fixture. Tests that make several successful
// calls empty it in between, because the expected rows describe its whole content.
struct TreeLists : ManagerLibraries {};

TEST_F(TreeLists, UserTreeNestsDepartmentsByDepthAndPutsUsersBelowTheirDepartment)
{
    SeedDepartment(10, 0, "Sales");
    SeedDepartment(11, 10, "North");
    SeedDepartment(12, 11, "Harbour");
    SeedDepartment(20, 0, "Works");
    SeedDepartment(30, 99, "Lost"); // its parent does not exist
    SeedUser(1, "100", "Ada", 11);
    SeedUser(2, "101", "Bo", 0);
    SeedUser(3, "102", "Cy", 12);

    // Eight rows are five departments and three users. The first argument, 0, asks for the whole
    // tree; the second, 1, includes the users.
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserTreeList, 0, 1, &list), 8);
    // Departments come level by level and users after them, in index order. A user is one deeper
    // than the department: Harbour has depth 2, so Cy has 3, while Bo, in no department, has 0.
    // Lost keeps its parent id 99 but gets depth 0 and follows the departments that can be reached
    // from the top.
    EXPECT_EQ(Rows(list), (std::vector<Row>{
                              {10, "Sales", 0, TREE_DEPARTMENT, 0, 0},
                              {20, "Works", 0, TREE_DEPARTMENT, 0, 0},
                              {11, "North", 10, TREE_DEPARTMENT, 1, 0},
                              {12, "Harbour", 11, TREE_DEPARTMENT, 2, 0},
                              {30, "Lost", 99, TREE_DEPARTMENT, 0, 0},
                              {1, "Ada", 11, TREE_USER, 2, 0},
                              {2, "Bo", 0, TREE_USER, 0, 0},
                              {3, "Cy", 12, TREE_USER, 3, 0},
                          }));

    // A department's subtree: what lies below it, with its depths, without itself.
    list.RemoveAll();
    // Depths still count from the top of the whole tree, not from department 10: North is 1 here
    // as well.
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserTreeList, 10, 1, &list), 4);
    EXPECT_EQ(Rows(list), (std::vector<Row>{
                              {11, "North", 10, TREE_DEPARTMENT, 1, 0},
                              {12, "Harbour", 11, TREE_DEPARTMENT, 2, 0},
                              {1, "Ada", 11, TREE_USER, 2, 0},
                              {3, "Cy", 12, TREE_USER, 3, 0},
                          }));
    list.RemoveAll();
    // With 0 as second argument the users are left out, and only North and Harbour remain.
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserTreeList, 10, 0, &list), 2);
}

TEST_F(TreeLists, LongNamesAreCutWithoutSplittingACharacter)
{
    // The 62 letters leave room for one byte, but the next character needs two. Cutting at 63
    // would keep a lone C3, which is invalid UTF-8, so the name ends at 62.
    std::string name(62, 'a');
    name += "\xC3\xA9\xC3\xA9"; // two two-byte characters past the 63-byte limit
    SeedDepartment(1, 0, name);
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserTreeList, 0, 1, &list), 1);
    EXPECT_EQ(std::get<1>(Rows(list)[0]), std::string(62, 'a'));
}

TEST_F(TreeLists, UserIndexIsFoundByTheUserIdText)
{
    SeedUser(7, "4001", "Dee", 0);
    // Starting at -1 shows that the call writes the index in both cases. An unknown ID is no
    // error: the call returns 0 and sets the index to 0, so a caller has to test the index and not
    // just the result.
    int index = -1;
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserIndex, "4001", &index), 0);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserIndex, "4002", &index), 0);
    EXPECT_EQ(index, 0);
}

TEST_F(TreeLists, DeviceTreeTypesDevicesByConnectionAndModulesByModel)
{
    // Devices are seeded with 500 before 400, while the list has 400 first: the order comes from
    // the ids, not from the time of adding.
    SeedDevice(500, MODEL_KAVIO, "Gate");
    SeedDevice(501, MODEL_ZELK_IO, "ZIO1", 500);
    SeedDevice(502, MODEL_RF_READER, "RF", 500);
    SeedDevice(503, MODEL_MORVIO, "Lift board", 500);
    // Desk and Gate both stand without a host. Desk, seeded with true as its last argument, is
    // listed as a device, and Gate as a reader.
    SeedDevice(400, MODEL_ORVEX, "Desk", 0, true);
    ASSERT_EQ(ostrel::sim::AddReader(600, MODEL_TARVO, "Not registered", "10.0.0.9", false), 0);

    // Six devices exist, but 600 was added with false as its last argument and is not registered,
    // so five rows come back.
    ASSERT_EQ(OSTREL_CALL(Deploy, SelectDeviceTreeList, &list), 5);
    // Modules follow their host, one level deeper. Their type comes from the model: the RF reader
    // is listed as a reader, while the other two have types of their own. Depths start at 2 in
    // this tree, not at 0.
    EXPECT_EQ(Rows(list), (std::vector<Row>{
                              {400, "Desk", 0, TREE_DEVICE, 2, MODEL_ORVEX},
                              {500, "Gate", 0, TREE_READER, 2, MODEL_KAVIO},
                              {501, "ZIO1", 500, TREE_ZELK_IO, 3, MODEL_ZELK_IO},
                              {502, "RF", 500, TREE_READER, 3, MODEL_RF_READER},
                              {503, "Lift board", 500, TREE_LIFT_BOARD, 3, MODEL_MORVIO},
                          }));
}

TEST_F(TreeLists, ZoneTreeListsEachZoneFollowedByItsReaders)
{
    SeedDevice(500, MODEL_KAVIO, "Gate");
    SeedDevice(501, MODEL_LUNET, "Lobby");
    // The readers are given as 501, 500 but are listed by id, so Gate precedes Lobby.
    SeedZone(1, "Ground", {501, 500});
    SeedZone(2, "Roof");
    SeedZone(3, "Store", {500});

    ASSERT_EQ(OSTREL_CALL(Fleet, SelectZoneTreeList, &list), 6);
    // A reader in two zones appears once under each, with that zone as parent, so its id alone
    // does not identify a row. Roof has no readers and is still listed.
    EXPECT_EQ(Rows(list), (std::vector<Row>{
                              {1, "Ground", 0, TREE_ZONE, 0, 0},
                              {500, "Gate", 1, TREE_READER, 1, MODEL_KAVIO},
                              {501, "Lobby", 1, TREE_READER, 1, MODEL_LUNET},
                              {2, "Roof", 0, TREE_ZONE, 0, 0},
                              {3, "Store", 0, TREE_ZONE, 0, 0},
                              {500, "Gate", 3, TREE_READER, 1, MODEL_KAVIO},
                          }));
}

TEST_F(TreeLists, AFreshStoreHasTwoDoorsOneOfThemInADoorGroup)
{
    // The readers on the network are not registered yet: the doors stand without them.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectDoorTreeList, &list), 3);
    // Main Building and Front Door both have id 1, as groups and doors are numbered separately. A
    // row is identified only by type and id together. Server Room is in no group and stands at
    // depth 1, the level of a top group.
    EXPECT_EQ(Rows(list), (std::vector<Row>{
                              {1, "Main Building", 0, TREE_DOOR_GROUP, 1, 0},
                              {1, "Front Door", 1, TREE_DOOR, 2, 0},
                              {2, "Server Room", 0, TREE_DOOR, 1, 0},
                          }));
    // Registered, they appear below their doors.
    SeedDevice(805307369, MODEL_KAVIO, "Entrance");
    SeedDevice(805307372, MODEL_TARVO, "Rack");
    list.RemoveAll();
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectDoorTreeList, &list), 5);
    // Each reader comes straight after its door, which makes Entrance row 2 and Rack row 4. Front
    // Door is at depth 2, so its reader is at 3; Server Room is at 1, so its reader is at 2.
    EXPECT_EQ(Rows(list)[2], (Row{805307369, "Entrance", 1, TREE_READER, 3, MODEL_KAVIO}));
    EXPECT_EQ(Rows(list)[4], (Row{805307372, "Rack", 2, TREE_READER, 2, MODEL_TARVO}));
}

TEST_F(TreeLists, DoorTreeNestsGroupsAndPutsEachDoorsReadersBelowIt)
{
    SeedDevice(500, MODEL_KAVIO, "Gate");
    SeedDevice(501, MODEL_LUNET, "Lobby");
    ASSERT_EQ(ostrel::sim::AddReader(600, MODEL_TARVO, "Not registered", "10.0.0.9", false), 0);
    // Groups are id, parent and name; doors are id, group, name and up to two readers, where 0
    // means none. The data holds a missing parent (99), two groups that are each other's parent
    // (40 and 41), a door in a missing group (77) and a door with the same reader twice.
    SeedDoors({{20, 10, "Hall"}, {10, 0, "Site"}, {30, 99, "Lost"}, {40, 41, "Loop A"}, {41, 40, "Loop B"}},
              {{7, 20, "Front", 501, 500}, {8, 0, "Back", 600}, {9, 77, "Stray", 500, 500}, {5, 10, "Side", 0, 0}});

    // Twelve rows are five groups, four doors and three readers.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectDoorTreeList, &list), 12);
    // Groups come level by level, then doors by id. The loop is opened at 40, which becomes a top
    // group with 41 below it. Unlike in the user tree, a missing parent is given back as 0, for
    // Lost as well as for Stray. Front lists 501 before 500, so a door's readers keep the order in
    // which the door names them.
    EXPECT_EQ(Rows(list), (std::vector<Row>{
                              // Parents before the groups inside them; a group
                              // whose parent is gone, or that ends a loop of
                              // parents, stands at the top.
                              {10, "Site", 0, TREE_DOOR_GROUP, 1, 0},
                              {30, "Lost", 0, TREE_DOOR_GROUP, 1, 0},
                              {40, "Loop A", 0, TREE_DOOR_GROUP, 1, 0},
                              {20, "Hall", 10, TREE_DOOR_GROUP, 2, 0},
                              {41, "Loop B", 40, TREE_DOOR_GROUP, 2, 0},
                              {5, "Side", 10, TREE_DOOR, 2, 0},
                              {7, "Front", 20, TREE_DOOR, 3, 0},
                              {501, "Lobby", 7, TREE_READER, 4, MODEL_LUNET},
                              {500, "Gate", 7, TREE_READER, 4, MODEL_KAVIO},
                              // An unregistered reader is left out; the same reader twice shows once.
                              {8, "Back", 0, TREE_DOOR, 1, 0},
                              {9, "Stray", 0, TREE_DOOR, 1, 0},
                              {500, "Gate", 9, TREE_READER, 2, MODEL_KAVIO},
                          }));
}

TEST_F(TreeLists, AccessGroupsTimezonesAndHolidaySetsInIdOrderWithTheBuiltInOnes)
{
    // The first argument names the table, as these lists share the same simple shape of id and
    // name.
    SeedNamed("access_group", 2, "Staff");
    SeedNamed("timezone", 1, "Office hours");
    SeedNamed("holiday_set", 4, "National");

    ASSERT_EQ(OSTREL_CALL(Warden, SelectAccessGroupTreeList, &list), 3);
    // The entries 253 and 254 were not seeded here: a fresh store already has them for access
    // groups and timezones. Holiday sets have none, so the last list holds just the seeded one.
    EXPECT_EQ(Rows(list), (std::vector<Row>{{2, "Staff", 0, TREE_ACCESS_GROUP, 0, 0},
                                            {253, "No Access", 0, TREE_ACCESS_GROUP, 0, 0},
                                            {254, "Full Access", 0, TREE_ACCESS_GROUP, 0, 0}}));
    list.RemoveAll();
    ASSERT_EQ(OSTREL_CALL(Warden, SelectTimezoneTreeList, &list), 3);
    EXPECT_EQ(Rows(list), (std::vector<Row>{{1, "Office hours", 0, TREE_TIMEZONE, 0, 0},
                                            {253, "No Time", 0, TREE_TIMEZONE, 0, 0},
                                            {254, "Always", 0, TREE_TIMEZONE, 0, 0}}));
    list.RemoveAll();
    ASSERT_EQ(OSTREL_CALL(Warden, SelectHolidayTreeList, &list), 1);
    EXPECT_EQ(Rows(list), (std::vector<Row>{{4, "National", 0, TREE_HOLIDAY, 0, 0}}));
}

TEST_F(TreeLists, ListsFailWithTheServersCodeWhenTheStoreIsClosedOrTheCallFails)
{
    // The store is still open at this point, so -502 can come only from the injected failure, and
    // the call must pass it on unchanged.
    ostrel::sim::FailNext("SelectDeviceTreeList", -502);
    EXPECT_EQ(OSTREL_CALL(Deploy, SelectDeviceTreeList, &list), -502);
    // From here on the calls fail because no store is open, with the same code from two different
    // libraries.
    ostrel::store::Store::Close();
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserTreeList, 0, 1, &list), ostrel::store::kNotConnected);
    EXPECT_EQ(OSTREL_CALL(Warden, SelectTimezoneTreeList, &list), ostrel::store::kNotConnected);
    // None of the three failed calls added a row, so a caller never sees a list that is partly
    // filled.
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
