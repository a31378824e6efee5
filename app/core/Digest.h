#pragma once

// Digests: MD5 as upper-case hexadecimal text (the reader lock password) and
// the salted SHA-256 digest of user passwords. Both are the published
// algorithms (RFC 1321, FIPS 180-4); SHA-256 and HMAC-SHA-256 are also offered
// on their own for other password and key work.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Holds nothing; the digest work is done by GetMD5String.
class CMD5 {
public:
    virtual ~CMD5() = default;
};

// Clears memory that held a secret; the compiler may not leave the writes out.
void WipeMemory(void* data, size_t length);

// MD5 of the text's bytes (no terminator) as 32 upper-case hexadecimal digits.
std::string GetMD5String(std::string_view text);

// SHA-256, fed in pieces.
class Sha256 {
public:
    static constexpr size_t kDigestSize = 32;
    static constexpr size_t kBlockSize = 64;

    Sha256();
    ~Sha256();
    void Update(const void* data, size_t length);
    // Writes the 32 digest bytes and wipes the context; Update starts afresh after it.
    void Final(uint8_t digest[kDigestSize]);
    void Reset();

private:
    void Transform(const uint8_t block[kBlockSize]);

    uint64_t m_nBytes;
    uint32_t m_state[8];
    uint8_t m_buffer[kBlockSize];
};

// SHA-256 of one buffer.
void Sha256Digest(const void* data, size_t length, uint8_t digest[Sha256::kDigestSize]);
// HMAC-SHA-256 (RFC 2104) of the data under the key.
void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length,
                uint8_t mac[Sha256::kDigestSize]);

// The password salt's built-in value: 31 characters, hashed with its
// terminating zero as 32 bytes. Every console and every place that compares
// password digests must use the same salt; a site may set its own.
inline constexpr char kDefaultPasswordSalt[] = "VARNEK Ostrel password salt 1.0";
static_assert(sizeof(kDefaultPasswordSalt) == 32, "31 characters and the terminator");
// Sets the salt from a setting: at most its first 31 characters count, the
// rest of the 32 bytes is zero. An empty text restores the built-in value.
void SetPasswordSalt(std::string_view salt);
// The 32 salt bytes in use.
void GetPasswordSalt(uint8_t salt[32]);

// SHA-256 over the 32 salt bytes followed by the first `length` bytes of the
// data; a length of 0 or less hashes the salt alone. Writes 32 bytes; returns 1.
int MakeSaltedDigest(int length, const void* data, uint8_t digest[Sha256::kDigestSize]);
