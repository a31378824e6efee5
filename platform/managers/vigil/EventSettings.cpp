// The alarm settings of the device events, kept by the server.

#include <cstring>

#include "app/records/RecordText.h"
#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

// Reads the whole event_setting table into a list of EventInfo records, and writes such a list
// back as the table's entire content. The two functions mirror each other column for column, so a
// field added to one belongs in the other too. To change one event a caller sends the full list
// back, since an event left out of it is removed. Both return the number of records handled.
OSTREL_EXPORT int SelectEventList(CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT event_code, name, priority, acknowledge, sound_id, play_count, email_id, rest"
                                    " FROM event_setting ORDER BY position");
        int count = 0;
        while (query.executeStep()) {
            EventInfo* info = NewRecord<EventInfo>();
            if (!info)
                return ostrel::store::kDbError;
            info->nEventCode = query.getColumn(0).getInt();
            CopyRecordText(info->szName, query.getColumn(1).getString());
            info->nPriority = query.getColumn(2).getInt();
            info->nAcknowledge = query.getColumn(3).getInt();
            info->nSoundID = static_cast<uint16_t>(query.getColumn(4).getInt());
            info->nPlayCount = static_cast<uint16_t>(query.getColumn(5).getInt());
            info->nEmailID = query.getColumn(6).getInt();
            const SQLite::Column rest = query.getColumn(7);
            // The blob is copied only when it has exactly the size of reserved84; otherwise the
            // field keeps what NewRecord gave it.
            if (rest.getBytes() == static_cast<int>(sizeof(info->reserved84)))
                std::memcpy(info->reserved84, rest.getBlob(), sizeof(info->reserved84));
            // A record the list refuses is still owned here and has to be freed; those added
            // before it stay in the caller's list.
            if (!pList->AddTail(info)) {
                FreeRecord(info);
                return ostrel::store::kDbError;
            }
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int UpdateEventInfo(CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    // A name that fills the whole field has no terminating NUL. One such name refuses the entire
    // list, before anything is deleted.
    for (const EventInfo* info : pList->Items<EventInfo>())
        if (RecordTextOf(info->szName).size() == sizeof(info->szName))
            return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        // The old rows go first, so an empty list leaves the table empty and returns 0.
        db.exec("DELETE FROM event_setting");
        SQLite::Statement insert(db, "INSERT INTO event_setting(event_code, name, priority, acknowledge, sound_id,"
                                     " play_count, email_id, rest) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        int stored = 0;
        for (const EventInfo* info : pList->Items<EventInfo>()) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            insert.reset();
            insert.bind(1, info->nEventCode);
            insert.bind(2, std::string(RecordTextOf(info->szName)));
            insert.bind(3, info->nPriority);
            insert.bind(4, info->nAcknowledge);
            insert.bind(5, static_cast<int>(info->nSoundID));
            insert.bind(6, static_cast<int>(info->nPlayCount));
            insert.bind(7, info->nEmailID);
            insert.bind(8, info->reserved84, static_cast<int>(sizeof(info->reserved84)));
            insert.exec();
            ++stored;
        }
        return stored;
    });
}
