// The Selka's system record: kept whole by the simulated reader, read back
// as last written, or as the reader left the factory.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/fleet/SectionCalls.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

int SystemRecordCall(const char* operation, bool write, DeviceListItem* pDevice, DeviceSysInfo* pInfo)
{
    if (!pInfo)
        return ostrel::store::kInvalidParam;
    return ostrel::fleet::SectionCall(operation, {MODEL_SELKA}, write, pDevice,
                                      {ostrel::fleet::SectionPart{ostrel::sim::kSectionSysInfo, pInfo, sizeof *pInfo}});
}

} // namespace

OSTREL_EXPORT int GetDeviceSysInfoFromSLK(DeviceListItem* pDevice, DeviceSysInfo* pInfo)
{
    return SystemRecordCall(__func__, false, pDevice, pInfo);
}

OSTREL_EXPORT int SetDeviceSysInfoToSLK(DeviceListItem* pDevice, DeviceSysInfo* pInfo)
{
    return SystemRecordCall(__func__, true, pDevice, pInfo);
}
