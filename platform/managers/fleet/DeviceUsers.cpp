// Users held by the readers.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

OSTREL_EXPORT int DeleteUserAllToDevice(DeviceListItem* pDevice)
{
    if (!pDevice)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    return ostrel::sim::DeleteAllReaderUsers(pDevice->nDeviceID);
}
