#pragma once

// The data key, the template cipher's buffer sizes and a reader's encryption
// setting: records exchanged with the authentication library. Fixed layouts.

#include <cstddef>
#include <cstdint>

// A data key: 32 bytes (a typed key is its text followed by zero bytes).
constexpr size_t kDataKeySize = 32;
// The buffers the template cipher works on in place.
constexpr size_t kFingerTemplateSize = 384; // a fingerprint template
constexpr size_t kFaceTemplateSize = 2000;  // a face template

// Administrator options of the encryption setting (AdminOptionInfo types).
constexpr int32_t ADMIN_OPTION_TEMPLATE_FORMAT = 1;       // "0" own, "1" ISO, "2" ANSI 378
constexpr int32_t ADMIN_OPTION_TEMPLATE_ENCRYPTION = 2;   // "0" or "1"
constexpr int32_t ADMIN_OPTION_DATA_KEY = 3;              // 64 hex digits: the wrapped data key
constexpr int32_t ADMIN_OPTION_PERSONAL_ENCRYPTION = 20;  // "0" or "1"
constexpr int32_t ADMIN_OPTION_PERSONAL_KEY = 21;         // 64 hex digits: the wrapped personal-information key

// A Kavio terminal's encryption setting (48 bytes, zeroed before use).
struct DeviceEncryptionConfig {
    uint8_t bEncryption;          // 0 off, 1 on; read: any other value = the reader reports no setting
    uint8_t key[kDataKeySize];    // read: the reader's key check block; write: the data key
    uint8_t reserved33[15];
};

static_assert(sizeof(DeviceEncryptionConfig) == 48);
static_assert(offsetof(DeviceEncryptionConfig, key) == 1);
