-- Zone types (1 access ... 7 interlock; 0 for zones stored before types).
ALTER TABLE zone ADD COLUMN zone_type INTEGER NOT NULL DEFAULT 0;

-- A member's place in the zone's list, its role (1 master, 2 member), its
-- attribute (In/Out, or the alarm attribute) and its arm/disarm type.
ALTER TABLE zone_reader ADD COLUMN position INTEGER NOT NULL DEFAULT 0;
ALTER TABLE zone_reader ADD COLUMN role INTEGER NOT NULL DEFAULT 2;
ALTER TABLE zone_reader ADD COLUMN attribute INTEGER NOT NULL DEFAULT 0;
ALTER TABLE zone_reader ADD COLUMN arm_type INTEGER NOT NULL DEFAULT 0;

-- A zone's alarm records and input records, each kept as the record's bytes.
CREATE TABLE zone_alarm (
    alarm_id INTEGER PRIMARY KEY,
    zone_id  INTEGER NOT NULL REFERENCES zone(zone_id) ON DELETE CASCADE,
    data     BLOB NOT NULL
);
CREATE INDEX zone_alarm_zone ON zone_alarm(zone_id);
CREATE TABLE zone_input (
    zone_id  INTEGER NOT NULL REFERENCES zone(zone_id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    data     BLOB NOT NULL,
    PRIMARY KEY (zone_id, position)
);
