// The sections of the readers configured one page at a time, as the device
// library keeps them on the simulated readers: each model has its own, what a
// write gives is what the next read gives back, and a model without the
// section, or a record it does not keep, is refused without a write.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;
using ostrel::store::kInvalidParam;

namespace {

// Device() seeds the reader in the store before it returns the list item that names it, so id and
// model agree on both sides. The item's other fields stay zero.
struct PageSections : ManagerLibraries {
    DeviceListItem Device(uint32_t id, uint32_t model)
    {
        SeedDevice(id, model, "reader");
        DeviceListItem device{};
        device.nDeviceID = id;
        device.nModel = model;
        return device;
    }
};

// Byte i is seed + 7 * i, cut to eight bits: seed 1 gives 1, 8, 15 and, at i = 37, 260 - 256 = 4.
// As 7 is odd, no value repeats within 256 bytes, so shifted or shortened records show up. Two
// different seeds differ at every position, so an old record cannot pass for a new one.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// Includes models that lack a given section, so the loops below meet refusals as well as round
// trips.
constexpr uint32_t kModels[] = {MODEL_KAVIO, MODEL_LUNET, MODEL_TARVO, MODEL_VIMRA, MODEL_ULVAN, MODEL_ORVEX};

// The operation-mode record of each model through its own pair: its width is the model's.
int OPMode(uint32_t model, bool write, DeviceListItem* d, void* first, void* second)
{
    // A null first or second leaves that record out of the call: a read does not fetch it and a
    // write does not touch it. The tests below rely on this to handle the two records separately.
    auto* matching = static_cast<MatchingOptionInfo*>(second);
    switch (model) {
    case MODEL_KAVIO:
        return write ? OSTREL_CALL(Fleet, UpdateOPModeInfoToKVO, d, first, matching)
                     : OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, d, first, matching);
    case MODEL_LUNET:
        return write ? OSTREL_CALL(Fleet, UpdateOPModeInfoToLNT, d, first, matching)
                     : OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, d, first, matching);
    case MODEL_TARVO:
        return write ? OSTREL_CALL(Fleet, UpdateOPModeInfoToTRV, d, first, matching)
                     : OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, d, first, matching);
    case MODEL_VIMRA: {
        // The Vimra's second record is of another type, so the caller must size its buffer by
        // model before passing it here as void*.
        auto* face = static_cast<FaceMatchingOption*>(second);
        return write ? OSTREL_CALL(Fleet, UpdateOPModeInfoToVMR, d, first, face)
                     : OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, d, first, face);
    }
    case MODEL_ULVAN:
        // The Ulvan has no typed second record; a write that passes one is expected to be refused.
        return write ? OSTREL_CALL(Fleet, UpdateOPModeInfoToULV, d, first, second)
                     : OSTREL_CALL(Fleet, SelectOPModeInfoFromULV, d, first, second);
    // Not 0, so a model without a pair fails any check for success.
    default: return 1;
    }
}

