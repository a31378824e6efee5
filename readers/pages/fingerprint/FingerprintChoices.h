#pragma once

// The fingerprint pages' lists and the rules they share. Each list edits one
// field of a fingerprint record: a 32-bit value, or a byte stored as 0 or 1
// (a non-zero byte shows the row of 1). The first generation keeps its
// fields in the first block of the whole-device record; the readers
// configured one page at a time in MatchingOptionInfo, where the Kavio keeps
// the library's own codes and Lunet and Tarvo small ordinals.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "readers/pages/ChoiceTable.h"

struct DeviceListItem;

namespace ostrel::readers::fingerprint {

// A list of a fingerprint page and the field it edits.
struct FingerprintList {
    const char* pszLabel;
    std::span<const ChoiceEntry> table;
    size_t nOffset;      // of the field in the page's record
    bool bByte;          // a byte 0 or 1, else a 32-bit value
    int nDefault;        // the value shown while no record is held; kKeepRow: the list keeps its row
};
inline constexpr int kKeepRow = INT_MIN;

// The field's value as its list looks it up (a byte as 0 or 1).
int FieldValue(const uint8_t* record, const FingerprintList& list);
// Stores a row's value into the field (a byte as 0 or 1).
void StoreField(uint8_t* record, const FingerprintList& list, int value);

// The lists of the first generation (Orvex, Rundo, Selka), in page order.
std::span<const FingerprintList> FirstGenerationLists();
// The lists of the readers configured one page at a time, in page order:
// the Kavio's with its codes; Lunet's and the Tarvo's with ordinals.
std::span<const FingerprintList> KavioLists();
std::span<const FingerprintList> OrdinalLists();
std::span<const FingerprintList> TarvoLists();

// "ISO Template", "ANSI378 Template" or, for any other value, the system's own.
const char* TemplateTypeText(int32_t format);
// The text of both read-only fields while no device is shown.
inline constexpr char kDisableText[] = "Disable";
inline constexpr char kEnableText[] = "Enable";

// The readers whose sensor can be calibrated: "TC" or "tc" in the model text.
bool HasCalibratingSensor(std::string_view modelText);
bool HasCalibratingSensor(const DeviceListItem& device);
// Server matching is offered for a reader on the network (connection kind 1)
// that is not attached directly to a console PC.
bool OffersServerMatching(const DeviceListItem& device);

// Offsets of the first generation's fingerprint fields in the block.
inline constexpr size_t kBlockSecurityLevel = 40;
inline constexpr size_t kBlockFastMode = 44;
inline constexpr size_t kBlockScanTimeout = 48;
inline constexpr size_t kBlockMatchingTimeout = 52;
inline constexpr size_t kBlockTemplateType = 56;
inline constexpr size_t kBlockServerMatching = 60;
inline constexpr size_t kBlockCheckFakeFinger = 61;

} // namespace ostrel::readers::fingerprint
