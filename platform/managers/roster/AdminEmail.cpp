// Administrator e-mail entries of the alarm e-mail.
//
// The SMTP password must be given back to send mail, so it cannot be kept as
// a digest: it is kept enciphered with AES-256-GCM under the store's mail key,
// a random key in a file of its own beside the store file, readable by its
// owner alone. A copy of the database without that file holds no password.

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

constexpr size_t kKeySize = 32;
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

enum class KeyRead { Ok, Missing, Unusable };

// The store's mail key. The file is never followed through a link and must
// be the owner's own, private regular file of the key's size; anything else
// is Unusable (never replaced, so that nothing stored under it is lost).
KeyRead ReadMailKey(MailKey& key)
{
    const std::string path = ostrel::store::Store::Path() + ".mailkey";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? KeyRead::Missing : KeyRead::Unusable;
    struct stat st {};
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? ReadMailKey(key) : KeyRead::Unusable;
    const bool made = RAND_bytes(key.data(), static_cast<int>(key.size())) == 1 &&
                      WriteWhole(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!made)
        ::unlink(path.c_str());
    return made ? KeyRead::Ok : KeyRead::Unusable;
}

// nonce | cipher text | tag; empty on failure (`keyUnusable` set when the
// key was the cause).
std::vector<unsigned char> Encipher(std::string_view text, bool& keyUnusable)
{
    MailKey key{};
    keyUnusable = LoadOrMakeMailKey(key) != KeyRead::Ok;
    if (keyUnusable)
        return {};
    std::vector<unsigned char> out(kNonceSize + text.size() + kTagSize);
    if (RAND_bytes(out.data(), static_cast<int>(kNonceSize)) != 1)
        return {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, tail = 0;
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

// The stored password's text. A missing, unreadable or open key is
// KeyUnusable; a password the key does not open (another store's) is
// NotDeciphered.
enum class Deciphered { Ok, NotDeciphered, KeyUnusable };

Deciphered Decipher(const SQLite::Column& column, std::string& text)
{
    text.clear();
    if (column.isNull() || column.getBytes() == 0)
        return Deciphered::Ok;
    MailKey key{};
    if (ReadMailKey(key) != KeyRead::Ok)
        return Deciphered::KeyUnusable;
    const auto size = static_cast<size_t>(column.getBytes());
    if (size < kNonceSize + kTagSize) {
        OPENSSL_cleanse(key.data(), key.size());
        return Deciphered::NotDeciphered;
    }
    const auto* data = static_cast<const unsigned char*>(column.getBlob());
    std::vector<unsigned char> plain(size - kNonceSize - kTagSize + 1);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, tail = 0;
    std::array<unsigned char, kTagSize> tag{};
    std::memcpy(tag.data(), data + size - kTagSize, kTagSize);
    const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), data) == 1 &&
                    EVP_DecryptUpdate(ctx, plain.data(), &len, data + kNonceSize,
                                      static_cast<int>(size - kNonceSize - kTagSize)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(ctx, plain.data() + len, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key.data(), key.size());
    if (ok)
        text.assign(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(len + tail));
    OPENSSL_cleanse(plain.data(), plain.size());
    return ok ? Deciphered::Ok : Deciphered::NotDeciphered;
}

// Entries read and not handed over yet; what is left goes with the object.
struct ReadEntries {
    std::vector<AdminEmailInfo*> items;
    ReadEntries() = default;
    ReadEntries(const ReadEntries&) = delete;
    ReadEntries& operator=(const ReadEntries&) = delete;
    ~ReadEntries()
    {
        for (AdminEmailInfo* entry : items) {
            OPENSSL_cleanse(entry->szSmtpPassword, sizeof entry->szSmtpPassword);
            FreeRecord(entry);
        }
    }
};

template <size_t N>
bool Terminated(const char (&field)[N])
{
    return RecordTextOf(field).size() < N;
}

bool Valid(const AdminEmailInfo& entry)
{
    return Terminated(entry.szSmtpServer) && Terminated(entry.szSmtpPort) && Terminated(entry.szSmtpID) &&
           Terminated(entry.szSmtpPassword) && Terminated(entry.szSender) && Terminated(entry.szRecipient) &&
           entry.nSecurityType >= 0 && entry.nSecurityType <= 2;
}

void Bind(SQLite::Statement& statement, const AdminEmailInfo& entry, const std::vector<unsigned char>& password)
{
    statement.bind(1, std::string(RecordTextOf(entry.szSmtpServer)));
    statement.bind(2, std::string(RecordTextOf(entry.szSmtpPort)));
    statement.bind(3, std::string(RecordTextOf(entry.szSmtpID)));
    if (password.empty())
        statement.bind(4);
    else
        statement.bind(4, password.data(), static_cast<int>(password.size()));
    statement.bind(5, std::string(RecordTextOf(entry.szSender)));
    statement.bind(6, std::string(RecordTextOf(entry.szRecipient)));
    statement.bind(7, entry.nSecurityType);
}

// The enciphered password: 0, or the code of why it could not be enciphered.
int EncipherPassword(const AdminEmailInfo& entry, std::vector<unsigned char>& password)
{
    const std::string_view text = RecordTextOf(entry.szSmtpPassword);
    password.clear();
    if (text.empty())
        return 0;
    bool keyUnusable = false;
    password = Encipher(text, keyUnusable);
    if (password.empty())
        return keyUnusable ? kMailKeyUnusable : ostrel::store::kDbError;
    return 0;
}

// Stores an entry with one statement of `sql` whose first seven parameters
// are the entry's fields, the password enciphered; the entry's checks and the
// failure hook of `operation` come first. `finish` binds what else the
// statement takes, runs it and gives the result.
template <typename Finish>
int WriteEntry(const char* operation, AdminEmailInfo* pEntry, const char* sql, Finish finish)
{
    if (!pEntry || !Valid(*pEntry))
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(operation, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        std::vector<unsigned char> password;
        if (const int failed = EncipherPassword(*pEntry, password))
            return failed;
        SQLite::Statement statement(db, sql);
        Bind(statement, *pEntry, password);
        return finish(db, statement);
    });
}

} // namespace

