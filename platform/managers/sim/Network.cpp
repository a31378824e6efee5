// The network the simulated readers sit on: where each one answers, its
// network settings, what it tells about itself, its clock and the
// connections the libraries hold open to it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "app/records/RecordText.h"
#include "app/records/DeviceSearch.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

// Serves the network side of the simulated readers from two places: settings, identity and clock
// offset live in the store, open connections and restart counts only in this process, both under
// one mutex. The address in the device row ties the settings together. ReadNetwork builds default
// settings from it, WriteNetwork puts a fixed address back into it, and NetworkReaders lists it
// with the port ReadNetwork gives.
std::mutex g_mutex;
std::set<uint32_t> g_connections;
std::map<uint32_t, int> g_restarts;

// "a.b.c.1" of an IPv4 address text; empty when it is none.
std::string GatewayOf(const std::string& address)
{
    // The trailing %c catches text after the fourth number: an address ending in .57 converts four
    // fields and gives a gateway ending in .1, while .57x converts five and is refused. Empty text
    // converts none and is refused as well.
    unsigned a, b, c, d;
    char rest;
    if (std::sscanf(address.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return {};
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + ".1";
}

// The text of one column of the reader's row; `sql` selects it by device_id.
std::string TextOf(uint32_t deviceId, const char* sql)
{
    // Stays empty when no row matches, so a caller cannot tell an unknown reader from an empty
    // column.
    std::string text;
    store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, sql);
        query.bind(1, static_cast<int64_t>(deviceId));
        if (query.executeStep())
            text = query.getColumn(0).getString();
        return 0;
    });
    return text;
}

} // namespace

// The models fall into two groups that keep the same NetworkInfo record under different section
// names. Null means the model has no network section, which ReaderNetworkSection turns into an
// error code.
const char* NetworkSectionOf(uint32_t model)
{
    switch (model) {
    case MODEL_ORVEX:
    case MODEL_SELKA:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO: return kSectionNetwork;
    case MODEL_KAVIO:
    case MODEL_TARVO:
    case MODEL_ULVAN:
    case MODEL_LUNET:
    case MODEL_VIMRA: return kSectionNetworkInfo;
    default: return nullptr;
    }
}

namespace {

// The section of the reader's network settings, its model in `model`; null
// with the code in `model` when the reader is unknown or keeps none.
const char* ReaderNetworkSection(uint32_t deviceId, int& model)
{
    model = ReaderModel(deviceId);
    if (model < 0)
        return nullptr;
    const char* section = NetworkSectionOf(static_cast<uint32_t>(model));
    if (!section)
        model = kNoSuchSection;
    return section;
}

} // namespace

// `data` must point to a whole NetworkInfo. The result is 0 both for stored settings and for the
// defaults made up here; an error code is passed on as it came.
int ReadNetwork(uint32_t deviceId, void* data)
{
    int model;
    const char* section = ReaderNetworkSection(deviceId, model);
    if (!section)
        return model;
    auto* info = static_cast<NetworkInfo*>(data);
    const int read = ReadSection(deviceId, section, info, sizeof *info);
    // Only a result of 1 goes on to the defaults; stored settings and errors leave here.
    if (read != 1)
        return read;
    // Out of the factory: a fixed address as it was set up on the network; a
    // reader set up without one takes its address by DHCP.
    const std::string address = ReaderAddress(deviceId);
    // The defaults go into the caller's record and are not written back here, so they follow the
    // device row's address for as long as ReadSection answers 1.
    info->bDHCP = address.empty() ? 1 : 0;
    info->nPort = DefaultDevicePort(static_cast<uint32_t>(model));
    CopyRecordText(info->szIPAddress, address);
    CopyRecordText(info->szGateway, GatewayOf(address));
    CopyRecordText(info->szSubnet, address.empty() ? std::string() : std::string("255.255.255.0"));
    info->nServerPort = 1480;
    info->nLanType = 1; // Ethernet
    info->nMaxConnections = 4;
    info->b100BaseT = 1;
    return 0;
}

// Takes a whole NetworkInfo and writes the section first; if that fails, the device row is not
// touched.
int WriteNetwork(uint32_t deviceId, const void* data)
{
    int code;
    const char* section = ReaderNetworkSection(deviceId, code);
    if (!section)
        return code;
    const auto* info = static_cast<const NetworkInfo*>(data);
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (int written = WriteSection(deviceId, section, info, sizeof *info); written < 0)
            return written;
        // A fixed address is the one the reader answers at from now on.
        const std::string address(RecordTextOf(info->szIPAddress));
        // With DHCP on, or with no address given, the device row keeps the address it had.
        if (!info->bDHCP && !address.empty()) {
            SQLite::Statement update(db, "UPDATE device SET ip_address = ? WHERE device_id = ?");
            update.bind(1, address);
            update.bind(2, static_cast<int64_t>(deviceId));
            update.exec();
        }
        return 0;
    });
}

