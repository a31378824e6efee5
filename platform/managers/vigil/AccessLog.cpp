// The audit trail.

#include <cstring>

#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

namespace {

// Stores one access log entry as a row that holds it twice: the category, admin ID, address and
// action as columns that SQL can filter on, and the whole struct as a blob that carries the
// remaining fields.
std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

} // namespace

OSTREL_EXPORT int UpdateAccessLogList(AccessLogInfo* pEntry, int nCategory)
{
    if (!pEntry)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO access_log(category, admin_id, address, action, entry)"
                                     " VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, nCategory);
        insert.bind(2, FieldText(pEntry->szAdminID, sizeof pEntry->szAdminID));
        insert.bind(3, FieldText(pEntry->szAddress, sizeof pEntry->szAddress));
        insert.bind(4, FieldText(pEntry->szAction, sizeof pEntry->szAction));
        // The blob is the raw memory of AccessLogInfo, so a change to that struct's layout alters
        // how rows already stored are read back.
        insert.bind(5, pEntry, static_cast<int>(sizeof *pEntry));
        insert.exec();
        return 0;
    });
}
