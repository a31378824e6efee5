// The access-control library's timezones, time codes and holiday sets over a
// fresh store, and their transfer to the simulated readers.

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "app/records/ops/WardenOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;

using ScheduleLibrary = ManagerLibraries;

namespace {

// The record starts zeroed, so its id and description stay empty; a test takes the id from what
// the insert call returns.
TimezoneBasicInfo Timezone(const char* name)
{
    TimezoneBasicInfo info{};
    CopyRecordText(info.szName, name);
    return info;
}

HolidayBasicInfo HolidaySet(const char* name)
{
    HolidayBasicInfo info{};
    CopyRecordText(info.szName, name);
    return info;
}

// Start and end are minutes of the day: 480 is 8:00, 1080 is 18:00 and 1440 the midnight that ends
// the day. The terms after the first stay 0 to 0, which means unused.
TimecodeInfo Row(int row, int holiday, int start, int end)
{
    TimecodeInfo info{};
    info.nRow = row;
    info.nHolidayID = holiday;
    info.terms[0] = {start, end};
    return info;
}

} // namespace

TEST_F(ScheduleLibrary, BuiltinTimezonesCannotBeChangedRenamedOrDeleted)
{
    // Both built-in ids go through the four calls that could alter a timezone, and -307 is the
    // refusal expected from each.
    for (int id : {253, 254}) {
        TimezoneBasicInfo info = Timezone("Mine");
        EXPECT_EQ(OSTREL_CALL(Warden, UpdateTimezoneBasicInfo, id, &info), -307) << id;
        EXPECT_EQ(OSTREL_CALL(Warden, UpdateTimezoneName, id, "Mine"), -307) << id;
        EXPECT_EQ(OSTREL_CALL(Warden, DeleteTimezoneInfo, id), -307) << id;
        // The row itself is valid, a whole day in row 0, so the refusal can come only from the
        // timezone id.
        CObLinkedList rows;
        AddRecordCopy(rows, Row(0, 0, 0, 1440));
        EXPECT_EQ(OSTREL_CALL(Warden, UpdateTimecodeInfo, id, &rows), -307) << id;
        TimezoneBasicInfo read{};
        ASSERT_EQ(OSTREL_CALL(Warden, SelectTimezoneBasicInfo, id, &read), 0);
        // Reading the name back shows that the refused update and rename left no "Mine" behind.
        EXPECT_STREQ(read.szName, id == 253 ? "No Time" : "Always");

        // "No Time" allows no minute; "Always" every minute of all nine rows.
        rows.RemoveAll();
        // The result is a row count and differs between the two ids, none for 253 and nine for
        // 254, so only an error is excluded here.
        ASSERT_GE(OSTREL_CALL(Warden, SelectTimecodeInfo, id, &rows), 0) << id;
        std::vector<std::tuple<int, int, int, int>> readRows; // row, holiday set, start and end of term 1
        for (const TimecodeInfo* row : rows.Items<TimecodeInfo>()) {
            readRows.emplace_back(row->nRow, row->nHolidayID, row->terms[0].nStart, row->terms[0].nEnd);
            EXPECT_EQ(row->terms[1].nEnd, 0) << "a single term";
        }
        // For 253 this stays empty. For 254 the rows before TIMECODE_HOLIDAY1 carry holiday 0 and
        // the rows from there on carry -1, as no holiday set is named.
        std::vector<std::tuple<int, int, int, int>> expected;
        if (id == 254)
            for (int row = 0; row < TIMECODE_ROW_COUNT; ++row)
                expected.emplace_back(row, row >= TIMECODE_HOLIDAY1 ? -1 : 0, 0, 1440);
        EXPECT_EQ(readRows, expected) << id;
    }
}

