// What operators change by hand: day results and their time-category
// minutes, the edit history, and the T&A events of detailed editing, kept
// beside the event log (ta_log_edit) so that "Rebuild All" can undo them.

#include <algorithm>
#include <climits>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/records/RecordText.h"
#include "app/records/ops/TimecardOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/managers/timecard/Attendance.h"

using namespace ostrel;
using ostrel::timecard::NumericUserID;

namespace {

// A text that fills its field has no closing zero, so the search for the end stops at the field's
// size.
std::string TextOf(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}
// Takes the size from the array type, so callers cannot pass a wrong length.
template <size_t N> std::string TextOf(const char (&field)[N])
{
    return TextOf(field, N);
}

// The user ID text of a user index; none for an unknown user.
std::optional<std::string> UserIDOf(SQLite::Database& db, int userIdn)
{
    // The event log and the edit table name users differently: the log by the number of this text,
    // the edits by user index. Callers use this lookup to get from one to the other.
    SQLite::Statement query(db, "SELECT user_id FROM user_info WHERE user_index = ?");
    query.bind(1, userIdn);
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getString();
}

// The latest change of a logged event: its edit row and whether it takes the event out.
struct LogEdit {
    int64_t editId = 0;
    bool deleted = false;
};
// Added events are left out by event_id = 0. The highest edit_id wins, which agrees with
// SelectTALogList, where later edits replace earlier ones.
std::optional<LogEdit> LatestLogEdit(SQLite::Database& db, int64_t logIndex)
{
    SQLite::Statement query(db, "SELECT edit_id, deleted FROM ta_log_edit WHERE log_index = ? AND event_id = 0"
                                " ORDER BY edit_id DESC LIMIT 1");
    query.bind(1, logIndex);
    if (!query.executeStep())
        return std::nullopt;
    return LogEdit{query.getColumn(0).getInt64(), query.getColumn(1).getInt() != 0};
}

// A logged T&A event (as the computation reads them) by its log index.
struct LoggedEvent {
    // These are the values as logged; edits are not applied to them.
    int32_t time = 0;
    int code = 0;
    // The number the reader logged, not a user index; it is compared with NumericUserID.
    uint32_t userId = 0;
    uint32_t device = 0;
    int key = 0;
};
std::optional<LoggedEvent> FindLoggedEvent(SQLite::Database& db, int64_t logIndex)
{
    // Uses the same key and code conditions as SelectTALogList, so an entry that cannot be listed
    // as a T&A event cannot be edited or deleted as one either. Only the constant code list is
    // joined into the text; the index is bound.
    SQLite::Statement query(db, std::string("SELECT event_time, event_code, user_id, device_id, ta_key FROM event_log"
                                            " WHERE log_index = ? AND ta_key <> 255 AND event_code IN (") +
                                    timecard::kTASuccessCodes + ")");
    query.bind(1, logIndex);
    if (!query.executeStep())
        return std::nullopt;
    LoggedEvent event;
    event.time = query.getColumn(0).getInt();
    event.code = query.getColumn(1).getInt();
    // Read as 64 bits because an unsigned ID such as 3000000000 does not fit a signed 32-bit
    // integer.
    event.userId = static_cast<uint32_t>(query.getColumn(2).getInt64());
    event.device = static_cast<uint32_t>(query.getColumn(3).getInt64());
    event.key = query.getColumn(4).getInt();
    return event;
}

// A new id for an added event, from the event log's own series: the log's
// later entries are numbered after it.
int64_t ReserveEventId(SQLite::Database& db)
{
    // The id must be free in both tables, as update and delete receive a bare number and try added
    // events before logged ones. With maxima of 120 in the log, 125 among the edits and 130 in the
    // sequence, the new id is 131. Reading and raising the series belong in one write transaction,
    // or two callers could get the same id.
    int64_t last = db.execAndGet("SELECT IFNULL(MAX(log_index), 0) FROM event_log").getInt64();
    last = std::max(last, db.execAndGet("SELECT IFNULL(MAX(event_id), 0) FROM ta_log_edit").getInt64());
    last = std::max(last,
                    db.execAndGet("SELECT IFNULL(MAX(seq), 0) FROM sqlite_sequence WHERE name = 'event_log'").getInt64());
    const int64_t id = last + 1;
    // Event ids travel as signed 32-bit values, so the series ends there; the caller turns -1 into
    // an error code.
    if (id > INT32_MAX)
        return -1;
    // Raises SQLite's AUTOINCREMENT counter, so that the next logged entry cannot take the
    // reserved id.
    SQLite::Statement update(db, "UPDATE sqlite_sequence SET seq = ? WHERE name = 'event_log'");
    update.bind(1, id);
    // SQLite creates a table's counter row with its first insert, so with an empty log there may
    // be nothing to update and the row is made here.
    if (update.exec() == 0) {
        SQLite::Statement insert(db, "INSERT INTO sqlite_sequence(name, seq) VALUES ('event_log', ?)");
        insert.bind(1, id);
        insert.exec();
    }
    return id;
}

} // namespace

