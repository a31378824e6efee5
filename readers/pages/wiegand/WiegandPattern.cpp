/*
 * Turns a card format into the texts and counts the pages show, and converts between the Lunet
 * family's section and WiegandFormat. FormatBitPattern paints one letter per bit into a zeroed
 * buffer: X first, then the fixed 26-bit layout, the pass-through runs, or the fields followed by
 * parity, where later marks overwrite earlier ones. The painted letters are then grouped into
 * text. Nothing here keeps state between calls.
 */
#include "readers/pages/wiegand/WiegandPattern.h"

#include <algorithm>
#include <cstring>

#include "devices/wiegand/WiegandLayout.h"

namespace ostrel::readers::wiegand {
namespace {

// The working text: one character per bit, room for 256.
constexpr int kWorkingBits = 256;
constexpr int kShownBits = kWiegandMaxBits;

// Writes `letter` over [start, start + count) inside the working text; the
// number of bits written.
int Mark(char (&bits)[kWorkingBits], uint32_t start, uint32_t count, char letter)
{
    int marked = 0;
    // Summed in 64 bits: a start of 10 with a count of 4294967295 marks up to bit 255, where a
    // 32-bit sum would wrap to 9 and mark nothing.
    const uint64_t end = static_cast<uint64_t>(start) + count;
    for (uint64_t bit = start; bit < end && bit < kWorkingBits; ++bit, ++marked)
        bits[bit] = letter;
    return marked;
}

} // namespace

BitPattern FormatBitPattern(const WiegandFormat& format)
{
    BitPattern pattern;
    char bits[kWorkingBits] = {};
    pattern.nTotalBits = static_cast<int>(std::min<uint32_t>(format.nTotalBits, kShownBits));
    std::fill(bits, bits + pattern.nTotalBits, 'X');
    switch (format.nFormatType) {
    case WIEGAND_FORMAT_26BIT: {
        constexpr char k26Bit[] = "EAAAAAAAAIIIIIIIIIIIIIIIIO";
        std::memcpy(bits, k26Bit, sizeof k26Bit - 1);
        pattern.nIdBits = 16;
        break;
    }
    case WIEGAND_FORMAT_PASS_THROUGH: {
        const int runs = static_cast<int>(std::min<uint32_t>(format.nFieldCount, kWiegandMaxRuns));
        for (int j = 0; j < runs; ++j) {
            const WiegandField run = GetWiegandRun(format, j);
            pattern.nIdBits += Mark(bits, run.nStartBit, run.nBitCount, 'I');
        }
        break;
    }
    default: {
        pattern.nFieldCount = static_cast<int>(std::min<uint32_t>(format.nFieldCount, kWiegandMaxFields));
        int letter = 0;
        for (int i = 0; i < pattern.nFieldCount; ++i) {
            const WiegandField& field = format.aField[i];
            char shown;
            // The ID mask is tested first, so a field in both masks counts as ID alone.
            if (format.nIdFieldMask & (1u << i)) {
                shown = 'I';
                pattern.nIdBits += Mark(bits, field.nStartBit, field.nBitCount, shown);
                continue;
            }
            if (format.nIdFieldMask & (1u << (i + kWiegandCustomIdShift))) {
                shown = 'C';
                pattern.nCustomIdBits += Mark(bits, field.nStartBit, field.nBitCount, shown);
                continue;
            }
            if ('A' + letter == 'I')
                ++letter;
            shown = static_cast<char>('A' + letter++);
            Mark(bits, field.nStartBit, field.nBitCount, shown);
        }
        // Parity goes on after the fields and replaces a field's letter at its position; the bit
        // counts are not lowered for it.
        const int parities = static_cast<int>(std::min<uint32_t>(format.nParityCount, kWiegandMaxParity));
        for (int k = 0; k < parities; ++k) {
            const WiegandParity& parity = format.aParity[k];
            if (parity.nParityType == WIEGAND_PARITY_EVEN)
                Mark(bits, parity.nPosition, 1, 'E');
            else if (parity.nParityType == WIEGAND_PARITY_ODD)
                Mark(bits, parity.nPosition, 1, 'O');
        }
        break;
    }
    }
    // The first 64 characters, up to the first empty one.
    for (int i = 0; i < kShownBits && bits[i] != '\0'; ++i) {
        // The spaces add up: one after 4 bits, two after 8. The 26-bit layout starts EAAA AAAA,
        // then two spaces, then AIII.
        pattern.text += bits[i];
        const int shown = i + 1;
        if (shown % 4 == 0)
            pattern.text += ' ';
        if (shown % 8 == 0)
            pattern.text += ' ';
        if (shown % 32 == 0)
            pattern.text += "\r\n";
    }
    return pattern;
}

const char* FormatTypeName(uint32_t type)
{
    switch (type) {
    case WIEGAND_FORMAT_26BIT: return "26 bit Standard";
    case WIEGAND_FORMAT_PASS_THROUGH: return "Pass Through";
    case WIEGAND_FORMAT_CUSTOM: return "Custom Format";
    default: return "";
    }
}

std::string FacilityCodeText(const WiegandFormat& format)
{
    // A 26-bit format whose first alternative value is 123 gives "123"; zero counts as no facility
    // code.
    if (format.nFormatType == WIEGAND_FORMAT_26BIT && format.aAltValue[0] != 0)
        return std::to_string(format.aAltValue[0]);
    return "Disable";
}

void CarryRemainingAltValues(const WiegandConfig& config, WiegandFormat& format)
{
    for (int i = kWiegandConfigAltValues; i < kWiegandMaxFields; ++i)
        format.aAltValue[i] = config.aAltValue[i];
}

void FormatFromLunetSection(const WiegandConfig& config, WiegandFormat& format)
{
    // Clearing first leaves nothing of the caller's old format. The carry comes last, so the
    // values from kWiegandConfigAltValues on are the section's, whatever the conversion put there.
    format = WiegandFormat{};
    ostrel::wiegand::FormatFromConfig(config, format);
    CarryRemainingAltValues(config, format);
}

void FormatToLunetSection(const WiegandFormat& format, WiegandConfig& config)
{
    ostrel::wiegand::FormatToConfig(format, config);
    for (int i = kWiegandConfigAltValues; i < kWiegandMaxFields; ++i)
        config.aAltValue[i] = format.aAltValue[i];
}

} // namespace ostrel::readers::wiegand
