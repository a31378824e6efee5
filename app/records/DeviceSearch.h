#pragma once

// Records of the device search and registration, exchanged with the
// installation library (Deploy) and the device library (Fleet). Fixed-layout
// contracts: every record is zeroed before it is filled, and bytes the console
// does not name belong to the libraries and the devices.

#include <cstddef>
#include <cstdint>

#include "app/records/DeviceListItem.h"

// The two marker bits that devices set in the high byte of the ID they answer
// a search with; a result without both is not a device of this system.
constexpr uint32_t kDeviceIdMarkerBits = 0x30000000u;

constexpr bool HasDeviceIdMarkers(uint32_t nDeviceID)
{
    return (nDeviceID & kDeviceIdMarkerBits) == kDeviceIdMarkerBits;
}

// How a device was found (DeviceSearchTarget and DeviceSearchResult kind);
// after its network settings were changed on the results page the console
// rewrites a result's kind to one of the last four.
enum DeviceSearchKind : uint32_t {
    SEARCH_KIND_TCP = 0,
    SEARCH_KIND_UDP = 1,
    SEARCH_KIND_SERIAL = 2,
    SEARCH_KIND_USB = 3,
    SEARCH_KIND_RS485 = 4,
    SEARCH_KIND_VIRTUAL_USB = 5,
    SEARCH_KIND_SERVER = 10,        // pointed at the server
    SEARCH_KIND_CHANGED = 200,      // changed, models 0, 4, 5, 6, 10
    SEARCH_KIND_CHANGED_ORVX = 300, // changed, models 1, 2, 3, 7, 11
    SEARCH_KIND_CHANGED_IO = 400,   // changed, models 8 and 9
};

// Search modes of SelectSearchDeviceList.
enum DeviceSearchMode : int {
    SEARCH_MODE_LAN = 1,
    SEARCH_MODE_SERIAL = 2,
    SEARCH_MODE_USB = 3,
    SEARCH_MODE_VIRTUAL_USB = 5,
};

// One place to search (52 bytes); also the connection record of
// ConnectToDeviceSocket, then with the device's ID and model.
struct DeviceSearchTarget {
    uint32_t nKind;       // DeviceSearchKind
    uint32_t nDeviceID;   // 0 in a search target
    uint32_t nModel;      // 0 in a search target
    uint8_t reserved12[4];
    char szAddress[32];   // "%d.%d.%d.%d" (TCP), "COM%d" or empty for every port (serial)
    uint32_t nPort;       // TCP port, or the baud rate of a serial port
};

static_assert(sizeof(DeviceSearchTarget) == 52);
static_assert(offsetof(DeviceSearchTarget, nDeviceID) == 4);
static_assert(offsetof(DeviceSearchTarget, nModel) == 8);
static_assert(offsetof(DeviceSearchTarget, szAddress) == 16);
static_assert(offsetof(DeviceSearchTarget, nPort) == 48);

// One device a search found (56 bytes); delivered in arrays that belong to the library.
struct DeviceSearchResult {
    uint32_t nKind;     // how it was found; rewritten after a network change
    uint32_t nModel;    // 0-11
    uint32_t nDeviceID; // the low 24 bits are the number; the high byte carries the markers
    uint8_t reserved12[4];
    uint32_t nModified; // 100 once the console wrote new network settings to the device
    char szIPAddress[32]; // IP address, or the port text of a serial find
    uint32_t nPort;
};

static_assert(sizeof(DeviceSearchResult) == 56);
static_assert(offsetof(DeviceSearchResult, nModel) == 4);
static_assert(offsetof(DeviceSearchResult, nDeviceID) == 8);
static_assert(offsetof(DeviceSearchResult, nModified) == 16);
static_assert(offsetof(DeviceSearchResult, szIPAddress) == 20);
static_assert(offsetof(DeviceSearchResult, nPort) == 52);

constexpr uint32_t kResultModified = 100;

// The device's own record, read from the device itself (300 bytes); its first
// 300 bytes have the layout of DeviceBasicInfo up to the IP text.
struct ReaderInfo {
    uint32_t nDeviceID;   // above 0 when filled
    char szName[64];
    uint32_t nModel;
    uint8_t reserved72[4];
    char szMAC[32];       // "00:1b:..." as the device writes it
    char szModel[96];     // the model string (card technology and variant letters)
    char szFirmware[32];
    uint8_t reserved236[64];
};

