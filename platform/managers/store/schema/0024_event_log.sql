-- The server's event log: the events the readers logged, as uploaded from
-- them. Times are local wall-clock seconds; the user is the numeric user ID
-- the reader logged (0 for events without a user). Entries outlive the
-- readers and users they name.
CREATE TABLE event_log (
    log_index  INTEGER PRIMARY KEY AUTOINCREMENT,
    event_time INTEGER NOT NULL,
    event_code INTEGER NOT NULL,
    user_id    INTEGER NOT NULL DEFAULT 0,
    device_id  INTEGER NOT NULL,
    image_flag INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX event_log_user_time ON event_log(user_id, event_time);
