// Locking a simulated reader, its lock password and the challenge of a
// forgotten password; the devices without T&A keys: the stand-in libraries'
// operations over a fresh store.

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/core/LockKey.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/TimecardOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"
#include "tests/support/TempDir.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

struct ReaderLock : ManagerLibraries {
    // Seeds the device and returns the matching item, so the row and the item cannot disagree on
    // id or model. Each id may be used once in a test.
    DeviceListItem Device(uint32_t id, uint32_t model)
    {
        SeedDevice(id, model, "reader");
        DeviceListItem device{};
        device.nDeviceID = id;
        device.nModel = model;
        return device;
    }
    // The result of MakeLockKey is dereferenced without a check, so the password has to be one
    // that gives a key for the model.
    LockKey Key(uint32_t model, const char* password) { return *MakeLockKey(model, password); }

    // Opening with "wb" cuts an existing file to nothing first, so writing 31 bytes over a file of
    // 32 leaves exactly 31.
    void WriteFile(const std::string& path, const uint8_t* data, size_t size)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite(data, 1, size, file), size);
        std::fclose(file);
    }
    // A file that cannot be opened reads as an empty string, the same as a file with no bytes.
    std::string ReadFile(const std::string& path)
    {
        std::string bytes;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[64];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                bytes.append(buffer, n);
            std::fclose(file);
        }
        return bytes;
    }
    TempDir folder;
};

TEST_F(ReaderLock, LockedReaderRefusesEverythingUntilItsOwnKeyUnlocksIt)
{
    // An empty password stands for a reader whose key was never set: no row is stored for it, and
    // the key made from the empty password has to unlock it.
    struct Case {
        uint32_t model;
        const char* password;
    };
    const Case cases[] = {
        {MODEL_KAVIO, "a password of twenty"},
        {MODEL_ORVEX, "abc"},
        {MODEL_TARVO, ""},
        {MODEL_RUNDO, ""},
    };
    // Raised before each use, so the four readers get 11 to 14, clear of the 30 and 31 used
    // further down.
    uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        DeviceListItem reader = Device(++id, c.model);
        const LockKey key = Key(c.model, c.password);
        if (*c.password) {
            // The reader's key was set from the password earlier.
            int set = ostrel::store::WithDb([&](SQLite::Database& db) {
                SQLite::Statement insert(db, "INSERT INTO sim_reader_lock(device_id, lock_key) VALUES (?, ?)");
                insert.bind(1, static_cast<int64_t>(id));
                // The key is bound as a blob of 16 bytes.
                insert.bind(2, key.data(), 16);
                return insert.exec() == 1 ? 0 : -1;
            });
            ASSERT_EQ(set, 0);
        }
        ASSERT_EQ(OSTREL_CALL(Fleet, ExecuteDisableCommunicationToDevice, &reader), 0);
        EXPECT_EQ(sim::IsLocked(id), 1);
        EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, &reader), DEVICE_STATUS_LOCKED);
        ReaderInfo info{};
        EXPECT_EQ(OSTREL_CALL(Fleet, GetReaderInfoFromDevice, &reader, &info), DEVICE_STATUS_LOCKED);

        // Differs from the right key by a single bit in its last byte, so a comparison that
        // stopped early would accept it.
        LockKey wrong = key;
        wrong[15] ^= 1;
        EXPECT_EQ(OSTREL_CALL(Fleet, ExecuteEnableCommunicationToDevice, &reader, wrong.data()), sim::kWrongLockKey);
        // A wrong key leaves the lock in place, and the right one is still taken on the next try.
        EXPECT_EQ(sim::IsLocked(id), 1);
        EXPECT_EQ(OSTREL_CALL(Fleet, ExecuteEnableCommunicationToDevice, &reader, key.data()), DEVICE_STATUS_CONNECTED);
        EXPECT_EQ(sim::IsLocked(id), 0);
        EXPECT_EQ(OSTREL_CALL(Fleet, GetReaderInfoFromDevice, &reader, &info), 0);
    }
    // A module has no lock of its own: nothing changes.
    DeviceListItem module = Device(30, MODEL_ZELK_IO);
    // The call reports success although nothing is locked, so a caller cannot conclude from 0 that
    // the device is now locked.
    EXPECT_EQ(OSTREL_CALL(Fleet, ExecuteDisableCommunicationToDevice, &module), 0);
    EXPECT_EQ(sim::IsLocked(30), 0);
    // A reader that does not answer is not locked.
    DeviceListItem away = Device(31, MODEL_KAVIO);
    ASSERT_EQ(sim::SetConnected(31, false), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, ExecuteDisableCommunicationToDevice, &away), sim::kReaderUnreachable);
}

