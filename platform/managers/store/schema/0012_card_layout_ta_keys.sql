-- Smart-card layouts, one per card kind (1 Mifare, 2 iCLASS).
CREATE TABLE card_layout (
    kind           INTEGER PRIMARY KEY,
    cis_block      INTEGER NOT NULL,
    template_count INTEGER NOT NULL,
    template_size  INTEGER NOT NULL,
    start_block1   INTEGER NOT NULL,
    start_block2   INTEGER NOT NULL,
    start_block3   INTEGER NOT NULL,
    start_block4   INTEGER NOT NULL
);

-- The readers' T&A event keys: one row per reader and key.
CREATE TABLE ta_event_config (
    device_id     INTEGER NOT NULL REFERENCES device(device_id) ON DELETE CASCADE,
    key_code      INTEGER NOT NULL,
    use_relay     INTEGER NOT NULL DEFAULT 0,
    fixed_event   INTEGER NOT NULL DEFAULT 0,
    manual_fix    INTEGER NOT NULL DEFAULT 0,
    schedule      INTEGER NOT NULL DEFAULT 253,
    caption       BLOB NOT NULL,
    event_type    INTEGER NOT NULL DEFAULT 0,
    regard_normal INTEGER NOT NULL DEFAULT 0,
    only_result   INTEGER NOT NULL DEFAULT 0,
    add_work_time INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (device_id, key_code)
);