// ---- Results ----

OSTREL_EXPORT int UpdateReportResult(ReportResult* pResult, int /*nArg*/)
{
    if (!pResult)
        return store::kInvalidParam;
    // A nonzero result from the simulation is returned at once, before the database is touched.
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    // Copied before waiting for the lock, so the values written are those the record had at the
    // call.
    const ReportResult r = *pResult;
    return store::WithWriteTx([&](SQLite::Database& db) {
        // A code outside the result codes (the console's "Expired User") keeps the stored one.
        SQLite::Statement update(db, "UPDATE ta_report_result SET first_in = ?, last_out = ?, first_in_key = ?,"
                                     " last_out_key = ?, result = CASE WHEN ? BETWEEN 0 AND 13 THEN ? ELSE result END,"
                                     " work_time = ?, late_in = ?, early_out = ?, edit_flags = ?"
                                     " WHERE user_index = ? AND day = ?");
        update.bind(1, r.nFirstIn);
        update.bind(2, r.nLastOut);
        update.bind(3, TextOf(r.szFirstInEvent));
        update.bind(4, TextOf(r.szLastOutEvent));
        // Bound twice because the statement uses it once for the range test and once as the new
        // value.
        update.bind(5, r.nResult);
        update.bind(6, r.nResult);
        update.bind(7, r.nWorkTime);
        update.bind(8, static_cast<int>(r.nLateIn));
        update.bind(9, static_cast<int>(r.nEarlyOut));
        update.bind(10, static_cast<int64_t>(r.nEditFlags));
        update.bind(11, r.nUserIdn);
        update.bind(12, r.nDay);
        // Only an existing day can be edited; no row is created. The negative code also makes
        // WithWriteTx roll back.
        return update.exec() > 0 ? 0 : store::kNotFound;
    });
}

OSTREL_EXPORT int UpdateReportTimeCategoryResult(ReportTimeCategoryResult* pResult)
{
    if (!pResult)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    const ReportTimeCategoryResult r = *pResult;
    return store::WithWriteTx([&](SQLite::Database& db) {
        // Minutes can be set only for a day that already has a result. This check and the next
        // share the transaction with the write, so neither row can disappear in between.
        SQLite::Statement day(db, "SELECT 1 FROM ta_report_result WHERE user_index = ? AND day = ?");
        day.bind(1, r.nUserIdn);
        day.bind(2, r.nDay);
        if (!day.executeStep())
            return store::kNotFound;
        SQLite::Statement category(db, "SELECT 1 FROM ta_time_category WHERE category_id = ?");
        category.bind(1, r.nCategoryIdn);
        // An unknown category is a wrong argument, whereas a day without a result is reported as
        // not found.
        if (!category.executeStep())
            return store::kInvalidParam;
        // REPLACE deletes a row that clashes on a unique key and inserts a new one, so any column
        // not listed here would lose its old value.
        SQLite::Statement write(db, "INSERT OR REPLACE INTO ta_report_category(user_index, day, category_id, minutes,"
                                    " edited) VALUES (?, ?, ?, ?, ?)");
        write.bind(1, r.nUserIdn);
        write.bind(2, r.nDay);
        write.bind(3, r.nCategoryIdn);
        write.bind(4, r.nMinutes);
        // Only the lowest bit is kept: a flag of 3 is stored as 1, a flag of 2 as 0.
        write.bind(5, r.nEditFlag & 1);
        write.exec();
        return 0;
    });
}

