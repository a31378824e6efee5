// The input and output rules of the readers: the server's copy of each
// reader's rules, and the rules the readers configured one page at a time and
// the RF readers (through their hosts) hold. A reader told to take its rules
// takes the server's copy; it keeps no signal setting ids.

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app/records/InputConfigEntry.h"
#include "app/records/OutputEventEntry.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

namespace sim = ostrel::sim;
namespace store = ostrel::store;

// What the reader holds, each list as its items' bytes one after the other.
constexpr char kSectionInputs[] = "io.inputs";
constexpr char kSectionOutputs[] = "io.outputs";

// The models the direct reader calls accept, passed to BeginReaderCall. CheckRFPath calls it for
// the host without this list.
constexpr std::initializer_list<uint32_t> kPageModels = {MODEL_KAVIO, MODEL_LUNET, MODEL_TARVO, MODEL_VIMRA,
                                                         MODEL_ULVAN};

// One kind of rule: its kind on the server, its size and its section.
struct RuleKind {
    int kind;
    // Bytes per rule. Lists travel as one run of bytes without separators, so this is the step by
    // which they are cut apart again.
    size_t size;
    const char* section;
};
constexpr RuleKind kInputs{DEVINFO_INPUTS, sizeof(InputConfigEntry), kSectionInputs};
constexpr RuleKind kOutputs{DEVINFO_OUTPUTS, sizeof(OutputEventEntry), kSectionOutputs};

// An unknown device and one that is no longer registered both give false, so the callers answer
// kNotFound for either.
bool Registered(SQLite::Database& db, uint32_t deviceId)
{
    SQLite::Statement query(db, "SELECT 1 FROM device WHERE device_id = ? AND registered <> 0");
    query.bind(1, static_cast<int64_t>(deviceId));
    return query.executeStep();
}

// The server's copy as bytes, in order.
std::string ServerCopy(SQLite::Database& db, uint32_t deviceId, const RuleKind& rules)
{
    SQLite::Statement query(db, "SELECT data FROM reader_rule WHERE device_id = ? AND kind = ? ORDER BY position");
    query.bind(1, static_cast<int64_t>(deviceId));
    query.bind(2, rules.kind);
    std::string bytes;
    while (query.executeStep()) {
        const SQLite::Column column = query.getColumn(0);
        std::string rule(static_cast<const char*>(column.getBlob()), static_cast<size_t>(column.getBytes()));
        // Each stored rule is brought to exactly the item size, padded with zeros or cut. Without
        // this, one row of another length would shift every rule after it when the bytes are cut
        // into items.
        rule.resize(rules.size, '\0');
        bytes += rule;
    }
    return bytes;
}

// Appends heap copies of the items in `bytes` (the caller then owns them).
int AppendItems(const std::string& bytes, size_t size, CObLinkedList& list)
{
    // Only whole items are taken: with 8-byte items, 20 bytes give those at 0 and 8, and the last
    // 4 bytes are ignored.
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
        void* item = std::calloc(1, size);
        if (!item)
            return store::kInvalidParam;
        std::memcpy(item, bytes.data() + at, size);
        // An item the list did not accept is still owned here and must be freed. Items added
        // before the failure remain in the list.
        if (!list.AddTail(item)) {
            std::free(item);
            return store::kInvalidParam;
        }
    }
    return 0;
}

// Reads the rules the server keeps for a registered reader, without contacting the reader. The
// bytes are gathered inside WithDb and turned into list items only afterwards, so a database error
// leaves the list untouched. Returns 0 and not a count; a reader without rules gives an empty
// result.
int SelectServerCopy(const char* operation, uint32_t deviceId, CObLinkedList* list, const RuleKind& rules)
{
    if (!list)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(operation, deviceId))
        return injected;
    std::string bytes;
    const int result = store::WithDb([&](SQLite::Database& db) {
        if (!Registered(db, deviceId))
            return store::kNotFound;
        bytes = ServerCopy(db, deviceId, rules);
        return 0;
    });
    if (result < 0)
        return result;
    return AppendItems(bytes, rules.size, *list);
}

// Replaces all rules of one kind for the reader, leaving the other kind alone. An empty list
// therefore clears them. The reader itself is not told; it gets the new rules only when
// TakeServerCopy runs for it.
int UpdateServerCopy(const char* operation, uint32_t deviceId, CObLinkedList* list, const RuleKind& rules)
{
    if (!list)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(operation, deviceId))
        return injected;
    return store::WithWriteTx([&](SQLite::Database& db) {
        // Checked before the delete, so an unregistered device has neither rows removed nor rows
        // added.
        if (!Registered(db, deviceId))
            return store::kNotFound;
        SQLite::Statement clear(db, "DELETE FROM reader_rule WHERE device_id = ? AND kind = ?");
        clear.bind(1, static_cast<int64_t>(deviceId));
        clear.bind(2, rules.kind);
        clear.exec();
        // Positions count up from 0 in list order; ServerCopy sorts by them, which is what
        // preserves the caller's order.
        int position = 0;
        for (const uint8_t* item : list->Items<const uint8_t>()) {
            SQLite::Statement insert(db, "INSERT INTO reader_rule(device_id, kind, position, data) VALUES (?, ?, ?, ?)");
            insert.bind(1, static_cast<int64_t>(deviceId));
            insert.bind(2, rules.kind);
            insert.bind(3, position++);
            // Exactly the kind's size is read from every item, so each must point to at least that
            // many bytes: an InputConfigEntry for inputs, an OutputEventEntry for outputs.
            insert.bind(4, item, static_cast<int>(rules.size));
            insert.exec();
        }
        return 0;
    });
}

