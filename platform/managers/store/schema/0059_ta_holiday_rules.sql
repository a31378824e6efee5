-- What the holiday-rules editor keeps beyond 0056: a time category's colour in
-- the schedule bars (0x00BBGGRR) and a rule's description.
ALTER TABLE ta_time_category ADD COLUMN color INTEGER NOT NULL DEFAULT 16777215;
ALTER TABLE ta_holiday_rule ADD COLUMN description TEXT NOT NULL DEFAULT '';
UPDATE ta_time_category SET color = 13664320 WHERE category_id = 1;
UPDATE ta_time_category SET color = 3381759 WHERE category_id = 2;
