#pragma once

// Smart-card layouts: where a user's data sits on a card (the card header
// block, how many fingerprint templates, their size and start blocks).

#include <cstddef>
#include <cstdint>

// Card kinds of the stored layouts.
enum CardLayoutKind : int32_t {
    CARD_LAYOUT_MIFARE = 1,
    CARD_LAYOUT_ICLASS = 2,
};

// A stored layout (28 bytes, shared with the device library).
struct MifareLayout {
    int32_t nCisBlock;       // CIS index block: the card header
    int32_t nTemplateCount;  // 0 to 4
    int32_t nTemplateSize;   // bytes of one template
    int32_t nStartBlock[4];  // first block of templates 1 to 4
};

static_assert(sizeof(MifareLayout) == 28);

// A reader's smart-card configuration (128 bytes, shared with the device
// library); also the shape of the application's card configuration block.
// Bytes not named belong to the library and pass through unchanged.
struct MifareConfig {
    uint8_t reserved0[4];
    int32_t nOptionFlag;     // smart-card option flag of the reader page
    int32_t nOptionIndex;    // smart-card option index; 0 = no smart card
    uint8_t reserved12[4];
    int32_t bSecondaryKey;   // secondary site key in use
    uint8_t reserved20[20];
    MifareLayout layout;     // CIS block, count, size, start blocks
    uint8_t reserved68[60];
};

static_assert(sizeof(MifareConfig) == 128);
static_assert(offsetof(MifareConfig, nOptionFlag) == 4);
static_assert(offsetof(MifareConfig, nOptionIndex) == 8);
static_assert(offsetof(MifareConfig, bSecondaryKey) == 16);
static_assert(offsetof(MifareConfig, layout) == 40);
static_assert(offsetof(MifareConfig, layout.nStartBlock) == 52);
