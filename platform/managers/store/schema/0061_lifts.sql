-- Lifts: lift groups, the lifts in them with the device that controls each,
-- the readers placed under a lift, its floors (each wired to a relay of a lift
-- I/O board) and the users' rights on floors.
CREATE TABLE lift_group (
    group_id INTEGER PRIMARY KEY,
    name     TEXT NOT NULL DEFAULT ''
);

CREATE TABLE lift (
    lift_id   INTEGER PRIMARY KEY,
    name      TEXT NOT NULL DEFAULT '',
    group_id  INTEGER NOT NULL DEFAULT 0,
    device_id INTEGER NOT NULL DEFAULT 0 -- the device that controls the lift; 0 none
);
CREATE INDEX lift_group_id ON lift(group_id);

CREATE TABLE lift_reader (
    lift_id   INTEGER NOT NULL REFERENCES lift(lift_id) ON DELETE CASCADE,
    device_id INTEGER NOT NULL REFERENCES device(device_id) ON DELETE CASCADE,
    PRIMARY KEY (lift_id, device_id)
);

CREATE TABLE lift_floor (
    floor_id INTEGER PRIMARY KEY,
    lift_id  INTEGER NOT NULL REFERENCES lift(lift_id) ON DELETE CASCADE,
    name     TEXT NOT NULL DEFAULT '',
    board    INTEGER NOT NULL DEFAULT 0,
    relay    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX lift_floor_lift ON lift_floor(lift_id);

-- One user's right on one floor; the texts are those the console sent, kept
-- for a user the server no longer has.
CREATE TABLE lift_user (
    floor_id   INTEGER NOT NULL REFERENCES lift_floor(floor_id) ON DELETE CASCADE,
    user_index INTEGER NOT NULL REFERENCES user_info(user_index) ON DELETE CASCADE,
    position   INTEGER NOT NULL,
    user_id    TEXT NOT NULL DEFAULT '',
    name       TEXT NOT NULL DEFAULT '',
    department TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (floor_id, user_index)
);
CREATE INDEX lift_user_user ON lift_user(user_index);

-- The 16-byte floor mask a lift reader keeps with a user sent to it as a
-- lift user; NULL for a user sent otherwise.
ALTER TABLE sim_reader_user ADD COLUMN floor_mask BLOB;

-- A first start's lift: one group with a lift of four floors on the first
-- lift I/O board, controlled by the Tarvo on the network (1004).
INSERT INTO lift_group(group_id, name) VALUES (1, 'Main building');
INSERT INTO lift(lift_id, name, group_id, device_id)
    SELECT 1, 'Lift A', 1, 805307372 WHERE EXISTS (SELECT 1 FROM device WHERE device_id = 805307372);
INSERT INTO lift_reader(lift_id, device_id) SELECT 1, 805307372 FROM lift WHERE lift_id = 1;
INSERT INTO lift_floor(floor_id, lift_id, name, board, relay)
    SELECT f.id, 1, f.name, 0, f.relay FROM (
        SELECT 1 AS id, 'Ground floor' AS name, 0 AS relay UNION ALL
        SELECT 2, '1st floor', 1 UNION ALL
        SELECT 3, '2nd floor', 2 UNION ALL
        SELECT 4, '3rd floor', 3) f
    WHERE EXISTS (SELECT 1 FROM lift WHERE lift_id = 1);
