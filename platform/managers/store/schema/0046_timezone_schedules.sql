-- What a timezone and a holiday set hold beyond their names: a description,
-- the nine schedule rows of a timezone (up to five terms each, minutes of the
-- day, end exclusive, 1440 for 24:00) and the dates of a holiday set.
ALTER TABLE timezone ADD COLUMN description TEXT NOT NULL DEFAULT '';
ALTER TABLE holiday_set ADD COLUMN description TEXT NOT NULL DEFAULT '';

CREATE TABLE timecode (
    timezone_id INTEGER NOT NULL REFERENCES timezone(timezone_id) ON DELETE CASCADE,
    row_index   INTEGER NOT NULL CHECK (row_index BETWEEN 0 AND 8),
    holiday_id  INTEGER NOT NULL DEFAULT 0,
    terms       BLOB NOT NULL, -- five (start, end) pairs of little-endian i32
    PRIMARY KEY (timezone_id, row_index)
);

CREATE TABLE holiday_date (
    holiday_id INTEGER NOT NULL REFERENCES holiday_set(holiday_id) ON DELETE CASCADE,
    position   INTEGER NOT NULL,
    day_start  INTEGER NOT NULL,
    every_year INTEGER NOT NULL,
    days       INTEGER NOT NULL,
    PRIMARY KEY (holiday_id, position)
);
