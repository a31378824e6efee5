#pragma once

// The devices' connection status as the installation library reports it.
//
// The library calls the two callbacks on a thread of its own. They touch no
// list and no window: each copies the device's ID, model and status and hands
// them to the UI thread, which applies them in the order they came to the
// device of that ID in the device list (status, tree icon, clock, template and
// encryption check). A report is dropped when, at the time the UI thread
// handles it, no device list view exists or the device search wizard is open.

#include <cstddef>
#include <cstdint>

#include "app/records/DeviceListItem.h"

// Given to ConnectJobToDeviceSocket and ConnectToDeviceSocket.
void DeviceConnectCallback(DeviceListItem* pDevice, int nStatus);
// Given to SetServerDeviceStatusCallback: devices reached through the server.
void ServerDeviceStatusCallback(DeviceListItem* pDevice, int nStatus);

// The search wizard is open: every status report is ignored meanwhile.
void SetSearchWizardOpen(bool open);
bool IsSearchWizardOpen();

// The listed status of a device; 0 when none is listed or no list view exists.
int GetListedDeviceStatus(uint32_t nDeviceID);
// The record's status to the device's tree icon and its listed record
// (nothing without the main frame).
void ReportDeviceStatus(const DeviceListItem* pDevice);
// Sets the device clock to this PC's local time when the settings ask for it
// ([Option] SyncTime); a failure shows for 2000 ms.
void SyncDeviceTime(DeviceListItem* pDevice);
// Brings the device's template format and encryption in line with the
// installation's, asking first; a refusal leaves the device disabled (-9997).
void CheckDeviceTemplateSettings(DeviceListItem* pDevice);

// Starts and stops taking reports: the device list view does, for its life.
// Stopping drops the reports still waiting.
void StartDeviceStatusReports();
void StopDeviceStatusReports();

// What the reports did since the last reset: for the tests and the benchmark.
struct DeviceStatusFigures {
    size_t received = 0;            // reports the callbacks took
    size_t receivedOnUiThread = 0;  // of those, called on the UI thread
    size_t handled = 0;             // reports the UI thread applied or dropped
    size_t handledOffUiThread = 0;  // must stay 0
    size_t longestQueue = 0;        // the most reports waiting at once
};
DeviceStatusFigures GetDeviceStatusFigures();
void ResetDeviceStatusFigures();
