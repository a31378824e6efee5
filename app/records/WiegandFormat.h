#pragma once

// How a reader lays out a Wiegand card frame: its length, which bits carry the
// user ID, a custom ID or other fields, where the parity bits sit and which
// bits each covers, and the fixed values of the other fields. A fixed 300-byte
// little-endian contract with the device library: it travels inside the
// readers' Wiegand sections.

#include <cstddef>
#include <cstdint>
#include <cstring>

enum WiegandFormatType : uint32_t {
    WIEGAND_FORMAT_NONE = 0,
    WIEGAND_FORMAT_26BIT = 1,       // the 26-bit standard: fixed layout, facility code in aAltValue[0]
    WIEGAND_FORMAT_PASS_THROUGH = 2,
    WIEGAND_FORMAT_CUSTOM = 3,
};

enum WiegandParityType : uint32_t {
    WIEGAND_PARITY_EVEN = 0,
    WIEGAND_PARITY_ODD = 1,
};

constexpr int kWiegandMaxBits = 64;
constexpr int kWiegandMaxFields = 12;
constexpr int kWiegandMaxParity = 8;
constexpr int kWiegandMaxIdBits = 32;       // user-ID bits, and custom-ID bits, of one frame
constexpr uint32_t kWiegandCustomIdShift = 16; // nIdFieldMask bit i + 16: field i is a custom-ID field

struct WiegandField {
    uint32_t nStartBit;
    uint32_t nBitCount;
};

struct WiegandParity {
    uint32_t nPosition;   // the parity bit's own place in the frame
    uint32_t nParityType; // WiegandParityType
    uint8_t bMask[8];     // frame bit j covered: bit (j % 8) of byte j / 8
};

struct WiegandFormat {
    uint16_t nPulseWidth;    // microseconds
    uint8_t reserved2[2];
    uint16_t nPulseInterval; // microseconds
    uint8_t bUseFailCode;    // 1: the reader sends a fail code
    uint8_t nFailCode;       // 0 all zero bits, 1 all one bits
    uint32_t nFormatType;    // WiegandFormatType
    uint32_t nTotalBits;     // 1 to 64
    uint32_t nFieldCount;    // custom: fields; pass-through: user-ID runs
    uint32_t nIdFieldMask;   // custom only; pass-through keeps its runs from here on
    WiegandField aField[kWiegandMaxFields];
    uint32_t nParityCount;
    WiegandParity aParity[kWiegandMaxParity];
    uint32_t aAltValue[kWiegandMaxFields]; // 26-bit: [0] the facility code; custom: field i's fixed value
};

static_assert(sizeof(WiegandFormat) == 300);
static_assert(offsetof(WiegandFormat, nPulseInterval) == 4);
static_assert(offsetof(WiegandFormat, bUseFailCode) == 6);
static_assert(offsetof(WiegandFormat, nFailCode) == 7);
static_assert(offsetof(WiegandFormat, nFormatType) == 8);
static_assert(offsetof(WiegandFormat, nTotalBits) == 12);
static_assert(offsetof(WiegandFormat, nFieldCount) == 16);
static_assert(offsetof(WiegandFormat, nIdFieldMask) == 20);
static_assert(offsetof(WiegandFormat, aField) == 24);
static_assert(offsetof(WiegandFormat, nParityCount) == 120);
static_assert(offsetof(WiegandFormat, aParity) == 124);
static_assert(sizeof(WiegandParity) == 16);
static_assert(offsetof(WiegandFormat, aAltValue) == 252);

// Pass-through formats keep one {start, count} pair per run of user-ID bits
// from offset 20 on, where the custom format's mask sits; at most 35 pairs fit
// before the record ends (32 user-ID bits make at most 32 runs).
constexpr size_t kWiegandRunOffset = offsetof(WiegandFormat, nIdFieldMask);
constexpr int kWiegandMaxRuns = static_cast<int>((sizeof(WiegandFormat) - kWiegandRunOffset) / sizeof(WiegandField));

inline WiegandField GetWiegandRun(const WiegandFormat& format, int index)
{
    WiegandField run{};
    if (index >= 0 && index < kWiegandMaxRuns)
        std::memcpy(&run, reinterpret_cast<const unsigned char*>(&format) + kWiegandRunOffset + index * sizeof run,
                    sizeof run);
    return run;
}

inline void SetWiegandRun(WiegandFormat& format, int index, const WiegandField& run)
{
    if (index >= 0 && index < kWiegandMaxRuns)
        std::memcpy(reinterpret_cast<unsigned char*>(&format) + kWiegandRunOffset + index * sizeof run, &run,
                    sizeof run);
}

// The Wiegand section of the Lunet, Tarvo, Vimra and Ulvan readers (368
// bytes): the same format values at other places, the rest the section's own.
// Unnamed bytes belong to the reader page and pass through unchanged.
struct WiegandConfig {
    uint16_t nPulseWidth;
    uint16_t nPulseInterval;
    uint16_t nInOutMode;
    uint16_t nWiegandMode;
    uint8_t reserved8[36];
    uint8_t bUseFailCode;
    uint8_t nFailCode;
    uint8_t reserved46[30];
    uint32_t nFormatType;
    uint32_t nTotalBits;
    uint8_t formatBlock[236]; // WiegandFormat bytes 16 to 251: counts, mask or runs, fields, parity entries
    uint32_t aAltValue[kWiegandMaxFields];
};

static_assert(sizeof(WiegandConfig) == 368);
static_assert(offsetof(WiegandConfig, nPulseInterval) == 2);
static_assert(offsetof(WiegandConfig, bUseFailCode) == 44);
static_assert(offsetof(WiegandConfig, nFailCode) == 45);
static_assert(offsetof(WiegandConfig, nFormatType) == 76);
static_assert(offsetof(WiegandConfig, nTotalBits) == 80);
static_assert(offsetof(WiegandConfig, formatBlock) == 84);
static_assert(sizeof(WiegandConfig::formatBlock) == offsetof(WiegandFormat, aAltValue) - offsetof(WiegandFormat, nFieldCount));
static_assert(offsetof(WiegandConfig, aAltValue) == 320);

// The section's format values and the alternative values it carries across:
// only the first three (the format's values 3 to 11 arrive as 0 and are not
// written back).
constexpr int kWiegandConfigAltValues = 3;
