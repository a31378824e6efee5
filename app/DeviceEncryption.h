#pragma once

// Bringing the readers in line with the installation's template format and,
// for the Kavio terminals, its template encryption and data key. Changing
// either on a reader deletes every user it holds; a reader that differs and
// is not changed is marked disabled (-9997) in the Device tree and the
// device list. UI thread only.

#include <cstdint>

#include "app/records/DeviceListItem.h"

// Results of the per-device alignment.
enum AlignmentResult {
    ALIGN_DONE = 0,    // done, or nothing to do
    ALIGN_ABORTED = 3, // the operator aborted
    ALIGN_IGNORED = 5, // the operator ignored a failure; the device stays disabled
};

// Every device of the device list in list order; false when the operator
// aborted (after saying so), the readers after the aborted one untouched.
bool ApplyTemplateFormatToAllDevices();
bool SyncEncryptionToAllDevices();

// The template format of the installation to one reader, its users deleted first.
int ApplyTemplateFormatToDevice(DeviceListItem* pDevice);
// During an installation-wide encryption change: the new setting to one Kavio
// terminal (always when the key changed). ALIGN_DONE or ALIGN_ABORTED.
int SyncEncryptionToDevice(DeviceListItem* pDevice);
// When a device connects or was just added: true when the terminal is in line
// or the operator agreed to change it; false when the operator refused (the
// device stays disabled).
bool SyncDeviceEncryption(DeviceListItem* pDevice);
// True when the reader has the installation's format, cannot be checked or
// could not be read; false when it differs (the device is then disabled).
bool CheckDeviceTemplateFormat(DeviceListItem* pDevice);
// The terminal's encryption flag and key check block: 0 read from the
// terminal, 1 not read (the console's own setting is given back then).
int ReadDeviceEncryption(DeviceListItem* pDevice, int* pFlag, uint8_t block[32]);
bool WriteTemplateFormatToDevice(DeviceListItem* pDevice);
bool WriteEncryptionToDevice(DeviceListItem* pDevice);
bool DeleteAllUsersOnDevice(DeviceListItem* pDevice);

// The pauses the alignment makes for the readers to settle (tests shorten them).
struct AlignmentDelayTimes {
    int settleMs = 1000;  // before and after deleting a reader's users
    int keySwitchMs = 100; // between re-enciphering the templates and the terminals
};
AlignmentDelayTimes& AlignmentDelays();
