#pragma once

// One input rule of a reader or of a Zelk I/O module attached to it (36 bytes,
// shared with the device library): which port does what, how its switch is
// wired, when it is watched and how long its signal must last.

#include <cstddef>
#include <cstdint>

// Ports: 0 to 15 the inputs of Zelk I/O modules (module x 4 + input), 20 to 23
// the reader's inputs 0 to 3, 31 the reader's tamper switch.
constexpr uint32_t kInputPortFirstReader = 20;
constexpr uint32_t kInputPortTamper = 31;
constexpr uint32_t kInputPortFirstOwn = 16; // ports from here on are the reader's own

// The schedule and duration that the tamper input always carries.
constexpr uint32_t kTamperSchedule = 254;
constexpr uint16_t kTamperDuration = 100;

struct InputConfigEntry {
    uint32_t nFunction;  // function value (Not Use 0, Generic Input 1, ...)
    uint16_t nDuration;  // milliseconds
    uint16_t nSwitch;    // 0 N/O, 1 N/C
    uint32_t nSchedule;  // timezone id
    uint8_t reserved12[20];
    uint32_t nPort;
};

static_assert(sizeof(InputConfigEntry) == 36);
static_assert(offsetof(InputConfigEntry, nDuration) == 4);
static_assert(offsetof(InputConfigEntry, nSwitch) == 6);
static_assert(offsetof(InputConfigEntry, nSchedule) == 8);
static_assert(offsetof(InputConfigEntry, nPort) == 32);
