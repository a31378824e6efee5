-- Who last changed the server's copy of a reader's network settings: the
-- administrator of the session and the address the server saw the console at.
ALTER TABLE reader_network_info ADD COLUMN changed_by TEXT NOT NULL DEFAULT '';
ALTER TABLE reader_network_info ADD COLUMN changed_from TEXT NOT NULL DEFAULT '';
