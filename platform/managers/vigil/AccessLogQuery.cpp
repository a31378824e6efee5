// Reading the audit trail back, and the saved-log blocks of the readers.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

namespace {

// Searches the stored access log and fetches saved-log blocks from a reader. A search runs in two
// stages: SQL narrows the rows by category, time, admin, address and action, then a loop unpacks
// each blob and compares the user ID and name, which the query does not test. The fetch from a
// reader uses no database and fills a buffer that the caller owns.
constexpr int kOutOfMemory = -309;

// Reading stops at the terminator or at size, so a field filled to its last byte without a
// terminator stays within bounds.
std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// The caller must keep offset plus size within AccessLogInfo.
std::string EntryText(const AccessLogInfo& entry, size_t offset, size_t size)
{
    return FieldText(reinterpret_cast<const char*>(&entry) + offset, size);
}

} // namespace

OSTREL_EXPORT int SelectAccessLogList(AccessLogQuery* pQuery, CObLinkedList* pList)
{
    if (!pQuery || !pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    const std::string adminId = FieldText(pQuery->szAdminID, sizeof pQuery->szAdminID);
    const std::string adminIp = FieldText(pQuery->szAdminIP, sizeof pQuery->szAdminIP);
    const std::string userId = FieldText(pQuery->szUserID, sizeof pQuery->szUserID);
    const std::string userName = FieldText(pQuery->szUserName, sizeof pQuery->szUserName);
    const char* action = AccessLogFunctionText(pQuery->nFunction);
    if (pQuery->nFunction != ACCESS_LOG_ALL && !action)
        return 0; // no entry carries an unknown action
    return WithDb([&](SQLite::Database& db) {
        // The entries are stamped in UTC; the query speaks local wall-clock time.
        SQLite::Statement query(db,
            "SELECT wall, entry FROM (SELECT log_id, entry, category, admin_id, address, action,"
            " CAST(strftime('%s', logged_at, 'unixepoch', 'localtime') AS INTEGER) AS wall FROM access_log)"
            " WHERE category = ? AND wall BETWEEN ? AND ?"
            " AND (? = '' OR admin_id = ?) AND (? = '' OR address = ?) AND (? = '' OR action = ?)"
            " ORDER BY wall, log_id");
        query.bind(1, pQuery->nCategory);
        query.bind(2, pQuery->nFrom);
        query.bind(3, pQuery->nTo);
        // Each text filter is bound twice, once for the test against '' and once for the
        // comparison, so an empty filter matches every row.
        query.bind(4, adminId);
        query.bind(5, adminId);
        query.bind(6, adminIp);
        query.bind(7, adminIp);
        query.bind(8, action ? action : "");
        query.bind(9, action ? action : "");
        int count = 0;
        while (query.executeStep()) {
            AccessLogInfo entry{};
            const SQLite::Column bytes = query.getColumn(1);
            // The blob's memory is valid only until the next step, hence the copy. A blob shorter
            // than the struct leaves the tail zeroed by the initialiser above.
            std::memcpy(&entry, bytes.getBlob(), std::min(sizeof entry, static_cast<size_t>(bytes.getBytes())));
            if (!userId.empty() && EntryText(entry, kAccessLogUserIDAt, kAccessLogUserIDSize) != userId)
                continue;
            if (!userName.empty() && EntryText(entry, kAccessLogUserNameAt, sizeof pQuery->szUserName) != userName)
                continue;
            // The caller gets the entry's local wall-clock time through this field, in place of
            // whatever the blob held there.
            entry.nReserved = static_cast<uint32_t>(query.getColumn(0).getInt());
            if (!AddRecordCopy(*pList, entry))
                return kOutOfMemory;
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int GetSaveLogFromDevice(DeviceListItem* pDevice, int nKind, int32_t* pLength, uint8_t* pBuffer)
{
    if (!pDevice || !pLength || !pBuffer || nKind < 0 || nKind >= kSavedLogKinds)
        return kInvalidParam;
    if (int state = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID); state < 0)
        return state;
    std::string block;
    if (int rc = ostrel::sim::ReadSection(pDevice->nDeviceID, ostrel::sim::SavedLogSection(nKind), block); rc < 0)
        return rc;
    // The buffer must have room for kSavedLogBufferSize bytes. The copy is capped there, while the
    // length reports the full block, so a larger length means the block was cut.
    std::memcpy(pBuffer, block.data(), std::min(block.size(), static_cast<size_t>(kSavedLogBufferSize)));
    *pLength = static_cast<int32_t>(block.size());
    return 0;
}
