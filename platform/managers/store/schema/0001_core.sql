-- Options the server keeps (versions, administrator and application options).
CREATE TABLE server_option (
    name  TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
INSERT INTO server_option(name, value) VALUES ('ServerVersion', '1.6'), ('ServerDBVersion', '1.6');

-- Readers: the registered devices and the simulated readers "on the network".
-- A reader is found by device search while registered = 0 and listed by the
-- installation library once registered.
CREATE TABLE device (
    device_id    INTEGER PRIMARY KEY,
    name         TEXT NOT NULL DEFAULT '',
    model        INTEGER NOT NULL,
    conn_type    INTEGER NOT NULL DEFAULT 1,
    parent_id    INTEGER NOT NULL DEFAULT 0,
    model_text   TEXT NOT NULL DEFAULT '',
    direct       INTEGER NOT NULL DEFAULT 0,
    ip_address   TEXT NOT NULL DEFAULT '',
    registered   INTEGER NOT NULL DEFAULT 0
);

-- What a simulated reader is doing: connection, lock and control state, clock offset.
CREATE TABLE sim_reader_state (
    device_id       INTEGER PRIMARY KEY REFERENCES device(device_id) ON DELETE CASCADE,
    connected       INTEGER NOT NULL DEFAULT 1,
    locked          INTEGER NOT NULL DEFAULT 0,
    control_enabled INTEGER NOT NULL DEFAULT 1,
    clock_offset    INTEGER NOT NULL DEFAULT 0
);

-- A reader's configuration sections, kept as the records' own bytes.
CREATE TABLE sim_reader_section (
    device_id INTEGER NOT NULL REFERENCES device(device_id) ON DELETE CASCADE,
    section   TEXT NOT NULL,
    data      BLOB NOT NULL,
    PRIMARY KEY (device_id, section)
);
