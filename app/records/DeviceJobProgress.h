#pragma once

// Runs of one device operation over several readers (firmware upgrade,
// factory default): the file record the firmware run takes and the per-reader
// record the device library hands to the caller's progress callback.

#include <cstddef>
#include <cstdint>

// One reader's result in a run. Owned by the library and valid only during
// the callback; the caller copies what it needs.
struct DeviceJobProgress {
    uint8_t reserved0[4];
    uint32_t nDeviceID;
    uint8_t reserved8[8];
    int32_t nResult; // 0 success, else the reader's result code
};

static_assert(sizeof(DeviceJobProgress) == 20);
static_assert(offsetof(DeviceJobProgress, nDeviceID) == 4);
static_assert(offsetof(DeviceJobProgress, nResult) == 16);

// Called once per reader of a run, possibly on a thread of the library and
// after the operation has returned. Answers 1.
using DeviceJobCallbackFn = int (*)(DeviceJobProgress* pProgress);

// The firmware file of a run: its full path, zero-terminated within the
// first 256 bytes; the rest stays zero.
struct FirmwareFileInfo {
    char szPath[256];
    uint8_t reserved256[32];
};

static_assert(sizeof(FirmwareFileInfo) == 288);

// The largest firmware image the readers take.
inline constexpr uint64_t kFirmwareMaxBytes = 16u * 1024u * 1024u;

// The only option of the factory-default run: the reader's configuration
// returns to its model's factory settings (its users stay).
inline constexpr int kFactoryDefaultConfiguration = 1;
