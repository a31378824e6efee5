// The fingerprint sensor's calibration, a command the reader carries out.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

OSTREL_EXPORT int ExecuteInitSensorToDevice(DeviceListItem* pDevice, int nMode)
{
    if (!pDevice || nMode != 0)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    return ostrel::sim::CalibrateSensor(pDevice->nDeviceID);
}
