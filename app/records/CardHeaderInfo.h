#pragma once

// The header of the card image the desktop card reader writes on a user's
// card, as the user card dialog and the reader exchange it. Caller-owned and
// zeroed by the caller before use.

#include <cstddef>
#include <cstdint>

struct CardHeaderInfo {
    uint32_t nCardSerial;      // serial number the card reports; filled by reading, never written
    uint32_t nUserID;          // the user ID as a number
    uint8_t byVersion;         // header format version read from the card
    uint8_t byTemplateCount;   // templates on the card (0 to 4)
    uint8_t byAdmin;           // 1 for an administrator user
    uint8_t bySecurityLevel;   // 0 "Device Default" to 5 "Highest (1/10,000,000)"
    uint8_t byDuress[4];       // per template: nonzero for a duress finger
    uint8_t byBypass;          // bypass-card flag
    uint8_t byAccessGroup[4];  // up to four access-group ids; all 0xFF when the card holds none
    char szName[16];           // UTF-8, zero-padded, not terminated when all 16 bytes are used
    int64_t nPassword;         // numeric password, 0 when none
    uint32_t nStartTime;       // start of validity (32-bit time)
    uint32_t nExpireTime;      // end of validity (32-bit time)
};

static_assert(sizeof(CardHeaderInfo) == 56);
static_assert(offsetof(CardHeaderInfo, byVersion) == 8);
static_assert(offsetof(CardHeaderInfo, byDuress) == 12);
static_assert(offsetof(CardHeaderInfo, byBypass) == 16);
static_assert(offsetof(CardHeaderInfo, byAccessGroup) == 17);
static_assert(offsetof(CardHeaderInfo, szName) == 21);
static_assert(offsetof(CardHeaderInfo, nPassword) == 40);
static_assert(offsetof(CardHeaderInfo, nStartTime) == 48);
static_assert(offsetof(CardHeaderInfo, nExpireTime) == 52);
