#pragma once

// Lift groups, lifts, floors, lift readers and floor rights put into the open
// store as the server would hold them (no window creates groups or floors).

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/managers/store/Store.h"

namespace ostrel::test {

// Runs one statement with integer and text parameters in order.
template <class... Values>
void SeedRow(const char* sql, const Values&... values)
{
    int rc = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement statement(db, sql);
        int index = 0;
        (statement.bind(++index, values), ...);
        return statement.exec() == 1 ? 0 : -1;
    });
    ASSERT_EQ(rc, 0) << sql;
}

inline void SeedLiftGroup(int64_t id, const std::string& name)
{
    SeedRow("INSERT INTO lift_group(group_id, name) VALUES (?, ?)", id, name);
}

inline void SeedLift(int64_t id, const std::string& name, int64_t group, int64_t device)
{
    SeedRow("INSERT INTO lift(lift_id, name, group_id, device_id) VALUES (?, ?, ?, ?)", id, name, group, device);
}

inline void SeedLiftReader(int64_t lift, int64_t device)
{
    SeedRow("INSERT INTO lift_reader(lift_id, device_id) VALUES (?, ?)", lift, device);
}

inline void SeedLiftFloor(int64_t id, int64_t lift, const std::string& name, int64_t board, int64_t relay)
{
    SeedRow("INSERT INTO lift_floor(floor_id, lift_id, name, board, relay) VALUES (?, ?, ?, ?, ?)", id, lift, name,
            board, relay);
}

inline void SeedLiftRight(int64_t floor, int64_t user)
{
    SeedRow("INSERT INTO lift_user(floor_id, user_index, position) VALUES (?, ?,"
            " (SELECT coalesce(max(position), 0) + 1 FROM lift_user WHERE floor_id = ?))",
            floor, user, floor);
}

} // namespace ostrel::test
