/*
 * Turns a Wiegand record into a bit-by-bit layout and uses it to describe or build frames.
 * ExpandFormat picks the expansion by format type and yields a kind for the bits, a field index
 * for plain fields and a list of parity bits with their masks; FormatLetters and EncodeFrame both
 * start from it. In a custom format fields are placed before parity, and a bit once taken is not
 * given away again. FormatFromConfig and FormatToConfig stand apart and carry the format's values
 * between the record and a reader's section.
 */
#include "devices/wiegand/WiegandLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace ostrel::wiegand {
namespace {

// Field count, mask or runs, fields and parity entries: one block in both records.
constexpr size_t kFormatBlockOffset = offsetof(WiegandFormat, nFieldCount);

int ClampedTotal(const WiegandFormat& format)
{
    return static_cast<int>(std::min<uint32_t>(format.nTotalBits, kWiegandMaxBits));
}

// Byte 0 holds bits 0 to 7, lowest first, so mask[1] = 4 gives bit 10. Shifting byte by byte makes
// the result independent of the machine's byte order.
uint64_t MaskBits(const uint8_t (&mask)[8])
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(mask[i]) << (8 * i);
    return bits;
}

// Marks the bits of [start, start + count) below the total, first come first served.
template <class Mark>
void ForEachBitOf(const WiegandField& run, int total, Mark mark)
{
    // With start 10 and count 4294967295 a 32-bit end would wrap to 9 and mark nothing; in 64 bits
    // the run goes on to the total.
    const uint64_t end = static_cast<uint64_t>(run.nStartBit) + run.nBitCount;
    for (uint64_t bit = run.nStartBit; bit < end && bit < static_cast<uint64_t>(total); ++bit)
        mark(static_cast<int>(bit));
}

// The record's own total, fields and parity entries are not consulted, since the standard fixes
// them. The facility bits count as field 0, so EncodeFrame fills them from aAltValue[0].
void Expand26Bit(WiegandLayout& layout)
{
    layout.nTotalBits = k26BitTotal;
    layout.kind[0] = BitKind::EvenParity;
    for (int bit = k26BitFacilityFirst; bit <= k26BitFacilityLast; ++bit) {
        layout.kind[bit] = BitKind::Field;
        layout.field[bit] = 0;
    }
    for (int bit = k26BitIdFirst; bit <= k26BitIdLast; ++bit)
        layout.kind[bit] = BitKind::UserId;
    layout.kind[k26BitOddPosition] = BitKind::OddParity;
    layout.parity = {{0, false, k26BitEvenMask}, {k26BitOddPosition, true, k26BitOddMask}};
}

void ExpandPassThrough(const WiegandFormat& format, WiegandLayout& layout)
{
    const int runs = static_cast<int>(std::min<uint32_t>(format.nFieldCount, kWiegandMaxRuns));
    for (int i = 0; i < runs; ++i)
        ForEachBitOf(GetWiegandRun(format, i), layout.nTotalBits, [&](int bit) { layout.kind[bit] = BitKind::UserId; });
}

void ExpandCustom(const WiegandFormat& format, WiegandLayout& layout)
{
    bool taken[kWiegandMaxBits] = {};
    const int fields = static_cast<int>(std::min<uint32_t>(format.nFieldCount, kWiegandMaxFields));
    for (int i = 0; i < fields; ++i) {
        BitKind kind = BitKind::Field;
        if (format.nIdFieldMask & (1u << i))
            kind = BitKind::UserId;
        else if (format.nIdFieldMask & (1u << (i + kWiegandCustomIdShift)))
            kind = BitKind::CustomId;
        ForEachBitOf(format.aField[i], layout.nTotalBits, [&](int bit) {
            // The earlier field keeps a bit that two fields claim: with {0, 8} and {4, 8} the
            // second gets only bits 8 to 11.
            if (taken[bit])
                return;
            taken[bit] = true;
            layout.kind[bit] = kind;
            layout.field[bit] = kind == BitKind::Field ? static_cast<int8_t>(i) : -1;
        });
    }
    const int parities = static_cast<int>(std::min<uint32_t>(format.nParityCount, kWiegandMaxParity));
    for (int k = 0; k < parities; ++k) {
        const WiegandParity& entry = format.aParity[k];
        if (entry.nParityType > WIEGAND_PARITY_ODD || entry.nPosition >= static_cast<uint32_t>(layout.nTotalBits))
            continue;
        const int position = static_cast<int>(entry.nPosition);
        // Fields were placed first, so a parity entry that points into one is dropped, as is a
        // second entry for the same position.
        if (taken[position])
            continue;
        taken[position] = true;
        const bool odd = entry.nParityType == WIEGAND_PARITY_ODD;
        layout.kind[position] = odd ? BitKind::OddParity : BitKind::EvenParity;
        // With its own position in the mask a parity bit would depend on itself, so that bit is
        // removed.
        layout.parity.push_back({position, odd, MaskBits(entry.bMask) & ~(1ull << position)});
    }
}

// Spreads `value` over the given bits, its least significant bit on the last.
void Spread(std::string& frame, const std::vector<int>& bits, uint64_t value)
{
    // Filling from the end right-aligns the value: 5 over four bits gives 0101, and 21 gives the
    // same because its higher bits are dropped.
    for (size_t i = bits.size(); i-- > 0;) {
        frame[bits[i]] = (value & 1) ? '1' : '0';
        value >>= 1;
    }
}

} // namespace