TEST_F(ScheduleLibrary, TimezoneRowsComeBackAsAppliedAndInvalidRowsAreRefused)
{
    TimezoneBasicInfo info = Timezone("Office");
    const int id = OSTREL_CALL(Warden, InsertTimezoneBasicInfo, &info);
    ASSERT_GT(id, 0);
    // 253 and 254 belong to the built-in timezones, so a new id has to stay below them.
    ASSERT_LT(id, 253) << "ids fit the readers' byte";
    CopyRecordText(info.szDescription, "Weekdays 8-18");
    ASSERT_EQ(OSTREL_CALL(Warden, UpdateTimezoneBasicInfo, id, &info), 0);

    // Two of the nine rows are applied and exactly two come back: the store keeps what it was
    // given and does not fill in the missing rows. The transfer to a reader does fill them in.
    CObLinkedList rows;
    AddRecordCopy(rows, Row(1, 0, 480, 1080));
    AddRecordCopy(rows, Row(7, 3, 0, 1440));
    ASSERT_EQ(OSTREL_CALL(Warden, UpdateTimecodeInfo, id, &rows), 0);
    ASSERT_EQ(OSTREL_CALL(Warden, SelectTimecodeInfo, id, &list), 2);
    // Taking the head as row 1 and the tail as row 7 relies on the rows coming back in row order.
    // Both pointers refer to items of the list, so they are not used after it is cleared further
    // down.
    const auto* monday = static_cast<const TimecodeInfo*>(list.GetHead()->pItem);
    const auto* holiday = static_cast<const TimecodeInfo*>(list.GetTail()->pItem);
    EXPECT_EQ(monday->nRow, 1);
    EXPECT_EQ(monday->terms[0].nStart, 480);
    EXPECT_EQ(monday->terms[0].nEnd, 1080);
    EXPECT_EQ(holiday->nHolidayID, 3);
    EXPECT_EQ(holiday->terms[0].nEnd, 1440);
    TimezoneBasicInfo read{};
    ASSERT_EQ(OSTREL_CALL(Warden, SelectTimezoneBasicInfo, id, &read), 0);
    EXPECT_STREQ(read.szDescription, "Weekdays 8-18");

    struct Bad {
        const char* what;
        std::vector<TimecodeInfo> rows;
    };
    // Each list breaks one rule: rows run from 0 to 8, a row may appear once, a term ends at
    // minute 1440 at the latest and starts at 0 at the earliest. 1441 is a single minute too far.
    const Bad bad[] = {
        {"row 9", {Row(9, 0, 0, 60)}},
        {"a row twice", {Row(2, 0, 0, 60), Row(2, 0, 60, 120)}},
        {"an end past 24:00", {Row(3, 0, 0, 1441)}},
        {"a negative start", {Row(3, 0, -10, 60)}},
    };
    for (const Bad& b : bad) {
        CObLinkedList wrong;
        for (const TimecodeInfo& row : b.rows)
            AddRecordCopy(wrong, row);
        EXPECT_EQ(OSTREL_CALL(Warden, UpdateTimecodeInfo, id, &wrong), -307) << b.what;
    }
    // The list still holds the two rows of the earlier read and is emptied before it is filled
    // again.
    list.RemoveAll();
    EXPECT_EQ(OSTREL_CALL(Warden, SelectTimecodeInfo, id, &list), 2) << "a refused list changes nothing";
    // An id that is not stored gives -306, which sets it apart from the -307 for refused data.
    EXPECT_EQ(OSTREL_CALL(Warden, SelectTimecodeInfo, 99, &list), -306);
}

