/*
 * Checks, through the manager library calls, that card layouts kept per card kind and event keys
 * kept per reader come back from the store as they were saved. Both tests run on one fixture and
 * go through OSTREL_CALL, judging each call by its return code as well as its data: zero or a
 * record count for success, a store error code for refusal. Event records are built by Key,
 * gathered in a CObLinkedList, handed to an update call and selected back. Readers must be added
 * before their keys, because an update for an unregistered reader is refused.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/TempDir.h"

using namespace ostrel::test;

namespace {

struct FleetStore : ManagerLibraries {};

TEST_F(FleetStore, LayoutOfEachCardKindIsStoredAndReadBack)
{
    MifareLayout layout;
    // Filled with a nonzero pattern so the zeros checked below must come from the call and not
    // from the test's own memory.
    std::memset(&layout, 0x5A, sizeof(layout));
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectMifareLayout, CARD_LAYOUT_MIFARE, &layout), 0);
    EXPECT_EQ(layout.nCisBlock, 0); // nothing stored yet: all zero
    EXPECT_EQ(layout.nStartBlock[3], 0);

    const MifareLayout mifare = {4, 2, 334, {8, 36, 0, 0}};
    // Differs from the MIFARE layout in block, size and starts, so a mix-up of the two kinds would
    // show in the memcmp checks.
    const MifareLayout iclass = {13, 2, 382, {19, 67, 0, 0}};
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateMifareLayout, CARD_LAYOUT_MIFARE, &mifare), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateMifareLayout, CARD_LAYOUT_ICLASS, &iclass), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectMifareLayout, CARD_LAYOUT_MIFARE, &layout), 0);
    EXPECT_EQ(std::memcmp(&layout, &mifare, sizeof(layout)), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectMifareLayout, CARD_LAYOUT_ICLASS, &layout), 0);
    EXPECT_EQ(std::memcmp(&layout, &iclass, sizeof(layout)), 0);

    // An unknown kind is an error, unlike a known kind with nothing stored, which returns 0 and a
    // zeroed layout.
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectMifareLayout, 3, &layout), ostrel::store::kInvalidParam);
    // Must stay last: once the store is closed, the same select that worked above reports
    // kNotConnected.
    ostrel::store::Store::Close();
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectMifareLayout, CARD_LAYOUT_MIFARE, &layout), ostrel::store::kNotConnected);
}

TAEventConfig Key(int code, const char* caption, int eventType)
{
    TAEventConfig key{};
    key.nKeyCode = code;
    // Copies without a terminator when the caption fills the field; shorter captions end in the
    // zeros set above.
    std::memcpy(key.szCaption, caption, std::min<size_t>(std::strlen(caption), sizeof(key.szCaption)));
    key.nEventType = eventType;
    key.nSchedule = 253;
    return key;
}

TEST_F(FleetStore, EventKeysOfAReaderAreReplacedWholeAndListedByDeviceAndKey)
{
    // Reader 20 is added before 10, and key 1 before key 0 below, so the expected order cannot
    // come from insertion order.
    ASSERT_EQ(ostrel::sim::AddReader(20, MODEL_KAVIO, "B", "10.0.0.20", true), 0);
    ASSERT_EQ(ostrel::sim::AddReader(10, MODEL_LUNET, "A", "10.0.0.10", true), 0);
    DeviceListItem a{}, b{};
    a.nDeviceID = 10;
    b.nDeviceID = 20;

    CObLinkedList keys;
    AddRecordCopy(keys, Key(1, "Out", 2));
    AddRecordCopy(keys, Key(0, "In              ", 1)); // blank-padded to all 16 bytes
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfig, &a, &keys), 0);
    keys.RemoveAll();
    AddRecordCopy(keys, Key(5, "Lunch", 0));
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfig, &b, &keys), 0);

    EXPECT_EQ(OSTREL_CALL(Fleet, SelectTAEventConfig, nullptr, &list), 3);
    std::vector<std::pair<uint32_t, int>> order;
    for (const TAEventConfig* k : list.Items<TAEventConfig>())
        order.emplace_back(k->nDeviceID, k->nKeyCode);
    EXPECT_EQ(order, (std::vector<std::pair<uint32_t, int>>{{10, 0}, {10, 1}, {20, 5}}));
    const TAEventConfig* in = static_cast<TAEventConfig*>(list.GetHead()->pItem);
    // The length is given because a full 16-byte caption has no terminator to stop at.
    EXPECT_EQ(std::string(in->szCaption, 16), "In              ");
    EXPECT_EQ(in->nEventType, 1);
    EXPECT_EQ(in->nSchedule, 253);

    // A new list replaces the reader's keys; the other reader keeps its own.
    keys.RemoveAll();
    AddRecordCopy(keys, Key(3, "Break", 4));
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfig, &a, &keys), 0);
    list.RemoveAll();
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectTAEventConfig, &a, &list), 1);
    EXPECT_EQ(static_cast<TAEventConfig*>(list.GetHead()->pItem)->nKeyCode, 3);

    DeviceListItem unknown{};
    unknown.nDeviceID = 99;
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfig, &unknown, &keys), ostrel::store::kNotFound);
    keys.RemoveAll();
}

} // namespace
