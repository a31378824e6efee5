// Timezones with their schedule rows and holiday sets with their dates: read,
// changed, created and deleted over the store, and sent to the readers.

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "app/records/ops/WardenOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

namespace {

// Which of the two kinds an operation works on: its table, id column and limit.
struct Kind {
    const char* selectBasic;
    // The numbered parameters let the id be bound first, as in the other statements that take one,
    // although it stands last in the SQL.
    const char* updateBasic;
    const char* updateName;
    const char* exists;
    const char* count;
    const char* insert;
    const char* remove;
    // InsertBasic refuses a new row once the table holds this many.
    int limit;
};

// The values are matched to the fields of Kind by position. The shared functions recognise the
// timezone kind by this object's address, so it has to be passed by reference; a copy would skip
// the checks on built-in timezones.
const Kind kTimezone{
    "SELECT name, description FROM timezone WHERE timezone_id = ?",
    "UPDATE timezone SET name = ?2, description = ?3 WHERE timezone_id = ?1",
    "UPDATE timezone SET name = ?2 WHERE timezone_id = ?1",
    "SELECT 1 FROM timezone WHERE timezone_id = ?",
    "SELECT count(*) FROM timezone",
    "INSERT INTO timezone(timezone_id, name) VALUES (?, ?)",
    "DELETE FROM timezone WHERE timezone_id = ?",
    kTimezoneLimit,
};
// Delete compares against this address to decide whether timezone rows must let go of a holiday
// set.
const Kind kHoliday{
    "SELECT name, description FROM holiday_set WHERE holiday_id = ?",
    "UPDATE holiday_set SET name = ?2, description = ?3 WHERE holiday_id = ?1",
    "UPDATE holiday_set SET name = ?2 WHERE holiday_id = ?1",
    "SELECT 1 FROM holiday_set WHERE holiday_id = ?",
    "SELECT count(*) FROM holiday_set",
    "INSERT INTO holiday_set(holiday_id, name) VALUES (?, ?)",
    "DELETE FROM holiday_set WHERE holiday_id = ?",
    kHolidaySetLimit,
};

bool Exists(SQLite::Database& db, const Kind& kind, int id)
{
    SQLite::Statement query(db, kind.exists);
    query.bind(1, id);
    return query.executeStep();
}

// A text field of a record read up to its NUL or its end.
template <size_t N>
std::string FieldText(const char (&field)[N])
{
    // The bound keeps the read inside a field that has no NUL; such a field gives all N
    // characters.
    return std::string(field, strnlen(field, N));
}

// The two overloads let the SelectBasic template set the id without knowing what each record type
// calls it.
int32_t& IdOf(TimezoneBasicInfo& record)
{
    return record.nTimezoneID;
}
int32_t& IdOf(HolidayBasicInfo& record)
{
    return record.nHolidayID;
}

// Fills *pInfo with the name and description of one timezone or holiday set. Id 0 is not looked
// up: it succeeds with a record whose other fields are zero. The record is built locally and
// copied out at the end, so *pInfo is untouched when the call fails.
template <class Record>
int SelectBasic(const char* operation, const Kind& kind, int id, Record* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        Record record{};
        IdOf(record) = id;
        if (id != 0) {
            SQLite::Statement query(db, kind.selectBasic);
            query.bind(1, id);
            if (!query.executeStep())
                return kNotFound;
            CopyRecordText(record.szName, query.getColumn(0).getString());
            CopyRecordText(record.szDescription, query.getColumn(1).getString());
        }
        *pInfo = record;
        return 0;
    });
}

template <class Record>
int UpdateBasic(const char* operation, const Kind& kind, int id, const Record* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return injected;
    // Built-in timezones can't be changed. The test applies to timezones alone, so a holiday set
    // with the same number is still accepted.
    if (&kind == &kTimezone && IsBuiltinTimezone(id))
        return kInvalidParam;
    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement update(db, kind.updateBasic);
        update.bind(1, id);
        update.bind(2, FieldText(pInfo->szName));
        update.bind(3, FieldText(pInfo->szDescription));
        // SQLite counts the rows matched, even when the new values equal the old ones, so a count
        // other than 1 means that the id is not there.
        return update.exec() == 1 ? 0 : kNotFound;
    });
}

