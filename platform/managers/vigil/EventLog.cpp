// The server's event log: the entries uploaded from the readers.

#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

// Adds a list of event entries to the event_log table through one prepared statement inside a
// single write transaction, and returns how many it stored, 0 for an empty list.
OSTREL_EXPORT int InsertLogDataInfo(CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO event_log(event_time, event_code, user_id, device_id, image_flag,"
                                     " ta_key) VALUES (?, ?, ?, ?, ?, ?)");
        int stored = 0;
        for (const LogDataInfo* entry : pList->Items<LogDataInfo>()) {
            // SQLite refuses new bindings on a statement that has been stepped until it is reset;
            // on the first pass this changes nothing.
            insert.reset();
            insert.bind(1, entry->nTime);
            insert.bind(2, static_cast<int>(entry->nEventCode));
            // Widened to 64 bits so that an ID above 2147483647 is stored as a positive number.
            insert.bind(3, static_cast<int64_t>(entry->nUserID));
            insert.bind(4, static_cast<int64_t>(entry->nDeviceID));
            insert.bind(5, entry->nImageFlag);
            insert.bind(6, static_cast<int>(entry->nTAKey));
            insert.exec();
            ++stored;
        }
        return stored;
    });
}
