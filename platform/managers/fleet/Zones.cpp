// Zones: their readers as tree items; the zones with their types, members,
// alarm and input records; and the zone settings sent to the readers.

#include <algorithm>
#include <cstring>
#include <string>

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/managers/store/TreeRecords.h"

// Keeps zones and the rows that hang on them in the SQLite store, and copies a reader's zone
// settings from there to the reader. The store calls test their arguments first, then ask
// sim::Intercept, whose nonzero answer ends the call, and only then run a callback in WithDb for
// reading or WithWriteTx for changing. Reads append heap copies to the caller's list and return
// how many they added. Member and input lists are replaced as a whole, while alarms are saved one
// at a time. UpdateZoneConfigToDevice reads the stored memberships afresh, so changes must be
// saved before it is called.
OSTREL_EXPORT int SelectZoneTreeList(CObLinkedList* pList)
{
    if (!pList)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        // Each zone, then its readers (the LEFT JOIN gives a zone without
        // readers one row with a null device).
        SQLite::Statement query(db, "SELECT z.zone_id, z.name, d.device_id, d.name, d.model FROM zone z"
                                    " LEFT JOIN zone_reader r ON r.zone_id = z.zone_id"
                                    " LEFT JOIN device d ON d.device_id = r.device_id"
                                    " ORDER BY z.zone_id, d.device_id");
        int count = 0;
        // No id that SQLite assigns by itself is -1, so the first row always opens a zone.
        int64_t lastZone = -1;
        // Counts an item only once it is in the list. Zones and readers both count: a zone with
        // two readers comes as two rows but adds three items, and a zone without readers comes as
        // one row and adds one.
        auto append = [&](uint32_t id, const std::string& name, uint32_t parent, int32_t type, int32_t depth,
                          int32_t model) {
            if (!ostrel::store::AppendTreeItem(pList, id, name, parent, type, depth, model))
                return false;
            ++count;
            return true;
        };
        while (query.executeStep()) {
            int64_t zone = query.getColumn(0).getInt64();
            // The zone's columns repeat on each of its rows. Because the query sorts by zone_id, a
            // changed id means a new zone; without that order a zone could be appended more than
            // once.
            if (zone != lastZone) {
                lastZone = zone;
                if (!append(static_cast<uint32_t>(zone), query.getColumn(1).getString(), 0, TREE_ZONE, 0, 0))
                    return ostrel::store::kDbError;
            }
            // The zone item is already in the list at this point, so only the reader item is
            // skipped.
            if (query.getColumn(2).isNull())
                continue;
            // The zone's id is the parent and the depth is 1, one below the zone's 0. A reader
            // that belongs to two zones appears once under each.
            if (!append(static_cast<uint32_t>(query.getColumn(2).getInt64()), query.getColumn(3).getString(),
                        static_cast<uint32_t>(zone), TREE_READER, 1, query.getColumn(4).getInt()))
                return ostrel::store::kDbError;
        }
        return count;
    });
}

// ---- Zones with their types, members, alarm and input records ----

namespace {

namespace store = ostrel::store;
namespace sim = ostrel::sim;

// Lets the writers answer kNotFound for an unknown zone before they change anything. Without it,
// replacing the inputs of an unknown zone with an empty list would look like success.
bool ZoneExists(SQLite::Database& db, int zoneId)
{
    SQLite::Statement query(db, "SELECT 1 FROM zone WHERE zone_id = ?");
    query.bind(1, zoneId);
    return query.executeStep();
}

// Appends a heap copy of `record`; false when memory runs out.
template <class T>
bool AppendCopy(CObLinkedList* list, const T& record)
{
    return AddRecordCopy(*list, record);
}

// The records of a blob table of the zone, as bytes of `size`.
template <class T>
int SelectBlobs(SQLite::Database& db, const char* sql, int zoneId, CObLinkedList* list,
                void (*fix)(T&, int64_t) = nullptr)
{
    // The statement must give the row's key in column 0 and the blob in column 1, and take the
    // zone id as its only parameter.
    SQLite::Statement query(db, sql);
    query.bind(1, zoneId);
    int count = 0;
    while (query.executeStep()) {
        // Zeroed anew for each row, so a blob shorter than the record leaves the remaining fields
        // zero instead of keeping bytes of the row before.
        T record{};
        const SQLite::Column data = query.getColumn(1);
        // The smaller of the two sizes bounds the copy: a longer blob is cut at the record's end
        // and a shorter one is not read past its own. T has to be a plain record that may be
        // copied byte by byte.
        std::memcpy(&record, data.getBlob(), std::min(sizeof record, static_cast<size_t>(data.getBytes())));
        // Runs after the copy, so what it takes from the key column replaces what the blob held.
        if (fix)
            fix(record, query.getColumn(0).getInt64());
        if (!AppendCopy(list, record))
            return store::kDbError;
        ++count;
    }
    return count;
}

} // namespace