// Lists connected readers only, ordered by id. The inner join drops devices without a simulator
// state row; a reader without a link row stays in, with line host 0 and slot -1.
std::vector<NetworkReader> NetworkReaders()
{
    std::vector<NetworkReader> readers;
    store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT d.device_id, d.model, d.conn_type, d.ip_address, d.registered,"
                                    " COALESCE(l.line_host, 0), COALESCE(l.slot, -1)"
                                    " FROM device d JOIN sim_reader_state s ON s.device_id = d.device_id"
                                    " LEFT JOIN sim_reader_link l ON l.device_id = d.device_id"
                                    " WHERE s.connected <> 0 ORDER BY d.device_id");
        while (query.executeStep()) {
            NetworkReader reader;
            reader.deviceId = static_cast<uint32_t>(query.getColumn(0).getInt64());
            reader.model = static_cast<uint32_t>(query.getColumn(1).getInt64());
            reader.connType = static_cast<uint32_t>(query.getColumn(2).getInt64());
            reader.address = query.getColumn(3).getString();
            reader.registered = query.getColumn(4).getInt() != 0;
            reader.lineHost = static_cast<uint32_t>(query.getColumn(5).getInt64());
            reader.slot = query.getColumn(6).getInt();
            reader.port = 0;
            readers.push_back(reader);
        }
        return 0;
    });
    // Ports are looked up after the listing query has ended, as ReadNetwork makes its own store
    // calls. A reader whose settings cannot be read stays in the list with port 0.
    for (NetworkReader& reader : readers) {
        NetworkInfo info{};
        if (ReadNetwork(reader.deviceId, &info) == 0)
            reader.port = info.nPort;
    }
    return readers;
}

// Each reader has at most one link row: a second call replaces both the line host and the slot.
int SetReaderLine(uint32_t deviceId, uint32_t lineHost, int slot)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement link(db, "INSERT INTO sim_reader_link(device_id, line_host, slot) VALUES (?, ?, ?)"
                                   " ON CONFLICT(device_id) DO UPDATE SET line_host = excluded.line_host,"
                                   " slot = excluded.slot");
        link.bind(1, static_cast<int64_t>(deviceId));
        link.bind(2, static_cast<int64_t>(lineHost));
        link.bind(3, slot);
        link.exec();
        return 0;
    });
}

int SetReaderConnType(uint32_t deviceId, uint32_t connType)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE device SET conn_type = ? WHERE device_id = ?");
        update.bind(1, static_cast<int64_t>(connType));
        update.bind(2, static_cast<int64_t>(deviceId));
        // SQLite counts a matched row as changed even when the value stays the same, so setting
        // the same type again still gives 0 and only a missing reader gives the error.
        return update.exec() == 1 ? 0 : kReaderNotFound;
    });
}

// The last three bytes are the low 24 bits of the device id, highest first: id 74565 (0x012345)
// ends in 01:23:45. The same id thus has the same text on every run.
std::string ReaderMac(uint32_t deviceId)
{
    char text[32];
    std::snprintf(text, sizeof text, "00:1b:2c:%02x:%02x:%02x", (deviceId >> 16) & 0xFF, (deviceId >> 8) & 0xFF,
                  deviceId & 0xFF);
    return text;
}

// NULLIF turns an empty identity name into NULL, so COALESCE falls back to the device's own name,
// just as it does when there is no identity row.
std::string ReaderName(uint32_t deviceId)
{
    return TextOf(deviceId, "SELECT COALESCE(NULLIF(i.name, ''), d.name) FROM device d"
                            " LEFT JOIN sim_reader_identity i ON i.device_id = d.device_id WHERE d.device_id = ?");
}

std::string ReaderModelText(uint32_t deviceId)
{
    return TextOf(deviceId, "SELECT COALESCE(NULLIF(i.model_text, ''), d.model_text) FROM device d"
                            " LEFT JOIN sim_reader_identity i ON i.device_id = d.device_id WHERE d.device_id = ?");
}

