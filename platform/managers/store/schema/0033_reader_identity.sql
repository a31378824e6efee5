-- What a simulated reader says of itself when asked (its name, model text and
-- firmware) where it differs from what the server keeps of it. A reader
-- without a row, or with an empty text, answers with its registration's name
-- and model text and its model's firmware.
CREATE TABLE sim_reader_identity (
    device_id  INTEGER PRIMARY KEY REFERENCES device(device_id) ON DELETE CASCADE,
    name       TEXT NOT NULL DEFAULT '',
    model_text TEXT NOT NULL DEFAULT '',
    firmware   TEXT NOT NULL DEFAULT ''
);

-- The server's copy of each registered reader's own record (300 bytes, as the
-- reader last reported it to a console). Its name and model text are read
-- from the registration; a reader never reported has no firmware on the server.
CREATE TABLE reader_basic_info (
    device_id INTEGER PRIMARY KEY REFERENCES device(device_id) ON DELETE CASCADE,
    data      BLOB NOT NULL
);
