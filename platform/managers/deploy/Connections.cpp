// Connections to the devices, their status reports and the device search,
// all run by the library's own thread.

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "app/records/RecordText.h"
#include "app/records/ops/DeployOps.h"
#include "platform/managers/deploy/Worker.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::deploy {
namespace {

using namespace std::chrono_literals;

// How often the thread looks at the devices it watches.
constexpr auto kPollPeriod = 100ms;
// Stands for a status not looked at yet. It must differ from whatever ConnectionStatus can return,
// because PollLocked reports only a status that differs from the last one.
constexpr int kUnknownStatus = INT_MIN;

// A watched device: a copy of the caller's record, the function to tell and the status last seen.
// Entries live in Worker::m_connections and are touched under its mutex.
struct Connection {
    DeviceListItem device;
    DeviceStatusCallbackFn callback;
    int lastStatus = kUnknownStatus;
};

// A report to hand to the console, outside the lock.
struct Report {
    DeviceStatusCallbackFn callback;
    // A copy, because the connection may be erased before the report is delivered.
    DeviceListItem device;
    int status;
};

// Address and port come from the caller, since a reader behind a host is reported with the
// target's address and port instead of its own.
DeviceSearchResult ResultOf(const sim::NetworkReader& reader, uint32_t kind, const std::string& address, uint32_t port)
{
    DeviceSearchResult result{};
    result.nKind = kind;
    result.nModel = reader.model;
    // A reader with a slot is identified by that slot: slot 3 gives ID 3, while slot -1 gives the
    // reader's own ID.
    result.nDeviceID = reader.slot >= 0 ? static_cast<uint32_t>(reader.slot) : reader.deviceId;
    CopyRecordText(result.szIPAddress, address);
    result.nPort = port;
    return result;
}

bool OnLan(const sim::NetworkReader& reader)
{
    return (reader.connType == CONN_ETHERNET || reader.connType == CONN_WLAN) && reader.lineHost == 0 &&
           reader.slot < 0;
}

// The devices that answer at one target.
std::vector<DeviceSearchResult> Search(const SearchJob& job, const DeviceSearchTarget& target)
{
    std::vector<DeviceSearchResult> found;
    const std::string address(RecordTextOf(target.szAddress));
    for (const sim::NetworkReader& reader : sim::NetworkReaders()) {
        switch (target.nKind) {
        // A UDP target finds every LAN reader; its address and port are not compared, whereas TCP
        // needs both to match.
        case SEARCH_KIND_UDP:
            if (OnLan(reader))
                found.push_back(ResultOf(reader, SEARCH_KIND_UDP, reader.address, reader.port));
            break;
        case SEARCH_KIND_TCP:
            if (OnLan(reader) && reader.address == address && reader.port == target.nPort)
                found.push_back(ResultOf(reader, SEARCH_KIND_TCP, reader.address, reader.port));
            break;
        case SEARCH_KIND_SERIAL:
            if (job.hostId != 0) {
                // The RS485 line behind the host: its slaves and modules.
                if (reader.lineHost == job.hostId)
                    found.push_back(ResultOf(reader, SEARCH_KIND_SERIAL, address, target.nPort));
            } else if ((reader.connType == CONN_RS232 || reader.connType == CONN_RS485) && reader.lineHost == 0 &&
                       (address.empty() || reader.address == address)) {
                // Without a host, an empty target address matches every serial reader that is not
                // behind one. The port reported is the target's.
                found.push_back(ResultOf(reader, SEARCH_KIND_SERIAL, reader.address, target.nPort));
            }
            break;
        case SEARCH_KIND_USB:
            if (reader.connType == CONN_USB && reader.lineHost == 0)
                found.push_back(ResultOf(reader, SEARCH_KIND_USB, "", 0));
            break;
        case SEARCH_KIND_VIRTUAL_USB:
            if (reader.connType == CONN_VIRTUAL_USB && reader.lineHost == 0)
                found.push_back(ResultOf(reader, SEARCH_KIND_VIRTUAL_USB, reader.address, reader.port));
            break;
        default: break;
        }
    }
    return found;
}

// One background thread runs the queued searches and polls the watched devices. Open,
// SetServerCallback and Queue change the shared state under m_mutex, start the thread when it is
// first needed and wake it. Run serves searches before polling, and calls the console's callbacks
// with the mutex released.
class Worker {
public:
    static Worker& Instance()
    {
        // Destroyed when the library is unloaded: the thread stops first.
        static Worker worker;
        return worker;
    }

