#pragma once

// Records exchanged with the time-and-attendance library (Timecard): the
// range of a report computation, one user's day result and time-category
// minutes, the edit history, the progress of a computation, a daily schedule,
// the names of the readers' T&A keys and the T&A events of detailed editing.
//
// Times: a "day" is a local day value, the local date at 00:00 counted as
// wall-clock seconds; times of day are minutes from 00:00 of the result's day
// (1440 and more fall on the next day).

#include <cstddef>
#include <cstdint>

// What a report computation covers (28 bytes).
struct ReportRangeInfo {
    int32_t nFrom;          // local day value of the first day (00:00:00)
    int32_t nTo;            // wall-clock seconds of the last day at 23:59:59
    int32_t nUserIdn;       // the user when one is chosen, else 0
    int32_t nDepartmentIdn; // the department (0: every user) when no user is chosen, else 0
    int32_t nReserved[3];
};
static_assert(sizeof(ReportRangeInfo) == 28);
static_assert(offsetof(ReportRangeInfo, nUserIdn) == 8);
static_assert(offsetof(ReportRangeInfo, nDepartmentIdn) == 12);

// The result codes of a day, in code order.
enum TAResultCode : int32_t {
    TA_RESULT_EXPIRED_USER = -1, // set by the console for a user past the expiry
    TA_RESULT_NORMAL = 0,
    TA_RESULT_LATE_IN = 1,
    TA_RESULT_EARLY_OUT = 2,
    TA_RESULT_LATE_IN_EARLY_OUT = 3,
    TA_RESULT_MISSING_IN = 4,
    TA_RESULT_MISSING_OUT = 5,
    TA_RESULT_ABSENCE = 6,
    TA_RESULT_BUSINESS_TRIP = 7,
    TA_RESULT_TRAINING = 8,
    TA_RESULT_SICK_LEAVE = 9,
    TA_RESULT_ANNUAL_LEAVE = 10,
    TA_RESULT_MONTHLY_LEAVE = 11,
    TA_RESULT_OUTSIDE_DUTY = 12,
    TA_RESULT_NON_WORKING_DAY = 13,
};
constexpr int kTAResultCount = 14;

// Edit flags of a day result: the fields an operator changed.
enum TAEditFlag : uint32_t {
    TA_EDIT_FIRST_IN_TIME = 0x02,
    TA_EDIT_LAST_OUT_TIME = 0x04,
    TA_EDIT_FIRST_IN_EVENT = 0x08,
    TA_EDIT_LAST_OUT_EVENT = 0x10,
    TA_EDIT_RESULT = 0x20,
    TA_EDIT_WORK_TIME = 0x40,
};

// One user's result of one day (72 bytes).
struct ReportResult {
    int32_t nDay;              // local day value
    int32_t nUserIdn;          // the library's own: the user the result belongs to
    int32_t nShiftIdn;         // tree type 6200; 0 without a shift
    int32_t nDailyScheduleIdn; // tree type 6100; 0 on a day without a schedule
    int32_t nFirstIn;          // minutes from 00:00 of the day
    int32_t nLastOut;
    char szFirstInEvent[16];   // name of the T&A key of the first-in
    char szLastOutEvent[16];
    int32_t nResult;           // TAResultCode
    int32_t nWorkTime;         // minutes
    uint16_t nLateIn;          // minutes
    uint16_t nEarlyOut;        // minutes
    uint32_t nEditFlags;       // TAEditFlag
};
static_assert(sizeof(ReportResult) == 72);
static_assert(offsetof(ReportResult, nShiftIdn) == 8);
static_assert(offsetof(ReportResult, nDailyScheduleIdn) == 12);
static_assert(offsetof(ReportResult, nFirstIn) == 16);
static_assert(offsetof(ReportResult, nLastOut) == 20);
static_assert(offsetof(ReportResult, szFirstInEvent) == 24);
static_assert(offsetof(ReportResult, szLastOutEvent) == 40);
static_assert(offsetof(ReportResult, nResult) == 56);
static_assert(offsetof(ReportResult, nWorkTime) == 60);
static_assert(offsetof(ReportResult, nLateIn) == 64);
static_assert(offsetof(ReportResult, nEarlyOut) == 66);
static_assert(offsetof(ReportResult, nEditFlags) == 68);

