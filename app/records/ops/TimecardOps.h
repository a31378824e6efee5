#pragma once

// Operations of the time-and-attendance library (Timecard), as both sides see them.
//
// ---- What the library keeps ----
//
// Time categories (tree type 6000), daily schedules (6100) and shifts (6200).
// A daily schedule has a day start (the minute of the calendar day at which
// its T&A day begins) and up to sixteen working segments, each a span of
// minutes from 00:00 of the day (from 1440 on the next day) counted in one
// time category. A shift names the daily schedule of each day of the week; a
// day of the week without one is a non-working day. A user works the shift the
// server gives him, or the first shift (lowest id) when it gives him none.
// Holiday rules (6300) say how the dates of their holiday sets count: kind 0
// as a non-working day, 1 as a normal shift day, 2 under the rule's own daily
// schedule.
//
// ---- How a day is computed ----
//
// For a user and a day D (a local day value):
// 1. The daily schedule: the one the user's shift gives D's weekday; when a
//    holiday rule covers D (D is a date of one of its holiday sets; the rule
//    of lowest id decides), kind 0 takes it away, kind 1 keeps it and kind 2
//    puts the rule's schedule in its place.
// 2. The T&A day: from D at the schedule's day start to the same minute of
//    the next day (00:00 to 24:00 without a schedule).
// 3. The T&A events: the user's successful authentications in the server's
//    event log (event codes 39, 43-53, 55, 58, 59, 61, 62, 98, 99, 151) that
//    carry the T&A key the reader recorded (not 255), within the T&A day, with
//    the changes of detailed editing applied (an event changed or taken out,
//    an event added).
// 4. First-in and last-out: the first and the last event, as minutes from
//    00:00 of D (1440 and more on the next day), with the names of their keys
//    (the caption of the reader's key on the server; for a reader whose keys
//    the server does not hold, keys 0 to 3 are "Check-In", "Check-Out", "In"
//    and "Out"). A side without an event holds 0 and an empty name.
// 5. The result:
//    - no schedule: Non Working day (13);
//    - no event: Absence (6);
//    - one event: Missing Out (5) when its key is an in-key, else Missing In
//      (4); the event is the first-in of a Missing Out and the last-out of a
//      Missing In. A key is an in-key when its event type on the server is
//      odd (Check-In, In), an out-key when it is even and not 0; a key
//      without a type is an in-key when its number is even;
//    - otherwise Late In (1) when the first-in lies after the start of the
//      schedule's first segment, Early Out (2) when the last-out lies before
//      the end of its last segment, Late In/Early Out (3) when both, else
//      Normal (0); the late-in and early-out minutes are those differences.
// 6. The work time: the minutes of the schedule's segments that lie between
//    first-in and last-out (0 unless both are there); each time category's
//    minutes: the same over the segments of that category.
// The report kind (0-4) does not change the results: every kind reads the
// same days.
//
// ---- Update modes (UpdateReportInfo) ----
//
// 0 computes only the days that have no stored result; stored results and
//   their edits stay.
// 1 computes every day of the range again: edits of results are dropped,
//   detailed editing of the events stays.
// 2 as 1, and the detailed editing of the T&A days computed is undone first.
// 3 computes one user's days of the range again, as 1 (after detailed editing).
//
// The users of the range are computed in parallel. The progress callback
// counts the user-days (plus one for storing the results) and reaches its
// total only once the results are stored, so a reader of the results at 100 %
// finds them. It is called on the calling thread while the work runs, or from
// a thread of the library when the simulation asks for it
// (ostrel::sim::SetReportProgressFromWorker); either way before the call returns.

#include "app/records/ManagerExport.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TAEventConfig.h"
#include "app/records/TARecords.h"
#include "app/records/TreeItemData.h"

// Appends one TAEventConfig per registered device that has no T&A event keys
// on the server, with only its device ID set. The number appended, or a
// negative code.
OSTREL_EXPORT int SelectDeviceNoExistEventKey(CObLinkedList* pList);

// ---- T&A items ----

// The time categories (6000), daily schedules (6100), shifts (6200) and
// holiday rules (6300) as tree items at the top level, in id order. The
// number appended, or a negative code.
OSTREL_EXPORT int SelectTimeCategoryTreeList(CObLinkedList* pList);
OSTREL_EXPORT int SelectDailyScheduleTreeList(CObLinkedList* pList);
OSTREL_EXPORT int SelectShiftTreeList(CObLinkedList* pList);
OSTREL_EXPORT int SelectHolidayRuleTreeList(CObLinkedList* pList);
// A daily schedule into a 716-byte DailyScheduleDataInfo; -306 for an unknown one.
OSTREL_EXPORT int SelectDailyScheduleDataInfo(int nScheduleIdn, DailyScheduleDataInfo* pInfo);
// A time category's colour; -306 for an unknown one.
OSTREL_EXPORT int SelectTimeCategoryDataInfo(int nCategoryIdn, TimeCategoryDataInfo* pInfo);
// Deletes a time category (its segments keep their minutes, in no category),
// a daily schedule (the shift days and holiday rules naming it lose it) or a
// shift (its users work the first shift). -306 for an unknown one.
OSTREL_EXPORT int DeleteTimeCategoryInfo(int nCategoryIdn);
OSTREL_EXPORT int DeleteDailyScheduleInfo(int nScheduleIdn);
OSTREL_EXPORT int DeleteShiftInfo(int nShiftIdn);

// ---- Holiday rules ----

