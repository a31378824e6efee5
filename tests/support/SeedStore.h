/*
 * Writes rows straight into the open store: each helper runs its SQL in a lambda handed to
 * store::WithDb and asserts that the result is 0. The single-row helpers give 0 only when their
 * statement changed exactly one row; zones and doors run several statements and give 0 at the end.
 * ASSERT_EQ in a void helper returns from that helper alone, so a test goes on after a failure
 * unless it checks HasFatalFailure.
 */
#pragma once

// Puts departments, users, devices, zones and doors into the open store, as the
// server would hold them, for tests that read them back through the libraries.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::test {

inline void SeedDepartment(uint32_t id, uint32_t parent, const std::string& name)
{
    int rc = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO department(department_id, parent_id, name) VALUES (?, ?, ?)");
        // SQLite's integers are signed and 64 bits wide, so the widened ID 4294967295 is bound as
        // that number and not as -1. The other helpers bind their IDs the same way.
        insert.bind(1, static_cast<int64_t>(id));
        insert.bind(2, static_cast<int64_t>(parent));
        insert.bind(3, name);
        return insert.exec() == 1 ? 0 : -1;
    });
    ASSERT_EQ(rc, 0) << name;
}

inline void SeedUser(uint32_t index, const std::string& userId, const std::string& name, uint32_t department)
{
    int rc = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO user_info(user_index, user_id, name, department_id) VALUES (?, ?, ?, ?)");
        // The index is bound as a number but the user ID as text, so an ID such as "0042" is
        // passed with its leading zeros.
        insert.bind(1, static_cast<int64_t>(index));
        insert.bind(2, userId);
        insert.bind(3, name);
        insert.bind(4, static_cast<int64_t>(department));
        return insert.exec() == 1 ? 0 : -1;
    });
    ASSERT_EQ(rc, 0) << name;
}

// A registered reader; `parent` 0 for a top-level device.
inline void SeedDevice(uint32_t id, uint32_t model, const std::string& name, uint32_t parent = 0, bool direct = false,
                       const std::string& modelText = "")
{
    // The reader has to be added first, since the UPDATE below only fills in columns of a row that
    // exists. If AddReader does not give 0, the helper ends here.
    ASSERT_EQ(sim::AddReader(id, model, name, "", true), 0);
    int rc = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE device SET parent_id = ?, direct = ?, model_text = ? WHERE device_id = ?");
        update.bind(1, static_cast<int64_t>(parent));
        update.bind(2, direct ? 1 : 0);
        update.bind(3, modelText);
        update.bind(4, static_cast<int64_t>(id));
        return update.exec() == 1 ? 0 : -1;
    });
    ASSERT_EQ(rc, 0) << name;
}

inline void SeedZone(uint32_t id, const std::string& name, std::initializer_list<uint32_t> readers = {})
{
    int rc = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement zone(db, "INSERT INTO zone(zone_id, name) VALUES (?, ?)");
        zone.bind(1, static_cast<int64_t>(id));
        zone.bind(2, name);
        zone.exec();
        // With no readers the zone is left without members; zone 3 with readers {10, 11} gets the
        // rows (3, 10) and (3, 11).
        for (uint32_t reader : readers) {
            SQLite::Statement member(db, "INSERT INTO zone_reader(zone_id, device_id) VALUES (?, ?)");
            member.bind(1, static_cast<int64_t>(id));
            member.bind(2, static_cast<int64_t>(reader));
            member.exec();
        }
        return 0;
    });
    ASSERT_EQ(rc, 0) << name;
}

// A door group or a door of SeedDoors: a door's readers are device IDs (0: none).
struct DoorGroupSeed {
    uint32_t id;
    uint32_t parent;
    std::string name;
};
struct DoorSeed {
    uint32_t id;
    uint32_t group;
    std::string name;
    uint32_t reader1;
    // May be left out of an initialiser: {1, 1, "Front", 10} is a door with one reader.
    uint32_t reader2 = 0;
};

// Makes these the store's door groups and doors, in place of those it holds
// (a fresh store's own two doors and group included).
inline void SeedDoors(const std::vector<DoorGroupSeed>& groups, const std::vector<DoorSeed>& doors)
{
    int rc = store::WithDb([&](SQLite::Database& db) {
        // Doors are deleted before the groups they name, and groups are inserted before doors, so
        // no old door row is left naming a deleted group. Two empty lists leave the store with
        // neither.
        db.exec("DELETE FROM door; DELETE FROM door_group");
        for (const DoorGroupSeed& group : groups) {
            SQLite::Statement insert(db, "INSERT INTO door_group(group_id, parent_id, name) VALUES (?, ?, ?)");
            insert.bind(1, static_cast<int64_t>(group.id));
            insert.bind(2, static_cast<int64_t>(group.parent));
            insert.bind(3, group.name);
            insert.exec();
        }
        for (const DoorSeed& door : doors) {
            SQLite::Statement insert(db, "INSERT INTO door(door_id, group_id, name, reader1, reader2)"
                                         " VALUES (?, ?, ?, ?, ?)");
            insert.bind(1, static_cast<int64_t>(door.id));
            insert.bind(2, static_cast<int64_t>(door.group));
            insert.bind(3, door.name);
            insert.bind(4, static_cast<int64_t>(door.reader1));
            insert.bind(5, static_cast<int64_t>(door.reader2));
            insert.exec();
        }
        return 0;
    });
    ASSERT_EQ(rc, 0);
}

// A named row of one of the simple lists (access_group, timezone, holiday_set).
inline void SeedNamed(const char* table, uint32_t id, const std::string& name)
{
    // A table name cannot be a bound parameter, and the ID column differs from table to table, so
    // each statement is written out whole. Any name other than the first two selects holiday_set.
    std::string sql;
    if (std::string(table) == "access_group")
        sql = "INSERT INTO access_group(group_id, name) VALUES (?, ?)";
    else if (std::string(table) == "timezone")
        sql = "INSERT INTO timezone(timezone_id, name) VALUES (?, ?)";
    else
        sql = "INSERT INTO holiday_set(holiday_id, name) VALUES (?, ?)";
    int rc = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement insert(db, sql);
        insert.bind(1, static_cast<int64_t>(id));
        insert.bind(2, name);
        return insert.exec() == 1 ? 0 : -1;
    });
    ASSERT_EQ(rc, 0) << name;
}

// An output signal pattern of the alarm signal list.
inline void SeedAlarmSignal(const std::string& name, int64_t delay, int64_t count, int64_t on, int64_t off)
{
    // The insert names no ID column, so a test that needs the row's ID has to read it back.
    int rc = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO alarm_wave(name, delay, count, on_time, off_time)"
                                     " VALUES (?, ?, ?, ?, ?)");
        insert.bind(1, name);
        insert.bind(2, delay);
        insert.bind(3, count);
        insert.bind(4, on);
        insert.bind(5, off);
        return insert.exec() == 1 ? 0 : -1;
    });
    ASSERT_EQ(rc, 0) << name;
}

} // namespace ostrel::test
