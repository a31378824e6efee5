// Alarm e-mail settings: the administrator e-mail entries an alarm mails to.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

// Reads, adds and changes alarm e-mail settings, each one row of alarm_email holding five
// administrator e-mail ids. Each call checks its pointer, lets sim::Intercept end it early with a
// nonzero code, and then runs its SQL through the store. BindSlots fills parameters 1 to 5 for
// both insert and update, so their statements must list the five e-mail columns first and in the
// same order.
void BindSlots(SQLite::Statement& statement, const AlarmEmailInfo& setting)
{
    // Slots count from 0 and SQL parameters from 1: slot 0 goes to parameter 1, slot 4 to
    // parameter 5.
    for (int slot = 0; slot < kAlarmEmailSlots; ++slot)
        statement.bind(slot + 1, setting.nAdminEmailID[slot]);
}

} // namespace

OSTREL_EXPORT int SelectAlarmEmailInfo(int nID, CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT email1, email2, email3, email4, email5 FROM alarm_email"
                                    " WHERE setting_id = ?");
        query.bind(1, nID);
        if (!query.executeStep())
            return ostrel::store::kNotFound;
        AlarmEmailInfo* setting = NewRecord<AlarmEmailInfo>();
        if (!setting)
            return ostrel::store::kDbError;
        setting->nID = nID;
        for (int slot = 0; slot < kAlarmEmailSlots; ++slot)
            setting->nAdminEmailID[slot] = query.getColumn(slot).getInt();
        // The list takes over the record only when AddTail succeeds; until then it must be freed
        // here.
        if (!pList->AddTail(setting)) {
            FreeRecord(setting);
            return ostrel::store::kDbError;
        }
        return 1;
    });
}

OSTREL_EXPORT int InsertAlarmEmailInfo(AlarmEmailInfo* pSetting)
{
    if (!pSetting)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO alarm_email(email1, email2, email3, email4, email5)"
                                     " VALUES (?, ?, ?, ?, ?)");
        BindSlots(insert, *pSetting);
        insert.exec();
        // The new id is given only as the return value; nID in the caller's record is not set.
        return static_cast<int>(db.getLastInsertRowid());
    });
}

OSTREL_EXPORT int UpdateAlarmEmailInfo(AlarmEmailInfo* pSetting)
{
    if (!pSetting)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE alarm_email SET email1 = ?, email2 = ?, email3 = ?, email4 = ?,"
                                     " email5 = ? WHERE setting_id = ?");
        BindSlots(update, *pSetting);
        update.bind(6, pSetting->nID);
        // exec gives the number of rows changed, so an unknown id, which changes none, is answered
        // with kNotFound.
        return update.exec() == 1 ? 0 : ostrel::store::kNotFound;
    });
}
