-- The event log read by its time: a period's entries, oldest first, without
-- reading the whole log (the device and user indexes serve their filters).
-- The index holds every column a query reads, in the order it gives them, so
-- a long period is read from it alone; it takes the place of the time index
-- the T&A reads had, which it serves as well.
DROP INDEX IF EXISTS event_log_time;
CREATE INDEX event_log_time ON event_log(event_time, log_index, event_code, user_id, device_id, image_flag, ta_key);
