#pragma once

// Operations of the device library (Fleet), as both sides see them: the
// library defines them, the console resolves them by name through the hub.

#include "app/records/DeviceListItem.h"
#include "app/records/ManagerExport.h"

// Switches a reader's control off (0) or on (1) around a write. 0 = done.
OSTREL_EXPORT int ExecuteEnableControlToDevice(DeviceListItem* pDevice, int bEnable);