TEST_F(PageSections, EachSectionRoundTripsOnTheModelsThatKeepIt)
{
    // One section per row: its records' widths and the models that keep it.
    using Call = std::function<int(DeviceListItem*, bool write, std::vector<std::vector<uint8_t>>& records)>;
    // The same call serves reading and writing. It gets one byte buffer for each entry in sizes,
    // in that order, so the casts in a row must follow its list of sizes.
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        std::vector<uint32_t> models;
        Call call;
    };
    const Case cases[] = {
        {"camera", {sizeof(FaceConfig), sizeof(CameraEventTable)}, {MODEL_LUNET, MODEL_TARVO, MODEL_VIMRA, MODEL_ULVAN},
         [](DeviceListItem* d, bool write, auto& r) {
             auto* config = reinterpret_cast<FaceConfig*>(r[0].data());
             auto* events = reinterpret_cast<CameraEventTable*>(r[1].data());
             return write ? OSTREL_CALL(Fleet, UpdateFaceConfigToDevice, d, config, events)
                          : OSTREL_CALL(Fleet, SelectFaceConfigFromDevice, d, config, events);
         }},
        {"interphone", {sizeof(InterphoneConfig)}, {MODEL_LUNET, MODEL_VIMRA},
         [](DeviceListItem* d, bool write, auto& r) {
             auto* config = reinterpret_cast<InterphoneConfig*>(r[0].data());
             // The null leaves the videophone record out, which is why the Lunet can answer this
             // call as well as the Vimra.
             return write ? OSTREL_CALL(Fleet, UpdateInterphoneConfigToDevice, d, config, nullptr)
                          : OSTREL_CALL(Fleet, SelectInterphoneConfigFromDevice, d, config, nullptr);
         }},
        {"videophone", {sizeof(InterphoneConfig), sizeof(VideophoneConfig)}, {MODEL_VIMRA},
         [](DeviceListItem* d, bool write, auto& r) {
             auto* config = reinterpret_cast<InterphoneConfig*>(r[0].data());
             auto* video = reinterpret_cast<VideophoneConfig*>(r[1].data());
             // Asking for both records narrows the section to the Vimra: the Lunet keeps the
             // interphone record but must refuse the pair.
             return write ? OSTREL_CALL(Fleet, UpdateInterphoneConfigToDevice, d, config, video)
                          : OSTREL_CALL(Fleet, SelectInterphoneConfigFromDevice, d, config, video);
         }},
        {"display", {sizeof(ResourceConfig)}, {MODEL_KAVIO, MODEL_LUNET, MODEL_TARVO, MODEL_VIMRA, MODEL_ULVAN},
         [](DeviceListItem* d, bool write, auto& r) {
             auto* config = reinterpret_cast<ResourceConfig*>(r[0].data());
             // The nulls mean that only the settings are written. The first of these places takes
             // the path of a resource file, which RefusalsWriteNothing uses.
             return write ? OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, d, config, nullptr, nullptr, nullptr)
                          : OSTREL_CALL(Fleet, SelectResourceConfigFromDevice, d, config);
         }},
    };
    // Counts up for every section and model, giving 24 readers, 301 to 324. A reader of its own is
    // what lets each pair find factory values, untouched by an earlier row's write.
    uint32_t id = 300;
    for (const Case& c : cases) {
        for (uint32_t model : kModels) {
            SCOPED_TRACE(std::string(c.name) + " of model " + std::to_string(model));
            DeviceListItem device = Device(++id, model);
            std::vector<std::vector<uint8_t>> records;
            // Filled with 0xEE, so a read that returns 0 without filling the buffer cannot pass
            // for a record of zeros.
            for (size_t size : c.sizes)
                records.push_back(std::vector<uint8_t>(size, 0xEE));
            const bool keeps = std::find(c.models.begin(), c.models.end(), model) != c.models.end();
            // A model without the section must refuse both directions, or a write could seem to
            // succeed and be lost.
            if (!keeps) {
                EXPECT_EQ(c.call(&device, false, records), kInvalidParam);
                EXPECT_EQ(c.call(&device, true, records), kInvalidParam);
                continue;
            }
            ASSERT_EQ(c.call(&device, false, records), 0);
            // Out of the factory all zero, but the Kavio's display settings,
            // which come in its own codes (English: 1221).
            if (std::string(c.name) == "display" && model == MODEL_KAVIO) {
                int32_t language = 0;
                // The language is taken from the record's first four bytes; memcpy avoids reading
                // a byte buffer through an int pointer.
                std::memcpy(&language, records[0].data(), sizeof language);
                EXPECT_EQ(language, 1221);
            } else {
                for (const auto& record : records)
                    EXPECT_EQ(record, std::vector<uint8_t>(record.size(), 0)) << "out of the factory: all zero";
            }
            std::vector<std::vector<uint8_t>> written;
            // The seed is the id cut to eight bits, so reader 301 writes a pattern starting at 45
            // and the next reader one starting at 46.
            for (size_t size : c.sizes)
                written.push_back(Pattern(size, static_cast<uint8_t>(id)));
            ASSERT_EQ(c.call(&device, true, written), 0);
            // records still holds the factory values here, so a read that changed nothing would
            // fail the comparison below.
            ASSERT_EQ(c.call(&device, false, records), 0);
            EXPECT_EQ(records, written);
        }
    }
}

