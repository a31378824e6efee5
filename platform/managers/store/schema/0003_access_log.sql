-- The audit trail: one entry per administrator login and per change to
-- administrator accounts or users, as the console sent it.
CREATE TABLE access_log (
    log_id    INTEGER PRIMARY KEY AUTOINCREMENT,
    logged_at INTEGER NOT NULL DEFAULT (strftime('%s','now')),
    category  INTEGER NOT NULL,
    admin_id  TEXT NOT NULL,
    address   TEXT NOT NULL,
    action    TEXT NOT NULL,
    entry     BLOB NOT NULL
);