OSTREL_EXPORT int InsertTALogHistoryInfo(TALogHistoryInfo* pInfo)
{
    // Works as a range test, so the added and deleted codes must stay the lowest and highest
    // change kinds.
    if (!pInfo || pInfo->nChangeKind < TA_CHANGE_ADDED || pInfo->nChangeKind > TA_CHANGE_DELETED)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    const TALogHistoryInfo h = *pInfo;
    // Seconds since 1970 in UTC, taken from this machine and not from the record. The T&A event
    // times are local wall-clock seconds, so the two cannot be compared directly. It is read
    // before the lock, so waiting does not shift it.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    return store::WithWriteTx([&](SQLite::Database& db) {
        // History is only appended to here: the user and day are not looked up, and repeating a
        // call adds a second row.
        SQLite::Statement insert(db, "INSERT INTO ta_log_history(change_time, admin_id, ip, day, ta_key, user_index,"
                                     " device_id, first_in, last_out, first_in_key, last_out_key, result, minutes,"
                                     " category_id, change_kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, now);
        insert.bind(2, TextOf(h.szAdminID));
        insert.bind(3, TextOf(h.szIP));
        insert.bind(4, h.nDay);
        insert.bind(5, static_cast<int>(h.nTAKey));
        insert.bind(6, h.nUserIdn);
        insert.bind(7, h.nDeviceID);
        insert.bind(8, h.nFirstIn);
        insert.bind(9, h.nLastOut);
        insert.bind(10, TextOf(h.szFirstInEvent));
        insert.bind(11, TextOf(h.szLastOutEvent));
        insert.bind(12, h.nResult);
        insert.bind(13, h.nMinutes);
        insert.bind(14, h.nCategoryIdn);
        insert.bind(15, h.nChangeKind);
        insert.exec();
        return 0;
    });
}

// ---- Events ----

