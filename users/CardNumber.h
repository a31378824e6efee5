#pragma once

// The one rule by which the console shows a card number: from the card value,
// the card's custom value and its type.

#include <cstdint>
#include <string>

// Both values 0: "0". Type 1 (Mifare secure card): the card value, then the
// three parts the custom value packs (bits 0-3, 4-10, 11-30); other types: the
// custom value, then the card value. A custom value of 0 shows the card value
// alone. `bSpaced` separates the parts with " - " instead of "-".
std::string FormatCardNumber(uint32_t nCustom, uint32_t nCard, int nCardType, bool bSpaced);
