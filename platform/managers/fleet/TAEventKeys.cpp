// The readers' T&A event keys kept by the server.

#include <algorithm>
#include <cstring>

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

OSTREL_EXPORT int SelectTAEventConfig(DeviceListItem* pDevice, CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, pDevice ? pDevice->nDeviceID : 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT device_id, key_code, use_relay, fixed_event, manual_fix, schedule,"
                                    " caption, event_type, regard_normal, only_result, add_work_time"
                                    " FROM ta_event_config WHERE ?1 IS NULL OR device_id = ?1"
                                    " ORDER BY device_id, key_code");
        if (pDevice)
            query.bind(1, static_cast<int64_t>(pDevice->nDeviceID));
        else
            query.bind(1);
        int count = 0;
        while (query.executeStep()) {
            TAEventConfig* entry = NewRecord<TAEventConfig>();
            if (!entry || !pList->AddTail(entry)) {
                FreeRecord(entry);
                return ostrel::store::kDbError;
            }
            entry->nDeviceID = static_cast<uint32_t>(query.getColumn(0).getInt64());
            entry->nKeyCode = query.getColumn(1).getInt();
            entry->bUseRelay = static_cast<uint8_t>(query.getColumn(2).getInt());
            entry->bFixedEvent = static_cast<uint8_t>(query.getColumn(3).getInt());
            entry->nManualFix = query.getColumn(4).getInt();
            entry->nSchedule = query.getColumn(5).getInt();
            SQLite::Column caption = query.getColumn(6);
            if (size_t n = std::min<size_t>(caption.getBytes(), sizeof(entry->szCaption)))
                std::memcpy(entry->szCaption, caption.getBlob(), n);
            entry->nEventType = query.getColumn(7).getInt();
            entry->bRegardNormal = static_cast<uint8_t>(query.getColumn(8).getInt());
            entry->bOnlyResult = static_cast<uint8_t>(query.getColumn(9).getInt());
            entry->bAddWorkTime = static_cast<uint8_t>(query.getColumn(10).getInt());
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int UpdateTAEventConfig(DeviceListItem* pDevice, CObLinkedList* pList)
{
    if (!pDevice || !pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, pDevice->nDeviceID))
        return injected;
    const int64_t deviceId = pDevice->nDeviceID;
    // The reader is checked and its keys replaced in one unit of work.
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement known(db, "SELECT 1 FROM device WHERE device_id = ?");
        known.bind(1, deviceId);
        const bool isKnown = known.executeStep();
        known.reset();
        if (!isKnown)
            return ostrel::store::kNotFound;
        SQLite::Statement clear(db, "DELETE FROM ta_event_config WHERE device_id = ?");
        clear.bind(1, deviceId);
        clear.exec();
        SQLite::Statement insert(db, "INSERT OR REPLACE INTO ta_event_config(device_id, key_code, use_relay,"
                                     " fixed_event, manual_fix, schedule, caption, event_type, regard_normal,"
                                     " only_result, add_work_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const TAEventConfig* entry : pList->Items<TAEventConfig>()) {
            insert.bind(1, deviceId);
            insert.bind(2, entry->nKeyCode);
            insert.bind(3, entry->bUseRelay);
            insert.bind(4, entry->bFixedEvent);
            insert.bind(5, entry->nManualFix);
            insert.bind(6, entry->nSchedule);
            insert.bind(7, static_cast<const void*>(entry->szCaption), static_cast<int>(strnlen(entry->szCaption, sizeof(entry->szCaption))));
            insert.bind(8, entry->nEventType);
            insert.bind(9, entry->bRegardNormal);
            insert.bind(10, entry->bOnlyResult);
            insert.bind(11, entry->bAddWorkTime);
            insert.exec();
            insert.reset();
        }
        return 0;
    });
}
