#pragma once

// The alarm setting of one device event code (340 bytes), as the monitoring
// library keeps it: what realtime monitoring does when the event arrives.
// SelectEventList fills a list of them; UpdateEventInfo takes the whole list.

#include <cstddef>
#include <cstdint>

struct EventInfo {
    int32_t nEventCode;
    char szName[64];
    int32_t nPriority;     // 0-4
    int32_t nAcknowledge;  // 1: the operator must acknowledge the event
    uint16_t nSoundID;     // AlarmSWInfo id of the alarm sound; 0: no sound
    uint16_t nPlayCount;   // 0: until stopped; 1-100: that many times
    int32_t nEmailID;      // AlarmEmailInfo id; 0: no e-mail
    uint8_t reserved84[256];
};

static_assert(sizeof(EventInfo) == 340);
static_assert(offsetof(EventInfo, szName) == 4);
static_assert(offsetof(EventInfo, nPriority) == 68);
static_assert(offsetof(EventInfo, nAcknowledge) == 72);
static_assert(offsetof(EventInfo, nSoundID) == 76);
static_assert(offsetof(EventInfo, nPlayCount) == 78);
static_assert(offsetof(EventInfo, nEmailID) == 80);
static_assert(offsetof(EventInfo, reserved84) == 84);
