#pragma once

// Alarm e-mail: the administrator e-mail entries the user library keeps
// (recipient and the mail server that serves it), the alarm e-mail settings
// of the device library (up to five entries an alarm mails to), and the test
// mail request of the tools library. Texts are zero-terminated.

#include <cstddef>
#include <cstdint>

struct AdminEmailInfo {
    int32_t nID;                // 0: added in the dialog, not stored yet
    char szSmtpServer[256];
    char szSmtpPort[256];       // the port as text
    char szSmtpID[256];         // login name
    char szSmtpPassword[256];
    char szSender[256];
    char szRecipient[256];      // empty marks the entry for deletion
    int32_t nSecurityType;      // 0 none, 1 TLS, 2 SSL
};

static_assert(sizeof(AdminEmailInfo) == 1544);
static_assert(offsetof(AdminEmailInfo, szSmtpServer) == 4);
static_assert(offsetof(AdminEmailInfo, szSmtpPort) == 260);
static_assert(offsetof(AdminEmailInfo, szSmtpID) == 516);
static_assert(offsetof(AdminEmailInfo, szSmtpPassword) == 772);
static_assert(offsetof(AdminEmailInfo, szSender) == 1028);
static_assert(offsetof(AdminEmailInfo, szRecipient) == 1284);
static_assert(offsetof(AdminEmailInfo, nSecurityType) == 1540);

constexpr int kAlarmEmailSlots = 5;

struct AlarmEmailInfo {
    int32_t nID;                              // 0 when inserting
    int32_t nAdminEmailID[kAlarmEmailSlots];  // AdminEmailInfo ids; 0: none
};

static_assert(sizeof(AlarmEmailInfo) == 24);
static_assert(offsetof(AlarmEmailInfo, nAdminEmailID) == 4);

struct AlarmMailInfo {
    char szSmtpServer[256];
    char szSmtpPort[256];
    char szSmtpID[256];
    char szSmtpPassword[256];
    char szSender[256];
    char szRecipient[256];
    char szTitle[256];
    char szBody[1028];
    int32_t nSecurityType;
};

static_assert(sizeof(AlarmMailInfo) == 2824);
static_assert(offsetof(AlarmMailInfo, szRecipient) == 1280);
static_assert(offsetof(AlarmMailInfo, szTitle) == 1536);
static_assert(offsetof(AlarmMailInfo, szBody) == 1792);
static_assert(offsetof(AlarmMailInfo, nSecurityType) == 2820);
