// The output-signal section of the first generation out of the factory: every
// event slot unused (count -1, no colour, no tone) but those of the events the
// reader signals, with a short sequence each.

#include <cstring>

#include "platform/managers/sim/ReaderModels.h"

namespace ostrel::sim {
namespace {

// Byte layout of one model family's section: a table of LED slots at ledBase, then one of buzzer
// slots at buzzerBase. The steps and durations fields are offsets within a slot.
struct SlotPlace {
    size_t slotSize, slotCount, ledBase, buzzerBase, steps, durations;
};
// The buzzer table starts where the LED table ends: 16 + 48 * 28 = 1360 here, and 16 + 50 * 32 =
// 1616 below.
constexpr SlotPlace kOrvexFamily{28, 48, 16, 1360, 4, 16};
constexpr SlotPlace kSelka{32, 50, 16, 1616, 8, 20};

// Unused steps need this value because 0 is already a colour, kRed.
constexpr int32_t kNone = -1;
enum Colour : int32_t { kRed = 0, kYellow, kGreen, kCyan, kBlue, kMagenta, kWhite };
enum Tone : int32_t { kLow = 2093, kMiddle = 2637, kHigh = 3136 };

// Step i is on for durations[i] and off for durations[i + 3]: {100, 100, 0, 50, 0, 0} is 100 on,
// 50 off, 100 on.
struct Sequence {
    int32_t count;
    int32_t steps[3];
    int16_t durations[6]; // on times of the three steps, then their off times
};

// The event number is the slot index in both tables. FillSignals does not check it, so it must
// stay below the smaller slotCount, 48.
struct EventSignal {
    int event;
    Sequence led, buzzer;
};

constexpr Sequence kUnused{-1, {kNone, kNone, kNone}, {}};

constexpr EventSignal kSignals[] = {
    {0, {0, {kBlue, kNone, kNone}, {500, 0, 0, 500, 0, 0}}, kUnused},                       // normal
    {1, {0, {kRed, kNone, kNone}, {500, 0, 0, 500, 0, 0}}, kUnused},                        // locked
    {2, {0, {kRed, kNone, kNone}, {200, 0, 0, 200, 0, 0}}, {0, {kHigh, kNone, kNone}, {200, 0, 0, 200, 0, 0}}},
    {3, {0, {kMagenta, kNone, kNone}, {500, 0, 0, 500, 0, 0}}, kUnused},                    // clock error
    {4, {0, {kYellow, kNone, kNone}, {300, 0, 0, 300, 0, 0}}, kUnused},                     // waiting for input
    {12, {1, {kCyan, kNone, kNone}, {200, 0, 0, 0, 0, 0}}, {1, {kMiddle, kNone, kNone}, {100, 0, 0, 0, 0, 0}}},
    {13, {1, {kCyan, kNone, kNone}, {200, 0, 0, 0, 0, 0}}, {1, {kMiddle, kNone, kNone}, {100, 0, 0, 0, 0, 0}}},
    {16, {1, {kGreen, kNone, kNone}, {1000, 0, 0, 0, 0, 0}}, {1, {kHigh, kHigh, kNone}, {100, 100, 0, 50, 0, 0}}},
    {17, {1, {kRed, kNone, kNone}, {1000, 0, 0, 0, 0, 0}}, {1, {kLow, kNone, kNone}, {500, 0, 0, 0, 0, 0}}},
    {18, {1, {kGreen, kNone, kNone}, {1000, 0, 0, 0, 0, 0}}, kUnused},                      // duress: silent
    {22, {1, {kWhite, kNone, kNone}, {1000, 0, 0, 0, 0, 0}}, {1, {kHigh, kMiddle, kNone}, {100, 100, 0, 50, 0, 0}}},
};

// Writes 4 + 12 + 12 bytes. These fill an Orvex slot, while in a Selka slot bytes 4 to 7 keep what
// the buffer held. Copying bytes avoids any demand on the buffer's alignment.
void PutSequence(uint8_t* slot, const SlotPlace& place, const Sequence& sequence)
{
    std::memcpy(slot, &sequence.count, sizeof sequence.count);
    std::memcpy(slot + place.steps, sequence.steps, sizeof sequence.steps);
    std::memcpy(slot + place.durations, sequence.durations, sizeof sequence.durations);
}

// Marks every slot unused first and then overwrites the listed ones; the other order would wipe
// the signals.
void FillSignals(uint8_t* data, const SlotPlace& place)
{
    for (size_t event = 0; event < place.slotCount; ++event) {
        PutSequence(data + place.ledBase + event * place.slotSize, place, kUnused);
        PutSequence(data + place.buzzerBase + event * place.slotSize, place, kUnused);
    }
    for (const EventSignal& signal : kSignals) {
        const size_t event = static_cast<size_t>(signal.event);
        // For event 16 on the Selka the LED slot is at 16 + 16 * 32 = 528 and the buzzer slot at
        // 1616 + 512 = 2128.
        PutSequence(data + place.ledBase + event * place.slotSize, place, signal.led);
        PutSequence(data + place.buzzerBase + event * place.slotSize, place, signal.buzzer);
    }
}

} // namespace

// The buffer needs at least 1360 + 48 * 28 = 2704 bytes; the first 16 are left as they are.
void OrvexSignalDefaults(uint8_t* data)
{
    FillSignals(data, kOrvexFamily);
}

// The buffer needs at least 1616 + 50 * 32 = 3216 bytes.
void SelkaSignalDefaults(uint8_t* data)
{
    FillSignals(data, kSelka);
}

} // namespace ostrel::sim
