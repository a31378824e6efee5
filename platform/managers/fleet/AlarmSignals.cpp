// The alarm signal list kept by the server.

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

// Appends every stored alarm signal to the caller's list in id order and returns how many were
// added, 0 for an empty table. Each row becomes its own heap record, which belongs to the list
// once AddTail accepts it. If a later row fails, the records already added stay in the list
// although an error code is returned.
OSTREL_EXPORT int SelectAlarmWaveInfo(CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT wave_id, name, delay, count, on_time, off_time FROM alarm_wave"
                                    " ORDER BY wave_id");
        int count = 0;
        while (query.executeStep()) {
            AlarmWaveInfo* wave = NewRecord<AlarmWaveInfo>();
            if (!wave)
                return ostrel::store::kDbError;
            wave->nID = query.getColumn(0).getInt();
            CopyRecordText(wave->szName, query.getColumn(1).getString());
            // Read as 64 bits and then narrowed, so values above the signed 32-bit range come back
            // unchanged.
            wave->nDelay = static_cast<uint32_t>(query.getColumn(2).getInt64());
            wave->nCount = static_cast<uint32_t>(query.getColumn(3).getInt64());
            wave->nOnTime = static_cast<uint32_t>(query.getColumn(4).getInt64());
            wave->nOffTime = static_cast<uint32_t>(query.getColumn(5).getInt64());
            if (!pList->AddTail(wave)) {
                FreeRecord(wave);
                return ostrel::store::kDbError;
            }
            ++count;
        }
        return count;
    });
}