TEST_F(ScheduleLibrary, HolidaySetRoundTripAndDeletionDisablesTheRowsThatNamedIt)
{
    HolidayBasicInfo info = HolidaySet("Public");
    const int id = OSTREL_CALL(Warden, InsertHolidayBasicInfo, &info);
    ASSERT_GT(id, 0);
    CObLinkedList dates;
    // Dates are seconds since 1970 at midnight UTC. The first is 1 January 2026 and the second 25
    // December 2025, so a library that sorted by date would swap them and fail the order check
    // below.
    AddRecordCopy(dates, HolidayDataInfo{1767225600, 1, 1});
    AddRecordCopy(dates, HolidayDataInfo{1766620800, 0, 3});
    ASSERT_EQ(OSTREL_CALL(Warden, UpdateHolidayDataInfo, id, &dates), 0);
    ASSERT_EQ(OSTREL_CALL(Warden, SelectHolidayDataInfo, id, &list), 2);
    const auto* first = static_cast<const HolidayDataInfo*>(list.GetHead()->pItem);
    const auto* second = static_cast<const HolidayDataInfo*>(list.GetTail()->pItem);
    EXPECT_EQ(first->nDate, 1767225600) << "the order applied stays";
    EXPECT_EQ(first->nEveryYear, 1);
    EXPECT_EQ(second->nDays, 3);

    // Applying a list replaces the whole set, so an empty list clears the dates while the set
    // itself stays.
    CObLinkedList empty;
    ASSERT_EQ(OSTREL_CALL(Warden, UpdateHolidayDataInfo, id, &empty), 0);
    list.RemoveAll();
    EXPECT_EQ(OSTREL_CALL(Warden, SelectHolidayDataInfo, id, &list), 0);

    CObLinkedList tooMany;
    // The inclusive bound builds one date more than the limit. The dates are a day apart, so the
    // refusal cannot be blamed on a repeated date.
    for (int i = 0; i <= kHolidayDateLimit; ++i)
        AddRecordCopy(tooMany, HolidayDataInfo{86400 * i, 0, 1});
    EXPECT_EQ(OSTREL_CALL(Warden, UpdateHolidayDataInfo, id, &tooMany), -307);

    TimezoneBasicInfo zone = Timezone("Office");
    const int zoneId = OSTREL_CALL(Warden, InsertTimezoneBasicInfo, &zone);
    CObLinkedList rows;
    // The row refers to the holiday set by the id the library gave it, which ties the timezone to
    // the set deleted next.
    AddRecordCopy(rows, Row(8, id, 0, 600));
    ASSERT_EQ(OSTREL_CALL(Warden, UpdateTimecodeInfo, zoneId, &rows), 0);
    ASSERT_EQ(OSTREL_CALL(Warden, DeleteHolidayInfo, id), 0);
    CObLinkedList read;
    // The row survives the deletion of its set: the count is still 1, and only the holiday id
    // turns to -1, the value of a disabled row.
    ASSERT_EQ(OSTREL_CALL(Warden, SelectTimecodeInfo, zoneId, &read), 1);
    EXPECT_EQ(static_cast<const TimecodeInfo*>(read.GetHead()->pItem)->nHolidayID, -1);
    EXPECT_EQ(OSTREL_CALL(Warden, DeleteHolidayInfo, id), -306);
}

TEST_F(ScheduleLibrary, LimitsOfTimezonesAndHolidaySets)
{
    // The two built-in timezones take two places of the limit, so this loop fills exactly the
    // rest. All of them share one name, which the library accepts.
    for (int i = 0; i < kTimezoneLimit - 2; ++i) {
        TimezoneBasicInfo info = Timezone("Zone");
        ASSERT_GT(OSTREL_CALL(Warden, InsertTimezoneBasicInfo, &info), 0) << i;
    }
    TimezoneBasicInfo one = Timezone("One more");
    EXPECT_EQ(OSTREL_CALL(Warden, InsertTimezoneBasicInfo, &one), -307);
    EXPECT_EQ(OSTREL_CALL(Warden, SelectTimezoneTreeList, &list), kTimezoneLimit) << "253 and 254 count";
    // No holiday set is built in, so here the full limit can be inserted before the next one is
    // refused.
    for (int i = 0; i < kHolidaySetLimit; ++i) {
        HolidayBasicInfo info = HolidaySet("Set");
        ASSERT_GT(OSTREL_CALL(Warden, InsertHolidayBasicInfo, &info), 0) << i;
    }
    HolidayBasicInfo set = HolidaySet("One more");
    EXPECT_EQ(OSTREL_CALL(Warden, InsertHolidayBasicInfo, &set), -307);
}

namespace {

// Guards the two vectors below, which Collect fills from a thread other than the test's.
std::mutex g_resultsMutex;
std::vector<std::pair<uint32_t, int>> g_results;
std::vector<bool> g_onCallerThread;
// Has to be set before a transfer starts, as Collect compares its own thread with it.
std::thread::id g_caller;

// Both vectors grow under one lock, so the same index in each belongs to the same report. The
// result is handed back unchanged.
int Collect(DeviceJobResult* result)
{
    std::lock_guard lock(g_resultsMutex);
    g_results.emplace_back(result->nDeviceID, result->nResult);
    g_onCallerThread.push_back(std::this_thread::get_id() == g_caller);
    return result->nResult;
}

} // namespace

