// Reaching a reader, its clock and identity, its network section, and the
// server's copy of its network settings.

#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel;

namespace {

// This machine's clock in local wall-clock seconds.
int64_t HostLocalTime()
{
    // Adds the zone's offset, summer time included, to the UTC seconds: at one hour east of UTC,
    // 1000 becomes 4600. The result is for comparing with other wall-clock values, not with UTC
    // times.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int64_t>(now) + local.tm_gmtoff;
}

// Lock.cpp holds its own list of the same models, so a change to one does not reach the other.
constexpr std::initializer_list<uint32_t> kOrvexFamily = {MODEL_ORVEX, MODEL_SELKA, MODEL_WENLO, MODEL_YARROW,
                                                          MODEL_RUNDO};

// The operation name is passed in because __func__ here would name this helper and not the
// exported call.
int SelectNetwork(const char* operation, DeviceListItem* pDevice, NetworkInfo* pInfo,
                  std::initializer_list<uint32_t> models)
{
    if (!pDevice || !pInfo)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(operation, pDevice->nDeviceID, models); state < 0)
        return state;
    // Read into a local first, so the caller's record stays unchanged when the read fails.
    NetworkInfo info{};
    if (int read = sim::ReadNetwork(pDevice->nDeviceID, &info); read < 0)
        return read;
    *pInfo = info;
    return 0;
}

int UpdateNetwork(const char* operation, DeviceListItem* pDevice, NetworkInfo* pInfo,
                  std::initializer_list<uint32_t> models)
{
    if (!pDevice || !pInfo)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(operation, pDevice->nDeviceID, models); state < 0)
        return state;
    // Works on a copy, so the caller's record keeps its own bServerUse. Any non-zero value is sent
    // as kServerUseSection; 0 stays 0.
    NetworkInfo info = *pInfo;
    if (info.bServerUse)
        info.bServerUse = kServerUseSection;
    return sim::WriteNetwork(pDevice->nDeviceID, &info);
}

} // namespace

// Answers 0 when the reader can be reached. For a directly attached device that alone is not
// enough: the connection must be open too.
OSTREL_EXPORT int GetDeviceStatusFromDevice(DeviceListItem* pDevice)
{
    if (!pDevice)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(__func__, pDevice->nDeviceID); state < 0)
        return state;
    // A device attached to this PC answers through the connection this PC holds.
    if (pDevice->bDirect && !sim::IsConnectionOpen(pDevice->nDeviceID))
        return sim::kReaderUnreachable;
    return 0;
}

// Keeps the time as a distance from this machine's clock, so the reader's clock runs on. Setting
// 5000 while the host reads 4600 stores 400; ten seconds later SelectTimeFromDevice gives 4610 +
// 400 = 5010.
OSTREL_EXPORT int UpdateTimeToDevice(DeviceListItem* pDevice, int nLocalTime)
{
    if (!pDevice)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(__func__, pDevice->nDeviceID); state < 0)
        return state;
    if (int set = sim::SetReaderClockOffset(pDevice->nDeviceID, static_cast<int64_t>(nLocalTime) - HostLocalTime());
        set < 0)
        return set;
    // Marked valid only after the offset was accepted, so a failed set does not make an old offset
    // count as a good time.
    return sim::SetReaderClockValid(pDevice->nDeviceID, true);
}

// A reader without a valid clock is still a success, so the caller must look at the value as well
// as the return code.
OSTREL_EXPORT int SelectTimeFromDevice(DeviceListItem* pDevice, int* pLocalTime)
{
    if (!pDevice || !pLocalTime)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(__func__, pDevice->nDeviceID); state < 0)
        return state;
    // A reader without a valid time answers -1.
    *pLocalTime = sim::IsReaderClockValid(pDevice->nDeviceID)
                      ? static_cast<int>(HostLocalTime() + sim::ReaderClockOffset(pDevice->nDeviceID))
                      : -1;
    return 0;
}

OSTREL_EXPORT int GetReaderInfoFromDevice(DeviceListItem* pDevice, ReaderInfo* pInfo)
{
    if (!pDevice || !pInfo)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(__func__, pDevice->nDeviceID); state < 0)
        return state;
    const int model = sim::ReaderModel(pDevice->nDeviceID);
    // A negative model is an error code and must leave here: cast to unsigned below, -1 would turn
    // into 4294967295.
    if (model < 0)
        return model;
    ReaderInfo info{};
    info.nDeviceID = pDevice->nDeviceID;
    CopyRecordText(info.szName, sim::ReaderName(pDevice->nDeviceID));
    info.nModel = static_cast<uint32_t>(model);
    CopyRecordText(info.szMAC, sim::ReaderMac(pDevice->nDeviceID));
    CopyRecordText(info.szModel, sim::ReaderModelText(pDevice->nDeviceID));
    CopyRecordText(info.szFirmware, sim::ReaderOwnFirmware(pDevice->nDeviceID));
    *pInfo = info;
    return 0;
}

