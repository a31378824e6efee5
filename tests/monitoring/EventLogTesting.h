#pragma once

// What the event-log tests share: an entry as a reader's upload carries it,
// and a statement run straight on the store (doors, reader logs, photos).

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "app/records/LogDataInfo.h"
#include "platform/managers/store/Store.h"

namespace ostrel::test::eventlog {

inline LogDataInfo Entry(uint32_t device, int32_t time, uint16_t code, uint32_t user = 0, int32_t imageFlag = 0)
{
    LogDataInfo entry{};
    entry.nTime = time;
    entry.nEventCode = code;
    entry.nUserID = user;
    entry.nDeviceID = device;
    entry.nImageFlag = imageFlag;
    return entry;
}

inline void Exec(const std::string& sql)
{
    ASSERT_EQ(ostrel::store::WithDb([&](SQLite::Database& db) {
                  db.exec(sql);
                  return 0;
              }),
              0)
        << sql;
}

} // namespace ostrel::test::eventlog
