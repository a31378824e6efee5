-- What a simulated reader logged itself, as it would hand the events over:
-- local wall-clock times, the numeric user ID (0 for none), the photo it
-- keeps of an event (image_flag above 0). A reader gets a few events of its
-- own the first time its log is read (sim_reader_log marks that).
CREATE TABLE sim_reader_event (
    event_id   INTEGER PRIMARY KEY AUTOINCREMENT,
    device_id  INTEGER NOT NULL,
    event_time INTEGER NOT NULL,
    event_code INTEGER NOT NULL,
    user_id    INTEGER NOT NULL DEFAULT 0,
    image_flag INTEGER NOT NULL DEFAULT 0,
    photo      BLOB
);
CREATE INDEX sim_reader_event_device_time ON sim_reader_event(device_id, event_time);
CREATE TABLE sim_reader_log (
    device_id INTEGER PRIMARY KEY
);

-- The photos of stored event-log entries, as uploaded from the readers.
CREATE TABLE event_log_image (
    log_index INTEGER PRIMARY KEY REFERENCES event_log(log_index) ON DELETE CASCADE,
    image     BLOB NOT NULL
);
CREATE INDEX event_log_device_time ON event_log(device_id, event_time);

-- Door groups and doors with the device IDs of their two readers (0: none).
CREATE TABLE door_group (
    group_id  INTEGER PRIMARY KEY,
    parent_id INTEGER NOT NULL DEFAULT 0,
    name      TEXT NOT NULL DEFAULT ''
);
CREATE TABLE door (
    door_id   INTEGER PRIMARY KEY,
    group_id  INTEGER NOT NULL DEFAULT 0,
    name      TEXT NOT NULL DEFAULT '',
    reader1   INTEGER NOT NULL DEFAULT 0,
    reader2   INTEGER NOT NULL DEFAULT 0
);

-- Every change of the server's copy of a reader's network settings, kept
-- when the copy is written: the settings, when (UTC seconds), by whom and
-- from where. The copies that stand already start the history.
CREATE TABLE reader_network_history (
    history_id   INTEGER PRIMARY KEY AUTOINCREMENT,
    device_id    INTEGER NOT NULL,
    change_time  INTEGER NOT NULL,
    data         BLOB NOT NULL,
    changed_by   TEXT NOT NULL DEFAULT '',
    changed_from TEXT NOT NULL DEFAULT ''
);
CREATE INDEX reader_network_history_device ON reader_network_history(device_id, history_id);
INSERT INTO reader_network_history(device_id, change_time, data, changed_by, changed_from)
    SELECT device_id, CAST(strftime('%s', 'now') AS INTEGER), data, changed_by, changed_from FROM reader_network_info;
CREATE TRIGGER reader_network_info_inserted AFTER INSERT ON reader_network_info BEGIN
    INSERT INTO reader_network_history(device_id, change_time, data, changed_by, changed_from)
        VALUES (NEW.device_id, CAST(strftime('%s', 'now') AS INTEGER), NEW.data, NEW.changed_by, NEW.changed_from);
END;
CREATE TRIGGER reader_network_info_updated AFTER UPDATE ON reader_network_info BEGIN
    INSERT INTO reader_network_history(device_id, change_time, data, changed_by, changed_from)
        VALUES (NEW.device_id, CAST(strftime('%s', 'now') AS INTEGER), NEW.data, NEW.changed_by, NEW.changed_from);
END;
CREATE TRIGGER reader_network_info_deleted AFTER DELETE ON reader_network_info BEGIN
    DELETE FROM reader_network_history WHERE device_id = OLD.device_id;
END;
