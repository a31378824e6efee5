// Lifts: the lift tree, the lifts and their floors, the device of a lift and
// the users' rights on floors.

#include <string>

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/managers/store/TreeRecords.h"

using namespace ostrel::store;

namespace {

// A false result means the record was not added; the callers then stop and answer kDbError.
template <class T>
bool Append(CObLinkedList* pList, const T& record)
{
    return AddRecordCopy(*pList, record);
}

// Runs on the caller's connection, so in a write transaction this check and the change after it
// belong together.
bool FloorExists(SQLite::Database& db, int nFloorID)
{
    SQLite::Statement query(db, "SELECT 1 FROM lift_floor WHERE floor_id = ?");
    query.bind(1, nFloorID);
    return query.executeStep();
}

// The user of an entry: offset 0, or offset 8 when offset 0 holds none.
int EntryUser(const LiftUserInfo& entry)
{
    // The result can still be 0 or negative when neither field holds a user; PutLiftUser turns
    // that into kNotFound.
    return entry.nUserIdn > 0 ? entry.nUserIdn : entry.nLibUserIdn;
}

// Stores one right at the end of the floor's entries; a right held already
// stays. 0, or kNotFound for an unknown user.
int PutLiftUser(SQLite::Database& db, int nFloorID, const LiftUserInfo& entry)
{
    const int user = EntryUser(entry);
    SQLite::Statement exists(db, "SELECT 1 FROM user_info WHERE user_index = ?");
    exists.bind(1, user);
    // The sign test comes first, so the lookup is not run for an entry without a user.
    if (user <= 0 || !exists.executeStep())
        return kNotFound;
    // The new position is the highest on this floor plus one: with 1, 2 and 5 taken the entry gets
    // 6, and on an empty floor it gets 1. On a conflict the row held already keeps its position
    // and its stored texts.
    SQLite::Statement put(db, "INSERT INTO lift_user(floor_id, user_index, position, user_id, name, department)"
                              " VALUES (?1, ?2, (SELECT coalesce(max(position), 0) + 1 FROM lift_user"
                              " WHERE floor_id = ?1), ?3, ?4, ?5) ON CONFLICT(floor_id, user_index) DO NOTHING");
    put.bind(1, nFloorID);
    put.bind(2, user);
    // These texts are a fallback: SelectLiftUserList shows them only where user_info no longer
    // gives its own.
    put.bind(3, std::string(RecordTextOf(entry.szUserID)));
    put.bind(4, std::string(RecordTextOf(entry.szName)));
    put.bind(5, std::string(RecordTextOf(entry.szDepartment)));
    put.exec();
    return 0;
}

} // namespace

// Appends the tree as a flat list in which each item names its parent by ID. Groups come first,
// then lifts, then floors and readers, so a parent that exists stands before its children. Answers
// the number of items, or a negative code; items appended before a failure stay in the list.
OSTREL_EXPORT int SelectLiftTreeList(CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    // A non-zero answer from Intercept replaces the whole operation before the database is
    // touched. The second argument is 0 because no reader is involved.
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        int count = 0;
        // Counts an item only after it was added, so the count matches what this call put in the
        // list. Group and lift IDs come from separate tables and may be equal, so the type is
        // needed to tell items apart.
        auto append = [&](int64_t id, const std::string& name, int64_t parent, int32_t type, int32_t depth,
                          int32_t model) {
            if (!AppendTreeItem(pList, static_cast<uint32_t>(id), name, static_cast<uint32_t>(parent), type, depth,
                                model))
                return false;
            ++count;
            return true;
        };
        SQLite::Statement groups(db, "SELECT group_id, name FROM lift_group ORDER BY group_id");
        while (groups.executeStep())
            if (!append(groups.getColumn(0).getInt64(), groups.getColumn(1).getString(), 0, TREE_LIFT_GROUP, 0, 0))
                return kDbError;
        // A lift of a group that does not exist stands at the top.
        SQLite::Statement lifts(db, "SELECT l.lift_id, l.name, coalesce(g.group_id, 0) FROM lift l"
                                    " LEFT JOIN lift_group g ON g.group_id = l.group_id ORDER BY l.lift_id");
        // A lift without an existing group gets parent 0 but keeps depth 1, like the lifts inside
        // a group.
        while (lifts.executeStep())
            if (!append(lifts.getColumn(0).getInt64(), lifts.getColumn(1).getString(), lifts.getColumn(2).getInt64(),
                        TREE_LIFT, 1, 0))
                return kDbError;
        SQLite::Statement floors(db, "SELECT floor_id, name, lift_id FROM lift_floor ORDER BY lift_id, floor_id");
        while (floors.executeStep())
            if (!append(floors.getColumn(0).getInt64(), floors.getColumn(1).getString(),
                        floors.getColumn(2).getInt64(), TREE_LIFT_FLOOR, 2, 0))
                return kDbError;
        // A reader without a name shows its device number.
        SQLite::Statement readers(db, "SELECT d.device_id, d.name, r.lift_id, d.model FROM lift_reader r"
                                      " JOIN device d ON d.device_id = r.device_id ORDER BY r.lift_id, d.device_id");
        while (readers.executeStep()) {
            const int64_t device = readers.getColumn(0).getInt64();
            // The fallback text is the low 24 bits of the ID in decimal: 0x01000005 without a name
            // shows as 5. The item itself still carries the ID without this mask.
            std::string name = readers.getColumn(1).getString();
            if (name.empty())
                name = std::to_string(device & 0xFFFFFF);
            // Readers are the only items with a real model; groups, lifts and floors pass 0.
            if (!append(device, name, readers.getColumn(2).getInt64(), TREE_READER, 2, readers.getColumn(3).getInt()))
                return kDbError;
        }
        return count;
    });
}

