// The operation-mode records out of the factory. Every authentication mode
// holds the neutral schedule 253 but the one mode of each group that the
// reader uses always (254); card options and timeouts at their usual values.

#include <cstring>

#include "platform/managers/sim/ReaderModels.h"

namespace ostrel::sim {
namespace {

constexpr uint32_t kNeutral = 253;
constexpr uint32_t kAlways = 254;

void Put(uint8_t* data, size_t offset, uint32_t value)
{
    std::memcpy(data + offset, &value, sizeof value);
}

void PutSchedules(uint8_t* data, size_t first, size_t count, size_t always)
{
    for (size_t index = 0; index < count; ++index)
        Put(data, first + 4 * index, index == always ? kAlways : kNeutral);
}

} // namespace

void OrvexOPModeDefaults(uint8_t* data)
{
    PutSchedules(data, 0, 4, 0); // "All" always
}

void SelkaOPModeDefaults(uint8_t* data)
{
    PutSchedules(data, 0, 5, 0);  // "Fingerprint Only" always
    PutSchedules(data, 64, 3, 0); // the sensor is always on
}

void LunetOPModeDefaults(uint8_t* data)
{
    PutSchedules(data, 0, 4, 1);  // ID + Fingerprint
    PutSchedules(data, 16, 5, 0); // Card Only
    PutSchedules(data, 36, 4, 0); // Fingerprint
    Put(data, 52, 1);             // card used without template
    Put(data, 56, kNeutral);      // no double mode
    Put(data, 84, 20);            // matching timeout, seconds
}

// The Tarvo: ID/Card + Fingerprint always, 1:N on its own and always, the
// card used without template, fusion waiting 15 s.
void TarvoOPModeDefaults(uint8_t* data)
{
    PutSchedules(data, 0, 5, 0);
    Put(data, 20, 1);        // 1:N Auto
    Put(data, 24, kAlways);  // 1:N schedule
    Put(data, 32, kNeutral); // no double mode
    Put(data, 36, 1);
    Put(data, 64, 15);
}

// The Vimra: ID + Face, Card Only and Face always; matching waits 20 s.
void VimraOPModeDefaults(uint8_t* data)
{
    PutSchedules(data, 0, 4, 1);
    PutSchedules(data, 16, 5, 0);
    PutSchedules(data, 36, 6, 0);
    Put(data, 64, kNeutral);
    Put(data, 68, 1);
    Put(data, 92, 20);
}

// The Ulvan: Card Only always; authentication waits 30 s.
void UlvanOPModeDefaults(uint8_t* data)
{
    PutSchedules(data, 0, 2, 0);
    Put(data, 20, kNeutral);
    Put(data, 24, 1);
    Put(data, 60, 30);
}

void KavioOPModeDefaults(uint8_t* data)
{
    PutSchedules(data, 4, 5, 0); // ID/Card + Fingerprint
    Put(data, 24, 1040);         // 1:N on its own
    Put(data, 28, kAlways);      // 1:N always
    Put(data, 44, kNeutral);     // no double mode
    Put(data, 48, 1073);         // card used without template
}

} // namespace ostrel::sim
