-- The card lying on a simulated reader's field: its kind (1 Mifare, 2 iCLASS,
-- 3 EM 4100, 4 HID Prox), its card value (the serial number) and its custom
-- value (iCLASS: the second number), and what a template card holds: the
-- header as last written (NULL for a blank card), the template size it was
-- written with and the templates one after another.
CREATE TABLE sim_reader_card (
    device_id     INTEGER PRIMARY KEY REFERENCES device(device_id) ON DELETE CASCADE,
    kind          INTEGER NOT NULL,
    card_value    INTEGER NOT NULL,
    custom_value  INTEGER NOT NULL DEFAULT 0,
    header        BLOB,
    template_size INTEGER NOT NULL DEFAULT 0,
    templates     BLOB NOT NULL DEFAULT x''
);

-- Who holds a card: looked up by its two texts.
CREATE INDEX user_card_number ON user_card(card_id, custom_id);
