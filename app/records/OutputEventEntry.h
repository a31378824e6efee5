#pragma once

// One output rule (32 bytes, shared with the device library): an event of the
// reader or of one of its Zelk I/O modules switches a relay on (with a signal
// pattern) or off.

#include <cstddef>
#include <cstdint>

struct OutputEventEntry {
    uint32_t nKey;        // event code | event device << 16 (0 the reader, 2 + i Zelk I/O module i)
    uint32_t nDeviceType; // device of the relay: 0 the reader, 2 + i Zelk I/O module i
    uint32_t nRelay;      // 0 or 1
    uint8_t bAlarmOn;     // 1 Alarm On rule, 0 Alarm Off rule
    uint8_t reserved13;
    uint16_t nDelay;      // signal delay
    uint16_t nOnTime;
    uint16_t nOffTime;
    uint16_t nCount;
    uint8_t reserved22[2];
    uint32_t nSignalID;
    uint32_t nPriority;   // 1 to 99
};

static_assert(sizeof(OutputEventEntry) == 32);
static_assert(offsetof(OutputEventEntry, nDeviceType) == 4);
static_assert(offsetof(OutputEventEntry, nRelay) == 8);
static_assert(offsetof(OutputEventEntry, bAlarmOn) == 12);
static_assert(offsetof(OutputEventEntry, nDelay) == 14);
static_assert(offsetof(OutputEventEntry, nOnTime) == 16);
static_assert(offsetof(OutputEventEntry, nOffTime) == 18);
static_assert(offsetof(OutputEventEntry, nCount) == 20);
static_assert(offsetof(OutputEventEntry, nSignalID) == 24);
static_assert(offsetof(OutputEventEntry, nPriority) == 28);

constexpr uint32_t OutputEventCode(uint32_t nKey) { return nKey & 0xFFFFu; }
constexpr uint32_t OutputEventDevice(uint32_t nKey) { return (nKey >> 16) & 0xFFu; }
