// Fuzz target: a template card as a reader hands it to the card dialogs. The
// input is the card layout (28 bytes), a flag byte (bit 0: ISO templates),
// the card header (92 bytes) and the template bytes the reader filled, passed
// with exactly their length, so reading past them is caught here.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "users/cards/CardImage.h"

using namespace ostrel::cards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kPrefix = sizeof(MifareLayout) + 1 + sizeof(SmartCardHeader);
    if (size < kPrefix)
        return 0;
    MifareLayout layout{};
    std::memcpy(&layout, data, sizeof layout);
    const int isoFlag = data[sizeof layout] & 1;
    SmartCardHeader header{};
    std::memcpy(&header, data + sizeof layout + 1, sizeof header);
    const std::vector<uint8_t> templates(data + kPrefix, data + size);

    CardTemplateSlots slots{};
    TakeCardTemplates(layout, header, templates.data(), static_cast<int>(templates.size()), isoFlag, slots);
    (void)CardSecurityText(header.bySecurityLevel);
    (void)CardNameText(header.szName);
    (void)FromDesktopHeader(ToDesktopHeader(header));

    // What was taken goes back on a card of the same layout.
    uint8_t buffer[kCardTemplateBufferBytes];
    PrepareCardTemplates(layout, isoFlag, slots, header, buffer);
    return 0;
}
