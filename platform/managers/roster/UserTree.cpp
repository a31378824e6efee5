// Departments and users as tree items.

#include <algorithm>
#include <map>
#include <vector>

#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/managers/store/TreeRecords.h"

namespace {

using ostrel::store::AppendTreeItem;
using ostrel::store::WithDb;

// One department row. SelectUserTreeList reads the whole table into a vector of these once, then
// keeps pointers into that vector in its child index and its output order, so the vector must not
// grow or be reordered after that.
struct Department {
    uint32_t id;
    uint32_t parent;
    std::string name;
};

} // namespace

// Appends departments, then optionally users, and returns the number of items added. With an ID of
// 0 or less it lists the whole tree. A positive ID lists what lies below that department but not
// the department itself, and an unknown one gives 0. When an append fails, the items already added
// stay in pList.
OSTREL_EXPORT int SelectUserTreeList(int nDepartmentID, int bWithUsers, CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        std::vector<Department> all;
        SQLite::Statement departments(db, "SELECT department_id, parent_id, name FROM department ORDER BY department_id");
        while (departments.executeStep())
            all.push_back({static_cast<uint32_t>(departments.getColumn(0).getInt64()),
                           static_cast<uint32_t>(departments.getColumn(1).getInt64()),
                           departments.getColumn(2).getString()});

        // Equal keys keep their insertion order, so siblings come out by department_id, as the
        // query sorted them.
        std::multimap<uint32_t, const Department*> children;
        for (const Department& d : all)
            if (d.id != d.parent)
                children.emplace(d.parent, &d);

        // Walk down from the asked department, parents before children; a
        // department can only be reached once, so a loop in the data ends.
        std::map<uint32_t, int32_t> depthOf;
        std::vector<const Department*> order;
        int32_t startDepth = 0;
        if (nDepartmentID > 0) {
            auto found = std::find_if(all.begin(), all.end(),
                                      [&](const Department& d) { return d.id == static_cast<uint32_t>(nDepartmentID); });
            if (found == all.end())
                return 0;
            // The asked department's own depth, counted up to the top.
            std::map<uint32_t, uint32_t> parentOf;
            for (const Department& d : all)
                parentOf[d.id] = d.parent;
            int32_t depth = 0;
            // Counts steps up to parent 0. For department 7 under 3 under 0, p goes 3, then 0, so
            // depth is 1 and its children start at 2, matching the depths of a full listing. The
            // bound by the number of departments ends the climb when parents form a loop.
            for (uint32_t p = found->parent; p != 0 && depth <= static_cast<int32_t>(all.size()); ++depth)
                p = parentOf.count(p) ? parentOf[p] : 0;
            startDepth = depth + 1;
            // Recording the asked department here keeps the walk from listing it if a loop leads
            // back to it, and lets its own users find their depth below.
            depthOf[found->id] = depth;
        }
        std::vector<std::pair<uint32_t, int32_t>> pending{{static_cast<uint32_t>(nDepartmentID > 0 ? nDepartmentID : 0),
                                                           startDepth}};
        for (size_t i = 0; i < pending.size(); ++i) {
            // The pair is copied, not referenced, because the push_back below may reallocate
            // pending while its depth is still in use.
            auto [parent, depth] = pending[i];
            auto range = children.equal_range(parent);
            for (auto it = range.first; it != range.second; ++it) {
                const Department* d = it->second;
                if (depthOf.count(d->id))
                    continue;
                depthOf[d->id] = depth;
                order.push_back(d);
                pending.push_back({d->id, depth + 1});
            }
        }
        // Departments that hang below no listed parent keep their parent id; the
        // tree leaves them out.
        if (nDepartmentID <= 0)
            for (const Department& d : all)
                if (!depthOf.count(d.id)) {
                    // The entry at depth 0 also matters for users: without it, those belonging to
                    // such a department would be skipped below.
                    depthOf[d.id] = 0;
                    order.push_back(&d);
                }

        int count = 0;
        for (const Department* d : order) {
            if (!AppendTreeItem(pList, d->id, d->name, d->parent, TREE_DEPARTMENT, depthOf[d->id]))
                return ostrel::store::kDbError;
            ++count;
        }
        if (!bWithUsers)
            return count;

        SQLite::Statement users(db, "SELECT user_index, name, department_id FROM user_info ORDER BY user_index");
        while (users.executeStep()) {
            int64_t department = users.getColumn(2).getInt64();
            // A NULL, zero or negative department becomes parent 0. Such users appear at depth 0,
            // and only in a listing of the whole tree.
            uint32_t parent = department > 0 ? static_cast<uint32_t>(department) : 0;
            int32_t depth = 0;
            if (parent != 0) {
                auto it = depthOf.find(parent);
                if (it == depthOf.end())
                    continue; // not below the asked department
                // A user sits one level under its department: one in a department at depth 1 gets
                // depth 2.
                depth = it->second + 1;
            } else if (nDepartmentID > 0) {
                continue;
            }
            if (!AppendTreeItem(pList, static_cast<uint32_t>(users.getColumn(0).getInt64()),
                                ostrel::roster::ColumnText(users.getColumn(1)), parent, TREE_USER, depth))
                return ostrel::store::kDbError;
            ++count;
        }
        return count;
    });
}

// Looks up a user index by ID text. An unknown ID is not an error: the call still returns 0 and
// leaves *pUserIndex at 0, so callers must check the index as well as the result.
OSTREL_EXPORT int SelectUserIndex(const char* szUserID, int* pUserIndex)
{
    if (!szUserID || !pUserIndex)
        return ostrel::store::kInvalidParam;
    *pUserIndex = 0;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT user_index FROM user_info WHERE user_id = ?");
        query.bind(1, szUserID);
        if (query.executeStep())
            *pUserIndex = query.getColumn(0).getInt();
        return 0;
    });
}
