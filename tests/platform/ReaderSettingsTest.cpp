// What the simulated readers hold of the template format and the encryption
// setting, the users they hold, and the users' templates on the server: the
// stand-in libraries' operations over a fresh store.

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;
using ostrel::store::kInvalidParam;

namespace {

// Exercises the reader operations of the Fleet, Bastion and Roster libraries through OSTREL_CALL,
// with the simulator standing in for the hardware. The usual path is to seed a device, write a
// record to it, read the record back and compare, then repeat the call on a reader of another
// model and expect kInvalidParam. Lock and connection state is switched through the sim functions
// and changes the codes that the same calls return. Template and administrator records skip the
// readers: they go to the store through linked lists, and the tests read them back into the list
// inherited from the fixture.
struct ReaderSettings : ManagerLibraries {
    // Seeds the reader in the store and returns an item that carries just its id and model, with
    // the other fields zero. An item built by hand without this step names a reader the store does
    // not know, as ghost does in the locked-reader test.
    DeviceListItem Device(uint32_t id, uint32_t model, const char* name = "reader")
    {
        SeedDevice(id, model, name);
        DeviceListItem device{};
        device.nDeviceID = id;
        device.nModel = model;
        return device;
    }
};

TEST_F(ReaderSettings, MatchingOptionsOfEachNewerModelRoundTripThroughItsOwnOperations)
{
    using Op = int (*)(DeviceListItem*, void*, MatchingOptionInfo*);
    // One row per model, pairing its read and its write operation. OSTREL_CALL takes the operation
    // by name, so each is wrapped in a lambda; the lambdas capture nothing, which is what lets
    // them convert to the plain function pointer type Op.
    struct Model {
        uint32_t model;
        Op select;
        Op update;
    };
    const Model models[] = {
        {MODEL_KAVIO, [](DeviceListItem* d, void* o, MatchingOptionInfo* m) { return OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, d, o, m); },
         [](DeviceListItem* d, void* o, MatchingOptionInfo* m) { return OSTREL_CALL(Fleet, UpdateOPModeInfoToKVO, d, o, m); }},
        {MODEL_TARVO, [](DeviceListItem* d, void* o, MatchingOptionInfo* m) { return OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, d, o, m); },
         [](DeviceListItem* d, void* o, MatchingOptionInfo* m) { return OSTREL_CALL(Fleet, UpdateOPModeInfoToTRV, d, o, m); }},
        {MODEL_LUNET, [](DeviceListItem* d, void* o, MatchingOptionInfo* m) { return OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, d, o, m); },
         [](DeviceListItem* d, void* o, MatchingOptionInfo* m) { return OSTREL_CALL(Fleet, UpdateOPModeInfoToLNT, d, o, m); }},
    };
    DeviceListItem orvex = Device(900, MODEL_ORVEX);
    uint32_t id = 100;
    for (const Model& m : models) {
        SCOPED_TRACE(m.model);
        // The id is raised before use, so the three readers become 101, 102 and 103, apart from
        // the Orvex at 900 and the Kavio at 200.
        DeviceListItem device = Device(++id, m.model);
        MatchingOptionInfo option;
        // Filled with a non-zero pattern so that the zeros expected below can only have been
        // written by the select call.
        std::memset(&option, 0xAB, sizeof option);
        ASSERT_EQ(m.select(&device, nullptr, &option), 0);
        EXPECT_EQ(option.nTemplateFormat, 0); // out of the factory: the system's own format
        EXPECT_EQ(option.bServerMatching, 0);

        option.nTemplateFormat = 2;
        // A byte reached by its offset and not through a named field: the whole block has to
        // survive the round trip, not just the template format.
        reinterpret_cast<uint8_t*>(&option)[20] = 6;
        ASSERT_EQ(m.update(&device, nullptr, &option), 0);
        // Starts zeroed and so differs from what was sent; the comparison of all bytes passes only
        // if the select fills in the stored block.
        MatchingOptionInfo back{};
        ASSERT_EQ(m.select(&device, nullptr, &back), 0);
        EXPECT_EQ(std::memcmp(&back, &option, sizeof back), 0);

        // Another model's reader.
        EXPECT_EQ(m.select(&orvex, nullptr, &back), kInvalidParam);
        EXPECT_EQ(m.update(&orvex, nullptr, &option), kInvalidParam);
    }
    // The Kavio keeps its own codes: security level Normal.
    DeviceListItem kavio = Device(200, MODEL_KAVIO);
    MatchingOptionInfo option{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, &kavio, nullptr, &option), 0);
    int32_t level;
    // Copies the field's first four bytes into a signed integer, so the check does not depend on
    // the type the field is declared with.
    std::memcpy(&level, &option.nSecurityLevel, sizeof level);
    EXPECT_EQ(level, 1680);
}

