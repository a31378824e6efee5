// Registered devices as tree items.

#include <map>
#include <vector>

#include "app/records/DeviceListItem.h"
#include "app/records/ops/DeployOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/managers/store/TreeRecords.h"

namespace {

// One row of the device table, held in memory so that the tree is built from a single query. The
// child map and the stack point into the vector of these, so it must not grow once they are
// filled.
struct Device {
    uint32_t id;
    uint32_t parent;
    uint32_t model;
    bool direct;
    std::string name;
};

// The Device tree's server item has depth 1; the devices hang below it.
constexpr int32_t kTopDeviceDepth = 2;

// Used for devices with a parent; a top-level one gets its type from the direct flag instead.
int32_t ChildType(uint32_t model)
{
    if (model == MODEL_ZELK_IO)
        return TREE_ZELK_IO;
    if (model == MODEL_MORVIO)
        return TREE_LIFT_BOARD;
    return TREE_READER;
}

} // namespace

// Appends the devices depth first and returns how many. Only those that can be reached from a
// device without a parent are listed.
OSTREL_EXPORT int SelectDeviceTreeList(CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        std::vector<Device> all;
        SQLite::Statement query(db, "SELECT device_id, parent_id, model, direct, name FROM device"
                                    " WHERE registered <> 0 ORDER BY device_id");
        while (query.executeStep())
            all.push_back({static_cast<uint32_t>(query.getColumn(0).getInt64()),
                           static_cast<uint32_t>(query.getColumn(1).getInt64()),
                           static_cast<uint32_t>(query.getColumn(2).getInt64()), query.getColumn(3).getInt() != 0,
                           query.getColumn(4).getString()});

        // Equal keys keep their insertion order, so children stay sorted by ID. A device that
        // names itself as parent is not entered.
        std::multimap<uint32_t, const Device*> children;
        for (const Device& d : all)
            if (d.parent != 0 && d.parent != d.id)
                children.emplace(d.parent, &d);

        int count = 0;
        auto append = [&](const Device& d, int32_t type, int32_t depth) {
            if (!ostrel::store::AppendTreeItem(pList, d.id, d.name, d.parent, type, depth, static_cast<int32_t>(d.model)))
                return false;
            ++count;
            return true;
        };
        // Top-level devices, each followed by everything below it.
        std::vector<std::pair<const Device*, int32_t>> stack;
        // Pushed backwards because the stack hands out the last entry first: IDs 1, 5, 9 go in as
        // 9, 5, 1 and come out as 1, 5, 9.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->parent == 0)
                stack.push_back({&*it, kTopDeviceDepth});
        std::map<uint32_t, bool> listed;
        while (!stack.empty()) {
            auto [d, depth] = stack.back();
            stack.pop_back();
            // The lookup adds a false entry for a new ID, so each ID is listed at most once.
            if (listed[d->id])
                continue;
            listed[d->id] = true;
            int32_t type = d->parent == 0 ? (d->direct ? TREE_DEVICE : TREE_READER) : ChildType(d->model);
            if (!append(*d, type, depth))
                return ostrel::store::kDbError;
            auto range = children.equal_range(d->id);
            std::vector<const Device*> below;
            for (auto it = range.first; it != range.second; ++it)
                below.push_back(it->second);
            // Children land on top of the stack, so a whole branch precedes the next sibling.
            // Below a top device at depth 2 they get 3, and theirs 4.
            for (auto it = below.rbegin(); it != below.rend(); ++it)
                stack.push_back({*it, depth + 1});
        }
        return count;
    });
}
