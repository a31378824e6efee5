-- Detailed editing of T&A events: an event an operator added carries an id of
-- its own, taken from the event log's series of log indexes so that it never
-- meets the id of a logged event (0 for the changes of logged events).
ALTER TABLE ta_log_edit ADD COLUMN event_id INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX ta_log_edit_event ON ta_log_edit(event_id) WHERE event_id <> 0;
CREATE INDEX ta_log_edit_log ON ta_log_edit(log_index) WHERE log_index <> 0;
