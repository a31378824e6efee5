-- The time-and-attendance library's data.
--
-- The T&A key a reader recorded with an event (255: none), in the server's
-- event log and in a simulated reader's own log.
ALTER TABLE event_log ADD COLUMN ta_key INTEGER NOT NULL DEFAULT 255;
ALTER TABLE sim_reader_event ADD COLUMN ta_key INTEGER NOT NULL DEFAULT 255;
CREATE INDEX event_log_time ON event_log(event_time);

-- Time categories: what the minutes of a schedule's segments count as.
CREATE TABLE ta_time_category (
    category_id INTEGER PRIMARY KEY,
    name        TEXT NOT NULL DEFAULT ''
);

-- Daily schedules: the minute of the calendar day at which the schedule's T&A
-- day starts, and up to sixteen working segments in minutes from 00:00 of the
-- day (beyond 1440 on the next day, end exclusive), each in a time category.
CREATE TABLE ta_daily_schedule (
    schedule_id INTEGER PRIMARY KEY,
    name        TEXT NOT NULL DEFAULT '',
    day_start   INTEGER NOT NULL DEFAULT 0 CHECK (day_start BETWEEN 0 AND 1439)
);
CREATE TABLE ta_schedule_segment (
    schedule_id  INTEGER NOT NULL REFERENCES ta_daily_schedule(schedule_id) ON DELETE CASCADE,
    position     INTEGER NOT NULL CHECK (position BETWEEN 0 AND 15),
    start_minute INTEGER NOT NULL,
    end_minute   INTEGER NOT NULL,
    category_id  INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (schedule_id, position),
    CHECK (start_minute >= 0 AND end_minute > start_minute AND end_minute <= 2880)
);

-- Shifts: the daily schedule of each day of the week (0 Sunday ... 6
-- Saturday); a day without one is a non-working day.
CREATE TABLE ta_shift (
    shift_id INTEGER PRIMARY KEY,
    name     TEXT NOT NULL DEFAULT ''
);
CREATE TABLE ta_shift_day (
    shift_id    INTEGER NOT NULL REFERENCES ta_shift(shift_id) ON DELETE CASCADE,
    weekday     INTEGER NOT NULL CHECK (weekday BETWEEN 0 AND 6),
    schedule_id INTEGER NOT NULL,
    PRIMARY KEY (shift_id, weekday)
);
-- A user's shift; a user without a row works the first shift (lowest id).
CREATE TABLE ta_user_shift (
    user_index INTEGER PRIMARY KEY REFERENCES user_info(user_index) ON DELETE CASCADE,
    shift_id   INTEGER NOT NULL
);