// At most 64 rules; a rule's name is 1 to 63 bytes.
constexpr int kMaxHolidayRules = 64;
// A rule's record; -306 for an unknown one.
OSTREL_EXPORT int SelectHolidayRuleBasicInfo(int nRuleIdn, HolidayRuleBasicInfo* pInfo);
// Appends the rule's holiday sets (HolidayBasicInfo) in id order. The number
// appended, or a negative code (-306 for an unknown rule).
OSTREL_EXPORT int SelectHolidayRuleDataInfo(int nRuleIdn, CObLinkedList* pList);
// Adds a rule (its id is not read): the new id, or -307 with 64 rules, an
// empty name, a kind outside 0-2 or an unknown daily schedule.
OSTREL_EXPORT int InsertHolidayRule(HolidayRuleBasicInfo* pInfo);
// Writes the rule's name, kind, schedule and description (checked as for
// InsertHolidayRule); -306 for an unknown rule.
OSTREL_EXPORT int UpdateHolidayRule(int nRuleIdn, HolidayRuleBasicInfo* pInfo);
// Makes the holiday sets the rule's own: every id must name a holiday set
// (-307 otherwise, nothing changed); repeated ids count once.
OSTREL_EXPORT int UpdateHolidayRuleDataInfo(int nRuleIdn, const int* pHolidayIdns, int nCount);
OSTREL_EXPORT int DeleteHolidayRule(int nRuleIdn);
// The minute of the calendar day at which the user's T&A day starts on the
// day (UTC seconds of any moment of it): the day start of the user's daily
// schedule that day, 0 when the user has none that day; -306 for an unknown
// user. The kind is not used.
OSTREL_EXPORT int SelectDailyStartTime(int nKind, int nUserIdn, int32_t nDay);

// Appends the names of the readers' T&A keys as TADeviceEventName: those of
// one device, or with device 0 every distinct name of every device's keys,
// in key order. The number appended, or a negative code.
OSTREL_EXPORT int SelectTADeviceEventName(uint32_t nDeviceID, CObLinkedList* pList);
// The number of stored day results that are leaves (results 7 to 12).
OSTREL_EXPORT int SelectLeaveList();

// ---- Reports ----

// Computes the day results of the range in the mode (above); the progress
// callback may be null. The number of user-days computed, or a negative
// code: -307 for an unknown mode or a range without a user for mode 3, -306
// for a user that does not exist.
OSTREL_EXPORT int UpdateReportInfo(int nKind, ReportRangeInfo* pRange, int nMode, ReportProgressProc pProgress);
// A user's stored result of a day (a local day value); -306, the record left
// as it was, when none is stored.
OSTREL_EXPORT int SelectReportResult(int nKind, int nUserIdn, int32_t nDay, ReportResult* pResult);
// A user's stored minutes in a time category on a day; -306 when none are stored.
OSTREL_EXPORT int SelectReportTimeCategoryResult(int nKind, int nUserIdn, int32_t nDay, int nCategoryIdn,
                                                 ReportTimeCategoryResult* pResult);
// Appends the latest T&A event (as the report computation reads them, detailed
// editing applied) of each user of the filter (one user, or a department with
// its sub-departments, 0 every user) from nFrom to nTo (both included), as
// TALatestLogInfo in user index order; users without one are left out. The
// number appended, or a negative code.
OSTREL_EXPORT int SelectTALatestLogList(ReportRangeInfo* pFilter, CObLinkedList* pList);
// Appends the edit-history entries (TALogHistoryInfo) whose day lies from
// nFrom to nTo (both included), in the order they were made. The number
// appended, or a negative code.
OSTREL_EXPORT int SelectTALogHistoryInfo(int32_t nFrom, int32_t nTo, CObLinkedList* pList);

// ---- Editing of results and events ----

// Writes a stored day result's times, key names, result, work time and edit
// flags (the record's user and day name it); the edit flags stay until a
// computation in mode 1, 2 or 3 drops them. The argument is the report kind
// of the grid that edited a result, 0 for other edits; it does not change
// what is stored. -306 when no result of that user and day is stored.
OSTREL_EXPORT int UpdateReportResult(ReportResult* pResult, int nArg);
// Writes a stored day's minutes in a time category and its edit flag (bit 0).
// -306 when no result of that user and day is stored, -307 for an unknown category.
OSTREL_EXPORT int UpdateReportTimeCategoryResult(ReportTimeCategoryResult* pResult);
// Adds an edit-history entry; the library sets its time (UTC seconds). 0, or
// -307 for a change kind other than 1 to 3.
OSTREL_EXPORT int InsertTALogHistoryInfo(TALogHistoryInfo* pInfo);

// Appends the T&A events of the range's user from nFrom to nTo (both
// included) as TALogDataInfo in time order: the event log's T&A events (as
// the computation reads them) with the changes of detailed editing applied.
// An event of the event log keeps its log index as its id; an added event
// gets an id from the same series, so ids never meet. The number appended,
// or a negative code (-307 without a user, -306 for an unknown one).
OSTREL_EXPORT int SelectTALogList(ReportRangeInfo* pRange, CObLinkedList* pList);
// Adds an event for the record's user (its id is not read): the new id, or
// -306 for an unknown user.
OSTREL_EXPORT int InsertTALogDataInfo(TALogDataInfo* pInfo);
// Changes an event's time, T&A key and device; the event log itself stays as
// it is, so a computation in mode 2 ("Rebuild All") restores the event.
// -306 for an id that names no event of the record's user.
OSTREL_EXPORT int UpdateTALogDataInfo(TALogDataInfo* pInfo);
// Takes an event out: an event of the event log is only marked (mode 2
// brings it back), an added event goes. -306 for an unknown id.
OSTREL_EXPORT int DeleteTALogData(int nEventIdn);
