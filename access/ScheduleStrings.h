#pragma once

// String-table ids of the schedule window and its dialogs.

enum ScheduleStringId : int {
    IDS_SCHEDULE_SUNDAY = 16500, // rows 0-8: "Sunday" ... "Saturday", "Holiday1", "Holiday2"
    IDS_SCHEDULE_TIMEZONE_ROOT = 16509,
    IDS_SCHEDULE_HOLIDAY_ROOT = 16510,
    IDS_SCHEDULE_DISABLE = 16511,
    IDS_SCHEDULE_START_BEFORE_END = 16512,
    IDS_SCHEDULE_TIMEZONE_LIMIT = 16513,
    IDS_SCHEDULE_HOLIDAY_SET_LIMIT = 16514,
    IDS_SCHEDULE_HOLIDAY_LIMIT = 16515,
    IDS_SCHEDULE_TIMEZONE_WRITE_FAIL = 16516,
    IDS_SCHEDULE_HOLIDAY_WRITE_FAIL = 16517,
    IDS_SCHEDULE_EVERY_YEAR = 16518,
    IDS_SCHEDULE_ONCE = 16519,
    IDS_SCHEDULE_DAYS_LONG = 16520,
    IDS_SCHEDULE_NEW_TIMEZONE = 16521,
    IDS_SCHEDULE_NEW_HOLIDAY = 16522,
    // Shared texts of the console.
    IDS_SCHEDULE_RECEIVE_FAILED = 10772, // "Fail to receive data from server"
    IDS_SCHEDULE_SAVE_FAILED = 10773,    // "Fail to save data to server"
    IDS_SCHEDULE_NO_DEVICE = 10648,      // "No selected device"
    IDS_SCHEDULE_CONFIRM_DELETE = 10397, // "Confirm [%s] Delete?"
    IDS_SCHEDULE_COMMA_SLASH = 11793,    // "The comma(,) and slash(/) are not allowed."
};
