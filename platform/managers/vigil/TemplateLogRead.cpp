// Reading the template problem log back.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {
constexpr int kOutOfMemory = -309;
}

// Appends the entries logged at nTime or later to pList in log_id order and returns how many. With
// nMax 2 and matching ids 4, 5 and 9, the caller gets 4 and 5, not the latest two. Entries added
// before a failure stay in the list.
OSTREL_EXPORT int SelectTPLLogList(int nTime, int nMax, CObLinkedList* pList)
{
    if (!pList || nMax < 0)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT log_id, logged_at, origin, text FROM tpl_log WHERE logged_at >= ?"
                                    " ORDER BY log_id LIMIT ?");
        query.bind(1, nTime);
        query.bind(2, nMax == 0 ? -1 : nMax); // 0: the whole log
        int count = 0;
        while (query.executeStep()) {
            TplLogEntry* entry = NewRecord<TplLogEntry>();
            if (!entry)
                return kOutOfMemory;
            entry->nLogIdn = static_cast<uint32_t>(query.getColumn(0).getInt64());
            entry->nTime = query.getColumn(1).getInt();
            entry->nOrigin = query.getColumn(2).getInt();
            const SQLite::Column text = query.getColumn(3);
            // Longer text is cut to the field. Text that fills it has no NUL after it, so nTextLen
            // is what tells its end.
            const size_t length = std::min(static_cast<size_t>(text.getBytes()), sizeof entry->szText);
            // SQLite gives a null pointer for an empty blob, which memcpy must not receive.
            if (length)
                std::memcpy(entry->szText, text.getBlob(), length);
            entry->nTextLen = static_cast<uint32_t>(length);
            if (!pList->AddTail(entry)) {
                std::free(entry);
                return kOutOfMemory;
            }
            ++count;
        }
        return count;
    });
}