TEST_F(ScheduleLibrary, TransferWritesEveryReaderAndReportsEachFromTheLibraryThread)
{
    // The three readers cover three outcomes: one succeeds, one is made to fail, and the RF reader
    // is refused.
    SeedDevice(510, MODEL_TARVO, "Lobby");
    SeedDevice(520, MODEL_WENLO, "Warehouse");
    SeedDevice(530, MODEL_RF_READER, "Bike shed RF");
    TimezoneBasicInfo info = Timezone("Office");
    const int id = OSTREL_CALL(Warden, InsertTimezoneBasicInfo, &info);
    CObLinkedList rows;
    AddRecordCopy(rows, Row(1, 0, 480, 1080));
    ASSERT_EQ(OSTREL_CALL(Warden, UpdateTimecodeInfo, id, &rows), 0);
    HolidayBasicInfo set = HolidaySet("Public");
    const int setId = OSTREL_CALL(Warden, InsertHolidayBasicInfo, &set);
    CObLinkedList dates;
    AddRecordCopy(dates, HolidayDataInfo{1767225600, 1, 2});
    ASSERT_EQ(OSTREL_CALL(Warden, UpdateHolidayDataInfo, setId, &dates), 0);

    DeviceListItem devices[3]{};
    devices[0].nDeviceID = 510;
    devices[1].nDeviceID = 520;
    devices[2].nDeviceID = 530;
    // The items are addresses of elements in the local array above, so the array must live through
    // both transfers and the list must not free them.
    CObLinkedList picked(false);
    for (DeviceListItem& device : devices)
        picked.AddTail(&device);
    g_results.clear();
    g_onCallerThread.clear();
    g_caller = std::this_thread::get_id();
    // Fails the timezone step with -201 for reader 520 alone; the other two are not touched by it.
    ostrel::sim::FailNext(ostrel::sim::kTimezoneTransferStep, -201, 1, 520);
    // The call returns 0 although two readers fail, because their errors travel through the
    // callback. The results are compared straight afterwards with no wait, so all reports must be
    // in when the call returns.
    ASSERT_EQ(OSTREL_CALL(Warden, UpdateTimecodeInfoToDevice, &picked, &Collect), 0);
    EXPECT_EQ(g_results, (std::vector<std::pair<uint32_t, int>>{{510, 0}, {520, -201}, {530, -307}}))
        << "the RF reader keeps no schedules";
    EXPECT_EQ(g_onCallerThread, (std::vector<bool>{false, false, false}));

    // What the reader took, a read gives back: the built-ins and Office, nine rows each.
    std::string taken;
    ASSERT_EQ(ostrel::sim::ReadSection(510, ostrel::sim::kSectionTimezones, taken), 0);
    // A timezone is sent as its basic record followed by nine rows, and the section holds three
    // such blocks without gaps.
    const size_t perZone = sizeof(TimezoneBasicInfo) + 9 * sizeof(TimecodeInfo);
    ASSERT_EQ(taken.size(), 3 * perZone);
    TimezoneBasicInfo first{};
    std::memcpy(&first, taken.data(), sizeof first);
    EXPECT_EQ(first.nTimezoneID, id);
    TimecodeInfo monday{};
    // Skips the basic record and row 0 to reach row 1, the one that was applied.
    std::memcpy(&monday, taken.data() + sizeof first + sizeof monday, sizeof monday);
    EXPECT_EQ(monday.terms[0].nStart, 480);
    TimecodeInfo holiday1{};
    // Skips the basic record and rows 0 to 6 to reach row 7.
    std::memcpy(&holiday1, taken.data() + sizeof first + 7 * sizeof holiday1, sizeof holiday1);
    EXPECT_EQ(holiday1.nHolidayID, -1) << "a row never applied is disabled";
    EXPECT_NE(ostrel::sim::ReadSection(520, ostrel::sim::kSectionTimezones, taken), 0) << "the failed reader took nothing";

    g_results.clear();
    ASSERT_EQ(OSTREL_CALL(Warden, UpdateHolidayToDevice, &picked, &Collect), 0);
    ASSERT_EQ(ostrel::sim::ReadSection(520, ostrel::sim::kSectionHolidays, taken), 0);
    // The section is the set's basic record, four bytes and then the dates, here just one. Reader
    // 520 accepts it because the injected failure concerned the timezone step.
    ASSERT_EQ(taken.size(), sizeof(HolidayBasicInfo) + 4 + sizeof(HolidayDataInfo));
    HolidayDataInfo date{};
    std::memcpy(&date, taken.data() + sizeof(HolidayBasicInfo) + 4, sizeof date);
    EXPECT_EQ(date.nDays, 2);

    // Here the failure is set on the library call itself, not on a step of one reader, so the call
    // returns the error and no reader is reported.
    ostrel::sim::FailNext("UpdateTimecodeInfoToDevice", -502);
    g_results.clear();
    EXPECT_EQ(OSTREL_CALL(Warden, UpdateTimecodeInfoToDevice, &picked, &Collect), -502);
    EXPECT_TRUE(g_results.empty());
}
