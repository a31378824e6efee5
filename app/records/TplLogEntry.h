#pragma once

// One entry of the server's template problem log (5136 bytes): written by the
// console through the monitoring library, read back by the access-log window.

#include <cstddef>
#include <cstdint>

constexpr size_t kTplLogTextSize = 5120;

struct TplLogEntry {
    uint32_t nLogIdn;             // 0 in an entry to write; the library's number in one it lists
    int32_t nTime;                // local wall-clock seconds
    int32_t nOrigin;              // TplLogOrigin
    char szText[kTplLogTextSize]; // not terminated when the text fills it
    uint32_t nTextLen;            // bytes of szText in use, at most kTplLogTextSize
};
static_assert(sizeof(TplLogEntry) == 5136);
static_assert(offsetof(TplLogEntry, nTime) == 4);
static_assert(offsetof(TplLogEntry, nOrigin) == 8);
static_assert(offsetof(TplLogEntry, szText) == 12);
static_assert(offsetof(TplLogEntry, nTextLen) == 5132);

// Who wrote a line of the log.
enum TplLogOrigin : int32_t {
    TPL_LOG_FACE_TEMPLATE = 100,     // a face-template problem found on receiving users
    TPL_LOG_DEVICE_CHOSEN = 1100,    // receiving users: the reader was chosen
    TPL_LOG_USERS_RECEIVED = 1200,   // receiving users: the users were read
    TPL_LOG_OVERWRITE = 1300,        // sending users: overwriting the reader's users
    TPL_LOG_TRANSFER = 1400,         // sending users: the transfer
    TPL_LOG_SYNCHRONISE = 1500,      // synchronising every user
};