// The smallest free id from 1 up that is not one of the built-in timezones:
// the readers keep timezone and holiday ids in one byte.
int FreeId(SQLite::Database& db, const Kind& kind)
{
    // With ids 1, 2 and 4 in use this gives 3, so the id of a deleted row can be handed out again.
    for (int id = 1; id < kTimezoneNoTime; ++id)
        if (!Exists(db, kind, id))
            return id;
    return kInvalidParam;
}

// Creates a row under an id chosen here and returns that id. Only the name is taken from the
// record: its own id and description are ignored, and the new id is not written back into it.
template <class Record>
int InsertBasic(const char* operation, const Kind& kind, const Record* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return injected;
    const std::string name = FieldText(pInfo->szName);
    if (name.empty())
        return kInvalidParam;
    // Counting, choosing the id and inserting belong in one transaction; apart, two callers could
    // settle on the same id.
    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement count(db, kind.count);
        // A count(*) query yields one row even on an empty table, so the result of the step needs
        // no test.
        count.executeStep();
        if (count.getColumn(0).getInt() >= kind.limit)
            return kInvalidParam;
        const int id = FreeId(db, kind);
        // FreeId reports failure as a negative code through the same int, and ids start at 1, so
        // the sign tells them apart.
        if (id < 0)
            return id;
        SQLite::Statement insert(db, kind.insert);
        insert.bind(1, id);
        insert.bind(2, name);
        insert.exec();
        return id;
    });
}

int Rename(const char* operation, const Kind& kind, int id, const char* szName)
{
    if (!szName)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return injected;
    // At most 63 bytes of the name are read and stored; the rest of a longer name is dropped
    // without an error.
    std::string name(szName, strnlen(szName, 63));
    if (name.empty() || (&kind == &kTimezone && IsBuiltinTimezone(id)))
        return kInvalidParam;
    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement update(db, kind.updateName);
        update.bind(1, id);
        update.bind(2, name);
        return update.exec() == 1 ? 0 : kNotFound;
    });
}

int Delete(const char* operation, const Kind& kind, int id)
{
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return injected;
    if (&kind == &kTimezone && IsBuiltinTimezone(id))
        return kInvalidParam;
    return WithWriteTx([&](SQLite::Database& db) {
        // The references are cleared in the same transaction as the delete, so that no row goes on
        // naming a set that has gone.
        if (&kind == &kHoliday) {
            // The timezone rows that named the set fall back to "disabled".
            SQLite::Statement rows(db, "UPDATE timecode SET holiday_id = -1 WHERE row_index IN (7, 8)"
                                       " AND holiday_id = ?");
            rows.bind(1, id);
            rows.exec();
        }
        SQLite::Statement remove(db, kind.remove);
        remove.bind(1, id);
        return remove.exec() == 1 ? 0 : kNotFound;
    });
}

// Both bounds of a term may lie anywhere from 0 to kMinutesPerDay inclusive, so a term can end
// exactly at the end of the day. Each bound is tested alone; start and end are not compared.
bool ValidTerms(const TimecodeInfo& row)
{
    for (const TimecodeInfo::Term& term : row.terms)
        if (term.nStart < 0 || term.nEnd < 0 || term.nStart > kMinutesPerDay || term.nEnd > kMinutesPerDay)
            return false;
    return true;
}

// The terms are stored as their raw memory, so the layout of Term is also the format in the
// database. A layout of another size makes the readers of the column skip old rows, and one of the
// same size would misread them.
std::string TermBytes(const TimecodeInfo& row)
{
    return std::string(reinterpret_cast<const char*>(row.terms), sizeof row.terms);
}

// The nine rows of a timezone as a reader takes them: rows never applied are
// empty, their holiday rows disabled.
std::vector<TimecodeInfo> NineRows(SQLite::Database& db, int id)
{
    std::vector<TimecodeInfo> rows(TIMECODE_ROW_COUNT);
    for (int r = 0; r < TIMECODE_ROW_COUNT; ++r) {
        rows[r].nRow = r;
        // The defaults differ by row: -1 means disabled on the holiday rows, while ordinary rows
        // carry 0, the value UpdateTimecodeInfo stores for them.
        rows[r].nHolidayID = r >= TIMECODE_HOLIDAY1 ? -1 : 0;
    }
    SQLite::Statement query(db, "SELECT row_index, holiday_id, terms FROM timecode WHERE timezone_id = ?");
    query.bind(1, id);
    while (query.executeStep()) {
        // The stored row_index is used directly as a subscript, which rests on the range
        // UpdateTimecodeInfo enforces before it stores a row.
        TimecodeInfo& row = rows[query.getColumn(0).getInt()];
        row.nHolidayID = query.getColumn(1).getInt();
        const SQLite::Column terms = query.getColumn(2);
        // Terms of any other size are not copied, and the row keeps its zeroed terms.
        if (terms.getBytes() == static_cast<int>(sizeof row.terms))
            std::memcpy(row.terms, terms.getBlob(), sizeof row.terms);
    }
    return rows;
}

