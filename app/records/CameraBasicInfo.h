#pragma once

// A camera or recorder as the camera library lists it (312 bytes). The main
// frame keeps a list of them; the camera handlers and the clip playback work
// from a copy.

#include <cstddef>
#include <cstdint>

constexpr int32_t CAMERA_KIND_AXIS = 1;
constexpr int32_t CAMERA_KIND_SAMSUNG = 2;
constexpr int32_t CAMERA_TYPE_CAMERA = 8000;
constexpr int32_t CAMERA_TYPE_RECORDER = 8100;

struct CameraBasicInfo {
    int32_t nID;
    char szName[64];       // for a recorder's camera also its recording source's name
    int32_t nParentID;     // camera server or group
    char szAddress[32];    // IP address text
    int32_t nPort;         // a recorder's storage service port
    char szUser[64];
    char szPassword[64];
    int32_t nKind;         // CAMERA_KIND_*
    char szModel[64];      // shown as the server or camera name in connection messages
    int32_t nType;         // CAMERA_TYPE_*
    int32_t nStatus;       // 1 online, 0 offline
};

static_assert(sizeof(CameraBasicInfo) == 312);
static_assert(offsetof(CameraBasicInfo, szName) == 4);
static_assert(offsetof(CameraBasicInfo, nParentID) == 68);
static_assert(offsetof(CameraBasicInfo, szAddress) == 72);
static_assert(offsetof(CameraBasicInfo, nPort) == 104);
static_assert(offsetof(CameraBasicInfo, szUser) == 108);
static_assert(offsetof(CameraBasicInfo, szPassword) == 172);
static_assert(offsetof(CameraBasicInfo, nKind) == 236);
static_assert(offsetof(CameraBasicInfo, szModel) == 240);
static_assert(offsetof(CameraBasicInfo, nType) == 304);
static_assert(offsetof(CameraBasicInfo, nStatus) == 308);
