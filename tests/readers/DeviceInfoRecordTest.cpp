// The first generation's whole-device record: who owns the items of its
// lists, what a write with a set of flags changes on a simulated reader, and
// what "Apply All Page" lays over another reader of each model.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/InputConfigEntry.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "readers/container/DeviceInfoOverlay.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
using namespace ostrel::readers;
namespace sim = ostrel::sim;

namespace {

// A list item of `size` bytes starting with the values.
void* Item(std::initializer_list<uint32_t> values, size_t size)
{
    // The block comes zeroed, so words past the given values read as 0, and values that do not fit
    // into size / 4 words are dropped. Nothing here frees it: the list it is added to takes it
    // over.
    auto* item = static_cast<uint32_t*>(std::calloc(1, size));
    size_t n = 0;
    for (uint32_t value : values)
        if (n < size / 4)
            item[n++] = value;
    return item;
}

// Flattens a list into its 32-bit words, item after item, so that a whole list compares with one
// literal. The item size comes from the caller and must not exceed what the items were allocated
// with, or the read runs past their end.
std::vector<uint32_t> Values(const CObLinkedList& list, size_t itemSize)
{
    std::vector<uint32_t> values;
    for (const uint32_t* item : list.Items<const uint32_t>())
        values.insert(values.end(), item, item + itemSize / 4);
    return values;
}

// One item in each of the five lists.
template <class Body>
void FillLists(Body& body)
{
    // Any record body with these five list names fits the template, the ORVX and the SLK one
    // alike. The lists must own their items, because no pointer to them is kept here.
    body.inputs.AddTail(Item({1, 2}, sizeof(InputConfigEntry)));
    body.outputs.AddTail(Item({3}, kOutputRuleSize));
    body.list3.AddTail(Item({30, 31}, kList3ItemSize));
    body.list4.AddTail(Item({40, 41, 42}, kList4ItemSize));
    body.taList.AddTail(Item({50, 51}, kTAListItemSize));
}

TEST(DeviceInfoRecord, AnUpdateBorrowsTheFifthListAndFreesOnlyWhatItOwns)
{
    auto record = std::make_unique<DeviceInfo>();
    // Ownership is checked before FillLists runs, since it hands over allocated blocks and relies
    // on the lists to release them.
    for (const CObLinkedList* list : {&record->inputs, &record->outputs, &record->list3, &record->list4, &record->taList})
        EXPECT_TRUE(list->OwnsItems() && list->GetCount() == 0);
    FillLists(*record);
    record->nTAMode = 2;
    record->nTAValue748 = 7;
    record->nTAValue752 = 8;

    {
        auto update = std::make_unique<DeviceInfoUpdate>();
        // Borrowing points the update's fifth list at the record's own items and copies the T&A
        // values beside it. The record therefore has to outlive the update's use of that list.
        update->body.BorrowTASection(*record);
        EXPECT_FALSE(update->body.taList.OwnsItems());
        EXPECT_EQ(update->body.taList.GetHead()->pItem, record->taList.GetHead()->pItem);
        EXPECT_EQ(update->body.nTAValue752, 8u);
        update->body.EmptyLists(); // emptying after the write frees none of the record's items
        // Borrowed a second time, so that the destructor too meets a list that still points at the
        // record's items. After EmptyLists alone it would have nothing left to release.
        update->body.BorrowTASection(*record);
    } // destroying it frees none either: AddressSanitizer reads the item below

    EXPECT_EQ(Values(record->taList, kTAListItemSize), (std::vector<uint32_t>{50, 51}));
    // Clearing before a read zeroes the sections and frees the owned items.
    record->wiegand[5] = 1;
    record->Clear();
    EXPECT_EQ(record->wiegand[5], 0);
    EXPECT_EQ(record->nTAValue748, 0u);
    for (const CObLinkedList* list : {&record->inputs, &record->outputs, &record->list3, &record->list4, &record->taList})
        EXPECT_EQ(list->GetCount(), 0);
}

// Fixture for whole-record writes and reads on simulated readers. A test seeds its readers with
// Device, builds an update with Everything, sends it through a Fleet call and reads the record
// back to compare.
struct WholeDeviceRecord : ManagerLibraries {
    // Seeds the reader and returns a list item with the same id and model for the Fleet calls. The
    // item starts zeroed and strncpy leaves its last byte alone, so an overlong model text is cut
    // but stays terminated.
    DeviceListItem Device(uint32_t id, uint32_t model, const std::string& modelText = "")
    {
        SeedDevice(id, model, "reader " + std::to_string(id), 0, false, modelText);
        DeviceListItem device{};
        device.nDeviceID = id;
        device.nModel = model;
        std::strncpy(device.szModel, modelText.c_str(), sizeof device.szModel - 1);
        return device;
    }
    // Every byte and list of an update set, and only the given flags.
    template <class Update>
    std::unique_ptr<Update> Everything(std::initializer_list<int> flags, uint8_t fill)
    {
        // The five byte sections get the fill in their first 16 bytes and the display section in
        // full. A test that looks further into a section, such as network[20], has to set that
        // byte itself. The T&A numbers take the fill as their value: 0x5A makes nTAMode 90.
        auto update = std::make_unique<Update>();
        auto& b = update->body;
        for (auto* bytes : {b.opMode, b.network, b.networkValues, b.block272, b.wiegand})
            std::memset(bytes, fill, 16);
        std::memset(b.display, fill, sizeof b.display);
        b.nTAMode = b.nTAValue748 = b.nTAValue752 = fill;
        FillLists(b);
        update->Set(flags);
        return update;
    }
    void ServerRule(uint32_t device, int kind, int position, uint32_t value)
    {
        // The rule is stored as the four bytes of the value, and the transaction body reports
        // success only when one row went in. A failed ASSERT leaves this helper, not the test that
        // called it.
        ASSERT_EQ(ostrel::store::WithWriteTx([&](SQLite::Database& db) {
                      SQLite::Statement insert(db, "INSERT INTO reader_rule(device_id, kind, position, data) VALUES (?, ?, ?, ?)");
                      insert.bind(1, static_cast<int64_t>(device));
                      insert.bind(2, kind);
                      insert.bind(3, position);
                      insert.bind(4, &value, sizeof value);
                      return insert.exec() == 1 ? 0 : -1;
                  }),
                  0);
    }
};

TEST_F(WholeDeviceRecord, AWriteChangesOnlyTheFlaggedSectionsAndListsComeBackOnTheHeap)
{
    DeviceListItem orvex = Device(0x1000001, MODEL_ORVEX, "ORVEX-MF");
    auto before = std::make_unique<DeviceInfo>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &orvex, before.get()), 0);

    // The Wiegand flag alone: only the Wiegand section changes.
    auto wiegand = Everything<DeviceInfoUpdate>({DEVINFO_WIEGAND}, 0x5A);
    // The update holds 0x5A in its other sections and an item in each list as well. A section
    // written without its flag would therefore differ from the first read.
    ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, &orvex, wiegand.get()), 0);
    auto after = std::make_unique<DeviceInfo>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &orvex, after.get()), 0);
    EXPECT_EQ(std::memcmp(after->wiegand, wiegand->body.wiegand, sizeof after->wiegand), 0);
    EXPECT_EQ(std::memcmp(after->opMode, before->opMode, sizeof after->opMode), 0);
    EXPECT_EQ(std::memcmp(after->network, before->network, sizeof after->network), 0);
    EXPECT_EQ(std::memcmp(after->block272, before->block272, sizeof after->block272), 0);
    EXPECT_EQ(std::memcmp(after->display, before->display, sizeof after->display), 0);
    EXPECT_EQ(after->nTAMode, before->nTAMode);
    for (const CObLinkedList* list : {&after->inputs, &after->outputs, &after->list3, &after->list4, &after->taList})
        EXPECT_EQ(list->GetCount(), 0);

    // The lists that no page edits, the T&A section with a borrowed fifth
    // list, and inputs and outputs taken from the server's copy, not the update.
    ServerRule(orvex.nDeviceID, DEVINFO_INPUTS, 0, 77);
    ServerRule(orvex.nDeviceID, DEVINFO_INPUTS, 1, 78);
    // The update brings one input item {1, 2} while the server holds 77 and 78. Two inputs with 77
    // at the head can then only be the server's.
    auto lists = Everything<DeviceInfoUpdate>({DEVINFO_INPUTS, DEVINFO_OUTPUTS, DEVINFO_BLOCK4, DEVINFO_BLOCK7,
                                               DEVINFO_BLOCK8},
                                              0x11);
    ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, &orvex, lists.get()), 0);
    auto ta = std::make_unique<DeviceInfoUpdate>();
    ta->body.taList.AddTail(Item({60, 61}, kTAListItemSize));
    ta->body.nTAMode = 1;
    auto borrowing = std::make_unique<DeviceInfoUpdate>();
    borrowing->body.BorrowTASection(ta->body);
    borrowing->Set({DEVINFO_TA});
    ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, &orvex, borrowing.get()), 0);
    // The borrower goes before the lender is looked at again, so the last check of this test also
    // covers its destructor.
    borrowing.reset();

    // Were items appended, the repeated reads into the same record would leave four inputs instead
    // of two.
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &orvex, after.get()), 0); // a second read refills, not appends
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &orvex, after.get()), 0);
    EXPECT_EQ(after->block272[3], 0x11);
    EXPECT_EQ(after->inputs.GetCount(), 2);
    // A null item counts as 0 and fails against 77 instead of crashing the test.
    EXPECT_EQ(after->inputs.GetHead()->pItem != nullptr ? *static_cast<uint32_t*>(after->inputs.GetHead()->pItem) : 0, 77u);
    EXPECT_EQ(after->outputs.GetCount(), 0) << "the server keeps no output rules for it";
    EXPECT_EQ(Values(after->list3, kList3ItemSize), (std::vector<uint32_t>{30, 31}));
    EXPECT_EQ(Values(after->list4, kList4ItemSize), (std::vector<uint32_t>{40, 41, 42}));
    EXPECT_EQ(Values(after->taList, kTAListItemSize), (std::vector<uint32_t>{60, 61}));
    EXPECT_EQ(after->nTAMode, 1u);
    EXPECT_EQ(Values(ta->body.taList, kTAListItemSize), (std::vector<uint32_t>{60, 61})) << "the lender keeps its items";
}