// Copies the value's memory as it stands, padding included and in the machine's byte order. T must
// therefore be a plain record without pointers or owned memory.
template <class T>
void AppendBytes(std::string& out, const T& value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// What a timezone transfer writes to every reader.
int TimezoneSection(std::string& out)
{
    // Each timezone becomes one TimezoneBasicInfo followed by TIMECODE_ROW_COUNT rows. The number
    // of rows is fixed, so none is written, and rows never stored have to be filled in by NineRows
    // to keep the layout even.
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT timezone_id, name, description FROM timezone ORDER BY timezone_id");
        while (query.executeStep()) {
            TimezoneBasicInfo info{};
            info.nTimezoneID = query.getColumn(0).getInt();
            CopyRecordText(info.szName, query.getColumn(1).getString());
            CopyRecordText(info.szDescription, query.getColumn(2).getString());
            AppendBytes(out, info);
            for (const TimecodeInfo& row : NineRows(db, info.nTimezoneID))
                AppendBytes(out, row);
        }
        return 0;
    });
}

// What a holiday transfer writes to every reader.
int HolidaySection(std::string& out)
{
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement sets(db, "SELECT holiday_id, name, description FROM holiday_set ORDER BY holiday_id");
        while (sets.executeStep()) {
            HolidayBasicInfo info{};
            info.nHolidayID = sets.getColumn(0).getInt();
            CopyRecordText(info.szName, sets.getColumn(1).getString());
            CopyRecordText(info.szDescription, sets.getColumn(2).getString());
            AppendBytes(out, info);
            std::vector<HolidayDataInfo> dates;
            SQLite::Statement query(db, "SELECT day_start, every_year, days FROM holiday_date"
                                        " WHERE holiday_id = ? ORDER BY position");
            query.bind(1, info.nHolidayID);
            while (query.executeStep())
                dates.push_back({query.getColumn(0).getInt(), query.getColumn(1).getInt(), query.getColumn(2).getInt()});
            // The number of dates varies, so it is written ahead of them, which is why they are
            // collected first. A set with two dates gives its record, the number 2 and two date
            // records; a set without dates gives its record and 0.
            AppendBytes(out, static_cast<int32_t>(dates.size()));
            for (const HolidayDataInfo& date : dates)
                AppendBytes(out, date);
        }
        return 0;
    });
}

// The readers that keep schedules: every reader model, no module or RF reader.
constexpr std::initializer_list<uint32_t> kScheduleModels = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11};

// Writes the section to each device on a thread of the library, handing each
// device's result to the callback there; returns when all are done.
int SendToDevices(const char* operation, const char* step, const char* section, CObLinkedList* pDevices,
                  ScheduleTransferCallbackFn callback, int (*build)(std::string&))
{
    if (!pDevices || !callback)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return injected;
    std::string bytes;
    // The section is built once, before any device is contacted, so every device gets the same
    // bytes. If building fails, the error is returned and the callback is never called.
    if (int rc = build(bytes); rc < 0)
        return rc;
    // The ids are copied out first, so the worker doesn't touch the caller's list.
    std::vector<uint32_t> ids;
    for (const DeviceListItem* device : pDevices->Items<DeviceListItem>())
        ids.push_back(device->nDeviceID);
    // Capturing by reference works only because the join below keeps these locals alive until the
    // worker ends.
    std::thread worker([&] {
        for (uint32_t id : ids) {
            DeviceJobResult result{};
            result.nDeviceID = id;
            result.nResult = ostrel::sim::BeginReaderCall(step, id, kScheduleModels);
            // A device that can't be reached is not written to, but its code still goes to the
            // callback and the loop moves on to the next device.
            if (result.nResult == 0)
                result.nResult = ostrel::sim::WriteSection(id, section, bytes);
            // The result lives for this one pass of the loop, so a callback that needs it later
            // must copy it.
            callback(&result);
        }
    });
    // The calling thread is blocked here while the callbacks run, so a callback that waits for
    // that thread would never return. The 0 below says only that each device was tried; failures
    // are reported through the callback alone.
    worker.join();
    return 0;
}

} // namespace

