#pragma once

// What a simulated card reader holds for smart cards: its smart-card
// configuration (a MifareConfig) and its primary and secondary site keys, in
// the sections kSectionSmartCard and kSectionSiteKeys of the models that have
// them. A reader serves smart cards when its model text names a Mifare or an
// iCLASS reader; others answer -303 ("Unsupported operation or parameter").
// Until written, a reader holds the defaults of its card kind. Reachability
// and the lock are the caller's to check (BeginReaderCall).

#include <cstdint>

#include "app/records/MifareLayout.h"
#include "app/records/SiteKeyBlock.h"

namespace ostrel::sim {

// The site key a new iCLASS reader holds (a Mifare reader: the factory key).
constexpr uint64_t kIClassDefaultSiteKey = 142562716233236;

// The reader's smart-card configuration. With `iclassOnly`, only iCLASS
// readers answer; otherwise Mifare and iCLASS readers both do.
int ReadCardConfig(uint32_t deviceId, bool iclassOnly, MifareConfig* config);
int WriteCardConfig(uint32_t deviceId, bool iclassOnly, const MifareConfig& config);
// Takes the new primary and secondary keys when the block's current primary
// key is the reader's; -314 ("Wrong password") otherwise.
int ChangeSiteKeys(uint32_t deviceId, const SiteKeyBlock& keys);
// The test's view of the keys a reader holds (6 bytes each).
int GetSiteKeys(uint32_t deviceId, uint8_t* primary, uint8_t* secondary);

} // namespace ostrel::sim
