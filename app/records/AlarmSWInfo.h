#pragma once

// One alarm sound of the server's sound list (516 bytes): a wave file kept in
// the server folder "SoundFile" under its file name.

#include <cstddef>
#include <cstdint>

struct AlarmSWInfo {
    int32_t nID;            // the library's id; 0 for an entry not stored yet
    char szFileName[256];   // the wave file's name, no folder
    char szPath[256];       // a new entry: the chosen file's full path; a stored
                            // one: the library's text; empty marks it for deletion
};

static_assert(sizeof(AlarmSWInfo) == 516);
static_assert(offsetof(AlarmSWInfo, szFileName) == 4);
static_assert(offsetof(AlarmSWInfo, szPath) == 260);
