#pragma once

// The records of lifts as the device library keeps them: a lift, its floors
// (each wired to a relay of a lift I/O board), the users' rights on floors,
// and the device that controls a lift.

#include <cstddef>
#include <cstdint>

// One lift (68 bytes): SelectLiftList items, InsertLiftBasicInfo's record and
// the lift picker's result entries (only the id set there).
struct LiftBasicInfo {
    int32_t nLiftID;
    char szName[64];
};
static_assert(sizeof(LiftBasicInfo) == 68);

// One floor of a lift (80 bytes): SelectLiftFloorList items.
struct LiftFloorInfo {
    int32_t nFloorID;
    int32_t nLiftID;
    int32_t nBoard;  // lift I/O board 0-9
    int32_t nRelay;  // relay of the board 0-11
    char szName[64];
};
static_assert(sizeof(LiftFloorInfo) == 80);
static_assert(offsetof(LiftFloorInfo, nBoard) == 8);
static_assert(offsetof(LiftFloorInfo, nRelay) == 12);

// One user's right on one floor (140 bytes). The console fills the user index
// at offset 0 in the entries it makes; the library answers with it at offset
// 8 (and 0). InsertLiftUserInfo takes the user from either.
struct LiftUserInfo {
    int32_t nUserIdn;        // set by the console in the entries it creates
    int32_t nFloorID;
    int32_t nLibUserIdn;     // as the library returns it
    char szUserID[32];       // user ID text, compared as a number
    char szName[32];
    char szDepartment[64];
};
static_assert(sizeof(LiftUserInfo) == 140);
static_assert(offsetof(LiftUserInfo, nFloorID) == 4);
static_assert(offsetof(LiftUserInfo, nLibUserIdn) == 8);
static_assert(offsetof(LiftUserInfo, szUserID) == 12);
static_assert(offsetof(LiftUserInfo, szName) == 44);
static_assert(offsetof(LiftUserInfo, szDepartment) == 76);

// The device that controls a lift (104 bytes, SelectLiftReaderInfo).
struct LiftReaderInfo {
    int32_t nLiftID;
    uint32_t nDeviceID;      // 0: the lift has no device
    char szName[64];         // the device's name
    int32_t nModel;          // the device's model code; -1 without a device
    uint8_t reserved76[28];
};
static_assert(sizeof(LiftReaderInfo) == 104);
static_assert(offsetof(LiftReaderInfo, nDeviceID) == 4);

// A lift's floor mask: 16 bytes, floor bit board x 12 + relay, the most
// significant bit of each byte first.
constexpr int kLiftFloorMaskBytes = 16;
