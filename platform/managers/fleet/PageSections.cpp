// The camera, T&A, interphone and display sections of the readers configured
// one page at a time.

#include <cstring>
#include <string>

#include "app/records/ops/FleetOps.h"
#include "platform/managers/fleet/SectionCalls.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

using ostrel::fleet::SectionCall;
using ostrel::fleet::SectionPart;
namespace sim = ostrel::sim;

int CameraCall(const char* operation, bool write, DeviceListItem* pDevice, FaceConfig* pConfig,
               CameraEventTable* pEvents)
{
    if (!pConfig || !pEvents)
        return ostrel::store::kInvalidParam;
    return SectionCall(operation, {MODEL_LUNET, MODEL_TARVO, MODEL_VIMRA, MODEL_ULVAN}, write, pDevice,
                       {SectionPart{sim::kSectionFaceConfig, pConfig, sizeof *pConfig},
                        SectionPart{sim::kSectionCameraEvents, pEvents, sizeof *pEvents}});
}

int InterphoneCall(const char* operation, bool write, DeviceListItem* pDevice, InterphoneConfig* pConfig,
                   VideophoneConfig* pVideo)
{
    return SectionCall(operation, {MODEL_LUNET, MODEL_VIMRA}, write, pDevice,
                       {SectionPart{sim::kSectionInterphone, pConfig, sizeof(InterphoneConfig)},
                        SectionPart{sim::kSectionVideophone, pVideo, sizeof(VideophoneConfig)}});
}

constexpr std::initializer_list<uint32_t> kPageModels = {MODEL_KAVIO, MODEL_LUNET, MODEL_TARVO, MODEL_VIMRA,
                                                         MODEL_ULVAN};

} // namespace

OSTREL_EXPORT int SelectFaceConfigFromDevice(DeviceListItem* pDevice, FaceConfig* pConfig, CameraEventTable* pEvents)
{
    return CameraCall(__func__, false, pDevice, pConfig, pEvents);
}

OSTREL_EXPORT int UpdateFaceConfigToDevice(DeviceListItem* pDevice, FaceConfig* pConfig, CameraEventTable* pEvents)
{
    return CameraCall(__func__, true, pDevice, pConfig, pEvents);
}

OSTREL_EXPORT int SelectInterphoneConfigFromDevice(DeviceListItem* pDevice, InterphoneConfig* pConfig,
                                                   VideophoneConfig* pVideo)
{
    return InterphoneCall(__func__, false, pDevice, pConfig, pVideo);
}

OSTREL_EXPORT int UpdateInterphoneConfigToDevice(DeviceListItem* pDevice, InterphoneConfig* pConfig,
                                                 VideophoneConfig* pVideo)
{
    return InterphoneCall(__func__, true, pDevice, pConfig, pVideo);
}

OSTREL_EXPORT int SelectResourceConfigFromDevice(DeviceListItem* pDevice, ResourceConfig* pConfig)
{
    if (!pConfig)
        return ostrel::store::kInvalidParam;
    return SectionCall(__func__, kPageModels, false, pDevice,
                       {SectionPart{sim::kSectionResource, pConfig, sizeof *pConfig}});
}

// The T&A section is kept as the mode (i32) followed by the keys, 44 bytes each.
OSTREL_EXPORT int SelectTAEventConfigFromDevice(DeviceListItem* pDevice, int32_t* pMode, CObLinkedList* pList)
{
    if (!pDevice || !pMode || !pList)
        return ostrel::store::kInvalidParam;
    if (int result = sim::BeginReaderCall(__func__, pDevice->nDeviceID, kPageModels))
        return result;
    std::string data;
    int32_t mode = 0;
    if (sim::ReadSection(pDevice->nDeviceID, sim::kSectionTAEvents, data) >= 0 && data.size() >= sizeof mode) {
        std::memcpy(&mode, data.data(), sizeof mode);
    } else {
        // Never written: mode 0 and the keys the reader left the factory with
        // (unused ones have an empty caption).
        data.assign(sizeof mode, '\0');
        TAEventConfig factory[4];
        if (sim::ReadSection(pDevice->nDeviceID, sim::kSectionTAEventKeys, factory, sizeof factory) >= 0)
            for (const TAEventConfig& key : factory)
                if (key.szCaption[0] != '\0')
                    data.append(reinterpret_cast<const char*>(&key), sizeof key);
    }
    for (size_t at = sizeof mode; at + sizeof(TAEventConfig) <= data.size(); at += sizeof(TAEventConfig)) {
        TAEventConfig key;
        std::memcpy(&key, data.data() + at, sizeof key);
        key.nDeviceID = pDevice->nDeviceID;
        if (!AddRecordCopy(*pList, key))
            return ostrel::store::kInvalidParam;
    }
    *pMode = mode;
    return 0;
}

OSTREL_EXPORT int UpdateTAEventConfigToDevice(DeviceListItem* pDevice, int32_t nMode, CObLinkedList* pList)
{
    if (!pDevice || !pList)
        return ostrel::store::kInvalidParam;
    if (int result = sim::BeginReaderCall(__func__, pDevice->nDeviceID, kPageModels))
        return result;
    std::string data(reinterpret_cast<const char*>(&nMode), sizeof nMode);
    for (const TAEventConfig* key : pList->Items<TAEventConfig>()) {
        TAEventConfig copy = *key;
        copy.nDeviceID = pDevice->nDeviceID;
        data.append(reinterpret_cast<const char*>(&copy), sizeof copy);
    }
    return sim::WriteSection(pDevice->nDeviceID, sim::kSectionTAEvents, data);
}
