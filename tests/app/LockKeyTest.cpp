// The lock key a reader compares with, by model.

#include <string>

#include <gtest/gtest.h>

#include "app/core/LockKey.h"
#include "app/records/DeviceListItem.h"

namespace {

LockKey Bytes(std::initializer_list<int> bytes)
{
    LockKey key{};
    size_t i = 0;
    for (int b : bytes)
        key[i++] = static_cast<uint8_t>(b);
    return key;
}

TEST(LockKey, ModelDecidesBetweenThePasswordBytesAndItsDigest)
{
    struct Case {
        uint32_t model;
        std::string password;
        LockKey key;
    };
    const Case cases[] = {
        // The second generation: the first 16 bytes, zero-padded.
        {MODEL_KAVIO, "abcdefghijklmnopqrst", Bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
                                                     'n', 'o', 'p'})},
        {MODEL_TARVO, "Pass", Bytes({'P', 'a', 's', 's'})},
        {MODEL_VIMRA, "", LockKey{}},
        // The first generation: MD5, and zeros (not the digest of nothing) for an empty password.
        {MODEL_ORVEX, "abc", Bytes({0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1,
                                    0x7f, 0x72})},
        {MODEL_RUNDO, "", LockKey{}},
        {MODEL_SELKA, "", LockKey{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        std::optional<LockKey> key = MakeLockKey(c.model, c.password);
        ASSERT_TRUE(key);
        EXPECT_EQ(*key, c.key);
    }
    // A password of another letter case is another key.
    EXPECT_NE(MakeLockKey(MODEL_ORVEX, "ABC"), MakeLockKey(MODEL_ORVEX, "abc"));
    for (uint32_t model : {MODEL_ZELK_IO, MODEL_MORVIO, MODEL_RF_READER})
        EXPECT_FALSE(MakeLockKey(model, "abc")) << model;
}

} // namespace
