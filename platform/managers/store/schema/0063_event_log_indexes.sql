-- The event log read by its time: a period's entries, oldest first, without
-- reading the whole log (the device and user indexes serve their filters).
CREATE INDEX event_log_time ON event_log(event_time);
