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

OSTREL_EXPORT int GetUserDBInfoFromDevice(DeviceListItem* pDevice, int* pUserCount, int* pUnused1, int* pUnused2)
{
    if (!pDevice || !pUserCount)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    *pUserCount = static_cast<int>(ostrel::sim::ReaderUsers(pDevice->nDeviceID).size());
    if (pUnused1)
        *pUnused1 = 0;
    if (pUnused2)
        *pUnused2 = 0;
    return 0;
}

OSTREL_EXPORT int DeleteMultipleUsersToDevice(DeviceListItem* pDevice, int nCount, const uint32_t* pUserIDs)
{
    if (!pDevice || nCount < 0 || (nCount > 0 && !pUserIDs))
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    const int deleted = ostrel::sim::DeleteReaderUsers(pDevice->nDeviceID, pUserIDs, nCount);
    return deleted < 0 ? deleted : 0;
}