TEST_F(WholeDeviceRecord, FailuresLeaveTheReaderAsItWas)
{
    DeviceListItem rundo = Device(0x1000002, MODEL_RUNDO);
    // The Selka is written with SetDeviceInfoToSLK, as the last test here does. It serves at the
    // end to show that the ORVX call turns it down.
    DeviceListItem selka = Device(0x1000003, MODEL_SELKA);
    auto update = Everything<DeviceInfoUpdate>({DEVINFO_WIEGAND, DEVINFO_BLOCK7}, 0x22);
    auto info = std::make_unique<DeviceInfo>();

    sim::FailNext("SetDeviceInfoToORVX", -201);
    EXPECT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, &rundo, update.get()), -201);
    ASSERT_EQ(sim::SetLocked(rundo.nDeviceID, true), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, &rundo, update.get()), sim::kReaderLocked);
    EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &rundo, info.get()), sim::kReaderLocked);
    // The lock refuses reads as well as writes, so it has to be lifted before the reader can be
    // checked for changes.
    ASSERT_EQ(sim::SetLocked(rundo.nDeviceID, false), 0);
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &rundo, info.get()), 0);
    EXPECT_NE(info->wiegand[0], 0x22);
    EXPECT_EQ(info->list3.GetCount(), 0);
    // Each family answers only its own operations.
    EXPECT_LT(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, &selka, update.get()), 0);
}

