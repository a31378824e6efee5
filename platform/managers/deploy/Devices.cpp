// The registered devices: the list the console keeps, registration and removal.

#include <cstring>
#include <string>

#include "app/records/RecordText.h"
#include "app/records/ops/DeployOps.h"
#include "platform/managers/deploy/Worker.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel;

namespace {

constexpr int kAlreadyRegistered = -311; // "Invalid ID": the ID is registered already

// The model string inside the device data of a registration record (the
// device's own record from byte 72 on); empty when the device was not read.
std::string ModelTextOf(const DeviceBasicInfo& info)
{
    constexpr size_t offset = offsetof(ReaderInfo, szModel) - offsetof(DeviceBasicInfo, data);
    constexpr size_t size = sizeof(ReaderInfo::szModel);
    const char* text = reinterpret_cast<const char*>(info.data + offset);
    return std::string(text, strnlen(text, size));
}

// -1 when the device is not in the store, 0 when it is there unregistered, 1 registered.
int RegistrationOf(SQLite::Database& db, uint32_t deviceId)
{
    SQLite::Statement query(db, "SELECT registered FROM device WHERE device_id = ?");
    query.bind(1, static_cast<int64_t>(deviceId));
    if (!query.executeStep())
        return -1;
    return query.getColumn(0).getInt() != 0 ? 1 : 0;
}

// Registers (or refreshes) the row of a device from the registration record.
void WriteRegistration(SQLite::Database& db, uint32_t deviceId, const DeviceBasicInfo& info, uint32_t connType,
                       bool keepConnType)
{
    const std::string modelText = ModelTextOf(info);
    const std::string address = std::string(RecordTextOf(info.szIPAddress));
    SQLite::Statement write(db,
                            "INSERT INTO device(device_id, name, model, conn_type, parent_id, model_text, direct,"
                            " ip_address, registered) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"
                            " ON CONFLICT(device_id) DO UPDATE SET name = excluded.name, model = excluded.model,"
                            " conn_type = CASE WHEN ? THEN device.conn_type ELSE excluded.conn_type END,"
                            " parent_id = excluded.parent_id,"
                            " model_text = CASE WHEN excluded.model_text = '' THEN device.model_text"
                            " ELSE excluded.model_text END, direct = excluded.direct,"
                            " ip_address = CASE WHEN excluded.ip_address = '' THEN device.ip_address"
                            " ELSE excluded.ip_address END, registered = 1");
    write.bind(1, static_cast<int64_t>(deviceId));
    write.bind(2, std::string(RecordTextOf(info.szName)));
    write.bind(3, static_cast<int64_t>(info.nModel));
    write.bind(4, static_cast<int64_t>(connType));
    write.bind(5, static_cast<int64_t>(info.nHostID));
    write.bind(6, modelText);
    // Attached to a console PC unless it is reached through the server.
    write.bind(7, info.bServer ? 0 : 1);
    write.bind(8, address);
    write.bind(9, keepConnType ? 1 : 0);
    write.exec();
}

// Registers the module of a host's slot.
int InsertModule(DeviceBasicInfo* pInfo, uint32_t model)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(model == MODEL_ZELK_IO ? "InsertDeviceZelkIOInfo" : "InsertDeviceMorvIOInfo",
                                      pInfo->nHostID))
        return injected;
    const int slotCount = model == MODEL_ZELK_IO ? 4 : 10;
    if (pInfo->nHostID == 0 || pInfo->nDeviceID >= static_cast<uint32_t>(slotCount))
        return store::kInvalidParam;
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (RegistrationOf(db, pInfo->nHostID) != 1)
            return store::kNotFound;
        // The module that answers in that slot, when it is on the line.
        SQLite::Statement slot(db, "SELECT d.device_id, d.registered FROM device d"
                                   " JOIN sim_reader_link l ON l.device_id = d.device_id"
                                   " WHERE l.line_host = ? AND l.slot = ? AND d.model = ?");
        slot.bind(1, static_cast<int64_t>(pInfo->nHostID));
        slot.bind(2, static_cast<int64_t>(pInfo->nDeviceID));
        slot.bind(3, static_cast<int64_t>(model));
        int64_t deviceId = 0;
        if (slot.executeStep()) {
            if (slot.getColumn(1).getInt() != 0)
                return kAlreadyRegistered;
            deviceId = slot.getColumn(0).getInt64();
        } else {
            SQLite::Statement next(db, "SELECT COALESCE(MAX(device_id), 0) + 1 FROM device");
            next.executeStep();
            deviceId = next.getColumn(0).getInt64();
            SQLite::Statement link(db, "INSERT INTO sim_reader_link(device_id, line_host, slot) VALUES (?, ?, ?)");
            link.bind(1, deviceId);
            link.bind(2, static_cast<int64_t>(pInfo->nHostID));
            link.bind(3, static_cast<int64_t>(pInfo->nDeviceID));
            DeviceBasicInfo info = *pInfo;
            info.nModel = model;
            WriteRegistration(db, static_cast<uint32_t>(deviceId), info, CONN_RS485, false);
            link.exec();
            return 0;
        }
        DeviceBasicInfo info = *pInfo;
        info.nModel = model;
        info.bServer = 0;
        WriteRegistration(db, static_cast<uint32_t>(deviceId), info, CONN_RS485, false);
        return 0;
    });
}

} // namespace

