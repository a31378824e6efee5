#pragma once

// The database behind the manager libraries: one SQLite file that plays the
// server's database. One instance per process, shared by all nine libraries.
//
// Every statement is prepared with bound parameters; no SQL is ever built from
// a value. Work on the database happens inside a Session, which holds the
// store's lock for its lifetime (library threads and the UI thread share it).

#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include <SQLiteCpp/SQLiteCpp.h>

namespace ostrel::store {

// Result codes the store gives back through the libraries (texts: Part of the
// console's result-code table).
constexpr int kNotConnected = -201; // "Cannot connect to the socket": no server connection
constexpr int kDbOpenError = -501;  // "Cannot connect to DB"
constexpr int kDbError = -502;      // "DB initialize error": a statement failed
constexpr int kNotFound = -306;     // "Not found"
constexpr int kInvalidParam = -307; // "Invalid parameter"

// Where the embedded store lives: $OSTREL_STORE when set (a file path, never
// an SQLite URI), otherwise $XDG_DATA_HOME/varnek-ostrel/ostrel.db (or
// $HOME/.local/share/varnek-ostrel/ostrel.db). Empty when none of them is set:
// the store never falls back to a folder other users can reach.
std::string DefaultStorePath();

class Session;

class Store {
public:
    // Opens (creating and migrating when needed) the database file. 0 or a
    // negative code. Opening while open closes the previous database first.
    //
    // A new store is created private: missing folders 0700, the file 0600 (its
    // -wal and -shm files take the file's mode). An existing store that other
    // users can read is opened with a warning on standard error. A store that
    // cannot be written opens for reading when it needs no schema step
    // (IsReadOnly). A store written by a newer console (a schema step this one
    // does not know) is refused. A failed open writes nothing to the file.
    static int Open(const std::string& path);
    static void Close();
    static bool IsOpen();
    static std::string Path();
    // True while the open store can only be read.
    static bool IsReadOnly();
    // One line naming the store file and the cause when the last Open failed
    // ("Store /x/ostrel.db: not a database") or the open store is read-only;
    // empty otherwise, and after Close.
    static std::string Problem();

    // Number of schema steps applied (PRAGMA user_version).
    static int SchemaVersion();

    // Takes the store's lock; the session is empty (false) when no database is
    // open, or when the calling thread's batch lost its transaction (a disk
    // error rolled it back): nothing more is written until the batch ends.
    static Session Acquire();

    // A batch: everything the calling thread writes until EndBatch goes in one
    // write transaction, so a run of many small units of work waits for one
    // disk sync instead of one each. The store's lock is held from BeginBatch
    // to EndBatch: other threads wait for the batch to end, so a batch is kept
    // short. Inside it, each unit of work of WithWriteTx is a savepoint of its
    // own: one that fails takes back its own writes, as it would alone.
    // BeginBatch: 0; kDbError when the write transaction cannot begin or the
    // thread is inside a transaction or batch already; kNotConnected without a
    // store.
    static int BeginBatch();
    // Ends the calling thread's batch: commits it, or rolls it back when
    // `commit` is false. 0; kDbError when the commit failed (the whole batch is
    // then rolled back), the batch had lost its transaction, or the thread has
    // no batch.
    static int EndBatch(bool commit);

    // Options kept by the server (name -> text).
    static std::string GetOption(const std::string& name, const std::string& fallback = "");
    static int SetOption(const std::string& name, const std::string& value);
};

class Session {
public:
    explicit operator bool() const { return m_db != nullptr; }
    SQLite::Database& Db() { return *m_db; }

private:
    friend class Store;
    Session(std::unique_lock<std::recursive_mutex> lock, SQLite::Database* db)
        : m_lock(std::move(lock)), m_db(db) {}
    std::unique_lock<std::recursive_mutex> m_lock;
    SQLite::Database* m_db;
};

// Runs `work(db)` under the lock and turns SQLite failures into kDbError and
// a closed store into kNotConnected. `work` returns an int result.
template <class Work>
int WithDb(Work&& work)
{
    Session session = Store::Acquire();
    if (!session)
        return kNotConnected;
    try {
        return work(session.Db());
    } catch (const SQLite::Exception&) {
        return kDbError;
    }
}

// Runs `work(db)` as one write transaction under the lock: BEGIN IMMEDIATE
// takes the database's write lock first (waiting out another process within
// the busy timeout), so a unit of work that reads and then writes never meets
// a snapshot another process changed meanwhile. Commits when `work` returns 0
// or more; a negative result or an exception rolls everything back. Called
// inside another write transaction, it joins that one; called directly inside
// a batch (Store::BeginBatch), it is a savepoint of the batch's transaction,
// committed with the batch or rolled back alone. Every read-then-write
// operation of the libraries goes through here.
// A store that another process is writing is waited for, up to the busy
// timeout, before the transaction begins.
int WithWriteTxImpl(void* context, int (*call)(void*, SQLite::Database&));

template <class Work>
int WithWriteTx(Work&& work)
{
    using W = std::remove_reference_t<Work>;
    return WithWriteTxImpl(const_cast<void*>(static_cast<const void*>(&work)), [](void* c, SQLite::Database& db) {
        return (*static_cast<W*>(c))(db);
    });
}

} // namespace ostrel::store
