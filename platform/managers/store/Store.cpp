#include "platform/managers/store/Store.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sqlite3.h>

#include "platform/managers/store/Schema.h"

namespace ostrel::store {
namespace {

constexpr std::chrono::milliseconds kBusyTimeout{5000};

std::recursive_mutex g_mutex;
std::unique_ptr<SQLite::Database> g_db;
std::string g_path;

// Switching a file to the write-ahead log needs it to itself for a moment and
// answers "busy" at once, without waiting, while another process opens it at
// the same time: try again for as long as the busy timeout.
void UseWriteAheadLog(SQLite::Database& db)
{
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    for (;;) {
        try {
            db.exec("PRAGMA journal_mode = WAL");
            return;
        } catch (const SQLite::Exception& e) {
            if (e.getErrorCode() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Migrate(SQLite::Database& db)
{
    db.exec("CREATE TABLE IF NOT EXISTS schema_migrations ("
            " name TEXT PRIMARY KEY,"
            " applied_at INTEGER NOT NULL DEFAULT (strftime('%s','now')))");
    for (size_t i = 0; i < kMigrationCount; ++i) {
        // Each step is applied whole or not at all. The write lock is taken
        // before the check, so a second process opening the same fresh file
        // waits and then finds the step applied instead of applying it again.
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        SQLite::Statement check(db, "SELECT 1 FROM schema_migrations WHERE name = ?");
        check.bind(1, kMigrations[i].name);
        if (check.executeStep())
            continue;
        check.reset();
        db.exec(kMigrations[i].sql);
        SQLite::Statement mark(db, "INSERT INTO schema_migrations(name) VALUES (?)");
        mark.bind(1, kMigrations[i].name);
        mark.exec();
        transaction.commit();
    }
    // PRAGMA takes no bound parameter; the value is our own count.
    db.exec("PRAGMA user_version = " + std::to_string(kMigrationCount));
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
        base = std::filesystem::temp_directory_path();
    return (base / "varnek-ostrel" / "ostrel.db").string();
}

int Store::Open(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    g_db.reset();
    g_path.clear();
    try {
        std::error_code ec;
        auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
        auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db->setBusyTimeout(static_cast<int>(kBusyTimeout.count()));
        UseWriteAheadLog(*db);
        db->exec("PRAGMA foreign_keys = ON");
        Migrate(*db);
        g_db = std::move(db);
        g_path = path;
        return 0;
    } catch (const SQLite::Exception&) {
        return kDbOpenError;
    } catch (const std::exception&) {
        return kDbOpenError;
    }
}

void Store::Close()
{
    std::lock_guard lock(g_mutex);
    g_db.reset();
    g_path.clear();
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

int Store::SchemaVersion()
{
    return WithDb([](SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); });
}

int WithWriteTxImpl(void* context, int (*call)(void*, SQLite::Database&))
{
    Session session = Store::Acquire();
    if (!session)
        return kNotConnected;
    SQLite::Database& db = session.Db();
    // Already inside a transaction of this connection (a unit of work calling
    // another): join it; the outermost one commits or rolls back.
    if (sqlite3_get_autocommit(db.getHandle()) == 0) {
        try {
            return call(context, db);
        } catch (const std::exception&) {
            return kDbError;
        }
    }
    try {
        db.exec("BEGIN IMMEDIATE");
    } catch (const SQLite::Exception&) {
        return kDbError;
    }
    int result;
    try {
        result = call(context, db);
    } catch (const std::exception&) {
        result = kDbError;
    }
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
    return Session(std::move(lock), db);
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
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement upsert(db, "INSERT INTO server_option(name, value) VALUES (?, ?)"
                                     " ON CONFLICT(name) DO UPDATE SET value = excluded.value");
        upsert.bind(1, name);
        upsert.bind(2, value);
        upsert.exec();
        return 0;
    });
}

} // namespace ostrel::store
