// The members of an access group: the departments it is given to and the
// users who hold it.

#include "app/records/UserRecords.h"
#include "app/records/ops/WardenOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

// Appends one record per member to pList, departments before users, and returns the count; records
// added before a failure stay in the list.
OSTREL_EXPORT int SelectAccessGroupUserInfo(int nAccessGroupID, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement group(db, "SELECT 1 FROM access_group WHERE group_id = ?");
        group.bind(1, nAccessGroupID);
        // This tells an unknown group, kNotFound, from a known group without members, which
        // returns 0.
        if (!group.executeStep())
            return kNotFound;
        // DISTINCT lists a user once even when several user_access rows give the same group.
        // Departments 7 and 3 with user 5 held twice come out as (1100, 3), (1100, 7), (1000, 5),
        // and the call returns 3.
        SQLite::Statement members(db, "SELECT 1100, department_id FROM access_group_department WHERE group_id = ?1"
                                      " UNION ALL"
                                      " SELECT 1000, user_index FROM (SELECT DISTINCT user_index FROM user_access"
                                      "  WHERE kind = ?2 AND group_id = ?1 ORDER BY user_index)"
                                      " ORDER BY 1 DESC, 2");
        members.bind(1, nAccessGroupID);
        members.bind(2, kUserAccessKindGroup);
        int count = 0;
        while (members.executeStep()) {
            AccessGroupUserInfo member{};
            member.nType = members.getColumn(0).getInt();
            member.nID = members.getColumn(1).getInt();
            if (!AddRecordCopy(*pList, member))
                return kDbError;
            ++count;
        }
        return count;
    });
}
