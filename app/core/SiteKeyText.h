#pragma once

// Site keys as the operator types them: the decimal text of the 48-bit key
// value. A text is read as a 64-bit decimal integer from its leading
// characters (leading white space and a sign allowed, reading stops at the
// first non-digit, a text without leading digits reads as 0; a value beyond
// 64 bits reads as the largest or smallest 64-bit value).

#include <cstdint>
#include <string_view>

#include "app/records/SiteKeyBlock.h"

// The largest key value: 48 bits.
constexpr int64_t kSiteKeyMaxValue = (int64_t{1} << 48) - 1;
// The upper bound of iCLASS key texts.
constexpr int64_t kIClassSiteKeyMaxValue = kSiteKeyMaxValue;
// The published Mifare Classic factory default key (all 48 bits set) as text.
inline constexpr char kMifareFactoryKeyText[] = "281474976710655";
// The iCLASS default key text, used while the settings file names none
// ([Security] IClassDefaultSiteKey).
inline constexpr char kIClassDefaultKeyText[] = "142562716233236";

int64_t SiteKeyTextValue(std::string_view text);
// Mifare: no letter anywhere in the text, value 0 to 2^48 - 1.
bool IsValidMifareKeyText(std::string_view text);
// iCLASS: value 0 to kIClassSiteKeyMaxValue (letters are not refused).
bool IsValidIClassKeyText(std::string_view text);
// Any site key text: value 0 to 2^48 - 1 (letters are not refused).
bool IsValidSiteKeyText(std::string_view text);
// The six key bytes of a text: the value's low 48 bits, least significant first.
void SiteKeyTextBytes(std::string_view text, uint8_t* key);