TEST_F(ReaderSettings, WholeDeviceRecordWritesOnlyTheFlaggedSections)
{
    DeviceListItem rundo = Device(300, MODEL_RUNDO);
    auto update = std::make_unique<DeviceInfoUpdate>();
    // Template format and nTAMode are filled in but their sections are not flagged, so both must
    // still read as 0 afterwards. Only the wiegand and display sections may reach the reader.
    update->body.SetTemplateFormat(1);
    update->body.wiegand[0] = 26;
    // A high index shows that the section is carried at least as far as its 2800th element, not
    // just at its start.
    update->body.display[2799] = 9;
    update->body.nTAMode = 3;
    update->flags[DEVINFO_WIEGAND] = 1;
    update->flags[DEVINFO_DISPLAY] = 1;
    ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, &rundo, update.get()), 0);

    auto info = std::make_unique<DeviceInfo>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &rundo, info.get()), 0);
    EXPECT_EQ(info->wiegand[0], 26);
    EXPECT_EQ(info->display[2799], 9);
    EXPECT_EQ(info->TemplateFormat(), 0) << "an unflagged section was written";
    EXPECT_EQ(info->nTAMode, 0u);

    // The fingerprint flag alone sends the operation-mode block, nothing else.
    auto fingerprint = std::make_unique<DeviceInfoUpdate>();
    // The wiegand section of this second update was never filled in. The 26 read back further down
    // is therefore the value of the first update, kept because the wiegand flag is not set here.
    fingerprint->body.SetTemplateFormat(2);
    fingerprint->flags[DEVINFO_FINGERPRINT] = 1;
    ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, &rundo, fingerprint.get()), 0);
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &rundo, info.get()), 0);
    EXPECT_EQ(info->TemplateFormat(), 2);
    EXPECT_EQ(info->wiegand[0], 26);

    // The Selka record with its longer display section; neither model takes the other's operations.
    DeviceListItem selka = Device(301, MODEL_SELKA);
    auto slk = std::make_unique<DeviceInfoUpdateSLK>();
    // This index lies far beyond the 2799 used for the other record, so a transfer cut to the
    // shorter display length would lose the 7.
    slk->body.display[6515] = 7;
    slk->flags[DEVINFO_DISPLAY] = 1;
    ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToSLK, &selka, slk.get()), 0);
    auto slkInfo = std::make_unique<DeviceInfoSLK>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, &selka, slkInfo.get()), 0);
    EXPECT_EQ(slkInfo->display[6515], 7);
    EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, &selka, info.get()), kInvalidParam);
    DeviceListItem kavio = Device(302, MODEL_KAVIO);
    EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, &kavio, slkInfo.get()), kInvalidParam);
}