// The exported functions pass their own __func__, so Intercept sees the name the caller used and
// not that of the shared helper.
OSTREL_EXPORT int SelectTimezoneBasicInfo(int nTimezoneID, TimezoneBasicInfo* pInfo)
{
    return SelectBasic(__func__, kTimezone, nTimezoneID, pInfo);
}

OSTREL_EXPORT int SelectHolidayBasicInfo(int nHolidayID, HolidayBasicInfo* pInfo)
{
    return SelectBasic(__func__, kHoliday, nHolidayID, pInfo);
}

// Returns only the rows that are stored, in row order, and does not fill in the others as NineRows
// does. A timezone without rows gives 0.
OSTREL_EXPORT int SelectTimecodeInfo(int nTimezoneID, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        // Id 0 skips the lookup, as in SelectBasic, and so never gives kNotFound.
        if (nTimezoneID != 0 && !Exists(db, kTimezone, nTimezoneID))
            return kNotFound;
        SQLite::Statement query(db, "SELECT row_index, holiday_id, terms FROM timecode WHERE timezone_id = ?"
                                    " ORDER BY row_index");
        query.bind(1, nTimezoneID);
        int count = 0;
        while (query.executeStep()) {
            TimecodeInfo row{};
            row.nRow = query.getColumn(0).getInt();
            row.nHolidayID = query.getColumn(1).getInt();
            const SQLite::Column terms = query.getColumn(2);
            if (terms.getBytes() == static_cast<int>(sizeof row.terms))
                std::memcpy(row.terms, terms.getBlob(), sizeof row.terms);
            if (!AddRecordCopy(*pList, row))
                return kDbError;
            ++count;
        }
        return count;
    });
}

