-- A user's photo: the bytes of a PNG or JPEG file (1 to 524288 bytes).
CREATE TABLE user_photo (
    user_index INTEGER PRIMARY KEY REFERENCES user_info(user_index) ON DELETE CASCADE,
    image      BLOB NOT NULL
);

-- A user's private information as the console last stored it: the texts of
-- the record, the photo flag, how long and how often the message is shown,
-- the photo file's byte sum.
CREATE TABLE user_private_info (
    user_index     INTEGER PRIMARY KEY REFERENCES user_info(user_index) ON DELETE CASCADE,
    user_id        TEXT NOT NULL DEFAULT '',
    department     TEXT NOT NULL DEFAULT '',
    message        TEXT NOT NULL DEFAULT '',
    photo          INTEGER NOT NULL DEFAULT 0,
    display_days   INTEGER NOT NULL DEFAULT 0,
    display_count  INTEGER NOT NULL DEFAULT 0,
    photo_checksum INTEGER NOT NULL DEFAULT 0
);

-- Users a reader still has to receive: sending them failed and the operator
-- left the update with the server.
CREATE TABLE user_device_update (
    user_index INTEGER NOT NULL REFERENCES user_info(user_index) ON DELETE CASCADE,
    device_id  INTEGER NOT NULL REFERENCES device(device_id) ON DELETE CASCADE,
    kind       INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_index, device_id, kind)
);