// A terminal keeps its flag and the key check block of the key it was given,
// never the key itself.
TEST_F(ReaderSettings, KavioReportsTheCheckBlockOfItsKeyAndKeepsNoKey)
{
    DeviceListItem kavio = Device(400, MODEL_KAVIO);
    DeviceEncryptionConfig config;
    // Leaves the flag non-zero beforehand, so reading 0 proves that the call itself reports
    // encryption as off.
    std::memset(&config, 0x77, sizeof config);
    ASSERT_EQ(OSTREL_CALL(Bastion, GetEncryptionConfigFromDevice, &kavio, &config), 0);
    EXPECT_EQ(config.bEncryption, 0);

    std::array<unsigned char, 32> key;
    // Gives 32 different bytes, 0xC0 up to 0xDF, a run distinctive enough to be searched for in
    // the stored sections later.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(0xC0 + i);
    DeviceEncryptionConfig write{};
    write.bEncryption = 1;
    std::memcpy(write.key, key.data(), key.size());
    ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptionConfigToDevice, &kavio, &write), 0);

    std::array<unsigned char, 32> block{};
    // Computes the expected check block from the same key with the library's own operation, so no
    // fixed bytes are needed here.
    ASSERT_EQ(OSTREL_CALL(Bastion, GetEncryptBuffer, key.data(), block.data(), 32), 0);
    ASSERT_EQ(OSTREL_CALL(Bastion, GetEncryptionConfigFromDevice, &kavio, &config), 0);
    EXPECT_EQ(config.bEncryption, 1);
    EXPECT_EQ(std::memcmp(config.key, block.data(), 32), 0);

    const int stored = ostrel::store::WithDb([&](SQLite::Database& db) {
        // Looks for the 32 key bytes anywhere inside a stored section, not just at its start.
        // COUNT yields one row even when nothing matches, so the column can be read straight after
        // the single step.
        SQLite::Statement query(db, "SELECT COUNT(*) FROM sim_reader_section WHERE instr(data, ?) > 0");
        query.bind(1, key.data(), 32);
        query.executeStep();
        return query.getColumn(0).getInt();
    });
    EXPECT_EQ(stored, 0) << "the key is in the store";

    DeviceListItem tarvo = Device(401, MODEL_TARVO);
    EXPECT_EQ(OSTREL_CALL(Bastion, GetEncryptionConfigFromDevice, &tarvo, &config), kInvalidParam);
    EXPECT_EQ(OSTREL_CALL(Bastion, SetEncryptionConfigToDevice, &tarvo, &write), kInvalidParam);
}

TEST_F(ReaderSettings, LockedDisconnectedAndUnknownReadersAnswerWithTheirCodes)
{
    DeviceListItem kavio = Device(500, MODEL_KAVIO);
    // Never seeded: it has an id but no row in the store, which gives -401 in place of a lock or
    // connection code.
    DeviceListItem ghost{};
    ghost.nDeviceID = 501;
    DeviceEncryptionConfig config{};
    MatchingOptionInfo option{};

    ASSERT_EQ(sim::SetLocked(500, true), 0);
    EXPECT_EQ(OSTREL_CALL(Bastion, GetEncryptionConfigFromDevice, &kavio, &config), -313);
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, &kavio, nullptr, &option), -313);
    // The lock is lifted before the reader is disconnected, so that -201 below has the lost
    // connection as its only cause.
    ASSERT_EQ(sim::SetLocked(500, false), 0);
    ASSERT_EQ(sim::SetConnected(500, false), 0);
    EXPECT_EQ(OSTREL_CALL(Bastion, SetEncryptionConfigToDevice, &kavio, &config), -201);
    EXPECT_EQ(OSTREL_CALL(Fleet, DeleteUserAllToDevice, &kavio), -201);
    EXPECT_EQ(OSTREL_CALL(Fleet, DeleteUserAllToDevice, &ghost), -401);
}

TEST_F(ReaderSettings, DeletingAllUsersEmptiesThatReaderOnly)
{
    DeviceListItem first = Device(600, MODEL_KAVIO);
    // Only the seeding matters here, so the returned item is dropped. User 1 is put on both
    // readers, which would expose a delete that goes by user number and not by reader.
    Device(601, MODEL_KAVIO);
    for (uint32_t user : {1u, 2u, 3u})
        ASSERT_EQ(sim::PutReaderUser(600, user), 0);
    ASSERT_EQ(sim::PutReaderUser(601, 1), 0);
    ASSERT_EQ(OSTREL_CALL(Fleet, DeleteUserAllToDevice, &first), 0);
    EXPECT_TRUE(sim::ReaderUsers(600).empty());
    EXPECT_EQ(sim::ReaderUsers(601), std::vector<uint32_t>{1});
}

