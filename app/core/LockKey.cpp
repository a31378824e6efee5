/*
 * Derives a lock key from a password in the way the device model calls for: one group of models
 * takes the password's bytes directly, the first generation takes its MD5 digest, and other models
 * get no key.
 */
#include "app/core/LockKey.h"

#include <algorithm>
#include <string>

#include "app/core/Digest.h"
#include "app/records/DeviceListItem.h"

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Any other character counts as 0, so the conversion has no failure to report.
    return 0;
}

} // namespace

bool IsFirstGenerationLockModel(uint32_t model)
{
    switch (model) {
    case MODEL_ORVEX:
    case MODEL_SELKA:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO: return true;
    default: return false;
    }
}

std::optional<LockKey> MakeLockKey(uint32_t model, std::string_view password)
{
    LockKey key{};
    switch (model) {
    case MODEL_KAVIO:
    case MODEL_TARVO:
    case MODEL_ULVAN:
    case MODEL_LUNET:
    case MODEL_VIMRA:
        // An empty text (whose data may be null) leaves the key all zero.
        std::copy_n(password.begin(), std::min(password.size(), key.size()), key.begin());
        return key;
    default:
        break;
    }
    if (!IsFirstGenerationLockModel(model))
        return std::nullopt;
    // An empty password returns before hashing, so its key is not the digest of an empty text.
    if (password.empty())
        return key;
    // The digest's 32 hexadecimal digits, two to a byte.
    const std::string hex = GetMD5String(password);
    // The digits "3F" become 3 << 4 | 15, which is 63. The second condition stops at the last full
    // pair if the text is short.
    for (size_t i = 0; i < key.size() && 2 * i + 1 < hex.size(); ++i)
        key[i] = static_cast<uint8_t>(HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1]));
    return key;
}
