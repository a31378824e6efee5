/*
 * Lets tests steer simulated calls and keeps the readers' basic state. Injected faults, delays and
 * call records live in process memory under one mutex, and Intercept consults them as an operation
 * starts. Readers, their connection and control state, sections and user lists live in the
 * database, reached through store units of work. AddReader has to come first, because the state
 * changes and user writes here answer with an error for a reader without a state row. Reset clears
 * the in-memory part and leaves the stored readers alone.
 */
#include "platform/managers/sim/Sim.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "app/records/DeviceListItem.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

// A device ID of 0 matches any device in Intercept. An entry stays in the list only while
// remaining is above 0.
struct Fault {
    std::string operation;
    uint32_t deviceId;
    int code;
    int remaining;
};

// Guards the faults, delays, counts and call order below; the progress switch is atomic and is
// used without it.
std::mutex g_mutex;
std::vector<Fault> g_faults;
std::map<std::string, int> g_delays;
std::map<std::string, int> g_calls;
// Stops growing at kCallOrderKept entries, while the counts in g_calls go on, so the two can
// differ in a long run.
std::vector<std::string> g_order;
constexpr size_t kCallOrderKept = 65536;
std::atomic<bool> g_progressFromWorker{false};

constexpr int kCannotFindDevice = -401;
constexpr int kDeviceNotReachable = -201;

// 0 when the reader exists and is connected, else the code of why not.
int ReaderReachable(SQLite::Database& db, uint32_t deviceId)
{
    // Runs on the caller's database handle, so a check made inside a write transaction belongs to
    // the same unit of work as the write that follows it.
    SQLite::Statement query(db, "SELECT connected FROM sim_reader_state WHERE device_id = ?");
    query.bind(1, static_cast<int64_t>(deviceId));
    if (!query.executeStep())
        return kCannotFindDevice;
    return query.getColumn(0).getInt() == 0 ? kDeviceNotReachable : 0;
}

} // namespace

void FailNext(const std::string& operation, int code, int count, uint32_t deviceId)
{
    // Without this, a count of 0 would still fail one call, because a fault is matched before its
    // remaining count is lowered.
    if (count <= 0)
        return;
    std::lock_guard lock(g_mutex);
    g_faults.push_back({operation, deviceId, code, count});
}

// Replaces an earlier delay of the same operation; 0 or less means no wait.
void SetDelay(const std::string& operation, int ms)
{
    std::lock_guard lock(g_mutex);
    g_delays[operation] = ms;
}

// Network.cpp: the restart counts go with the other counts.
void ClearRestarts();

void Reset()
{
    // These two run before g_mutex is taken, so it is not held while their code runs.
    ClearRestarts();
    ResetEventPhotos();
    std::lock_guard lock(g_mutex);
    g_faults.clear();
    g_delays.clear();
    g_calls.clear();
    g_order.clear();
    g_progressFromWorker = false;
}

void SetReportProgressFromWorker(bool fromWorker)
{
    g_progressFromWorker = fromWorker;
}

bool ReportProgressFromWorker()
{
    return g_progressFromWorker;
}

int CallCount(const std::string& operation)
{
    std::lock_guard lock(g_mutex);
    // Looks up with find, since indexing the map would add an entry for an operation that was
    // never called.
    auto it = g_calls.find(operation);
    return it == g_calls.end() ? 0 : it->second;
}

std::vector<std::string> CallOrder()
{
    std::lock_guard lock(g_mutex);
    return g_order;
}

// Bookkeeping is done under the lock, the wait after it. A call that is going to fail is still
// counted and still delayed.
int Intercept(const char* operation, uint32_t deviceId)
{
    int delay = 0;
    int code = 0;
    {
        std::lock_guard lock(g_mutex);
        ++g_calls[operation];
        // Kept for tests: a console that runs for days keeps only the first calls.
        if (g_order.size() < kCallOrderKept)
            g_order.emplace_back(operation);
        if (auto it = g_delays.find(operation); it != g_delays.end())
            delay = it->second;
        // Faults are tried in the order they were injected, and one call uses up at most one.
        // After FailNext with code -201 and count 2, two matching calls get -201 and the third
        // gets 0.
        for (auto it = g_faults.begin(); it != g_faults.end(); ++it) {
            if (it->operation == operation && (it->deviceId == 0 || it->deviceId == deviceId)) {
                code = it->code;
                if (--it->remaining <= 0)
                    g_faults.erase(it);
                // Leaving the loop here is required, since the erase above invalidates the
                // iterator.
                break;
            }
        }
    }
    // Sleeps with the mutex released, so a delayed operation does not hold up calls on other
    // threads.
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return code;
}

