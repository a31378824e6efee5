// A simulated reader's lock: the lock state (kept with the reader's state),
// its lock key and the challenge it gives for a forgotten password.

#include <cstring>

#include <sys/random.h>

#include "app/core/Digest.h"
#include "app/core/Pbkdf2.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

// Connection state only: locked or not, the reader must answer.
int CheckConnected(SQLite::Database& db, uint32_t deviceId, bool& locked)
{
    // An unknown reader is told apart from a disconnected one, and `locked` is written only on
    // success. Callers test for a negative result, so both codes have to stay below zero.
    SQLite::Statement query(db, "SELECT connected, locked FROM sim_reader_state WHERE device_id = ?");
    query.bind(1, static_cast<int64_t>(deviceId));
    if (!query.executeStep())
        return kReaderNotFound;
    if (query.getColumn(0).getInt() == 0)
        return kReaderUnreachable;
    locked = query.getColumn(1).getInt() != 0;
    return 0;
}

// The reader's lock row, made with the factory key when missing.
void EnsureLockRow(SQLite::Database& db, uint32_t deviceId)
{
    // OR IGNORE leaves an existing row as it is, with its key, pending challenge and service
    // secret.
    SQLite::Statement insert(db, "INSERT OR IGNORE INTO sim_reader_lock(device_id) VALUES (?)");
    insert.bind(1, static_cast<int64_t>(deviceId));
    insert.exec();
}

bool KeyMatches(SQLite::Database& db, uint32_t deviceId, const uint8_t key[kLockKeySize])
{
    // A stored key of any other length matches nothing; the length test also keeps the copy below
    // within the blob.
    SQLite::Statement query(db, "SELECT lock_key FROM sim_reader_lock WHERE device_id = ?");
    query.bind(1, static_cast<int64_t>(deviceId));
    uint8_t stored[kLockKeySize] = {};
    if (query.executeStep()) {
        const SQLite::Column column = query.getColumn(0);
        if (column.getBytes() != static_cast<int>(kLockKeySize))
            return false;
        std::memcpy(stored, column.getBlob(), kLockKeySize);
    }
    // Comparing in constant time keeps the duration from telling how many leading bytes agree.
    return EqualInConstantTime(stored, key, kLockKeySize);
}

// Runs inside the caller's transaction, so the lock state commits or rolls back with the caller's
// other changes. The number of changed rows is not looked at, because the callers have already
// found the reader through CheckConnected.
void SetLockedIn(SQLite::Database& db, uint32_t deviceId, bool locked)
{
    SQLite::Statement update(db, "UPDATE sim_reader_state SET locked = ? WHERE device_id = ?");
    update.bind(1, locked ? 1 : 0);
    update.bind(2, static_cast<int64_t>(deviceId));
    update.exec();
}

void Reply(const uint8_t* secret, size_t secretSize, const uint8_t challenge[kChallengeSize],
           uint8_t reply[kChallengeSize])
{
    // ChallengeReply computes the answer here and AnswerChallenge computes what it expects here,
    // so both sides stay in step when the calculation changes.
    HmacSha256(secret, secretSize, challenge, kChallengeSize, reply);
}

} // namespace

// The result is 1, 0 or an error code, so a caller must not take every nonzero value for a
// failure. The connection is not consulted: a disconnected reader still reports its stored lock
// state.
int IsLocked(uint32_t deviceId)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT locked FROM sim_reader_state WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (!query.executeStep())
            return kReaderNotFound;
        return query.getColumn(0).getInt() != 0 ? 1 : 0;
    });
}

int LockReader(uint32_t deviceId)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        bool locked = false;
        if (int state = CheckConnected(db, deviceId, locked); state < 0)
            return state;
        // Locking asks for no key, and locking a locked reader succeeds again.
        SetLockedIn(db, deviceId, true);
        return 0;
    });
}

int UnlockReader(uint32_t deviceId, const uint8_t key[kLockKeySize])
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        bool locked = false;
        if (int state = CheckConnected(db, deviceId, locked); state < 0)
            return state;
        // An unlocked reader succeeds before the key is looked at, so a result of 0 doesn't prove
        // that the key was right.
        if (!locked)
            return 0;
        if (!KeyMatches(db, deviceId, key))
            return kWrongLockKey;
        SetLockedIn(db, deviceId, false);
        return 0;
    });
}

// The reader must be connected and unlocked, and the old key must match as well. A locked reader
// is refused before its key is compared.
int ChangeLockKey(uint32_t deviceId, const uint8_t oldKey[kLockKeySize], const uint8_t newKey[kLockKeySize])
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        bool locked = false;
        if (int state = CheckConnected(db, deviceId, locked); state < 0)
            return state;
        if (locked)
            return kReaderLocked;
        if (!KeyMatches(db, deviceId, oldKey))
            return kWrongLockKey;
        // Without a row the UPDATE below would change nothing and the call would still report
        // success.
        EnsureLockRow(db, deviceId);
        SQLite::Statement update(db, "UPDATE sim_reader_lock SET lock_key = ? WHERE device_id = ?");
        update.bind(1, newKey, static_cast<int>(kLockKeySize));
        update.bind(2, static_cast<int64_t>(deviceId));
        update.exec();
        return 0;
    });
}

