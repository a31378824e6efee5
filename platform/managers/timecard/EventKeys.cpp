// The devices whose T&A event keys the server does not hold yet, and the
// names of the keys it holds.

#include <cstring>
#include <set>
#include <string>

#include "app/records/RecordText.h"
#include "app/records/ops/TimecardOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

// Answers T&A queries straight from the store: registered devices with no event key rows, the
// distinct key names, and a count of leave results. Each call first lets the simulator inject a
// result, and only a zero there lets the query run. The two list functions append one record per
// row to the caller's list and return the number added. When an append fails, the records added
// before it stay in the list.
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

OSTREL_EXPORT int SelectTADeviceEventName(uint32_t nDeviceID, CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, nDeviceID))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        // Device 0 makes the first condition true for every row, so the names of all devices are
        // read.
        SQLite::Statement query(db, "SELECT key_code, caption FROM ta_event_config WHERE ? = 0 OR device_id = ?"
                                    " ORDER BY key_code, device_id");
        query.bind(1, static_cast<int64_t>(nDeviceID));
        query.bind(2, static_cast<int64_t>(nDeviceID));
        std::set<std::string> seen;
        int count = 0;
        while (query.executeStep()) {
            const SQLite::Column caption = query.getColumn(1);
            std::string name(static_cast<const char*>(caption.getBlob()), static_cast<size_t>(caption.getBytes()));
            // The text is cut at the first NUL before trailing spaces go; in the other order a NUL
            // at the end would hide the spaces before it.
            name.resize(strnlen(name.c_str(), name.size()));
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            // Rows come in key order, so a repeated name keeps its lowest key: "In" on keys 1 and
            // 2 gives one entry, with key 1.
            if (name.empty() || !seen.insert(name).second)
                continue;
            TADeviceEventName entry{};
            entry.nKey = query.getColumn(0).getInt();
            CopyRecordText(entry.szName, name);
            if (!AddRecordCopy(*pList, entry))
                return ostrel::store::kDbError;
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int SelectLeaveList()
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        // BETWEEN includes both ends, so this relies on the leave results having adjacent codes.
        SQLite::Statement query(db, "SELECT COUNT(*) FROM ta_report_result WHERE result BETWEEN ? AND ?");
        query.bind(1, static_cast<int>(TA_RESULT_BUSINESS_TRIP));
        query.bind(2, static_cast<int>(TA_RESULT_OUTSIDE_DUTY));
        query.executeStep();
        return query.getColumn(0).getInt();
    });
}
