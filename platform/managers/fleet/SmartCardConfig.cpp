// Readers' smart-card configurations and site keys.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/sim/SmartCardReader.h"
#include "platform/managers/store/Store.h"

namespace {

// Fills the record from the reader (all 128 bytes, the library's own included).
int ReadConfig(const char* operation, DeviceListItem* pDevice, MifareConfig* pConfig, bool iclassOnly)
{
    if (!pDevice || !pConfig)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(operation, pDevice->nDeviceID))
        return result;
    return ostrel::sim::ReadCardConfig(pDevice->nDeviceID, iclassOnly, pConfig);
}

int WriteConfig(const char* operation, DeviceListItem* pDevice, const MifareConfig* pConfig, bool iclassOnly)
{
    if (!pDevice || !pConfig)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(operation, pDevice->nDeviceID))
        return result;
    return ostrel::sim::WriteCardConfig(pDevice->nDeviceID, iclassOnly, *pConfig);
}

} // namespace

OSTREL_EXPORT int GetMifareConfigFromDevice(DeviceListItem* pDevice, MifareConfig* pConfig)
{
    return ReadConfig(__func__, pDevice, pConfig, false);
}

OSTREL_EXPORT int SetMifareConfigToDevice(DeviceListItem* pDevice, const MifareConfig* pConfig)
{
    return WriteConfig(__func__, pDevice, pConfig, false);
}

OSTREL_EXPORT int GetiClassConfigFromDevice(DeviceListItem* pDevice, MifareConfig* pConfig)
{
    return ReadConfig(__func__, pDevice, pConfig, true);
}

OSTREL_EXPORT int SetiClassConfigToDevice(DeviceListItem* pDevice, const MifareConfig* pConfig)
{
    return WriteConfig(__func__, pDevice, pConfig, true);
}

OSTREL_EXPORT int SetMifareKeyToDevice(DeviceListItem* pDevice, const SiteKeyBlock* pKeys)
{
    if (!pDevice || !pKeys)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    return ostrel::sim::ChangeSiteKeys(pDevice->nDeviceID, *pKeys);
}
