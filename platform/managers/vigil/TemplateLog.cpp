// The template problem log.

#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

// Trims the template problem log by age and appends single entries to it. The cutoff is inclusive:
// with nTime 100, rows logged at 100 or earlier go, and the number removed is returned.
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

OSTREL_EXPORT int UpdateTPLLogList(TplLogEntry* pEntry)
{
    // A length equal to the field's size is accepted, because the text is stored by length and
    // needs no NUL.
    if (!pEntry || pEntry->nTextLen > sizeof pEntry->szText)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO tpl_log(logged_at, origin, text) VALUES (?, ?, ?)");
        insert.bind(1, pEntry->nTime);
        insert.bind(2, pEntry->nOrigin);
        insert.bind(3, pEntry->szText, static_cast<int>(pEntry->nTextLen));
        insert.exec();
        return 0;
    });
}
