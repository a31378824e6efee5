// The devices whose T&A event keys the server does not hold yet.

#include "app/records/ops/TimecardOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

OSTREL_EXPORT int SelectDeviceNoExistEventKey(CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT d.device_id FROM device d WHERE d.registered <> 0 AND NOT EXISTS"
                                    " (SELECT 1 FROM ta_event_config k WHERE k.device_id = d.device_id)"
                                    " ORDER BY d.device_id");
        int count = 0;
        while (query.executeStep()) {
            TAEventConfig entry{};
            entry.nDeviceID = static_cast<uint32_t>(query.getColumn(0).getInt64());
            if (!AddRecordCopy(*pList, entry))
                return ostrel::store::kDbError;
            ++count;
        }
        return count;
    });
}
