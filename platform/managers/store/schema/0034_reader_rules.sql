-- The server's copy of each reader's input and output rules (kind 5 inputs,
-- kind 6 outputs), in order, each rule as the record's own bytes. A
-- first-generation reader told to take its inputs or outputs takes these.
CREATE TABLE reader_rule (
    device_id INTEGER NOT NULL,
    kind      INTEGER NOT NULL,
    position  INTEGER NOT NULL,
    data      BLOB NOT NULL,
    PRIMARY KEY (device_id, kind, position)
);