OSTREL_EXPORT int SelectDeviceList(CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    std::vector<DeviceListItem> devices;
    const int result = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT device_id, name, model, conn_type, parent_id, model_text, direct,"
                                    " ip_address FROM device WHERE registered <> 0"
                                    " ORDER BY parent_id <> 0, device_id");
        while (query.executeStep()) {
            DeviceListItem device{};
            device.nDeviceID = static_cast<uint32_t>(query.getColumn(0).getInt64());
            CopyRecordText(device.szName, query.getColumn(1).getString());
            device.nModel = static_cast<uint32_t>(query.getColumn(2).getInt64());
            device.nConnType = static_cast<uint32_t>(query.getColumn(3).getInt64());
            device.nParentID = static_cast<uint32_t>(query.getColumn(4).getInt64());
            CopyRecordText(device.szModel, query.getColumn(5).getString());
            device.bDirect = query.getColumn(6).getInt() != 0 ? 1 : 0;
            CopyRecordText(device.szIPAddress, query.getColumn(7).getString());
            devices.push_back(device);
        }
        return 0;
    });
    if (result < 0)
        return result;
    int count = 0;
    for (DeviceListItem& device : devices) {
        // A device attached to a PC is connected while a connection of this
        // library is open; the server sees the others itself.
        const int state = deploy::ConnectionStatus(device.nDeviceID);
        if (device.bDirect && state == DEVICE_STATUS_CONNECTED && !sim::IsConnectionOpen(device.nDeviceID))
            device.nStatus = sim::kReaderUnreachable;
        else
            device.nStatus = state;
        if (!AddRecordCopy(*pList, device))
            return store::kDbError;
        ++count;
    }
    return count;
}

OSTREL_EXPORT int DeleteDeviceInfo(uint32_t nDeviceID, int nTreeType)
{
    (void)nTreeType; // where it was registered from does not change what goes
    if (int injected = sim::Intercept(__func__, nDeviceID))
        return injected;
    const int result = store::WithWriteTx([&](SQLite::Database& db) {
        if (RegistrationOf(db, nDeviceID) != 1)
            return store::kNotFound;
        // The server forgets the device and what it kept for it; the reader
        // itself stays on the network.
        for (const char* sql : {"DELETE FROM zone_reader WHERE device_id = ?",
                                "DELETE FROM ta_event_config WHERE device_id = ?",
                                "DELETE FROM reader_network_info WHERE device_id = ?",
                                "UPDATE device SET registered = 0, direct = 0, parent_id = 0, name = ''"
                                " WHERE device_id = ?"}) {
            SQLite::Statement statement(db, sql);
            statement.bind(1, static_cast<int64_t>(nDeviceID));
            statement.exec();
        }
        return 0;
    });
    if (result == 0)
        deploy::CloseConnectionJob(nDeviceID);
    return result;
}

OSTREL_EXPORT int InsertDeviceBasicInfo(DeviceBasicInfo* pInfo)
{
    if (!pInfo || pInfo->nDeviceID == 0)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, pInfo->nDeviceID))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        const int registration = RegistrationOf(db, pInfo->nDeviceID);
        if (registration == 1)
            return kAlreadyRegistered;
        if (pInfo->nHostID != 0 && RegistrationOf(db, pInfo->nHostID) != 1)
            return store::kNotFound;
        // A device the server did not meet on the network comes as an Ethernet reader.
        WriteRegistration(db, pInfo->nDeviceID, *pInfo, pInfo->nHostID ? CONN_RS485 : CONN_ETHERNET, registration == 0);
        return 0;
    });
}

OSTREL_EXPORT int InsertDeviceZelkIOInfo(DeviceBasicInfo* pInfo)
{
    return InsertModule(pInfo, MODEL_ZELK_IO);
}

OSTREL_EXPORT int InsertDeviceMorvIOInfo(DeviceBasicInfo* pInfo)
{
    return InsertModule(pInfo, MODEL_MORVIO);
}

OSTREL_EXPORT int UpdateDeviceBasicInfo(uint32_t nDeviceID, int nPart, DeviceBasicInfo* pInfo)
{
    if (!pInfo || nPart < 1 || nPart > 3)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, nDeviceID))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (RegistrationOf(db, nDeviceID) != 1)
            return store::kNotFound;
        switch (nPart) {
        case 1:
            if (pInfo->szName[0] == '\0' && pInfo->nModel == 0) {
                // Only the switch to or from the server: the reader keeps its
                // registration and is reached through the server, or directly.
                SQLite::Statement mode(db, "UPDATE device SET direct = ? WHERE device_id = ?");
                mode.bind(1, pInfo->bServer ? 0 : 1);
                mode.bind(2, static_cast<int64_t>(nDeviceID));
                mode.exec();
            } else {
                WriteRegistration(db, nDeviceID, *pInfo, 0, true);
            }
            break;
        case 2: {
            SQLite::Statement rename(db, "UPDATE device SET name = ? WHERE device_id = ?");
            rename.bind(1, std::string(RecordTextOf(pInfo->szName)));
            rename.bind(2, static_cast<int64_t>(nDeviceID));
            rename.exec();
            break;
        }
        default: {
            // The reader's own record: the server keeps it whole and takes its
            // model text; the name stays the one the operator gave.
            ReaderInfo reported;
            std::memcpy(&reported, pInfo, sizeof reported);
            SQLite::Statement copy(db, "INSERT INTO reader_basic_info(device_id, data) VALUES (?, ?)"
                                       " ON CONFLICT(device_id) DO UPDATE SET data = excluded.data");
            copy.bind(1, static_cast<int64_t>(nDeviceID));
            copy.bind(2, &reported, static_cast<int>(sizeof reported));
            copy.exec();
            SQLite::Statement model(db, "UPDATE device SET model_text = ? WHERE device_id = ?");
            model.bind(1, std::string(RecordTextOf(reported.szModel)));
            model.bind(2, static_cast<int64_t>(nDeviceID));
            model.exec();
            break;
        }
        }
        return 0;
    });
}
