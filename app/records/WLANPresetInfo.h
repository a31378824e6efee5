#pragma once

// One of the four wireless network presets of a reader's network record (204
// bytes, shared with the device library).

#include <cstddef>
#include <cstdint>

struct WLANPresetInfo {
    char szPresetName[32];
    uint32_t nNetworkType;    // Infrastructure or ad hoc, in the model's codes
    uint16_t nAuthentication; // model's code
    uint16_t nEncryption;     // model's code
    uint32_t nKeyFormat;      // WEP key of characters or of hexadecimal digits, model's code
    char szESSID[32];
    char szWEPKey[64];        // at most 26 characters are stored
    char szPassphrase[64];    // WPA pass phrase, 8 to 63 characters
};

static_assert(sizeof(WLANPresetInfo) == 204);
static_assert(offsetof(WLANPresetInfo, nNetworkType) == 32);
static_assert(offsetof(WLANPresetInfo, nAuthentication) == 36);
static_assert(offsetof(WLANPresetInfo, nEncryption) == 38);
static_assert(offsetof(WLANPresetInfo, nKeyFormat) == 40);
static_assert(offsetof(WLANPresetInfo, szESSID) == 44);
static_assert(offsetof(WLANPresetInfo, szWEPKey) == 76);
static_assert(offsetof(WLANPresetInfo, szPassphrase) == 140);