// Group 0 selects the lifts of all groups. A group that does not exist is no error here: it gives
// an empty result and the answer 0.
OSTREL_EXPORT int SelectLiftList(int nGroupID, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT lift_id, name FROM lift WHERE ?1 = 0 OR group_id = ?1 ORDER BY lift_id");
        // The query uses ?1 twice, so this one bind serves both the test for 0 and the comparison
        // with the group.
        query.bind(1, nGroupID);
        int count = 0;
        while (query.executeStep()) {
            // A fresh zeroed record for each row keeps data of the row before out of the fields
            // that are not set here.
            LiftBasicInfo lift{};
            lift.nLiftID = query.getColumn(0).getInt();
            CopyRecordText(lift.szName, query.getColumn(1).getString());
            if (!Append(pList, lift))
                return kDbError;
            ++count;
        }
        return count;
    });
}

// Answers the number of floors. Unlike SelectLiftList, 0 does not stand for everything here.
OSTREL_EXPORT int SelectLiftFloorList(int nLiftID, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        // Looking up the lift first separates two cases: an unknown lift answers kNotFound, a lift
        // without floors answers 0.
        SQLite::Statement lift(db, "SELECT 1 FROM lift WHERE lift_id = ?");
        lift.bind(1, nLiftID);
        if (!lift.executeStep())
            return kNotFound;
        SQLite::Statement query(db, "SELECT floor_id, lift_id, board, relay, name FROM lift_floor WHERE lift_id = ?"
                                    " ORDER BY floor_id");
        query.bind(1, nLiftID);
        int count = 0;
        while (query.executeStep()) {
            LiftFloorInfo floor{};
            floor.nFloorID = query.getColumn(0).getInt();
            floor.nLiftID = query.getColumn(1).getInt();
            floor.nBoard = query.getColumn(2).getInt();
            floor.nRelay = query.getColumn(3).getInt();
            CopyRecordText(floor.szName, query.getColumn(4).getString());
            if (!Append(pList, floor))
                return kDbError;
            ++count;
        }
        return count;
    });
}

// Lists the rights of one floor, or of all floors for 0, by floor and then in the order
// PutLiftUser gave them. The floor is not checked, so an unknown one gives 0 entries and not
// kNotFound.
OSTREL_EXPORT int SelectLiftUserList(int nFloorID, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        // The user's current ID, name and department where the server has them.
        SQLite::Statement query(db, "SELECT l.floor_id, l.user_index, coalesce(u.user_id, l.user_id),"
                                    " coalesce(u.name, l.name), CASE WHEN u.user_index IS NULL THEN l.department"
                                    " ELSE coalesce(d.name, '') END"
                                    " FROM lift_user l LEFT JOIN user_info u ON u.user_index = l.user_index"
                                    " LEFT JOIN department d ON d.department_id = u.department_id"
                                    " AND u.department_id > 0"
                                    " WHERE ?1 = 0 OR l.floor_id = ?1 ORDER BY l.floor_id, l.position");
        query.bind(1, nFloorID);
        int count = 0;
        while (query.executeStep()) {
            LiftUserInfo entry{};
            entry.nFloorID = query.getColumn(0).getInt();
            // Both ID fields get the same user, so EntryUser finds that user when the entry is
            // handed back to InsertLiftUserInfo or ReplaceLiftUserList.
            entry.nUserIdn = entry.nLibUserIdn = query.getColumn(1).getInt();
            CopyRecordText(entry.szUserID, query.getColumn(2).getString());
            CopyRecordText(entry.szName, query.getColumn(3).getString());
            // The department follows the user record as long as there is one: a user who now has
            // no department shows an empty text, not the old stored one. The stored text appears
            // only when the user record is gone.
            CopyRecordText(entry.szDepartment, query.getColumn(4).getString());
            if (!Append(pList, entry))
                return kDbError;
            ++count;
        }
        return count;
    });
}

