// Doors with their readers, the door tree, and the history of the server's copy of each
// reader's network settings.

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/managers/store/TreeRecords.h"

using namespace ostrel;

namespace {

// Copies between fixed arrays of different sizes. The strnlen bound stops at the end of the
// source, so a field filled to its last byte without a terminator is not read past its end.
template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M])
{
    CopyRecordText(to, std::string_view(from, strnlen(from, M)));
}

} // namespace

// Looks up one door and gives the device ids of its two readers; their other details are not
// filled in. The record is built locally and assigned last, so the caller's struct stays as it was
// when the door is not found.
OSTREL_EXPORT int SelectDoorSubInfo(int nDoorID, DoorSubInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT name, reader1, reader2 FROM door WHERE door_id = ?");
        query.bind(1, nDoorID);
        if (!query.executeStep())
            return store::kNotFound;
        DoorSubInfo info{};
        info.nDoorID = nDoorID;
        CopyRecordText(info.szName, query.getColumn(0).getString());
        info.reader1.nDeviceID = static_cast<uint32_t>(query.getColumn(1).getInt64());
        info.reader2.nDeviceID = static_cast<uint32_t>(query.getColumn(2).getInt64());
        *pInfo = info;
        return 0;
    });
}

// Appends one entry per recorded change and returns how many were added, 0 for a reader without
// history. On a failure part way, the entries already appended stay in the caller's list.
OSTREL_EXPORT int SelectReaderNetworkInfoHistory(uint32_t nDeviceID, CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, nDeviceID))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        // Ordered by history_id and not by change_time, so entries sharing the same time still
        // come out in a fixed order.
        SQLite::Statement query(db, "SELECT change_time, data, changed_by, changed_from FROM reader_network_history"
                                    " WHERE device_id = ? ORDER BY history_id");
        query.bind(1, static_cast<int64_t>(nDeviceID));
        int appended = 0;
        while (query.executeStep()) {
            ReaderNetworkInfo copy{};
            const SQLite::Column data = query.getColumn(1);
            // The stored bytes may differ in length from today's struct: a shorter blob leaves the
            // remaining fields zero from the initialiser, a longer one is cut at the struct's
            // size.
            std::memcpy(&copy, data.getBlob(), std::min(sizeof copy, static_cast<size_t>(data.getBytes())));
            auto* entry = NewRecord<ReaderNetworkHistoryInfo>();
            if (!entry)
                return store::kDbError;
            entry->nConnType = copy.nConnType;
            entry->nPort = static_cast<int32_t>(copy.nPort);
            entry->nDHCP = static_cast<int32_t>(copy.nDHCP);
            CopyText(entry->szIPAddress, copy.szIPAddress);
            CopyText(entry->szSubnet, copy.szSubnet);
            CopyText(entry->szGateway, copy.szGateway);
            CopyText(entry->szServerIP, copy.szServerIP);
            entry->nRS485Mode = copy.nRS485Mode;
            entry->nTime = query.getColumn(0).getInt();
            CopyRecordText(entry->szAdminID, query.getColumn(2).getString());
            CopyRecordText(entry->szAdminAddress, query.getColumn(3).getString());
            // The entry passes to the list only when AddTail succeeds; until then it belongs to
            // this function, which has to free it.
            if (!pList->AddTail(entry)) {
                FreeRecord(entry);
                return store::kDbError;
            }
            ++appended;
        }
        return appended;
    });
}