TEST_F(PageSections, OperationModeRecordsAreReadAndWrittenEachOnItsOwn)
{
    uint32_t id = 400;
    for (uint32_t model : kModels) {
        // The Orvex has no pair in OPMode, whose default would fail the checks here; its refusal
        // is tested after the loop.
        if (model == MODEL_ORVEX)
            continue;
        SCOPED_TRACE(model);
        DeviceListItem device = Device(++id, model);
        // 0 stands for no second record, and the branches below turn on it.
        const size_t secondSize = model == MODEL_VIMRA ? sizeof(FaceMatchingOption)
                                  : model == MODEL_ULVAN ? 0
                                                         : sizeof(MatchingOptionInfo);
        std::vector<uint8_t> first = Pattern(OPModeInfoSize(model), 1);
        // The Ulvan still gets a buffer, 48 bytes, because the refused write further down needs a
        // second pointer that is not null.
        std::vector<uint8_t> second(secondSize ? secondSize : 48, 0);
        // Reads the second record alone, to have its factory state for comparison. For the Ulvan
        // both pointers are null, and the call must still succeed.
        ASSERT_EQ(OPMode(model, false, &device, nullptr, secondSize ? second.data() : nullptr), 0);
        const std::vector<uint8_t> secondBefore = second;

        // The first record alone: the second stays as it was.
        ASSERT_EQ(OPMode(model, true, &device, first.data(), nullptr), 0);
        // Eight bytes longer than the record and filled with 0xCC, so a read that runs past the
        // model's width overwrites the marker right after it.
        std::vector<uint8_t> back(first.size() + 8, 0xCC);
        ASSERT_EQ(OPMode(model, false, &device, back.data(), nullptr), 0);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), back.begin()));
        EXPECT_EQ(back[first.size()], 0xCC) << "no byte beyond the model's record";
        if (secondSize) {
            // Starts as 0xCC, so the match with the earlier state must come from this read.
            std::vector<uint8_t> secondBack(secondSize, 0xCC);
            ASSERT_EQ(OPMode(model, false, &device, nullptr, secondBack.data()), 0);
            EXPECT_EQ(secondBack, secondBefore);
            // The second alone: the first stays.
            const std::vector<uint8_t> newSecond = Pattern(secondSize, 9);
            // OPMode takes pointers to non-const data, so a copy is passed and newSecond stays
            // constant for the comparison.
            std::vector<uint8_t> writing = newSecond;
            ASSERT_EQ(OPMode(model, true, &device, nullptr, writing.data()), 0);
            // Fetches both records in one call, which also shows that a joint read agrees with the
            // separate ones.
            ASSERT_EQ(OPMode(model, false, &device, back.data(), secondBack.data()), 0);
            EXPECT_EQ(secondBack, newSecond);
            EXPECT_TRUE(std::equal(first.begin(), first.end(), back.begin()));
        } else {
            // The Ulvan keeps no second record: the write is refused whole.
            std::vector<uint8_t> other = Pattern(first.size(), 5);
            EXPECT_EQ(OPMode(model, true, &device, other.data(), second.data()), kInvalidParam);
            ASSERT_EQ(OPMode(model, false, &device, back.data(), nullptr), 0);
            EXPECT_TRUE(std::equal(first.begin(), first.end(), back.begin())) << "nothing written";
        }
    }
    DeviceListItem orvex = Device(499, MODEL_ORVEX);
    std::vector<uint8_t> any(128);
    // Sends the Tarvo's own call to an Orvex reader: the library has to go by the reader's model,
    // not by which function was called.
    EXPECT_EQ(OPMode(MODEL_TARVO, false, &orvex, any.data(), nullptr), kInvalidParam);
}

