#pragma once

// Lookups on the store that several of the user library's operations make.

#include <cstddef>
#include <string_view>

#include <SQLiteCpp/SQLiteCpp.h>

namespace ostrel::roster {

// A text column of the current row as the store holds it, without a copy
// (what Column::getString would give); valid until the statement moves on.
inline std::string_view ColumnText(const SQLite::Column& column)
{
    const auto* data = static_cast<const char*>(column.getBlob());
    const auto bytes = static_cast<size_t>(column.getBytes());
    return data ? std::string_view(data, bytes) : std::string_view();
}

inline bool UserExists(SQLite::Database& db, int nUserIdn)
{
    SQLite::Statement query(db, "SELECT 1 FROM user_info WHERE user_index = ?");
    query.bind(1, nUserIdn);
    return query.executeStep();
}

} // namespace ostrel::roster
