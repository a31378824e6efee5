#include "platform/managers/store/Store.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/managers/store/Schema.h"

namespace ostrel::store {
namespace {

constexpr std::chrono::milliseconds kBusyTimeout{5000};

std::recursive_mutex g_mutex;
std::unique_ptr<SQLite::Database> g_db;
std::string g_path;
bool g_readOnly = false;
std::string g_problem;
// The open batch's hold on the store's lock (owned while a batch is open; only
// the batch's thread can reach it then), and how deep the lock's holder is in
// units of work of WithWriteTx.
std::unique_lock<std::recursive_mutex> g_batchLock;
int g_unitDepth = 0;

// Why an open fails, in the words the user reads after the store's path.
struct OpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ErrnoText(int error)
{
    return std::generic_category().message(error);
}

std::string CauseOf(const SQLite::Exception& e, SQLite::Database* db)
{
    switch (e.getErrorCode()) {
    case SQLITE_NOTADB:
        return "not a database";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "locked by another program";
    case SQLITE_FULL:
        return "disk full";
    case SQLITE_READONLY:
        return "read-only";
    case SQLITE_CORRUPT:
        return "damaged (not a whole database)";
    case SQLITE_PERM:
        return ErrnoText(EACCES);
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        if (db)
            if (int error = sqlite3_system_errno(db->getHandle()))
                return ErrnoText(error);
        break;
    }
    return e.getErrorStr();
}

// Creates the folder and any missing folder above it, each 0700 (the umask
// can only take rights away). Folders that exist are left as they are.
void MakeFolders(const std::filesystem::path& folder)
{
    if (folder.empty())
        return;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw OpenError("cannot create the folder " + folder.string() + ": " + ErrnoText(ENOTDIR));
        return;
    }
    if (errno != ENOENT)
        throw OpenError("cannot reach the folder " + folder.string() + ": " + ErrnoText(errno));
    if (folder.has_parent_path() && folder.parent_path() != folder)
        MakeFolders(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw OpenError("cannot create the folder " + folder.string() + ": " + ErrnoText(errno));
}

// Creates the store file empty and private (an empty file is an empty
// database). False when it exists already (perhaps made meanwhile by another
// console opening the same fresh store).
bool CreatePrivateFile(const std::filesystem::path& file)
{
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST)
        return false;
    throw OpenError("cannot create the file: " + ErrnoText(errno));
}

// An existing store: a file this user can read. One that other users can
// reach is opened all the same (it may be shared on purpose), with a warning.
void CheckExistingFile(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        throw OpenError(ErrnoText(errno));
    if (S_ISDIR(st.st_mode))
        throw OpenError("a folder, not a database file");
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw OpenError(ErrnoText(errno));
    ::close(fd);
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        std::fprintf(stderr, "ostrel: warning: the store %s can be read by other users (mode %s); chmod 600 it\n",
                     file.c_str(), mode);
    }
}

// Reading a store in write-ahead-log mode makes SQLite create its -wal and
// -shm files, with the mode of the store file. For a store that cannot be
// written that mode is read-only, and a -shm file left read-only would keep
// the store read-only after its owner made it writable again: the files this
// user owns get back the owner's right to write.
void KeepLogFilesWritable(const std::filesystem::path& file)
{
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = file.string() + suffix;
        struct stat st {};
        if (::lstat(side.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 0600) != 0600)
            ::chmod(side.c_str(), (st.st_mode & 07777) | 0600);
    }
}