TEST_F(PageSections, TAKeysAreTheModeAndExactlyTheKeysWritten)
{
    DeviceListItem tarvo = Device(501, MODEL_TARVO);
    DeviceListItem orvex = Device(502, MODEL_ORVEX);
    // Starts at -1, so the 0 expected below has to come from the reader.
    int32_t mode = -1;
    CObLinkedList factory;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectTAEventConfigFromDevice, &tarvo, &mode, &factory), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(factory.GetCount(), 4) << "the four keys out of the factory";

    CObLinkedList keys;

    for (int32_t key : {1, 2, 3}) {
        TAEventConfig entry{};
        entry.nDeviceID = 999; // the library puts the reader's own
        entry.nKeyCode = key;
        // Event types 11 to 13 differ from key codes 1 to 3, so mixing up the two fields would
        // show.
        entry.nEventType = 10 + key;
        std::snprintf(entry.szCaption, sizeof entry.szCaption, "Key %d", key);
        // entry ends with each turn of the loop, so the list must hold a copy and not a pointer to
        // it.
        ASSERT_TRUE(AddRecordCopy(keys, entry));
    }
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfigToDevice, &tarvo, 3, &keys), 0);
    // Each successful read gets a fresh list, so its count and contents come from that read alone.
    CObLinkedList back;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectTAEventConfigFromDevice, &tarvo, &mode, &back), 0);
    EXPECT_EQ(mode, 3);
    std::vector<std::string> read;
    for (const TAEventConfig* entry : back.Items<TAEventConfig>()) {
        // The 999 put into each entry above must have been replaced by the id of the reader
        // written to.
        EXPECT_EQ(entry->nDeviceID, 501u);
        read.push_back(std::string(entry->szCaption) + "=" + std::to_string(entry->nEventType));
    }
    // Three entries in the order written: none of the four factory keys is left over.
    EXPECT_EQ(read, (std::vector<std::string>{"Key 1=11", "Key 2=12", "Key 3=13"}));

    // Fewer keys replace the old ones; another model has no such section.
    CObLinkedList none;
    // An empty list is a valid write: it removes every key and still sets the mode.
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfigToDevice, &tarvo, 1, &none), 0);
    CObLinkedList after;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectTAEventConfigFromDevice, &tarvo, &mode, &after), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(after.GetCount(), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectTAEventConfigFromDevice, &orvex, &mode, &after), kInvalidParam);
}

TEST_F(PageSections, RefusalsWriteNothing)
{
    DeviceListItem vimra = Device(601, MODEL_VIMRA);
    ResourceConfig config{};
    // No byte is zero, so these settings differ everywhere from both the factory state and the
    // zeroed record of the refused write.
    std::memset(&config, 0x11, sizeof config);
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, &vimra, &config, nullptr, nullptr, nullptr), 0);
    ResourceConfig other{};
    char file[260] = "/tmp/lang.res";
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, &vimra, &other, file, nullptr, nullptr), kInvalidParam)
        << "a resource file that cannot be opened";
    // Reads back into the zeroed record that was refused, so a match with config means the earlier
    // write is still stored and was really read.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectResourceConfigFromDevice, &vimra, &other), 0);
    EXPECT_EQ(std::memcmp(&other, &config, sizeof config), 0);

    // A locked reader, and an injected failure, answer with their codes.
    ASSERT_EQ(sim::SetLocked(601, true), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectResourceConfigFromDevice, &vimra, &other), -313);
    // Unlocked again first, so that the next call meets the injected failure and not the lock.
    ASSERT_EQ(sim::SetLocked(601, false), 0);
    // The failure is set up by the name of the call before it is made, and the call must hand back
    // the given code unchanged.
    sim::FailNext("UpdateFaceConfigToDevice", -201);
    FaceConfig face{};
    CameraEventTable events{};
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateFaceConfigToDevice, &vimra, &face, &events), -201);
}

