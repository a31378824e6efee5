// A user's events: what the readers logged for the user's numeric ID, read
// from the server's event log.

#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {
// Copies one user's logged events within a time span to the caller's list, oldest first, and
// returns how many were added. The lookup goes by user ID and not by the index in user_info, and
// nothing checks that the user exists, so an ID without events gives 0. The constant is the result
// when a record cannot be added to the list.
constexpr int kOutOfMemory = -309;
}

OSTREL_EXPORT int SelectUserEventInfo(uint32_t nUserID, int nFrom, int nTo, CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT log_index, event_time, event_code, user_id, device_id, image_flag"
                                    " FROM event_log WHERE user_id = ? AND event_time BETWEEN ? AND ?"
                                    " ORDER BY event_time, log_index");
        // Widened to 64 bits, since an ID above 2147483647 would turn negative as an int.
        query.bind(1, static_cast<int64_t>(nUserID));
        // BETWEEN includes both ends, so equal bounds select that one time, and nFrom above nTo
        // selects nothing.
        query.bind(2, nFrom);
        query.bind(3, nTo);
        int count = 0;
        while (query.executeStep()) {
            LogDataInfo entry{};
            entry.nIndex = query.getColumn(0).getInt();
            entry.nTime = query.getColumn(1).getInt();
            entry.nEventCode = static_cast<uint16_t>(query.getColumn(2).getInt());
            entry.nUserID = static_cast<uint32_t>(query.getColumn(3).getInt64());
            entry.nDeviceID = static_cast<uint32_t>(query.getColumn(4).getInt64());
            entry.nImageFlag = query.getColumn(5).getInt();
            if (!AddRecordCopy(*pList, entry))
                return kOutOfMemory;
            ++count;
        }
        return count;
    });
}