int TakeDeviceFault(const char* operation, uint32_t deviceId)
{
    // Faults for any device are stored with ID 0, so an ID of 0 would match them below; they are
    // left for Intercept to take.
    if (deviceId == 0)
        return 0;
    std::lock_guard lock(g_mutex);
    for (auto it = g_faults.begin(); it != g_faults.end(); ++it) {
        if (it->operation == operation && it->deviceId == deviceId) {
            const int code = it->code;
            if (--it->remaining <= 0)
                g_faults.erase(it);
            return code;
        }
    }
    return 0;
}

int AddReader(uint32_t deviceId, uint32_t model, const std::string& name, const std::string& ipAddress,
              bool registered)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        // A reader put on the network again keeps what hangs on it (its state,
        // configuration and memberships): the row is updated, never replaced.
        SQLite::Statement device(db, "INSERT INTO device(device_id, name, model, ip_address, registered)"
                                     " VALUES (?, ?, ?, ?, ?) ON CONFLICT(device_id) DO UPDATE SET"
                                     " name = excluded.name, model = excluded.model,"
                                     " ip_address = excluded.ip_address, registered = excluded.registered");
        device.bind(1, static_cast<int64_t>(deviceId));
        device.bind(2, name);
        device.bind(3, static_cast<int64_t>(model));
        device.bind(4, ipAddress);
        device.bind(5, registered ? 1 : 0);
        device.exec();
        // An existing state row is left alone, so a reader that was disconnected stays so when it
        // is added again.
        SQLite::Statement state(db, "INSERT OR IGNORE INTO sim_reader_state(device_id) VALUES (?)");
        state.bind(1, static_cast<int64_t>(deviceId));
        state.exec();
        return 0;
    });
}

int SetConnected(uint32_t deviceId, bool connected)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE sim_reader_state SET connected = ? WHERE device_id = ?");
        update.bind(1, connected ? 1 : 0);
        update.bind(2, static_cast<int64_t>(deviceId));
        // The update reports the rows it changed; none means the reader has no state row.
        // Connection is not checked first, or a disconnected reader could never be connected
        // again.
        return update.exec() == 1 ? 0 : kCannotFindDevice;
    });
}

// Needs a connected reader, unlike GetControl, which also answers for a disconnected one. Any
// non-zero value is stored as 1.
int SetControl(uint32_t deviceId, int enable)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (int unreachable = ReaderReachable(db, deviceId))
            return unreachable;
        SQLite::Statement update(db, "UPDATE sim_reader_state SET control_enabled = ? WHERE device_id = ?");
        update.bind(1, enable ? 1 : 0);
        update.bind(2, static_cast<int64_t>(deviceId));
        update.exec();
        return 0;
    });
}

int GetControl(uint32_t deviceId)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT control_enabled FROM sim_reader_state WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        return query.executeStep() ? query.getColumn(0).getInt() : kCannotFindDevice;
    });
}

// Reads the registration table, not the state table, so the connection plays no part.
int GetModel(uint32_t deviceId)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT model FROM device WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        return query.executeStep() ? query.getColumn(0).getInt() : kCannotFindDevice;
    });
}

int CheckReachable(uint32_t deviceId)
{
    return store::WithDb([&](SQLite::Database& db) { return ReaderReachable(db, deviceId); });
}

