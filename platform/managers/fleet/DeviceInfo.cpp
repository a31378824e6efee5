// The whole-device record of the first-generation readers, kept by the reader
// section by section.

#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app/records/InputConfigEntry.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"


namespace {

using ostrel::store::kInvalidParam;
namespace sim = ostrel::sim;

// A kept section of the record and the flags (a mask) that send it.
struct SectionPlace {
    const char* name;
    uint8_t* data;
    size_t size;
    uint32_t flags;
};

constexpr uint32_t Flag(int section)
{
    return 1u << section;
}

template <class Body>
std::array<SectionPlace, 6> Places(Body& body)
{
    return {{
        {sim::kSectionOpMode, body.opMode, sizeof body.opMode, Flag(DEVINFO_OPMODE) | Flag(DEVINFO_FINGERPRINT)},
        {sim::kSectionNetwork, body.network, sizeof body.network, Flag(DEVINFO_NETWORK) | Flag(DEVINFO_NETWORK_VALUES)},
        {sim::kSectionNetworkValues, body.networkValues, sizeof body.networkValues,
         Flag(DEVINFO_NETWORK) | Flag(DEVINFO_NETWORK_VALUES)},
        {sim::kSectionBlock272, body.block272, sizeof body.block272, Flag(DEVINFO_BLOCK4)},
        {sim::kSectionWiegand, body.wiegand, sizeof body.wiegand, Flag(DEVINFO_WIEGAND)},
        {sim::kSectionDisplay, body.display, sizeof body.display, Flag(DEVINFO_DISPLAY)},
    }};
}

// The T&A section's three values, kept as one section.
template <class Body>
void TAToBytes(const Body& body, uint8_t out[12])
{
    std::memcpy(out, &body.nTAMode, 4);
    std::memcpy(out + 4, &body.nTAValue748, 4);
    std::memcpy(out + 8, &body.nTAValue752, 4);
}

template <class Body>
void TAFromBytes(Body& body, const uint8_t in[12])
{
    std::memcpy(&body.nTAMode, in, 4);
    std::memcpy(&body.nTAValue748, in + 4, 4);
    std::memcpy(&body.nTAValue752, in + 8, 4);
}

// The lists a reader keeps, each as its items' bytes one after the other.
constexpr char kListInputs[] = "devinfo.list.inputs";
constexpr char kListOutputs[] = "devinfo.list.outputs";
constexpr char kList3[] = "devinfo.list3";
constexpr char kList4[] = "devinfo.list4";
constexpr char kListTA[] = "devinfo.list.ta";

// Item size of the third list on this reader: an Orvex or Rundo whose model
// text holds "I" keeps three values per item, every other reader two.
size_t List3ItemSize(uint32_t deviceId)
{
    const int model = sim::ReaderModel(deviceId);
    if (model == MODEL_ORVEX || model == MODEL_RUNDO) {
        const std::string text = sim::ReaderModelText(deviceId);
        if (text.find_first_of("Ii") != std::string::npos)
            return kList3WideItemSize;
    }
    return kList3ItemSize;
}

// Fills the list with heap copies of the kept items (the caller frees them);
// a reader that never kept the list has none.
void ReadList(uint32_t deviceId, const char* name, size_t itemSize, CObLinkedList& list)
{
    list.RemoveNodes();
    std::string bytes;
    if (sim::ReadSection(deviceId, name, bytes) < 0)
        return;
    for (size_t at = 0; at + itemSize <= bytes.size(); at += itemSize) {
        void* item = std::calloc(1, itemSize);
        if (!item)
            continue;
        std::memcpy(item, bytes.data() + at, itemSize);
        if (!list.AddTail(item))
            std::free(item);
    }
}

std::string ListBytes(const CObLinkedList& list, size_t itemSize)
{
    std::string bytes;
    for (const uint8_t* item : list.Items<const uint8_t>())
        bytes.append(reinterpret_cast<const char*>(item), itemSize);
    return bytes;
}

// The rules the server keeps for the reader (kind 5 inputs, 6 outputs).
std::string ServerRules(SQLite::Database& db, uint32_t deviceId, int kind, size_t itemSize)
{
    SQLite::Statement query(db, "SELECT data FROM reader_rule WHERE device_id = ? AND kind = ? ORDER BY position");
    query.bind(1, static_cast<int64_t>(deviceId));
    query.bind(2, kind);
    std::string bytes;
    while (query.executeStep()) {
        const SQLite::Column column = query.getColumn(0);
        std::string rule(static_cast<const char*>(column.getBlob()), static_cast<size_t>(column.getBytes()));
        rule.resize(itemSize, '\0');
        bytes += rule;
    }
    return bytes;
}

int CheckTarget(const char* operation, DeviceListItem* pDevice, const void* pRecord,
                std::initializer_list<uint32_t> models)
{
    if (!pDevice || !pRecord)
        return kInvalidParam;
    return sim::BeginReaderCall(operation, pDevice->nDeviceID, models);
}

// The first block holds two sections: its fingerprint part goes with the
// fingerprint flag, the rest with the operation-mode flag; the part whose
// flag is not set stays as the reader holds it.
int WriteOpModeBlock(uint32_t deviceId, const uint8_t* block, size_t size, uint32_t flagged)
{
    const bool opMode = flagged & Flag(DEVINFO_OPMODE);
    const bool fingerprint = flagged & Flag(DEVINFO_FINGERPRINT);
    if (opMode && fingerprint)
        return sim::WriteSection(deviceId, sim::kSectionOpMode, block, size);
    uint8_t kept[sizeof(DeviceInfo::opMode)];
    if (size != sizeof kept)
        return kInvalidParam;
    if (int result = sim::ReadSection(deviceId, sim::kSectionOpMode, kept, sizeof kept); result < 0)
        return result;
    constexpr size_t from = DeviceInfo::kFingerprintPartOffset;
    constexpr size_t to = from + DeviceInfo::kFingerprintPartSize;
    for (size_t at = 0; at < size; ++at)
        if ((at >= from && at < to) ? fingerprint : opMode)
            kept[at] = block[at];
    return sim::WriteSection(deviceId, sim::kSectionOpMode, kept, sizeof kept);
}

template <class Body>
int ReadRecord(uint32_t deviceId, Body& body)
{
    for (const SectionPlace& place : Places(body)) {
        // The network section comes with its factory values around the reader's address.
        const bool network = place.data == body.network;
        if (int result = network ? sim::ReadNetwork(deviceId, place.data)
                                 : sim::ReadSection(deviceId, place.name, place.data, place.size);
            result < 0)
            return result;
    }
    uint8_t ta[12];
    if (int result = sim::ReadSection(deviceId, sim::kSectionTA, ta, sizeof ta); result < 0)
        return result;
    TAFromBytes(body, ta);
    ReadList(deviceId, kListInputs, sizeof(InputConfigEntry), body.inputs);
    ReadList(deviceId, kListOutputs, kOutputRuleSize, body.outputs);
    ReadList(deviceId, kList3, List3ItemSize(deviceId), body.list3);
    ReadList(deviceId, kList4, kList4ItemSize, body.list4);
    ReadList(deviceId, kListTA, kTAListItemSize, body.taList);
    return 0;
}

template <class Update>
int WriteRecord(uint32_t deviceId, Update& update)
{
    uint32_t flagged = 0;
    for (int section = 0; section < DEVINFO_SECTION_COUNT; ++section)
        if (update.flags[section])
            flagged |= Flag(section);
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        for (const SectionPlace& place : Places(update.body)) {
            if (!(place.flags & flagged))
                continue;
            // A new fixed address is the one the reader answers at.
            int result;
            if (place.data == update.body.opMode)
                result = WriteOpModeBlock(deviceId, place.data, place.size, flagged);
            else if (place.data == update.body.network)
                result = sim::WriteNetwork(deviceId, place.data);
            else
                result = sim::WriteSection(deviceId, place.name, place.data, place.size);
            if (result < 0)
                return result;
        }
        if (update.flags[DEVINFO_TA]) {
            uint8_t ta[12];
            TAToBytes(update.body, ta);
            if (int result = sim::WriteSection(deviceId, sim::kSectionTA, ta, sizeof ta); result < 0)
                return result;
            if (int result = sim::WriteSection(deviceId, kListTA, ListBytes(update.body.taList, kTAListItemSize));
                result < 0)
                return result;
        }
        // Inputs and outputs go out as empty lists: the reader takes the rules
        // the server keeps for it.
        if (update.flags[DEVINFO_INPUTS])
            if (int result = sim::WriteSection(deviceId, kListInputs,
                                               ServerRules(db, deviceId, DEVINFO_INPUTS, sizeof(InputConfigEntry)));
                result < 0)
                return result;
        if (update.flags[DEVINFO_OUTPUTS])
            if (int result =
                    sim::WriteSection(deviceId, kListOutputs, ServerRules(db, deviceId, DEVINFO_OUTPUTS, kOutputRuleSize));
                result < 0)
                return result;
        if (update.flags[DEVINFO_BLOCK7])
            if (int result = sim::WriteSection(deviceId, kList3, ListBytes(update.body.list3, List3ItemSize(deviceId)));
                result < 0)
                return result;
        if (update.flags[DEVINFO_BLOCK8])
            if (int result = sim::WriteSection(deviceId, kList4, ListBytes(update.body.list4, kList4ItemSize));
                result < 0)
                return result;
        return 0;
    });
}

} // namespace

