-- The fingerprint sensor of a simulated reader: the synthetic finger lying on
-- it (its seed), how many impressions of it the reader has taken, and the
-- reader's last scan image (8-bit grey, rows top to bottom).
CREATE TABLE sim_reader_finger (
    device_id    INTEGER PRIMARY KEY REFERENCES device(device_id) ON DELETE CASCADE,
    finger_seed  INTEGER NOT NULL,
    impressions  INTEGER NOT NULL DEFAULT 0,
    image_width  INTEGER NOT NULL DEFAULT 0,
    image_height INTEGER NOT NULL DEFAULT 0,
    image        BLOB
);
