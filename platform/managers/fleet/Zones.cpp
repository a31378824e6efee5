// Zones and their readers as tree items.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/managers/store/TreeRecords.h"

OSTREL_EXPORT int SelectZoneTreeList(CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        // Each zone, then its readers (the LEFT JOIN gives a zone without
        // readers one row with a null device).
        SQLite::Statement query(db, "SELECT z.zone_id, z.name, d.device_id, d.name, d.model FROM zone z"
                                    " LEFT JOIN zone_reader r ON r.zone_id = z.zone_id"
                                    " LEFT JOIN device d ON d.device_id = r.device_id"
                                    " ORDER BY z.zone_id, d.device_id");
        int count = 0;
        int64_t lastZone = -1;
        auto append = [&](uint32_t id, const std::string& name, uint32_t parent, int32_t type, int32_t depth,
                          int32_t model) {
            if (!ostrel::store::AppendTreeItem(pList, id, name, parent, type, depth, model))
                return false;
            ++count;
            return true;
        };
        while (query.executeStep()) {
            int64_t zone = query.getColumn(0).getInt64();
            if (zone != lastZone) {
                lastZone = zone;
                if (!append(static_cast<uint32_t>(zone), query.getColumn(1).getString(), 0, TREE_ZONE, 0, 0))
                    return ostrel::store::kDbError;
            }
            if (query.getColumn(2).isNull())
                continue;
            if (!append(static_cast<uint32_t>(query.getColumn(2).getInt64()), query.getColumn(3).getString(),
                        static_cast<uint32_t>(zone), TREE_READER, 1, query.getColumn(4).getInt()))
                return ostrel::store::kDbError;
        }
        return count;
    });
}
