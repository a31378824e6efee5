// Users held by the readers.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

OSTREL_EXPORT int DeleteUserAllToDevice(DeviceListItem* pDevice)
{
    if (!pDevice)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, pDevice->nDeviceID))
        return injected;
    if (int state = ostrel::sim::CheckReader(pDevice->nDeviceID); state < 0)
        return state;
    return ostrel::sim::DeleteAllReaderUsers(pDevice->nDeviceID);
}
