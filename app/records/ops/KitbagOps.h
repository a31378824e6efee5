#pragma once

// Operations of the tools library (Kitbag).

#include "app/records/AlarmEmailRecords.h"
#include "app/records/ManagerExport.h"

// Sends one mail over SMTP as the request describes (security 0 plain, 1
// STARTTLS, 2 TLS from the start). 0 when the server took it, a negative code
// otherwise.
OSTREL_EXPORT int SendToMail(AlarmMailInfo* pMail);
