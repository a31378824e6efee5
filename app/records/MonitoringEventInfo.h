#pragma once

// One realtime event as the monitoring library hands it to the console's
// callback (28 leading bytes the console reads; the library owns the record
// and the console keeps no pointer to it).

#include <cstddef>
#include <cstdint>

struct MonitoringEventInfo {
    uint32_t nIndex;     // the event's index in the server's event log
    int32_t nTime;       // local wall-clock seconds
    uint16_t nEventCode;
    uint8_t reserved10[6];
    uint32_t nUserID;    // numeric user ID; 0 without a user
    uint32_t nDeviceID;
    int32_t nImageFlag;  // 1: the server keeps a photo of the event
};

static_assert(sizeof(MonitoringEventInfo) == 28);
static_assert(offsetof(MonitoringEventInfo, nTime) == 4);
static_assert(offsetof(MonitoringEventInfo, nEventCode) == 8);
static_assert(offsetof(MonitoringEventInfo, nUserID) == 16);
static_assert(offsetof(MonitoringEventInfo, nDeviceID) == 20);
static_assert(offsetof(MonitoringEventInfo, nImageFlag) == 24);

// The console's realtime callback; it may be called on a library thread.
using MonitoringResultCallbackFn = void (*)(MonitoringEventInfo* pEventInfo);