-- Holiday rules: how the days of their holiday sets count. Kind 0: a
-- non-working day; 1: a normal shift day; 2: under the rule's daily schedule.
CREATE TABLE ta_holiday_rule (
    rule_id     INTEGER PRIMARY KEY,
    name        TEXT NOT NULL DEFAULT '',
    kind        INTEGER NOT NULL DEFAULT 0 CHECK (kind BETWEEN 0 AND 2),
    schedule_id INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE ta_holiday_rule_set (
    rule_id    INTEGER NOT NULL REFERENCES ta_holiday_rule(rule_id) ON DELETE CASCADE,
    holiday_id INTEGER NOT NULL REFERENCES holiday_set(holiday_id) ON DELETE CASCADE,
    PRIMARY KEY (rule_id, holiday_id)
);

-- Detailed editing of a user's T&A events: an event of the event log changed
-- (log_index of the entry) or taken out (deleted = 1), or an event added
-- (log_index 0). Times are local wall-clock seconds.
CREATE TABLE ta_log_edit (
    edit_id    INTEGER PRIMARY KEY AUTOINCREMENT,
    log_index  INTEGER NOT NULL DEFAULT 0,
    user_index INTEGER NOT NULL,
    event_time INTEGER NOT NULL,
    event_code INTEGER NOT NULL DEFAULT 55,
    ta_key     INTEGER NOT NULL DEFAULT 255,
    device_id  INTEGER NOT NULL DEFAULT 0,
    deleted    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ta_log_edit_user_time ON ta_log_edit(user_index, event_time);

-- The computed day results and time-category minutes of each user, with the
-- marks of what an operator changed.
CREATE TABLE ta_report_result (
    user_index     INTEGER NOT NULL,
    day            INTEGER NOT NULL,
    shift_id       INTEGER NOT NULL DEFAULT 0,
    schedule_id    INTEGER NOT NULL DEFAULT 0,
    first_in       INTEGER NOT NULL DEFAULT 0,
    last_out       INTEGER NOT NULL DEFAULT 0,
    first_in_key   TEXT NOT NULL DEFAULT '',
    last_out_key   TEXT NOT NULL DEFAULT '',
    result         INTEGER NOT NULL,
    work_time      INTEGER NOT NULL DEFAULT 0,
    late_in        INTEGER NOT NULL DEFAULT 0,
    early_out      INTEGER NOT NULL DEFAULT 0,
    edit_flags     INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_index, day)
) WITHOUT ROWID;
CREATE INDEX ta_report_result_day ON ta_report_result(day);
CREATE TABLE ta_report_category (
    user_index  INTEGER NOT NULL,
    day         INTEGER NOT NULL,
    category_id INTEGER NOT NULL,
    minutes     INTEGER NOT NULL DEFAULT 0,
    edited      INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_index, day, category_id)
) WITHOUT ROWID;
CREATE INDEX ta_report_category_day ON ta_report_category(day);

-- The edit history of the results and the T&A events.
CREATE TABLE ta_log_history (
    history_id   INTEGER PRIMARY KEY AUTOINCREMENT,
    change_time  INTEGER NOT NULL,
    admin_id     TEXT NOT NULL DEFAULT '',
    ip           TEXT NOT NULL DEFAULT '',
    day          INTEGER NOT NULL,
    ta_key       INTEGER NOT NULL DEFAULT 0,
    user_index   INTEGER NOT NULL,
    device_id    INTEGER NOT NULL DEFAULT 0,
    first_in     INTEGER NOT NULL DEFAULT -1,
    last_out     INTEGER NOT NULL DEFAULT -1,
    first_in_key TEXT NOT NULL DEFAULT '',
    last_out_key TEXT NOT NULL DEFAULT '',
    result       INTEGER NOT NULL DEFAULT -1,
    minutes      INTEGER NOT NULL DEFAULT -1,
    category_id  INTEGER NOT NULL DEFAULT 0,
    change_kind  INTEGER NOT NULL
);
CREATE INDEX ta_log_history_day ON ta_log_history(day);

-- What a new server starts with: two time categories, two daily schedules
-- (office hours, and office hours with two hours of overtime) and two shifts
-- working them Monday to Friday.
INSERT INTO ta_time_category(category_id, name) VALUES (1, 'Regular'), (2, 'Overtime');
INSERT INTO ta_daily_schedule(schedule_id, name, day_start) VALUES (1, 'Office Day', 240), (2, 'Extended Day', 240);
INSERT INTO ta_schedule_segment(schedule_id, position, start_minute, end_minute, category_id) VALUES
    (1, 0, 540, 720, 1), (1, 1, 780, 1080, 1),
    (2, 0, 540, 720, 1), (2, 1, 780, 1080, 1), (2, 2, 1080, 1200, 2);
INSERT INTO ta_shift(shift_id, name) VALUES (1, 'Office'), (2, 'Extended');
INSERT INTO ta_shift_day(shift_id, weekday, schedule_id) VALUES
    (1, 1, 1), (1, 2, 1), (1, 3, 1), (1, 4, 1), (1, 5, 1),
    (2, 1, 2), (2, 2, 2), (2, 3, 2), (2, 4, 2), (2, 5, 1);