OSTREL_EXPORT int SelectZoneList(CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT zone_id, name, zone_type FROM zone ORDER BY zone_id");
        int count = 0;
        while (query.executeStep()) {
            ZoneBasicInfo zone{};
            zone.nZoneID = query.getColumn(0).getInt();
            CopyRecordText(zone.szName, query.getColumn(1).getString());
            zone.nZoneType = query.getColumn(2).getInt();
            // Items appended before a failure stay in pList, so kDbError does not mean that the
            // list is unchanged.
            if (!AppendCopy(pList, zone))
                return store::kDbError;
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int InsertZoneBasicInfo(ZoneBasicInfo* pZone)
{
    // A name is required as well as a known type; both are tested before the store is opened.
    if (!pZone || !IsZoneType(pZone->nZoneType) || RecordTextOf(pZone->szName).empty())
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO zone(name, zone_type) VALUES (?, ?)");
        insert.bind(1, std::string(RecordTextOf(pZone->szName)));
        insert.bind(2, pZone->nZoneType);
        insert.exec();
        // The new id goes back into the caller's record and is also the result, so the record can
        // be used for later calls at once.
        pZone->nZoneID = static_cast<int32_t>(db.getLastInsertRowid());
        return pZone->nZoneID;
    });
}

OSTREL_EXPORT int DeleteZoneInfo(int nZoneID)
{
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM zone WHERE zone_id = ?");
        remove.bind(1, nZoneID);
        // exec gives the number of rows changed. As zone_id names one zone, that is 1 when the
        // zone was there and 0 when it was not.
        return remove.exec() == 1 ? 0 : store::kNotFound;
    });
}

