/*
 * Enciphers short texts with AES-256-GCM and opens them again, under a random key kept in a file
 * next to the store. Encipher gets the key through LoadOrMakeMailKey, which may create the file;
 * CheckMailKey and Decipher go through ReadMailKey, which only reads it. The key is not cached:
 * each call loads it from the file again. Encipher and Decipher share the layout set by the size
 * constants, so changing one of these makes the values already stored unreadable.
 */
#include "platform/managers/roster/MailSecret.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/managers/store/Store.h"

namespace ostrel::mailsecret {
namespace {

constexpr size_t kKeySize = 32;
// This is OpenSSL's default nonce length for GCM, which is why no call sets the length before the
// key and nonce are passed in.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
using MailKey = std::array<unsigned char, kKeySize>;

// Moves all `size` bytes through `io` (read or write), going on after
// interrupted or partial transfers; false on an error or an early end.
template <typename Io, typename Byte>
bool TransferWhole(Io io, int fd, Byte* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t moved = io(fd, data + done, size - done);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        done += static_cast<size_t>(moved);
    }
    return true;
}

bool ReadWhole(int fd, unsigned char* data, size_t size)
{
    return TransferWhole(::read, fd, data, size);
}

bool WriteWhole(int fd, const unsigned char* data, size_t size)
{
    return TransferWhole(::write, fd, data, size);
}

// The store's mail key. The file is never followed through a link and must
// be the owner's own, private regular file of the key's size; anything else
// is Unusable (never replaced, so that nothing stored under it is lost).
KeyRead ReadMailKey(MailKey& key)
{
    const std::string path = ostrel::store::Store::Path() + ".mailkey";
    // With O_NOFOLLOW a link at this path makes the open fail with an error other than ENOENT, so
    // it is reported as Unusable and no new key is made.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KeyRead::Missing : KeyRead::Unusable;
    struct stat st {};
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read. The mask 077 turns down any group or other permission: 0600 and 0400 pass, 0640 does
    // not. The key is read last, after the checks have passed.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeySize) &&
                    ReadWhole(fd, key.data(), key.size());
    ::close(fd);
    return ok ? KeyRead::Ok : KeyRead::Unusable;
}

// The key for storing a password: made when there is none yet (only a save
// makes one).
KeyRead LoadOrMakeMailKey(MailKey& key)
{
    const KeyRead read = ReadMailKey(key);
    if (read != KeyRead::Missing)
        return read;
    const std::string path = ostrel::store::Store::Path() + ".mailkey";
    // O_EXCL keeps an existing key from being overwritten. When two saves race, the one that gets
    // EEXIST reads the other's key. Mode 0600 meets the permission check in ReadMailKey.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? ReadMailKey(key) : KeyRead::Unusable;
    const bool made = RAND_bytes(key.data(), static_cast<int>(key.size())) == 1 &&
                      WriteWhole(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // A partly written file left behind would fail the size check on later reads and block saving,
    // since an Unusable key is never replaced.
    if (!made)
        ::unlink(path.c_str());
    return made ? KeyRead::Ok : KeyRead::Unusable;
}

} // namespace

KeyRead CheckMailKey()
{
    MailKey key{};
    const KeyRead read = ReadMailKey(key);
    OPENSSL_cleanse(key.data(), key.size());
    return read;
}

void Cleanse(std::string& text)
{
    // OPENSSL_cleanse is not optimised away as a plain memset could be. It must come before
    // clear(), which sets the size to 0.
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

std::vector<unsigned char> Encipher(std::string_view text, bool& keyUnusable)
{
    MailKey key{};
    keyUnusable = LoadOrMakeMailKey(key) != KeyRead::Ok;
    if (keyUnusable)
        return {};
    // GCM cipher text is as long as the plain text, so a text of 10 bytes takes 12 + 10 + 16 = 38.
    // Even an empty text gives 28 bytes, so an empty result can only mean failure.
    std::vector<unsigned char> out(kNonceSize + text.size() + kTagSize);
    // Each call needs a fresh nonce, because using one twice under the same key breaks GCM's
    // protection.
    if (RAND_bytes(out.data(), static_cast<int>(kNonceSize)) != 1)
        return {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, tail = 0;
    // The steps must run in this order: the tag can be fetched only after the final step.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), out.data()) == 1 &&
                    EVP_EncryptUpdate(ctx, out.data() + kNonceSize, &len,
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx, out.data() + kNonceSize + len, &tail) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                                        out.data() + kNonceSize + text.size()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key.data(), key.size());
    return ok ? out : std::vector<unsigned char>{};
}

Deciphered Decipher(const SQLite::Column& column, std::string& text)
{
    text.clear();
    // An absent password is a success with empty text, and the key file is not touched.
    if (column.isNull() || column.getBytes() == 0)
        return Deciphered::Ok;
    MailKey key{};
    if (ReadMailKey(key) != KeyRead::Ok)
        return Deciphered::KeyUnusable;
    const auto size = static_cast<size_t>(column.getBytes());
    // Anything under 28 bytes cannot hold a nonce and a tag, and the unsigned subtractions below
    // would wrap around.
    if (size < kNonceSize + kTagSize) {
        OPENSSL_cleanse(key.data(), key.size());
        return Deciphered::NotDeciphered;
    }
    const auto* data = static_cast<const unsigned char*>(column.getBlob());
    // The extra byte keeps the buffer from being empty when the cipher text is. A stored value of
    // 38 bytes gives 11.
    std::vector<unsigned char> plain(size - kNonceSize - kTagSize + 1);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, tail = 0;
    std::array<unsigned char, kTagSize> tag{};
    std::memcpy(tag.data(), data + size - kTagSize, kTagSize);
    // The tag has to be set before the final step, which verifies it. Until then the bytes in
    // plain are unverified, so text is filled only when the whole chain succeeds.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), data) == 1 &&
                    EVP_DecryptUpdate(ctx, plain.data(), &len, data + kNonceSize,
                                      static_cast<int>(size - kNonceSize - kTagSize)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(ctx, plain.data() + len, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key.data(), key.size());
    if (ok)
        text.assign(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(len + tail));
    // Wiped on failure too, as the update step may already have written plain text here.
    OPENSSL_cleanse(plain.data(), plain.size());
    return ok ? Deciphered::Ok : Deciphered::NotDeciphered;
}

} // namespace ostrel::mailsecret
