#pragma once

// A reader's input/output record (276 bytes, little-endian), kept by the
// first-generation readers and the Kavio. The Wiegand page edits the five
// fields named here; every other byte belongs to the reader and goes back as
// the reader gave it.

#include <cstddef>
#include <cstdint>

struct IOConfig {
    int32_t nWiegandInput;   // input choice value (1840 Disabled, 1842 card, 1843 user)
    int32_t nWiegandInput2;  // written with the same value as nWiegandInput
    int32_t nWiegandOutput;  // output choice value (1860 Disabled, 1866 card, 1865 user)
    int32_t nWiegandOutput2; // written with the same value as nWiegandOutput
    uint8_t reserved16[32];
    int32_t nWiegandMode;    // mode choice value (1890 Legacy)
    uint8_t reserved52[224];
};

static_assert(sizeof(IOConfig) == 276);
static_assert(offsetof(IOConfig, nWiegandInput2) == 4);
static_assert(offsetof(IOConfig, nWiegandOutput) == 8);
static_assert(offsetof(IOConfig, nWiegandOutput2) == 12);
static_assert(offsetof(IOConfig, nWiegandMode) == 48);
