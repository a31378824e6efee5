// Lifts without windows: the floor masks, the send groups and batches of the
// lift transfer, and the device library's lifts, floors and floor rights over
// a fresh store.

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "access/LiftTransfer.h"
#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "tests/access/LiftSeeds.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
using namespace ostrel::access;

namespace {

// The bits set in a mask, as "byte:value" pairs.
std::string SetBits(const FloorMask& mask)
{
    // A mask without any bit set gives an empty string, so "" in an expectation means that no
    // floor was set.
    std::string bits;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i])
            bits += (bits.empty() ? "" : " ") + std::to_string(i) + ":" + std::to_string(mask[i]);
    return bits;
}

// A floor with just the fields that place its bit; the rest stays zero from the value
// initialisation.
LiftFloorInfo Floor(int id, int board, int relay)
{
    LiftFloorInfo floor{};
    floor.nFloorID = id;
    floor.nBoard = board;
    floor.nRelay = relay;
    return floor;
}

// The user goes into nLibUserIdn and nUserIdn stays 0. The insert test relies on this to fill one
// of the two fields at a time.
LiftUserInfo Right(int user, int floor, const char* userId = "", const char* name = "")
{
    LiftUserInfo entry{};
    entry.nLibUserIdn = user;
    entry.nFloorID = floor;
    CopyRecordText(entry.szUserID, userId);
    CopyRecordText(entry.szName, name);
    return entry;
}

} // namespace

// The bit number is board * 12 + relay, its byte is bit / 8 and its value 128 >> (bit % 8). Board
// 2, relay 5 is bit 29: byte 3, 128 >> 5 = 4. The last row must set nothing, because an unchecked
// sum would land on another floor's bit: board 0, relay 12 would be bit 12 of board 1, relay 0,
// and board 4, relay -1 would be bit 47 of board 3, relay 11.
TEST(LiftFloorMask, SetsTheBitOfBoardTimesTwelvePlusRelayMostSignificantFirst)
{
    const struct {
        int board, relay;
        const char* bits;
    } cases[] = {
        {0, 0, "0:128"},   {0, 7, "0:1"},     {0, 8, "1:128"},  {2, 5, "3:4"}, // bit 29
        {9, 11, "14:1"},   {9, 4, "14:128"},  {1, 0, "1:8"},    // bit 12
        {10, 0, ""},       {0, 12, ""},       {-1, 3, ""},      {4, -1, ""},
    };
    for (const auto& c : cases) {
        FloorMask mask{};
        SetFloorBit(mask, c.board, c.relay);
        EXPECT_EQ(SetBits(mask), c.bits) << "board " << c.board << ", relay " << c.relay;
    }
}

// The mask joins two lists: the rights give the user's floor IDs, the floors give board and relay
// for each ID. An ID that has no floor record, or a floor outside the mask, is passed over without
// spoiling the user's other bits.
TEST(LiftFloorMask, AUsersMaskHoldsEveryFloorOfHisEntriesAndNoOtherUsers)
{
    CObLinkedList floors;
    // Floors 1, 2 and 3 are bits 0, 29 and 119. Floor 4 on board 10 would be bit 120 and is left
    // out.
    for (const LiftFloorInfo& floor : {Floor(1, 0, 0), Floor(2, 2, 5), Floor(3, 9, 11), Floor(4, 10, 0)})
        AddRecordCopy(floors, floor);
    CObLinkedList rights;
    for (const LiftUserInfo& entry : {Right(7, 1), Right(8, 2), Right(7, 2), Right(7, 3), Right(7, 4), Right(7, 99)})
        AddRecordCopy(rights, entry);
    EXPECT_EQ(SetBits(FloorMaskOfUser(7, rights, floors)), "0:128 3:4 14:1")
        << "the floor beyond board 9 and the floor not of this lift set nothing";
    EXPECT_EQ(SetBits(FloorMaskOfUser(8, rights, floors)), "3:4");
    // A user without entries gets an empty mask, not an error.
    EXPECT_EQ(SetBits(FloorMaskOfUser(9, rights, floors)), "");
}