// Builds a template record with the user's number in nReserved, which is where a write for every
// user finds its owner. The checksum is taken over the template bytes and so has to follow the
// memset.
UserFingerPrintInfo Template(uint32_t user, int finger, int number, unsigned char fill)
{
    UserFingerPrintInfo record{};
    record.nReserved = static_cast<int32_t>(user);
    record.nFinger = finger;
    record.nTemplateNo = number;
    std::memset(record.bTemplate, fill, sizeof record.bTemplate);
    record.nChecksum = TemplateChecksum(record.bTemplate);
    record.nSecurityLevel = 263;
    return record;
}

// "f<finger>.<number>=<first byte>" of every stored template, by user.
std::string Stored(CObLinkedList& list)
{
    list.RemoveAll();
    EXPECT_GE(OSTREL_CALL(Roster, SelectUserFingerPrintInfo, 0, &list), 0);
    std::string text;
    for (const UserFingerPrintInfo* t : list.Items<UserFingerPrintInfo>())
        text += std::to_string(t->nReserved) + ":f" + std::to_string(t->nFinger) + "." +
                std::to_string(t->nTemplateNo) + "=" + std::to_string(t->bTemplate[0]) + " ";
    list.RemoveAll();
    return text;
}

// UpdateUserFingerPrintInfo of the records for the user (0: every user).
int Write(int user, std::initializer_list<UserFingerPrintInfo> records)
{
    CObLinkedList write;
    for (const UserFingerPrintInfo& record : records)
        AddRecordCopy(write, record);
    return OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, user, &write);
}

TEST_F(ReaderSettings, TemplatesAreStoredPerUserWholeOrForEveryUserAllOrNothing)
{
    SeedUser(10, "1001", "Ann", 0);
    SeedUser(11, "1002", "Bo", 0);
    // The records name user 0, yet they are stored under 10: in a write for one user the argument
    // decides the owner, not the record.
    ASSERT_EQ(Write(10, {Template(0, 1, 0, 5), Template(0, 1, 1, 6)}), 0);
    ASSERT_EQ(Write(11, {Template(0, 3, 0, 7)}), 0);
    EXPECT_EQ(Stored(list), "10:f1.0=5 10:f1.1=6 11:f3.0=7 ");

    // One user's list is the whole of that user's templates.
    ASSERT_EQ(Write(10, {Template(0, 2, 0, 8)}), 0);
    EXPECT_EQ(Stored(list), "10:f2.0=8 11:f3.0=7 ");

    // Every user: each record for the user it names; all or nothing.
    EXPECT_LT(Write(0, {Template(10, 2, 0, 9), Template(77, 1, 0, 9)}), 0); // 77: no such user
    EXPECT_EQ(Stored(list), "10:f2.0=8 11:f3.0=7 ");
    // User 10 is not in this list and keeps its template, so a list for every user that has
    // records leaves the users it does not name alone.
    ASSERT_EQ(Write(0, {Template(11, 3, 0, 4)}), 0);
    EXPECT_EQ(Stored(list), "10:f2.0=8 11:f3.0=4 ");

    // An empty list for every user removes every template.
    ASSERT_EQ(Write(0, {}), 0);
    EXPECT_EQ(Stored(list), "");
}

TEST_F(ReaderSettings, AdministratorOptionWrittenIsReadBackReplacingTheOldValue)
{
    // The longer value goes first on purpose: if the second write replaced only its own single
    // character, "1123abcd" would be read back and not "1".
    for (const char* value : {"0123abcd", "1"}) {
        AdminOptionInfo option{};
        option.nType = ADMIN_OPTION_DATA_KEY;
        std::strcpy(option.szValue, value);
        ASSERT_EQ(OSTREL_CALL(Bastion, UpdateAdminOption, &option), 0);
    }
    ASSERT_GE(OSTREL_CALL(Bastion, SelectAdminOption, &list), 0);
    int found = 0;
    // The list may hold options of other types, so only the matching type is counted. Exactly one
    // hit means the second write replaced the row and did not add another.
    for (const AdminOptionInfo* option : list.Items<AdminOptionInfo>())
        if (option->nType == ADMIN_OPTION_DATA_KEY) {
            ++found;
            EXPECT_STREQ(option->szValue, "1");
        }
    EXPECT_EQ(found, 1);
}

} // namespace
