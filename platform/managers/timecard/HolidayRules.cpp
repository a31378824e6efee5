// Holiday rules, time categories' colours and the deletion of T&A items.

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "app/records/RecordText.h"
#include "app/records/ScheduleRecords.h"
#include "app/records/ops/TimecardOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel;

namespace {

// Reads, writes and deletes holiday rules, and also reads the colour of time categories and
// deletes categories, daily schedules and shifts. Exported functions check their pointers, give
// the simulator a chance to inject a result, then work inside a store callback, with a write
// transaction for changes. Insert and update share one validity check, and the deletions share one
// helper that runs a list of statements in order. Output records are built locally and copied to
// the caller only once the row was found.
std::string TextOf(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Whether the record can be stored: a name, a known kind and, when one is
// named, a daily schedule that exists.
bool IsStorableRule(SQLite::Database& db, const HolidayRuleBasicInfo& info)
{
    // A name is measured up to its first NUL or the end of the field, so a field that starts with
    // NUL counts as empty. Both end kinds are allowed, and everything between them passes too.
    if (TextOf(info.szName, sizeof info.szName).empty() || info.nKind < TA_HOLIDAY_NON_WORKING_DAY ||
        info.nKind > TA_HOLIDAY_NEW_SCHEDULE || info.nDailyScheduleIdn < 0)
        return false;
    // Schedule 0 means that the rule names no daily schedule, so there is nothing to look up.
    if (info.nDailyScheduleIdn == 0)
        return true;
    SQLite::Statement schedule(db, "SELECT 1 FROM ta_daily_schedule WHERE schedule_id = ?");
    schedule.bind(1, info.nDailyScheduleIdn);
    return schedule.executeStep();
}

// Lets callers tell a missing rule from one that merely has no holidays or no changes.
bool RuleExists(SQLite::Database& db, int id)
{
    SQLite::Statement rule(db, "SELECT 1 FROM ta_holiday_rule WHERE rule_id = ?");
    rule.bind(1, id);
    return rule.executeStep();
}

// Runs the statements with the id bound as ?1 in one transaction; -306 when
// the first deletes nothing.
int DeleteItem(const char* operation, int id, std::initializer_list<const char*> statements)
{
    // The caller passes its own name, because __func__ in here would give the simulator the
    // helper's name for every deletion.
    if (int injected = sim::Intercept(operation, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        bool first = true;
        for (const char* sql : statements) {
            SQLite::Statement statement(db, sql);
            // All uses of ?1 in a statement share this one binding, so each statement must refer
            // to the id as ?1.
            statement.bind(1, id);
            const int changed = statement.exec();
            // Only the first statement decides whether the item exists. The later ones may change
            // no rows, as when a deleted category was used by no schedule. The item's own DELETE
            // must therefore stay first in the list.
            if (first && changed == 0)
                return store::kNotFound;
            first = false;
        }
        return 0;
    });
}

} // namespace

OSTREL_EXPORT int SelectTimeCategoryDataInfo(int nCategoryIdn, TimeCategoryDataInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT color FROM ta_time_category WHERE category_id = ?");
        query.bind(1, nCategoryIdn);
        if (!query.executeStep())
            return store::kNotFound;
        TimeCategoryDataInfo info{};
        info.nCategoryIdn = nCategoryIdn;
        // Read as 64 bits and cut to the low 24, so a stored 0xFF112233 comes back as 0x112233.
        info.nColor = static_cast<uint32_t>(query.getColumn(0).getInt64()) & 0xFFFFFFu;
        *pInfo = info;
        return 0;
    });
}

OSTREL_EXPORT int DeleteTimeCategoryInfo(int nCategoryIdn)
{
    // Schedule segments outlive their category: they keep their times and fall back to category 0.
    // The minutes already reported for the category are deleted.
    return DeleteItem(__func__, nCategoryIdn,
                      {"DELETE FROM ta_time_category WHERE category_id = ?1",
                       "UPDATE ta_schedule_segment SET category_id = 0 WHERE category_id = ?1",
                       "DELETE FROM ta_report_category WHERE category_id = ?1"});
}

OSTREL_EXPORT int DeleteDailyScheduleInfo(int nScheduleIdn)
{
    // Holiday rules that named the schedule stay and get schedule 0, the value the validity check
    // accepts as no schedule. The shift days that used it are removed.
    return DeleteItem(__func__, nScheduleIdn,
                      {"DELETE FROM ta_daily_schedule WHERE schedule_id = ?1",
                       "DELETE FROM ta_shift_day WHERE schedule_id = ?1",
                       "UPDATE ta_holiday_rule SET schedule_id = 0 WHERE schedule_id = ?1"});
}

OSTREL_EXPORT int DeleteShiftInfo(int nShiftIdn)
{
    // ta_shift_day and ta_user_shift go with it (their keys cascade or name it).
    return DeleteItem(__func__, nShiftIdn,
                      {"DELETE FROM ta_shift WHERE shift_id = ?1", "DELETE FROM ta_user_shift WHERE shift_id = ?1"});
}

OSTREL_EXPORT int SelectHolidayRuleBasicInfo(int nRuleIdn, HolidayRuleBasicInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(
            db, "SELECT kind, schedule_id, name, description FROM ta_holiday_rule WHERE rule_id = ?");
        query.bind(1, nRuleIdn);
        if (!query.executeStep())
            return store::kNotFound;
        // The record starts zeroed and is filled completely before it is copied out, so a failed
        // read leaves the caller's record as it was.
        HolidayRuleBasicInfo info{};
        info.nRuleIdn = nRuleIdn;
        info.nKind = query.getColumn(0).getInt();
        info.nDailyScheduleIdn = query.getColumn(1).getInt();
        CopyRecordText(info.szName, query.getColumn(2).getString());
        CopyRecordText(info.szDescription, query.getColumn(3).getString());
        *pInfo = info;
        return 0;
    });
}