// A model in none of the groups gives -1, which means that no lift user list is sent to it.
TEST(LiftTransferPlan, GroupsByModelAndBatchesOfTen)
{
    const struct {
        int model;
        int group;
    } models[] = {
        {MODEL_KAVIO, kLiftGroupA}, {MODEL_ORVEX, kLiftGroupB}, {MODEL_SELKA, kLiftGroupB},
        {MODEL_WENLO, kLiftGroupB}, {MODEL_YARROW, kLiftGroupB}, {MODEL_RUNDO, kLiftGroupB},
        {MODEL_TARVO, kLiftGroupC}, {MODEL_ULVAN, kLiftGroupC}, {MODEL_LUNET, kLiftGroupC},
        {MODEL_VIMRA, kLiftGroupC}, {MODEL_ZELK_IO, -1},        {MODEL_MORVIO, -1},
        {MODEL_RF_READER, -1},
    };
    for (const auto& m : models)
        EXPECT_EQ(LiftSendGroupOfModel(m.model), m.group) << "model " << m.model;
    // The numeric values of the groups are themselves the sending order, so renumbering the
    // constants would change the order of the transfer.
    EXPECT_LT(kLiftGroupA, kLiftGroupC);
    EXPECT_LT(kLiftGroupC, kLiftGroupB) << "sent in the order A, C, B";

    using Batches = std::vector<std::pair<int, int>>;
    // Each batch is a half-open range of entry indexes, first included and end excluded. 25
    // entries give 0 to 9, 10 to 19 and a last batch of five; no entries give no batch at all, not
    // an empty one.
    const struct {
        int entries;
        Batches batches;
    } sizes[] = {
        {0, {}},
        {1, {{0, 1}}},
        {10, {{0, 10}}},
        {11, {{0, 10}, {10, 11}}},
        {25, {{0, 10}, {10, 20}, {20, 25}}},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(LiftBatches(s.entries), s.batches) << s.entries << " entries";
}

// ---- The device library ----

using LiftLibrary = ManagerLibraries;

// The other lift tests count on these rows: lift 1 is taken, and its floors have the IDs from 1
// up.
TEST_F(LiftLibrary, AFreshStoreHoldsTheDemonstrationLift)
{
    // A list query returns the number of records it delivered, whereas a query for a single record
    // returns 0 on success.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectLiftTreeList, &list), 7);
    std::vector<std::tuple<std::string, int, int, int>> items; // name, type, parent, depth
    for (const TreeItemData* item : list.Items<TreeItemData>())
        items.emplace_back(item->szName, item->nType, item->nParentID, item->nDepth);
    // Parent IDs are counted for each kind of item: parent 1 at depth 1 is the group, parent 1 at
    // depth 2 is the lift. The type and depth are needed to tell them apart.
    EXPECT_EQ(items, (std::vector<std::tuple<std::string, int, int, int>>{
                         {"Main building", TREE_LIFT_GROUP, 0, 0},
                         {"Lift A", TREE_LIFT, 1, 1},
                         {"Ground floor", TREE_LIFT_FLOOR, 1, 2},
                         {"1st floor", TREE_LIFT_FLOOR, 1, 2},
                         {"2nd floor", TREE_LIFT_FLOOR, 1, 2},
                         {"3rd floor", TREE_LIFT_FLOOR, 1, 2},
                         {"1004", TREE_READER, 1, 2},
                     }));
    LiftReaderInfo reader{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectLiftReaderInfo, 1, &reader), 0);
    EXPECT_EQ(reader.nDeviceID, 805307372u);
    EXPECT_EQ(reader.nModel, static_cast<int>(MODEL_TARVO));
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectLiftReaderInfo, 77, &reader), ostrel::store::kNotFound);
}

// The user index may arrive in nUserIdn or in nLibUserIdn. Reading back fills both fields with the
// same index, whichever one the insert used.
TEST_F(LiftLibrary, InsertTakesTheUserFromEitherOffsetAndReadsBackBoth)
{
    SeedUser(41, "1041", "Ana", 0);
    SeedUser(42, "1042", "Ben", 0);
    // This entry has 0 in nLibUserIdn, so its user can come from nUserIdn alone.
    LiftUserInfo atZero = Right(0, 2, "1041", "Ana");
    atZero.nUserIdn = 41;
    LiftUserInfo atEight = Right(42, 2, "1042", "Ben");
    // With both fields 0 there is no user to find, and the insert is refused.
    LiftUserInfo nobody = Right(0, 2);
    LiftUserInfo unknownFloor = Right(42, 99);
    EXPECT_EQ(OSTREL_CALL(Fleet, InsertLiftUserInfo, &atZero), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, InsertLiftUserInfo, &atEight), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, InsertLiftUserInfo, &atEight), 0) << "a right held already stays once";
    EXPECT_EQ(OSTREL_CALL(Fleet, InsertLiftUserInfo, &nobody), ostrel::store::kNotFound);
    EXPECT_EQ(OSTREL_CALL(Fleet, InsertLiftUserInfo, &unknownFloor), ostrel::store::kNotFound);

    // Two rows after three successful inserts: the repeated right was accepted without adding a
    // second row.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectLiftUserList, 2, &list), 2);
    std::vector<std::tuple<int, int, int, std::string, std::string>> read;
    for (const LiftUserInfo* entry : list.Items<LiftUserInfo>())
        read.emplace_back(entry->nUserIdn, entry->nLibUserIdn, entry->nFloorID, entry->szUserID, entry->szName);
    EXPECT_EQ(read, (std::vector<std::tuple<int, int, int, std::string, std::string>>{
                        {41, 41, 2, "1041", "Ana"}, {42, 42, 2, "1042", "Ben"}}));
    // The argument is the floor, so one call removes the rights of both users.
    EXPECT_EQ(OSTREL_CALL(Fleet, DeleteLiftUserInfo, 2), 0);
    list.RemoveAll();
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectLiftUserList, 0, &list), 0);
}

