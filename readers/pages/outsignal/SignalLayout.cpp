// The slot layouts of the output-signal section and the lists of the page.

#include <cstring>
#include <limits>

#include "app/records/DeviceListItem.h"
#include "app/records/ReaderSections.h"
#include "readers/pages/outsignal/OutputSignal.h"

namespace ostrel::readers::outsignal {
namespace {

// The values are slot numbers as well as codes, so they must stay below the slot count of each
// layout that uses the table; the highest is 22, against 48 and 50 slots. Codes in the gaps have
// slots too, but the page cannot select them and leaves them unchanged.
constexpr ChoiceEntry kEvents[] = {
    {0, "STATUS_NORMAL"}, {1, "STATUS_LOCKED"},  {2, "STATUS_TAMPER_ON"}, {3, "STATUS_RTC_ERROR"},
    {4, "STATUS_WAITING_INPUT"}, {12, "SCAN_FINGER"}, {13, "SCAN_CARD"}, {16, "AUTH_SUCCESS"},
    {17, "AUTH_FAIL"}, {18, "AUTH_DURESS"}, {22, "ADMIN_AUTH_SUCCESS"},
};
// The card readers (Wenlo, Yarrow) scan no finger and know no duress.
constexpr ChoiceEntry kCardReaderEvents[] = {
    {0, "STATUS_NORMAL"}, {1, "STATUS_LOCKED"}, {2, "STATUS_TAMPER_ON"}, {3, "STATUS_RTC_ERROR"},
    {4, "STATUS_WAITING_INPUT"}, {13, "SCAN_CARD"}, {16, "AUTH_SUCCESS"}, {17, "AUTH_FAIL"},
    {22, "ADMIN_AUTH_SUCCESS"},
};

// The value is what goes into a step's word, so "None" is stored as -1 and not as 0, which is RED.
constexpr ChoiceEntry kColours[] = {
    {-1, "None"}, {0, "RED"}, {1, "YELLOW"}, {2, "GREEN"}, {3, "CYAN"}, {4, "BLUE"}, {5, "MAGENTA"}, {6, "WHITE"},
};

constexpr ChoiceEntry kTones[] = {{-1, "None"}, {2093, "Low"}, {2637, "Middle"}, {3136, "High"}};

// Orvex family: 48 slots of 28 bytes; the Selka: 50 slots of 32 bytes, whose
// bytes 4-7 belong to the reader.
constexpr SignalLayout kOrvexFamily{DeviceInfo::kDisplaySize, 28, 48, 16, 1360, 4, 16, kEvents};
// Same numbers as the Orvex family; only the offered events differ.
constexpr SignalLayout kCardReaders{DeviceInfo::kDisplaySize, 28, 48, 16, 1360, 4, 16, kCardReaderEvents};
// The parts meet without a gap: three step words from 8 end at 20, and six durations from there
// end at 32, the slot size. The LED slots end at 16 + 50 * 32 = 1616, where the buzzer slots
// start.
constexpr SignalLayout kSelka{DeviceInfoSLK::kDisplaySize, 32, 50, 16, 1616, 8, 20, kEvents};

// Checks that the LED slots end before the buzzer slots, these within the section, and a slot's
// parts within the slot. ReadSlot and WriteSlot check only the event code, so a wrong table row
// has to fail here, at compile time.
constexpr bool Fits(const SignalLayout& layout)
{
    return layout.nLedBase + layout.nSlotCount * layout.nSlotSize <= layout.nBuzzerBase &&
           layout.nBuzzerBase + layout.nSlotCount * layout.nSlotSize <= layout.nBlockSize &&
           layout.nStepsOffset + kSteps * 4 <= layout.nDurationOffset &&
           layout.nDurationOffset + kDurations * 2 <= layout.nSlotSize;
}
static_assert(Fits(kOrvexFamily) && Fits(kCardReaders) && Fits(kSelka));

} // namespace

// The layouts have static storage, so a caller may keep the pointer or a reference for good.
const SignalLayout* LayoutOf(uint32_t model)
{
    switch (model) {
    case MODEL_ORVEX:
    case MODEL_RUNDO: return &kOrvexFamily;
    case MODEL_WENLO:
    case MODEL_YARROW: return &kCardReaders;
    case MODEL_SELKA: return &kSelka;
    default: return nullptr;
    }
}

// In the Orvex layout, event 17 has its LED slot at 16 + 17 * 28 = 492 and its buzzer slot at 1360
// + 476 = 1836. Event 48 would run past the LED slots and gets nothing, as does the -1 of an empty
// selection.
std::optional<size_t> SlotOffset(const SignalLayout& layout, SignalKind kind, int event)
{
    if (event < 0 || static_cast<size_t>(event) >= layout.nSlotCount)
        return std::nullopt;
    const size_t base = kind == kSignalLed ? layout.nLedBase : layout.nBuzzerBase;
    return base + static_cast<size_t>(event) * layout.nSlotSize;
}

// The block must be non-null and as long as the layout's section. The fields are copied as bytes,
// so they need no alignment and are taken in the machine's byte order. On a refusal the slot is
// left untouched.
bool ReadSlot(const SignalLayout& layout, const uint8_t* block, SignalKind kind, int event, SignalSlot& slot)
{
    const std::optional<size_t> offset = SlotOffset(layout, kind, event);
    if (!offset)
        return false;
    const uint8_t* at = block + *offset;
    std::memcpy(&slot.nCount, at, sizeof slot.nCount);
    std::memcpy(slot.steps.data(), at + layout.nStepsOffset, sizeof slot.steps);
    std::memcpy(slot.durations.data(), at + layout.nDurationOffset, sizeof slot.durations);
    return true;
}

// Writes only the count, the steps and the durations, so the Selka's bytes 4-7 survive.
bool WriteSlot(const SignalLayout& layout, uint8_t* block, SignalKind kind, int event, const SignalSlot& slot)
{
    const std::optional<size_t> offset = SlotOffset(layout, kind, event);
    if (!offset)
        return false;
    uint8_t* at = block + *offset;
    std::memcpy(at, &slot.nCount, sizeof slot.nCount);
    std::memcpy(at + layout.nStepsOffset, slot.steps.data(), sizeof slot.steps);
    std::memcpy(at + layout.nDurationOffset, slot.durations.data(), sizeof slot.durations);
    return true;
}

std::span<const ChoiceEntry> ColourRows()
{
    return kColours;
}

std::span<const ChoiceEntry> ToneRows()
{
    return kTones;
}

int32_t ToneWord(int32_t tone, bool fadeOut)
{
    return fadeOut ? (tone | kFadeOutBit) : tone;
}

bool FadeOutOf(int32_t word)
{
    return (word & kFadeOutBit) != 0;
}

// Masking both sides ignores "Fade Out" and also lets "None" be found: -1 becomes 0xFFFFFF whether
// or not bit 24 was cleared.
int ToneRow(int32_t word)
{
    for (size_t row = 0; row < std::size(kTones); ++row)
        if ((kTones[row].nValue & kToneMask) == (word & kToneMask))
            return static_cast<int>(row);
    return -1;
}

// Both limits are accepted. Without the check, 40000 would be stored as -25536.
std::optional<int16_t> FitDuration(int value)
{
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return static_cast<int16_t>(value);
}

} // namespace ostrel::readers::outsignal
