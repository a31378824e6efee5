-- A user's Tarvo face records (at most 5), each with its per-face value.
CREATE TABLE user_face (
    user_index INTEGER NOT NULL REFERENCES user_info(user_index) ON DELETE CASCADE,
    face_no    INTEGER NOT NULL CHECK (face_no BETWEEN 1 AND 5),
    record     BLOB NOT NULL,
    face_value INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_index, face_no)
);

-- A user's Vimra faces (at most 5): up to 25 templates of at most 2000 bytes
-- and one still-cut image of at most 8192 bytes each. A stored length outside
-- those bounds marks the user's face data as damaged.
CREATE TABLE user_face_template (
    user_index  INTEGER NOT NULL REFERENCES user_info(user_index) ON DELETE CASCADE,
    face_no     INTEGER NOT NULL CHECK (face_no BETWEEN 1 AND 5),
    template_no INTEGER NOT NULL CHECK (template_no BETWEEN 1 AND 25),
    template    BLOB NOT NULL,
    value       INTEGER NOT NULL DEFAULT 0,
    encrypted   INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_index, face_no, template_no)
);
CREATE TABLE user_face_stillcut (
    user_index INTEGER NOT NULL REFERENCES user_info(user_index) ON DELETE CASCADE,
    face_no    INTEGER NOT NULL CHECK (face_no BETWEEN 1 AND 5),
    image      BLOB NOT NULL,
    PRIMARY KEY (user_index, face_no)
);

-- What a simulated reader keeps of each of its users besides the ID: the
-- user's header as the reader gives it back, the fingerprint templates, the
-- Tarvo face records and the Vimra face data, as they were sent, and the
-- Vimra faces its header counts. NULL for a user put there by other means
-- (only its ID is known).
ALTER TABLE sim_reader_user ADD COLUMN header BLOB;
ALTER TABLE sim_reader_user ADD COLUMN templates BLOB;
ALTER TABLE sim_reader_user ADD COLUMN faces BLOB;
ALTER TABLE sim_reader_user ADD COLUMN face_data BLOB;
ALTER TABLE sim_reader_user ADD COLUMN vimra_faces INTEGER NOT NULL DEFAULT 0;
-- A Vimra's faces are summed at every write: from the index alone.
CREATE INDEX sim_reader_user_faces ON sim_reader_user(device_id, vimra_faces);
