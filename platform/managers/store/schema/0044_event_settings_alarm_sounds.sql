-- Alarm settings of the device events: what realtime monitoring does when
-- an event of the code arrives. Kept in the order they were saved.
CREATE TABLE event_setting (
    position    INTEGER PRIMARY KEY,
    event_code  INTEGER NOT NULL,
    name        TEXT NOT NULL DEFAULT '',
    priority    INTEGER NOT NULL DEFAULT 0,
    acknowledge INTEGER NOT NULL DEFAULT 0,
    sound_id    INTEGER NOT NULL DEFAULT 0,
    play_count  INTEGER NOT NULL DEFAULT 0,
    email_id    INTEGER NOT NULL DEFAULT 0,
    rest        BLOB
);

-- Alarm sounds: wave files kept in the server folder "SoundFile".
CREATE TABLE alarm_sound (
    sound_id  INTEGER PRIMARY KEY AUTOINCREMENT,
    file_name TEXT NOT NULL
);
