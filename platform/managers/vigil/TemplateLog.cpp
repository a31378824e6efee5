// The template problem log.

#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

OSTREL_EXPORT int DeleteTPLLogList(int nTime)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM tpl_log WHERE logged_at <= ?");
        remove.bind(1, nTime);
        return remove.exec();
    });
}

OSTREL_EXPORT int UpdateTPLLogList(int nTime, int nOrigin, int nLength, const char* szText)
{
    if (nLength < 0 || nLength > kTPLLogTextBytes || (nLength > 0 && !szText))
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement put(db, "INSERT INTO tpl_log(logged_at, origin, text) VALUES (?, ?, ?)");
        put.bind(1, nTime);
        put.bind(2, nOrigin);
        put.bind(3, szText ? szText : "", nLength);
        put.exec();
        return 0;
    });
}
