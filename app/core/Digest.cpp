/*
 * Computes MD5 and SHA-256 block by block, builds HMAC-SHA-256 on the latter and hashes data
 * behind a shared password salt. Both hashes work alike: the update step first completes a partly
 * filled 64-byte buffer, then transforms whole blocks straight from the input and keeps the rest
 * for the next call. The final step feeds padding and the message length through that same update.
 * The salt is the only state shared between calls; a mutex guards it, and hashing works on a copy.
 * Working copies of message words, key pads and salt are wiped after use.
 */
#include "app/core/Digest.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// For both rotations n must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit
// value; the amounts used here run from 2 to 25.
constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
constexpr uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// ---------------------------------------------------------------- MD5

struct Md5Context {
    uint32_t state[4];
    // Counts all message bits so far; the fill of the buffer is derived from it, so there is no
    // second counter to keep in step.
    uint64_t nBits;
    uint8_t buffer[64];
};

constexpr uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// The row is the round (step / 16), the column the step modulo 4.
constexpr int kMd5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Mixes one 64-byte block into the state. The words are assembled byte by byte, lowest byte first,
// so the result depends neither on the machine's byte order nor on the block's alignment.
void Md5Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        int round = i / 16;
        switch (round) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        // Uses the old a and b, so it must be computed before the four variables move on. The
        // unsigned additions wrap modulo 2^32, as the algorithm requires.
        uint32_t next = b + Rotl(a + f + kMd5Sines[i] + x[g], kMd5Shifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    WipeMemory(x, sizeof(x));
}

void Md5Init(Md5Context& ctx)
{
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.nBits = 0;
}

void Md5Update(Md5Context& ctx, const uint8_t* data, size_t length)
{
    // Must be read before nBits grows. After 100 bytes nBits is 800, so 800 / 8 % 64 = 36 bytes
    // are waiting in the buffer.
    size_t used = (ctx.nBits / 8) % 64;
    ctx.nBits += uint64_t(length) * 8;
    if (used) {
        size_t take = std::min(length, 64 - used);
        std::memcpy(ctx.buffer + used, data, take);
        data += take;
        length -= take;
        // The buffer is still not full: 10 waiting bytes and 20 new ones make 30, and no block can
        // be transformed yet.
        if (used + take < 64)
            return;
        Md5Transform(ctx.state, ctx.buffer);
    }
    for (; length >= 64; data += 64, length -= 64)
        Md5Transform(ctx.state, data);
    std::memcpy(ctx.buffer, data, length);
}

// Pads the message, writes the digest lowest byte first and wipes the context, which needs Md5Init
// before it can be used again.
void Md5Final(Md5Context& ctx, uint8_t digest[16])
{
    // Taken before the padding, because Md5Update adds the padding to the count as well.
    uint64_t nBits = ctx.nBits;
    static const uint8_t kPad[64] = {0x80};
    size_t used = (nBits / 8) % 64;
    // Fills up to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 bytes waiting it
    // adds 53; with 60 waiting the length no longer fits, so it adds 60 and the message ends one
    // block later.
    Md5Update(ctx, kPad, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(nBits >> (8 * i));
    Md5Update(ctx, length, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = uint8_t(ctx.state[i] >> (8 * j));
    WipeMemory(&ctx, sizeof(ctx));
}

// ---------------------------------------------------------------- SHA-256

constexpr uint32_t kSha256Constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// ---------------------------------------------------------------- salt

std::mutex g_saltLock;
uint8_t g_salt[32];
// While false, the built-in salt applies and g_salt is not read. Both variables are touched only
// with g_saltLock held.
bool g_saltSet = false;

} // namespace

void WipeMemory(void* data, size_t length)
{
    // Writes through a volatile pointer are kept by the compiler, while a plain memset just before
    // the memory goes out of use could be dropped as having no effect.
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    while (length--)
        *p++ = 0;
}

std::string GetMD5String(std::string_view text)
{
    Md5Context ctx;
    Md5Init(ctx);
    Md5Update(ctx, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    uint8_t digest[16];
    Md5Final(ctx, digest);
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        // The high four bits come first, so the byte 0x3A becomes "3A".
        hex[i * 2] = kHex[digest[i] >> 4];
        hex[i * 2 + 1] = kHex[digest[i] & 15];
    }
    return hex;
}

Sha256::Sha256()
{
    Reset();
}

// Also covers an object that is dropped before Final, with message bytes still in its buffer.
Sha256::~Sha256()
{
    WipeMemory(m_state, sizeof(m_state));
    WipeMemory(m_buffer, sizeof(m_buffer));
}

// Brings the object back to the start of an empty message; the constructor and Final both rely on
// it.
void Sha256::Reset()
{
    static constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(m_state, kInitial, sizeof(m_state));
    m_nBytes = 0;
    std::memset(m_buffer, 0, sizeof(m_buffer));
}

// Mixes one block into m_state. Unlike the MD5 code, it reads the words highest byte first, then
// stretches the 16 message words to 64, each new one made from words 2, 7, 15 and 16 places back.
void Sha256::Transform(const uint8_t block[kBlockSize])
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 | uint32_t(block[i * 4 + 2]) << 8 |
               uint32_t(block[i * 4 + 3]);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256Constants[i] + w[i];
        uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The moves run from h down to a, so that each variable is copied before it is
        // overwritten; e needs the old d, and a comes last.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
    WipeMemory(w, sizeof(w));
}

