-- The firmware version a simulated reader reports, as major.minor.
ALTER TABLE sim_reader_state ADD COLUMN firmware_version REAL NOT NULL DEFAULT 1.2;