OSTREL_EXPORT int SelectAdminEmailInfo(int /*nReserved*/, CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT email_id, smtp_server, smtp_port, smtp_id, smtp_password, sender,"
                                    " recipient, security_type FROM admin_email ORDER BY email_id");
        int count = 0;
        std::string password;
        ReadEntries read;
        while (query.executeStep()) {
            AdminEmailInfo* entry = NewRecord<AdminEmailInfo>();
            if (!entry)
                return ostrel::store::kDbError;
            read.items.push_back(entry);
            entry->nID = query.getColumn(0).getInt();
            CopyRecordText(entry->szSmtpServer, query.getColumn(1).getString());
            CopyRecordText(entry->szSmtpPort, query.getColumn(2).getString());
            CopyRecordText(entry->szSmtpID, query.getColumn(3).getString());
            // Without a usable key nothing is given, so that no entry goes
            // back to the store without its password. A password the key
            // does not open (another store's) reads as none.
            const Deciphered deciphered = Decipher(query.getColumn(4), password);
            if (deciphered == Deciphered::KeyUnusable)
                return kMailKeyUnusable;
            if (deciphered == Deciphered::Ok)
                CopyRecordText(entry->szSmtpPassword, password);
            OPENSSL_cleanse(password.data(), password.size());
            CopyRecordText(entry->szSender, query.getColumn(5).getString());
            CopyRecordText(entry->szRecipient, query.getColumn(6).getString());
            entry->nSecurityType = query.getColumn(7).getInt();
            ++count;
        }
        // Handed over once every password is read.
        while (!read.items.empty()) {
            if (!pList->AddTail(read.items.front()))
                return ostrel::store::kDbError;
            read.items.erase(read.items.begin());
        }
        return count;
    });
}

OSTREL_EXPORT int InsertAdminEmailInfo(AdminEmailInfo* pEntry)
{
    return WriteEntry(__func__, pEntry,
                      "INSERT INTO admin_email(smtp_server, smtp_port, smtp_id, smtp_password,"
                      " sender, recipient, security_type) VALUES (?, ?, ?, ?, ?, ?, ?)",
                      [&](SQLite::Database& db, SQLite::Statement& insert) {
                          insert.exec();
                          pEntry->nID = static_cast<int>(db.getLastInsertRowid());
                          return pEntry->nID;
                      });
}

OSTREL_EXPORT int UpdateAdminEmailInfo(int nID, AdminEmailInfo* pEntry)
{
    return WriteEntry(__func__, pEntry,
                      "UPDATE admin_email SET smtp_server = ?, smtp_port = ?, smtp_id = ?,"
                      " smtp_password = ?, sender = ?, recipient = ?, security_type = ?"
                      " WHERE email_id = ?",
                      [&](SQLite::Database&, SQLite::Statement& update) {
                          update.bind(8, nID);
                          return update.exec() == 1 ? 0 : ostrel::store::kNotFound;
                      });
}

OSTREL_EXPORT int DeleteAdminEmailInfo(int nID)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM admin_email WHERE email_id = ?");
        remove.bind(1, nID);
        return remove.exec() == 1 ? 0 : ostrel::store::kNotFound;
    });
}