// The rules a reader holds before anything was written to it: the readers
// watch their tamper switch as a generic input; an RF reader holds none.
std::string DefaultRules(uint32_t deviceId, const RuleKind& rules)
{
    // Outputs have no default on any model, so for them an unwritten section simply reads as an
    // empty list.
    if (rules.kind != DEVINFO_INPUTS || sim::ReaderModel(deviceId) == MODEL_RF_READER)
        return {};
    InputConfigEntry tamper{};
    tamper.nFunction = 1;
    tamper.nSchedule = kTamperSchedule;
    tamper.nDuration = kTamperDuration;
    tamper.nPort = kInputPortTamper;
    // Given in the same raw layout as a stored section, so AppendItems turns it into one ordinary
    // item.
    return std::string(reinterpret_cast<const char*>(&tamper), sizeof tamper);
}

int ReadHeld(uint32_t deviceId, CObLinkedList& list, const RuleKind& rules)
{
    std::string bytes;
    const int read = sim::ReadSection(deviceId, rules.section, bytes);
    // Only kNotFound, a section never written, brings in the defaults. A section that exists but
    // is empty yields no items, so a reader whose rules were cleared does not get the tamper rule
    // back. Other negative codes are returned and the list stays as it was.
    if (read == store::kNotFound)
        bytes = DefaultRules(deviceId, rules);
    else if (read < 0)
        return read;
    return AppendItems(bytes, rules.size, list);
}

// The reader takes the server's copy; it keeps no signal setting ids.
int TakeServerCopy(uint32_t deviceId, uint32_t ruleOwner, const RuleKind& rules)
{
    // Rules are read under ruleOwner and written to deviceId; both callers pass the same id for
    // the two. An empty server copy is passed on as well, as an empty section.
    std::string bytes;
    if (int result = store::WithDb([&](SQLite::Database& db) {
            bytes = ServerCopy(db, ruleOwner, rules);
            return 0;
        });
        result < 0)
        return result;
    // Zeroes the signal id inside each output rule, stepping one rule at a time. Only this local
    // copy changes, so the server's rows keep their ids, and an output list read from the reader
    // differs from the server's in that field.
    if (rules.kind == DEVINFO_OUTPUTS)
        for (size_t at = 0; at + rules.size <= bytes.size(); at += rules.size)
            std::memset(bytes.data() + at + offsetof(OutputEventEntry, nSignalID), 0, sizeof(uint32_t));
    return sim::WriteSection(deviceId, rules.section, bytes);
}

// Reads what the reader itself holds, which may differ from the server's copy until the reader is
// next told to take it.
int SelectFromReader(const char* operation, DeviceListItem* device, CObLinkedList* list, const RuleKind& rules)
{
    if (!device || !list)
        return store::kInvalidParam;
    if (int result = sim::BeginReaderCall(operation, device->nDeviceID, kPageModels))
        return result;
    return ReadHeld(device->nDeviceID, *list, rules);
}

// Sends each listed reader its own server copy. One failing reader does not stop the rest: if
// three readers give 0, -5 and -7, all three are tried and -5 is returned. The caller learns the
// first error but not which reader it came from.
int UpdateReaders(const char* operation, CObLinkedList* devices, const RuleKind& rules)
{
    if (!devices)
        return store::kInvalidParam;
    int first = 0;
    for (DeviceListItem* device : devices->Items<DeviceListItem>()) {
        int result = sim::BeginReaderCall(operation, device->nDeviceID, kPageModels);
        if (result == 0)
            result = TakeServerCopy(device->nDeviceID, device->nDeviceID, rules);
        if (result < 0 && first == 0)
            first = result;
    }
    return first;
}

// An RF reader is reached through its host: the host must answer and the RF
// reader must be registered below it.
int CheckRFPath(const char* operation, uint32_t hostId, uint32_t rfId)
{
    // The host is checked first, so its error is reported before the RF reader is looked up.
    if (int result = sim::BeginReaderCall(operation, hostId))
        return result;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT 1 FROM device WHERE device_id = ? AND parent_id = ? AND model = ?"
                                    " AND registered <> 0");
        query.bind(1, static_cast<int64_t>(rfId));
        query.bind(2, static_cast<int64_t>(hostId));
        query.bind(3, static_cast<int>(MODEL_RF_READER));
        // An RF reader that is unregistered, of another model or below a different host is
        // answered with kInvalidParam and not kNotFound.
        return query.executeStep() ? 0 : store::kInvalidParam;
    });
}

