// What the readers report of their firmware.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

// Asks a reader for its firmware version and narrows it from double to float, writing to the
// caller's variable only after both the reader check and the query have succeeded.
OSTREL_EXPORT int GetDeviceFirmwareVersion(uint32_t nDeviceID, float* pVersion)
{
    if (!pVersion)
        return ostrel::store::kInvalidParam;
    if (int state = ostrel::sim::BeginReaderCall(__func__, nDeviceID); state < 0)
        return state;
    double version = 0;
    if (int result = ostrel::sim::GetFirmwareVersion(nDeviceID, version); result < 0)
        return result;
    *pVersion = static_cast<float>(version);
    return 0;
}