// Changes two tables in one transaction: the stored network record, and the connection type and
// address in the device row, so the two stay in step.
OSTREL_EXPORT int UpdateReaderNetworkInfo(uint32_t nDeviceID, ReaderNetworkInfoUpdate* pUpdate)
{
    if (!pUpdate)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, nDeviceID))
        return injected;
    // The change is recorded as made by the session's administrator from where
    // the server sees the console, whatever the record's own texts claim.
    const std::string admin = sim::SessionAdmin();
    const std::string from = sim::ConsoleAddressSeen();
    return store::WithWriteTx([&](SQLite::Database& db) {
        // Only a registered device may get a record; an unknown or unregistered one answers
        // kNotFound before anything is written.
        SQLite::Statement known(db, "SELECT 1 FROM device WHERE device_id = ? AND registered <> 0");
        known.bind(1, static_cast<int64_t>(nDeviceID));
        if (!known.executeStep())
            return store::kNotFound;
        // Ends the finished lookup, so its cursor on the device table is not left open during the
        // writes below.
        known.reset();
        const ReaderNetworkInfo& info = pUpdate->info;
        // There is one row per device: a second update replaces the data and both origin columns.
        SQLite::Statement write(db, "INSERT INTO reader_network_info(device_id, data, changed_by, changed_from)"
                                    " VALUES (?, ?, ?, ?) ON CONFLICT(device_id) DO UPDATE SET data = excluded.data,"
                                    " changed_by = excluded.changed_by, changed_from = excluded.changed_from");
        write.bind(1, static_cast<int64_t>(nDeviceID));
        // The record is stored as its raw bytes, so the memory layout of ReaderNetworkInfo is the
        // storage format. Changing its fields changes how rows already stored are read.
        write.bind(2, &info, static_cast<int>(sizeof info));
        write.bind(3, admin);
        write.bind(4, from);
        write.exec();
        // How the server reaches the reader from now on.
        const bool serial = info.nConnType == CONN_RS485 || info.nConnType == CONN_RS232;
        const char* address = serial ? info.szSerialAddress : info.szIPAddress;
        // The length is capped at 32, so a text that fills its field without a closing zero is not
        // read past that point.
        const std::string text(address, strnlen(address, 32));
        // An empty address keeps the one in the device row, while the connection type changes in
        // either case. The text is bound twice, once for the test and once for the new value.
        SQLite::Statement update(db, "UPDATE device SET conn_type = ?,"
                                     " ip_address = CASE WHEN ? = '' THEN ip_address ELSE ? END WHERE device_id = ?");
        update.bind(1, static_cast<int64_t>(info.nConnType));
        update.bind(2, text);
        update.bind(3, text);
        update.bind(4, static_cast<int64_t>(nDeviceID));
        update.exec();
        return 0;
    });
}

OSTREL_EXPORT int SelectReaderNetworkInfo(uint32_t nDeviceID, ReaderNetworkInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, nDeviceID))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT data FROM reader_network_info WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(nDeviceID));
        // Looks only for a stored record; a device that has none answers kNotFound, registered or
        // not.
        if (!query.executeStep())
            return store::kNotFound;
        const SQLite::Column data = query.getColumn(0);
        // Clearing first and copying the smaller size copes with a blob of another length: one 8
        // bytes short leaves the last 8 bytes zero, and a longer one is cut off.
        std::memset(pInfo, 0, sizeof *pInfo);
        std::memcpy(pInfo, data.getBlob(), std::min(sizeof *pInfo, static_cast<size_t>(data.getBytes())));
        return 0;
    });
}

// The last parameter is ignored.
OSTREL_EXPORT int SelectNetworkInfoFromORVX(DeviceListItem* pDevice, NetworkInfo* pInfo, void*)
{
    return SelectNetwork(__func__, pDevice, pInfo, kOrvexFamily);
}

OSTREL_EXPORT int UpdateNetworkInfoToORVX(DeviceListItem* pDevice, NetworkInfo* pInfo, void*)
{
    return UpdateNetwork(__func__, pDevice, pInfo, kOrvexFamily);
}

// Works by restarting the reader; this code writes no network settings of its own.
OSTREL_EXPORT int ExecuteResetNetworkInfoToDevice(DeviceListItem* pDevice)
{
    if (!pDevice)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(__func__, pDevice->nDeviceID); state < 0)
        return state;
    sim::RestartReader(pDevice->nDeviceID);
    return 0;
}