OSTREL_EXPORT int SelectZoneReaderInfo(int nZoneID, CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        // The inner join leaves out a membership whose device has no row. The saved position sets
        // the order and the device id settles ties. An unknown zone gives 0 and no items, not
        // kNotFound.
        SQLite::Statement query(db, "SELECT r.device_id, d.name, r.role, r.attribute, r.arm_type FROM zone_reader r"
                                    " JOIN device d ON d.device_id = r.device_id"
                                    " WHERE r.zone_id = ? ORDER BY r.position, r.device_id");
        query.bind(1, nZoneID);
        int count = 0;
        while (query.executeStep()) {
            ZoneMemberInfo member{};
            member.nDeviceID = static_cast<uint32_t>(query.getColumn(0).getInt64());
            CopyRecordText(member.szName, query.getColumn(1).getString());
            member.nRole = query.getColumn(2).getInt();
            member.nAttribute = query.getColumn(3).getInt();
            member.nArmType = query.getColumn(4).getInt();
            if (!AppendCopy(pList, member))
                return store::kDbError;
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int UpdateZoneReaderInfo(int nZoneID, CObLinkedList* pList)
{
    // The size limit is tested before the old members are deleted.
    if (!pList || pList->GetCount() > kZoneMemberLimit)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (!ZoneExists(db, nZoneID))
            return store::kNotFound;
        // The new list replaces the old one, so all earlier members go first; an empty list leaves
        // the zone without readers. The delete and the inserts run in the same WithWriteTx
        // callback.
        SQLite::Statement clear(db, "DELETE FROM zone_reader WHERE zone_id = ?");
        clear.bind(1, nZoneID);
        clear.exec();
        int position = 0;
        for (const ZoneMemberInfo* member : pList->Items<ZoneMemberInfo>()) {
            // A member must be a device that is registered now; a row in the device table alone is
            // not enough.
            SQLite::Statement known(db, "SELECT 1 FROM device WHERE device_id = ? AND registered <> 0");
            known.bind(1, static_cast<int64_t>(member->nDeviceID));
            if (!known.executeStep())
                return store::kInvalidParam;
            // With DO NOTHING, a row that breaks a uniqueness rule changes nothing instead of
            // throwing, and the row count below turns that into kInvalidParam.
            SQLite::Statement insert(db, "INSERT INTO zone_reader(zone_id, device_id, position, role, attribute, arm_type)"
                                         " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
            insert.bind(1, nZoneID);
            insert.bind(2, static_cast<int64_t>(member->nDeviceID));
            // Positions count from 0 in list order, which is the order SelectZoneReaderInfo gives
            // back.
            insert.bind(3, position++);
            insert.bind(4, member->nRole);
            insert.bind(5, member->nAttribute);
            insert.bind(6, member->nArmType);
            if (insert.exec() != 1)
                return store::kInvalidParam;
        }
        return 0;
    });
}

OSTREL_EXPORT int SelectZoneAlarmInfo(int nZoneID, CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        // A new alarm's blob is written before its id exists and so holds 0 in nAlarmID. The id is
        // therefore taken from the alarm_id column each time.
        return SelectBlobs<ZoneAlarmInfo>(
            db, "SELECT alarm_id, data FROM zone_alarm WHERE zone_id = ? ORDER BY alarm_id", nZoneID, pList,
            [](ZoneAlarmInfo& alarm, int64_t id) { alarm.nAlarmID = static_cast<int32_t>(id); });
    });
}

OSTREL_EXPORT int UpdateZoneAlarmInfo(int /*nMarker*/, ZoneAlarmInfo* pAlarm)
{
    if (!pAlarm)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        // An id of 0 means a new alarm; any other id must name a stored one. Both ways return the
        // alarm's id on success, not 0.
        if (pAlarm->nAlarmID == 0) {
            if (!ZoneExists(db, pAlarm->nZoneID))
                return store::kNotFound;
            SQLite::Statement insert(db, "INSERT INTO zone_alarm(zone_id, data) VALUES (?, ?)");
            insert.bind(1, pAlarm->nZoneID);
            insert.bind(2, pAlarm, static_cast<int>(sizeof *pAlarm));
            insert.exec();
            // Set only after the insert, since SQLite assigns the id there. Saving the same record
            // again then updates this row instead of adding a second.
            pAlarm->nAlarmID = static_cast<int32_t>(db.getLastInsertRowid());
            return pAlarm->nAlarmID;
        }
        // Only the blob changes. The zone_id column stays as it was at the insert, so the alarm is
        // still listed under that zone whatever nZoneID the record now holds.
        SQLite::Statement update(db, "UPDATE zone_alarm SET data = ? WHERE alarm_id = ?");
        update.bind(1, pAlarm, static_cast<int>(sizeof *pAlarm));
        update.bind(2, pAlarm->nAlarmID);
        return update.exec() == 1 ? pAlarm->nAlarmID : store::kNotFound;
    });
}

OSTREL_EXPORT int DeleteZoneAlarmInfo(int /*nMarker*/, int nAlarmID)
{
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM zone_alarm WHERE alarm_id = ?");
        remove.bind(1, nAlarmID);
        // The alarm is found by its own id alone, so no zone is needed; an id without a row gives
        // kNotFound.
        return remove.exec() == 1 ? 0 : store::kNotFound;
    });
}

OSTREL_EXPORT int SelectZoneInputInfo(int nZoneID, CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        // No fix function is passed: position only sorts the rows, and each record comes back as
        // it was stored.
        return SelectBlobs<ZoneInputInfo>(
            db, "SELECT position, data FROM zone_input WHERE zone_id = ? ORDER BY position", nZoneID, pList);
    });
}

