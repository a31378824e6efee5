// The server's event log as the event log list reads it, and the upload of
// the readers' own logs into it.

#include <algorithm>
#include <initializer_list>
#include <string>

#include <sqlite3.h>

#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel;

namespace {

// The readers whose logs each form of the download serves.
constexpr std::initializer_list<uint32_t> kExModels = {MODEL_TARVO, MODEL_ULVAN, MODEL_LUNET, MODEL_VIMRA};
// The plain and the Ex download differ only in which of these two lists they hand to
// ReadReaderLog.
constexpr std::initializer_list<uint32_t> kPlainModels = {MODEL_KAVIO, MODEL_ORVEX,  MODEL_SELKA, MODEL_WENLO,
                                                          MODEL_YARROW, MODEL_RUNDO, MODEL_RF_READER};

// Shared body of both downloads: turns each reader event in the time range into a record on the
// caller's list and returns the count. The exported function passes its own name as operation,
// because __func__ in here would name this helper. Nothing is written to the database;
// InsertLogDataInfo does that with such a list.
int ReadReaderLog(const char* operation, DeviceListItem* pDevice, int nFrom, int nTo, CObLinkedList* pList,
                  std::initializer_list<uint32_t> models)
{
    if (!pDevice || !pList)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(operation, pDevice->nDeviceID, models); state < 0)
        return state;
    int appended = 0;
    for (const sim::ReaderEvent& event : sim::ReaderEvents(pDevice->nDeviceID, nFrom, nTo)) {
        LogDataInfo* entry = NewRecord<LogDataInfo>();
        if (!entry)
            return store::kDbError;
        entry->nTime = event.time;
        entry->nEventCode = event.code;
        entry->nUserID = event.userId;
        // The device ID comes from the caller's item, so the entry can later be matched to this
        // reader in event_log.
        entry->nDeviceID = pDevice->nDeviceID;
        entry->nImageFlag = event.imageFlag;
        entry->nTAKey = event.taKey;
        if (!pList->AddTail(entry)) {
            // The list did not take the record, so it still belongs to this function and would
            // leak. Entries appended earlier stay on the list even though an error is returned.
            FreeRecord(entry);
            return store::kDbError;
        }
        ++appended;
    }
    return appended;
}

// The newest stored entry of the device with the entry's code, time and user.
int FindStoredEntry(SQLite::Database& db, uint32_t deviceId, const LogDataInfo& entry)
{
    // If rows 12 and 40 both match, 40 is returned.
    SQLite::Statement query(db, "SELECT log_index FROM event_log WHERE device_id = ? AND event_code = ?"
                                " AND event_time = ? AND user_id = ? ORDER BY log_index DESC LIMIT 1");
    query.bind(1, static_cast<int64_t>(deviceId));
    query.bind(2, static_cast<int>(entry.nEventCode));
    query.bind(3, entry.nTime);
    query.bind(4, static_cast<int64_t>(entry.nUserID));
    if (!query.executeStep())
        return store::kNotFound;
    return query.getColumn(0).getInt();
}

