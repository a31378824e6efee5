// What the user tree changes on the server: departments added, renamed,
// moved and deleted, users renamed, a user deleted from the readers.

#include <cstdlib>
#include <string>

#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

namespace {

// A name as the records keep it: at most 63 bytes.
std::string KeptName(const char* szName)
{
    // The zeroed 64 bytes leave room for the terminator after 63 bytes of name. A null name is
    // kept as an empty one.
    char kept[64] = {};
    CopyRecordText(kept, szName ? szName : "");
    return kept;
}

bool DepartmentExists(SQLite::Database& db, int64_t id)
{
    SQLite::Statement query(db, "SELECT 1 FROM department WHERE department_id = ?");
    query.bind(1, id);
    return query.executeStep();
}

// Whether `candidate` is `department` or lies below it.
bool IsAtOrBelow(SQLite::Database& db, int64_t candidate, int64_t department)
{
    // Starts from the department itself and keeps adding children. With 3 under 2 under 1, the set
    // for 1 is 1, 2 and 3. UNION drops IDs already found, so the search ends even if the stored
    // parents form a loop; UNION ALL would not.
    SQLite::Statement query(db, "WITH RECURSIVE below(id) AS (SELECT ?1 UNION"
                                " SELECT d.department_id FROM department d JOIN below ON d.parent_id = below.id)"
                                " SELECT 1 FROM below WHERE id = ?2");
    query.bind(1, department);
    query.bind(2, candidate);
    return query.executeStep();
}

} // namespace

// Returns the new department's row ID on success, unlike the other edits here, which return 0.
// Parent 0 means the top level and has no row of its own, so it is not looked up.
OSTREL_EXPORT int InsertDepartment(int nParentID, const char* szName)
{
    if (!szName || nParentID < 0)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (nParentID != 0 && !DepartmentExists(db, nParentID))
            return kNotFound;
        SQLite::Statement insert(db, "INSERT INTO department(parent_id, name) VALUES (?, ?)");
        insert.bind(1, nParentID);
        insert.bind(2, KeptName(szName));
        insert.exec();
        return static_cast<int>(db.getLastInsertRowid());
    });
}

// Deletes an empty department only: one that still has a child department or a user is refused
// with kUserRecordRefused, and nothing is moved or deleted along with it.
OSTREL_EXPORT int DeleteDepartment(int nDepartmentID)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (nDepartmentID <= 0 || !DepartmentExists(db, nDepartmentID))
            return kNotFound;
        // Users and departments never lose the department they hang on.
        SQLite::Statement below(db, "SELECT 1 FROM department WHERE parent_id = ?1 AND department_id <> ?1"
                                    " UNION ALL SELECT 1 FROM user_info WHERE department_id = ?1 LIMIT 1");
        // The query leaves out a department recorded as its own parent, so such a row does not
        // block its own deletion. One hit in either table is enough.
        below.bind(1, nDepartmentID);
        if (below.executeStep())
            return kUserRecordRefused;
        SQLite::Statement remove(db, "DELETE FROM department WHERE department_id = ?");
        remove.bind(1, nDepartmentID);
        remove.exec();
        return 0;
    });
}

// Renames and moves in one step. Both columns are always written, so a caller that only renames
// must pass the current parent; passing 0 moves the department to the top level.
OSTREL_EXPORT int UpdateDepartment(int nDepartmentID, const char* szName, int nParentID)
{
    if (!szName || nParentID < 0)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (nDepartmentID <= 0 || !DepartmentExists(db, nDepartmentID))
            return kNotFound;
        // With 3 under 2 under 1, moving 1 below 3 or below itself is refused with kInvalidParam,
        // while moving 3 directly below 1 passes. A move to 0 cannot form a loop and needs no
        // check.
        if (nParentID != 0) {
            if (!DepartmentExists(db, nParentID))
                return kNotFound;
            // A department under itself would hang on nothing.
            if (IsAtOrBelow(db, nParentID, nDepartmentID))
                return kInvalidParam;
        }
        SQLite::Statement update(db, "UPDATE department SET name = ?, parent_id = ? WHERE department_id = ?");
        update.bind(1, KeptName(szName));
        update.bind(2, nParentID);
        update.bind(3, nDepartmentID);
        update.exec();
        return 0;
    });
}

OSTREL_EXPORT int UpdateUserName(int nUserIdn, const char* szName)
{
    if (!szName)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE user_info SET name = ? WHERE user_index = ?");
        update.bind(1, KeptName(szName));
        update.bind(2, nUserIdn);
        // SQLite counts the rows the WHERE clause matched, even if the name stays the same, so a
        // count of 0 means there is no such user.
        return update.exec() == 1 ? 0 : kNotFound;
    });
}

// Deletes one user from the listed readers, while the user's row in the database stays. It takes
// the database index, where DelMultiUsersFromDevice takes the IDs the readers use.
OSTREL_EXPORT int DelUserFromDevice(int nUserIdn, CObLinkedList* pDevices, UserDeviceProgressCallback pProgress)
{
    if (!pDevices)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    uint32_t userID = 0;
    const int read = WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT user_id FROM user_info WHERE user_index = ?");
        query.bind(1, nUserIdn);
        if (!query.executeStep())
            return kNotFound;
        // The column is read as text and turned into the number the reader calls take, so "1001"
        // becomes 1001.
        userID = static_cast<uint32_t>(std::strtoul(query.getColumn(0).getText(), nullptr, 10));
        return 0;
    });
    if (read < 0)
        return read;
    int firstFailure = 0;
    for (const DeviceListItem* device : pDevices->Items<DeviceListItem>()) {
        // A nonzero result here stands in for the reader's answer, and the deletion is then not
        // tried on that device.
        int result = ostrel::sim::TakeDeviceFault(__func__, device->nDeviceID);
        if (result == 0)
            result = ostrel::sim::DeleteReaderUsers(device->nDeviceID, &userID, 1);
        if (result > 0)
            result = 0;
        // The loop goes on after a failure, so later devices are still handled and reported; the
        // caller gets the first failure in list order.
        if (result < 0 && firstFailure == 0)
            firstFailure = result;
        if (pProgress) {
            UserDeviceProgress progress{device->nDeviceID, static_cast<uint32_t>(nUserIdn), result};
            pProgress(&progress);
        }
    }
    return firstFailure;
}
