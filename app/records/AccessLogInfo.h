#pragma once

// One entry of the server's audit trail (652 bytes), sent to the monitoring
// library for every administrator login and every change to administrator
// accounts, custom levels or users. No password, typed or stored, ever
// travels in it.

#include <cstddef>
#include <cstdint>

#include "app/records/AdminRecords.h"

struct AccessLogInfo {
    uint32_t nReserved;       // left to the library
    char szAdminID[64];       // administrator who acted
    char szAddress[32];       // this PC's IPv4 address, dotted decimal
    char szAction[32];        // "login", "insert", "modify", "delete"
    LoginInfo loginInfo;      // administrator entries: the account concerned, password cleared;
                              // for a custom level, no account: only nLevel and szLevelName
    uint8_t abUserInfo[352];  // user entries: the user's basic record, or index and name
};

static_assert(sizeof(AccessLogInfo) == 652);
static_assert(offsetof(AccessLogInfo, szAdminID) == 4);
static_assert(offsetof(AccessLogInfo, szAddress) == 68);
static_assert(offsetof(AccessLogInfo, szAction) == 100);
static_assert(offsetof(AccessLogInfo, loginInfo) == 132);
static_assert(offsetof(AccessLogInfo, abUserInfo) == 300);

// Inside abUserInfo: the password text of a copied user record, and the index
// and name written when no user record is at hand.
constexpr size_t kAccessLogUserPasswordOffset = 296;
constexpr size_t kAccessLogUserPasswordSize = 32;
constexpr size_t kAccessLogUserIndexOffset = 0;
constexpr size_t kAccessLogUserNameOffset = 4;
constexpr size_t kAccessLogUserNameSize = 64;

// Inside abUserInfo of an administrator entry about a custom level: the
// level's right on each feature 1 to 9 (i32 each, feature 1 first; 0 none).
constexpr size_t kAccessLogLevelRightsOffset = 0;
constexpr size_t kAccessLogLevelFeatures = 9;

// Audit categories by target.
constexpr int kAccessLogCategoryAuth = 'A';
constexpr int kAccessLogCategoryUser = 'U';
