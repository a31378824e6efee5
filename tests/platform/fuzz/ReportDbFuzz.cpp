// Fuzz target: the report database's connection text and its one-statement
// check, over any bytes. Every path comes back from its connection string;
// statements are only prepared, never run.

#include <cstdint>
#include <string>

#include <sqlite3.h>

#include "platform/reportdb/LocalDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static sqlite3* db = [] {
        sqlite3* memory = nullptr;
        sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(memory, "CREATE TABLE tb_report (sDateTime TEXT, sUserID INTEGER, sName TEXT)", nullptr,
                     nullptr, nullptr);
        return memory;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CLocalDatabase::DataSourceOf(text);
    if (CLocalDatabase::DataSourceOf(CLocalDatabase::ConnectionString(text)) != text)
        __builtin_trap();
    std::string error;
    sqlite3_stmt* statement = CLocalDatabase::PrepareOne(db, text, error);
    if (!statement == error.empty())
        __builtin_trap();
    sqlite3_finalize(statement);
    return 0;
}
