// The server's event log over a fresh store: entries stored as a reader
// upload sends them, and read back by user and period.

#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/VigilOps.h"
#include "tests/support/ManagerLibraries.h"

using namespace ostrel::test;

namespace {

// Fields not passed in stay zero, among them nIndex, which the first test expects to be above zero
// once an entry has been stored and read back.
LogDataInfo Entry(int32_t time, uint16_t code, uint32_t userId, uint32_t deviceId, int32_t image = 0)
{
    LogDataInfo entry{};
    entry.nTime = time;
    entry.nEventCode = code;
    entry.nUserID = userId;
    entry.nDeviceID = deviceId;
    entry.nImageFlag = image;
    return entry;
}

struct EventLog : ManagerLibraries {
    // Sends all entries as one batch and hands back the library's own result: the number stored,
    // or a negative error code.
    int Upload(std::initializer_list<LogDataInfo> entries)
    {
        CObLinkedList batch;
        for (const LogDataInfo& entry : entries)
            AddRecordCopy(batch, entry);
        return OSTREL_CALL(Vigil, InsertLogDataInfo, &batch);
    }
    std::vector<LogDataInfo> Events(uint32_t userId, int from, int to)
    {
        // Emptied first so that rows of an earlier call do not mix in. The entries are then copied
        // into the vector, which therefore outlives the next clearing of the list.
        list.RemoveAll();
        const int count = OSTREL_CALL(Roster, SelectUserEventInfo, userId, from, to, &list);
        std::vector<LogDataInfo> events;
        for (const LogDataInfo* entry : list.Items<LogDataInfo>())
            events.push_back(*entry);
        EXPECT_EQ(count, static_cast<int>(events.size()));
        return events;
    }
};

} // namespace

TEST_F(EventLog, AUsersEventsOfAPeriodComeBackOldestFirstWithBothBoundsIncluded)
{
    // Uploaded out of order, as two readers' batches would come.
    ASSERT_EQ(Upload({Entry(2000, 55, 4001, 0x01000201, 1), Entry(999, 39, 4001, 500), Entry(1000, 40, 4001, 500)}), 3);
    ASSERT_EQ(Upload({Entry(1500, 55, 4002, 500), Entry(2001, 55, 4001, 500), Entry(1500, 210, 4001, 501)}), 3);
    // 4294967295 is the largest unsigned 32-bit value and would turn into -1 if it were handled as
    // signed anywhere on the way.
    ASSERT_EQ(Upload({Entry(1700, 47, 4294967295u, 500)}), 1);

    // Times 999 and 2001 lie just outside the bounds, and one entry at 1500 belongs to user 4002.
    // That leaves 1000, 1500 and 2000, which were uploaded in the order 2000, 1000, 1500.
    const std::vector<LogDataInfo> events = Events(4001, 1000, 2000);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].nTime, 1000);
    EXPECT_EQ(events[0].nEventCode, 40);
    EXPECT_EQ(events[1].nTime, 1500);
    EXPECT_EQ(events[1].nDeviceID, 501u);
    EXPECT_EQ(events[2].nTime, 2000);
    EXPECT_EQ(events[2].nDeviceID, 0x01000201u);
    EXPECT_EQ(events[2].nImageFlag, 1);
    EXPECT_EQ(events[2].nUserID, 4001u);
    EXPECT_GT(events[2].nIndex, 0);
    // The highest user ID is a user like any other.
    ASSERT_EQ(Events(4294967295u, 0, 5000).size(), 1u);
    EXPECT_TRUE(Events(4003, 0, 5000).empty());
}

TEST_F(EventLog, AFailedUploadStoresNothingAndAFailedReadAddsNothing)
{
    // The armed failure is used up by one call: the upload further down succeeds without anything
    // being reset.
    ostrel::sim::FailNext("InsertLogDataInfo", -502);
    EXPECT_EQ(Upload({Entry(1000, 55, 4001, 500)}), -502);
    EXPECT_TRUE(Events(4001, 0, 5000).empty());

    ASSERT_EQ(Upload({Entry(1000, 55, 4001, 500)}), 1);
    ostrel::sim::FailNext("SelectUserEventInfo", -502);
    list.RemoveAll();
    // Called directly and not through Events(), whose check of the count against the list size
    // would fail on -502.
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserEventInfo, 4001u, 0, 5000, &list), -502);
    EXPECT_EQ(list.GetCount(), 0);
}
