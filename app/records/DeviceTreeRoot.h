#pragma once

// The root record of a device-tree picker.

#include "app/records/TreeItemData.h"

// A new root record: id 0, name "All", parent 0, type 4000, depth 0, every
// other field zero. The caller owns it and releases it with FreeRecord; null
// when memory runs out.
TreeItemData* MakeAllDevicesRootItem();
