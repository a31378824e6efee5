// Administrator accounts and the login check.
//
// A password is never stored: the store keeps a PBKDF2-HMAC-SHA-256 digest of
// it with the account's own random salt and iteration count, and the login
// derives the digest of the typed password the same way and compares.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/random.h>

#include "app/core/Pbkdf2.h"
#include "app/records/ops/BastionOps.h"
#include "platform/managers/bastion/Rights.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;

namespace {

constexpr int kWrongPassword = -314; // "Wrong password": no such account or the password differs
constexpr size_t kSaltSize = 16;
constexpr size_t kDigestSize = 32;
constexpr uint32_t kDefaultIterations = 600000;
constexpr uint32_t kMinimumIterations = 1000;

// A text field of a record: its length when the field holds a terminated,
// non-empty text, 0 otherwise.
size_t FieldLength(const char* field, size_t size)
{
    size_t length = strnlen(field, size);
    return length < size ? length : 0;
}

std::vector<uint8_t> Derive(const char* password, const std::vector<uint8_t>& salt, uint32_t iterations)
{
    std::vector<uint8_t> digest(kDigestSize);
    Pbkdf2HmacSha256(password, std::strlen(password), salt.data(), salt.size(), iterations, digest.data(),
                     digest.size());
    return digest;
}

std::vector<uint8_t> BlobOf(const SQLite::Column& column)
{
    const auto* bytes = static_cast<const uint8_t*>(column.getBlob());
    return std::vector<uint8_t>(bytes, bytes + column.getBytes());
}

uint32_t IterationsForNewPasswords(SQLite::Database& db)
{
    SQLite::Statement query(db, "SELECT value FROM server_option WHERE name = 'AdminPasswordIterations'");
    uint32_t iterations = kDefaultIterations;
    if (query.executeStep()) {
        long long value = std::atoll(query.getColumn(0).getText());
        if (value > 0 && value <= 100000000)
            iterations = static_cast<uint32_t>(value);
    }
    return std::max(iterations, kMinimumIterations);
}

} // namespace

// Appends the rights of a custom level in the order they were given.
void ostrel::bastion::AppendRights(SQLite::Database& db, int level, CObLinkedList* pRights)
{
    SQLite::Statement query(db, "SELECT permission, feature, item FROM privilege_permit WHERE level_id = ? ORDER BY seq");
    query.bind(1, level);
    while (query.executeStep()) {
        PrivilegeInfo right{};
        right.nPermission = query.getColumn(0).getInt();
        right.nFeature = query.getColumn(1).getInt();
        // The item's fields up to its tree handle, which means nothing outside its tree.
        // An empty item (no bytes at all) is a right on the whole feature.
        const SQLite::Column item = query.getColumn(2);
        if (const size_t n = std::min<size_t>(item.getBytes(), offsetof(TreeItemData, hTreeItem)))
            std::memcpy(&right.item, item.getBlob(), n);
        AddRecordCopy(*pRights, right);
    }
}

OSTREL_EXPORT int SelectLoginInfo(LoginInfo* pLogin, CObLinkedList* pPrivileges)
{
    if (!pLogin || !pPrivileges)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (!FieldLength(pLogin->szAdminID, sizeof pLogin->szAdminID) ||
        !FieldLength(pLogin->szPassword, sizeof pLogin->szPassword))
        return kWrongPassword;
    const std::string id(pLogin->szAdminID);

    std::vector<uint8_t> salt;
    std::vector<uint8_t> stored;
    uint32_t iterations = 0;
    int result = WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT salt, iterations, digest FROM admin_account WHERE admin_id = ?");
        query.bind(1, id);
        if (!query.executeStep())
            return kWrongPassword;
        salt = BlobOf(query.getColumn(0));
        const int64_t count = query.getColumn(1).getInt64();
        iterations = count >= 1 && count <= UINT32_MAX ? static_cast<uint32_t>(count) : 0;
        stored = BlobOf(query.getColumn(2));
        return 0;
    });
    if (result < 0)
        return result;
    if (iterations == 0 || stored.size() != kDigestSize)
        return kWrongPassword;
    // The slow part runs without holding the store.
    std::vector<uint8_t> typed = Derive(pLogin->szPassword, salt, iterations);
    if (!EqualInConstantTime(typed.data(), stored.data(), kDigestSize))
        return kWrongPassword;

    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT a.level_id, l.name, l.level_type FROM admin_account a"
                                    " JOIN privilege_level l ON l.level_id = a.level_id WHERE a.admin_id = ?");
        query.bind(1, id);
        if (!query.executeStep())
            return kWrongPassword; // removed meanwhile
        const int level = query.getColumn(0).getInt();
        pLogin->nLevel = level;
        std::memset(pLogin->szLevelName, 0, sizeof pLogin->szLevelName);
        std::strncpy(pLogin->szLevelName, query.getColumn(1).getText(), sizeof pLogin->szLevelName - 1);
        if (query.getColumn(2).getInt() >= ADMIN_LEVEL_CUSTOM_FIRST)
            ostrel::bastion::AppendRights(db, level, pPrivileges);
        return 0;
    });
}

OSTREL_EXPORT int InsertLoginInfo(LoginInfo* pLogin)
{
    if (!pLogin)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (!FieldLength(pLogin->szAdminID, sizeof pLogin->szAdminID) ||
        !FieldLength(pLogin->szPassword, sizeof pLogin->szPassword))
        return kInvalidParam;
    const std::string id(pLogin->szAdminID);
    std::vector<uint8_t> salt(kSaltSize);
    if (getrandom(salt.data(), salt.size(), 0) != static_cast<ssize_t>(salt.size()))
        return kDbError;

    uint32_t iterations = 0;
    int result = WithDb([&](SQLite::Database& db) {
        SQLite::Statement check(db, "SELECT EXISTS (SELECT 1 FROM admin_account WHERE admin_id = ?),"
                                    " EXISTS (SELECT 1 FROM privilege_level WHERE level_id = ?)");
        check.bind(1, id);
        check.bind(2, pLogin->nLevel);
        check.executeStep();
        if (check.getColumn(0).getInt() || !check.getColumn(1).getInt())
            return kInvalidParam;
        iterations = IterationsForNewPasswords(db);
        return 0;
    });
    if (result < 0)
        return result;
    // The slow part runs without holding the store.
    std::vector<uint8_t> digest = Derive(pLogin->szPassword, salt, iterations);

    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT OR IGNORE INTO admin_account(admin_id, level_id, salt, iterations, digest)"
                                     " VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, id);
        insert.bind(2, pLogin->nLevel);
        insert.bind(3, salt.data(), static_cast<int>(salt.size()));
        insert.bind(4, static_cast<int64_t>(iterations));
        insert.bind(5, digest.data(), static_cast<int>(digest.size()));
        return insert.exec() == 1 ? 0 : kInvalidParam; // taken meanwhile
    });
}
