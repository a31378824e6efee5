// Administrator levels and the rights of the custom ones.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "app/records/RecordText.h"
#include "app/records/ops/BastionOps.h"
#include "platform/managers/bastion/Rights.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

// Appends one record per level, in id order, behind whatever the list already holds, and returns
// how many were added. If an append fails the result is kDbError, and the records added before it
// stay in the list.
OSTREL_EXPORT int SelectPrivilegeList(CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    // A nonzero value from Intercept becomes the result before the database is touched; zero lets
    // the call go on.
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT level_id, level_type, name, description FROM privilege_level"
                                    " ORDER BY level_id");
        int count = 0;
        while (query.executeStep()) {
            PrivilegeLevelInfo level{};
            level.nLevelID = query.getColumn(0).getInt();
            level.nType = query.getColumn(1).getInt();
            CopyRecordText(level.szName, query.getColumn(2).getString());
            CopyRecordText(level.szDescription, query.getColumn(3).getString());
            if (!AddRecordCopy(*pList, level))
                return kDbError;
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int SelectPrivilegePermitInfo(int nLevelID, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        // AppendRights returns nothing, so the count is the growth of the list: one that held 2
        // entries and ends with 5 gives 3.
        const int before = pList->GetCount();
        ostrel::bastion::AppendRights(db, nLevelID, pList);
        return pList->GetCount() - before;
    });
}

namespace {

// Stores the rights of a level in the order given, after those it had are gone.
void ReplaceRights(SQLite::Database& db, int level, CObLinkedList* pRights)
{
    // Clearing first makes this a replacement, not a merge, so an empty list leaves the level
    // without rights. Both callers run it inside WithWriteTx, which keeps the delete and the
    // inserts in one transaction.
    SQLite::Statement clear(db, "DELETE FROM privilege_permit WHERE level_id = ?");
    clear.bind(1, level);
    clear.exec();
    SQLite::Statement insert(db, "INSERT INTO privilege_permit(level_id, seq, permission, feature, item)"
                                 " VALUES (?, ?, ?, ?, ?)");
    // Advances only for rows that are stored: with a null as the second of three entries, the
    // others get 0 and 1.
    int seq = 0;
    for (const PrivilegeInfo* right : pRights->Items<PrivilegeInfo>()) {
        if (!right)
            continue;
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        insert.reset();
        insert.bind(1, level);
        insert.bind(2, seq++);
        insert.bind(3, right->nPermission);
        insert.bind(4, right->nFeature);
        // Only the bytes ahead of hTreeItem are stored. Moving or adding a field before it changes
        // the layout of the stored blob.
        insert.bind(5, &right->item, static_cast<int>(offsetof(TreeItemData, hTreeItem)));
        insert.exec();
    }
}

} // namespace

OSTREL_EXPORT int UpdatePrivilegeInfo(PrivilegeLevelInfo* pLevel, CObLinkedList* pRights)
{
    if (!pLevel || !pRights)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        // The stored level_type decides, not pLevel->nType. A level with a type below 5 matches no
        // row and gives kNotFound, just like an unknown id.
        SQLite::Statement update(db, "UPDATE privilege_level SET name = ?, description = ?"
                                     " WHERE level_id = ? AND level_type >= 5");
        update.bind(1, std::string(RecordTextOf(pLevel->szName)));
        update.bind(2, std::string(RecordTextOf(pLevel->szDescription)));
        update.bind(3, pLevel->nLevelID);
        // Checked before the rights are replaced, so a refused level keeps its own. SQLite counts
        // matched rows, so saving unchanged texts still gives 1.
        if (update.exec() != 1)
            return kNotFound;
        ReplaceRights(db, pLevel->nLevelID, pRights);
        return 0;
    });
}

OSTREL_EXPORT int InsertPrivilegeInfo(PrivilegeLevelInfo* pLevel, CObLinkedList* pRights)
{
    if (!pLevel || !pRights)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (RecordTextOf(pLevel->szName).empty())
        return kInvalidParam;
    return WithWriteTx([&](SQLite::Database& db) {
        // Ids come after the built-in levels' and are never given twice.
        SQLite::Statement insert(db, "INSERT INTO privilege_level(level_type, name, description) VALUES (5, ?, ?)");
        insert.bind(1, std::string(RecordTextOf(pLevel->szName)));
        insert.bind(2, std::string(RecordTextOf(pLevel->szDescription)));
        insert.exec();
        // Must be read before ReplaceRights, whose own inserts would change the last row id.
        const int level = static_cast<int>(db.getLastInsertRowid());
        ReplaceRights(db, level, pRights);
        pLevel->nLevelID = level;
        pLevel->nType = ADMIN_LEVEL_CUSTOM_FIRST;
        return 0;
    });
}

OSTREL_EXPORT int DeletePrivilegeInfo(int nLevelID)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // The level's rights and its accounts go with it.
    return WithWriteTx([&](SQLite::Database& db) {
        // The type condition guards the lower levels as in UpdatePrivilegeInfo: no row removed
        // means kNotFound.
        SQLite::Statement remove(db, "DELETE FROM privilege_level WHERE level_id = ? AND level_type >= 5");
        remove.bind(1, nLevelID);
        return remove.exec() == 1 ? 0 : kNotFound;
    });
}
