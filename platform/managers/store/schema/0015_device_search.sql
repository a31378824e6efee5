-- Where a simulated reader sits besides its address: on the RS485 line behind
-- a host reader (line_host), and, for a Zelk I/O module or a MorvIO lift
-- board, the slot it answers a search with as its number.
CREATE TABLE sim_reader_link (
    device_id INTEGER PRIMARY KEY REFERENCES device(device_id) ON DELETE CASCADE,
    line_host INTEGER NOT NULL DEFAULT 0,
    slot      INTEGER NOT NULL DEFAULT -1
);

-- The server's copy of each registered reader's network settings, as the
-- registration wrote them (the record's own bytes).
CREATE TABLE reader_network_info (
    device_id INTEGER PRIMARY KEY REFERENCES device(device_id) ON DELETE CASCADE,
    data      BLOB NOT NULL
);

-- A fresh installation finds a few readers on its network, not registered
-- yet, so that a newcomer can search, register and try them at once. Their
-- IDs carry the devices' marker bits (0x30000000) in the high byte.
INSERT INTO device(device_id, name, model, conn_type, model_text, ip_address, registered) VALUES
    (805307369, '', 0, 1, 'KVO-M', '192.168.1.101', 0),   -- 1001 Kavio
    (805307370, '', 1, 1, 'ORVX-MR', '192.168.1.102', 0), -- 1002 Orvex
    (805307371, '', 3, 1, 'WNL-R', '192.168.1.103', 0),   -- 1003 Wenlo
    (805307372, '', 4, 1, 'TRV-M', '192.168.1.104', 0),   -- 1004 Tarvo
    (805307373, '', 6, 16, 'LNT-M', '', 0),               -- 1005 Lunet on USB
    (805307469, '', 8, 4, 'ZIO', '', 0);                  -- Zelk I/O module in slot 1 behind the Kavio
INSERT INTO sim_reader_state(device_id)
    SELECT device_id FROM device WHERE device_id BETWEEN 805307369 AND 805307469;
INSERT INTO sim_reader_link(device_id, line_host, slot) VALUES (805307469, 805307369, 1);
