#pragma once

// What the access-log window asks of the monitoring library: the audit trail's
// entries of one category in a period, with optional filters (176 bytes,
// zeroed before filling), and the saved-log blocks a reader keeps.

#include <cstddef>
#include <cstdint>

struct AccessLogQuery {
    int32_t nCategory;     // 'A' administrators and operators, 'U' users
    int32_t nFrom;         // local wall-clock seconds: the first day at 00:00:00
    int32_t nTo;           // local wall-clock seconds: the last day at 23:59:59
    char szAdminID[64];    // empty: any administrator
    char szAdminIP[32];    // empty: any address
    int32_t nFunction;     // AccessLogFunction, -1 any
    char szUserID[32];     // empty: any user
    char szUserName[32];   // empty: any name
};

static_assert(sizeof(AccessLogQuery) == 176);
static_assert(offsetof(AccessLogQuery, nFrom) == 4);
static_assert(offsetof(AccessLogQuery, nTo) == 8);
static_assert(offsetof(AccessLogQuery, szAdminID) == 12);
static_assert(offsetof(AccessLogQuery, szAdminIP) == 76);
static_assert(offsetof(AccessLogQuery, nFunction) == 108);
static_assert(offsetof(AccessLogQuery, szUserID) == 112);
static_assert(offsetof(AccessLogQuery, szUserName) == 144);

// The actions of the audit trail by code, and their texts in the entries.
enum AccessLogFunction : int32_t {
    ACCESS_LOG_ALL = -1,
    ACCESS_LOG_LOGIN = 1,
    ACCESS_LOG_LOGOUT = 2,
    ACCESS_LOG_INSERT = 3,
    ACCESS_LOG_MODIFY = 4,
    ACCESS_LOG_DELETE = 5,
};
// "login", "logout", "insert", "modify" or "delete"; null for any other code.
inline const char* AccessLogFunctionText(int32_t nFunction)
{
    switch (nFunction) {
    case ACCESS_LOG_LOGIN: return "login";
    case ACCESS_LOG_LOGOUT: return "logout";
    case ACCESS_LOG_INSERT: return "insert";
    case ACCESS_LOG_MODIFY: return "modify";
    case ACCESS_LOG_DELETE: return "delete";
    default: return nullptr;
    }
}

// Where a listed entry keeps what the window shows of its user record copy
// (offsets into AccessLogInfo): the time the library put in its first field,
// the user's index, name, department, telephone, e-mail, user ID text,
// validity and level.
constexpr size_t kAccessLogTimeOffset = 0;
constexpr size_t kAccessLogUserIndexAt = 300;
constexpr size_t kAccessLogUserNameAt = 304;
constexpr size_t kAccessLogUserDepartmentAt = 372;
constexpr size_t kAccessLogUserTelephoneAt = 436;
constexpr size_t kAccessLogUserEmailAt = 500;
constexpr size_t kAccessLogUserIDAt = 564;
constexpr size_t kAccessLogUserIDSize = 32;
constexpr size_t kAccessLogStartDateAt = 628;
constexpr size_t kAccessLogExpireDateAt = 632;
constexpr size_t kAccessLogLevelAt = 636;

// The saved logs a reader keeps, by kind 0 to 3, and the buffer a caller
// gives for one block.
constexpr int kSavedLogKinds = 4;
constexpr int kSavedLogBufferSize = 2048000;
