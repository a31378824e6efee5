-- Administrator levels: the four built-in ones and the custom levels, whose
-- ids start at 5.
CREATE TABLE privilege_level (
    level_id    INTEGER PRIMARY KEY AUTOINCREMENT,
    level_type  INTEGER NOT NULL,
    name        TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT ''
);
INSERT INTO privilege_level(level_id, level_type, name) VALUES
    (1, 1, 'Administrator'), (2, 2, 'Operator'), (3, 3, 'Manager'), (4, 4, 'User');

-- The rights of a custom level, in the order they were given: on a whole
-- feature (item id 0) or on one tree item.
CREATE TABLE privilege_permit (
    level_id   INTEGER NOT NULL REFERENCES privilege_level(level_id) ON DELETE CASCADE,
    seq        INTEGER NOT NULL,
    permission INTEGER NOT NULL,
    feature    INTEGER NOT NULL,
    item       BLOB NOT NULL,
    PRIMARY KEY (level_id, seq)
);

-- Administrator accounts. The password is kept only as a salted, slow digest
-- (PBKDF2-HMAC-SHA-256 with the account's own salt and iteration count).
CREATE TABLE admin_account (
    admin_id   TEXT PRIMARY KEY,
    level_id   INTEGER NOT NULL REFERENCES privilege_level(level_id) ON DELETE CASCADE,
    salt       BLOB NOT NULL,
    iterations INTEGER NOT NULL,
    digest     BLOB NOT NULL
);
-- Iteration count given to passwords stored from now on.
INSERT INTO server_option(name, value) VALUES ('AdminPasswordIterations', '600000');

-- Options of the administrators, by type.
CREATE TABLE admin_option (
    option_type INTEGER PRIMARY KEY,
    value       TEXT NOT NULL
);
