#pragma once

// Operations of the access-control library (Warden), as both sides see them.

#include "app/records/AccessGroupUserInfo.h"
#include "app/records/ManagerExport.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

// Each appends one TreeItemData per access group (3000), timezone (3100) or
// holiday set (3200), in id order, at depth 0 with parent 0. The timezones
// include the built-in 253 and 254. 0 or more: the number appended.
OSTREL_EXPORT int SelectAccessGroupTreeList(CObLinkedList* pList);
OSTREL_EXPORT int SelectTimezoneTreeList(CObLinkedList* pList);
OSTREL_EXPORT int SelectHolidayTreeList(CObLinkedList* pList);

// Appends the members of an access group as AccessGroupUserInfo: first its
// departments (1100) in id order, then the users who hold the group among
// their access rights (1000) in user index order. -306 for a group that does
// not exist; otherwise the number appended.
OSTREL_EXPORT int SelectAccessGroupUserInfo(int nAccessGroupID, CObLinkedList* pList);

// ---- Timezones and holiday sets ----

#include "app/records/ScheduleRecords.h"

// One timezone or holiday set by id: -306 when there is none. Id 0 (a tree's
// root record) reads as an empty record.
OSTREL_EXPORT int SelectTimezoneBasicInfo(int nTimezoneID, TimezoneBasicInfo* pInfo);
OSTREL_EXPORT int SelectHolidayBasicInfo(int nHolidayID, HolidayBasicInfo* pInfo);
// Appends the timezone's rows as TimecodeInfo in row order (none for a
// timezone never applied): the number appended, or -306.
OSTREL_EXPORT int SelectTimecodeInfo(int nTimezoneID, CObLinkedList* pList);
// Appends the set's dates as HolidayDataInfo in the order they were applied.
OSTREL_EXPORT int SelectHolidayDataInfo(int nHolidayID, CObLinkedList* pList);
// Name and description; the built-in timezones 253 and 254 are refused (-307).
OSTREL_EXPORT int UpdateTimezoneBasicInfo(int nTimezoneID, TimezoneBasicInfo* pInfo);
OSTREL_EXPORT int UpdateHolidayBasicInfo(int nHolidayID, HolidayBasicInfo* pInfo);
// Replaces every row of the timezone with the list's (rows 0-8, each at most
// once; terms within 0..1440): 0, -307 for a list that breaks that or a
// built-in timezone, -306 for a timezone that does not exist.
OSTREL_EXPORT int UpdateTimecodeInfo(int nTimezoneID, CObLinkedList* pList);
// Replaces the set's dates with the list's (at most 32, each a day of 1-100
// days long): 0, -307 or -306.
OSTREL_EXPORT int UpdateHolidayDataInfo(int nHolidayID, CObLinkedList* pList);
// A new timezone or holiday set with the record's name (the rest ignored):
// its new id, or -307 when the limit is reached (128 timezones, the two
// built-in ones included; 32 sets).
OSTREL_EXPORT int InsertTimezoneBasicInfo(TimezoneBasicInfo* pInfo);
OSTREL_EXPORT int InsertHolidayBasicInfo(HolidayBasicInfo* pInfo);
// Removes a timezone with its rows, or a holiday set with its dates (the
// timezone rows that named it are disabled). -307 for 253 and 254, -306 for
// one that does not exist.
OSTREL_EXPORT int DeleteTimezoneInfo(int nTimezoneID);
OSTREL_EXPORT int DeleteHolidayInfo(int nHolidayID);
// Renames (at most 63 characters kept); -307 for 253 and 254 or an empty name.
OSTREL_EXPORT int UpdateTimezoneName(int nTimezoneID, const char* szName);
OSTREL_EXPORT int UpdateHolidayName(int nHolidayID, const char* szName);
// Sends every timezone with its rows (or every holiday set with its dates) to
// each listed device (DeviceListItem, not owned). The readers are written one
// by one on the library's thread; the callback receives each reader's result
// on that thread, the call returns once every reader is done (and every
// callback returned). 0, or a negative code when nothing could be sent.
OSTREL_EXPORT int UpdateTimecodeInfoToDevice(CObLinkedList* pDevices, ScheduleTransferCallbackFn callback);
OSTREL_EXPORT int UpdateHolidayToDevice(CObLinkedList* pDevices, ScheduleTransferCallbackFn callback);
