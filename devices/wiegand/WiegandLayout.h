#pragma once

// What a WiegandFormat record says about each bit of its frame, and what the
// reader pages and the readers make of it: the letters shown for a format, the
// bits of a card frame, and the conversion to and from the Wiegand section of
// the Lunet, Tarvo, Vimra and Ulvan readers.
//
// Records come from readers: every count and position is checked against the
// record's own limits before it is used.

#include <cstdint>
#include <string>
#include <vector>

#include "app/records/WiegandFormat.h"

namespace ostrel::wiegand {

enum class BitKind : uint8_t {
    None,       // belongs to nothing
    UserId,
    CustomId,
    Field,      // another field: carries its fixed value
    EvenParity,
    OddParity,
};

struct LayoutParity {
    int nPosition;
    bool bOdd;
    uint64_t nMask; // frame bit j covered: bit j
};

struct WiegandLayout {
    int nTotalBits = 0;        // 0 to 64
    BitKind kind[kWiegandMaxBits] = {};
    int8_t field[kWiegandMaxBits] = {}; // Field bits: the element of aAltValue they carry; -1 otherwise
    std::vector<LayoutParity> parity;   // in the record's entry order
};

// The fixed layout of the 26-bit standard: bit 0 even parity over bits 1 to
// 12, bits 1 to 8 the facility code, bits 9 to 24 the user ID, bit 25 odd
// parity over bits 13 to 24.
constexpr int k26BitTotal = 26;
constexpr int k26BitFacilityFirst = 1;
constexpr int k26BitFacilityLast = 8;
constexpr int k26BitIdFirst = 9;
constexpr int k26BitIdLast = 24;
constexpr int k26BitOddPosition = 25;
constexpr uint64_t k26BitEvenMask = 0x1FFEull;              // bits 1 to 12
constexpr uint64_t k26BitOddMask = 0x1FFEull << 12;         // bits 13 to 24

// The bits of a format. A custom field or parity entry that reaches past the
// frame or collides with an earlier one gives way to what came first.
WiegandLayout ExpandFormat(const WiegandFormat& format);

// One letter per bit, as the reader pages show a format: I user ID, C custom
// ID, E and O parity, the other fields A, B, C, ... in field order with I
// skipped, X bits that belong to nothing. Empty for a format of type 0.
std::string FormatLetters(const WiegandFormat& format);

// The frame a reader sends for a card, '0' and '1' from bit 0: the user ID and
// custom ID spread over their bits most significant first, the other fields'
// fixed values (the facility code of the 26-bit standard) likewise, the parity
// bits computed in entry order over their masks.
std::string EncodeFrame(const WiegandFormat& format, uint64_t userId, uint64_t customId = 0);

// A format from a Lunet-family section, into a zeroed record: only the mapped
// values are filled.
void FormatFromConfig(const WiegandConfig& config, WiegandFormat& format);
// The reverse: writes each mapped value of the format to its place in the
// section and nothing else.
void FormatToConfig(const WiegandFormat& format, WiegandConfig& config);

} // namespace ostrel::wiegand