// "Apply All Page" per model: the flags, what the target takes, what it keeps.
TEST_F(WholeDeviceRecord, ApplyAllLaysTheShownReaderOverEachModelsTarget)
{
    // One model's expectation. The flags are listed in ascending order because the check gathers
    // them by counting up through the sections.
    struct Case {
        uint32_t model;
        const char* targetText;
        std::vector<int> flags;
        size_t targetList3; // item size the target's third list gets
    };
    const Case cases[] = {
        {MODEL_ORVEX, "ORVEX-IC", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, kList3WideItemSize},
        {MODEL_RUNDO, "RUNDO-MF", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, kList3ItemSize},
        {MODEL_WENLO, "WENLO-i", {0, 2, 3, 4, 5, 6, 7, 8, 9, 11}, kList3ItemSize},
        {MODEL_YARROW, "YARROW", {0, 2, 3, 4, 5, 6, 7, 8, 9, 11}, kList3ItemSize},
    };
    // Each case takes the next two ids, 0x1000101 and 0x1000102 for the first, so no case meets a
    // reader that an earlier one wrote to.
    uint32_t id = 0x1000100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        DeviceListItem source = Device(++id, c.model);
        DeviceListItem target = Device(++id, c.model, c.targetText);
        // The source's record as the container holds it after its read.
        auto shown = Everything<DeviceInfoUpdate>({}, 0x33);
        // Everything stops at byte 16 of this section, so byte 20 is set by hand on both sides:
        // 0x33 here and 0x44 for the target. A copied address would then show.
        shown->body.network[20] = 0x33; // inside the address: never copied
        // The target's own values.
        auto own = Everything<DeviceInfoUpdate>({0, 1, 2, 3, 4, 7, 8, 9, 10, 11}, 0x44);
        own->body.network[20] = 0x44;
        // The third list is rebuilt with the item size this target uses; in the narrow cases the
        // 92 is dropped, as only two words fit. The values differ from the shown 30 and 31, so
        // those can only arrive through the overlay.
        own->body.list3.RemoveNodes();
        own->body.list3.AddTail(Item({90, 91, 92}, c.targetList3));
        ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, &target, own.get()), 0);

        auto update = std::make_unique<DeviceInfoUpdate>();
        // The target is read first and the shown reader laid over the result. What the overlay
        // leaves alone thus goes back with the target's own values; in the other order the read
        // would replace the overlay.
        ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &target, &update->body), 0);
        OverlayApplyAll(c.model, shown->body, false, target, *update);
        std::vector<int> set;
        for (int n = 0; n < DEVINFO_SECTION_COUNT; ++n)
            if (update->flags[n])
                set.push_back(n);
        EXPECT_EQ(set, c.flags);
        ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, &target, update.get()), 0);
        update.reset();

        auto got = std::make_unique<DeviceInfo>();
        ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &target, got.get()), 0);
        EXPECT_EQ(got->opMode[0], 0x33);
        EXPECT_EQ(got->wiegand[0], 0x33);
        // An index deep in the display section, so that a copy cut short would be noticed.
        EXPECT_EQ(got->display[2799], 0x33);
        EXPECT_EQ(got->block272[0], 0x33);
        EXPECT_EQ(got->networkValues[0], 0x33);
        EXPECT_EQ(got->network[0], 0x33);  // a copied network field
        EXPECT_EQ(got->network[20], 0x44); // its address stays
        EXPECT_EQ(got->nTAMode, 0x44u);
        // The shown item has two words and the wide target takes three, so the rest is filled with
        // zero: {30, 31} arrives as {30, 31, 0}.
        std::vector<uint32_t> list3{30, 31};
        if (c.targetList3 == kList3WideItemSize)
            list3.push_back(0);
        EXPECT_EQ(Values(got->list3, c.targetList3), list3);
        // Both readers began with {40, 41, 42} in this list, so the 0 in the third word comes from
        // the overlay and not from either side.
        EXPECT_EQ(Values(got->list4, kList4ItemSize), (std::vector<uint32_t>{40, 41, 0}));
    }
}

