/*
 * Converts a user's record and fingerprint templates to the header and template buffer kept on a
 * smart card, and back. For writing, BuildCardHeader fills the identity fields and
 * PrepareCardTemplates then fits the source templates to the layout's size, packs them and sets
 * the header's count and duress bytes. For reading, TakeCardTemplates uses that count to unpack
 * the buffer into the slots again. The remaining functions translate headers to and from the
 * desktop form, turn security levels into bytes and texts, and decode card numbers from raw bytes.
 */
#include "users/cards/CardImage.h"

#include <algorithm>
#include <cstring>

#include "scanner/engine/TemplateFitting.h"

namespace ostrel::cards {
namespace {

// Stored levels run from 260 to 265; their low bytes, 4 to 9, are what the card header carries.
constexpr int kFirstSecurityLevel = 260;
constexpr int kSecurityLevels = 6;

// Indexed by stored level minus 260, so the order must follow the levels.
constexpr const char* kSecurityTexts[kSecurityLevels] = {
    "Device Default", "Lowest (1/1,000)", "Low (1/10,000)", "Norma l(1/100,000)", "High  (1/1,000,000)",
    "Highest (1/10,000,000)",
};

// The leading decimal digits of a text as a number, cut to 32 bits.
uint32_t LeadingNumber(const char* text, size_t size)
{
    // Stops at the first non-digit: "12a3" gives 12, and a text without leading digits gives 0.
    uint32_t value = 0;
    for (size_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    return value;
}

// A password text as a decimal 64-bit number: 0 unless the whole text is
// digits that fit.
uint64_t DecimalPin(const char* text, size_t size)
{
    const size_t length = strnlen(text, size);
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tests before multiplying, since the product would wrap unnoticed. 18446744073709551615
        // still passes; one more gives 0.
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

// The layout's count as the console takes it: 0 to 4.
int LayoutCount(const MifareLayout& layout)
{
    return std::clamp(layout.nTemplateCount, 0, kCardTemplateSlots);
}

// Assembles the value least significant byte first, whatever the host's byte order or the
// pointer's alignment.
uint32_t Le32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

} // namespace

// Zeroes the raw bytes of the whole object, so the type must stay trivially copyable: a member
// such as std::string would be corrupted.
void CardTemplateSlots::Clear()
{
    std::memset(this, 0, sizeof *this);
}

// Only the first four bytes decide; whatever follows them is ignored.
bool IsEmptyTemplate(const uint8_t* tpl)
{
    return tpl[0] == 0 && tpl[1] == 0 && tpl[2] == 0 && tpl[3] == 0;
}

// Refits a template in place and returns its new length. The slot must hold kTemplateBytes, even
// for a smaller limit, because all of it is copied and cleared first.
int FitCardTemplate(uint8_t* slot, int limit, int isoFlag)
{
    uint8_t original[kTemplateBytes];
    std::memcpy(original, slot, sizeof original);
    std::memset(slot, 0, kTemplateBytes);
    int length = 0;
    FitTemplateToSize(slot, original, sizeof original, std::clamp(limit, 0, kTemplateBytes), &length, isoFlag);
    return length;
}

// A count above the number of slots is accepted here because LayoutCount caps it; a count of zero
// is workable too.
bool IsWorkableLayout(const MifareLayout& layout)
{
    return layout.nTemplateSize > 0 && layout.nTemplateSize <= kTemplateBytes && layout.nTemplateCount >= 0;
}

// 262 gives index 2, "Low (1/10,000)"; a level outside the range reads as "Device Default".
const char* SecurityLevelText(int storedLevel)
{
    const int index = storedLevel - kFirstSecurityLevel;
    return kSecurityTexts[index >= 0 && index < kSecurityLevels ? index : 0];
}

uint8_t CardSecurityByte(int storedLevel)
{
    return static_cast<uint8_t>(storedLevel & 0xFF);
}

// Accepts two numberings: 4 to 9 as CardSecurityByte writes them, and 0 to 3 as direct indexes.
// Both 6 and 2 give "Low (1/10,000)"; 10 and above give an empty text.
const char* CardSecurityText(uint8_t securityByte)
{
    constexpr int kFirstWritten = kFirstSecurityLevel & 0xFF; // 4
    if (securityByte >= kFirstWritten && securityByte < kFirstWritten + kSecurityLevels)
        return kSecurityTexts[securityByte - kFirstWritten];
    return securityByte < kFirstWritten ? kSecurityTexts[securityByte] : "";
}

// Leaves the serial, format, template count and duress bytes untouched; PrepareCardTemplates sets
// the last two.
void BuildCardHeader(const UserBasicInfo& stored, int securityLevel, bool bypass, SmartCardHeader& header)
{
    header.nUserID = LeadingNumber(stored.szUserID, sizeof stored.szUserID);
    std::memset(header.szName, 0, sizeof header.szName);
    const size_t nameLength = strnlen(stored.szName, sizeof stored.szName);
    // szName[cut] is the first byte dropped. If it continues a character, the cut moves back to
    // that character's lead byte: with 16 bytes of room, a three-byte character starting at 15
    // moves the cut to 15.
    size_t cut = std::min(nameLength, sizeof header.szName);
    // Never half a character: a cut inside a UTF-8 sequence ends before it.
    if (cut < nameLength)
        while (cut > 0 && (static_cast<unsigned char>(stored.szName[cut]) & 0xC0) == 0x80)
            --cut;
    std::memcpy(header.szName, stored.szName, cut);
    header.nPIN = DecimalPin(stored.szPassword, sizeof stored.szPassword);
    header.byAdmin = stored.nLevel == USER_LEVEL_ADMIN ? 1 : 0;
    header.bySecurityLevel = CardSecurityByte(securityLevel);
    header.byBypass = bypass ? 1 : 0;
    std::memset(header.byAccessGroup, 0, sizeof header.byAccessGroup);
    header.nStartTime = static_cast<uint32_t>(stored.nStartTime);
    header.nExpiryTime = static_cast<uint32_t>(stored.nExpiryTime);
}

// A name that fills the field has no terminator, so the length is bounded by the array.
std::string CardNameText(const char (&name)[16])
{
    return std::string(name, strnlen(name, sizeof name));
}

// Returns the number of templates packed, or -1 for an unworkable layout or a failed fit; the
// header's count is then 0, though the buffer may be partly filled.
int PrepareCardTemplates(const MifareLayout& layout, int isoFlag, CardTemplateSlots& slots, SmartCardHeader& header,
                         uint8_t (&buffer)[kCardTemplateBufferBytes])
{
    std::memset(buffer, 0, sizeof buffer);
    std::memset(slots.fitted, 0, sizeof slots.fitted);
    std::memset(header.byDuress, 0, sizeof header.byDuress);
    header.byTemplateCount = 0;
    if (!IsWorkableLayout(layout))
        return -1;
    const int size = layout.nTemplateSize;
    int count = 0;
    for (int slot = 0; slot < LayoutCount(layout); ++slot) {
        if (IsEmptyTemplate(slots.source[slot]))
            continue;
        std::memcpy(slots.fitted[slot], slots.source[slot], kTemplateBytes);
        if (FitCardTemplate(slots.fitted[slot], size, isoFlag) <= 0)
            return -1;
        // Packed without gaps: with slots 0 and 2 used and a size of 384, the templates land at
        // offsets 0 and 384, with duress bytes 0 and 1. The fitted copies keep their original
        // slots.
        std::memcpy(buffer + count * size, slots.fitted[slot], static_cast<size_t>(size));
        header.byDuress[count] = slots.duress[slot] ? 1 : 0;
        ++count;
    }
    header.byTemplateCount = static_cast<uint8_t>(count);
    return count;
}

int TakeCardTemplates(const MifareLayout& layout, const SmartCardHeader& header, const uint8_t* buffer, int length,
                      int isoFlag, CardTemplateSlots& slots)
{
    slots.Clear();
    const int count = std::min<int>(header.byTemplateCount, kCardTemplateSlots);
    // Precedes the layout check, so a card without templates reads as 0 under any layout.
    if (count == 0)
        return 0;
    const int size = layout.nTemplateSize;
    // The layout is tested before the product, so size is positive there; two templates of 384
    // bytes need a length of at least 768.
    if (!IsWorkableLayout(layout) || !buffer || length < 0 || length > kCardTemplateBufferBytes ||
        count * size > length)
        return kCardDataMismatch;
    for (int i = 0; i < count; ++i) {
        std::memcpy(slots.fitted[i], buffer + i * size, static_cast<size_t>(size));
        FitCardTemplate(slots.fitted[i], kTemplateBytes, isoFlag);
        // The source gets the expanded template too, so the slots can go straight back through
        // PrepareCardTemplates.
        std::memcpy(slots.source[i], slots.fitted[i], kTemplateBytes);
        slots.duress[i] = header.byDuress[i] ? 1 : 0;
    }
    return count;
}

CardHeaderInfo ToDesktopHeader(const SmartCardHeader& header)
{
    CardHeaderInfo desktop{};
    desktop.nCardSerial = header.nSerial;
    desktop.nUserID = header.nUserID;
    desktop.byVersion = header.byFormat;
    desktop.byTemplateCount = header.byTemplateCount;
    desktop.byAdmin = header.byAdmin;
    desktop.bySecurityLevel = header.bySecurityLevel;
    std::memcpy(desktop.byDuress, header.byDuress, sizeof desktop.byDuress);
    desktop.byBypass = header.byBypass;
    std::memcpy(desktop.byAccessGroup, header.byAccessGroup, sizeof desktop.byAccessGroup);
    std::memcpy(desktop.szName, header.szName, sizeof desktop.szName);
    // A PIN above the signed maximum turns negative here; the cast in FromDesktopHeader restores
    // it.
    desktop.nPassword = static_cast<int64_t>(header.nPIN);
    desktop.nStartTime = header.nStartTime;
    desktop.nExpireTime = header.nExpiryTime;
    return desktop;
}

// Mirrors ToDesktopHeader field by field; a field added to one must be added to the other or it is
// lost on the round trip.
SmartCardHeader FromDesktopHeader(const CardHeaderInfo& desktop)
{
    SmartCardHeader header{};
    header.nSerial = desktop.nCardSerial;
    header.nUserID = desktop.nUserID;
    header.byFormat = desktop.byVersion;
    header.byTemplateCount = desktop.byTemplateCount;
    header.byAdmin = desktop.byAdmin;
    header.bySecurityLevel = desktop.bySecurityLevel;
    std::memcpy(header.byDuress, desktop.byDuress, sizeof header.byDuress);
    header.byBypass = desktop.byBypass;
    std::memcpy(header.byAccessGroup, desktop.byAccessGroup, sizeof header.byAccessGroup);
    std::memcpy(header.szName, desktop.szName, sizeof header.szName);
    header.nPIN = static_cast<uint64_t>(desktop.nPassword);
    header.nStartTime = desktop.nStartTime;
    header.nExpiryTime = desktop.nExpireTime;
    return header;
}

// Skips byte 0, takes the card value from bytes 1 to 4 and a 24-bit custom number from bytes 5 to
// 7. Custom bytes 01 02 03 show as 0x030201 and give the value 0x03020100.
DetectedCardNumber DecodeDetectedCard(const uint8_t (&ident)[8])
{
    DetectedCardNumber number{};
    number.nCardValue = Le32(ident + 1);
    number.nShownCustom = static_cast<uint32_t>(ident[5]) | static_cast<uint32_t>(ident[6]) << 8 |
                          static_cast<uint32_t>(ident[7]) << 16;
    number.nCustomValue = number.nShownCustom << 8;
    return number;
}

// The number starts at byte 0 here, not at byte 1 as in DecodeDetectedCard; the last four bytes
// are ignored.
uint32_t DecodeSelectedCard(const uint8_t (&serial)[8])
{
    return Le32(serial);
}

} // namespace ostrel::cards
