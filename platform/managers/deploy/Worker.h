#pragma once

// The installation library's own thread: it keeps the connections to the
// devices attached to this PC, watches the devices reached through the
// server, and runs the searches. Every callback to the console comes from it.

#include <cstdint>
#include <vector>

#include "app/records/DeviceListItem.h"
#include "app/records/DeviceSearch.h"

namespace ostrel::deploy {

struct SearchJob {
    int mode;
    uint32_t hostId; // 0 without a host device
    std::vector<DeviceSearchTarget> targets;
    DeviceSearchCallbackFn callback;
};

// Starts (or restarts) the connection to a device; its status goes to the callback.
void OpenConnectionJob(const DeviceListItem& device, DeviceStatusCallbackFn callback);
void CloseConnectionJob(uint32_t deviceId);
void SetServerStatusCallback(DeviceStatusCallbackFn callback);
void QueueSearch(SearchJob job);

// What a device's connection reports now: 100 connected, -313 locked, or why
// it is not reached.
int ConnectionStatus(uint32_t deviceId);

} // namespace ostrel::deploy
