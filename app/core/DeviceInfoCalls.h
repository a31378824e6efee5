#pragma once

// The whole-device record of the first generation through the device library:
// one name for the Orvex family's and the Selka's operations, chosen by the
// record's type.

#include <initializer_list>
#include <memory>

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

// Sends some sections of a first-generation reader's record alone: `fill`
// puts the page's bytes into the update's body (of the record's kind, the
// Orvex family's or the Selka's) and `sections` are the flags that go. The
// Selka takes the write with its control switched off.
template <class Fill>
int SetDeviceInfoSections(DeviceListItem* pDevice, bool bSelka, std::initializer_list<int> sections, Fill&& fill)
{
    auto send = [&](auto update) {
        update->Set(sections);
        fill(update->body);
        return SetDeviceInfo(pDevice, update.get());
    };
    if (!bSelka)
        return send(std::make_unique<DeviceInfoUpdate>());
    EnableDeviceControl(pDevice, 0);
    const int result = send(std::make_unique<DeviceInfoUpdateSLK>());
    EnableDeviceControl(pDevice, 1);
    return result;
}

} // namespace ostrel