OSTREL_EXPORT int SelectTALogList(ReportRangeInfo* pRange, CObLinkedList* pList)
{
    // A range whose start equals its end is accepted and covers that single second, as both ends
    // are inclusive.
    if (!pRange || !pList || pRange->nUserIdn <= 0 || pRange->nTo < pRange->nFrom)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    const ReportRangeInfo range = *pRange;
    // Results are gathered here first and go to the caller's list only after the database work has
    // succeeded, so a failed read leaves the list untouched.
    std::vector<TALogDataInfo> events;
    const int read = store::WithDb([&](SQLite::Database& db) {
        const std::optional<std::string> userId = UserIDOf(db, range.nUserIdn);
        if (!userId)
            return store::kNotFound;
        // It is 0 for an ID text that is no number. The log cannot be matched to such a user, so
        // only his edit rows are read.
        const uint32_t numericId = NumericUserID(*userId);
        // Builds logged and edited events alike; the last argument tells the console whether the
        // event comes from an edit.
        auto make = [&](int64_t id, int32_t time, int code, int key, uint32_t device, int edited) {
            TALogDataInfo info{};
            info.nEventIdn = static_cast<int32_t>(id);
            info.nTime = time;
            info.nEventCode = static_cast<uint16_t>(code);
            info.nTAKey = static_cast<uint16_t>(key);
            info.nUserIdn = range.nUserIdn;
            info.nUserID = numericId;
            info.nDeviceID = device;
            info.nEdited = edited;
            return info;
        };
        // The logged T&A events of the range, and those an edit may have moved into it.
        std::unordered_map<int64_t, size_t> byLog;
        // Runs parallel to events. A deleted event is only flagged, since erasing it at once would
        // shift the positions kept in byLog.
        std::vector<bool> removed;
        if (numericId != 0) {
            // The subquery fetches events that the time test alone would lose: one logged at 08:50
            // and moved to 09:10 belongs in a range from 09:00. Added events have log_index 0 and
            // are left out.
            SQLite::Statement logged(
                db, std::string("SELECT log_index, event_time, event_code, device_id, ta_key FROM event_log"
                                " WHERE user_id = ? AND ta_key <> 255 AND event_code IN (") +
                        timecard::kTASuccessCodes +
                        ") AND (event_time BETWEEN ? AND ? OR log_index IN"
                        " (SELECT log_index FROM ta_log_edit WHERE user_index = ? AND log_index <> 0))"
                        " ORDER BY event_time, log_index");
            logged.bind(1, static_cast<int64_t>(numericId));
            logged.bind(2, range.nFrom);
            logged.bind(3, range.nTo);
            logged.bind(4, range.nUserIdn);
            while (logged.executeStep()) {
                byLog[logged.getColumn(0).getInt64()] = events.size();
                events.push_back(make(logged.getColumn(0).getInt64(), logged.getColumn(1).getInt(),
                                      logged.getColumn(2).getInt(), logged.getColumn(4).getInt(),
                                      static_cast<uint32_t>(logged.getColumn(3).getInt64()), 0));
                removed.push_back(false);
            }
        }
        // Edits are applied in the order they were made, so the last one for an event holds.
        SQLite::Statement edits(db, "SELECT log_index, event_id, event_time, event_code, ta_key, device_id, deleted"
                                    " FROM ta_log_edit WHERE user_index = ? ORDER BY edit_id");
        edits.bind(1, range.nUserIdn);
        while (edits.executeStep()) {
            const int64_t logIndex = edits.getColumn(0).getInt64();
            const int64_t eventId = edits.getColumn(1).getInt64();
            const bool deleted = edits.getColumn(6).getInt() != 0;
            // An added event goes by its own id, a changed one by its log index. These are the
            // numbers that UpdateTALogDataInfo and DeleteTALogData accept.
            TALogDataInfo info = make(eventId != 0 ? eventId : logIndex, edits.getColumn(2).getInt(),
                                      edits.getColumn(3).getInt(), edits.getColumn(4).getInt(),
                                      static_cast<uint32_t>(edits.getColumn(5).getInt64()), 1);
            auto base = logIndex > 0 ? byLog.find(logIndex) : byLog.end();
            if (base != byLog.end()) {
                if (deleted) {
                    removed[base->second] = true;
                } else {
                    // An edit changes time, key and device, while the event code stays the one the
                    // reader logged.
                    info.nEventCode = events[base->second].nEventCode;
                    events[base->second] = info;
                }
            } else if (!deleted) {
                events.push_back(info);
                removed.push_back(false);
            }
        }
        // The range is tested again after the edits, because one may have moved an event out and
        // the subquery also brought in events from outside. Kept events slide forward in place: if
        // the second of three goes, the third takes its position.
        size_t kept = 0;
        for (size_t i = 0; i < events.size(); ++i)
            if (!removed[i] && events[i].nTime >= range.nFrom && events[i].nTime <= range.nTo)
                events[kept++] = events[i];
        events.resize(kept);
        return 0;
    });
    if (read < 0)
        return read;
    // The query's order no longer holds, as edits changed times and added events were put at the
    // end. Events at the same second go by id.
    std::stable_sort(events.begin(), events.end(), [](const TALogDataInfo& a, const TALogDataInfo& b) {
        return a.nTime != b.nTime ? a.nTime < b.nTime : a.nEventIdn < b.nEventIdn;
    });
    int count = 0;
    for (const TALogDataInfo& event : events) {
        if (!AddRecordCopy(*pList, event))
            return store::kDbError;
        ++count;
    }
    // A range without events gives 0, which is no error.
    return count;
}

