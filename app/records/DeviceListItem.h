#pragma once

// One registered device as the installation library lists it and every device
// operation takes it. A fixed 192-byte contract with the libraries: unlisted
// bytes are reserved, zero when the console builds a record, copied unchanged.

#include <cstddef>
#include <cstdint>

enum DeviceModel : uint32_t {
    MODEL_KAVIO = 0,
    MODEL_ORVEX = 1,
    MODEL_SELKA = 2,
    MODEL_WENLO = 3,
    MODEL_TARVO = 4,
    MODEL_ULVAN = 5,
    MODEL_LUNET = 6,
    MODEL_YARROW = 7,
    MODEL_ZELK_IO = 8,
    MODEL_MORVIO = 9,
    MODEL_VIMRA = 10,
    MODEL_RUNDO = 11,
    MODEL_RF_READER = 22,
};

enum DeviceConnType : uint32_t {
    CONN_ETHERNET = 1,
    CONN_WLAN = 2,
    CONN_RS485 = 4,
    CONN_VIRTUAL_USB = 5,
    CONN_RS232 = 8,
    CONN_USB = 16,
};

// Connection status values (offset 152).
constexpr int32_t DEVICE_STATUS_CONNECTED = 100;
constexpr int32_t DEVICE_STATUS_LOCKED = -313;
constexpr int32_t DEVICE_STATUS_DISABLED = -9997;
constexpr int32_t DEVICE_STATUS_ICON_DISCONNECTED = -9998; // reported, never stored

struct DeviceListItem {
    uint32_t nDeviceID;     // low 24 bits are the number shown to the operator
    char szName[64];
    uint32_t nModel;        // DeviceModel
    uint32_t nConnType;     // DeviceConnType
    uint8_t reserved76[4];
    uint32_t nParentID;     // host of a module or RS485 slave; 0 for a top-level device
    char szModel[64];       // model string reported by the device
    uint8_t bDirect;        // attached directly to a console PC
    uint8_t reserved149[3];
    int32_t nStatus;        // connection status, see above
    char szIPAddress[32];   // IP address text, or the serial port of a serial device
    uint32_t nPort;         // the device's TCP port as the console last set it
};

static_assert(sizeof(DeviceListItem) == 192);
static_assert(offsetof(DeviceListItem, szName) == 4);
static_assert(offsetof(DeviceListItem, nModel) == 68);
static_assert(offsetof(DeviceListItem, nConnType) == 72);
static_assert(offsetof(DeviceListItem, nParentID) == 80);
static_assert(offsetof(DeviceListItem, szModel) == 84);
static_assert(offsetof(DeviceListItem, bDirect) == 148);
static_assert(offsetof(DeviceListItem, nStatus) == 152);
static_assert(offsetof(DeviceListItem, szIPAddress) == 156);
static_assert(offsetof(DeviceListItem, nPort) == 188);

// The number shown to the operator.
constexpr uint32_t DisplayDeviceID(uint32_t nDeviceID) { return nDeviceID & 0x00FFFFFFu; }