int WriteSection(uint32_t deviceId, const std::string& section, const std::string& data)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement write(db, "INSERT INTO sim_reader_section(device_id, section, data) VALUES (?, ?, ?)"
                                    " ON CONFLICT(device_id, section) DO UPDATE SET data = excluded.data");
        write.bind(1, static_cast<int64_t>(deviceId));
        write.bind(2, section);
        // An empty string is bound as a zero-length blob, not as NULL, because data() is never
        // null; the section then still counts as written.
        write.bind(3, data.data(), static_cast<int>(data.size()));
        write.exec();
        return 0;
    });
}

// Asks only that the reader has a state row, so users can be put on a disconnected or locked one;
// SendReaderUser is the stricter way.
int PutReaderUser(uint32_t deviceId, uint32_t userId)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement reader(db, "SELECT 1 FROM sim_reader_state WHERE device_id = ?");
        reader.bind(1, static_cast<int64_t>(deviceId));
        const bool known = reader.executeStep();
        // Ends the read before the insert; the answer is saved in known first because the reset
        // gives up the row.
        reader.reset();
        if (!known)
            return kCannotFindDevice;
        // A user already held keeps the header, templates and faces that PutReaderUserRecords
        // stored.
        SQLite::Statement put(db, "INSERT OR IGNORE INTO sim_reader_user(device_id, user_id) VALUES (?, ?)");
        put.bind(1, static_cast<int64_t>(deviceId));
        put.bind(2, static_cast<int64_t>(userId));
        put.exec();
        return 0;
    });
}

int SendReaderUser(uint32_t deviceId, uint32_t userId)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        // A locked reader takes no user either.
        if (int state = CheckReader(deviceId); state < 0)
            return state;
        SQLite::Statement put(db, "INSERT OR IGNORE INTO sim_reader_user(device_id, user_id) VALUES (?, ?)");
        put.bind(1, static_cast<int64_t>(deviceId));
        put.bind(2, static_cast<int64_t>(userId));
        put.exec();
        return 0;
    });
}

int ReadSection(uint32_t deviceId, const std::string& section, std::string& data)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT data FROM sim_reader_section WHERE device_id = ? AND section = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        query.bind(2, section);
        // The caller's string is left untouched when the section was never written.
        if (!query.executeStep())
            return store::kNotFound;
        const SQLite::Column column = query.getColumn(0);
        // The blob pointer is valid only while the statement stays on this row, so the bytes are
        // copied out here.
        data.assign(static_cast<const char*>(column.getBlob()), static_cast<size_t>(column.getBytes()));
        return 0;
    });
}

bool HasNoticeDisplay(uint32_t model)
{
    return model == MODEL_KAVIO || model == MODEL_TARVO || model == MODEL_ULVAN || model == MODEL_VIMRA;
}

std::vector<uint32_t> ReaderUsers(uint32_t deviceId)
{
    std::vector<uint32_t> users;
    store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT user_id FROM sim_reader_user WHERE device_id = ? ORDER BY user_id");
        query.bind(1, static_cast<int64_t>(deviceId));
        while (query.executeStep())
            users.push_back(static_cast<uint32_t>(query.getColumn(0).getInt64()));
        return 0;
    });
    return users;
}

int DeleteReaderUsers(uint32_t deviceId, const uint32_t* userIds, int count)
{
    // A null list is accepted with a count of 0, which deletes nothing but still checks the
    // reader.
    if (count > 0 && !userIds)
        return store::kInvalidParam;
    return store::WithWriteTx([&](SQLite::Database& db) {
        // Checks existence and connection only; the lock state is not looked at.
        if (int unreachable = ReaderReachable(db, deviceId))
            return unreachable;
        SQLite::Statement remove(db, "DELETE FROM sim_reader_user WHERE device_id = ? AND user_id = ?");
        int deleted = 0;
        for (int i = 0; i < count; ++i) {
            remove.reset();
            remove.bind(1, static_cast<int64_t>(deviceId));
            remove.bind(2, static_cast<int64_t>(userIds[i]));
            // Adds the rows each delete removed, so a repeated ID counts once: for a reader
            // holding 5 and 7, the list 5, 5, 9 gives 1 + 0 + 0 = 1.
            deleted += remove.exec();
        }
        return deleted;
    });
}

} // namespace ostrel::sim
