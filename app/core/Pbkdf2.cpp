/*
 * Derives key bytes from a password in digest-sized blocks and compares byte strings without an
 * early exit. The HMAC key is absorbed once into two hash states, and each round starts from
 * copies of them, which saves hashing both pads again every time.
 */
#include "app/core/Pbkdf2.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "app/core/Digest.h"

void Pbkdf2HmacSha256(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                      uint32_t iterations, uint8_t* out, size_t outLength)
{
    assert(iterations >= 1);
    constexpr size_t kDigest = Sha256::kDigestSize;

    // HMAC's keyed inner and outer states, made once and copied for every round.
    uint8_t key[Sha256::kBlockSize] = {};
    // A password longer than one hash block is replaced by its digest; a shorter one keeps its
    // zero padding.
    if (passwordLength > Sha256::kBlockSize)
        Sha256Digest(password, passwordLength, key);
    else if (passwordLength)
        std::memcpy(key, password, passwordLength);
    uint8_t pad[Sha256::kBlockSize];
    Sha256 inner;
    Sha256 outer;
    for (size_t i = 0; i < sizeof pad; ++i)
        pad[i] = key[i] ^ 0x36;
    inner.Update(pad, sizeof pad);
    for (size_t i = 0; i < sizeof pad; ++i)
        pad[i] = key[i] ^ 0x5c;
    outer.Update(pad, sizeof pad);

    uint8_t u[kDigest];
    uint8_t t[kDigest];
    for (uint32_t block = 1; outLength > 0; ++block) {
        // The block number goes in as four bytes, most significant first, counting from 1.
        const uint8_t counter[4] = {uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8), uint8_t(block)};
        Sha256 h = inner;
        h.Update(salt, saltLength);
        h.Update(counter, sizeof counter);
        h.Final(u);
        h = outer;
        h.Update(u, kDigest);
        h.Final(u);
        std::memcpy(t, u, kDigest);
        // Starts at 1 because the first round, the one over salt and counter, is already in t.
        for (uint32_t round = 1; round < iterations; ++round) {
            h = inner;
            h.Update(u, kDigest);
            h.Final(u);
            h = outer;
            h.Update(u, kDigest);
            h.Final(u);
            for (size_t i = 0; i < kDigest; ++i)
                t[i] ^= u[i];
        }
        // The last block may be cut: 40 bytes take 32 from block 1 and 8 from block 2.
        size_t take = std::min(outLength, kDigest);
        std::memcpy(out, t, take);
        out += take;
        outLength -= take;
    }
    WipeMemory(key, sizeof key);
    WipeMemory(pad, sizeof pad);
    WipeMemory(u, sizeof u);
    WipeMemory(t, sizeof t);
}

bool EqualInConstantTime(const uint8_t* a, const uint8_t* b, size_t length)
{
    // Differences are gathered over the full length; a length of 0 counts as equal.
    uint8_t difference = 0;
    for (size_t i = 0; i < length; ++i)
        difference |= a[i] ^ b[i];
    return difference == 0;
}
