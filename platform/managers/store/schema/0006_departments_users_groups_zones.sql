-- Departments, nested under a parent department (0 at the top).
CREATE TABLE department (
    department_id INTEGER PRIMARY KEY,
    parent_id     INTEGER NOT NULL DEFAULT 0,
    name          TEXT NOT NULL DEFAULT ''
);
CREATE INDEX department_parent ON department(parent_id);

-- Users: the server's index, the ID the readers know (decimal text), the name
-- and the department (0 or less: none).
CREATE TABLE user_info (
    user_index    INTEGER PRIMARY KEY,
    user_id       TEXT NOT NULL UNIQUE,
    name          TEXT NOT NULL DEFAULT '',
    department_id INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX user_info_department ON user_info(department_id);

-- Access groups; 253 "No Access" and 254 "Full Access" are built in.
CREATE TABLE access_group (
    group_id INTEGER PRIMARY KEY,
    name     TEXT NOT NULL DEFAULT ''
);
INSERT INTO access_group(group_id, name) VALUES (253, 'No Access'), (254, 'Full Access');

-- Timezones; 253 (no time) and 254 (always) are built in.
CREATE TABLE timezone (
    timezone_id INTEGER PRIMARY KEY,
    name        TEXT NOT NULL DEFAULT ''
);
INSERT INTO timezone(timezone_id, name) VALUES (253, 'No Time'), (254, 'Always');

-- Holiday sets.
CREATE TABLE holiday_set (
    holiday_id INTEGER PRIMARY KEY,
    name       TEXT NOT NULL DEFAULT ''
);

-- Zones and the readers that belong to them.
CREATE TABLE zone (
    zone_id INTEGER PRIMARY KEY,
    name    TEXT NOT NULL DEFAULT ''
);
CREATE TABLE zone_reader (
    zone_id   INTEGER NOT NULL REFERENCES zone(zone_id) ON DELETE CASCADE,
    device_id INTEGER NOT NULL REFERENCES device(device_id) ON DELETE CASCADE,
    PRIMARY KEY (zone_id, device_id)
);