OSTREL_EXPORT int GetDeviceInfoFromORVX(DeviceListItem* pDevice, DeviceInfo* pInfo)
{
    if (int result = CheckTarget(__func__, pDevice, pInfo, {MODEL_ORVEX, MODEL_WENLO, MODEL_YARROW, MODEL_RUNDO}))
        return result;
    return ReadRecord(pDevice->nDeviceID, *pInfo);
}

OSTREL_EXPORT int SetDeviceInfoToORVX(DeviceListItem* pDevice, DeviceInfoUpdate* pUpdate)
{
    if (int result = CheckTarget(__func__, pDevice, pUpdate, {MODEL_ORVEX, MODEL_WENLO, MODEL_YARROW, MODEL_RUNDO}))
        return result;
    return WriteRecord(pDevice->nDeviceID, *pUpdate);
}

OSTREL_EXPORT int GetDeviceInfoFromSLK(DeviceListItem* pDevice, DeviceInfoSLK* pInfo)
{
    if (int result = CheckTarget(__func__, pDevice, pInfo, {MODEL_SELKA}))
        return result;
    return ReadRecord(pDevice->nDeviceID, *pInfo);
}

OSTREL_EXPORT int SetDeviceInfoToSLK(DeviceListItem* pDevice, DeviceInfoUpdateSLK* pUpdate)
{
    if (int result = CheckTarget(__func__, pDevice, pUpdate, {MODEL_SELKA}))
        return result;
    return WriteRecord(pDevice->nDeviceID, *pUpdate);
}
