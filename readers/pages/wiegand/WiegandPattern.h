#pragma once

// What the Wiegand pages show of a card format, without their windows: the
// bit pattern (one letter per bit, in groups of four and eight, 32 bits a
// line), the bit counts, the format's name and facility code text; the
// timing limits the pages accept; and the Lunet family's section to and from
// the wizard's record.

#include <cstdint>
#include <string>

#include "app/records/WiegandFormat.h"

namespace ostrel::readers::wiegand {

struct BitPattern {
    // I user ID, C custom ID, E and O parity, A, B, ... the other fields in
    // field order (I left out), X bits no field covers; a blank after every
    // fourth letter, a second after every eighth, "\r\n" after the 32nd.
    std::string text;
    int nFieldCount = 0; // custom formats: the fields (the field list's rows)
    int nIdBits = 0;
    int nCustomIdBits = 0;
    int nTotalBits = 0;
};

// The pattern of a format. A record past its limits (more than 64 bits,
// fields or parity bits out of the frame) is drawn only as far as 64 bits.
BitPattern FormatBitPattern(const WiegandFormat& format);

// "26 bit Standard", "Pass Through", "Custom Format"; empty for another type.
const char* FormatTypeName(uint32_t type);
// The facility code of a 26-bit standard format in decimal, else "Disable".
std::string FacilityCodeText(const WiegandFormat& format);

// The timing the readers accept, in microseconds.
constexpr int kPulseWidthMin = 20;
constexpr int kPulseWidthMax = 100;
constexpr int kPulseIntervalMin = 200;
constexpr int kPulseIntervalMax = 20000;
constexpr bool PulseWidthInRange(long value)
{
    return value >= kPulseWidthMin && value <= kPulseWidthMax;
}
constexpr bool PulseIntervalInRange(long value)
{
    return value >= kPulseIntervalMin && value <= kPulseIntervalMax;
}
inline constexpr char kPulseWidthRange[] = "Enter a integer between 20 to 100.";
inline constexpr char kPulseIntervalRange[] = "Enter a integer between 200 to 20000.";

// The Lunet family's section as the wizard's record and back, every
// alternative value included: the wizard's own loading carries the first
// three, these carry the rest.
void CarryRemainingAltValues(const WiegandConfig& config, WiegandFormat& format);
void FormatFromLunetSection(const WiegandConfig& config, WiegandFormat& format);
void FormatToLunetSection(const WiegandFormat& format, WiegandConfig& config);

} // namespace ostrel::readers::wiegand
