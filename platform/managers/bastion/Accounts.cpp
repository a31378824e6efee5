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
#include "app/records/RecordText.h"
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
// Floor for new digests only: IterationsForNewPasswords raises a configured 500 to 1000, while a
// login uses the count its account row holds.
constexpr uint32_t kMinimumIterations = 1000;

// A text field of a record: its length when the field holds a terminated,
// non-empty text, 0 otherwise.
size_t FieldLength(const char* field, size_t size)
{
    // In an 8-byte field, "abc" gives 3, while eight bytes without a terminator give 8, which is
    // not below the size, so 0. After a non-zero result, callers can use strlen and std::string on
    // the field without running past it.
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

// Copies the bytes because SQLite's blob pointer is valid just until the statement steps or ends.
// An empty blob gives an empty vector.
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
        // atoll gives 0 for text that is no number, so such text, a negative value and anything
        // above 100000000 leave the default of 600000 in place.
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
        // A shorter blob leaves the fields it does not reach at zero, since the record starts
        // zeroed.
        if (const size_t n = std::min<size_t>(item.getBytes(), offsetof(TreeItemData, hTreeItem)))
            std::memcpy(&right.item, item.getBlob(), n);
        AddRecordCopy(*pRights, right);
    }
}

// Checks a login in three steps: copy the account's salt, count and digest out of the store,
// derive the typed password's digest, then read the level and rights in a second visit to the
// store. pLogin and pPrivileges are written in that last step, so a wrong password leaves both as
// they were.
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
    bool known = true;
    int result = WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT salt, iterations, digest FROM admin_account WHERE admin_id = ?");
        query.bind(1, id);
        if (!query.executeStep())
            return kWrongPassword;
        salt = BlobOf(query.getColumn(0));
        const int64_t count = query.getColumn(1).getInt64();
        // A count that does not fit becomes 0 and is refused below; a bare cast would turn
        // 4294967297 into 1.
        iterations = count >= 1 && count <= UINT32_MAX ? static_cast<uint32_t>(count) : 0;
        stored = BlobOf(query.getColumn(2));
        return 0;
    });
    if (result == kWrongPassword) {
        // An unknown ID costs what a wrong password costs, so timing does not
        // tell which IDs exist.
        result = WithDb([&](SQLite::Database& db) {
            iterations = IterationsForNewPasswords(db);
            return 0;
        });
        salt.assign(kSaltSize, 0);
        stored.assign(kDigestSize, 0);
        // Keeps the login refused whatever the comparison with the placeholder digest gives.
        known = false;
    }
    // kWrongPassword is negative too, so the branch above has to replace it first; otherwise an
    // unknown ID would return here and skip the derivation.
    if (result < 0)
        return result;
    // The comparison reads kDigestSize bytes from the stored digest, so one of another length has
    // to be turned away first.
    if (iterations == 0 || stored.size() != kDigestSize)
        return kWrongPassword;
    // The slow part runs without holding the store.
    std::vector<uint8_t> typed = Derive(pLogin->szPassword, salt, iterations);
    if (!EqualInConstantTime(typed.data(), stored.data(), kDigestSize) || !known)
        return kWrongPassword;

    return WithDb([&](SQLite::Database& db) {
        // The join gives no row when the account's level is gone, so such an account cannot log
        // in.
        SQLite::Statement query(db, "SELECT a.level_id, l.name, l.level_type FROM admin_account a"
                                    " JOIN privilege_level l ON l.level_id = a.level_id WHERE a.admin_id = ?");
        query.bind(1, id);
        if (!query.executeStep())
            return kWrongPassword; // removed meanwhile
        const int level = query.getColumn(0).getInt();
        pLogin->nLevel = level;
        // Clearing the field and copying at most one byte less than its size keeps the name
        // terminated and leaves nothing of the caller's old text behind it.
        std::memset(pLogin->szLevelName, 0, sizeof pLogin->szLevelName);
        std::strncpy(pLogin->szLevelName, query.getColumn(1).getText(), sizeof pLogin->szLevelName - 1);
        // Level types below ADMIN_LEVEL_CUSTOM_FIRST get no list of rights; for them the caller
        // has just the level number and name to go by.
        if (query.getColumn(2).getInt() >= ADMIN_LEVEL_CUSTOM_FIRST)
            ostrel::bastion::AppendRights(db, level, pPrivileges);
        // The session's administrator, as the server records changes by it.
        ostrel::sim::SetSessionAdmin(id);
        return 0;
    });
}

namespace {

// A fresh salt and the digest of the record's password at the iteration count
// for new passwords. 0, or a negative code.
int MakeDigest(const LoginInfo& login, std::vector<uint8_t>& salt, uint32_t& iterations, std::vector<uint8_t>& digest)
{
    salt.assign(kSaltSize, 0);
    // A short read counts as a failure, so no digest is made with a salt left partly zero.
    if (getrandom(salt.data(), salt.size(), 0) != static_cast<ssize_t>(salt.size()))
        return kDbError;
    int result = WithDb([&](SQLite::Database& db) {
        iterations = IterationsForNewPasswords(db);
        return 0;
    });
    if (result < 0)
        return result;
    // The slow part runs without holding the store.
    digest = Derive(login.szPassword, salt, iterations);
    return 0;
}

bool LevelExists(SQLite::Database& db, int level)
{
    SQLite::Statement query(db, "SELECT 1 FROM privilege_level WHERE level_id = ?");
    query.bind(1, level);
    return query.executeStep();
}

// The account's level, or kNotFound.
int LevelOfAccount(SQLite::Database& db, const std::string& id)
{
    SQLite::Statement query(db, "SELECT level_id FROM admin_account WHERE admin_id = ?");
    query.bind(1, id);
    return query.executeStep() ? query.getColumn(0).getInt() : kNotFound;
}

// A count query gives one row even for an empty table, so the result of the step needs no test.
int CountAdministrators(SQLite::Database& db)
{
    SQLite::Statement query(db, "SELECT count(*) FROM admin_account WHERE level_id = ?");
    query.bind(1, static_cast<int>(ADMIN_LEVEL_ADMINISTRATOR));
    query.executeStep();
    return query.getColumn(0).getInt();
}

} // namespace

