#pragma once

// Operations of the monitoring library (Vigil).

#include "app/records/AccessLogInfo.h"
#include "app/records/AccessLogQuery.h"
#include "app/records/DeviceListItem.h"
#include "app/records/EventInfo.h"
#include "app/records/LogDataInfo.h"
#include "app/records/LogFilterInfo.h"
#include "app/records/MonitoringEventInfo.h"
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
// list order, all or none (the console sends at most 100 at a time), each with
// the T&A key the reader recorded. 0 or more: the number stored.
OSTREL_EXPORT int InsertLogDataInfo(CObLinkedList* pList);
// Appends to the list, as TplLogEntry, the template problem log's entries
// written at or after the local wall-clock time, oldest first, at most nMax
// of them (0: all of them). 0 or more: the number appended.
OSTREL_EXPORT int SelectTPLLogList(int nTime, int nMax, CObLinkedList* pList);

// ---- The access-log window ----

// Appends to the list, as AccessLogInfo, the audit entries of the query's
// category logged between its two local wall-clock times (both included),
// oldest first, that pass its filters (an empty text or -1 lets everything
// through; texts compare exactly). Each entry's first field carries its time
// as local wall-clock seconds. 0 or more: the number appended.
OSTREL_EXPORT int SelectAccessLogList(AccessLogQuery* pQuery, CObLinkedList* pList);
// Reads the reader's saved-log block of a kind (0 to 3) into the buffer, which
// holds kSavedLogBufferSize bytes, and reports the block's length in *pLength:
// a block longer than the buffer fills it and reports its whole length. 0, -306
// when the reader keeps no block of that kind, or the reader's negative code.
OSTREL_EXPORT int GetSaveLogFromDevice(DeviceListItem* pDevice, int nKind, int32_t* pLength, uint8_t* pBuffer);

// ---- Alarm settings of the device events ----

// Appends one EventInfo per event code that has an alarm setting, in the order
// they were last saved. 0 or more: the number appended.
OSTREL_EXPORT int SelectEventList(CObLinkedList* pList);
// Replaces every alarm setting by the list's EventInfo entries, all or none
// (an empty list clears them). 0 or more: the number stored; -307 for an entry
// whose name has no terminator within its field.
OSTREL_EXPORT int UpdateEventInfo(CObLinkedList* pList);

// ---- Realtime events ----

// Registers the console's realtime callback (nInterval: the console passes
// 1000). From then on every event a reader reports reaches the callback, in the
// order reported, on the library's own thread; a later call replaces the
// callback, a null one stops the deliveries. 0, or -307 for a bad interval.
OSTREL_EXPORT int SelectMonitoringData(int nInterval, MonitoringResultCallbackFn pCallback);

// ---- Event photos ----

// The photo a reader took of an event, by the event's log index: *ppData
// points at the photo's bytes, kept by the library until the calling thread's
// next call, and *pLength gives their count (0 and a null pointer for an event
// without photo). 0, -306 when no event has that index, -307 for a null
// argument.
OSTREL_EXPORT int SelectEventFaceInfo(int nIndex, const uint8_t** ppData, int* pLength);

// ---- The event log list and the upload of the readers' logs ----

// Appends to the list, as LogDataInfo, the stored entries that pass every
// filter of the record (a zero field lets everything through), oldest first.
// 0 or more: the number appended.
OSTREL_EXPORT int SelectLogList(LogFilterInfo* pFilter, CObLinkedList* pList);
// Deletes one stored entry and its photo. 0, or -306 when there is none.
OSTREL_EXPORT int DeleteLogDataInfo(int nIndex);
// The time (local wall-clock seconds) of the newest entry stored for the
// device; 0 when none is stored.
OSTREL_EXPORT int SelectLatestDate(uint32_t nDeviceID);
// Appends the reader's own events logged between the two local wall-clock
// times, both included, oldest first, as LogDataInfo with index 0; a `to` of
// 0 sets no upper bound, from = to = 0 asks for everything. The Ex form
// serves the Tarvo, Ulvan, Lunet and Vimra, the other form the rest of the
// readers (-307 for a model the form does not serve). 0 or more: the number
// appended, or the reader's negative code.
OSTREL_EXPORT int GetLogDataFromDevice(DeviceListItem* pDevice, int nFrom, int nTo, CObLinkedList* pList);
OSTREL_EXPORT int GetLogDataFromDeviceEx(DeviceListItem* pDevice, int nFrom, int nTo, CObLinkedList* pList);
// Stores the photo the reader keeps of the entry's event with the stored
// entry of the same device, event code, time and user. 0; -306 when the
// reader keeps no photo of it or no such entry is stored; or the reader's code.
OSTREL_EXPORT int UploadImageLogInfo(DeviceListItem* pDevice, LogDataInfo* pEntry);
// The index of the stored entry of the device with the entry's event code,
// time and user (the newest such one); -306 when none is stored.
OSTREL_EXPORT int SelectEventLogIdn(DeviceListItem* pDevice, LogDataInfo* pEntry);
