// The template cipher of the authentication library.
//
// AES-256 in XTS mode (IEEE 1619), the standard length-preserving mode for
// data that must keep its size: every buffer enciphers into exactly as many
// bytes, with nowhere to keep a nonce. The two AES keys of XTS come from the
// current 32-byte key through HKDF-SHA-256; the tweak is the kind of buffer
// (a wrapped key, a fingerprint template, a face template), so equal bytes of
// different kinds never encipher alike. Like every cipher without a nonce it
// is deterministic: the same template under the same key gives the same bytes.
//
// The key check block is HKDF-SHA-256 of the key under a label of its own: it
// tells two keys apart and gives neither back.

#include <array>
#include <cstring>
#include <mutex>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "app/records/ops/BastionOps.h"
#include "platform/managers/store/Store.h"

namespace {

constexpr int kCipherError = -1;
constexpr size_t kXtsKeySize = 64;
constexpr size_t kMaxCheckBlock = 255 * 32; // what HKDF-SHA-256 can give

// The data-unit numbers that tweak XTS: one per kind of buffer.
enum BufferKind : uint8_t { kWrappedKey = 1, kFingerTemplate = 2, kFaceTemplate = 3 };

constexpr char kCipherLabel[] = "VARNEK Ostrel template cipher";
constexpr char kCheckLabel[] = "VARNEK Ostrel key check block";

bool Hkdf(const unsigned char* key, const char* label, unsigned char* out, size_t size)
{
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf)
        return false;
    EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
    EVP_KDF_free(kdf);
    if (!ctx)
        return false;
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char*>(key), kDataKeySize),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(label), std::strlen(label)),
        OSSL_PARAM_construct_end(),
    };
    const bool ok = EVP_KDF_derive(ctx, out, size, params) == 1;
    EVP_KDF_CTX_free(ctx);
    return ok;
}

// The current key, as the two XTS keys derived from it.
class CurrentKey {
public:
    CurrentKey() { Set(std::array<unsigned char, kDataKeySize>{}.data()); }
    ~CurrentKey() { OPENSSL_cleanse(m_xtsKey.data(), m_xtsKey.size()); }

    int Set(const unsigned char* key)
    {
        std::array<unsigned char, kXtsKeySize> derived;
        if (!Hkdf(key, kCipherLabel, derived.data(), derived.size()))
            return kCipherError;
        std::lock_guard lock(m_mutex);
        m_xtsKey = derived;
        OPENSSL_cleanse(derived.data(), derived.size());
        return 0;
    }

    // Enciphers or deciphers `size` bytes of `in` into `out` (which may be `in`).
    int Apply(BufferKind kind, bool encipher, const unsigned char* in, unsigned char* out, size_t size)
    {
        std::array<unsigned char, 16> tweak{};
        tweak[0] = kind;
        std::array<unsigned char, kFaceTemplateSize> work;
        if (size > work.size())
            return kCipherError;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        if (!ctx)
            return kCipherError;
        int written = 0;
        bool ok;
        {
            std::lock_guard lock(m_mutex);
            ok = EVP_CipherInit_ex2(ctx, EVP_aes_256_xts(), m_xtsKey.data(), tweak.data(), encipher ? 1 : 0,
                                    nullptr) == 1;
        }
        ok = ok && EVP_CipherUpdate(ctx, work.data(), &written, in, static_cast<int>(size)) == 1 &&
             static_cast<size_t>(written) == size;
        EVP_CIPHER_CTX_free(ctx);
        if (ok)
            std::memcpy(out, work.data(), size);
        OPENSSL_cleanse(work.data(), size);
        return ok ? 0 : kCipherError;
    }

private:
    std::mutex m_mutex;
    std::array<unsigned char, kXtsKeySize> m_xtsKey{};
};

CurrentKey& Current()
{
    static CurrentKey key;
    return key;
}

} // namespace

OSTREL_EXPORT int SetKey(const unsigned char* pKey)
{
    if (!pKey)
        return ostrel::store::kInvalidParam;
    return Current().Set(pKey);
}

OSTREL_EXPORT int SetEncryptKey(const unsigned char* pKey, unsigned char* pOut)
{
    if (!pKey || !pOut)
        return ostrel::store::kInvalidParam;
    return Current().Apply(kWrappedKey, true, pKey, pOut, kDataKeySize);
}

OSTREL_EXPORT int SetDecryptKey(const unsigned char* pWrapped, unsigned char* pOut)
{
    if (!pWrapped || !pOut)
        return ostrel::store::kInvalidParam;
    return Current().Apply(kWrappedKey, false, pWrapped, pOut, kDataKeySize);
}

OSTREL_EXPORT int SetEncryptTemplate(unsigned char* pTemplate)
{
    if (!pTemplate)
        return ostrel::store::kInvalidParam;
    return Current().Apply(kFingerTemplate, true, pTemplate, pTemplate, kFingerTemplateSize);
}

OSTREL_EXPORT int SetDecryptTemplate(unsigned char* pTemplate)
{
    if (!pTemplate)
        return ostrel::store::kInvalidParam;
    return Current().Apply(kFingerTemplate, false, pTemplate, pTemplate, kFingerTemplateSize);
}

OSTREL_EXPORT int SetEncryptFaceTemplate(unsigned char* pTemplate)
{
    if (!pTemplate)
        return ostrel::store::kInvalidParam;
    return Current().Apply(kFaceTemplate, true, pTemplate, pTemplate, kFaceTemplateSize);
}

OSTREL_EXPORT int SetDecryptFaceTemplate(unsigned char* pTemplate)
{
    if (!pTemplate)
        return ostrel::store::kInvalidParam;
    return Current().Apply(kFaceTemplate, false, pTemplate, pTemplate, kFaceTemplateSize);
}

OSTREL_EXPORT int GetEncryptBuffer(const unsigned char* pKey, unsigned char* pOut, int nLength)
{
    if (!pKey || !pOut || nLength <= 0 || static_cast<size_t>(nLength) > kMaxCheckBlock)
        return ostrel::store::kInvalidParam;
    return Hkdf(pKey, kCheckLabel, pOut, static_cast<size_t>(nLength)) ? 0 : kCipherError;
}