// Builds the door tree as a flat list: groups first, parents before their children, then each door
// followed directly by its readers. Every item carries its parent's id and its depth, with the top
// at 1. Returns the number of items appended; after an error the list may already hold part of the
// tree.
OSTREL_EXPORT int SelectDoorTreeList(CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        struct Group {
            std::string name;
            uint32_t parent = 0;
            int depth = 0; // 0 while not yet placed
        };
        // Filled completely before any depth is worked out, since a group's parent may have a
        // higher id than the group itself. The recursion below holds references into the map,
        // which stay valid because it looks up only ids already present and so inserts nothing.
        std::map<uint32_t, Group> groups;
        {
            SQLite::Statement query(db, "SELECT group_id, parent_id, name FROM door_group ORDER BY group_id");
            while (query.executeStep())
                groups[static_cast<uint32_t>(query.getColumn(0).getInt64())] = {
                    query.getColumn(2).getString(), static_cast<uint32_t>(query.getColumn(1).getInt64()), 0};
        }
        // A group's depth from its chain of parents; a chain that leaves the
        // groups, or comes back on itself, puts the group at the top.
        std::function<int(uint32_t, size_t)> depthOf = [&](uint32_t id, size_t steps) -> int {
            Group& group = groups[id];
            // A depth above 0 is final, so chains that share ancestors are not walked again.
            if (group.depth > 0)
                return group.depth;
            auto parent = groups.find(group.parent);
            // A chain without a repeat cannot take more steps than there are groups, so exceeding
            // that count means a cycle. With groups 1 and 2 naming each other, the walk from 1
            // goes 1, 2, 1, 2 and stops at step 3: group 2 loses its parent and gets depth 1, and
            // group 1 lands below it at depth 2.
            if (group.parent == 0 || parent == groups.end() || parent->first == id || steps > groups.size()) {
                group.parent = 0;
                group.depth = 1;
            } else {
                const int below = depthOf(group.parent, steps + 1) + 1;
                // While a cycle unwinds, the same group is met again by the outer calls.
                // Overwriting its depth here would give group 2 of the example depth 3, although
                // its parent has been cleared.
                if (group.depth == 0) // a cycle may have put it at the top meanwhile
                    group.depth = below;
            }
            return group.depth;
        };
        std::vector<std::pair<int, uint32_t>> order;
        for (auto& [id, group] : groups)
            order.emplace_back(depthOf(id, 0), id);
        // Sorting by depth puts each parent ahead of its children. The pairs were collected in the
        // map's id order, and the stable sort keeps that order within one depth.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });

        int count = 0;
        for (const auto& [depth, id] : order) {
            const Group& group = groups[id];
            if (!store::AppendTreeItem(pList, id, group.name, group.parent, TREE_DOOR_GROUP, depth))
                return store::kDbError;
            ++count;
        }

        SQLite::Statement doors(db, "SELECT door_id, group_id, name, reader1, reader2 FROM door ORDER BY door_id");
        SQLite::Statement reader(db, "SELECT name, model FROM device WHERE device_id = ? AND registered = 1");
        while (doors.executeStep()) {
            const auto door = static_cast<uint32_t>(doors.getColumn(0).getInt64());
            // A door whose group does not exist is shown at the top, with parent 0 and depth 1,
            // instead of being dropped.
            auto group = groups.find(static_cast<uint32_t>(doors.getColumn(1).getInt64()));
            const uint32_t parent = group == groups.end() ? 0 : group->first;
            const int depth = group == groups.end() ? 1 : group->second.depth + 1;
            if (!store::AppendTreeItem(pList, door, doors.getColumn(2).getString(), parent, TREE_DOOR, depth))
                return store::kDbError;
            ++count;
            // A door naming the same device in both columns gets it once: with reader1 and reader2
            // both 7, the second is skipped. A column holding 0 means no reader there.
            uint32_t previous = 0;
            for (int column : {3, 4}) {
                const auto device = static_cast<uint32_t>(doors.getColumn(column).getInt64());
                if (device == 0 || device == previous)
                    continue;
                previous = device;
                // The statement is prepared once and run for each reader; it has to be reset
                // before a new id can be bound.
                reader.reset();
                reader.bind(1, static_cast<int64_t>(device));
                // A device that is unknown or no longer registered is left out of the tree and of
                // the count, while its door stays.
                if (!reader.executeStep())
                    continue;
                if (!store::AppendTreeItem(pList, device, reader.getColumn(0).getString(), door, TREE_READER,
                                           depth + 1, reader.getColumn(1).getInt()))
                    return store::kDbError;
                ++count;
            }
        }
        return count;
    });
}
