#pragma once

#include <cstddef>

namespace ostrel::store {

struct Migration {
    const char* name; // file name without extension; applied in name order
    const char* sql;
};

extern const Migration kMigrations[];
extern const size_t kMigrationCount;

} // namespace ostrel::store
