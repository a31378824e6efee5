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

// The Vimra's face-matching options (its MatchingOptionInfo): the second
// record of its operation-mode section, nine little-endian words.
struct FaceMatchingOption {
    int32_t nSecurityLevel;     // 0 Normal, 1 Secure, 2 More Secure
    int32_t nEnrollSensitivity; // 0 to 9
    int32_t nSensitivity;       // 0 to 3
    int32_t nSearchRange;       // 0 to 3
    int32_t nSizeRange;         // 0 to 3
    int32_t nAuthMode;          // 0 Single, 1 Continue
    int32_t nBrightThreshold;   // 0 to 255
    int32_t nLpfGain;           // 0 to 255
    int32_t nUseTemplateImage;  // 1 Yes, 0 No
};

// The camera section: the face-camera settings and the camera-event table.
struct FaceConfig {
    uint8_t data[16];
};
struct CameraEventTable {
    uint8_t data[2048];
};

// The interphone section (Lunet, Vimra) and the Vimra's videophone record:
// its mode (0 single, 1 extension), the device password (NUL-terminated when
// shorter than its 16 bytes), the door-control flag and bytes the reader keeps.
struct InterphoneConfig {
    uint8_t data[160];
};
struct VideophoneConfig {
    uint8_t nMode;
    char szDevicePassword[16];
    uint8_t bDoorControl;
    uint8_t reserved[450];
};

// The display and sound settings record of the display section.
struct ResourceConfig {
    uint8_t data[52];
};

static_assert(sizeof(FaceMatchingOption) == 36);
static_assert(offsetof(FaceMatchingOption, nEnrollSensitivity) == 4);
static_assert(offsetof(FaceMatchingOption, nSizeRange) == 16);
static_assert(offsetof(FaceMatchingOption, nBrightThreshold) == 24);
static_assert(offsetof(FaceMatchingOption, nUseTemplateImage) == 32);
static_assert(sizeof(FaceConfig) == 16);
static_assert(sizeof(CameraEventTable) == 2048);
static_assert(sizeof(InterphoneConfig) == 160);
static_assert(sizeof(VideophoneConfig) == 468);
static_assert(offsetof(VideophoneConfig, szDevicePassword) == 1);
static_assert(offsetof(VideophoneConfig, bDoorControl) == 17);
static_assert(sizeof(ResourceConfig) == 52);

// What goes to a reader with its display settings, by path (each slot a
// NUL-terminated full path, empty when nothing goes in it).
struct ResourceFileRecord {
    int32_t nKind;     // the language of the resource file
    char szPath[256];
};
struct DisplayImageRecord {
    char szPath[19][256]; // logo, notice, slides 1-16, PDF
};
struct DisplaySoundRecord {
    uint8_t reserved[50];
    char szPath[50][256]; // by the value of the sound event
};
enum DisplayImageSlot { IMAGE_SLOT_LOGO = 0, IMAGE_SLOT_NOTICE = 1, IMAGE_SLOT_FIRST_SLIDE = 2, IMAGE_SLOT_PDF = 18 };
constexpr int kMaxSlides = 16;
constexpr int kSoundSlots = 50;
// The largest file a reader takes with its display settings.
constexpr long kMaxDisplayFileSize = 524288;

static_assert(sizeof(ResourceFileRecord) == 260);
static_assert(sizeof(DisplayImageRecord) == 4864);
static_assert(sizeof(DisplaySoundRecord) == 12850);
