#pragma once

// Operations of the monitoring library (Vigil).

#include "app/records/AccessLogInfo.h"
#include "app/records/ManagerExport.h"

// Stores one audit entry under its category ('A' administrators, 'U' users, 0 other).
OSTREL_EXPORT int UpdateAccessLogList(AccessLogInfo* pEntry, int nCategory);

// Drops the template problem log's entries written at or before the local
// wall-clock time. 0 or more: the number dropped.
OSTREL_EXPORT int DeleteTPLLogList(int nTime);

// Appends one entry to the template problem log: its local wall-clock time,
// origin code and text (`nLength` bytes, at most kTPLLogTextBytes). 0, or a
// negative code.
constexpr int kTPLLogTextBytes = 5132;
OSTREL_EXPORT int UpdateTPLLogList(int nTime, int nOrigin, int nLength, const char* szText);
