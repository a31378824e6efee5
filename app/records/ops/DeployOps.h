#pragma once

// Operations of the installation library (Deploy), as both sides see them.

#include "app/records/ManagerExport.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

// Appends the TreeItemData of every registered device, parents before their
// children: a top-level device attached directly to a console PC is 2310, one
// reached through the server 2300, both at depth 2 (below the Device tree's
// server item); a device under a host is a Zelk I/O module (2320, model 8), a
// MorvIO lift board (2340, model 9) or a reader (2300), at its host's depth + 1.
// The model code goes into every record. 0 or more: the number appended.
OSTREL_EXPORT int SelectDeviceTreeList(CObLinkedList* pList);