// Needs only a known reader: neither its connection nor its lock is checked.
int ReadLockKey(uint32_t deviceId, uint8_t key[kLockKeySize])
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement known(db, "SELECT 1 FROM sim_reader_state WHERE device_id = ?");
        known.bind(1, static_cast<int64_t>(deviceId));
        if (!known.executeStep())
            return kReaderNotFound;
        // Cleared first so that a missing row or a stored key of another length leaves zero bytes,
        // not the caller's old contents.
        std::memset(key, 0, kLockKeySize);
        SQLite::Statement query(db, "SELECT lock_key FROM sim_reader_lock WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (query.executeStep() && query.getColumn(0).getBytes() == static_cast<int>(kLockKeySize))
            std::memcpy(key, query.getColumn(0).getBlob(), kLockKeySize);
        return 0;
    });
}

int IssueChallenge(uint32_t deviceId, uint8_t challenge[kChallengeSize])
{
    uint8_t fresh[kChallengeSize];
    uint8_t secret[kChallengeSize];
    // Both values are drawn before the transaction opens, so a failed or short read returns with
    // nothing written. The secret is drawn on every call but used only if the reader has none yet.
    if (getrandom(fresh, sizeof fresh, 0) != static_cast<ssize_t>(sizeof fresh) ||
        getrandom(secret, sizeof secret, 0) != static_cast<ssize_t>(sizeof secret))
        return store::kDbError;
    return store::WithWriteTx([&](SQLite::Database& db) {
        bool locked = false;
        if (int state = CheckConnected(db, deviceId, locked); state < 0)
            return state;
        // The UPDATE below needs a row to change. It overwrites a challenge still pending, so a
        // reply worked out for the earlier one no longer fits.
        EnsureLockRow(db, deviceId);
        // The service secret is the reader's own from its first challenge on.
        SQLite::Statement update(db, "UPDATE sim_reader_lock SET challenge = ?,"
                                     " service_secret = coalesce(service_secret, ?) WHERE device_id = ?");
        update.bind(1, fresh, static_cast<int>(kChallengeSize));
        // coalesce keeps a secret that is already stored; this value then goes unused.
        update.bind(2, secret, static_cast<int>(kChallengeSize));
        update.bind(3, static_cast<int64_t>(deviceId));
        update.exec();
        // Copied out before the transaction has ended, so the caller may use the challenge only
        // when the whole call returns 0.
        std::memcpy(challenge, fresh, kChallengeSize);
        return 0;
    });
}

// Answers whatever challenge it is given, without comparing it with the stored one. The secret
// exists only after IssueChallenge has run, so a known reader that never gave a challenge also
// yields kReaderNotFound.
int ChallengeReply(uint32_t deviceId, const uint8_t challenge[kChallengeSize], uint8_t reply[kChallengeSize])
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT service_secret FROM sim_reader_lock WHERE device_id = ?"
                                    " AND service_secret IS NOT NULL");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (!query.executeStep())
            return kReaderNotFound;
        const SQLite::Column secret = query.getColumn(0);
        Reply(static_cast<const uint8_t*>(secret.getBlob()), static_cast<size_t>(secret.getBytes()), challenge, reply);
        return 0;
    });
}

// Clears a forgotten password: a right reply to the pending challenge resets the key and unlocks
// the reader. IssueChallenge has to come first; with no challenge pending the result is
// kWrongLockKey, as for a wrong reply.
int AnswerChallenge(uint32_t deviceId, const uint8_t reply[kChallengeSize])
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        bool locked = false;
        if (int state = CheckConnected(db, deviceId, locked); state < 0)
            return state;
        SQLite::Statement query(db, "SELECT challenge, service_secret FROM sim_reader_lock WHERE device_id = ?"
                                    " AND challenge IS NOT NULL AND service_secret IS NOT NULL");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (!query.executeStep())
            return kWrongLockKey;
        const SQLite::Column challenge = query.getColumn(0);
        const SQLite::Column secret = query.getColumn(1);
        // Reply reads kChallengeSize bytes from the blob, so a shorter one must not get that far.
        if (challenge.getBytes() != static_cast<int>(kChallengeSize))
            return kWrongLockKey;
        uint8_t expected[kChallengeSize];
        Reply(static_cast<const uint8_t*>(secret.getBlob()), static_cast<size_t>(secret.getBytes()),
              static_cast<const uint8_t*>(challenge.getBlob()), expected);
        // Ends the read before the row is updated. The blob pointers are no longer valid from here
        // on, which is why `expected` is computed above.
        query.reset();
        if (!EqualInConstantTime(expected, reply, kChallengeSize))
            return kWrongLockKey;
        // A challenge answers once; the password returns to the default.
        SQLite::Statement reset(db, "UPDATE sim_reader_lock SET challenge = NULL, lock_key = zeroblob(16)"
                                    " WHERE device_id = ?");
        reset.bind(1, static_cast<int64_t>(deviceId));
        reset.exec();
        // Shares the transaction with the key reset, so the reader can't end up with the default
        // key and still be locked. Repeating the same reply fails, as the challenge is now NULL.
        SetLockedIn(db, deviceId, false);
        return 0;
    });
}

} // namespace ostrel::sim
