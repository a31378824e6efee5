#pragma once

// The header of a user's template card (Mifare or iCLASS) as the user card
// dialogs and the device library exchange it: the user's identity, validity
// and the count and duress flags of the fingerprint templates that follow it
// on the card. 92 bytes, packed to 4 (the PIN sits at offset 44); zeroed by
// the caller before use.

#include <cstddef>
#include <cstdint>

// The most templates a card holds, and the bytes of the template buffer the
// card operations take (four templates of at most 384 bytes).
constexpr int kCardTemplateSlots = 4;
constexpr int kCardTemplateBufferBytes = 1536;

#pragma pack(push, 4)
struct SmartCardHeader {
    uint32_t nSerial;         // the card's serial number; filled by reading, not set when writing
    uint32_t nUserID;         // the user ID as a number
    uint32_t nSecondNumber;   // iCLASS: the second part of the card number when reading
    uint8_t byFormat;         // the card's format byte; not set by the console
    uint8_t byTemplateCount;  // templates that follow on the card (0 to 4)
    uint8_t byAdmin;          // 1 for an "Admin User"
    uint8_t bySecurityLevel;  // 0 "Device Default" to 5 "Highest (1/10,000,000)"
    uint8_t byDuress[4];      // per template, 0 or 1
    uint8_t byBypass;         // bypass-card flag, 0 or 1
    uint8_t reserved21[3];
    uint8_t byAccessGroup[4]; // group numbers, 255 = none
    char szName[16];          // UTF-8, zero-padded, not terminated when all 16 bytes are used
    uint64_t nPIN;            // numeric password, 0 for none
    uint32_t nStartTime;      // validity start, local wall-clock seconds
    uint32_t nExpiryTime;     // validity end, local wall-clock seconds
    uint8_t reserved60[32];
};
#pragma pack(pop)

static_assert(sizeof(SmartCardHeader) == 92);
static_assert(offsetof(SmartCardHeader, nSecondNumber) == 8);
static_assert(offsetof(SmartCardHeader, byFormat) == 12);
static_assert(offsetof(SmartCardHeader, byTemplateCount) == 13);
static_assert(offsetof(SmartCardHeader, bySecurityLevel) == 15);
static_assert(offsetof(SmartCardHeader, byDuress) == 16);
static_assert(offsetof(SmartCardHeader, byBypass) == 20);
static_assert(offsetof(SmartCardHeader, byAccessGroup) == 24);
static_assert(offsetof(SmartCardHeader, szName) == 28);
static_assert(offsetof(SmartCardHeader, nPIN) == 44);
static_assert(offsetof(SmartCardHeader, nStartTime) == 52);
static_assert(offsetof(SmartCardHeader, nExpiryTime) == 56);