TEST_F(ReaderLock, FirstGenerationReaderTakesANewPasswordOnlyWithItsOldOne)
{
    DeviceListItem orvex = Device(40, MODEL_ORVEX);
    const LockKey factory{};
    const LockKey first = Key(MODEL_ORVEX, "Secret");
    const LockKey second = Key(MODEL_ORVEX, "secret");
    // The old key comes first and the new one second; the change goes through only if the first
    // equals the key the reader holds.
    ASSERT_EQ(OSTREL_CALL(Fleet, ExecuteChangeLockPasswordORVXToDevice, &orvex, factory.data(), first.data()), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, ExecuteChangeLockPasswordORVXToDevice, &orvex, second.data(), factory.data()),
              sim::kWrongLockKey)
        << "the key is case-sensitive";
    LockKey stored{};
    ASSERT_EQ(sim::ReadLockKey(40, stored.data()), 0);
    // The refused change left the key from the first one in place.
    EXPECT_EQ(stored, first);

    // Locked: the change is refused; the new key unlocks, the factory key does not.
    ASSERT_EQ(OSTREL_CALL(Fleet, ExecuteDisableCommunicationToDevice, &orvex), 0);
    // The old key given here is the right one, so it is the lock that refuses the change. The new
    // key for this attempt is never stored, as the unlocking with first shows.
    EXPECT_EQ(OSTREL_CALL(Fleet, ExecuteChangeLockPasswordORVXToDevice, &orvex, first.data(), factory.data()),
              DEVICE_STATUS_LOCKED);
    EXPECT_EQ(OSTREL_CALL(Fleet, ExecuteEnableCommunicationToDevice, &orvex, factory.data()), sim::kWrongLockKey);
    EXPECT_GE(OSTREL_CALL(Fleet, ExecuteEnableCommunicationToDevice, &orvex, first.data()), 0);

    // Only the first generation takes the change.
    DeviceListItem kavio = Device(41, MODEL_KAVIO);
    // The model is refused as an invalid parameter, not as a wrong key.
    EXPECT_EQ(OSTREL_CALL(Fleet, ExecuteChangeLockPasswordORVXToDevice, &kavio, factory.data(), first.data()),
              ostrel::store::kInvalidParam);
}

