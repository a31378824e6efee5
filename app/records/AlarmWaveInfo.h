#pragma once

// One output signal pattern of the alarm signal list (276 bytes, shared with
// the device library): a delay, a repeat count and on and off times.

#include <cstddef>
#include <cstdint>

struct AlarmWaveInfo {
    int32_t nID;       // 0 or less: not stored yet
    char szName[256];
    uint32_t nDelay;   // milliseconds before the signal starts
    uint32_t nCount;   // on/off repetitions
    uint32_t nOnTime;
    uint32_t nOffTime;
};

static_assert(sizeof(AlarmWaveInfo) == 276);
static_assert(offsetof(AlarmWaveInfo, szName) == 4);
static_assert(offsetof(AlarmWaveInfo, nDelay) == 260);
static_assert(offsetof(AlarmWaveInfo, nCount) == 264);
static_assert(offsetof(AlarmWaveInfo, nOnTime) == 268);
static_assert(offsetof(AlarmWaveInfo, nOffTime) == 272);