void Sha256::Update(const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t used = m_nBytes % kBlockSize;
    m_nBytes += length;
    if (used) {
        size_t take = std::min(length, kBlockSize - used);
        std::memcpy(m_buffer + used, p, take);
        p += take;
        length -= take;
        if (used + take < kBlockSize)
            return;
        Transform(m_buffer);
    }
    for (; length >= kBlockSize; p += kBlockSize, length -= kBlockSize)
        Transform(p);
    // With nothing left the copy is skipped, so an empty input with a null pointer does not reach
    // memcpy here.
    if (length)
        std::memcpy(m_buffer, p, length);
}

void Sha256::Final(uint8_t digest[kDigestSize])
{
    // Fixed before the padding goes through Update, which would otherwise count it as message.
    uint64_t nBits = m_nBytes * 8;
    static const uint8_t kPad[kBlockSize] = {0x80};
    size_t used = m_nBytes % kBlockSize;
    // The longest padding arises with 56 bytes waiting: 120 - 56 = 64, exactly the size of kPad.
    Update(kPad, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    // The bit length goes in highest byte first, the reverse of the MD5 code.
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(nBits >> (56 - 8 * i));
    Update(length, 8);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = uint8_t(m_state[i] >> (24 - 8 * j));
    WipeMemory(m_buffer, sizeof(m_buffer));
    Reset();
}

void Sha256Digest(const void* data, size_t length, uint8_t digest[Sha256::kDigestSize])
{
    Sha256 sha;
    sha.Update(data, length);
    sha.Final(digest);
}

// Hashes the inner pad with the data, then the outer pad with that result. The key is first
// brought to one 64-byte block: a longer key is replaced by its 32-byte digest, a shorter one is
// filled up with zeros, and an empty one leaves the block all zero.
void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length,
                uint8_t mac[Sha256::kDigestSize])
{
    uint8_t block[Sha256::kBlockSize] = {};
    if (keyLength > Sha256::kBlockSize)
        Sha256Digest(key, keyLength, block);
    else if (keyLength)
        std::memcpy(block, key, keyLength);

    uint8_t pad[Sha256::kBlockSize];
    uint8_t inner[Sha256::kDigestSize];
    Sha256 sha;
    for (size_t i = 0; i < sizeof(pad); ++i)
        pad[i] = block[i] ^ 0x36;
    sha.Update(pad, sizeof(pad));
    sha.Update(data, length);
    sha.Final(inner);
    for (size_t i = 0; i < sizeof(pad); ++i)
        pad[i] = block[i] ^ 0x5c;
    // The same object serves for the second pass because Final has reset it.
    sha.Update(pad, sizeof(pad));
    sha.Update(inner, sizeof(inner));
    sha.Final(mac);
    WipeMemory(block, sizeof(block));
    WipeMemory(pad, sizeof(pad));
    WipeMemory(inner, sizeof(inner));
}


// Replaces the salt for later digests in this process. Digests made under another salt no longer
// match, so stored ones depend on the setting staying the same.
void SetPasswordSalt(std::string_view salt)
{
    std::lock_guard lock(g_saltLock);
    // Clears all 32 bytes first, so a shorter salt keeps no tail of a longer one set before.
    std::memset(g_salt, 0, sizeof(g_salt));
    if (salt.empty()) {
        g_saltSet = false;
        return;
    }
    // The limit of 31 keeps the last byte zero, as in the built-in value: 40 characters are cut to
    // 31, while 5 are followed by 27 zeros.
    std::memcpy(g_salt, salt.data(), std::min<size_t>(salt.size(), 31));
    g_saltSet = true;
}

void GetPasswordSalt(uint8_t salt[32])
{
    // Copying under the lock keeps a caller from getting half of an old salt and half of a new
    // one.
    std::lock_guard lock(g_saltLock);
    std::memcpy(salt, g_saltSet ? static_cast<const void*>(g_salt) : kDefaultPasswordSalt, 32);
}

int MakeSaltedDigest(int length, const void* data, uint8_t digest[Sha256::kDigestSize])
{
    uint8_t salt[32];
    GetPasswordSalt(salt);
    Sha256 sha;
    sha.Update(salt, sizeof(salt));
    // The sign is tested before the conversion, which would turn a negative length into a huge
    // size. Null data also hashes the salt alone, whatever the length.
    if (length > 0 && data)
        sha.Update(data, size_t(length));
    sha.Final(digest);
    WipeMemory(salt, sizeof(salt));
    return 1;
}