// One user's minutes in one time category on one day (28 bytes).
struct ReportTimeCategoryResult {
    int32_t nDay;          // local day value
    int32_t nUserIdn;
    int32_t nCategoryIdn;  // tree type 6000
    int32_t nMinutes;
    int32_t nReserved[2];
    int32_t nEditFlag;     // bit 0: the value was edited
};
static_assert(sizeof(ReportTimeCategoryResult) == 28);
static_assert(offsetof(ReportTimeCategoryResult, nCategoryIdn) == 8);
static_assert(offsetof(ReportTimeCategoryResult, nMinutes) == 12);
static_assert(offsetof(ReportTimeCategoryResult, nEditFlag) == 24);

// Change kinds of an edit-history entry.
enum TAChangeKind : int32_t { TA_CHANGE_ADDED = 1, TA_CHANGE_MODIFIED = 2, TA_CHANGE_DELETED = 3 };

// One edit-history entry (140 bytes).
struct TALogHistoryInfo {
    int32_t nTime;             // time of the change (UTC seconds; set by the library)
    char szAdminID[32];
    char szIP[32];             // "%u.%u.%u.%u", empty when unknown
    int32_t nDay;              // local day value of the changed result (an event's time for event edits)
    uint16_t nTAKey;           // event edits: the event's T&A key
    uint8_t reserved74[2];
    int32_t nUserIdn;
    int32_t nDeviceID;         // event edits: the event's device
    int32_t nFirstIn;          // new first-in minutes, or -1
    int32_t nLastOut;          // new last-out minutes, or -1
    char szFirstInEvent[16];   // new first-in key name, or empty
    char szLastOutEvent[16];
    int32_t nResult;           // new result code, or -1
    int32_t nMinutes;          // new minutes of the work time or of a time category, or -1
    int32_t nCategoryIdn;      // the category of nMinutes; 0 for the work time
    int32_t nChangeKind;       // TAChangeKind
};
static_assert(sizeof(TALogHistoryInfo) == 140);
static_assert(offsetof(TALogHistoryInfo, szAdminID) == 4);
static_assert(offsetof(TALogHistoryInfo, szIP) == 36);
static_assert(offsetof(TALogHistoryInfo, nDay) == 68);
static_assert(offsetof(TALogHistoryInfo, nTAKey) == 72);
static_assert(offsetof(TALogHistoryInfo, nUserIdn) == 76);
static_assert(offsetof(TALogHistoryInfo, nDeviceID) == 80);
static_assert(offsetof(TALogHistoryInfo, nFirstIn) == 84);
static_assert(offsetof(TALogHistoryInfo, nLastOut) == 88);
static_assert(offsetof(TALogHistoryInfo, szFirstInEvent) == 92);
static_assert(offsetof(TALogHistoryInfo, szLastOutEvent) == 108);
static_assert(offsetof(TALogHistoryInfo, nResult) == 124);
static_assert(offsetof(TALogHistoryInfo, nMinutes) == 128);
static_assert(offsetof(TALogHistoryInfo, nCategoryIdn) == 132);
static_assert(offsetof(TALogHistoryInfo, nChangeKind) == 136);

// One T&A event of a user as detailed editing reads and writes it (28 bytes).
struct TALogDataInfo {
    int32_t nEventIdn;   // given by the library (the insert returns it)
    int32_t nTime;       // local wall-clock seconds
    uint16_t nEventCode; // device event code (55 for an event added by an operator)
    uint16_t nTAKey;     // kTAKeyNone for none
    int32_t nUserIdn;
    uint32_t nUserID;    // the user ID the readers know
    uint32_t nDeviceID;
    int32_t nEdited;     // 1 once an operator changed or added it
};
static_assert(sizeof(TALogDataInfo) == 28);
static_assert(offsetof(TALogDataInfo, nTime) == 4);
static_assert(offsetof(TALogDataInfo, nEventCode) == 8);
static_assert(offsetof(TALogDataInfo, nTAKey) == 10);
static_assert(offsetof(TALogDataInfo, nUserIdn) == 12);
static_assert(offsetof(TALogDataInfo, nUserID) == 16);
static_assert(offsetof(TALogDataInfo, nDeviceID) == 20);
static_assert(offsetof(TALogDataInfo, nEdited) == 24);

// The device event code of an event an operator added.
constexpr uint16_t kTAAddedEventCode = 55;

// How far a report computation has come (the argument of its progress callback).
struct ReportProgressInfo {
    int32_t nReserved;
    int32_t nTotal;
    int32_t nDone;
};
static_assert(sizeof(ReportProgressInfo) == 12);
static_assert(offsetof(ReportProgressInfo, nTotal) == 4);
static_assert(offsetof(ReportProgressInfo, nDone) == 8);
using ReportProgressProc = void (*)(ReportProgressInfo* pProgress);

