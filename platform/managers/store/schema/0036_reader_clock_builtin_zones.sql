-- A simulated reader may hold no valid time (a reader whose clock battery
-- ran out, or one never set): it then answers a negative time until its
-- clock is set again.
ALTER TABLE sim_reader_state ADD COLUMN clock_valid INTEGER NOT NULL DEFAULT 1;

-- The built-in time zones 253 (no time) and 254 (always) have fixed roles on
-- the readers: they stay in the list as they are, never renamed or removed.
CREATE TRIGGER timezone_builtin_keep_update BEFORE UPDATE ON timezone
WHEN OLD.timezone_id IN (253, 254)
BEGIN
    SELECT RAISE(ABORT, 'the built-in time zones cannot be changed');
END;
CREATE TRIGGER timezone_builtin_keep_delete BEFORE DELETE ON timezone
WHEN OLD.timezone_id IN (253, 254)
BEGIN
    SELECT RAISE(ABORT, 'the built-in time zones cannot be removed');
END;
