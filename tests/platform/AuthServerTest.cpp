/*
 * Runs the authentication and monitoring libraries against a store of their own and checks
 * connecting, logging in, accounts, custom levels, options and the audit trail. The fixture loads
 * the libraries through a hub, connects to the embedded server, which opens the store, and lowers
 * the password iterations. Tests then act through library calls and, where a call would not show
 * enough, look at the store's tables or file directly. A connection has to come first: calls made
 * after a disconnect fail. Results of zero or more mean success, often a count, and negative ones
 * a refusal.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "tests/support/TempDir.h"

using ostrel::store::Store;

namespace {

// The authentication and monitoring libraries as the console loads them, over
// a fresh store that the embedded server opens.
struct AuthServer : ::testing::Test {
    // Declared before the hub, so it is destroyed after it and the store's folder outlives the
    // libraries.
    ostrel::test::ScopedStore store;
    std::vector<std::string> messages;
    std::unique_ptr<CManagerHub> hub;

    void SetUp() override
    {
        ostrel::sim::Reset();
        // Whatever the hub reports while it loads or calls a library is collected here, and
        // TearDown expects that to be nothing.
        hub = std::make_unique<CManagerHub>(ostrel::test::BinDir().string(),
                                            [this](const std::string& t) { messages.push_back(t); });
        SetManagerHub(hub.get());
        hub->LoadLibraries();
        // Connecting opens the store, so it has to come before the option is set. The result 0
        // also shows that the store has no administrator yet.
        ASSERT_EQ(OSTREL_CALL(Bastion, ConnectToServer, "127.0.0.1", 1480), 0);
        // Quick digests for the tests; the store's own default is far slower.
        ASSERT_EQ(Store::SetOption("AdminPasswordIterations", "1000"), 0);
    }
    void TearDown() override
    {
        // Closes the store, then takes the hub out of the global pointer before destroying it, so
        // the pointer never refers to a destroyed hub.
        Store::Close();
        SetManagerHub(nullptr);
        hub.reset();
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(messages.empty()) << messages.front();
    }

    static LoginInfo Account(const char* id, const char* password, int level = ADMIN_LEVEL_ADMINISTRATOR)
    {
        LoginInfo info{};
        // Copies at most one byte less than the field, and the zeroed record supplies the
        // terminator.
        std::strncpy(info.szAdminID, id, sizeof info.szAdminID - 1);
        std::strncpy(info.szPassword, password, sizeof info.szPassword - 1);
        info.nLevel = level;
        return info;
    }
    int Insert(const char* id, const char* password, int level = ADMIN_LEVEL_ADMINISTRATOR)
    {
        LoginInfo info = Account(id, password, level);
        return OSTREL_CALL(Bastion, InsertLoginInfo, &info);
    }
    int Login(const char* id, const char* password, LoginInfo* out = nullptr, CObLinkedList* rights = nullptr)
    {
        // The level goes in as 0, so a level found in the record afterwards was filled in by the
        // library.
        LoginInfo info = Account(id, password, 0);
        CObLinkedList local;
        // The call gets a list in every case; a caller that does not ask for the rights gets a
        // local one that is dropped on return.
        int result = OSTREL_CALL(Bastion, SelectLoginInfo, &info, rights ? rights : &local);
        // The record is handed out after a refused login too, so the result has to be checked
        // before its fields are used.
        if (out)
            *out = info;
        return result;
    }
    static std::string FileBytes(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

TEST_F(AuthServer, OnlyAnAddressOfThisMachineConnectsAtAnyPort)
{
    struct Case {
        const char* address;
        int port;
        bool connects;
    };
    // The port plays no part: 0, 80 and 65535 all connect. Letter case in "localhost" does not
    // matter, but a trailing space is enough for a refusal.
    const Case cases[] = {
        {"127.0.0.1", 1480, true}, {"localhost", 80, true}, {"LocalHost", 0, true}, {"::1", 65535, true},
        {"10.0.0.5", 1480, false}, {"192.168.1.10", 1480, false}, {"", 1480, false}, {"127.0.0.1 ", 1480, false},
        {"example.com", 1480, false},
    };
    for (const auto& c : cases) {
        int result = OSTREL_CALL(Bastion, ConnectToServer, c.address, c.port);
        EXPECT_EQ(result >= 0, c.connects) << c.address << " gave " << result;
        EXPECT_EQ(Store::IsOpen(), c.connects) << c.address;
        if (c.connects) {
            EXPECT_EQ(Store::Path(), store.DatabasePath());
        }
    }
    OSTREL_CALL(Bastion, DisconnectFromServer);
    EXPECT_FALSE(Store::IsOpen());
    // With the store closed a login fails with a negative code.
    EXPECT_LT(Login("anyone", "x"), 0);
}

TEST_F(AuthServer, ConnectionDetailNamesTheStoreAndTheCauseWholeOrCutBeforeACharacter)
{
    char text[256];
    // After a successful connection there is nothing to tell: the text is empty and its length is
    // 0.
    EXPECT_EQ(OSTREL_CALL(Bastion, GetServerConnectionDetail, text, static_cast<int>(sizeof text)), 0);
    EXPECT_STREQ(text, "");

    // A store file that is not a database, in a folder whose name holds a
    // two-byte character.
    const std::string folder = store.Folder().string() + "/caf\xC3\xA9";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/notes.txt";
    std::ofstream(path) << "not a store";
    // The next connection opens the file named here instead of the fixture's store.
    setenv("OSTREL_STORE", path.c_str(), 1);
    EXPECT_LT(OSTREL_CALL(Bastion, ConnectToServer, "127.0.0.1", 1480), 0);
    const std::string whole = "Store " + path + ": not a database";
    // The result is the length of the text in bytes, without the terminator.
    EXPECT_EQ(OSTREL_CALL(Bastion, GetServerConnectionDetail, text, static_cast<int>(sizeof text)),
              static_cast<int>(whole.size()));
    EXPECT_EQ(text, whole);
    // Room for "Store /...caf" and the first byte of the character only.
    const int cut = static_cast<int>(whole.find("\xC3")) + 2;
    // With n bytes before the two-byte character, cut is n + 2: room for the text, half the
    // character and the terminator. The half is dropped, so n bytes are returned.
    EXPECT_EQ(OSTREL_CALL(Bastion, GetServerConnectionDetail, text, cut), cut - 2);
    EXPECT_EQ(text, whole.substr(0, cut - 2));
    // A size of 0 leaves no room even for the terminator, so it is refused.
    EXPECT_EQ(OSTREL_CALL(Bastion, GetServerConnectionDetail, text, 0), ostrel::store::kInvalidParam);

    // Another server address drops the store and its detail.
    EXPECT_LT(OSTREL_CALL(Bastion, ConnectToServer, "10.0.0.5", 1480), 0);
    EXPECT_EQ(OSTREL_CALL(Bastion, GetServerConnectionDetail, text, static_cast<int>(sizeof text)), 0);
}

TEST_F(AuthServer, NewServerHasNoAdministratorUntilTheFirstIsStored)
{
    ASSERT_EQ(Insert("Root", "first-pass"), 0);
    // The fixture's connection to the empty store returned 0. Now that an account is stored, the
    // same call returns 1, which lets a console tell a new server from one in use.
    EXPECT_EQ(OSTREL_CALL(Bastion, ConnectToServer, "localhost", 1480), 1);

    LoginInfo filled{};
    CObLinkedList rights;
    EXPECT_EQ(Login("Root", "first-pass", &filled, &rights), 0);
    EXPECT_EQ(filled.nLevel, ADMIN_LEVEL_ADMINISTRATOR);
    EXPECT_STREQ(filled.szLevelName, "Administrator");
    // The built-in Administrator level brings no list of single rights, so an empty list here does
    // not mean "nothing allowed".
    EXPECT_EQ(rights.GetCount(), 0);

    struct Case {
        const char* id;
        const char* password;
    };
    // Both the ID and the password are compared with their letter case: "root" is not "Root", and
    // one capital at the end of the password is enough to refuse it.
    const Case refused[] = {{"Root", "first-pasS"}, {"root", "first-pass"}, {"Nobody", "first-pass"},
                            {"Root", ""},           {"", "first-pass"}};
    for (const auto& c : refused)
        EXPECT_LT(Login(c.id, c.password), 0) << c.id << "/" << c.password;

    EXPECT_LT(Insert("Root", "other"), 0);                // the ID is taken
    EXPECT_EQ(Insert("root", "other"), 0);                // IDs differ by letter case
    EXPECT_LT(Insert("Ghost", "pw", 77), 0);              // no such level
    EXPECT_LT(Insert("", "pw"), 0);
    EXPECT_LT(Insert("NoPassword", ""), 0);
}

TEST_F(AuthServer, StoreKeepsOnlyASaltedSlowDigestOfEveryPassword)
{
    const char* password = "Clear-Text-Password-42";
    ASSERT_EQ(Insert("alpha", password), 0);
    ASSERT_EQ(Insert("beta", password), 0);
    ASSERT_EQ(Login("alpha", password), 0);

    // Reads the columns straight from the table, since the library calls give no digest back.
    int rows = ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT salt, iterations, digest FROM admin_account ORDER BY admin_id");
        std::vector<std::string> salts, digests;
        while (query.executeStep()) {
            // Built with an explicit length, because salts and digests are raw bytes that may
            // contain zeros.
            salts.emplace_back(static_cast<const char*>(query.getColumn(0).getBlob()), query.getColumn(0).getBytes());
            // The count is stored with each account and matches the 1000 that the fixture set
            // before the accounts were added.
            EXPECT_EQ(query.getColumn(1).getInt(), 1000);
            digests.emplace_back(static_cast<const char*>(query.getColumn(2).getBlob()), query.getColumn(2).getBytes());
        }
        EXPECT_EQ(salts.size(), 2u);
        EXPECT_NE(salts[0], salts[1]);     // every account its own salt
        EXPECT_NE(digests[0], digests[1]); // so the same password gives different digests
        EXPECT_EQ(digests[0].size(), 32u);
        return static_cast<int>(salts.size());
    });
    EXPECT_EQ(rows, 2);
    // Closes the store before its files are read, so that what was written is in them and not only
    // in memory.
    Store::Close();
    // Looks into the write-ahead log as well as the database. If the log went away on closing, it
    // reads as empty and passes.
    for (const char* suffix : {"", "-wal"})
        EXPECT_EQ(FileBytes(store.DatabasePath() + suffix).find(password), std::string::npos) << suffix;
}

TEST_F(AuthServer, FreshStoreGivesNewPasswordsTheFullIterationCount)
{
    // A second store takes the fixture's place, and the new connection opens it. It has not had
    // its iteration option lowered, so the default of 600000 shows.
    ostrel::test::ScopedStore fresh;
    ASSERT_EQ(OSTREL_CALL(Bastion, ConnectToServer, "127.0.0.1", 1480), 0);
    EXPECT_EQ(Store::GetOption("AdminPasswordIterations"), "600000");
}

TEST_F(AuthServer, CustomLevelLoginBringsTheLevelsRightsInTheirOrder)
{
    TreeItemData device{};
    device.nItemID = 0x01000007;
    std::strcpy(device.szName, "Front door");
    device.nType = 2310;
    // Puts the level and its rights directly into the tables, which also allows rows with an empty
    // item.
    ASSERT_EQ(ostrel::store::WithDb([&](SQLite::Database& db) {
                  db.exec("INSERT INTO privilege_level(level_type, name) VALUES (5, 'Night shift')");
                  SQLite::Statement permit(db, "INSERT INTO privilege_permit(level_id, seq, permission, feature, item)"
                                               " VALUES (5, ?, ?, ?, ?)");
                  TreeItemData whole{};
                  // An empty item is a right on the whole feature as well.
                  const std::tuple<int, int, const TreeItemData*> rows[] = {
                      {1, 4, &device}, {2, 2, &whole}, {3, 1, nullptr}};
                  for (const auto& [seq, permission, item] : rows) {
                      permit.bind(1, seq);
                      permit.bind(2, permission);
                      permit.bind(3, FEATURE_DEVICE);
                      // An empty item is bound as a non-null pointer with length 0. SQLite would
                      // store NULL for a null pointer, not an empty blob.
                      permit.bind(4, item ? static_cast<const void*>(item) : "", item ? static_cast<int>(sizeof *item) : 0);
                      permit.exec();
                      // A statement that has run must be reset before SQLite accepts new values
                      // for it.
                      permit.reset();
                  }
                  return 0;
              }),
              0);
    ASSERT_EQ(Insert("guard", "pw", 5), 0);

    LoginInfo filled{};
    CObLinkedList rights;
    ASSERT_EQ(Login("guard", "pw", &filled, &rights), 0);
    EXPECT_EQ(filled.nLevel, 5);
    EXPECT_STREQ(filled.szLevelName, "Night shift");
    std::vector<std::pair<int, uint32_t>> got;
    // The rights come back by sequence number. The all-zero item and the empty one both arrive
    // with item ID 0, so a reader of the list cannot tell them apart.
    for (PrivilegeInfo* right : rights.Items<PrivilegeInfo>())
        got.emplace_back(right->nPermission, right->item.nItemID);
    EXPECT_EQ(got, (std::vector<std::pair<int, uint32_t>>{{4, 0x01000007}, {2, 0}, {1, 0}}));
    EXPECT_STREQ(static_cast<PrivilegeInfo*>(rights.GetHead()->pItem)->item.szName, "Front door");
}

TEST_F(AuthServer, AccountsAreListedChangedAndDeletedWhileOneAdministratorStays)
{
    ASSERT_EQ(Insert("alpha", "a-pass"), 0);
    ASSERT_EQ(Insert("beta", "b-pass", ADMIN_LEVEL_OPERATOR), 0);
    CObLinkedList list;
    ASSERT_EQ(OSTREL_CALL(Bastion, SelectAdminList, &list), 2);
    std::vector<std::tuple<std::string, int, std::string, std::string>> got;
    // The password is measured up to the size of its field, so stray bytes without a terminator
    // would show in the comparison and not run past the field. It has to come back empty.
    for (const LoginInfo* account : list.Items<LoginInfo>())
        got.emplace_back(account->szAdminID, account->nLevel, account->szLevelName,
                         std::string(account->szPassword, strnlen(account->szPassword, sizeof account->szPassword)));
    EXPECT_EQ(got, (std::vector<std::tuple<std::string, int, std::string, std::string>>{
                       {"alpha", 1, "Administrator", ""}, {"beta", 2, "Operator", ""}}));

    // A changed password gets a fresh salt and the iteration count of now.
    auto saltAndIterations = [](const char* id) {
        std::string text;
        ostrel::store::WithDb([&](SQLite::Database& db) {
            // Gives the salt in hex, a colon and the iteration count, so that one string shows
            // both.
            SQLite::Statement query(db, "SELECT hex(salt) || ':' || iterations FROM admin_account WHERE admin_id = ?");
            query.bind(1, id);
            query.executeStep();
            text = query.getColumn(0).getString();
            return 0;
        });
        return text;
    };
    const std::string before = saltAndIterations("beta");
    // Changes the count for passwords stored from now on. Each account keeps its own count, which
    // is why alpha, stored with 1000, can still log in later.
    ASSERT_EQ(Store::SetOption("AdminPasswordIterations", "1200"), 0);
    LoginInfo beta = Account("beta", "B-new", ADMIN_LEVEL_MANAGER);
    ASSERT_EQ(OSTREL_CALL(Bastion, UpdateLoginInfo, &beta), 0);
    const std::string after = saltAndIterations("beta");
    // The first 32 hex digits are the 16 bytes of the salt, the colon stands at position 32 and
    // the count begins at 33.
    EXPECT_NE(after.substr(0, 32), before.substr(0, 32));
    EXPECT_EQ(after.substr(33), "1200");
    EXPECT_EQ(Login("beta", "b-pass"), -314);
    LoginInfo filled{};
    ASSERT_EQ(Login("beta", "B-new", &filled), 0);
    EXPECT_EQ(filled.nLevel, ADMIN_LEVEL_MANAGER);

    // Refused: an empty password, an unknown level or account, and the last Administrator leaving.
    struct Refusal {
        LoginInfo account;
        bool remove;
        int code;
    };
    // Alpha is the only Administrator here, so it can neither be given a lower level nor be
    // removed. Gamma does not exist, which gives a different code from a refused value.
    const Refusal refusals[] = {
        {Account("beta", "", ADMIN_LEVEL_OPERATOR), false, ostrel::store::kInvalidParam},
        {Account("beta", "x", 77), false, ostrel::store::kInvalidParam},
        {Account("gamma", "x", ADMIN_LEVEL_OPERATOR), false, ostrel::store::kNotFound},
        {Account("alpha", "x", ADMIN_LEVEL_OPERATOR), false, ostrel::store::kInvalidParam},
        {Account("alpha", "", 0), true, ostrel::store::kInvalidParam},
        {Account("gamma", "", 0), true, ostrel::store::kNotFound},
    };
    // Takes a copy of each case, because the calls need a record they may write to.
    for (Refusal r : refusals) {
        SCOPED_TRACE(r.account.szAdminID);
        EXPECT_EQ(r.remove ? OSTREL_CALL(Bastion, DeleteLoginInfo, &r.account)
                           : OSTREL_CALL(Bastion, UpdateLoginInfo, &r.account),
                  r.code);
    }
    // The refused update carried the password "x". Alpha still gets in with the old one, so a
    // refusal changes neither the password nor the level.
    EXPECT_EQ(Login("alpha", "a-pass", &filled), 0);
    EXPECT_EQ(filled.nLevel, ADMIN_LEVEL_ADMINISTRATOR);

    // With a second Administrator the first may go.
    ASSERT_EQ(Insert("delta", "d-pass"), 0);
    LoginInfo alpha = Account("alpha", "", 0);
    // Deleting goes by the ID; the password and level in the record are left blank.
    ASSERT_EQ(OSTREL_CALL(Bastion, DeleteLoginInfo, &alpha), 0);
    // An account that no longer exists gives the same -314 as a wrong password, so the code does
    // not tell which of the two was wrong.
    EXPECT_EQ(Login("alpha", "a-pass"), -314);
}

TEST_F(AuthServer, CustomLevelIsStoredWithItsRightsAndTakesItsAccountsWhenDeleted)
{
    PrivilegeLevelInfo level{};
    std::strcpy(level.szName, "Night shift");
    std::strcpy(level.szDescription, "Doors after hours");
    CObLinkedList rights;
    // The first right has a zeroed item and so covers the whole feature; the second is limited to
    // one department.
    PrivilegeInfo whole{};
    whole.nPermission = PERMISSION_READ;
    whole.nFeature = FEATURE_MONITORING;
    PrivilegeInfo department{};
    department.nPermission = PERMISSION_ALL;
    department.nFeature = FEATURE_USER;
    department.item.nItemID = 12;
    std::strcpy(department.item.szName, "Sales");
    AddRecordCopy(rights, whole);
    AddRecordCopy(rights, department);
    ASSERT_EQ(OSTREL_CALL(Bastion, InsertPrivilegeInfo, &level, &rights), 0);
    // The library writes the new ID into the caller's record; custom levels start at
    // ADMIN_LEVEL_CUSTOM_FIRST.
    EXPECT_GE(level.nLevelID, ADMIN_LEVEL_CUSTOM_FIRST);

    CObLinkedList levels;
    // Four levels are there already, and the new one comes last, which is why the tail is read
    // next.
    ASSERT_EQ(OSTREL_CALL(Bastion, SelectPrivilegeList, &levels), 5);
    const PrivilegeLevelInfo* listed = static_cast<PrivilegeLevelInfo*>(levels.GetTail()->pItem);
    EXPECT_EQ(listed->nLevelID, level.nLevelID);
    EXPECT_EQ(listed->nType, 5);
    EXPECT_STREQ(listed->szDescription, "Doors after hours");
    CObLinkedList back;
    // The rights come back in the order of the list they were stored from, so the department is
    // second.
    ASSERT_EQ(OSTREL_CALL(Bastion, SelectPrivilegePermitInfo, level.nLevelID, &back), 2);
    const PrivilegeInfo* second = static_cast<PrivilegeInfo*>(back.GetTail()->pItem);
    EXPECT_EQ(second->nPermission, PERMISSION_ALL);
    EXPECT_STREQ(second->item.szName, "Sales");

    ASSERT_EQ(Insert("guard", "pw", level.nLevelID), 0);
    // An Administrator is added so that one account is left when the level takes "guard" with it.
    ASSERT_EQ(Insert("boss", "pw"), 0);
    ASSERT_EQ(OSTREL_CALL(Bastion, DeletePrivilegeInfo, level.nLevelID), 0);
    CObLinkedList accounts;
    ASSERT_EQ(OSTREL_CALL(Bastion, SelectAdminList, &accounts), 1);
    EXPECT_STREQ(static_cast<LoginInfo*>(accounts.GetHead()->pItem)->szAdminID, "boss");
    // A built-in level cannot be deleted; the answer is the same as for a level that does not
    // exist.
    EXPECT_EQ(OSTREL_CALL(Bastion, DeletePrivilegeInfo, ADMIN_LEVEL_ADMINISTRATOR), ostrel::store::kNotFound);
    // A deleted level's id is never given again.
    PrivilegeLevelInfo next{};
    std::strcpy(next.szName, "Day shift");
    ASSERT_EQ(OSTREL_CALL(Bastion, InsertPrivilegeInfo, &next, &rights), 0);
    // If the ID were reused, anything that still refers to the deleted level would silently point
    // to the new one.
    EXPECT_GT(next.nLevelID, level.nLevelID);
}

TEST_F(AuthServer, VersionsAreOfferedAsTheirOptionTypes)
{
    ASSERT_EQ(Store::SetOption("ServerDBVersion", "1.10"), 0);
    CObLinkedList admin, server;
    EXPECT_GE(OSTREL_CALL(Bastion, SelectAdminOption, &admin), 1);
    EXPECT_GE(OSTREL_CALL(Bastion, SelectServerAppOption, &server), 1);
    auto find = [](CObLinkedList& list, int type) {
        for (AdminOptionInfo* option : list.Items<AdminOptionInfo>())
            if (option->nType == type)
                return std::string(option->szValue);
        return std::string("<none>");
    };
    // The value set in the store reaches the administrator list unchanged, as text: "1.10" does
    // not become "1.1".
    EXPECT_EQ(find(admin, ADMIN_OPTION_SERVER_DB_VERSION), "1.10");
    EXPECT_EQ(find(server, SERVER_OPTION_SERVER_VERSION), "1.6");
    // The database version belongs to the administrator options alone, so the server list must not
    // offer that type.
    EXPECT_EQ(find(server, ADMIN_OPTION_SERVER_DB_VERSION), "<none>");
}

TEST_F(AuthServer, AuditEntryIsStoredWithItsCategory)
{
    AccessLogInfo entry{};
    std::strcpy(entry.szAdminID, "root");
    std::strcpy(entry.szAddress, "10.1.2.3");
    std::strcpy(entry.szAction, "login");
    std::strcpy(entry.loginInfo.szAdminID, "root");
    // The category is a letter passed as a number, and the table keeps it as that number.
    ASSERT_EQ(OSTREL_CALL(Vigil, UpdateAccessLogList, &entry, 'A'), 0);

    ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT category, admin_id, address, action, entry FROM access_log");
        EXPECT_TRUE(query.executeStep());
        EXPECT_EQ(query.getColumn(0).getInt(), 'A');
        EXPECT_EQ(query.getColumn(1).getString(), "root");
        EXPECT_EQ(query.getColumn(2).getString(), "10.1.2.3");
        EXPECT_EQ(query.getColumn(3).getString(), "login");
        // Besides its own columns for the searchable fields, the row holds the whole record byte
        // for byte, nested login information included.
        EXPECT_EQ(query.getColumn(4).getBytes(), static_cast<int>(sizeof entry));
        EXPECT_EQ(std::memcmp(query.getColumn(4).getBlob(), &entry, sizeof entry), 0);
        return 0;
    });

    OSTREL_CALL(Bastion, DisconnectFromServer);
    // With the store closed the entry is refused with a negative code, so a caller learns that it
    // was not logged.
    EXPECT_LT(OSTREL_CALL(Vigil, UpdateAccessLogList, &entry, 'A'), 0);
}

} // namespace