    ~Worker()
    {
        {
            // Setting the flag under the mutex keeps it from falling between the thread's test of
            // the wait condition and its sleep, where the wake-up would be lost.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        // Comes after the join, so no poll can reopen a connection that is closed here.
        for (const auto& [id, connection] : m_connections)
            sim::CloseConnection(id);
    }

    void Open(const DeviceListItem& device, DeviceStatusCallbackFn callback)
    {
        std::lock_guard lock(m_mutex);
        // Opening a device again replaces its record and callback and resets the status, so the
        // next poll reports it even if nothing changed.
        m_connections[device.nDeviceID] = Connection{device, callback, kUnknownStatus};
        StartLocked();
        m_wake.notify_all();
    }

    // Closing an ID that is not watched erases nothing. A report gathered before the erase can
    // still reach the callback after this returns.
    void Close(uint32_t deviceId)
    {
        std::lock_guard lock(m_mutex);
        m_connections.erase(deviceId);
        sim::CloseConnection(deviceId);
    }

    void SetServerCallback(DeviceStatusCallbackFn callback)
    {
        std::lock_guard lock(m_mutex);
        m_serverCallback = callback;
        // Forgetting the last statuses makes the next poll report every server device to the new
        // callback. A null callback ends these reports and does not start the thread.
        m_serverLast.clear();
        m_serverFresh = callback != nullptr;
        if (callback)
            StartLocked();
        m_wake.notify_all();
    }

    void Queue(SearchJob job)
    {
        std::lock_guard lock(m_mutex);
        m_searches.push_back(std::move(job));
        StartLocked();
        m_wake.notify_all();
    }

private:
    Worker() = default;

    // The caller holds m_mutex, so two callers cannot both find the thread missing. It stays
    // joinable until the destructor joins it, hence it is started once.
    void StartLocked()
    {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (!m_searches.empty()) {
                // The job is moved out of the queue so that it can run unlocked while others are
                // added. The loop then starts over, so waiting searches are all served before the
                // next poll.
                SearchJob job = std::move(m_searches.front());
                m_searches.pop_front();
                lock.unlock();
                RunSearch(job);
                lock.lock();
                continue;
            }
            std::vector<Report> reports = PollLocked(lock);
            // std::mutex is not recursive: a callback that opens or closes a connection would
            // deadlock if the lock were still held.
            lock.unlock();
            for (Report& report : reports)
                report.callback(&report.device, report.status);
            lock.lock();
            // Sleeps up to 100 ms between polls. The condition is also tested before sleeping, so
            // a search or connection added while the callbacks ran is taken up at once.
            m_wake.wait_for(lock, kPollPeriod, [this] { return m_stopping || !m_searches.empty() || HasNewLocked(); });
        }
    }

    // The caller holds m_mutex. True while some connection was never polled or a new server
    // callback waits for its first look.
    bool HasNewLocked() const
    {
        for (const auto& [id, connection] : m_connections)
            if (connection.lastStatus == kUnknownStatus)
                return true;
        return m_serverFresh;
    }

