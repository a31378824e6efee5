#pragma once

// The whole-device record of the first generation through the device library:
// one name for the Orvex family's and the Selka's operations, chosen by the
// record's type.

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"

namespace ostrel {

inline int GetDeviceInfo(DeviceListItem* pDevice, DeviceInfo* pInfo)
{
    return OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, pDevice, pInfo);
}

inline int GetDeviceInfo(DeviceListItem* pDevice, DeviceInfoSLK* pInfo)
{
    return OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, pDevice, pInfo);
}

inline int SetDeviceInfo(DeviceListItem* pDevice, DeviceInfoUpdate* pUpdate)
{
    return OSTREL_CALL(Fleet, SetDeviceInfoToORVX, pDevice, pUpdate);
}

inline int SetDeviceInfo(DeviceListItem* pDevice, DeviceInfoUpdateSLK* pUpdate)
{
    return OSTREL_CALL(Fleet, SetDeviceInfoToSLK, pDevice, pUpdate);
}

} // namespace ostrel
