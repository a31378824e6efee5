// The whole-device record of the first-generation readers, kept by the reader
// section by section.

#include <array>
#include <cstring>
#include <initializer_list>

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
        {sim::kSectionBlock272, body.block272, sizeof body.block272,
         Flag(DEVINFO_BLOCK4) | Flag(DEVINFO_BLOCK7) | Flag(DEVINFO_BLOCK8)},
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

int CheckTarget(const char* operation, DeviceListItem* pDevice, const void* pRecord,
                std::initializer_list<uint32_t> models)
{
    if (!pDevice || !pRecord)
        return kInvalidParam;
    return sim::BeginReaderCall(operation, pDevice->nDeviceID, models);
}

template <class Body>
int ReadRecord(uint32_t deviceId, Body& body)
{
    for (const SectionPlace& place : Places(body))
        if (int result = sim::ReadSection(deviceId, place.name, place.data, place.size); result < 0)
            return result;
    uint8_t ta[12];
    if (int result = sim::ReadSection(deviceId, sim::kSectionTA, ta, sizeof ta); result < 0)
        return result;
    TAFromBytes(body, ta);
    return 0;
}

template <class Update>
int WriteRecord(uint32_t deviceId, Update& update)
{
    uint32_t flagged = 0;
    for (int section = 0; section < DEVINFO_SECTION_COUNT; ++section)
        if (update.flags[section])
            flagged |= Flag(section);
    return ostrel::store::WithWriteTx([&](SQLite::Database&) {
        for (const SectionPlace& place : Places(update.body))
            if (place.flags & flagged)
                if (int result = sim::WriteSection(deviceId, place.name, place.data, place.size); result < 0)
                    return result;
        if (update.flags[DEVINFO_TA]) {
            uint8_t ta[12];
            TAToBytes(update.body, ta);
            if (int result = sim::WriteSection(deviceId, sim::kSectionTA, ta, sizeof ta); result < 0)
                return result;
        }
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
