/*
 * Turns a card's two values and its type into the text shown for it.
 */
#include "users/CardNumber.h"

#include <cstdio>

#include "app/records/UserRecords.h"

std::string FormatCardNumber(uint32_t nCustom, uint32_t nCard, int nCardType, bool bSpaced)
{
    char text[64];
    if (nCard == 0 && nCustom == 0)
        return "0";
    if (nCustom == 0) {
        std::snprintf(text, sizeof text, "%u", nCard);
    } else if (nCardType == CARD_MIFARE_SECURE) {
        // Custom value 14389 is 7 * 2048 + 3 * 16 + 5, so card 1234 reads 1234-5-3-7.
        std::snprintf(text, sizeof text, bSpaced ? "%u - %u - %u - %u" : "%u-%u-%u-%u", nCard, nCustom & 0xFu,
                      (nCustom >> 4) & 0x7Fu, (nCustom >> 11) & 0xFFFFFu);
    } else {
        std::snprintf(text, sizeof text, bSpaced ? "%u - %u" : "%u-%u", nCustom, nCard);
    }
    return text;
}