// Appends the set's dates in the order in which UpdateHolidayDataInfo received them and returns
// how many there are.
OSTREL_EXPORT int SelectHolidayDataInfo(int nHolidayID, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        if (nHolidayID != 0 && !Exists(db, kHoliday, nHolidayID))
            return kNotFound;
        SQLite::Statement query(db, "SELECT day_start, every_year, days FROM holiday_date WHERE holiday_id = ?"
                                    " ORDER BY position");
        query.bind(1, nHolidayID);
        int count = 0;
        while (query.executeStep()) {
            const HolidayDataInfo date{query.getColumn(0).getInt(), query.getColumn(1).getInt(),
                                       query.getColumn(2).getInt()};
            if (!AddRecordCopy(*pList, date))
                return kDbError;
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int UpdateTimezoneBasicInfo(int nTimezoneID, TimezoneBasicInfo* pInfo)
{
    return UpdateBasic(__func__, kTimezone, nTimezoneID, pInfo);
}

OSTREL_EXPORT int UpdateHolidayBasicInfo(int nHolidayID, HolidayBasicInfo* pInfo)
{
    return UpdateBasic(__func__, kHoliday, nHolidayID, pInfo);
}

// Replaces all the rows of a timezone: a row missing from the list is removed, and an empty list
// clears them all. The whole list is checked before the transaction starts, so a bad row leaves
// the stored ones as they were.
OSTREL_EXPORT int UpdateTimecodeInfo(int nTimezoneID, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (IsBuiltinTimezone(nTimezoneID))
        return kInvalidParam;
    bool seen[TIMECODE_ROW_COUNT] = {};
    for (const TimecodeInfo* row : pList->Items<TimecodeInfo>()) {
        // The range tests must stay ahead of seen[row->nRow], which they keep inside the array.
        // Rows 0, 3, 3 are refused at the second 3.
        if (row->nRow < 0 || row->nRow >= TIMECODE_ROW_COUNT || seen[row->nRow] || !ValidTerms(*row))
            return kInvalidParam;
        seen[row->nRow] = true;
    }
    return WithWriteTx([&](SQLite::Database& db) {
        if (!Exists(db, kTimezone, nTimezoneID))
            return kNotFound;
        SQLite::Statement clear(db, "DELETE FROM timecode WHERE timezone_id = ?");
        clear.bind(1, nTimezoneID);
        clear.exec();
        SQLite::Statement insert(db, "INSERT INTO timecode(timezone_id, row_index, holiday_id, terms)"
                                     " VALUES (?, ?, ?, ?)");
        for (const TimecodeInfo* row : pList->Items<TimecodeInfo>()) {
            const std::string terms = TermBytes(*row);
            insert.bind(1, nTimezoneID);
            insert.bind(2, row->nRow);
            // Only holiday rows keep the caller's holiday id; on other rows it is replaced by 0.
            insert.bind(3, row->nRow >= TIMECODE_HOLIDAY1 ? row->nHolidayID : 0);
            insert.bind(4, terms.data(), static_cast<int>(terms.size()));
            insert.exec();
            // The statement has to be reset before the next row can be bound to it.
            insert.reset();
        }
        return 0;
    });
}

// Replaces all the dates of a holiday set; an empty list leaves the set without dates.
OSTREL_EXPORT int UpdateHolidayDataInfo(int nHolidayID, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (pList->GetCount() > kHolidayDateLimit)
        return kInvalidParam;
    // A date spans 1 to 100 days and its yearly flag is exactly 0 or 1; one bad date refuses the
    // list before anything is deleted.
    for (const HolidayDataInfo* date : pList->Items<HolidayDataInfo>())
        if (date->nDays < 1 || date->nDays > 100 || (date->nEveryYear != 0 && date->nEveryYear != 1))
            return kInvalidParam;
    return WithWriteTx([&](SQLite::Database& db) {
        if (!Exists(db, kHoliday, nHolidayID))
            return kNotFound;
        SQLite::Statement clear(db, "DELETE FROM holiday_date WHERE holiday_id = ?");
        clear.bind(1, nHolidayID);
        clear.exec();
        SQLite::Statement insert(db, "INSERT INTO holiday_date(holiday_id, position, day_start, every_year, days)"
                                     " VALUES (?, ?, ?, ?, ?)");
        int position = 0;
        for (const HolidayDataInfo* date : pList->Items<HolidayDataInfo>()) {
            insert.bind(1, nHolidayID);
            // Positions count from 0 in list order, which is what lets the dates be read back in
            // that order.
            insert.bind(2, position++);
            insert.bind(3, date->nDate);
            insert.bind(4, date->nEveryYear);
            insert.bind(5, date->nDays);
            insert.exec();
            insert.reset();
        }
        return 0;
    });
}

OSTREL_EXPORT int InsertTimezoneBasicInfo(TimezoneBasicInfo* pInfo)
{
    return InsertBasic(__func__, kTimezone, pInfo);
}

// Returns the new set's id, or a negative code if the name is empty, the limit is reached or no id
// is free.
OSTREL_EXPORT int InsertHolidayBasicInfo(HolidayBasicInfo* pInfo)
{
    return InsertBasic(__func__, kHoliday, pInfo);
}

OSTREL_EXPORT int DeleteTimezoneInfo(int nTimezoneID)
{
    return Delete(__func__, kTimezone, nTimezoneID);
}

OSTREL_EXPORT int DeleteHolidayInfo(int nHolidayID)
{
    return Delete(__func__, kHoliday, nHolidayID);
}

OSTREL_EXPORT int UpdateTimezoneName(int nTimezoneID, const char* szName)
{
    return Rename(__func__, kTimezone, nTimezoneID, szName);
}

OSTREL_EXPORT int UpdateHolidayName(int nHolidayID, const char* szName)
{
    return Rename(__func__, kHoliday, nHolidayID, szName);
}

// Sends every stored timezone, not a chosen one, to each listed device, and returns after the last
// callback has finished.
OSTREL_EXPORT int UpdateTimecodeInfoToDevice(CObLinkedList* pDevices, ScheduleTransferCallbackFn callback)
{
    return SendToDevices(__func__, ostrel::sim::kTimezoneTransferStep, ostrel::sim::kSectionTimezones, pDevices,
                         callback, &TimezoneSection);
}

OSTREL_EXPORT int UpdateHolidayToDevice(CObLinkedList* pDevices, ScheduleTransferCallbackFn callback)
{
    return SendToDevices(__func__, ostrel::sim::kHolidayTransferStep, ostrel::sim::kSectionHolidays, pDevices,
                         callback, &HolidaySection);
}
