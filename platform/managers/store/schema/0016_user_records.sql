-- The rest of a user's basic data. No password text is ever kept: a user with
-- a password has its salted digest (32 bytes), a user without one NULL.
-- Times are local wall-clock seconds; new users are valid from 2000-01-01
-- 00:00:00 to 2030-12-31 23:59:59, normal users (241), device default mode.
ALTER TABLE user_info ADD COLUMN telephone TEXT NOT NULL DEFAULT '';
ALTER TABLE user_info ADD COLUMN email TEXT NOT NULL DEFAULT '';
ALTER TABLE user_info ADD COLUMN start_time INTEGER NOT NULL DEFAULT 946684800;
ALTER TABLE user_info ADD COLUMN expiry_time INTEGER NOT NULL DEFAULT 1924991999;
ALTER TABLE user_info ADD COLUMN level INTEGER NOT NULL DEFAULT 241;
ALTER TABLE user_info ADD COLUMN auth_mode INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_info ADD COLUMN carried1 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_info ADD COLUMN carried2 INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_info ADD COLUMN password_digest BLOB;
-- The user's bypass card flag.
ALTER TABLE user_info ADD COLUMN bypass INTEGER NOT NULL DEFAULT 0;
-- The custom-field texts: 20 slots of 64 bytes, each NUL-terminated and
-- zero-filled; NULL when no slot was ever set.
ALTER TABLE user_info ADD COLUMN custom_fields BLOB;

-- A user's card history, oldest first; the last entry is the current card.
CREATE TABLE user_card (
    card_seq   INTEGER PRIMARY KEY AUTOINCREMENT,
    user_index INTEGER NOT NULL REFERENCES user_info(user_index) ON DELETE CASCADE,
    card_type  INTEGER NOT NULL DEFAULT 0,
    card_id    TEXT NOT NULL DEFAULT '',
    custom_id  TEXT NOT NULL DEFAULT '',
    issue_time INTEGER NOT NULL DEFAULT 0,
    bypass     INTEGER NOT NULL DEFAULT 0,
    status     INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX user_card_user ON user_card(user_index, card_seq);

-- A user's access rights in their order (kind 3000: an access group).
CREATE TABLE user_access (
    user_index INTEGER NOT NULL REFERENCES user_info(user_index) ON DELETE CASCADE,
    position   INTEGER NOT NULL,
    kind       INTEGER NOT NULL,
    group_id   INTEGER NOT NULL,
    PRIMARY KEY (user_index, position)
);

-- A user's fingerprint templates in their order, two per finger.
CREATE TABLE user_fingerprint (
    user_index     INTEGER NOT NULL REFERENCES user_info(user_index) ON DELETE CASCADE,
    position       INTEGER NOT NULL,
    finger         INTEGER NOT NULL,
    template_no    INTEGER NOT NULL,
    template       BLOB NOT NULL,
    checksum       INTEGER NOT NULL,
    duress         INTEGER NOT NULL DEFAULT 0,
    encrypted      INTEGER NOT NULL DEFAULT 0,
    security_level INTEGER NOT NULL DEFAULT 260,
    device_finger  INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_index, position)
);

-- The custom-field definitions in their order; each names the slot of its value.
CREATE TABLE custom_field (
    position  INTEGER PRIMARY KEY,
    name      TEXT NOT NULL,
    type      INTEGER NOT NULL,
    text_kind INTEGER NOT NULL,
    essential INTEGER NOT NULL DEFAULT 0,
    slot      INTEGER NOT NULL UNIQUE,
    data      TEXT NOT NULL DEFAULT ''
);

-- The template problem log: entries with their local wall-clock time, origin
-- code and text.
CREATE TABLE tpl_log (
    log_id    INTEGER PRIMARY KEY AUTOINCREMENT,
    logged_at INTEGER NOT NULL,
    origin    INTEGER NOT NULL,
    text      BLOB NOT NULL
);
CREATE INDEX tpl_log_time ON tpl_log(logged_at);

-- The users a simulated reader holds, by their numeric user ID.
CREATE TABLE sim_reader_user (
    device_id INTEGER NOT NULL REFERENCES device(device_id) ON DELETE CASCADE,
    user_id   INTEGER NOT NULL,
    PRIMARY KEY (device_id, user_id)
);
