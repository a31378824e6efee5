-- Administrator e-mail entries: a recipient and the mail server that serves
-- it. The SMTP password is kept enciphered (nonce, cipher text and tag of
-- AES-256-GCM under the store's mail key), never in the clear.
CREATE TABLE admin_email (
    email_id      INTEGER PRIMARY KEY AUTOINCREMENT,
    smtp_server   TEXT NOT NULL DEFAULT '',
    smtp_port     TEXT NOT NULL DEFAULT '',
    smtp_id       TEXT NOT NULL DEFAULT '',
    smtp_password BLOB,
    sender        TEXT NOT NULL DEFAULT '',
    recipient     TEXT NOT NULL DEFAULT '',
    security_type INTEGER NOT NULL DEFAULT 0
);

-- Alarm e-mail settings: up to five administrator e-mail entries an alarm
-- mails to (0: none).
CREATE TABLE alarm_email (
    setting_id INTEGER PRIMARY KEY AUTOINCREMENT,
    email1     INTEGER NOT NULL DEFAULT 0,
    email2     INTEGER NOT NULL DEFAULT 0,
    email3     INTEGER NOT NULL DEFAULT 0,
    email4     INTEGER NOT NULL DEFAULT 0,
    email5     INTEGER NOT NULL DEFAULT 0
);
