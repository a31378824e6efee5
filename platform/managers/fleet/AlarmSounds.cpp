// The server's alarm sounds: wave files in its folder "SoundFile", listed by id.

#include <string>

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

// What the list gives as a stored sound's path: where the server keeps it.
std::string ServerSoundPath(const std::string& name)
{
    // A stored name "horn.wav" is listed as "SoundFile/horn.wav". The path is built on each
    // listing; the table holds only the name.
    return "SoundFile/" + name;
}

} // namespace

// Appends one record per stored sound, in id order, and returns the count. Entries added before a
// failure stay in the list.
OSTREL_EXPORT int SelectAlarmSWInfo(CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT sound_id, file_name FROM alarm_sound ORDER BY sound_id");
        int count = 0;
        while (query.executeStep()) {
            AlarmSWInfo* sound = NewRecord<AlarmSWInfo>();
            if (!sound)
                return ostrel::store::kDbError;
            sound->nID = query.getColumn(0).getInt();
            const std::string name = query.getColumn(1).getString();
            CopyRecordText(sound->szFileName, name);
            CopyRecordText(sound->szPath, ServerSoundPath(name));
            // A record the list did not accept still belongs to this function.
            if (!pList->AddTail(sound)) {
                FreeRecord(sound);
                return ostrel::store::kDbError;
            }
            ++count;
        }
        return count;
    });
}

// Records the file name and returns the new id; szPath is not read, and no file is copied here.
OSTREL_EXPORT int InsertAlarmSWInfo(AlarmSWInfo* pEntry)
{
    if (!pEntry)
        return ostrel::store::kInvalidParam;
    const std::string_view name = RecordTextOf(pEntry->szFileName);
    // The name must be a plain file name, since ServerSoundPath puts it directly behind the
    // folder: "a/b.wav" or ".." would point elsewhere. A name filling its whole array has no
    // terminator and is refused too.
    if (name.empty() || name.size() == sizeof(pEntry->szFileName) || name == "." || name == ".."
        || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    const int id = ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO alarm_sound(file_name) VALUES (?)");
        insert.bind(1, std::string(name));
        insert.exec();
        return static_cast<int>(db.getLastInsertRowid());
    });
    // Only a positive result is a row id; with an error code the caller's nID keeps its value.
    if (id > 0)
        pEntry->nID = id;
    return id;
}

OSTREL_EXPORT int DeleteAlarmSWInfo(int nID)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // Removes the list entry only; the wave file is not touched here.
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement erase(db, "DELETE FROM alarm_sound WHERE sound_id = ?");
        erase.bind(1, nID);
        return erase.exec() > 0 ? 0 : ostrel::store::kNotFound;
    });
}
