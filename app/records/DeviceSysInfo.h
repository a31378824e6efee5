#pragma once

// The Selka's system record (236 bytes), read and written whole with the
// reader. The console names only the display language; every other byte is
// the reader's own and goes back exactly as it was read.

#include <cstddef>
#include <cstdint>

struct DeviceSysInfo {
    uint8_t head[108];
    int32_t nLanguage; // the display language: SYSINFO_LANGUAGE_ENGLISH or SYSINFO_LANGUAGE_CUSTOM
    uint8_t tail[124];
};

enum DeviceSysLanguage {
    SYSINFO_LANGUAGE_ENGLISH = 1,
    SYSINFO_LANGUAGE_CUSTOM = 2, // the texts of the resource file sent to the reader
};

static_assert(sizeof(DeviceSysInfo) == 236);
static_assert(offsetof(DeviceSysInfo, nLanguage) == 108);