TEST_F(WholeDeviceRecord, ApplyAllOnASelkaCopiesTheTAValuesAndKeepsItsFourthList)
{
    DeviceListItem target = Device(0x1000200, MODEL_SELKA, "SELKA-R");
    auto own = Everything<DeviceInfoUpdateSLK>({DEVINFO_BLOCK8, DEVINFO_TA, DEVINFO_DISPLAY}, 0x44);
    ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToSLK, &target, own.get()), 0);
    auto shown = Everything<DeviceInfoUpdateSLK>({}, 0x33);
    // FillLists gave both readers the same items. The shown side gets others here, since a kept
    // list and a copied one would otherwise look alike.
    shown->body.list4.RemoveNodes();
    shown->body.list4.AddTail(Item({7, 7, 7}, kList4ItemSize));
    shown->body.taList.RemoveNodes();
    shown->body.taList.AddTail(Item({9, 9}, kTAListItemSize));

    auto update = std::make_unique<DeviceInfoUpdateSLK>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, &target, &update->body), 0);
    OverlayApplyAll(MODEL_SELKA, shown->body, false, target, *update);
    std::vector<int> set;
    for (int n = 0; n < DEVINFO_SECTION_COUNT; ++n)
        if (update->flags[n])
            set.push_back(n);
    // Section 8 is the one left out between 0 and 11, while 10 is set, unlike for the four models
    // above.
    EXPECT_EQ(set, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11}));
    ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToSLK, &target, update.get()), 0);

    auto got = std::make_unique<DeviceInfoSLK>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, &target, got.get()), 0);
    EXPECT_EQ(got->display[6515], 0x33);
    // The T&A section ends up mixed: its value comes from the shown reader, 0x33, and its list
    // from the target, {50, 51}.
    EXPECT_EQ(got->nTAValue752, 0x33u);
    EXPECT_EQ(Values(got->list4, kList4ItemSize), (std::vector<uint32_t>{40, 41, 42}));
    EXPECT_EQ(Values(got->taList, kTAListItemSize), (std::vector<uint32_t>{50, 51})) << "its own fifth list";
}

} // namespace