OSTREL_EXPORT int InsertTALogDataInfo(TALogDataInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, pInfo->nDeviceID))
        return injected;
    const TALogDataInfo info = *pInfo;
    const int id = store::WithWriteTx([&](SQLite::Database& db) -> int {
        // Added events belong to a user index, so an unknown user is refused before an id is used
        // up.
        if (!UserIDOf(db, info.nUserIdn))
            return store::kNotFound;
        const int64_t reserved = ReserveEventId(db);
        if (reserved < 0)
            return store::kDbError;
        // An added event is marked by log_index 0 and carries its number in event_id; the event
        // log itself gets no row.
        SQLite::Statement insert(db, "INSERT INTO ta_log_edit(log_index, user_index, event_time, event_code, ta_key,"
                                     " device_id, deleted, event_id) VALUES (0, ?, ?, ?, ?, ?, 0, ?)");
        insert.bind(1, info.nUserIdn);
        insert.bind(2, info.nTime);
        insert.bind(3, static_cast<int>(info.nEventCode));
        insert.bind(4, static_cast<int>(info.nTAKey));
        insert.bind(5, static_cast<int64_t>(info.nDeviceID));
        insert.bind(6, reserved);
        insert.exec();
        // WithWriteTx commits on any result of 0 or more, so the id can serve as the success
        // value.
        return static_cast<int>(reserved);
    });
    // Set only after the transaction has ended well, so on failure the caller's record keeps its
    // old id.
    if (id > 0)
        pInfo->nEventIdn = id;
    return id;
}

OSTREL_EXPORT int UpdateTALogDataInfo(TALogDataInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, pInfo->nDeviceID))
        return injected;
    const TALogDataInfo info = *pInfo;
    // Ids start at 1. Letting 0 through would match the event_id of edits made to logged events.
    if (info.nEventIdn <= 0)
        return store::kNotFound;
    return store::WithWriteTx([&](SQLite::Database& db) {
        // An added event.
        SQLite::Statement added(db, "UPDATE ta_log_edit SET event_time = ?, ta_key = ?, device_id = ?"
                                    " WHERE event_id = ? AND user_index = ? AND deleted = 0");
        added.bind(1, info.nTime);
        added.bind(2, static_cast<int>(info.nTAKey));
        added.bind(3, static_cast<int64_t>(info.nDeviceID));
        added.bind(4, info.nEventIdn);
        added.bind(5, info.nUserIdn);
        // The count of changed rows tells whether the id was an added event of this user; if not,
        // it is tried as a log index.
        if (added.exec() > 0)
            return 0;
        // A logged event of this user, changed before or not.
        const std::optional<std::string> userId = UserIDOf(db, info.nUserIdn);
        const std::optional<LoggedEvent> logged = FindLoggedEvent(db, info.nEventIdn);
        // The log knows its user only by number, so ownership is checked by comparing numbers.
        // Zero is refused separately, because every ID text that is no number also gives 0 and
        // would match an entry logged with 0.
        if (!userId || !logged || logged->userId != NumericUserID(*userId) || logged->userId == 0)
            return store::kNotFound;
        const std::optional<LogEdit> edit = LatestLogEdit(db, info.nEventIdn);
        // A deleted event cannot be brought back by changing it.
        if (edit && edit->deleted)
            return store::kNotFound;
        // A further change overwrites the latest edit row instead of adding one, so changing an
        // event five times does not leave five rows.
        if (edit) {
            SQLite::Statement update(db, "UPDATE ta_log_edit SET event_time = ?, ta_key = ?, device_id = ?,"
                                         " user_index = ? WHERE edit_id = ?");
            update.bind(1, info.nTime);
            update.bind(2, static_cast<int>(info.nTAKey));
            update.bind(3, static_cast<int64_t>(info.nDeviceID));
            update.bind(4, info.nUserIdn);
            update.bind(5, edit->editId);
            update.exec();
            return 0;
        }
        SQLite::Statement insert(db, "INSERT INTO ta_log_edit(log_index, user_index, event_time, event_code, ta_key,"
                                     " device_id, deleted) VALUES (?, ?, ?, ?, ?, ?, 0)");
        insert.bind(1, info.nEventIdn);
        insert.bind(2, info.nUserIdn);
        insert.bind(3, info.nTime);
        // The code comes from the log and not from the caller, so an edit cannot turn the event
        // into another kind. The log entry itself stays as it was.
        insert.bind(4, logged->code);
        insert.bind(5, static_cast<int>(info.nTAKey));
        insert.bind(6, static_cast<int64_t>(info.nDeviceID));
        insert.exec();
        return 0;
    });
}

