-- Output signal patterns of the alarm signal list: a delay before the signal
-- starts, a repeat count and on and off times. Output rules copy them.
CREATE TABLE alarm_wave (
    wave_id  INTEGER PRIMARY KEY AUTOINCREMENT,
    name     TEXT NOT NULL DEFAULT '',
    delay    INTEGER NOT NULL DEFAULT 0,
    count    INTEGER NOT NULL DEFAULT 0,
    on_time  INTEGER NOT NULL DEFAULT 0,
    off_time INTEGER NOT NULL DEFAULT 0
);
