// Reader control and commands.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

// Switches a reader's control on or off and restarts readers; switching passes only sim::Intercept
// before SetControl gives the answer, while a restart must first get through BeginReaderCall.
OSTREL_EXPORT int ExecuteEnableControlToDevice(DeviceListItem* pDevice, int bEnable)
{
    if (!pDevice)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, pDevice->nDeviceID))
        return injected;
    return ostrel::sim::SetControl(pDevice->nDeviceID, bEnable);
}

OSTREL_EXPORT int ExecuteResetToDevice(DeviceListItem* pDevice)
{
    if (!pDevice)
        return ostrel::store::kInvalidParam;
    // A negative state returns here, so the reader is not restarted.
    if (int state = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID); state < 0)
        return state;
    ostrel::sim::RestartReader(pDevice->nDeviceID);
    return 0;
}
