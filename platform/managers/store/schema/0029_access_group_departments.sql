-- The departments an access group is given to: every user of such a
-- department belongs to the group.
CREATE TABLE access_group_department (
    group_id      INTEGER NOT NULL REFERENCES access_group(group_id) ON DELETE CASCADE,
    department_id INTEGER NOT NULL REFERENCES department(department_id) ON DELETE CASCADE,
    PRIMARY KEY (group_id, department_id)
);
