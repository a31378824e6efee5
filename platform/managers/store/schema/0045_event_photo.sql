-- Photos the readers took of events, by the event log entry they belong to:
-- the bytes of a JPEG or PNG file, or a reader's raw image.
CREATE TABLE event_photo (
    log_index INTEGER PRIMARY KEY,
    image     BLOB NOT NULL
);