TEST_F(ReaderLock, RightReplyToTheChallengeUnlocksAndRestoresTheDefaultPassword)
{
    DeviceListItem wenlo = Device(50, MODEL_WENLO);
    const LockKey factory{};
    const LockKey forgotten = Key(MODEL_WENLO, "forgotten");
    // This model takes the same change call as the Orvex; it gives the reader a key that the test
    // then treats as lost.
    ASSERT_EQ(OSTREL_CALL(Fleet, ExecuteChangeLockPasswordORVXToDevice, &wenlo, factory.data(), forgotten.data()), 0);
    ASSERT_EQ(OSTREL_CALL(Fleet, ExecuteDisableCommunicationToDevice, &wenlo), 0);

    // The locked reader still gives its challenge, into the file the console made.
    const std::string challengeFile = folder.File("orch000001");
    // The file has to exist before the challenge is asked for, as the last check of this test
    // shows. The empty string only supplies a valid pointer for a write of no bytes.
    WriteFile(challengeFile, reinterpret_cast<const uint8_t*>(""), 0);
    ASSERT_EQ(OSTREL_CALL(Fleet, GetChallengeCodeFromDevice, &wenlo, challengeFile.c_str()), 0);
    const std::string challenge = ReadFile(challengeFile);
    ASSERT_EQ(challenge.size(), 32u);

    // A wrong reply, and a file of another length, leave it locked.
    std::array<uint8_t, 32> reply{};
    const std::string replyFile = folder.File("reply.dat");
    WriteFile(replyFile, reply.data(), reply.size());
    EXPECT_EQ(OSTREL_CALL(Fleet, SetChallengeCodeToDevice, &wenlo, replyFile.c_str()), sim::kWrongLockKey);
    // Works out the right reply for device 50 from the challenge just read. The wrong reply before
    // it did not use up that challenge.
    ASSERT_EQ(sim::ChallengeReply(50, reinterpret_cast<const uint8_t*>(challenge.data()), reply.data()), 0);
    // These are the first 31 bytes of the right reply, so only the length can be at fault.
    WriteFile(replyFile, reply.data(), 31);
    EXPECT_EQ(OSTREL_CALL(Fleet, SetChallengeCodeToDevice, &wenlo, replyFile.c_str()), ostrel::store::kInvalidParam);
    EXPECT_EQ(sim::IsLocked(50), 1);

    WriteFile(replyFile, reply.data(), reply.size());
    ASSERT_EQ(OSTREL_CALL(Fleet, SetChallengeCodeToDevice, &wenlo, replyFile.c_str()), 0);
    EXPECT_EQ(sim::IsLocked(50), 0);
    LockKey stored{};
    ASSERT_EQ(sim::ReadLockKey(50, stored.data()), 0);
    // Besides unlocking, the accepted reply put the factory key back in place of the forgotten
    // one.
    EXPECT_EQ(stored, factory);
    // A reply answers once.
    ASSERT_EQ(OSTREL_CALL(Fleet, ExecuteDisableCommunicationToDevice, &wenlo), 0);
    // The same file that worked a moment ago is refused once the reader is locked again, so a new
    // lock needs a new challenge.
    EXPECT_EQ(OSTREL_CALL(Fleet, SetChallengeCodeToDevice, &wenlo, replyFile.c_str()), sim::kWrongLockKey);

    // A lift board gives no challenge; a missing file is no file to write into.
    DeviceListItem board = Device(51, MODEL_MORVIO);
    EXPECT_EQ(OSTREL_CALL(Fleet, GetChallengeCodeFromDevice, &board, challengeFile.c_str()),
              ostrel::store::kInvalidParam);
    const std::string missing = folder.File("none.dat");
    EXPECT_EQ(OSTREL_CALL(Fleet, GetChallengeCodeFromDevice, &wenlo, missing.c_str()), ostrel::store::kInvalidParam);
    // ReadFile gives an empty string for a missing file too, so this shows that no challenge was
    // written, whether or not a file was made.
    EXPECT_TRUE(ReadFile(missing).empty());
}

TEST_F(ReaderLock, DevicesWithoutTAKeysAreListedUntilTheServerHoldsTheirs)
{
    DeviceListItem kavio = Device(60, MODEL_KAVIO);
    Device(61, MODEL_ORVEX);
    CObLinkedList missing;
    // The call returns the number of devices listed: both have been seeded and neither has keys on
    // the server yet.
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectDeviceNoExistEventKey, &missing), 2);

    // The reader's own keys, stored on the server.
    CObLinkedList keys;
    // A starting value other than 0, so that the mode 0 checked below must have been written by
    // the call.
    int32_t mode = 1060;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectTAEventConfigFromDevice, &kavio, &mode, &keys), 0);
    ASSERT_EQ(keys.GetCount(), 4);
    EXPECT_EQ(mode, 0) << "a reader never configured is in mode 0";
    // Points into keys, which therefore must not be emptied while first is in use.
    const TAEventConfig* first = *keys.Items<TAEventConfig>().begin();
    EXPECT_EQ(first->nDeviceID, 60u);
    EXPECT_STREQ(first->szCaption, "Check-In");
    // Stores the keys on the server under the Kavio, which takes device 60 off the list of those
    // without any.
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfig, &kavio, &keys), 0);

    // A new list, because missing still holds the two entries from before.
    CObLinkedList still;
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectDeviceNoExistEventKey, &still), 1);
    // The entry identifies the device that lacks keys, here the Orvex, whose keys were never read
    // or stored.
    EXPECT_EQ((*still.Items<TAEventConfig>().begin())->nDeviceID, 61u);
}

} // namespace