TEST_F(PageSections, TheInterphoneOptionAndTheCardConfigurationStandBesideTheOperationMode)
{
    // The interphone option: Kavio and Tarvo keep it, others have none.
    struct Option {
        uint32_t model;
        bool keeps;
    };
    uint32_t id = 700;
    for (const Option& c : {Option{MODEL_KAVIO, true}, Option{MODEL_TARVO, true}, Option{MODEL_VIMRA, false},
                            Option{MODEL_ULVAN, false}}) {
        SCOPED_TRACE(c.model);
        DeviceListItem device = Device(++id, c.model);
        // 7 is not a value the reader should give, so the 0 expected after the read shows that the
        // option was filled in.
        uint8_t option = 7;
        if (!c.keeps) {
            EXPECT_EQ(OSTREL_CALL(Fleet, GetInterphoneOptionFromDevice, &device, &option), kInvalidParam);
            EXPECT_EQ(OSTREL_CALL(Fleet, SetInterphoneOptionToDevice, &device, 1), kInvalidParam);
            continue;
        }
        ASSERT_EQ(OSTREL_CALL(Fleet, GetInterphoneOptionFromDevice, &device, &option), 0);
        EXPECT_EQ(option, 0) << "not used out of the factory";
        ASSERT_EQ(OSTREL_CALL(Fleet, SetInterphoneOptionToDevice, &device, 1), 0);
        // Only 0 and 1 are accepted here. The read that follows must still give 1, so the refused
        // value was not stored.
        EXPECT_EQ(OSTREL_CALL(Fleet, SetInterphoneOptionToDevice, &device, 2), kInvalidParam);
        ASSERT_EQ(OSTREL_CALL(Fleet, GetInterphoneOptionFromDevice, &device, &option), 0);
        EXPECT_EQ(option, 1);
    }

    // The card configuration of a Mifare Tarvo, Vimra and Ulvan: what the
    // layout dialog writes, the next read gives back; an operation-mode write
    // leaves it and the interphone option as they were. A reader without a
    // card module has none.
    for (uint32_t model : {MODEL_TARVO, MODEL_VIMRA, MODEL_ULVAN}) {
        SCOPED_TRACE(model);
        // The ids go on from 704 and each model takes two, a reader with a card module and one
        // without: 705 and 706 for the Tarvo, then 707 and 708.
        const uint32_t mifare = ++id;
        // Seeded directly because Device() does not pass the last argument, and a reader seeded
        // without it has no card configuration, as the end of the loop shows.
        SeedDevice(mifare, model, "reader", 0, false, "X-M");
        DeviceListItem device{};
        device.nDeviceID = mifare;
        device.nModel = model;
        MifareConfig config{};
        ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, &device, &config), 0);
        // Two fields are changed in the configuration just read, so the rest goes back as the
        // reader gave it.
        config.nOptionFlag = 1;
        config.layout.nCisBlock = 12;
        ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareConfigToDevice, &device, &config), 0);
        // Of these three models only the Tarvo keeps the interphone option.
        if (model == MODEL_TARVO)
            ASSERT_EQ(OSTREL_CALL(Fleet, SetInterphoneOptionToDevice, &device, 1), 0);
        std::vector<uint8_t> record = Pattern(OPModeInfoSize(model), 3);
        // This write has to stand between writing the card configuration and reading it back;
        // otherwise the checks below would not show that the sections are kept apart.
        ASSERT_EQ(OPMode(model, true, &device, record.data(), nullptr), 0);
        MifareConfig back{};
        ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, &device, &back), 0);
        // Compares the whole structure, so fields the test never set must survive too.
        EXPECT_EQ(std::memcmp(&back, &config, sizeof config), 0);
        if (model == MODEL_TARVO) {
            uint8_t option = 0;
            ASSERT_EQ(OSTREL_CALL(Fleet, GetInterphoneOptionFromDevice, &device, &option), 0);
            EXPECT_EQ(option, 1);
        }
        // Same model, but without a card module: the model could keep the section and this reader
        // cannot, which is answered with -303.
        DeviceListItem plain = Device(++id, model);
        EXPECT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, &plain, &back), -303);
    }
}

} // namespace
