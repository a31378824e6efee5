/*
 * Checks the MD5, SHA-256 and HMAC functions and the salted password digest against fixed values.
 * Binary digests go through Hex and are compared as lower-case text, while GetMD5String returns
 * upper-case text itself. The salted tests build the expected input by hand and hash it with the
 * plain SHA-256, so they rely on the tests before them. The salt is shared state that outlives a
 * single test.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/core/Digest.h"

namespace {

std::string Hex(const uint8_t* p, size_t n)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += kHex[p[i] >> 4];
        s += kHex[p[i] & 15];
    }
    return s;
}

std::string Sha256Hex(const std::string& text)
{
    uint8_t d[32];
    Sha256Digest(text.data(), text.size(), d);
    return Hex(d, 32);
}

TEST(Digest, Md5GivesTheTestSuiteDigestsInUpperCase)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(GetMD5String(text), digest) << '"' << text << '"';
}

TEST(Digest, Sha256GivesThePublishedExampleDigests)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Prints the length and not the text, as one message is a million characters long.
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(Sha256Hex(text), digest) << text.size() << " bytes";
}

TEST(Digest, Sha256FedInPiecesEqualsOneBuffer)
{
    // Every split of messages around the padding and block boundaries.
    std::string text;
    // The pattern repeats after 53 characters and not after 64, so neighbouring blocks differ and
    // a mixed-up block would change the digest.
    for (int i = 0; i < 200; ++i)
        text += char('A' + i % 53);
    // Padding needs at least 9 bytes: 55 + 9 = 64 still fits one block, while 56 spills into a
    // second. 119 and 120 are the same border one block later.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 200u}) {
        std::string message = text.substr(0, length);
        std::string whole = Sha256Hex(message);
        // The cut moves in steps of 7. At 0 the first piece is empty, and for lengths such as 63
        // and 119 the last cut leaves the second piece empty.
        for (size_t cut = 0; cut <= length; cut += 7) {
            Sha256 sha;
            sha.Update(message.data(), cut);
            sha.Update(message.data() + cut, length - cut);
            uint8_t d[32];
            sha.Final(d);
            EXPECT_EQ(Hex(d, 32), whole) << length << " cut at " << cut;
        }
    }
}

TEST(Digest, HmacSha256GivesThePublishedDigests)
{
    uint8_t mac[32];
    std::string key1(20, '\x0b');
    HmacSha256(key1.data(), key1.size(), "Hi There", 8, mac);
    EXPECT_EQ(Hex(mac, 32), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");

    const char* data2 = "what do ya want for nothing?";
    HmacSha256("Jefe", 4, data2, std::strlen(data2), mac);
    EXPECT_EQ(Hex(mac, 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

    std::string key3(131, '\xaa'); // longer than a block: hashed first
    const char* data3 = "Test Using Larger Than Block-Size Key - Hash Key First";
    HmacSha256(key3.data(), key3.size(), data3, std::strlen(data3), mac);
    EXPECT_EQ(Hex(mac, 32), "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

struct SaltedDigest : ::testing::Test {
    // Runs after a failed test as well; otherwise later tests would hash with the salt set here.
    void TearDown() override { SetPasswordSalt(""); }
};

TEST_F(SaltedDigest, HashesTheThirtyTwoSaltBytesThenThePassword)
{
    uint8_t digest[32];
    // The built-in salt: stored password digests depend on these exact bytes.
    EXPECT_EQ(MakeSaltedDigest(0, nullptr, digest), 1);
    EXPECT_EQ(Hex(digest, 32), "0b568505a2ab755aeaefed4674f950714380401fa343dbf8be7a3ea91fdeb945");
    // A negative length counts as zero: the data is ignored and the digest equals the one of the
    // salt alone.
    EXPECT_EQ(MakeSaltedDigest(-5, "1234", digest), 1);
    EXPECT_EQ(Hex(digest, 32), "0b568505a2ab755aeaefed4674f950714380401fa343dbf8be7a3ea91fdeb945");
    MakeSaltedDigest(4, "1234", digest);
    EXPECT_EQ(Hex(digest, 32), "ba997f5f2e1ac698a508e236f82d498c29f3077275e65151e92c5be23f0a2ead");
    EXPECT_NE(Hex(digest, 32), Sha256Hex("1234"));

    // Only `length` bytes of the data count.
    uint8_t again[32];
    MakeSaltedDigest(4, "123456", again);
    EXPECT_EQ(Hex(again, 32), Hex(digest, 32));
}

TEST_F(SaltedDigest, SaltSetByASettingReplacesTheBuiltInOne)
{
    SetPasswordSalt("site salt");
    uint8_t digest[32];
    MakeSaltedDigest(4, "1234", digest);
    // The salt field has a fixed 32 bytes: 9 characters of text and 23 zero bytes, then the
    // password.
    std::string expected = std::string("site salt") + std::string(23, '\0') + "1234";
    EXPECT_EQ(Hex(digest, 32), Sha256Hex(expected));

    // Beyond 31 characters the text is cut; the 32nd byte stays the terminator.
    SetPasswordSalt(std::string(40, 'x'));
    MakeSaltedDigest(0, nullptr, digest);
    EXPECT_EQ(Hex(digest, 32), Sha256Hex(std::string(31, 'x') + '\0'));

    SetPasswordSalt("");
    MakeSaltedDigest(0, nullptr, digest);
    EXPECT_EQ(Hex(digest, 32), "0b568505a2ab755aeaefed4674f950714380401fa343dbf8be7a3ea91fdeb945");
}

} // namespace
