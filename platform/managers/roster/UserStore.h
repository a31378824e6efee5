#pragma once

// Lookups on the store that several of the user library's operations make.

#include <SQLiteCpp/SQLiteCpp.h>

namespace ostrel::roster {

inline bool UserExists(SQLite::Database& db, int nUserIdn)
{
    SQLite::Statement query(db, "SELECT 1 FROM user_info WHERE user_index = ?");
    query.bind(1, nUserIdn);
    return query.executeStep();
}

} // namespace ostrel::roster