static_assert(sizeof(ReaderInfo) == 300);
static_assert(offsetof(ReaderInfo, szName) == 4);
static_assert(offsetof(ReaderInfo, nModel) == 68);
static_assert(offsetof(ReaderInfo, szMAC) == 76);
static_assert(offsetof(ReaderInfo, szModel) == 108);
static_assert(offsetof(ReaderInfo, szFirmware) == 204);

// The registration record (340 bytes).
struct DeviceBasicInfo {
    uint32_t nDeviceID;    // whole, the high byte included
    char szName[64];
    uint32_t nModel;
    uint8_t data[228];     // bytes 72-299 of the device's own record when it was read
    char szIPAddress[32];  // of the search result
    uint32_t nHostID;      // the device behind whose serial line it sits; 0 top-level
    uint32_t bServer;      // 1 when it is reached through the server
};

static_assert(sizeof(DeviceBasicInfo) == 340);
static_assert(offsetof(DeviceBasicInfo, szName) == 4);
static_assert(offsetof(DeviceBasicInfo, nModel) == 68);
static_assert(offsetof(DeviceBasicInfo, data) == 72);
static_assert(offsetof(DeviceBasicInfo, szIPAddress) == 300);
static_assert(offsetof(DeviceBasicInfo, nHostID) == 332);
static_assert(offsetof(DeviceBasicInfo, bServer) == 336);

// A reader's network settings: the first record of its network section (156
// bytes; also the network section of the first generation's whole-device
// record), and the first 156 bytes of the UDP configuration, whose named
// fields sit at the same places. Address texts are dotted-decimal IPv4 texts.
struct NetworkInfo {
    uint32_t nLanType;      // 0 disabled, 1 Ethernet, 2 wireless LAN
    uint8_t bDHCP;          // 1 on
    uint8_t reserved5[3];
    uint32_t nPort;         // the device's port
    char szIPAddress[32];   // dotted text
    char szGateway[32];
    char szSubnet[32];
    char szServerIP[32];
    uint32_t nMaxConnections; // 1, 4, 8 or 16; never copied to another reader
    uint8_t bServerUse;     // 0 off; on: 1 in the network section, 2 over UDP
    uint8_t reserved145[3];
    uint32_t nServerPort;
    uint8_t bTimeSync;      // clock synchronisation with the server
    uint8_t b100BaseT;      // 1 when the reader runs 100Base-T
    uint8_t reserved154[2];
};

static_assert(sizeof(NetworkInfo) == 156);
static_assert(offsetof(NetworkInfo, bDHCP) == 4);
static_assert(offsetof(NetworkInfo, nPort) == 8);
static_assert(offsetof(NetworkInfo, szIPAddress) == 12);
static_assert(offsetof(NetworkInfo, szGateway) == 44);
static_assert(offsetof(NetworkInfo, szSubnet) == 76);
static_assert(offsetof(NetworkInfo, szServerIP) == 108);
static_assert(offsetof(NetworkInfo, nMaxConnections) == 140);
static_assert(offsetof(NetworkInfo, bServerUse) == 144);
static_assert(offsetof(NetworkInfo, nServerPort) == 148);
static_assert(offsetof(NetworkInfo, bTimeSync) == 152);
static_assert(offsetof(NetworkInfo, b100BaseT) == 153);

constexpr uint8_t kServerUseSection = 1;
constexpr uint8_t kServerUseUdp = 2;

// The network configuration read and written over UDP (204 bytes).
struct UdpNetworkConfig {
    NetworkInfo net;
    uint8_t reserved156[48];
};

static_assert(sizeof(UdpNetworkConfig) == 204);

// The system block a device answers over UDP: the short form of models 0, 4,
// 5, 6, 10 (168 bytes) and the long form of models 1, 2, 3, 7, 11 (236 bytes).
struct UdpSystemInfoShort {
    uint32_t nDeviceID;
    char szMAC[32];
    char szModel[48];
    char szFirmware[32];
    uint8_t reserved116[52];
};

