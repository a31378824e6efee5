-- Users' fingerprint templates: two per finger at most, as the console stores
-- them (enciphered with the data key when `encrypted` is 1).
CREATE TABLE user_fingerprint (
    user_index     INTEGER NOT NULL REFERENCES user_info(user_index) ON DELETE CASCADE,
    finger         INTEGER NOT NULL,
    template_no    INTEGER NOT NULL,
    template       BLOB NOT NULL,
    checksum       INTEGER NOT NULL,
    duress         INTEGER NOT NULL DEFAULT 0,
    encrypted      INTEGER NOT NULL DEFAULT 0,
    security_level INTEGER NOT NULL DEFAULT 260,
    device_finger  INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_index, finger, template_no)
);

-- The users a simulated reader holds, by the user ID the reader knows.
CREATE TABLE sim_reader_user (
    device_id INTEGER NOT NULL REFERENCES device(device_id) ON DELETE CASCADE,
    user_id   INTEGER NOT NULL,
    PRIMARY KEY (device_id, user_id)
);
