// Writing the administrator options the server keeps.

#include <cstring>

#include "app/records/ops/BastionOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

OSTREL_EXPORT int UpdateAdminOption(AdminOptionInfo* pOption)
{
    if (!pOption)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // strnlen stops at the end of the field, so a value that fills it without a terminator is
    // still taken whole.
    const std::string value(pOption->szValue, strnlen(pOption->szValue, sizeof pOption->szValue));
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        // Keeps one row per option type: the first write of a type inserts it, a later one
        // replaces its value.
        SQLite::Statement update(db, "INSERT INTO admin_option(option_type, value) VALUES (?, ?)"
                                     " ON CONFLICT(option_type) DO UPDATE SET value = excluded.value");
        update.bind(1, pOption->nType);
        update.bind(2, value);
        update.exec();
        return 0;
    });
}