// One working period of a daily schedule (44 bytes).
struct DailyScheduleSegment {
    uint8_t bStartNextDay; // the start lies on the next day
    uint8_t bEndNextDay;   // the end lies on the next day
    uint8_t reserved2[2];
    int32_t nStart;        // minute of its day, 0-1439
    int32_t nEnd;          // minute of its day, 0-1440
    int32_t nCategoryIdn;  // time category, 0 for none
    uint8_t reserved16[28];
};
static_assert(sizeof(DailyScheduleSegment) == 44);
static_assert(offsetof(DailyScheduleSegment, nStart) == 4);
static_assert(offsetof(DailyScheduleSegment, nEnd) == 8);
static_assert(offsetof(DailyScheduleSegment, nCategoryIdn) == 12);

constexpr int kDailyScheduleSegments = 16;

// A daily schedule as SelectDailyScheduleDataInfo fills it (716 bytes).
struct DailyScheduleDataInfo {
    int32_t nDayStart;      // the minute at which the schedule's T&A day starts
    int32_t nReserved;
    int32_t nSegmentCount;  // 0-16
    DailyScheduleSegment segments[kDailyScheduleSegments];
};
static_assert(sizeof(DailyScheduleDataInfo) == 716);
static_assert(offsetof(DailyScheduleDataInfo, nSegmentCount) == 8);
static_assert(offsetof(DailyScheduleDataInfo, segments) == 12);

// One T&A key name (items of SelectTADeviceEventName).
struct TADeviceEventName {
    int32_t nKey;
    char szName[16];
};
static_assert(sizeof(TADeviceEventName) == 20);
static_assert(offsetof(TADeviceEventName, szName) == 4);

// The T&A key of an event that carries none.
constexpr uint16_t kTAKeyNone = 255;

// A T&A holiday rule (332 bytes): how the dates of its holiday sets count.
enum TAHolidayRuleKind : int32_t {
    TA_HOLIDAY_NON_WORKING_DAY = 0, // "Regard as in a non working day"
    TA_HOLIDAY_NORMAL_SHIFT = 1,    // "Regard as in a normal shift"
    TA_HOLIDAY_NEW_SCHEDULE = 2,    // "Apply new daily schedule"
};
struct HolidayRuleBasicInfo {
    int32_t nRuleIdn;
    int32_t nKind;              // TAHolidayRuleKind
    int32_t nDailyScheduleIdn;  // used with kind 2; 0 for none
    char szName[64];
    char szDescription[256];
};
static_assert(sizeof(HolidayRuleBasicInfo) == 332);
static_assert(offsetof(HolidayRuleBasicInfo, nKind) == 4);
static_assert(offsetof(HolidayRuleBasicInfo, nDailyScheduleIdn) == 8);
static_assert(offsetof(HolidayRuleBasicInfo, szName) == 12);
static_assert(offsetof(HolidayRuleBasicInfo, szDescription) == 76);

// A time category's data (16 bytes): its colour in the schedule bars.
struct TimeCategoryDataInfo {
    int32_t nCategoryIdn;
    int32_t nReserved[2];
    uint32_t nColor; // 0x00BBGGRR
};
static_assert(sizeof(TimeCategoryDataInfo) == 16);
static_assert(offsetof(TimeCategoryDataInfo, nColor) == 12);

// A user's latest T&A event (items of SelectTALatestLogList, 24 bytes).
struct TALatestLogInfo {
    int32_t nUserIdn;   // the server's user index
    int32_t nTime;      // local wall-clock seconds
    int32_t nReserved8;
    uint16_t nTAKey;
    uint16_t reserved14;
    uint32_t nUserID;   // the user ID the readers know
    uint32_t nDeviceID;
};
static_assert(sizeof(TALatestLogInfo) == 24);
static_assert(offsetof(TALatestLogInfo, nTime) == 4);
static_assert(offsetof(TALatestLogInfo, nTAKey) == 12);
static_assert(offsetof(TALatestLogInfo, nUserID) == 16);
static_assert(offsetof(TALatestLogInfo, nDeviceID) == 20);

// One T&A item as the T&A view keeps it (324 bytes): a time category, a daily
// schedule or a shift, with its tree type.
struct TAItemInfo {
    int32_t nItemIdn;
    char szName[64];
    int32_t nType;          // 6000, 6100 or 6200
    char szDescription[252];
};
static_assert(sizeof(TAItemInfo) == 324);
static_assert(offsetof(TAItemInfo, szName) == 4);
static_assert(offsetof(TAItemInfo, nType) == 68);
