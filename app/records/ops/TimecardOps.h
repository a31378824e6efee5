#pragma once

// Operations of the time-and-attendance library (Timecard), as both sides see them.

#include "app/records/ManagerExport.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TAEventConfig.h"

// Appends one TAEventConfig per registered device that has no T&A event keys
// on the server, with only its device ID set. The number appended, or a
// negative code.
OSTREL_EXPORT int SelectDeviceNoExistEventKey(CObLinkedList* pList);
