// The audit trail read back by period and filters, and the saved-log blocks of
// the readers, over the real monitoring library and a fresh store.

#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/records/RecordText.h"
#include "app/records/ops/VigilOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/LocalZone.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;

namespace {

// The UTC instant of a local wall-clock time.
int64_t UtcOf(int32_t wall)
{
    // The wall value counts seconds as if the local clock showed UTC. gmtime_r splits it into
    // calendar fields and mktime reads these as local time. Nine hours east, midnight of 1 May
    // becomes 15:00 UTC of 30 April, 32400 seconds less.
    std::time_t t = wall;
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Lets mktime work out whether daylight saving applies; the zero left by gmtime_r would claim
    // that it does not.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Log writes an entry through the library and then moves its time; Select reads entries back as
// short strings that a test can compare with a literal list.
class AccessLogLibrary : public ManagerLibraries {
protected:
    // An audit entry stamped at a local wall-clock time.
    void Log(int category, const char* admin, const char* address, const char* action, int32_t wall,
             const char* userId = "", const char* userName = "")
    {
        AccessLogInfo entry{};
        CopyRecordText(entry.szAdminID, admin);
        CopyRecordText(entry.szAddress, address);
        CopyRecordText(entry.szAction, action);
        // The name goes to offset 4 and the ID to offset 264 of the user block, without their
        // terminators; the zeroed record supplies those.
        std::memcpy(entry.abUserInfo + 4, userName, std::strlen(userName));
        std::memcpy(entry.abUserInfo + 264, userId, std::strlen(userId));
        ASSERT_EQ(OSTREL_CALL(Vigil, UpdateAccessLogList, &entry, category), 0);
        ostrel::store::WithDb([&](SQLite::Database& db) {
            // last_insert_rowid() belongs to a connection, so this update has to follow the
            // library's insert directly and on the same connection.
            SQLite::Statement stamp(db, "UPDATE access_log SET logged_at = ? WHERE log_id = last_insert_rowid()");
            stamp.bind(1, UtcOf(wall));
            return stamp.exec();
        });
    }
    std::vector<std::string> Select(AccessLogQuery query)
    {
        // The list is shared by all calls in a test, so rows of an earlier query have to go first
        // or they would be counted again.
        list.RemoveAll();
        const int count = OSTREL_CALL(Vigil, SelectAccessLogList, &query, &list);
        std::vector<std::string> rows;
        // Each row reads admin/action@seconds since local midnight of 1 May 2016. The clerk's
        // logout at 12:00 becomes "clerk/logout@43200".
        for (const AccessLogInfo* entry : list.Items<AccessLogInfo>())
            rows.push_back(std::string(entry->szAdminID) + "/" + entry->szAction + "@" +
                           std::to_string(static_cast<int32_t>(entry->nReserved) - Wall(2016, 5, 1)));
        EXPECT_EQ(count, static_cast<int>(rows.size()));
        return rows;
    }
    static AccessLogQuery Day(int category)
    {
        AccessLogQuery query{};
        query.nCategory = category;
        // Both ends are local wall-clock times and belong to the period, so the day runs from
        // second 0 to second 86399.
        query.nFrom = Wall(2016, 5, 1);
        query.nTo = Wall(2016, 5, 1, 23, 59, 59);
        query.nFunction = ACCESS_LOG_ALL;
        return query;
    }
};

TEST_F(AccessLogLibrary, PeriodTakesBothEndsOfTheDayInLocalTimeAndTheFiltersNarrowIt)
{
    // Nine hours east of UTC: a day of local time is not a day of UTC.
    LocalZone zone("KST-9");
    // This entry and the last one lie one second outside the day on either side; the entries at
    // 00:00:00 and 23:59:59 lie exactly on its ends.
    Log('A', "root", "10.0.0.1", "login", Wall(2016, 4, 30, 23, 59, 59));
    Log('A', "root", "10.0.0.1", "login", Wall(2016, 5, 1));
    Log('A', "clerk", "10.0.0.2", "logout", Wall(2016, 5, 1, 12));
    Log('U', "root", "10.0.0.1", "insert", Wall(2016, 5, 1, 13), "4001", "Ann Berg");
    Log('U', "root", "10.0.0.1", "modify", Wall(2016, 5, 1, 14), "4002", "Bo Lind");
    Log('A', "root", "10.0.0.1", "logout", Wall(2016, 5, 1, 23, 59, 59));
    Log('A', "root", "10.0.0.1", "login", Wall(2016, 5, 2));

    // A day taken in UTC would start at 09:00 local time and lose the login at second 0. The two
    // 'U' entries stay out because of their category.
    EXPECT_EQ(Select(Day('A')), (std::vector<std::string>{"root/login@0", "clerk/logout@43200", "root/logout@86399"}));

    struct Case {
        const char* name;
        void (*narrow)(AccessLogQuery&);
        std::vector<std::string> rows;
    };
    // Each case sets one filter on a new query for the day. A function code that matches nothing
    // gives an empty list, not the unfiltered one.
    const Case cases[] = {
        {"admin", [](AccessLogQuery& q) { CopyRecordText(q.szAdminID, "clerk"); }, {"clerk/logout@43200"}},
        {"address", [](AccessLogQuery& q) { CopyRecordText(q.szAdminIP, "10.0.0.1"); },
         {"root/login@0", "root/logout@86399"}},
        {"function", [](AccessLogQuery& q) { q.nFunction = ACCESS_LOG_LOGOUT; },
         {"clerk/logout@43200", "root/logout@86399"}},
        {"unknown function", [](AccessLogQuery& q) { q.nFunction = 9; }, {}},
    };
    for (const Case& c : cases) {
        AccessLogQuery query = Day('A');
        c.narrow(query);
        EXPECT_EQ(Select(query), c.rows) << c.name;
    }

    AccessLogQuery users = Day('U');
    // 13:00 is 46800 seconds and 14:00 is 50400.
    EXPECT_EQ(Select(users), (std::vector<std::string>{"root/insert@46800", "root/modify@50400"}));
    CopyRecordText(users.szUserID, "4002");
    EXPECT_EQ(Select(users), std::vector<std::string>{"root/modify@50400"});
    // Starts again from the plain day, so that the user ID 4002 does not stay set beside the name
    // of user 4001.
    users = Day('U');
    CopyRecordText(users.szUserName, "Ann Berg");
    EXPECT_EQ(Select(users), std::vector<std::string>{"root/insert@46800"});
}

TEST_F(AccessLogLibrary, SavedLogBlocksComeAsTheReaderKeepsThemAndAMissingKindIsNotFound)
{
    ASSERT_EQ(ostrel::sim::AddReader(700, MODEL_KAVIO, "700", "10.0.0.70", true), 0);
    ASSERT_EQ(ostrel::sim::SetConnected(700, true), 0);
    // The length is given because the block has a zero as its second byte; without it the string
    // would end after one byte. Three bytes and "saved" make 8.
    const std::string block("\x01\x00\x02saved", 8);
    ASSERT_EQ(ostrel::sim::WriteSection(700, ostrel::sim::SavedLogSection(0), block), 0);
    const std::string huge(kSavedLogBufferSize + 5, 'x');
    ASSERT_EQ(ostrel::sim::WriteSection(700, ostrel::sim::SavedLogSection(3), huge), 0);

    DeviceListItem device{};
    device.nDeviceID = 700;
    device.nModel = MODEL_KAVIO;
    // The 16 bytes past the buffer size are filled with 0xEE, so a write beyond the limit shows.
    std::vector<uint8_t> buffer(kSavedLogBufferSize + 16, 0xEE);
    int32_t length = -1;
    ASSERT_EQ(OSTREL_CALL(Vigil, GetSaveLogFromDevice, &device, 0, &length, buffer.data()), 0);
    ASSERT_EQ(length, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 8), block);
    // Kind 1 is valid but was not written to this reader, which gives -306; kind 4 is refused as a
    // kind and gives -307.
    EXPECT_EQ(OSTREL_CALL(Vigil, GetSaveLogFromDevice, &device, 1, &length, buffer.data()), -306);
    EXPECT_EQ(OSTREL_CALL(Vigil, GetSaveLogFromDevice, &device, 4, &length, buffer.data()), -307);

    // A block beyond the buffer fills the buffer and reports its whole length.
    ASSERT_EQ(OSTREL_CALL(Vigil, GetSaveLogFromDevice, &device, 3, &length, buffer.data()), 0);
    // The reported length can exceed what was copied, so a caller has to limit it to
    // kSavedLogBufferSize before reading the buffer.
    EXPECT_EQ(length, kSavedLogBufferSize + 5);
    EXPECT_EQ(buffer[kSavedLogBufferSize - 1], 'x');
    EXPECT_EQ(buffer[kSavedLogBufferSize], 0xEE);

    ASSERT_EQ(ostrel::sim::SetConnected(700, false), 0);
    // Kind 0 was read with success above, so the -201 comes from the lost connection alone.
    EXPECT_EQ(OSTREL_CALL(Vigil, GetSaveLogFromDevice, &device, 0, &length, buffer.data()), -201);
}

} // namespace