TEST_F(LiftLibrary, AFloorsRightsAreReplacedWholeOrNotAtAll)
{
    SeedUser(41, "1041", "Ana", 0);
    SeedUser(42, "1042", "Ben", 0);
    LiftUserInfo ana = Right(41, 3);
    ASSERT_EQ(OSTREL_CALL(Fleet, InsertLiftUserInfo, &ana), 0);

    // The list belongs to the fixture and is shared by the queries, so it is emptied before each
    // read. The result of the call is not looked at; a failed read shows as an empty vector.
    const auto floorUsers = [this](int floor) {
        list.RemoveAll();
        OSTREL_CALL(Fleet, SelectLiftUserList, floor, &list);
        std::vector<int> users;
        for (const LiftUserInfo* entry : list.Items<LiftUserInfo>())
            users.push_back(entry->nLibUserIdn);
        return users;
    };
    CObLinkedList replacement;
    // The floor in the entries is 0 because the floor comes from the argument of the call.
    AddRecordCopy(replacement, Right(42, 0));
    // The valid user 42 comes first on purpose: storing row by row would already have put him in
    // place of 41 before 43 is refused.
    AddRecordCopy(replacement, Right(43, 0)); // no such user: the whole replacement fails
    EXPECT_EQ(OSTREL_CALL(Fleet, ReplaceLiftUserList, 3, &replacement), ostrel::store::kNotFound);
    EXPECT_EQ(floorUsers(3), std::vector<int>{41}) << "the old rights stand";

    replacement.RemoveAll();
    AddRecordCopy(replacement, Right(42, 0));
    AddRecordCopy(replacement, Right(41, 0));
    EXPECT_EQ(OSTREL_CALL(Fleet, ReplaceLiftUserList, 3, &replacement), 0);
    // 42 before 41 shows that the stored position decides the order, not the user index.
    EXPECT_EQ(floorUsers(3), (std::vector<int>{42, 41})) << "the new ones, in their order";
    EXPECT_EQ(OSTREL_CALL(Fleet, ReplaceLiftUserList, 99, &replacement), ostrel::store::kNotFound);
}

TEST_F(LiftLibrary, ANewLiftIsStoredInItsGroupAndListed)
{
    SeedLiftGroup(2, "Tower");
    LiftBasicInfo lift{};
    CopyRecordText(lift.szName, "Goods lift");
    const int id = OSTREL_CALL(Fleet, InsertLiftBasicInfo, &lift, 2);
    // ID 1 belongs to the demonstration lift, so a new lift must get a higher one. The same ID is
    // both returned and written into the record.
    ASSERT_GT(id, 1);
    EXPECT_EQ(lift.nLiftID, id);
    LiftBasicInfo nameless{};
    EXPECT_EQ(OSTREL_CALL(Fleet, InsertLiftBasicInfo, &nameless, 2), ostrel::store::kInvalidParam);
    EXPECT_EQ(OSTREL_CALL(Fleet, InsertLiftBasicInfo, &lift, 9), ostrel::store::kNotFound);

    // One lift in the group also shows that the two refused inserts left nothing behind.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectLiftList, 2, &list), 1);
    EXPECT_STREQ(static_cast<LiftBasicInfo*>(list.GetHead()->pItem)->szName, "Goods lift");
    list.RemoveAll();
    // Group 0 stands for all groups: the demonstration lift and the new one.
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectLiftList, 0, &list), 2);
    list.RemoveAll();
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectLiftFloorList, id, &list), 0);
    LiftReaderInfo reader{};
    // A lift without a device is still found; callers must check nDeviceID for 0 and can't rely on
    // the return value.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectLiftReaderInfo, id, &reader), 0);
    EXPECT_EQ(reader.nDeviceID, 0u) << "a new lift has no device yet";
}
