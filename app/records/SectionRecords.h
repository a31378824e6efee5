#pragma once

// The per-section records of the Kavio, Lunet, Tarvo, Vimra and Ulvan readers
// that travel whole between a reader page and the device library: the
// operation-mode section's first record (its width is the model's), the Vimra's
// face-matching options, the camera, interphone and display settings. Their
// fields belong to the pages that edit them; until a page names a field, the
// record is carried as the reader gave it.

#include <cstddef>
#include <cstdint>

#include "app/records/DeviceListItem.h"

// The width of a model's operation-mode record (OPModeInfo); 0 for a model
// without one.
constexpr size_t OPModeInfoSize(uint32_t model)
{
    switch (model) {
    case MODEL_KAVIO: return 72;
    case MODEL_TARVO: return 76;
    case MODEL_ULVAN: return 68;
    case MODEL_LUNET: return 92;
    case MODEL_VIMRA: return 100;
    default: return 0;
    }
}

// The Vimra's face-matching options: the second record of its operation-mode section.
struct FaceMatchingOption {
    uint8_t data[36];
};

// The camera section: the face-camera settings and the camera-event table.
struct FaceConfig {
    uint8_t data[16];
};
struct CameraEventTable {
    uint8_t data[2048];
};

// The interphone section (Lunet, Vimra) and the Vimra's videophone record.
struct InterphoneConfig {
    uint8_t data[160];
};
struct VideophoneConfig {
    uint8_t data[468];
};

// The display and sound settings record of the display section.
struct ResourceConfig {
    uint8_t data[52];
};

static_assert(sizeof(FaceMatchingOption) == 36);
static_assert(sizeof(FaceConfig) == 16);
static_assert(sizeof(CameraEventTable) == 2048);
static_assert(sizeof(InterphoneConfig) == 160);
static_assert(sizeof(VideophoneConfig) == 468);
static_assert(sizeof(ResourceConfig) == 52);
