#pragma once

// A request to copy one file between a folder of the server and a local path
// (776 bytes, packed, zeroed before it is filled).

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct FileTransferInfo {
    uint8_t nDirection;       // 1: local file into the server folder; 0: server file to the local path
    char szLocalPath[256];    // full local path
    char szServerFolder[256]; // the server folder ("SoundFile")
    char szFileName[256];     // the file's name in the server folder
    uint8_t reserved769[7];
};
#pragma pack(pop)

static_assert(sizeof(FileTransferInfo) == 776);
static_assert(offsetof(FileTransferInfo, szLocalPath) == 1);
static_assert(offsetof(FileTransferInfo, szServerFolder) == 257);
static_assert(offsetof(FileTransferInfo, szFileName) == 513);
static_assert(offsetof(FileTransferInfo, reserved769) == 769);
