#pragma once

// Operations of the tools library (Kitbag).

#include "app/records/AlarmEmailRecords.h"
#include "app/records/ManagerExport.h"

// Sends one mail over SMTP as the request describes (security 0 plain, 1
// STARTTLS, 2 TLS from the start). 0 when the server took it, a negative code
// otherwise. With security 0 and an SMTP ID the login is sent only after the
// session turned to TLS (STARTTLS); a server that cannot is a failure.
OSTREL_EXPORT int SendToMail(AlarmMailInfo* pMail);

// Options of SendToMailWithOptions.
// The operator agreed that the login of a security-0 request goes out in clear.
constexpr int kMailAllowPlainLogin = 1;

// SendToMail with options (kMailAllowPlainLogin or 0; any other bit is
// kInvalidParam).
OSTREL_EXPORT int SendToMailWithOptions(AlarmMailInfo* pMail, int nOptions);
