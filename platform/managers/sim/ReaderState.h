#pragma once

// What the simulated readers' own code shares about a reader's state in the
// store, inside a unit of work that already holds the database.

#include <cstdint>

#include <SQLiteCpp/SQLiteCpp.h>

namespace ostrel::sim {

// 0 when the reader exists and is connected, else the code of why not
// (-401 "Cannot find device", -201 "Cannot connect to the socket").
int ReaderReachable(SQLite::Database& db, uint32_t deviceId);

} // namespace ostrel::sim
