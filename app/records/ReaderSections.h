#pragma once

// Configuration records of the readers that the template-format alignment
// reads and writes: the matching options of the newer readers and the
// whole-device record of the first generation.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/records/ObLinkedList.h"

// The fingerprint matching options of the Kavio, Tarvo and Lunet readers: the
// second record of their operation-mode section (48 bytes). Bytes not named
// belong to the reader pages and go back as they were read.
struct MatchingOptionInfo {
    uint8_t reserved0[37];
    uint8_t bTemplateEncryption; // reported by the reader: non-zero = its templates are enciphered
    uint8_t reserved38[2];
    int32_t nTemplateFormat;     // 0 the system's own format, 1 ISO, 2 ANSI 378
    uint8_t reserved44[4];
};

static_assert(sizeof(MatchingOptionInfo) == 48);
static_assert(offsetof(MatchingOptionInfo, bTemplateEncryption) == 37);
static_assert(offsetof(MatchingOptionInfo, nTemplateFormat) == 40);

// The whole-device record of the first-generation readers (Orvex, Rundo,
// Wenlo and Yarrow; Selka with a longer display section), read and written in
// one piece. It embeds five lists, so it takes the natural layout of the
// platform; every section keeps its stated width and order. Building one
// zeroes its sections and makes its lists empty and owning; destroying it
// empties the lists, last to first.
template <size_t DisplaySize>
struct DeviceInfoRecord {
    uint8_t opMode[100]{};         // operation-mode and fingerprint block (flags 0 and 1)
    uint8_t network[156]{};        // network section (flags 2 and 3)
    uint8_t networkValues[16]{};   // four u32 sent with the network section
    uint8_t block272[72]{};        // edited by no page (flags 4, 7, 8)
    CObLinkedList inputs{true};    // input rules (flag 5)
    CObLinkedList outputs{true};   // output rules (flag 6)
    CObLinkedList list3{true};     // edited by no page
    CObLinkedList list4{true};     // edited by no page
    uint8_t wiegand[300]{};        // Wiegand section (flag 9)
    uint32_t nTAMode = 0;          // T&A section (flag 10)
    CObLinkedList taList{true};
    uint32_t nTAValue748 = 0;
    uint32_t nTAValue752 = 0;
    uint8_t display[DisplaySize]{}; // display section (flag 11)

    // The template format the reader uses, in the fingerprint part of the block.
    static constexpr size_t kTemplateFormatOffset = 56;
    int32_t TemplateFormat() const
    {
        int32_t value;
        std::memcpy(&value, opMode + kTemplateFormatOffset, sizeof value);
        return value;
    }
    void SetTemplateFormat(int32_t value) { std::memcpy(opMode + kTemplateFormatOffset, &value, sizeof value); }
};

using DeviceInfo = DeviceInfoRecord<2800>;    // Orvex family
using DeviceInfoSLK = DeviceInfoRecord<6516>; // Selka

// Sections of a write: one flag per section, 1 = send it.
enum DeviceInfoSection : int {
    DEVINFO_OPMODE = 0,
    DEVINFO_FINGERPRINT = 1,
    DEVINFO_NETWORK = 2,
    DEVINFO_NETWORK_VALUES = 3,
    DEVINFO_BLOCK4 = 4,
    DEVINFO_INPUTS = 5,
    DEVINFO_OUTPUTS = 6,
    DEVINFO_BLOCK7 = 7,
    DEVINFO_BLOCK8 = 8,
    DEVINFO_WIEGAND = 9,
    DEVINFO_TA = 10,
    DEVINFO_DISPLAY = 11,
    DEVINFO_SECTION_COUNT = 12,
};

// A write: the twelve section flags followed by the record.
template <class Body>
struct DeviceInfoUpdateRecord {
    uint8_t flags[DEVINFO_SECTION_COUNT]{};
    Body body;
};

using DeviceInfoUpdate = DeviceInfoUpdateRecord<DeviceInfo>;
using DeviceInfoUpdateSLK = DeviceInfoUpdateRecord<DeviceInfoSLK>;