    // The status changes since the last look (every status the first time).
    std::vector<Report> PollLocked(std::unique_lock<std::mutex>& lock)
    {
        // What to look at, then the store without the lock.
        std::vector<uint32_t> ids;
        // Only the IDs are taken along, because the map may change while the lock is released.
        for (const auto& [id, connection] : m_connections)
            ids.push_back(id);
        const DeviceStatusCallbackFn serverCallback = m_serverCallback;
        lock.unlock();
        std::map<uint32_t, int> now;
        for (uint32_t id : ids) {
            const int status = ConnectionStatus(id);
            if (status == DEVICE_STATUS_CONNECTED)
                sim::OpenConnection(id);
            else
                sim::CloseConnection(id);
            now[id] = status;
        }
        std::vector<DeviceListItem> serverDevices;
        if (serverCallback)
            serverDevices = ServerDevices();
        lock.lock();

        std::vector<Report> reports;
        // Close may have run during the unlocked stretch, before the loop above opened the
        // connection again; this undoes that opening.
        for (const auto& [id, status] : now)
            if (!m_connections.count(id))
                sim::CloseConnection(id); // closed meanwhile
        for (auto& [id, connection] : m_connections) {
            // A connection added during the unlocked stretch has no entry here. It keeps
            // kUnknownStatus, which makes HasNewLocked cut the next wait short.
            auto it = now.find(id);
            if (it == now.end() || it->second == connection.lastStatus)
                continue;
            connection.lastStatus = it->second;
            DeviceListItem device = connection.device;
            device.nStatus = it->second;
            if (connection.callback)
                reports.push_back({connection.callback, device, it->second});
        }
        // If the callback was replaced meanwhile, the devices read for the old one are dropped and
        // m_serverFresh stays set, so the next poll follows at once.
        if (m_serverCallback && m_serverCallback == serverCallback) {
            m_serverFresh = false;
            for (const DeviceListItem& device : serverDevices) {
                // A device seen for the first time is inserted and reported; later it is reported
                // only when its status differs from the stored one.
                auto [it, inserted] = m_serverLast.try_emplace(device.nDeviceID, device.nStatus);
                if (!inserted && it->second == device.nStatus)
                    continue;
                it->second = device.nStatus;
                reports.push_back({m_serverCallback, device, device.nStatus});
            }
        }
        return reports;
    }

    // The registered readers reached through the server, with what the server sees of them.
    static std::vector<DeviceListItem> ServerDevices()
    {
        std::vector<DeviceListItem> devices;
        store::WithDb([&](SQLite::Database& db) {
            // Leaves out devices attached directly, which are watched through m_connections when
            // opened, and models 8 and 9.
            SQLite::Statement query(db, "SELECT device_id, model FROM device WHERE registered <> 0 AND direct = 0"
                                        " AND model NOT IN (8, 9) ORDER BY device_id");
            while (query.executeStep()) {
                DeviceListItem device{};
                device.nDeviceID = static_cast<uint32_t>(query.getColumn(0).getInt64());
                device.nModel = static_cast<uint32_t>(query.getColumn(1).getInt64());
                devices.push_back(device);
            }
            return 0;
        });
        for (DeviceListItem& device : devices) {
            const int state = sim::CheckReader(device.nDeviceID);
            device.nStatus = state == 0 ? DEVICE_STATUS_CONNECTED : state;
        }
        return devices;
    }

    // Runs without m_mutex, on the worker thread.
    void RunSearch(const SearchJob& job)
    {
        for (const DeviceSearchTarget& target : job.targets) {
            {
                // Looking at the flag before each target lets the destructor wait for the current
                // target at most, not for the whole job.
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
            }
            // Each target takes its time and may fail to answer (tests make it so).
            std::vector<DeviceSearchResult> found;
            if (sim::Intercept("SearchDeviceTarget", 0) == 0)
                found = Search(job, target);
            // Called once per target even when nothing answered, then with null and 0. The array
            // belongs to this pass of the loop, so the callback must copy what it wants to keep.
            job.callback(found.empty() ? nullptr : found.data(), static_cast<int>(found.size()));
        }
    }

    // Guards the connections, the server callback with its last statuses, the search queue and
    // both flags.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stopping = false;
    std::map<uint32_t, Connection> m_connections;
    DeviceStatusCallbackFn m_serverCallback = nullptr;
    std::map<uint32_t, int> m_serverLast;
    bool m_serverFresh = false; // the first look after a new callback is due
    std::deque<SearchJob> m_searches;
};

} // namespace

// CheckReader's 0 becomes DEVICE_STATUS_CONNECTED; any other code is passed on as the status
// itself.
int ConnectionStatus(uint32_t deviceId)
{
    const int state = sim::CheckReader(deviceId);
    return state == 0 ? DEVICE_STATUS_CONNECTED : state;
}

void OpenConnectionJob(const DeviceListItem& device, DeviceStatusCallbackFn callback)
{
    // Opening here lets the connection count as open when the call returns, not only after the
    // worker's first poll; SelectDeviceList asks for exactly that.
    if (ConnectionStatus(device.nDeviceID) == DEVICE_STATUS_CONNECTED)
        sim::OpenConnection(device.nDeviceID);
    Worker::Instance().Open(device, callback);
}

