#pragma once

// One T&A event key of a reader (a 44-byte record of the device library): the
// key a user presses on the reader, its caption and the event it stands for.

#include <cstddef>
#include <cstdint>

struct TAEventConfig {
    uint32_t nDeviceID;      // set by the library
    int32_t nKeyCode;        // key number; first generation: 0 the In event, 1 the Out event
    uint8_t bUseRelay;       // 0 or 1
    uint8_t bFixedEvent;     // 0 or 1; at most one entry of a reader has it
    uint8_t bTwinLeft;       // Tarvo: the Twin Mode L mark; 0 on the other models
    uint8_t bTwinRight;      // Tarvo: the Twin Mode R mark; 0 on the other models
    int32_t nManualFix;      // 1 once added or changed in the mode Manual Fix
    int32_t nSchedule;       // time-zone ID of the mode Auto change; 253 otherwise
    char szCaption[16];      // label, NUL-terminated or blank-padded
    int32_t nEventType;      // the T&A event the key stands for; 0 none
    uint8_t bRegardNormal;   // "Regard as normal check-in/check-out event"
    uint8_t bOnlyResult;     // "Only Result"
    uint8_t bAddWorkTime;    // "Add work time after this event"
    uint8_t reserved43;
};

static_assert(sizeof(TAEventConfig) == 44);
static_assert(offsetof(TAEventConfig, nKeyCode) == 4);
static_assert(offsetof(TAEventConfig, bUseRelay) == 8);
static_assert(offsetof(TAEventConfig, bFixedEvent) == 9);
static_assert(offsetof(TAEventConfig, bTwinLeft) == 10);
static_assert(offsetof(TAEventConfig, bTwinRight) == 11);
static_assert(offsetof(TAEventConfig, nManualFix) == 12);
static_assert(offsetof(TAEventConfig, nSchedule) == 16);
static_assert(offsetof(TAEventConfig, szCaption) == 20);
static_assert(offsetof(TAEventConfig, nEventType) == 36);
static_assert(offsetof(TAEventConfig, bRegardNormal) == 40);