// The reader's own firmware text wins; without one the text comes from its model, and an unknown
// model gives an empty string.
std::string ReaderOwnFirmware(uint32_t deviceId)
{
    std::string firmware = TextOf(deviceId, "SELECT firmware FROM sim_reader_identity WHERE device_id = ?");
    if (!firmware.empty())
        return firmware;
    const int model = GetModel(deviceId);
    return model < 0 ? std::string() : ReaderFirmware(static_cast<uint32_t>(model));
}

// An empty string clears that override, because the getters above treat empty as not set. All
// three texts are replaced together, so a caller changing one must pass the other two again.
int SetReaderIdentity(uint32_t deviceId, const std::string& name, const std::string& modelText,
                      const std::string& firmware)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement known(db, "SELECT 1 FROM device WHERE device_id = ?");
        known.bind(1, static_cast<int64_t>(deviceId));
        if (!known.executeStep())
            return kReaderNotFound;
        // The lookup stopped at its first row; this ends it before the write starts.
        known.reset();
        SQLite::Statement write(db, "INSERT INTO sim_reader_identity(device_id, name, model_text, firmware)"
                                    " VALUES (?, ?, ?, ?) ON CONFLICT(device_id) DO UPDATE SET name = excluded.name,"
                                    " model_text = excluded.model_text, firmware = excluded.firmware");
        write.bind(1, static_cast<int64_t>(deviceId));
        write.bind(2, name);
        write.bind(3, modelText);
        write.bind(4, firmware);
        write.exec();
        return 0;
    });
}

std::string ReaderAddress(uint32_t deviceId)
{
    return TextOf(deviceId, "SELECT ip_address FROM device WHERE device_id = ?");
}

// The offset is in seconds and is added to the host's local time when ReportEvent stamps an event;
// a negative one makes the reader's clock run behind.
int SetReaderClockOffset(uint32_t deviceId, int64_t offset)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE sim_reader_state SET clock_offset = ? WHERE device_id = ?");
        update.bind(1, offset);
        update.bind(2, static_cast<int64_t>(deviceId));
        return update.exec() == 1 ? 0 : kReaderNotFound;
    });
}

// An unknown reader gives 0, the same as a clock that agrees with the host.
int64_t ReaderClockOffset(uint32_t deviceId)
{
    int64_t offset = 0;
    store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT clock_offset FROM sim_reader_state WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (query.executeStep())
            offset = query.getColumn(0).getInt64();
        return 0;
    });
    return offset;
}

int RestartReader(uint32_t deviceId)
{
    std::lock_guard lock(g_mutex);
    // A new map entry starts at 0, so the first restart returns 1.
    return ++g_restarts[deviceId];
}

int ReaderRestarts(uint32_t deviceId)
{
    std::lock_guard lock(g_mutex);
    // Uses find rather than the index operator, so that asking does not add an entry.
    auto it = g_restarts.find(deviceId);
    return it == g_restarts.end() ? 0 : it->second;
}

// Connections are not counted: opening twice leaves one entry, and a single close ends it.
void OpenConnection(uint32_t deviceId)
{
    std::lock_guard lock(g_mutex);
    g_connections.insert(deviceId);
}

void CloseConnection(uint32_t deviceId)
{
    std::lock_guard lock(g_mutex);
    g_connections.erase(deviceId);
}

bool IsConnectionOpen(uint32_t deviceId)
{
    std::lock_guard lock(g_mutex);
    return g_connections.count(deviceId) != 0;
}

// Forgets the connections but leaves the restart counts, which ClearRestarts empties on its own.
void CloseAllConnections()
{
    std::lock_guard lock(g_mutex);
    g_connections.clear();
}

void ClearRestarts()
{
    std::lock_guard lock(g_mutex);
    g_restarts.clear();
}

// Adds the readers listed in the environment variable and skips the ids already in the store, so a
// repeated start does not overwrite a reader changed in the meantime.
void AddReadersFromEnvironment()
{
    const char* text = std::getenv("OSTREL_SIM_READERS");
    if (!text || !*text)
        return;
    for (const NetworkReader& reader : ParseReaderList(text)) {
        // The lambda's 1 or 0 comes back through WithDb; any other result, such as an error code,
        // counts as not known and AddReader is tried.
        const bool known = store::WithDb([&](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT 1 FROM device WHERE device_id = ?");
            query.bind(1, static_cast<int64_t>(reader.deviceId));
            return query.executeStep() ? 1 : 0;
        }) == 1;
        if (known)
            continue;
        // The connection type comes second because SetReaderConnType only updates a row that
        // exists.
        if (AddReader(reader.deviceId, reader.model, "", reader.address, false) == 0)
            SetReaderConnType(reader.deviceId, reader.connType);
    }
}

} // namespace ostrel::sim
