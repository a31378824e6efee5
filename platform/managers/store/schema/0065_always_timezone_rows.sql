-- The built-in timezone 254 "Always" allows access at every minute: each of
-- its nine rows holds the single term 00:00 to 24:00 (the holiday rows name
-- no holiday set), so it reads, shows and goes to the readers as such.
INSERT OR REPLACE INTO timecode(timezone_id, row_index, holiday_id, terms)
SELECT 254, row_index, CASE WHEN row_index >= 7 THEN -1 ELSE 0 END,
       X'00000000A00500000000000000000000000000000000000000000000000000000000000000000000'
FROM (SELECT 0 AS row_index UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4
      UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8);
