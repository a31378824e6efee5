// Settings given to many users at once: validity dates and the 1:1 security level.

#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

// Changes one setting of an existing user per call: either the validity dates on the user's row or
// the security level on the user's fingerprint rows. Each function checks its arguments first,
// then lets the simulator answer in its place, and only then opens a write transaction. A user
// missing from user_info gives kNotFound and no update runs.
OSTREL_EXPORT int UpdateUserDate(int nUserIdn, int32_t nStartTime, int32_t nExpiryTime)
{
    if (nStartTime < 0 || nExpiryTime < 0)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement current(db, "SELECT start_time, expiry_time FROM user_info WHERE user_index = ?");
        current.bind(1, nUserIdn);
        if (!current.executeStep())
            return kNotFound;
        // Zero means keep the stored date: with 100 and 500 stored, a call with 0 and 900 writes
        // 100 and 900.
        const int64_t start = nStartTime != 0 ? nStartTime : current.getColumn(0).getInt64();
        const int64_t expiry = nExpiryTime != 0 ? nExpiryTime : current.getColumn(1).getInt64();
        SQLite::Statement update(db, "UPDATE user_info SET start_time = ?1, expiry_time = ?2 WHERE user_index = ?3");
        update.bind(1, start);
        update.bind(2, expiry);
        update.bind(3, nUserIdn);
        update.exec();
        return 0;
    });
}

OSTREL_EXPORT int UpdateUserFingerPrintSecurityLevel(int nUserIdn, int nSecurityLevel)
{
    if (nSecurityLevel < kSecurityLevelDeviceDefault || nSecurityLevel > kSecurityLevelDeviceDefault + 5)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (!ostrel::roster::UserExists(db, nUserIdn))
            return kNotFound;
        // Sets the level on every template row of the user. A user without templates still gets 0,
        // since the row count is not looked at.
        SQLite::Statement update(db, "UPDATE user_fingerprint SET security_level = ?1 WHERE user_index = ?2");
        update.bind(1, nSecurityLevel);
        update.bind(2, nUserIdn);
        update.exec();
        return 0;
    });
}