OSTREL_EXPORT int DeleteTALogData(int nEventIdn)
{
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    // As in the update, 0 must not get through: here it would delete every edit row whose event_id
    // is 0.
    if (nEventIdn <= 0)
        return store::kNotFound;
    return store::WithWriteTx([&](SQLite::Database& db) {
        // An added event exists only as its edit row, so removing the row removes the event. A
        // logged event is instead marked as deleted and its log entry stays.
        SQLite::Statement added(db, "DELETE FROM ta_log_edit WHERE event_id = ?");
        added.bind(1, nEventIdn);
        if (added.exec() > 0)
            return 0;
        if (const std::optional<LogEdit> edit = LatestLogEdit(db, nEventIdn)) {
            // Deleting the same logged event twice reports not found the second time.
            if (edit->deleted)
                return store::kNotFound;
            // Only the mark changes; the row keeps its edited time, key and device.
            SQLite::Statement mark(db, "UPDATE ta_log_edit SET deleted = 1 WHERE edit_id = ?");
            mark.bind(1, edit->editId);
            mark.exec();
            return 0;
        }
        // No edit exists yet, so the deletion needs a row of its own, filled from the log entry.
        const std::optional<LoggedEvent> logged = FindLoggedEvent(db, nEventIdn);
        if (!logged || logged->userId == 0)
            return store::kNotFound;
        // The user whose ID the reader logged.
        int userIdn = 0;
        // The cast only narrows the search: SQLite reads leading digits, so a text like 12abc also
        // gives 12. NumericUserID then makes the exact decision.
        SQLite::Statement users(db, "SELECT user_index, user_id FROM user_info WHERE CAST(user_id AS INTEGER) = ?"
                                    " ORDER BY user_index");
        users.bind(1, static_cast<int64_t>(logged->userId));
        while (users.executeStep())
            if (NumericUserID(users.getColumn(1).getString()) == logged->userId) {
                // Several texts may stand for one number, and the lowest user index is taken.
                userIdn = users.getColumn(0).getInt();
                break;
            }
        // SelectTALogList reads edits by user index, so a deletion without a user could not take
        // effect there.
        if (userIdn == 0)
            return store::kNotFound;
        // Stores the logged values unchanged with the deleted mark; SelectTALogList finds the
        // entry by its log_index and drops it.
        SQLite::Statement mark(db, "INSERT INTO ta_log_edit(log_index, user_index, event_time, event_code, ta_key,"
                                   " device_id, deleted) VALUES (?, ?, ?, ?, ?, ?, 1)");
        mark.bind(1, nEventIdn);
        mark.bind(2, userIdn);
        mark.bind(3, logged->time);
        mark.bind(4, logged->code);
        mark.bind(5, logged->key);
        mark.bind(6, static_cast<int64_t>(logged->device));
        mark.exec();
        return 0;
    });
}
