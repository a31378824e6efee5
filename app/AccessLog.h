#pragma once

// The audit writer: one entry to the server's audit trail for every
// administrator login and every change to administrator accounts or users.

#include "app/records/AccessLogInfo.h"

// Sends the entry under the target's category ("auth", "user"). An empty
// administrator ID becomes the logged-in administrator's; the address field
// takes this PC's IPv4 address when its host name resolves; every password
// field of the copied records is cleared. 1 when the entry was sent or the
// monitoring library lacks the operation, 0 when the library refused it (after
// "Fail to receive data from server").
int WriteAccessLog(AccessLogInfo info, const char* szTarget, const char* szAction);
