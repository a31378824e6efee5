-- A fresh installation has two doors over its simulated readers, one of them
-- in a door group, so that the Monitoring tree has doors to watch once the
-- readers are registered: "Front Door" (the Kavio in, the Wenlo out) in
-- "Main Building", and "Server Room" (the Tarvo) on its own.
INSERT OR IGNORE INTO door_group(group_id, parent_id, name) VALUES (1, 0, 'Main Building');
INSERT OR IGNORE INTO door(door_id, group_id, name, reader1, reader2) VALUES
    (1, 1, 'Front Door', 805307369, 805307371),
    (2, 0, 'Server Room', 805307372, 0);