void CloseConnectionJob(uint32_t deviceId)
{
    Worker::Instance().Close(deviceId);
}

void SetServerStatusCallback(DeviceStatusCallbackFn callback)
{
    Worker::Instance().SetServerCallback(callback);
}

void QueueSearch(SearchJob job)
{
    Worker::Instance().Queue(std::move(job));
}

} // namespace ostrel::deploy

using namespace ostrel;

OSTREL_EXPORT int SetServerDeviceStatusCallback(DeviceStatusCallbackFn pCallback)
{
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    deploy::SetServerStatusCallback(pCallback);
    return 0;
}

OSTREL_EXPORT int ConnectJobToDeviceSocket(DeviceListItem* pDevice, DeviceStatusCallbackFn pCallback)
{
    if (!pDevice || !pCallback)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, pDevice->nDeviceID))
        return injected;
    // The record is copied, so it need not outlive the call. The 0 returned means only that the
    // device is watched; its status arrives through the callback.
    deploy::OpenConnectionJob(*pDevice, pCallback);
    return 0;
}

OSTREL_EXPORT int ConnectToDeviceSocket(DeviceSearchTarget* pTarget, DeviceStatusCallbackFn pCallback)
{
    if (!pTarget)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, pTarget->nDeviceID))
        return injected;
    // Unlike ConnectJobToDeviceSocket, a reader that fails the check is refused at once and is not
    // watched.
    if (int state = sim::CheckReader(pTarget->nDeviceID); state < 0)
        return state;
    const std::string address(RecordTextOf(pTarget->szAddress));
    if (!address.empty() && (pTarget->nKind == SEARCH_KIND_TCP || pTarget->nKind == SEARCH_KIND_SERIAL ||
                             pTarget->nKind == SEARCH_KIND_RS485)) {
        // Only the device at that address answers there.
        if (sim::ReaderAddress(pTarget->nDeviceID) != address)
            return sim::kReaderUnreachable;
        // Port 0 accepts whatever port the reader has.
        if (pTarget->nKind == SEARCH_KIND_TCP && pTarget->nPort != 0) {
            NetworkInfo info{};
            if (sim::ReadNetwork(pTarget->nDeviceID, &info) < 0 || info.nPort != pTarget->nPort)
                return sim::kReaderUnreachable;
        }
    }
    DeviceListItem device{};
    device.nDeviceID = pTarget->nDeviceID;
    device.nModel = pTarget->nModel;
    device.bDirect = 1;
    std::memcpy(device.szIPAddress, pTarget->szAddress, sizeof device.szIPAddress);
    // An address that fills the whole field brings no terminator with it.
    device.szIPAddress[sizeof device.szIPAddress - 1] = '\0';
    deploy::OpenConnectionJob(device, pCallback);
    return 0;
}

OSTREL_EXPORT int CloseFromDeviceSocket(DeviceListItem* pDevice)
{
    if (!pDevice)
        return store::kInvalidParam;
    // The result is not used, so an injected failure does not stop the close.
    sim::Intercept(__func__, pDevice->nDeviceID);
    deploy::CloseConnectionJob(pDevice->nDeviceID);
    return 0;
}

OSTREL_EXPORT int SelectSearchDeviceList(int nMode, DeviceListItem* pHost, CObLinkedList* pTargets,
                                         DeviceSearchCallbackFn pCallback)
{
    if (!pTargets || !pCallback)
        return store::kInvalidParam;
    if (nMode != SEARCH_MODE_LAN && nMode != SEARCH_MODE_SERIAL && nMode != SEARCH_MODE_USB &&
        nMode != SEARCH_MODE_VIRTUAL_USB)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    if (!store::Store::IsOpen())
        return store::kNotConnected;
    // Done before the job is queued, so the search can already find these readers.
    sim::AddReadersFromEnvironment();
    deploy::SearchJob job{nMode, pHost ? pHost->nDeviceID : 0u, {}, pCallback};
    // The targets are copied because the search runs after this call returns; null entries are
    // skipped. With no targets left, the callback is never called.
    for (const DeviceSearchTarget* target : pTargets->Items<DeviceSearchTarget>())
        if (target)
            job.targets.push_back(*target);
    deploy::QueueSearch(std::move(job));
    return 0;
}
