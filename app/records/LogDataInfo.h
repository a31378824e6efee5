#pragma once

// One stored event-log entry of the monitoring library (28 bytes). The
// library allocates the entries of the lists it fills; the console reads the
// fields below and writes only the index.

#include <cstddef>
#include <cstdint>

struct LogDataInfo {
    int32_t nIndex;        // index in the server's log; 0 or less while not stored
    int32_t nTime;         // local wall-clock seconds
    uint16_t nEventCode;   // the reader's event code
    uint16_t nTAKey;       // the T&A key the reader recorded with it; 255 none
    uint8_t reserved12[4];
    uint32_t nUserID;      // numeric user ID; 0 when none
    uint32_t nDeviceID;    // its low 24 bits are the number shown
    int32_t nImageFlag;    // above 0: the reader holds a photo of the event
};

static_assert(sizeof(LogDataInfo) == 28);
static_assert(offsetof(LogDataInfo, nTime) == 4);
static_assert(offsetof(LogDataInfo, nEventCode) == 8);
static_assert(offsetof(LogDataInfo, nTAKey) == 10);
static_assert(offsetof(LogDataInfo, nUserID) == 16);
static_assert(offsetof(LogDataInfo, nDeviceID) == 20);
static_assert(offsetof(LogDataInfo, nImageFlag) == 24);
