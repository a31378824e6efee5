// What the Device tree asks of a device: a restart over UDP, and which RF card
// reader hangs on a host.

#include <cstring>
#include <string>

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

constexpr char kSectionRFReader[] = "rf_reader"; // u32: the RF reader on the host, 0 none

// The host a device answers through: the device it is registered under, or
// the one on whose RS485 line it sits; 0 for none.
uint32_t HostOf(uint32_t deviceId)
{
    uint32_t host = 0;
    ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT COALESCE(NULLIF(d.parent_id, 0), l.line_host, 0) FROM device d"
                                    " LEFT JOIN sim_reader_link l ON l.device_id = d.device_id"
                                    " WHERE d.device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (query.executeStep())
            host = static_cast<uint32_t>(query.getColumn(0).getInt64());
        return 0;
    });
    return host;
}

} // namespace

OSTREL_EXPORT int ExecuteResetUDPToDevice(DeviceListItem* pDevice)
{
    if (!pDevice)
        return ostrel::store::kInvalidParam;
    if (int state = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID); state < 0)
        return state;
    const std::string address(pDevice->szIPAddress, strnlen(pDevice->szIPAddress, sizeof pDevice->szIPAddress));
    const uint32_t host = HostOf(pDevice->nDeviceID);
    const bool answers = address == ostrel::sim::ReaderAddress(pDevice->nDeviceID) ||
                         (host != 0 && address == ostrel::sim::ReaderAddress(host));
    if (address.empty() || !answers)
        return ostrel::sim::kReaderUnreachable; // nobody answers there
    ostrel::sim::RestartReader(pDevice->nDeviceID);
    return 0;
}

OSTREL_EXPORT int SetRFReaderID(DeviceListItem* pHost, uint32_t nRFReaderID)
{
    if (!pHost)
        return ostrel::store::kInvalidParam;
    if (int state = ostrel::sim::BeginReaderCall(__func__, pHost->nDeviceID); state < 0)
        return state;
    std::string data(sizeof nRFReaderID, '\0');
    std::memcpy(data.data(), &nRFReaderID, sizeof nRFReaderID);
    return ostrel::sim::WriteSection(pHost->nDeviceID, kSectionRFReader, data);
}
