// Moving users between departments in one go.

#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

// Moves a list of users to new departments inside one write transaction. Both statements are
// prepared once and reset for each change, and every change is checked just before it is written,
// so the first unknown user or department ends the call with kNotFound.
OSTREL_EXPORT int UpdateUserDepartment(CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement department(db, "SELECT 1 FROM department WHERE department_id = ?");
        SQLite::Statement move(db, "UPDATE user_info SET department_id = ?1 WHERE user_index = ?2");
        for (const UserDepartmentChange* change : pList->Items<UserDepartmentChange>()) {
            if (!ostrel::roster::UserExists(db, static_cast<int>(change->nUserIdn)))
                return kNotFound;
            // Department 0 means none: it is stored without a lookup, and ReadUser in
            // UserTransfer.cpp leaves the department name empty for it.
            if (change->nDepartmentIdn != 0) {
                department.reset();
                department.bind(1, static_cast<int64_t>(change->nDepartmentIdn));
                if (!department.executeStep())
                    return kNotFound;
            }
            move.reset();
            move.bind(1, static_cast<int64_t>(change->nDepartmentIdn));
            move.bind(2, static_cast<int64_t>(change->nUserIdn));
            move.exec();
        }
        return 0;
    });
}
