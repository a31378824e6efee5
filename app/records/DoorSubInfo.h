#pragma once

// A door as the device library keeps it (368 bytes): its name and the blocks
// of its two readers, each beginning with the reader's device ID (0 when the
// door has no such reader). The other bytes are the library's.

#include <cstddef>
#include <cstdint>

struct DoorReaderBlock {
    uint32_t nDeviceID;
    uint8_t reserved4[136];
};

static_assert(sizeof(DoorReaderBlock) == 140);

struct DoorSubInfo {
    int32_t nDoorID;
    char szName[64];
    uint8_t reserved68[20];
    DoorReaderBlock reader1;
    DoorReaderBlock reader2;
};

static_assert(sizeof(DoorSubInfo) == 368);
static_assert(offsetof(DoorSubInfo, reader1) == 88);
static_assert(offsetof(DoorSubInfo, reader2) == 228);
