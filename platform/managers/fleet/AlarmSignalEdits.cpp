// Adding, changing and deleting the output signal patterns of the alarm
// signal list.

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

// Inserts, updates and deletes alarm signal patterns in alarm_wave. Insert and update first refuse
// a name without a terminator, then share BindWave, which fills parameters 1 to 5; both statements
// must therefore keep the order name, delay, count, on time, off time. Each call can be ended by
// sim::Intercept before the store is touched.
void BindWave(SQLite::Statement& statement, const AlarmWaveInfo& wave)
{
    statement.bind(1, std::string(RecordTextOf(wave.szName)));
    // The counters are bound as 64-bit values so that a large unsigned one, such as 3000000000, is
    // not stored as a negative number.
    statement.bind(2, static_cast<int64_t>(wave.nDelay));
    statement.bind(3, static_cast<int64_t>(wave.nCount));
    statement.bind(4, static_cast<int64_t>(wave.nOnTime));
    statement.bind(5, static_cast<int64_t>(wave.nOffTime));
}

bool NameTerminated(const AlarmWaveInfo& wave)
{
    // A text as long as its whole array has no room left for a terminator, so it is refused.
    return RecordTextOf(wave.szName).size() < sizeof(wave.szName);
}

} // namespace

OSTREL_EXPORT int InsertAlarmWaveInfo(AlarmWaveInfo* pWave)
{
    if (!pWave || !NameTerminated(*pWave))
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO alarm_wave(name, delay, count, on_time, off_time)"
                                     " VALUES (?, ?, ?, ?, ?)");
        BindWave(insert, *pWave);
        insert.exec();
        // The caller's record receives the new id as well as the return value, so it can be passed
        // on to an update.
        pWave->nID = static_cast<int>(db.getLastInsertRowid());
        return pWave->nID;
    });
}

OSTREL_EXPORT int UpdateAlarmWaveInfo(AlarmWaveInfo* pWave)
{
    if (!pWave || !NameTerminated(*pWave))
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE alarm_wave SET name = ?, delay = ?, count = ?, on_time = ?,"
                                     " off_time = ? WHERE wave_id = ?");
        BindWave(update, *pWave);
        // The id follows the five values bound by BindWave.
        update.bind(6, pWave->nID);
        return update.exec() == 1 ? 0 : ostrel::store::kNotFound;
    });
}

OSTREL_EXPORT int DeleteAlarmWaveInfo(int nID)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM alarm_wave WHERE wave_id = ?");
        remove.bind(1, nID);
        return remove.exec() == 1 ? 0 : ostrel::store::kNotFound;
    });
}