OSTREL_EXPORT int SelectHolidayRuleDataInfo(int nRuleIdn, CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        // Without this check an unknown rule would return 0, just like an existing rule with no
        // holidays.
        if (!RuleExists(db, nRuleIdn))
            return store::kNotFound;
        SQLite::Statement query(db, "SELECT h.holiday_id, h.name, h.description FROM ta_holiday_rule_set r"
                                    " JOIN holiday_set h ON h.holiday_id = r.holiday_id"
                                    " WHERE r.rule_id = ? ORDER BY h.holiday_id");
        query.bind(1, nRuleIdn);
        int count = 0;
        while (query.executeStep()) {
            // The record belongs to this function until AddTail takes it, which is why a refused
            // one is freed below. Records already in the list stay there on failure.
            auto* item = NewRecord<HolidayBasicInfo>();
            if (!item)
                return store::kDbError;
            item->nHolidayID = query.getColumn(0).getInt();
            CopyRecordText(item->szName, query.getColumn(1).getString());
            CopyRecordText(item->szDescription, query.getColumn(2).getString());
            if (!pList->AddTail(item)) {
                FreeRecord(item);
                return store::kDbError;
            }
            ++count;
        }
        return count;
    });
}

// Returns the id of the new rule, which the database assigns; the nRuleIdn in the record is not
// read.
OSTREL_EXPORT int InsertHolidayRule(HolidayRuleBasicInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (!IsStorableRule(db, *pInfo))
            return store::kInvalidParam;
        // The count is taken in the same write transaction as the insert. A table that already
        // holds kMaxHolidayRules rules takes no more, and the caller gets the same code as for a
        // bad record.
        if (db.execAndGet("SELECT count(*) FROM ta_holiday_rule").getInt() >= kMaxHolidayRules)
            return store::kInvalidParam;
        SQLite::Statement insert(db, "INSERT INTO ta_holiday_rule(name, kind, schedule_id, description)"
                                     " VALUES (?, ?, ?, ?)");
        // The text is bound as a bounded copy, since a completely filled field may have no
        // terminating NUL.
        insert.bind(1, TextOf(pInfo->szName, sizeof pInfo->szName));
        insert.bind(2, pInfo->nKind);
        insert.bind(3, pInfo->nDailyScheduleIdn);
        insert.bind(4, TextOf(pInfo->szDescription, sizeof pInfo->szDescription));
        insert.exec();
        return static_cast<int>(db.getLastInsertRowid());
    });
}

// The rule is chosen by the nRuleIdn argument, not by the id inside the record. All four stored
// fields are replaced, so the caller must fill the whole record, not just what changed.
OSTREL_EXPORT int UpdateHolidayRule(int nRuleIdn, HolidayRuleBasicInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        // Tested before the record, so an unknown rule with a bad record reports kNotFound.
        if (!RuleExists(db, nRuleIdn))
            return store::kNotFound;
        if (!IsStorableRule(db, *pInfo))
            return store::kInvalidParam;
        SQLite::Statement update(db, "UPDATE ta_holiday_rule SET name = ?, kind = ?, schedule_id = ?,"
                                     " description = ? WHERE rule_id = ?");
        update.bind(1, TextOf(pInfo->szName, sizeof pInfo->szName));
        update.bind(2, pInfo->nKind);
        update.bind(3, pInfo->nDailyScheduleIdn);
        update.bind(4, TextOf(pInfo->szDescription, sizeof pInfo->szDescription));
        update.bind(5, nRuleIdn);
        update.exec();
        return 0;
    });
}

// Replaces the whole holiday set of a rule; nothing is merged with the old one. A count of 0, with
// or without a pointer, leaves the rule with no holidays.
OSTREL_EXPORT int UpdateHolidayRuleDataInfo(int nRuleIdn, const int* pHolidayIdns, int nCount)
{
    if (nCount < 0 || (nCount > 0 && !pHolidayIdns))
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    // The set drops duplicates, so each pair is inserted once: 4, 4, 2 becomes 2, 4.
    const std::set<int> ids(pHolidayIdns, pHolidayIdns + nCount);
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (!RuleExists(db, nRuleIdn))
            return store::kNotFound;
        // Every id is checked before the old set is cleared, so one unknown holiday refuses the
        // call before any row has changed.
        SQLite::Statement known(db, "SELECT 1 FROM holiday_set WHERE holiday_id = ?");
        for (int id : ids) {
            // A statement that was stepped must be reset before SQLite accepts new bindings; the
            // insert loop below needs the same.
            known.reset();
            known.bind(1, id);
            if (!known.executeStep())
                return store::kInvalidParam;
        }
        SQLite::Statement clear(db, "DELETE FROM ta_holiday_rule_set WHERE rule_id = ?");
        clear.bind(1, nRuleIdn);
        clear.exec();
        SQLite::Statement insert(db, "INSERT INTO ta_holiday_rule_set(rule_id, holiday_id) VALUES (?, ?)");
        for (int id : ids) {
            insert.reset();
            insert.bind(1, nRuleIdn);
            insert.bind(2, id);
            insert.exec();
        }
        return 0;
    });
}

OSTREL_EXPORT int DeleteHolidayRule(int nRuleIdn)
{
    // The rule's own row is the only one named here, so it alone decides between 0 and kNotFound.
    return DeleteItem(__func__, nRuleIdn, {"DELETE FROM ta_holiday_rule WHERE rule_id = ?1"});
}
