#pragma once

// Operations of the device library (Fleet), as both sides see them: the
// library defines them, the console resolves them by name through the hub.

#include "app/records/DeviceListItem.h"
#include "app/records/ManagerExport.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

// Switches a reader's control off (0) or on (1) around a write. 0 = done.
OSTREL_EXPORT int ExecuteEnableControlToDevice(DeviceListItem* pDevice, int bEnable);

// Appends the TreeItemData of every zone (2200, depth 0) followed by its
// readers (2300: the device's id, name and model, the zone as parent, depth 1).
// 0 or more: the number appended.
OSTREL_EXPORT int SelectZoneTreeList(CObLinkedList* pList);
