#pragma once

// The per-model rules of the simulated readers: which configuration sections
// a model has, their sizes and their factory defaults.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel::sim {

struct SectionRule {
    const char* name;
    size_t size;
    // Writes the factory default into `data` (already zeroed, `size` bytes); may be null.
    void (*fillDefault)(uint8_t* data);
};

// The rule of a model's section, or null when the model has no such section.
const SectionRule* FindSectionRule(uint32_t model, std::string_view section);

// The operation-mode records out of the factory (OPModeDefaults.cpp): the
// first generation's operation block and the records of the readers
// configured one page at a time.
void OrvexOPModeDefaults(uint8_t* data);
void SelkaOPModeDefaults(uint8_t* data);
void LunetOPModeDefaults(uint8_t* data);
void KavioOPModeDefaults(uint8_t* data);
void TarvoOPModeDefaults(uint8_t* data);
void VimraOPModeDefaults(uint8_t* data);
void UlvanOPModeDefaults(uint8_t* data);
// The first generation's output-signal section (SignalDefaults.cpp).
void OrvexSignalDefaults(uint8_t* data);
void SelkaSignalDefaults(uint8_t* data);

} // namespace ostrel::sim