WiegandLayout ExpandFormat(const WiegandFormat& format)
{
    WiegandLayout layout;
    // 0 is a valid field index, so -1 has to mark the bits outside plain fields.
    std::fill(std::begin(layout.field), std::end(layout.field), -1);
    switch (format.nFormatType) {
    case WIEGAND_FORMAT_26BIT:
        Expand26Bit(layout);
        break;
    case WIEGAND_FORMAT_PASS_THROUGH:
        layout.nTotalBits = ClampedTotal(format);
        ExpandPassThrough(format, layout);
        break;
    case WIEGAND_FORMAT_CUSTOM:
        layout.nTotalBits = ClampedTotal(format);
        ExpandCustom(format, layout);
        break;
    default:
        break;
    }
    return layout;
}

std::string FormatLetters(const WiegandFormat& format)
{
    const WiegandLayout layout = ExpandFormat(format);
    // The other fields take letters in field order, I left out.
    char letterOf[kWiegandMaxFields] = {};
    char next = 'A';
    // Only plain fields that own at least one bit get a letter: if these are fields 1 and 3, they
    // become A and B.
    for (int i = 0; i < kWiegandMaxFields; ++i) {
        bool used = false;
        for (int bit = 0; bit < layout.nTotalBits && !used; ++bit)
            used = layout.field[bit] == i;
        if (!used)
            continue;
        if (next == 'I')
            ++next;
        letterOf[i] = next++;
    }
    std::string letters;
    for (int bit = 0; bit < layout.nTotalBits; ++bit) {
        switch (layout.kind[bit]) {
        case BitKind::UserId: letters += 'I'; break;
        case BitKind::CustomId: letters += 'C'; break;
        case BitKind::EvenParity: letters += 'E'; break;
        case BitKind::OddParity: letters += 'O'; break;
        case BitKind::Field: letters += letterOf[layout.field[bit]]; break;
        case BitKind::None: letters += 'X'; break;
        }
    }
    return letters;
}

std::string EncodeFrame(const WiegandFormat& format, uint64_t userId, uint64_t customId)
{
    const WiegandLayout layout = ExpandFormat(format);
    std::string frame(layout.nTotalBits, '0');
    std::vector<int> userBits, customBits, fieldBits[kWiegandMaxFields];
    for (int bit = 0; bit < layout.nTotalBits; ++bit) {
        if (layout.kind[bit] == BitKind::UserId)
            userBits.push_back(bit);
        else if (layout.kind[bit] == BitKind::CustomId)
            customBits.push_back(bit);
        else if (layout.kind[bit] == BitKind::Field)
            fieldBits[layout.field[bit]].push_back(bit);
    }
    Spread(frame, userBits, userId);
    Spread(frame, customBits, customId);
    for (int i = 0; i < kWiegandMaxFields; ++i)
        Spread(frame, fieldBits[i], format.aAltValue[i]);
    // Parity comes last because it counts the finished data bits. Entries are worked through in
    // order, so one that covers an earlier parity bit counts its final value. With three ones
    // covered, even parity sets the bit and odd parity leaves it 0.
    for (const LayoutParity& parity : layout.parity) {
        int ones = 0;
        for (int bit = 0; bit < layout.nTotalBits; ++bit)
            if ((parity.nMask >> bit) & 1)
                ones += frame[bit] == '1';
        // Even parity makes the count of ones with the parity bit even, odd parity odd.
        const bool set = parity.bOdd ? (ones % 2 == 0) : (ones % 2 == 1);
        frame[parity.nPosition] = set ? '1' : '0';
    }
    return frame;
}

void FormatFromConfig(const WiegandConfig& config, WiegandFormat& format)
{
    format.nPulseWidth = config.nPulseWidth;
    format.nPulseInterval = config.nPulseInterval;
    format.bUseFailCode = config.bUseFailCode;
    format.nFailCode = config.nFailCode;
    format.nFormatType = config.nFormatType;
    format.nTotalBits = config.nTotalBits;
    // The block is copied as raw bytes from nFieldCount on, so the section must hold the same
    // members in the same order as the record.
    std::memcpy(reinterpret_cast<unsigned char*>(&format) + kFormatBlockOffset, config.formatBlock,
                sizeof config.formatBlock);
    // The section has room for only the first kWiegandConfigAltValues values; this loop leaves the
    // rest of aAltValue as it was.
    for (int i = 0; i < kWiegandConfigAltValues; ++i)
        format.aAltValue[i] = config.aAltValue[i];
}

void FormatToConfig(const WiegandFormat& format, WiegandConfig& config)
{
    config.nPulseWidth = format.nPulseWidth;
    config.nPulseInterval = format.nPulseInterval;
    config.bUseFailCode = format.bUseFailCode;
    config.nFailCode = format.nFailCode;
    config.nFormatType = format.nFormatType;
    config.nTotalBits = format.nTotalBits;
    std::memcpy(config.formatBlock, reinterpret_cast<const unsigned char*>(&format) + kFormatBlockOffset,
                sizeof config.formatBlock);
    for (int i = 0; i < kWiegandConfigAltValues; ++i)
        config.aAltValue[i] = format.aAltValue[i];
}

} // namespace ostrel::wiegand
