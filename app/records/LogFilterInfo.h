#pragma once

// What the event-log query of the monitoring library filters on (32 bytes).
// Zero fields let everything through; both times are local wall-clock seconds
// and both ends are included.

#include <cstddef>
#include <cstdint>

struct LogFilterInfo {
    int32_t nFrom;         // first second of the period
    int32_t nTo;           // last second of the period
    uint32_t nUserID;      // numeric user ID
    int32_t nDepartmentID; // the users of this department and the ones below it
    uint32_t nDeviceID;
    int32_t nDoorID;       // the two readers of this door
    int32_t nDoorGroupID;  // the readers of every door below this group
    int32_t nEventCode;
};

static_assert(sizeof(LogFilterInfo) == 32);
static_assert(offsetof(LogFilterInfo, nUserID) == 8);
static_assert(offsetof(LogFilterInfo, nDepartmentID) == 12);
static_assert(offsetof(LogFilterInfo, nDeviceID) == 16);
static_assert(offsetof(LogFilterInfo, nDoorID) == 20);
static_assert(offsetof(LogFilterInfo, nDoorGroupID) == 24);
static_assert(offsetof(LogFilterInfo, nEventCode) == 28);
