#pragma once

// Operations of the monitoring library (Vigil).

#include "app/records/AccessLogInfo.h"
#include "app/records/LogDataInfo.h"
#include "app/records/ManagerExport.h"
#include "app/records/TplLogEntry.h"
#include "app/records/ObLinkedList.h"

// Stores one audit entry under its category ('A' administrators, 'U' users, 0 other).
OSTREL_EXPORT int UpdateAccessLogList(AccessLogInfo* pEntry, int nCategory);

// Drops the template problem log's entries written at or before the local
// wall-clock time. 0 or more: the number dropped.
OSTREL_EXPORT int DeleteTPLLogList(int nTime);

// Appends one entry to the template problem log: its time, origin and the
// first nTextLen bytes of its text (the entry's number is the library's).
// 0, or -307 for a text length beyond the text field.
OSTREL_EXPORT int UpdateTPLLogList(TplLogEntry* pEntry);
// Stores the LogDataInfo entries of the list in the server's event log, in
// list order, all or none (the console sends at most 100 at a time). 0 or
// more: the number stored.
OSTREL_EXPORT int InsertLogDataInfo(CObLinkedList* pList);
// Appends to the list, as TplLogEntry, the template problem log's entries
// written at or after the local wall-clock time, oldest first, at most nMax
// of them. 0 or more: the number appended.
OSTREL_EXPORT int SelectTPLLogList(int nTime, int nMax, CObLinkedList* pList);
