// Access groups, timezones and holiday sets as tree items.

#include "app/records/ops/WardenOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/managers/store/TreeRecords.h"

namespace {

// `sql` selects (id, name); one record of `type` per row.
int SelectNamedList(const char* operation, const char* sql, int32_t type, CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    // A nonzero answer here goes straight back to the caller and the database is not touched; zero
    // lets the query run.
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, sql);
        int count = 0;
        while (query.executeStep()) {
            // The 64-bit id is narrowed to 32 bits for the tree item. An append that fails ends
            // the walk with an error, and the rows added before it are not taken out of the list
            // here.
            if (!ostrel::store::AppendTreeItem(pList, static_cast<uint32_t>(query.getColumn(0).getInt64()),
                                               query.getColumn(1).getString(), 0, type))
                return ostrel::store::kDbError;
            ++count;
        }
        // Zero is a normal result: the table has no rows.
        return count;
    });
}

} // namespace

OSTREL_EXPORT int SelectAccessGroupTreeList(CObLinkedList* pList)
{
    // __func__ has to be written in the exported function, since inside the helper it would hand
    // Intercept the helper's name.
    return SelectNamedList(__func__, "SELECT group_id, name FROM access_group ORDER BY group_id", TREE_ACCESS_GROUP,
                           pList);
}

OSTREL_EXPORT int SelectTimezoneTreeList(CObLinkedList* pList)
{
    return SelectNamedList(__func__, "SELECT timezone_id, name FROM timezone ORDER BY timezone_id", TREE_TIMEZONE,
                           pList);
}

OSTREL_EXPORT int SelectHolidayTreeList(CObLinkedList* pList)
{
    return SelectNamedList(__func__, "SELECT holiday_id, name FROM holiday_set ORDER BY holiday_id", TREE_HOLIDAY,
                           pList);
}
