// The authentication library's template cipher, through the hub as the console calls it.

#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/BastionOps.h"
#include "tests/support/ManagerLibraries.h"

using namespace ostrel::test;

namespace {

using Key = std::array<unsigned char, 32>;

// Bytes run upwards from seed * 31, cut to eight bits. Seed 1 gives 31 to 62 and seed 2 gives 62
// to 93; seed 9 starts at 279 - 256 = 23.
Key MakeKey(unsigned char seed)
{
    Key key;
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(seed * 31 + i);
    return key;
}

// Seed 3 gives 3, 10, 17 and so on, wrapping at 256. Neighbouring bytes differ, so shifted or
// swapped data would show in a comparison.
std::vector<unsigned char> Pattern(size_t size, unsigned char seed)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 7);
    return bytes;
}

// Sets the key that later calls work with until the next Use. A failed ASSERT inside this helper
// ends only the helper, not the calling test, which carries on with the failure recorded.
struct TemplateCipher : ManagerLibraries {
    void Use(const Key& key) { ASSERT_EQ(OSTREL_CALL(Bastion, SetKey, key.data()), 0); }
};

// A buffer of each kind enciphers into exactly its own bytes (never one past
// its end), differs from the plain text, comes back exactly with the same key
// and does not with another.
TEST_F(TemplateCipher, EveryBufferKindRoundTripsInPlaceWithinItsLength)
{
    // The two kinds differ only in size and in the pair of calls. The lambdas capture nothing, so
    // they convert to plain function pointers.
    struct Kind {
        const char* name;
        size_t size;
        int (*encipher)(unsigned char*);
        int (*decipher)(unsigned char*);
    };
    const Kind kinds[] = {
        {"fingerprint", kFingerTemplateSize,
         [](unsigned char* p) { return OSTREL_CALL(Bastion, SetEncryptTemplate, p); },
         [](unsigned char* p) { return OSTREL_CALL(Bastion, SetDecryptTemplate, p); }},
        {"face", kFaceTemplateSize,
         [](unsigned char* p) { return OSTREL_CALL(Bastion, SetEncryptFaceTemplate, p); },
         [](unsigned char* p) { return OSTREL_CALL(Bastion, SetDecryptFaceTemplate, p); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<unsigned char> plain = Pattern(kind.size, 3);
        std::vector<unsigned char> buffer = plain;
        // Only the first kind.size bytes are the template. The 16 bytes of 0xEE behind it reveal a
        // write past the end, which is still inside this vector.
        buffer.resize(kind.size + 16, 0xEE); // guard bytes after the buffer

        Use(MakeKey(1));
        ASSERT_EQ(kind.encipher(buffer.data()), 0);
        EXPECT_NE(std::memcmp(buffer.data(), plain.data(), kind.size), 0);
        for (size_t i = kind.size; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " past the buffer changed";
        // Deciphering works in place, so the attempt with the wrong key overwrites the buffer.
        // This copy lets the right key start from the enciphered bytes again.
        const std::vector<unsigned char> enciphered = buffer;

        Use(MakeKey(2));
        // Deciphering with another key still returns 0: the call does not report a wrong key, and
        // only comparing the bytes reveals it.
        ASSERT_EQ(kind.decipher(buffer.data()), 0);
        EXPECT_NE(std::memcmp(buffer.data(), plain.data(), kind.size), 0) << "another key gave the template back";

        buffer = enciphered;
        Use(MakeKey(1));
        ASSERT_EQ(kind.decipher(buffer.data()), 0);
        EXPECT_EQ(std::memcmp(buffer.data(), plain.data(), kind.size), 0);
    }
}

TEST_F(TemplateCipher, WrappedKeyUnwrapsOnlyWithTheKeyThatWrappedIt)
{
    // The data key is merely the content being wrapped; the key that wraps it is the one last
    // given to Use. Both calls take the input first and the output second.
    const Key dataKey = MakeKey(9);
    Key wrapped{}, unwrapped{};
    Use(MakeKey(1));
    ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptKey, dataKey.data(), wrapped.data()), 0);
    EXPECT_NE(wrapped, dataKey);

    ASSERT_EQ(OSTREL_CALL(Bastion, SetDecryptKey, wrapped.data(), unwrapped.data()), 0);
    EXPECT_EQ(unwrapped, dataKey);

    Use(MakeKey(2));
    // As with templates, a wrong key yields 0 and 32 different bytes. A caller cannot take the
    // return code as proof that the unwrapped key is right.
    ASSERT_EQ(OSTREL_CALL(Bastion, SetDecryptKey, wrapped.data(), unwrapped.data()), 0);
    EXPECT_NE(unwrapped, dataKey);
}

// Equal bytes of different kinds never encipher alike: a wrapped key is no
// template's first 32 bytes.
TEST_F(TemplateCipher, KindsOfBufferEncipherApart)
{
    const Key key = MakeKey(4);
    Use(key);
    // All three inputs hold the same byte value under one key, so equal output would mean that two
    // kinds are enciphered alike. The comparisons cover 32 bytes, the full length of the shortest
    // buffer.
    std::vector<unsigned char> finger(kFingerTemplateSize, 0), face(kFaceTemplateSize, 0);
    Key zero{}, wrapped{};
    ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptTemplate, finger.data()), 0);
    ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptFaceTemplate, face.data()), 0);
    ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptKey, zero.data(), wrapped.data()), 0);
    EXPECT_NE(std::memcmp(finger.data(), face.data(), 32), 0);
    EXPECT_NE(std::memcmp(finger.data(), wrapped.data(), 32), 0);
    EXPECT_NE(std::memcmp(face.data(), wrapped.data(), 32), 0);
}

TEST_F(TemplateCipher, KeyCheckBlockTellsKeysApartWithoutTouchingTheCurrentKey)
{
    Key a1{}, a2{}, b{};
    Use(MakeKey(5));
    // The same pattern is enciphered here and again after the check blocks are made, with no Use
    // in between. Equal results show that key 5 stayed current, although keys 1 and 2 were passed
    // in meanwhile.
    std::vector<unsigned char> before = Pattern(kFingerTemplateSize, 1);
    ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptTemplate, before.data()), 0);

    ASSERT_EQ(OSTREL_CALL(Bastion, GetEncryptBuffer, MakeKey(1).data(), a1.data(), 32), 0);
    ASSERT_EQ(OSTREL_CALL(Bastion, GetEncryptBuffer, MakeKey(1).data(), a2.data(), 32), 0);
    ASSERT_EQ(OSTREL_CALL(Bastion, GetEncryptBuffer, MakeKey(2).data(), b.data(), 32), 0);
    // The block depends only on the key passed in, so the same key gives the same block each time,
    // and a stored block can be compared with a new one.
    EXPECT_EQ(a1, a2);
    EXPECT_NE(a1, b);
    EXPECT_NE(a1, MakeKey(1)) << "the block gives the key back";

    std::vector<unsigned char> after = Pattern(kFingerTemplateSize, 1);
    ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptTemplate, after.data()), 0);
    EXPECT_EQ(before, after) << "the current key changed";

    // Zero, negative and too large lengths must be refused before anything is written: a1 holds
    // just 32 bytes, so a call that honoured 8161 would run far past it.
    for (int length : {0, -1, 8161})
        EXPECT_EQ(OSTREL_CALL(Bastion, GetEncryptBuffer, MakeKey(1).data(), a1.data(), length),
                  ostrel::store::kInvalidParam)
            << length;
}

} // namespace
