#pragma once

// The records of a reader's network section beside NetworkInfo (DeviceSearch.h):
// the serial ports, the wireless presets, the USB switches and the SSL state.
// The readers configured one page at a time pass them to the library in the
// order NetworkInfo, WlanConfig, SerialConfig, UsbConfig; a null record is
// neither read nor written.

#include <cstddef>
#include <cstdint>

#include "app/records/DeviceSearch.h"
#include "app/records/WLANPresetInfo.h"

// The serial ports (16 bytes). The whole-device record of the first
// generation keeps the RS485 rate as an index (0 = 115200 .. 4 = 9600); the
// readers configured one page at a time keep both rates in bit/s (0 = not used).
struct SerialConfig {
    uint32_t nRS485Baud;
    uint32_t nRS232Baud;   // first generation: not used by the console
    uint32_t nValue8;      // kept as read
    uint32_t nRS485Mode;   // 0 disabled, 4 host, 5 slave, 3 PC connection
};

static_assert(sizeof(SerialConfig) == 16);
static_assert(offsetof(SerialConfig, nRS232Baud) == 4);
static_assert(offsetof(SerialConfig, nRS485Mode) == 12);

enum RS485Mode : uint32_t {
    RS485_DISABLE = 0,
    RS485_PC_CONNECTION = 3,
    RS485_HOST = 4,
    RS485_SLAVE = 5,
};

// One of the four wireless presets.
using WlanPreset = WLANPresetInfo;

// The wireless presets (820 bytes).
struct WlanConfig {
    uint32_t nPreset;      // the preset in use, 0 to 3
    WlanPreset presets[4];
};

static_assert(sizeof(WlanConfig) == 820);
static_assert(offsetof(WlanConfig, presets) == 4);

// The USB switches (2 bytes).
struct UsbConfig {
    uint8_t bUsbPort;      // 1 enabled
    uint8_t bUsbMemory;    // 1 enabled
};

static_assert(sizeof(UsbConfig) == 2);

// The Kavio's SSL state (12 bytes); the bytes after the first are kept as read.
struct SslConfig {
    uint8_t bSsl;          // non-zero: on
    uint8_t reserved1[11];
};

static_assert(sizeof(SslConfig) == 12);
