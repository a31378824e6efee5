#pragma once

// What the console shows for a device's model, connection type and state.

#include <cstdint>

// String id of the model's Type text; 0 (empty text) for a model without one.
int GetDeviceTypeTextID(uint32_t nModel);
// String id of the Connect Type text; 0 (empty text) for any other value.
int GetConnTypeTextID(uint32_t nConnType);
// Image of the device in the tree image list: the model's base image plus 0
// when connected (status 0 or more), 1 when not connected, 2 when locked
// (-313), 3 when disabled by the console (-9997). RF readers always show 26;
// unknown models show 10 in every state.
int GetDeviceImageIndex(uint32_t nModel, int32_t nStatus);