// Switching a file to the write-ahead log needs it to itself for a moment and
// answers "busy" at once, without waiting, while another process opens it at
// the same time: try again for as long as the busy timeout. A store in the
// log already is left untouched.
void UseWriteAheadLog(SQLite::Database& db)
{
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    for (;;) {
        try {
            if (db.execAndGet("PRAGMA journal_mode").getString() != "wal")
                db.exec("PRAGMA journal_mode = WAL");
            return;
        } catch (const SQLite::Exception& e) {
            if (e.getErrorCode() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The schema steps the store still needs, by index, in order. A store holding
// a step this console does not know, or a higher version than it reaches,
// was written by a newer console: it is refused, never taken back down.
std::vector<size_t> PendingSteps(SQLite::Database& db)
{
    std::set<std::string> applied;
    if (db.tableExists("schema_migrations")) {
        SQLite::Statement names(db, "SELECT name FROM schema_migrations");
        while (names.executeStep())
            applied.insert(names.getColumn(0).getString());
    }
    std::set<std::string> known;
    for (size_t i = 0; i < kMigrationCount; ++i)
        known.insert(kMigrations[i].name);
    for (const std::string& name : applied)
        if (!known.count(name))
            throw OpenError("schema newer than this console knows (step " + name + "); the store is left unchanged");
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version > static_cast<int>(kMigrationCount))
        throw OpenError("schema newer than this console knows (version " + std::to_string(version) +
                        ", this console knows " + std::to_string(kMigrationCount) + "); the store is left unchanged");
    std::vector<size_t> pending;
    for (size_t i = 0; i < kMigrationCount; ++i)
        if (!applied.count(kMigrations[i].name))
            pending.push_back(i);
    return pending;
}

// Applies the pending steps, each whole or not at all, and keeps PRAGMA
// user_version at the number of steps applied (written only when it changes).
void Migrate(SQLite::Database& db, const std::vector<size_t>& pending)
{
    auto markVersion = [&db] {
        const int applied = db.execAndGet("SELECT count(*) FROM schema_migrations").getInt();
        if (db.execAndGet("PRAGMA user_version").getInt() != applied)
            db.exec("PRAGMA user_version = " + std::to_string(applied)); // our own count: no value from outside
    };
    for (size_t i : pending) {
        // The write lock is taken before the check, so a second process
        // opening the same fresh file waits and then finds the step applied
        // instead of applying it again.
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        db.exec("CREATE TABLE IF NOT EXISTS schema_migrations ("
                " name TEXT PRIMARY KEY,"
                " applied_at INTEGER NOT NULL DEFAULT (strftime('%s','now')))");
        SQLite::Statement check(db, "SELECT 1 FROM schema_migrations WHERE name = ?");
        check.bind(1, kMigrations[i].name);
        const bool done = check.executeStep();
        check.reset();
        if (!done) {
            db.exec(kMigrations[i].sql);
            SQLite::Statement mark(db, "INSERT INTO schema_migrations(name) VALUES (?)");
            mark.bind(1, kMigrations[i].name);
            mark.exec();
        }
        markVersion();
        transaction.commit();
    }
    if (pending.empty() && db.execAndGet("PRAGMA user_version").getInt() != static_cast<int>(kMigrationCount)) {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        markVersion();
        transaction.commit();
    }
}

// SQLite's own busy wait sleeps ever longer between tries (up to 100 ms), so
// a console waiting behind others that write without pause may never find the
// store free within the wait. Trying again about every millisecond, with a
// little jitter so that waiting processes do not try in step, keeps waits
// short and shared.
int BusyWait(void*, int count)
{
    thread_local std::chrono::steady_clock::time_point since;
    thread_local std::minstd_rand jitter(static_cast<unsigned>(::getpid()) ^
                                         static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        since = now;
    if (now - since >= kBusyTimeout)
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500 + jitter() % 1000));
    return 1;
}

// BEGIN IMMEDIATE waits for another process's write within the busy timeout;
// a "busy" that comes back without that wait (a log being recovered) is tried
// again until the same deadline.
bool BeginImmediate(SQLite::Database& db)
{
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    for (;;) {
        const int rc = sqlite3_exec(db.getHandle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

std::string DefaultStorePath()
{
    if (const char* named = std::getenv("OSTREL_STORE"); named && *named)
        return named;
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        return {};
    return (base / "varnek-ostrel" / "ostrel.db").string();
}

int Store::Open(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    g_db.reset();
    g_path.clear();
    g_readOnly = false;
    g_problem.clear();
    if (path.empty()) {
        g_problem = "Store: no private folder for it, HOME and XDG_DATA_HOME are not set"
                    " (OSTREL_STORE may name the store file)";
        return kDbOpenError;
    }
    // An absolute path is never taken for an SQLite URI ("file:...").
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(path, ec);
    if (ec)
        file = path;
    const std::string where = "Store " + file.string() + ": ";
    std::unique_ptr<SQLite::Database> db;
    try {
        MakeFolders(file.parent_path());
        if (!CreatePrivateFile(file))
            CheckExistingFile(file);
        // Opens for reading only when the file cannot be written.
        db = std::make_unique<SQLite::Database>(file.string(), SQLite::OPEN_READWRITE);
        sqlite3_busy_handler(db->getHandle(), BusyWait, nullptr);
        // Everything up to here only reads: a file that is no database, or
        // one from a newer console, fails before anything is written.
        db->execAndGet("SELECT count(*) FROM sqlite_master");
        const std::vector<size_t> pending = PendingSteps(*db);
        const bool readOnly = sqlite3_db_readonly(db->getHandle(), "main") == 1;
        if (readOnly)
            KeepLogFilesWritable(file);
        if (readOnly && !pending.empty())
            throw OpenError("read-only, and it needs changes before this console can use it");
        if (!readOnly) {
            UseWriteAheadLog(*db);
            Migrate(*db, pending);
        }
        db->exec("PRAGMA foreign_keys = ON");
        g_db = std::move(db);
        g_path = path;
        g_readOnly = readOnly;
        if (readOnly)
            g_problem = where + "read-only, logins work but changes cannot be saved";
        return 0;
    } catch (const OpenError& e) {
        g_problem = where + e.what();
    } catch (const SQLite::Exception& e) {
        g_problem = where + CauseOf(e, db.get());
    } catch (const std::exception& e) {
        g_problem = where + e.what();
    }
    return kDbOpenError;
}

void Store::Close()
{
    std::lock_guard lock(g_mutex);
    g_db.reset();
    g_path.clear();
    g_readOnly = false;
    g_problem.clear();
}

bool Store::IsOpen()
{
    std::lock_guard lock(g_mutex);
    return g_db != nullptr;
}

std::string Store::Path()
{
    std::lock_guard lock(g_mutex);
    return g_path;
}

bool Store::IsReadOnly()
{
    std::lock_guard lock(g_mutex);
    return g_db && g_readOnly;
}

std::string Store::Problem()
{
    std::lock_guard lock(g_mutex);
    return g_problem;
}

int Store::SchemaVersion()
{
    return WithDb([](SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); });
}

namespace {

// Runs a unit of work one level deeper; an exception is a failure.
int RunUnit(void* context, int (*call)(void*, SQLite::Database&), SQLite::Database& db)
{
    struct Depth {
        Depth() { ++g_unitDepth; }
        ~Depth() { --g_unitDepth; }
    } depth;
    try {
        return call(context, db);
    } catch (const std::exception&) {
        return kDbError;
    }
}

// A unit of work directly inside a batch: a savepoint, released when the unit
// succeeds, rolled back to (only its own writes) when it fails.
int RunUnitInBatch(void* context, int (*call)(void*, SQLite::Database&), SQLite::Database& db)
{
    sqlite3* handle = db.getHandle();
    if (sqlite3_exec(handle, "SAVEPOINT unit_of_work", nullptr, nullptr, nullptr) != SQLITE_OK)
        return kDbError;
    int result = RunUnit(context, call, db);
    if (result >= 0 && sqlite3_exec(handle, "RELEASE unit_of_work", nullptr, nullptr, nullptr) == SQLITE_OK)
        return result;
    if (sqlite3_get_autocommit(handle) == 0) {
        sqlite3_exec(handle, "ROLLBACK TO unit_of_work", nullptr, nullptr, nullptr);
        sqlite3_exec(handle, "RELEASE unit_of_work", nullptr, nullptr, nullptr);
    }
    return result < 0 ? result : kDbError;
}

} // namespace

int WithWriteTxImpl(void* context, int (*call)(void*, SQLite::Database&))
{
    Session session = Store::Acquire();
    if (!session)
        return kNotConnected;
    SQLite::Database& db = session.Db();
    if (sqlite3_get_autocommit(db.getHandle()) == 0) {
        // A unit of work called straight from a batch is a savepoint of it.
        if (g_batchLock.owns_lock() && g_unitDepth == 0)
            return RunUnitInBatch(context, call, db);
        // Inside a transaction of this connection (a unit of work calling
        // another): join it; the outermost one commits or rolls back.
        return RunUnit(context, call, db);
    }
    if (!BeginImmediate(db))
        return kDbError;
    int result = RunUnit(context, call, db);
    try {
        db.exec(result >= 0 ? "COMMIT" : "ROLLBACK");
    } catch (const SQLite::Exception&) {
        if (sqlite3_get_autocommit(db.getHandle()) == 0)
            sqlite3_exec(db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return kDbError;
    }
    return result;
}

Session Store::Acquire()
{
    std::unique_lock lock(g_mutex);
    SQLite::Database* db = g_db.get();
    // A batch whose transaction is gone (SQLite rolls back on a full disk or an
    // I/O error) writes nothing more: what followed would land outside it.
    if (db && g_batchLock.owns_lock() && sqlite3_get_autocommit(db->getHandle()) != 0)
        db = nullptr;
    return Session(std::move(lock), db);
}

int Store::BeginBatch()
{
    std::unique_lock lock(g_mutex);
    if (!g_db)
        return kNotConnected;
    // Another thread's batch holds the lock until it ends: only this thread's
    // own batch or transaction can be open here.
    if (g_batchLock.owns_lock() || sqlite3_get_autocommit(g_db->getHandle()) == 0)
        return kDbError;
    if (!BeginImmediate(*g_db))
        return kDbError;
    g_batchLock = std::move(lock);
    return 0;
}

int Store::EndBatch(bool commit)
{
    std::unique_lock lock(g_mutex);
    if (!g_batchLock.owns_lock())
        return kDbError;
    int result = commit ? 0 : kDbError;
    if (g_db && sqlite3_get_autocommit(g_db->getHandle()) == 0) {
        sqlite3* handle = g_db->getHandle();
        if (commit && sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            result = kDbError;
        if (sqlite3_get_autocommit(handle) == 0)
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        result = kDbError; // the transaction was lost on the way (or the store closed)
    }
    g_batchLock.unlock();
    g_batchLock = std::unique_lock<std::recursive_mutex>();
    return commit ? result : 0;
}

std::string Store::GetOption(const std::string& name, const std::string& fallback)
{
    Session session = Acquire();
    if (!session)
        return fallback;
    try {
        SQLite::Statement query(session.Db(), "SELECT value FROM server_option WHERE name = ?");
        query.bind(1, name);
        if (query.executeStep())
            return query.getColumn(0).getString();
    } catch (const SQLite::Exception&) {
    }
    return fallback;
}

int Store::SetOption(const std::string& name, const std::string& value)
{
    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement upsert(db, "INSERT INTO server_option(name, value) VALUES (?, ?)"
                                     " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
        upsert.bind(1, name);
        upsert.bind(2, value);
        upsert.exec();
        return 0;
    });
}

} // namespace ostrel::store