// Adds an account under an existing level. A missing field, a taken ID and an unknown level all
// give kInvalidParam, so the code alone does not tell the caller which it was.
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

    // An early check that spares the slow derivation for a request bound to fail. It does not
    // settle the matter, since the store is released before MakeDigest runs; the transaction below
    // checks again.
    int result = WithDb([&](SQLite::Database& db) {
        return LevelOfAccount(db, id) == kNotFound && LevelExists(db, pLogin->nLevel) ? 0 : kInvalidParam;
    });
    if (result < 0)
        return result;
    std::vector<uint8_t> salt, digest;
    uint32_t iterations = 0;
    if (int made = MakeDigest(*pLogin, salt, iterations, digest); made < 0)
        return made;

    return WithWriteTx([&](SQLite::Database& db) {
        if (!LevelExists(db, pLogin->nLevel))
            return kInvalidParam; // removed meanwhile
        // OR IGNORE turns an ID that is already there into zero changed rows instead of an
        // exception, and exec returns that number.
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

// Appends one record per account, ordered by ID, and returns how many. The password field stays
// zeroed, as neither salt nor digest is read.
OSTREL_EXPORT int SelectAdminList(CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT a.admin_id, a.level_id, l.name FROM admin_account a"
                                    " JOIN privilege_level l ON l.level_id = a.level_id ORDER BY a.admin_id");
        int count = 0;
        while (query.executeStep()) {
            LoginInfo account{};
            CopyRecordText(account.szAdminID, query.getColumn(0).getString());
            account.nLevel = query.getColumn(1).getInt();
            CopyRecordText(account.szLevelName, query.getColumn(2).getString());
            if (!AddRecordCopy(*pList, account))
                return kDbError;
            ++count;
        }
        return count;
    });
}

// Sets level and password together: the password is required even when just the level changes, and
// salt, count and digest are replaced each time. An older account therefore moves to the current
// iteration count when it is updated.
OSTREL_EXPORT int UpdateLoginInfo(LoginInfo* pLogin)
{
    if (!pLogin)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (!FieldLength(pLogin->szAdminID, sizeof pLogin->szAdminID))
        return kNotFound;
    if (!FieldLength(pLogin->szPassword, sizeof pLogin->szPassword))
        return kInvalidParam;
    const std::string id(pLogin->szAdminID);
    std::vector<uint8_t> salt, digest;
    uint32_t iterations = 0;
    if (int made = MakeDigest(*pLogin, salt, iterations, digest); made < 0)
        return made;

    return WithWriteTx([&](SQLite::Database& db) {
        const int level = LevelOfAccount(db, id);
        // A negative value here stands for kNotFound and goes to the caller unchanged, so stored
        // level numbers must not be negative.
        if (level < 0)
            return level;
        if (!LevelExists(db, pLogin->nLevel))
            return kInvalidParam;
        // The count includes this account. With one administrator, moving it to another level is
        // refused; with two, it passes and one remains. The check sits in the same transaction as
        // the update so that both work on the same state.
        if (level == ADMIN_LEVEL_ADMINISTRATOR && pLogin->nLevel != ADMIN_LEVEL_ADMINISTRATOR &&
            CountAdministrators(db) <= 1)
            return kInvalidParam;
        SQLite::Statement update(db, "UPDATE admin_account SET level_id = ?, salt = ?, iterations = ?, digest = ?"
                                     " WHERE admin_id = ?");
        update.bind(1, pLogin->nLevel);
        update.bind(2, salt.data(), static_cast<int>(salt.size()));
        update.bind(3, static_cast<int64_t>(iterations));
        update.bind(4, digest.data(), static_cast<int>(digest.size()));
        update.bind(5, id);
        update.exec();
        return 0;
    });
}

// Removes an account by ID alone; the password field is not looked at. An empty or unterminated ID
// gives kNotFound, the same as an unknown one.
OSTREL_EXPORT int DeleteLoginInfo(LoginInfo* pLogin)
{
    if (!pLogin)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (!FieldLength(pLogin->szAdminID, sizeof pLogin->szAdminID))
        return kNotFound;
    const std::string id(pLogin->szAdminID);
    return WithWriteTx([&](SQLite::Database& db) {
        const int level = LevelOfAccount(db, id);
        if (level < 0)
            return level;
        // The rule of UpdateLoginInfo again: the last administrator account cannot be removed,
        // while accounts of other levels need no count.
        if (level == ADMIN_LEVEL_ADMINISTRATOR && CountAdministrators(db) <= 1)
            return kInvalidParam;
        SQLite::Statement remove(db, "DELETE FROM admin_account WHERE admin_id = ?");
        remove.bind(1, id);
        remove.exec();
        return 0;
    });
}