// The event log query of a filter: only the conditions of the filters that
// are set, so that SQLite can take the entries from the index that fits (the
// time, the device and time, the user and time) instead of reading the whole
// log. Built from fixed pieces only; every value is a bound parameter.
std::string LogListQuery(const LogFilterInfo& filter)
{
    // Collects the helper tables the set filters need. The first one is preceded by WITH RECURSIVE
    // and later ones by a comma, so a department and a door filter together give "WITH RECURSIVE
    // departments..., door_readers...".
    std::string with;
    const auto addWith = [&with](const char* table) {
        with += with.empty() ? "WITH RECURSIVE " : ", ";
        with += table;
    };
    // Starts from the chosen department and keeps adding children of those found: with 5 under 3
    // and 8 under 5, a filter of 3 covers 3, 5 and 8. UNION drops repeats, so the recursion ends
    // even if the parent links form a loop.
    if (filter.nDepartmentID != 0)
        addWith("departments(id) AS (SELECT :department"
                " UNION SELECT d.department_id FROM department d JOIN departments ON d.parent_id = departments.id)");
    // Walks the group tree in the same way, then gathers both readers of each door in those
    // groups. A reader value of 0 is skipped, so it cannot match events whose device_id is 0.
    if (filter.nDoorGroupID != 0)
        addWith("door_groups(id) AS (SELECT :group"
                " UNION SELECT g.group_id FROM door_group g JOIN door_groups ON g.parent_id = door_groups.id),"
                " group_readers(id) AS (SELECT reader1 FROM door WHERE group_id IN door_groups AND reader1 <> 0"
                " UNION SELECT reader2 FROM door WHERE group_id IN door_groups AND reader2 <> 0)");
    // The name :door stands twice in the text but is one parameter, so a single bind sets both
    // places.
    if (filter.nDoorID != 0)
        addWith("door_readers(id) AS (SELECT reader1 FROM door WHERE door_id = :door AND reader1 <> 0"
                " UNION SELECT reader2 FROM door WHERE door_id = :door AND reader2 <> 0)");

    std::string sql = with;
    sql += " SELECT log_index, event_time, event_code, user_id, device_id, image_flag, ta_key FROM event_log"
           " WHERE event_time BETWEEN :from AND :to";
    if (filter.nUserID != 0)
        sql += " AND user_id = :user";
    // user_info keeps the ID as text while the log keeps a number, hence the cast. The GLOB test
    // drops IDs with anything but digits, because CAST would turn "12ab" into 12 and so bring in
    // another user's events.
    if (filter.nDepartmentID != 0)
        sql += " AND user_id <> 0 AND user_id IN (SELECT CAST(user_id AS INTEGER) FROM user_info"
               " WHERE department_id IN departments AND user_id <> '' AND user_id NOT GLOB '*[^0-9]*')";
    if (filter.nDeviceID != 0)
        sql += " AND device_id = :device";
    if (filter.nDoorID != 0)
        sql += " AND device_id IN door_readers";
    if (filter.nDoorGroupID != 0)
        sql += " AND device_id IN group_readers";
    if (filter.nEventCode != 0)
        sql += " AND event_code = :code";
    // log_index gives entries with the same time a fixed order.
    sql += " ORDER BY event_time, log_index";
    return sql;
}

// The event log query on SQLite's own calls: a year of a large site is a
// million rows, read without a wrapper object per column.
class LogListStatement {
public:
    // A failed prepare is not reported here. It leaves a null statement, on which every Bind
    // returns false, so the caller must bind at least one parameter before stepping.
    LogListStatement(SQLite::Database& db, const std::string& sql)
    {
        if (sqlite3_prepare_v2(db.getHandle(), sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~LogListStatement() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same statement a second time.
    LogListStatement(const LogListStatement&) = delete;
    LogListStatement& operator=(const LogListStatement&) = delete;

    // Binds the value to the named parameter; false when there is none.
    bool Bind(const char* name, int64_t value)
    {
        // SQLite numbers parameters from 1 and answers 0 for an unknown name, so 0 can also stand
        // for a missing statement.
        const int at = m_statement ? sqlite3_bind_parameter_index(m_statement, name) : 0;
        return at > 0 && sqlite3_bind_int64(m_statement, at, value) == SQLITE_OK;
    }
    sqlite3_stmt* Handle() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace

OSTREL_EXPORT int SelectLogList(LogFilterInfo* pFilter, CObLinkedList* pList)
{
    if (!pFilter || !pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, pFilter->nDeviceID))
        return injected;
    const LogFilterInfo filter = *pFilter;
    return store::WithDb([&](SQLite::Database& db) {
        LogListStatement query(db, LogListQuery(filter));
        // These conditions must mirror those in LogListQuery. Binding a name the text lacks fails
        // the call, and a parameter left unbound is NULL, which matches no row. With only nDoorID
        // set, the names bound are :from, :to and :door.
        if (!query.Bind(":from", filter.nFrom) || !query.Bind(":to", filter.nTo) ||
            (filter.nUserID != 0 && !query.Bind(":user", filter.nUserID)) ||
            (filter.nDepartmentID != 0 && !query.Bind(":department", filter.nDepartmentID)) ||
            (filter.nDeviceID != 0 && !query.Bind(":device", filter.nDeviceID)) ||
            (filter.nDoorID != 0 && !query.Bind(":door", filter.nDoorID)) ||
            (filter.nDoorGroupID != 0 && !query.Bind(":group", filter.nDoorGroupID)) ||
            (filter.nEventCode != 0 && !query.Bind(":code", filter.nEventCode)))
            return store::kDbError;
        sqlite3_stmt* row = query.Handle();
        int appended = 0;
        int step;
        while ((step = sqlite3_step(row)) == SQLITE_ROW) {
            LogDataInfo* entry = NewRecord<LogDataInfo>();
            if (!entry)
                return store::kDbError;
            entry->nIndex = sqlite3_column_int(row, 0);
            entry->nTime = sqlite3_column_int(row, 1);
            entry->nEventCode = static_cast<uint16_t>(sqlite3_column_int(row, 2));
            entry->nUserID = static_cast<uint32_t>(sqlite3_column_int64(row, 3));
            entry->nDeviceID = static_cast<uint32_t>(sqlite3_column_int64(row, 4));
            entry->nImageFlag = sqlite3_column_int(row, 5);
            entry->nTAKey = static_cast<uint16_t>(sqlite3_column_int(row, 6));
            if (!pList->AddTail(entry)) {
                FreeRecord(entry);
                return store::kDbError;
            }
            ++appended;
        }
        // The loop ends on any result other than a row, and only SQLITE_DONE means the log was
        // read to the end. After an error midway the entries already appended remain on the list.
        return step == SQLITE_DONE ? appended : store::kDbError;
    });
}

OSTREL_EXPORT int DeleteLogDataInfo(int nIndex)
{
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM event_log WHERE log_index = ?");
        remove.bind(1, nIndex);
        // exec returns the number of rows deleted, so an index that is not in the log gives
        // kNotFound.
        return remove.exec() == 1 ? 0 : store::kNotFound;
    });
}

OSTREL_EXPORT int SelectLatestDate(uint32_t nDeviceID)
{
    if (int injected = sim::Intercept(__func__, nDeviceID))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        // MAX over no rows is NULL, which COALESCE turns into 0 for a device without entries. An
        // aggregate without GROUP BY yields exactly one row, so the step below needs no check for
        // a missing one.
        SQLite::Statement query(db, "SELECT COALESCE(MAX(event_time), 0) FROM event_log WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(nDeviceID));
        query.executeStep();
        // Keeps a negative stored time from being taken for an error code.
        return std::max(0, query.getColumn(0).getInt());
    });
}

