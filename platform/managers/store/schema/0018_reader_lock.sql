-- What a simulated reader keeps of its lock: the 16-byte lock key its
-- password gives (no row: the factory key, 16 zero bytes), the challenge it
-- last gave for a forgotten password and the maker's service secret that
-- answers such challenges.
CREATE TABLE sim_reader_lock (
    device_id      INTEGER PRIMARY KEY REFERENCES device(device_id) ON DELETE CASCADE,
    lock_key       BLOB NOT NULL DEFAULT (zeroblob(16)),
    challenge      BLOB,
    service_secret BLOB
);
