// Users on the readers.

#include <cstdlib>

#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

// Sends the same list of user IDs to the simulated reader of each listed device and goes on after
// a failure, so one failing reader does not keep the rest from being handled. The return value is
// the first negative result, or 0.
OSTREL_EXPORT int DelMultiUsersFromDevice(int nCount, const uint32_t* pUserIDs, CObLinkedList* pDevices,
                                          UserDeviceProgressCallback pProgress)
{
    if (!pDevices || nCount < 0 || (nCount > 0 && !pUserIDs))
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    int firstFailure = 0;
    for (const DeviceListItem* device : pDevices->Items<DeviceListItem>()) {
        int result = ostrel::sim::DeleteReaderUsers(device->nDeviceID, pUserIDs, nCount);
        // Positive results are flattened to 0, so the callback and the caller see 0 or a negative
        // code. Results of 3, -5 and -7 reach the callback as 0, -5 and -7, and the call returns
        // -5.
        if (result > 0)
            result = 0;
        if (result < 0 && firstFailure == 0)
            firstFailure = result;
        if (pProgress) {
            // The second value is 0 here, where SetUserToDevice passes the user's index, because
            // the result covers the whole batch and not one user.
            UserDeviceProgress progress{device->nDeviceID, 0, result};
            pProgress(&progress);
        }
    }
    return firstFailure;
}

// Takes the user's index in the database, not the ID the readers know, and looks that ID up first.
// A reader's failure is told to the callback alone; once the user is found, the return value is 0.
OSTREL_EXPORT int SetUserToDevice(int nUserIdn, CObLinkedList* pDevices, int bEncrypted, const uint8_t* pDataKey,
                                  UserDeviceProgressCallback pProgress)
{
    using namespace ostrel::store;
    if (!pDevices || (bEncrypted && !pDataKey))
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // The simulated readers keep the users' IDs; what else of the user a
    // reader would take (templates deciphered with the key) stays on the server.
    uint32_t userID = 0;
    const int read = WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT user_id FROM user_info WHERE user_index = ?");
        query.bind(1, nUserIdn);
        if (!query.executeStep())
            return kNotFound;
        userID = static_cast<uint32_t>(std::strtoul(query.getColumn(0).getText(), nullptr, 10));
        return 0;
    });
    // A failed lookup ends the call before a reader is contacted, so no callback is made for it.
    if (read < 0)
        return read;
    for (const DeviceListItem* device : pDevices->Items<DeviceListItem>()) {
        const int result = ostrel::sim::SendReaderUser(device->nDeviceID, userID);
        if (pProgress) {
            UserDeviceProgress progress{device->nDeviceID, static_cast<uint32_t>(nUserIdn), result < 0 ? result : 0};
            pProgress(&progress);
        }
    }
    return 0;
}

OSTREL_EXPORT int InsertUserDeviceUpdateInfo(UserDeviceUpdateInfo* pInfo)
{
    using namespace ostrel::store;
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, pInfo->nDeviceID))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (!ostrel::roster::UserExists(db, static_cast<int>(pInfo->nUserIdn)))
            return kNotFound;
        SQLite::Statement device(db, "SELECT 1 FROM device WHERE device_id = ?");
        device.bind(1, static_cast<int64_t>(pInfo->nDeviceID));
        if (!device.executeStep())
            return kNotFound;
        // A row that collides with a unique key is skipped without an error, so noting the same
        // change twice still returns 0.
        SQLite::Statement put(db, "INSERT OR IGNORE INTO user_device_update(user_index, device_id, kind)"
                                  " VALUES (?, ?, ?)");
        put.bind(1, static_cast<int64_t>(pInfo->nUserIdn));
        put.bind(2, static_cast<int64_t>(pInfo->nDeviceID));
        put.bind(3, pInfo->nKind);
        put.exec();
        return 0;
    });
}