OSTREL_EXPORT int UpdateZoneInputInfo(int nZoneID, CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (!ZoneExists(db, nZoneID))
            return store::kNotFound;
        // As with the members, the whole list is replaced, and an empty one clears the zone's
        // inputs.
        SQLite::Statement clear(db, "DELETE FROM zone_input WHERE zone_id = ?");
        clear.bind(1, nZoneID);
        clear.exec();
        int position = 0;
        for (const ZoneInputInfo* input : pList->Items<ZoneInputInfo>()) {
            SQLite::Statement insert(db, "INSERT INTO zone_input(zone_id, position, data) VALUES (?, ?, ?)");
            insert.bind(1, nZoneID);
            // The position comes from the place in the list, not from the record, so the caller
            // sets the order by the order of the items.
            insert.bind(2, position++);
            insert.bind(3, input, static_cast<int>(sizeof *input));
            insert.exec();
        }
        return 0;
    });
}

OSTREL_EXPORT int DeleteZoneInputInfo(int nZoneID)
{
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM zone_input WHERE zone_id = ?");
        remove.bind(1, nZoneID);
        // The row count is not looked at: a zone without inputs, or an unknown one, also gives 0,
        // unlike the deletes of zones and alarms.
        remove.exec();
        return 0;
    });
}

namespace {

// Every zone the device belongs to, as the reader keeps them.
int ZonesOfReader(uint32_t deviceId, std::string& bytes)
{
    // Cleared first, so a reader in no zone gives empty bytes and a result of 0. The caller then
    // writes an empty section, which replaces the zones the reader had.
    bytes.clear();
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT z.zone_id, z.zone_type, r.role, r.attribute, r.arm_type FROM zone_reader r"
                                    " JOIN zone z ON z.zone_id = r.zone_id WHERE r.device_id = ? ORDER BY z.zone_id");
        query.bind(1, static_cast<int64_t>(deviceId));
        while (query.executeStep()) {
            // The values fill the fields by position, so the SELECT's column order must follow the
            // order in which ZoneReaderConfig declares them.
            ZoneReaderConfig config{query.getColumn(0).getInt(), query.getColumn(1).getInt(), query.getColumn(2).getInt(),
                                    query.getColumn(3).getInt(), query.getColumn(4).getInt()};
            // Records are laid end to end as they lie in memory, with no count in front: two zones
            // give twice sizeof config bytes.
            bytes.append(reinterpret_cast<const char*>(&config), sizeof config);
        }
        return 0;
    });
}

} // namespace

OSTREL_EXPORT int UpdateZoneConfigToDevice(int /*nZoneID*/, CObLinkedList* pDevices, CObLinkedList* pHosts,
                                           CObLinkedList* pAllDevices)
{
    if (!pDevices || !pHosts || !pAllDevices)
        return store::kInvalidParam;
    int first = 0;
    // A failure on one reader does not stop the rest; each listed device gets its own attempt.
    for (const DeviceListItem* device : pDevices->Items<DeviceListItem>()) {
        int result = 0;
        if (device->nModel == MODEL_RF_READER) {
            // Through its host: the first listed host it hangs below.
            const DeviceListItem* host = nullptr;
            for (const DeviceListItem* candidate : pHosts->Items<DeviceListItem>())
                if (candidate->nDeviceID == device->nParentID) {
                    host = candidate;
                    break;
                }
            // For an RF reader the call is begun with the host's id, while the zones read and the
            // section written below still use the reader's own. Without a listed host only this
            // device fails, with kInvalidParam.
            result = host ? sim::BeginReaderCall("UpdateZoneConfigToDevice", host->nDeviceID) : store::kInvalidParam;
        } else {
            result = sim::BeginReaderCall("UpdateZoneConfigToDevice", device->nDeviceID);
        }
        std::string bytes;
        // Each step runs only if the one before gave 0, so nothing is written after a refused call
        // or a failed read.
        if (result == 0)
            result = ZonesOfReader(device->nDeviceID, bytes);
        if (result == 0)
            result = sim::WriteSection(device->nDeviceID, sim::kSectionZones, bytes);
        // Keeps the first failure in list order: results of 0, -3 and -5 would return -3. 0 means
        // that no device gave a negative result.
        if (result < 0 && first == 0)
            first = result;
    }
    return first;
}