// Removes all rights on one floor. A floor that has none still answers 0; only an unknown floor
// answers kNotFound.
OSTREL_EXPORT int DeleteLiftUserInfo(int nFloorID)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (!FloorExists(db, nFloorID))
            return kNotFound;
        SQLite::Statement erase(db, "DELETE FROM lift_user WHERE floor_id = ?");
        erase.bind(1, nFloorID);
        erase.exec();
        return 0;
    });
}

// Takes the floor from the entry itself and adds the user behind those already there. A user who
// holds the right already also gives 0, with nothing changed.
OSTREL_EXPORT int InsertLiftUserInfo(LiftUserInfo* pEntry)
{
    if (!pEntry)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (!FloorExists(db, pEntry->nFloorID))
            return kNotFound;
        return PutLiftUser(db, pEntry->nFloorID, *pEntry);
    });
}

// Makes the list the complete set of rights on the floor; an empty list leaves none. The floor
// comes from nFloorID, and the entries' own floor fields are ignored. The order of the list
// becomes the stored order: users 7, 9, 7 are stored as 7 at position 1 and 9 at position 2, and
// the second 7 is dropped.
OSTREL_EXPORT int ReplaceLiftUserList(int nFloorID, CObLinkedList* pEntries)
{
    if (!pEntries)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // A negative answer rolls the whole replacement back.
    return WithWriteTx([&](SQLite::Database& db) {
        if (!FloorExists(db, nFloorID))
            return kNotFound;
        // The old rights must go before the first insert: otherwise positions would continue after
        // the old ones, and users on both lists would keep their old place and texts.
        SQLite::Statement erase(db, "DELETE FROM lift_user WHERE floor_id = ?");
        erase.bind(1, nFloorID);
        erase.exec();
        for (const LiftUserInfo* entry : pEntries->Items<LiftUserInfo>())
            if (int result = PutLiftUser(db, nFloorID, *entry); result < 0)
                return result;
        return 0;
    });
}

// Reads the device named in the lift's own row, not the lift_reader rows that SelectLiftTreeList
// uses. If that device has no record, the call still succeeds, with an empty name and model -1.
OSTREL_EXPORT int SelectLiftReaderInfo(int nLiftID, LiftReaderInfo* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT l.device_id, coalesce(d.name, ''), coalesce(d.model, -1) FROM lift l"
                                    " LEFT JOIN device d ON d.device_id = l.device_id WHERE l.lift_id = ?");
        query.bind(1, nLiftID);
        // *pInfo is first written after this check, so it stays as it was for an unknown lift.
        if (!query.executeStep())
            return kNotFound;
        *pInfo = LiftReaderInfo{};
        pInfo->nLiftID = nLiftID;
        pInfo->nDeviceID = static_cast<uint32_t>(query.getColumn(0).getInt64());
        CopyRecordText(pInfo->szName, query.getColumn(1).getString());
        pInfo->nModel = query.getColumn(2).getInt();
        return 0;
    });
}

// Answers the new lift's ID, which is also written into pLift. The name must have at least one
// byte and be shorter than its array, so that a closing zero still fits.
OSTREL_EXPORT int InsertLiftBasicInfo(LiftBasicInfo* pLift, int nGroupID)
{
    if (!pLift || RecordTextOf(pLift->szName).empty() || RecordTextOf(pLift->szName).size() >= sizeof pLift->szName)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        // Group 0 means no group and skips the lookup; SelectLiftTreeList then puts the lift at
        // the top.
        if (nGroupID != 0) {
            SQLite::Statement group(db, "SELECT 1 FROM lift_group WHERE group_id = ?");
            group.bind(1, nGroupID);
            if (!group.executeStep())
                return kNotFound;
        }
        SQLite::Statement insert(db, "INSERT INTO lift(name, group_id) VALUES (?, ?)");
        insert.bind(1, std::string(RecordTextOf(pLift->szName)));
        insert.bind(2, nGroupID);
        insert.exec();
        // The row ID is that of the latest insert on this connection, so it has to be read before
        // any other insert is made here.
        pLift->nLiftID = static_cast<int32_t>(db.getLastInsertRowid());
        return pLift->nLiftID;
    });
}
