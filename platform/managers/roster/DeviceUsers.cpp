// Users on the readers.

#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

OSTREL_EXPORT int DelMultiUsersFromDevice(int nCount, const uint32_t* pUserIDs, CObLinkedList* pDevices,
                                          UserDeviceProgressCallback pProgress)
{
    if (!pDevices || nCount < 0 || (nCount > 0 && !pUserIDs))
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    int firstFailure = 0;
    for (const DeviceListItem* device : pDevices->Items<DeviceListItem>()) {
        int result = ostrel::sim::DeleteReaderUsers(device->nDeviceID, pUserIDs, nCount);
        if (result > 0)
            result = 0;
        if (result < 0 && firstFailure == 0)
            firstFailure = result;
        if (pProgress) {
            UserDeviceProgress progress{device->nDeviceID, 0, result};
            pProgress(&progress);
        }
    }
    return firstFailure;
}