static_assert(sizeof(UdpSystemInfoShort) == 168);
static_assert(offsetof(UdpSystemInfoShort, szMAC) == 4);
static_assert(offsetof(UdpSystemInfoShort, szModel) == 36);
static_assert(offsetof(UdpSystemInfoShort, szFirmware) == 84);

struct UdpSystemInfoLong {
    uint8_t reserved0[32];
    uint32_t nDeviceID;
    uint8_t mac[6];
    uint8_t reserved42[18];
    char szFirmware[16];
    char szModel[64];
    uint8_t reserved140[96];
};

static_assert(sizeof(UdpSystemInfoLong) == 236);
static_assert(offsetof(UdpSystemInfoLong, nDeviceID) == 32);
static_assert(offsetof(UdpSystemInfoLong, mac) == 36);
static_assert(offsetof(UdpSystemInfoLong, szFirmware) == 60);
static_assert(offsetof(UdpSystemInfoLong, szModel) == 76);

// The server's copy of a reader's network settings (1416 bytes). Bytes the
// console does not name belong to the server: a change sends them back as read.
struct ReaderNetworkInfo {
    uint32_t nConnType;        // DeviceConnType: 1 LAN, 4 serial, 5 Virtual USB, 16 USB
    uint32_t nPort;            // LAN: the device's port
    uint32_t nValue8;          // 1
    uint8_t reserved12[4];
    uint32_t nDHCP;            // 1 when the reader takes its address by DHCP
    char szIPAddress[32];      // LAN and Virtual USB
    char szGateway[32];
    char szSubnet[32];
    char szServerIP[32];       // LAN devices pointed at the server
    uint8_t reserved148[4];
    char szSerialAddress[32];  // serial: the port text
    uint32_t nRS485Mode;       // 0 disabled, 3 PC connection, 4 host, 5 slave
    uint32_t nSerialPort;      // serial: the result's port value
    uint8_t reserved192[1224];
};

static_assert(sizeof(ReaderNetworkInfo) == 1416);
static_assert(offsetof(ReaderNetworkInfo, nPort) == 4);
static_assert(offsetof(ReaderNetworkInfo, nValue8) == 8);
static_assert(offsetof(ReaderNetworkInfo, nDHCP) == 16);
static_assert(offsetof(ReaderNetworkInfo, szIPAddress) == 20);
static_assert(offsetof(ReaderNetworkInfo, szGateway) == 52);
static_assert(offsetof(ReaderNetworkInfo, szSubnet) == 84);
static_assert(offsetof(ReaderNetworkInfo, szServerIP) == 116);
static_assert(offsetof(ReaderNetworkInfo, szSerialAddress) == 152);
static_assert(offsetof(ReaderNetworkInfo, nRS485Mode) == 184);
static_assert(offsetof(ReaderNetworkInfo, nSerialPort) == 188);

// What a change of the server's copy sends (1484 bytes): the copy, then who
// made the change. The server records the administrator of the session and
// the address it sees the console at; the two texts are the console's claim.
struct ReaderNetworkInfoUpdate {
    ReaderNetworkInfo info;
    uint8_t reserved1416[4];   // zero
    char szAdminID[32];        // the logged-in administrator
    char szPCAddress[32];      // this PC's IPv4 address; empty when it has none
};

static_assert(sizeof(ReaderNetworkInfoUpdate) == 1484);
static_assert(offsetof(ReaderNetworkInfoUpdate, szAdminID) == 1420);
static_assert(offsetof(ReaderNetworkInfoUpdate, szPCAddress) == 1452);

// The device's port when a result carries none: 1471 for the Orvex family
// and the Selka, 1470 for the others.
constexpr uint32_t DefaultDevicePort(uint32_t nModel)
{
    switch (nModel) {
    case MODEL_ORVEX:
    case MODEL_SELKA:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO: return 1471;
    default: return 1470;
    }
}

// Callbacks the libraries call, possibly from a thread of their own. The
// record and the array belong to the library: a callback copies what it needs.
using DeviceStatusCallbackFn = void (*)(DeviceListItem* pDevice, int nStatus);
using DeviceSearchCallbackFn = void (*)(DeviceSearchResult* pResults, int nCount);
