#pragma once

// Tree items as the manager libraries hand them to the console.

#include <cstdint>
#include <string_view>

#include "app/records/ObLinkedList.h"
#include "app/records/RecordText.h"
#include "app/records/TreeItemData.h"

namespace ostrel::store {

// Appends a tree item to `pList`, which then owns it. False when it cannot be
// made or added; nothing is left behind then.
inline bool AppendTreeItem(CObLinkedList* pList, uint32_t id, std::string_view name, uint32_t parent, int32_t type,
                           int32_t depth = 0, int32_t model = 0)
{
    TreeItemData* item = NewRecord<TreeItemData>();
    if (!item)
        return false;
    item->nItemID = id;
    CopyRecordText(item->szName, name);
    item->nParentID = parent;
    item->nType = type;
    item->nDepth = depth;
    item->nModel = model;
    if (!pList->AddTail(item)) {
        FreeRecord(item);
        return false;
    }
    return true;
}

} // namespace ostrel::store