// The host serves only as the way to the RF reader; the rules are read from the section kept under
// the RF reader's own id.
int SelectFromRFReader(const char* operation, DeviceListItem* host, CObLinkedList* list, uint32_t rfId,
                       const RuleKind& rules)
{
    if (!host || !list)
        return store::kInvalidParam;
    if (int result = CheckRFPath(operation, host->nDeviceID, rfId))
        return result;
    return ReadHeld(rfId, *list, rules);
}

// Pairs the two lists by position: the nth RF reader is reached through the nth host, so a host
// serving two RF readers has to appear twice. As in UpdateReaders, every entry is tried and the
// first error is returned.
int UpdateRFReaders(const char* operation, CObLinkedList* rfReaders, CObLinkedList* hosts, const RuleKind& rules)
{
    if (!rfReaders || !hosts)
        return store::kInvalidParam;
    int first = 0;
    ObNode* hostNode = hosts->GetHead();
    // Once the hosts run out, hostNode stays null while the RF readers continue. With three RF
    // readers and two hosts, the third gets kInvalidParam; surplus hosts are ignored.
    for (ObNode* node = rfReaders->GetHead(); node; node = node->pNext, hostNode = hostNode ? hostNode->pNext : nullptr) {
        auto* rf = static_cast<DeviceListItem*>(node->pItem);
        auto* host = hostNode ? static_cast<DeviceListItem*>(hostNode->pItem) : nullptr;
        int result = rf && host ? CheckRFPath(operation, host->nDeviceID, rf->nDeviceID) : store::kInvalidParam;
        if (result == 0)
            result = TakeServerCopy(rf->nDeviceID, rf->nDeviceID, rules);
        if (result < 0 && first == 0)
            first = result;
    }
    return first;
}

} // namespace

OSTREL_EXPORT int UpdateReaderInputInfo(uint32_t nDeviceID, CObLinkedList* pList)
{
    // The name is taken here and handed down because __func__ inside the shared helper would give
    // the helper's name, and Intercept would no longer see the exported operation.
    return UpdateServerCopy(__func__, nDeviceID, pList, kInputs);
}

OSTREL_EXPORT int SelectInputConfigFromDevice(DeviceListItem* pDevice, CObLinkedList* pList)
{
    return SelectFromReader(__func__, pDevice, pList, kInputs);
}

OSTREL_EXPORT int UpdateInputConfigToDevice(CObLinkedList* pDevices)
{
    return UpdateReaders(__func__, pDevices, kInputs);
}

// Returns the output rules with their signal ids, which the lists read from readers lose once
// TakeServerCopy has run.
OSTREL_EXPORT int SelectReaderOutputInfo(uint32_t nDeviceID, CObLinkedList* pList)
{
    return SelectServerCopy(__func__, nDeviceID, pList, kOutputs);
}

// Changes only the server's rows; UpdateOutputConfigToDevice is the separate step that carries
// them to a reader.
OSTREL_EXPORT int UpdateReaderOutputInfo(uint32_t nDeviceID, CObLinkedList* pList)
{
    return UpdateServerCopy(__func__, nDeviceID, pList, kOutputs);
}

OSTREL_EXPORT int SelectOutputConfigFromDevice(DeviceListItem* pDevice, CObLinkedList* pList)
{
    return SelectFromReader(__func__, pDevice, pList, kOutputs);
}

OSTREL_EXPORT int UpdateOutputConfigToDevice(CObLinkedList* pDevices)
{
    return UpdateReaders(__func__, pDevices, kOutputs);
}

// An RF reader that has never been given inputs returns an empty list, not the tamper rule the
// other readers start with.
OSTREL_EXPORT int SelectRFReaderInputConfigFromDevice(DeviceListItem* pHost, CObLinkedList* pList,
                                                      uint32_t nRFReaderID)
{
    return SelectFromRFReader(__func__, pHost, pList, nRFReaderID, kInputs);
}

// Both lists must be in matching order, since a host is found by its place and not by the RF
// reader's parent; a mismatched pair fails in CheckRFPath.
OSTREL_EXPORT int UpdateRFReaderInputConfigToDevice(CObLinkedList* pRFReaders, CObLinkedList* pHosts)
{
    return UpdateRFReaders(__func__, pRFReaders, pHosts, kInputs);
}

OSTREL_EXPORT int SelectRFReaderOutputConfigFromDevice(DeviceListItem* pHost, CObLinkedList* pList,
                                                       uint32_t nRFReaderID)
{
    return SelectFromRFReader(__func__, pHost, pList, nRFReaderID, kOutputs);
}

// Signal ids are cleared here too, as the RF readers go through the same TakeServerCopy as the
// others.
OSTREL_EXPORT int UpdateRFReaderOutputConfigToDevice(CObLinkedList* pRFReaders, CObLinkedList* pHosts)
{
    return UpdateRFReaders(__func__, pRFReaders, pHosts, kOutputs);
}
