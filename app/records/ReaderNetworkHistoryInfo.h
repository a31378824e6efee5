#pragma once

// One change of the server's copy of a reader's network settings, as the
// device library lists them (1484 bytes): the settings after the change, when
// it was made (UTC seconds) and by which administrator from which address.

#include <cstddef>
#include <cstdint>

struct ReaderNetworkHistoryInfo {
    uint32_t nConnType;
    int32_t nPort;
    uint8_t reserved8[8];
    int32_t nDHCP;             // 1: the reader takes its address by DHCP
    char szIPAddress[32];
    char szSubnet[32];
    char szGateway[32];
    char szServerIP[68];
    uint32_t nRS485Mode;       // 0 disabled, 3 PC connection, 4 host, 5 slave
    uint8_t reserved188[1228];
    int32_t nTime;
    char szAdminID[32];
    char szAdminAddress[32];
};

static_assert(sizeof(ReaderNetworkHistoryInfo) == 1484);
static_assert(offsetof(ReaderNetworkHistoryInfo, nPort) == 4);
static_assert(offsetof(ReaderNetworkHistoryInfo, nDHCP) == 16);
static_assert(offsetof(ReaderNetworkHistoryInfo, szIPAddress) == 20);
static_assert(offsetof(ReaderNetworkHistoryInfo, szSubnet) == 52);
static_assert(offsetof(ReaderNetworkHistoryInfo, szGateway) == 84);
static_assert(offsetof(ReaderNetworkHistoryInfo, szServerIP) == 116);
static_assert(offsetof(ReaderNetworkHistoryInfo, nRS485Mode) == 184);
static_assert(offsetof(ReaderNetworkHistoryInfo, nTime) == 1416);
static_assert(offsetof(ReaderNetworkHistoryInfo, szAdminID) == 1420);
static_assert(offsetof(ReaderNetworkHistoryInfo, szAdminAddress) == 1452);
