#pragma once

// Operations of the installation library (Deploy), as both sides see them.

#include "app/records/DeviceListItem.h"
#include "app/records/DeviceSearch.h"
#include "app/records/ManagerExport.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

// Appends the TreeItemData of every registered device, parents before their
// children: a top-level device attached directly to a console PC is 2310, one
// reached through the server 2300, both at depth 2 (below the Device tree's
// server item); a device under a host is a Zelk I/O module (2320, model 8), a
// MorvIO lift board (2340, model 9) or a reader (2300), at its host's depth + 1.
// The model code goes into every record. 0 or more: the number appended.
OSTREL_EXPORT int SelectDeviceTreeList(CObLinkedList* pList);

// ---- The registered devices and their connection status ----

// Appends a DeviceListItem of every registered device, hosts before the
// devices behind them; the status is what the library knows of the device's
// connection (100 connected, -313 locked, another negative code when it is not
// reached). 0 or more: the number appended.
OSTREL_EXPORT int SelectDeviceList(CObLinkedList* pList);
// Registers the callback that reports the status of the devices reached
// through the server, from a thread of the library: once for each such device
// when registered, then at every change. Null stops the reports. 0.
OSTREL_EXPORT int SetServerDeviceStatusCallback(DeviceStatusCallbackFn pCallback);
// Opens the library's connection to a device attached to this PC and keeps it:
// the status comes through the callback, from a thread of the library, when
// it is first known and at every change. 0, or a negative code.
OSTREL_EXPORT int ConnectJobToDeviceSocket(DeviceListItem* pDevice, DeviceStatusCallbackFn pCallback);
// Connects to a device as the target names it (its ID and model; for kind 0
// its address and port when given, for a serial port its port text) and keeps
// the connection like ConnectJobToDeviceSocket. 0 or more: connected.
OSTREL_EXPORT int ConnectToDeviceSocket(DeviceSearchTarget* pTarget, DeviceStatusCallbackFn pCallback);
// Closes the connection to the device, if any. 0.
OSTREL_EXPORT int CloseFromDeviceSocket(DeviceListItem* pDevice);
// Unregisters a device (its item type in the Device tree names where it was
// registered from); the reader stays on the network and can be found again.
// 0, or a negative code.
OSTREL_EXPORT int DeleteDeviceInfo(uint32_t nDeviceID, int nTreeType);

// ---- Device search ----

// Searches the targets (DeviceSearchTarget records) in the mode's way, behind
// the host device when one is given (its serial line), on a thread of the
// library: the callback is called once per target, in target order, with the
// devices found there (possibly none), registered or not. Answers at once:
// 0, or a negative code (and then no callback).
OSTREL_EXPORT int SelectSearchDeviceList(int nMode, DeviceListItem* pHost, CObLinkedList* pTargets,
                                         DeviceSearchCallbackFn pCallback);

// ---- Registration ----

// Registers a device (its ID, name, model, the device data, address, host and
// server flag). 0, or a negative code (-311 when the ID is registered already).
OSTREL_EXPORT int InsertDeviceBasicInfo(DeviceBasicInfo* pInfo);
// Registers the Zelk I/O module (MorvIO lift board) found in slot nDeviceID of
// the host nHostID. 0, or a negative code (-311 when the slot is registered already).
OSTREL_EXPORT int InsertDeviceZelkIOInfo(DeviceBasicInfo* pInfo);
OSTREL_EXPORT int InsertDeviceMorvIOInfo(DeviceBasicInfo* pInfo);
// Updates a registered device's registration, by part: 1 the registration
// record again; 2 the name (offset 4) alone; 3 the server's copy of the
// reader's own record (its 300 bytes at offset 0), which refreshes the model
// text and the firmware but keeps the registration's name. 0, or a negative
// code (-306 for a device not registered).
OSTREL_EXPORT int UpdateDeviceBasicInfo(uint32_t nDeviceID, int nPart, DeviceBasicInfo* pInfo);

// ---- Devices over UDP, by their address ----

// The device's network configuration; *pLength must be 204. -313: locked.
OSTREL_EXPORT int ReadConfigUDPFromDevice(DeviceListItem* pDevice, const char* szIPAddress, UdpNetworkConfig* pConfig,
                                          int* pLength);
OSTREL_EXPORT int WriteConfigUDPToDevice(DeviceListItem* pDevice, const char* szIPAddress, UdpNetworkConfig* pConfig);
// The device's system block: *pLength 168 (UdpSystemInfoShort) for models 0, 4,
// 5, 6, 10 and 236 (UdpSystemInfoLong) for models 1, 2, 3, 7, 11.
OSTREL_EXPORT int ReadConfigSysUDPFromDevice(DeviceListItem* pDevice, const char* szIPAddress, void* pInfo,
                                             int* pLength);
// Restarts the device. 0, or a negative code.
OSTREL_EXPORT int ResetUDPToDevice(DeviceListItem* pDevice, const char* szIPAddress);