OSTREL_EXPORT int GetLogDataFromDevice(DeviceListItem* pDevice, int nFrom, int nTo, CObLinkedList* pList)
{
    return ReadReaderLog(__func__, pDevice, nFrom, nTo, pList, kPlainModels);
}

OSTREL_EXPORT int GetLogDataFromDeviceEx(DeviceListItem* pDevice, int nFrom, int nTo, CObLinkedList* pList)
{
    return ReadReaderLog(__func__, pDevice, nFrom, nTo, pList, kExModels);
}

// Attaches the reader's photo of an event to its stored row, so the entry must already be in
// event_log. The photo is read before the write transaction opens, which keeps the transaction
// short and avoids it altogether when there is no photo.
OSTREL_EXPORT int UploadImageLogInfo(DeviceListItem* pDevice, LogDataInfo* pEntry)
{
    if (!pDevice || !pEntry)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(__func__, pDevice->nDeviceID); state < 0)
        return state;
    const LogDataInfo entry = *pEntry;
    const std::string photo =
        sim::ReaderEventPhoto(pDevice->nDeviceID, entry.nTime, entry.nEventCode, entry.nUserID);
    if (photo.empty())
        return store::kNotFound;
    return store::WithWriteTx([&](SQLite::Database& db) {
        const int index = FindStoredEntry(db, pDevice->nDeviceID, entry);
        // FindStoredEntry returns either a row index or a negative code, and the code is passed on
        // before anything is written.
        if (index < 0)
            return index;
        // Uploading the same event again replaces its image instead of failing on the existing
        // log_index.
        SQLite::Statement put(db, "INSERT INTO event_log_image(log_index, image) VALUES (?, ?)"
                                  " ON CONFLICT(log_index) DO UPDATE SET image = excluded.image");
        put.bind(1, index);
        put.bind(2, photo.data(), static_cast<int>(photo.size()));
        put.exec();
        return 0;
    });
}

// Returns the log_index of the stored entry, found by the same match as in UploadImageLogInfo. The
// device is taken from pDevice; the nDeviceID inside the entry is not looked at.
OSTREL_EXPORT int SelectEventLogIdn(DeviceListItem* pDevice, LogDataInfo* pEntry)
{
    if (!pDevice || !pEntry)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, pDevice->nDeviceID))
        return injected;
    const LogDataInfo entry = *pEntry;
    return store::WithDb([&](SQLite::Database& db) { return FindStoredEntry(db, pDevice->nDeviceID, entry); });
}
