#pragma once

// What the trees read of the rest of the console: the logged-in administrator,
// this PC's local readers and the registered devices.

#include <cstdint>

#include "app/core/AdminPrivilege.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"

namespace ostrel::shell {

// The logged-in administrator (level -1 and no rights before the login).
const AdminPrivilegeList& LoggedInAdmin();

// Whether the device is one of this PC's local readers ([LocalReader] of the
// settings file: a slot above 0 that holds the ID).
bool IsLocalReaderOfThisPc(uint32_t nDeviceID);

// The registered devices (DeviceListItem records) that device lookups walk;
// null until the device list is read.
void SetRegisteredDeviceList(const CObLinkedList* pDevices);
// The first registered device with the ID; null when none or no list.
const DeviceListItem* FindRegisteredDevice(uint32_t nDeviceID);

// Card technology of a reader by its model string: Mifare when the part from
// the first hyphen holds M or N (either case), except the model "YWTM";
// iCLASS when the whole string holds I (either case).
bool IsMifareModelText(const char* szModel);
bool IsIClassModelText(const char* szModel);

} // namespace ostrel::shell
