#pragma once

// One user of the user list view's cache (384 bytes): the basic fields of the
// user's record, the same bytes as the first 384 of a user list row. The rest
// of the program reads users through the cache without asking the server.

#include <cstddef>
#include <cstdint>

struct UserCacheEntry {
    uint32_t nUserIdn;        // the user index
    char szName[64];
    int32_t nDepartmentIdn;   // 0 or less: no department
    char szDepartment[64];    // the department's name; empty without one
    char szTelephone[64];
    char szEmail[64];
    char szUserID[32];        // decimal text, 1 to 4294967295
    char szPassword[32];
    int32_t nStartTime;       // local wall-clock seconds
    int32_t nExpiryTime;      // local wall-clock seconds
    int32_t nLevel;           // 240 or 241
    int32_t nAuthMode;
    int32_t nReserved[2];     // carried unchanged
    uint8_t bPasswordDigest[32];
};

static_assert(sizeof(UserCacheEntry) == 384);
static_assert(offsetof(UserCacheEntry, szName) == 4);
static_assert(offsetof(UserCacheEntry, nDepartmentIdn) == 68);
static_assert(offsetof(UserCacheEntry, szDepartment) == 72);
static_assert(offsetof(UserCacheEntry, szUserID) == 264);
static_assert(offsetof(UserCacheEntry, szPassword) == 296);
static_assert(offsetof(UserCacheEntry, nStartTime) == 328);
static_assert(offsetof(UserCacheEntry, nLevel) == 336);
static_assert(offsetof(UserCacheEntry, bPasswordDigest) == 352);
