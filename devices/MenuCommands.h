#pragma once

// The menu commands whose windows the devices provide.

#include <vector>

#include "app/records/DeviceListItem.h"

class wxWindow;

// Registers the site key, card layout and access-log commands with the frame.
void RegisterDeviceMenuCommands();

// The access-log window's choice of readers: the device picker over every
// device; false when the operator cancelled or chose none.
bool PickAccessLogDevices(wxWindow* owner, std::vector<DeviceListItem>& devices);
