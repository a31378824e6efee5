#pragma once

// Administrator accounts, their rights and the options the server keeps:
// records exchanged with the authentication library. Fixed layouts.

#include <cstddef>
#include <cstdint>

#include "app/records/TreeItemData.h"

// Administrator levels; a level of 5 or more is the id of a custom level.
enum AdminLevel : int32_t {
    ADMIN_LEVEL_ADMINISTRATOR = 1,
    ADMIN_LEVEL_OPERATOR = 2,
    ADMIN_LEVEL_MANAGER = 3,
    ADMIN_LEVEL_USER = 4,
    ADMIN_LEVEL_CUSTOM_FIRST = 5,
};

// Permissions: callers test == 4 for full rights, >= 2 for changing, != 0 for seeing.
enum AdminPermission : int32_t {
    PERMISSION_NONE = 0,
    PERMISSION_READ = 1,
    PERMISSION_MODIFY = 2,
    PERMISSION_ALL = 4,
};

// Features: the modes of the shortcut bar.
enum AdminFeature : int32_t {
    FEATURE_USER = 1,
    FEATURE_DOORS = 2,
    FEATURE_ACCESS_CONTROL = 3,
    FEATURE_MONITORING = 4,
    FEATURE_DEVICE = 5,
    FEATURE_TA = 6,
    FEATURE_VISUAL_MAP = 7,
    FEATURE_CAMERA = 8,
    FEATURE_LIFT = 9,
};

// One administrator account (168 bytes, zeroed before use).
struct LoginInfo {
    char szAdminID[32];   // as typed, at most 31 characters
    char szPassword[64];  // as typed, at most 63 characters; only in records sent to the library
    int32_t nLevel;       // AdminLevel or a custom level id; 0 on the way in to SelectLoginInfo
    uint8_t reserved100[4];
    char szLevelName[64]; // filled by the library in the records it lists
};

static_assert(sizeof(LoginInfo) == 168);
static_assert(offsetof(LoginInfo, szPassword) == 32);
static_assert(offsetof(LoginInfo, nLevel) == 96);
static_assert(offsetof(LoginInfo, szLevelName) == 104);

// One right of a custom level: on a whole feature when the item id is 0. It
// embeds a TreeItemData, so it takes the natural layout (96 bytes on 32 bits).
struct PrivilegeInfo {
    int32_t nPermission; // AdminPermission
    int32_t nFeature;    // AdminFeature
    TreeItemData item;   // the item the right applies to
};

static_assert(sizeof(PrivilegeInfo) == 8 + sizeof(TreeItemData));
static_assert(offsetof(PrivilegeInfo, nFeature) == 4);
static_assert(offsetof(PrivilegeInfo, item) == 8);

// One administrator or server option (260 bytes).
struct AdminOptionInfo {
    int32_t nType;
    char szValue[256]; // decimal or hexadecimal text, NUL-terminated
};

static_assert(sizeof(AdminOptionInfo) == 260);
static_assert(offsetof(AdminOptionInfo, szValue) == 4);

// Option types.
constexpr int32_t ADMIN_OPTION_SERVER_DB_VERSION = 101; // in the administrator options
constexpr int32_t SERVER_OPTION_SERVER_VERSION = 102;   // in the server application options

// An administrator level as the authentication library lists and stores it
// (328 bytes): the built-in levels 1 to 4 and the custom levels (type 5).
struct PrivilegeLevelInfo {
    int32_t nLevelID;   // 0 for a level not stored yet
    int32_t nType;      // 1 to 4 the built-in levels, 5 a custom level
    char szName[64];
    char szDescription[256];
};

static_assert(sizeof(PrivilegeLevelInfo) == 328);
static_assert(offsetof(PrivilegeLevelInfo, szName) == 8);
static_assert(offsetof(PrivilegeLevelInfo, szDescription) == 72);
