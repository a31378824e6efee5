#pragma once

// One fingerprint template of a user as the user library keeps it (416 bytes,
// a fixed layout shared with the library).

#include <cstddef>
#include <cstdint>

struct UserFingerPrintInfo {
    uint32_t nUserIdn;         // set by the library: the user the template belongs to
    int32_t nFingerNum;        // 1 to 10
    uint8_t bTemplate[384];    // enciphered as a whole when bEncrypted is 1; 0 in the first 4 bytes = empty
    uint32_t nChecksum;        // 16-bit byte sum of the 384 bytes (TemplateChecksum), zero-extended
    int32_t bDuress;           // 1 = duress finger
    int32_t bEncrypted;        // 1 = bTemplate is enciphered
    int32_t nSecurityLevel;    // 260 to 265
    int32_t nDeviceFingerNum;  // the finger's number on the readers
    int32_t nTemplateNum;      // 0 the finger's first template, 1 its second
};

static_assert(sizeof(UserFingerPrintInfo) == 416);
static_assert(offsetof(UserFingerPrintInfo, bTemplate) == 8);
static_assert(offsetof(UserFingerPrintInfo, nChecksum) == 392);
static_assert(offsetof(UserFingerPrintInfo, bEncrypted) == 400);
static_assert(offsetof(UserFingerPrintInfo, nTemplateNum) == 412);

// The checksum kept with a stored template: the sum of its 384 bytes, each
// taken unsigned, in 16 bits (the sum wraps at 65536); 0 without a template.
inline uint16_t TemplateChecksum(const uint8_t* pTemplate)
{
    if (!pTemplate)
        return 0;
    uint32_t sum = 0;
    for (size_t i = 0; i < 384; ++i)
        sum += pTemplate[i];
    return static_cast<uint16_t>(sum);
}
