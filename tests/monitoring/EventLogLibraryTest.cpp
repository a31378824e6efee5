// The server's event log as the event log list reads and fills it, the
// readers' own logs, doors and the network-setting history, over the real
// libraries and a fresh store.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/monitoring/EventLogTesting.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

constexpr uint32_t kKavio = 0x30000000u + 501;
constexpr uint32_t kTarvo = 0x30000000u + 502;
constexpr uint32_t kOrvex = 0x30000000u + 503;
constexpr int32_t kDay = 86400;
// The tests add at most three days and less than an hour to this, about 1,700,262,800, which still
// fits an int32_t.
constexpr int32_t kT0 = 1700000000; // local wall-clock seconds

using ostrel::test::eventlog::Entry;
using ostrel::test::eventlog::Exec;

DeviceListItem Device(uint32_t id, uint32_t model)
{
    DeviceListItem device{};
    device.nDeviceID = id;
    device.nModel = model;
    return device;
}

struct EventLogLibrary : ManagerLibraries {
    // The insert returns how many entries it stored, so a partly stored batch is caught here. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void Store(std::initializer_list<LogDataInfo> entries)
    {
        CObLinkedList batch;
        for (const LogDataInfo& entry : entries)
            AddRecordCopy(batch, entry);
        ASSERT_EQ(OSTREL_CALL(Vigil, InsertLogDataInfo, &batch), static_cast<int>(entries.size()));
    }
    // Uses the fixture's shared list, which is emptied first so that entries of an earlier call
    // don't mix in. The results are copied out and so outlive the next RemoveAll. The filter is
    // copied because the call takes a pointer to a record it may change.
    std::vector<LogDataInfo> Select(const LogFilterInfo& filter)
    {
        list.RemoveAll();
        LogFilterInfo copy = filter;
        const int count = OSTREL_CALL(Vigil, SelectLogList, &copy, &list);
        std::vector<LogDataInfo> entries;
        for (const LogDataInfo* entry : list.Items<LogDataInfo>())
            entries.push_back(*entry);
        // The returned count must agree with what was put in the list.
        EXPECT_EQ(count, static_cast<int>(entries.size()));
        return entries;
    }
    // One helper for both read calls: ex chooses GetLogDataFromDeviceEx. On failure the call
    // returns an error code in place of a count, so tests that expect one pass result and look at
    // that instead of the entries.
    std::vector<LogDataInfo> ReadReader(DeviceListItem device, int from, int to, bool ex, int* result = nullptr)
    {
        list.RemoveAll();
        const int count = ex ? OSTREL_CALL(Vigil, GetLogDataFromDeviceEx, &device, from, to, &list)
                             : OSTREL_CALL(Vigil, GetLogDataFromDevice, &device, from, to, &list);
        if (result)
            *result = count;
        std::vector<LogDataInfo> entries;
        for (const LogDataInfo* entry : list.Items<LogDataInfo>())
            entries.push_back(*entry);
        return entries;
    }
};

// The codes of the entries, in order.
std::vector<int> Codes(const std::vector<LogDataInfo>& entries)
{
    std::vector<int> codes;
    for (const LogDataInfo& entry : entries)
        codes.push_back(entry.nEventCode);
    return codes;
}

} // namespace

TEST_F(EventLogLibrary, TheQueryAppliesEachFilterOfTheRecord)
{
    // Users 4001 (Sales > North) and 4002 (Sales); doors 7 (Kavio, Tarvo) in
    // group 2 below group 1, door 8 (Orvex) in group 1.
    SeedDepartment(1, 0, "Sales");
    SeedDepartment(2, 1, "North");
    SeedDepartment(3, 0, "Works");
    SeedUser(10, "4001", "Ann", 2);
    SeedUser(11, "4002", "Bo", 1);
    SeedUser(12, "4003", "Cy", 3);
    SeedDoors({{1, 0, "Site"}, {2, 1, "Hall"}}, {{7, 2, "Front", kKavio, kTarvo}, {8, 1, "Back", kOrvex}});
    // Each entry has its own code, so a list of codes tells exactly which entries came back. The
    // one at kT0 - 1 is stored last but has to come first, which shows that the order is by time
    // and not by insertion.
    Store({Entry(kKavio, kT0, 55, 4001), Entry(kTarvo, kT0 + 10, 56, 0), Entry(kOrvex, kT0 + 20, 47, 4002),
           Entry(kKavio, kT0 + kDay, 39, 4003), Entry(kOrvex, kT0 - 1, 100, 0)});

    struct Case {
        const char* what;
        // The values are, in order: from, to, user, department, device, door, door group and event
        // code. After the period, 0 means that the filter isn't set.
        LogFilterInfo filter;
        std::vector<int> codes;
    };
    // Example for the cases: department 1 takes in department 2, so it covers users 4002 and 4001
    // and gives codes 55 and 47. User 4003 belongs to department 3, and entries with user 0 belong
    // to no department.
    const int32_t to = kT0 + 2 * kDay;
    const Case cases[] = {
        {"the period, both ends included", {kT0, kT0 + 20, 0, 0, 0, 0, 0, 0}, {55, 56, 47}},
        {"no filter but the period", {0, to, 0, 0, 0, 0, 0, 0}, {100, 55, 56, 47, 39}},
        {"a user", {0, to, 4002, 0, 0, 0, 0, 0}, {47}},
        {"a department with the one below it", {0, to, 0, 1, 0, 0, 0, 0}, {55, 47}},
        {"a department without users in the log", {0, to, 0, 2, 0, 0, 0, 0}, {55}},
        {"a device", {0, to, 0, 0, kKavio, 0, 0, 0}, {55, 39}},
        {"a door: its two readers", {0, to, 0, 0, 0, 7, 0, 0}, {55, 56, 39}},
        {"a door group with the groups below it", {0, to, 0, 0, 0, 0, 1, 0}, {100, 55, 56, 47, 39}},
        {"an inner door group", {0, to, 0, 0, 0, 0, 2, 0}, {55, 56, 39}},
        {"an event code", {0, to, 0, 0, 0, 0, 0, 56}, {56}},
        {"filters together", {kT0, to, 0, 0, kKavio, 7, 0, 39}, {39}},
        {"a door that does not exist", {0, to, 0, 0, 0, 99, 0, 0}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Codes(Select(c.filter)), c.codes) << c.what;

    // The entries come back with their indexes, and a deleted one is gone.
    const std::vector<LogDataInfo> all = Select({0, to, 0, 0, 0, 0, 0, 0});
    // In time order all[0] is code 100, so all[1] is the Kavio entry with code 55 and user 4001
    // that the next lines check and delete.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_GT(all[1].nIndex, 0);
    EXPECT_EQ(all[1].nDeviceID, kKavio);
    EXPECT_EQ(all[1].nUserID, 4001u);
    EXPECT_EQ(OSTREL_CALL(Vigil, DeleteLogDataInfo, all[1].nIndex), 0);
    // Deleting the same index again must report that it's gone, not succeed silently.
    EXPECT_EQ(OSTREL_CALL(Vigil, DeleteLogDataInfo, all[1].nIndex), ostrel::store::kNotFound);
    EXPECT_EQ(Codes(Select({0, to, 0, 0, 0, 0, 0, 0})), (std::vector<int>{100, 56, 47, 39}));
}

// The query the event log answered before it was built from the filters that
// are set: every filter in it, a value of 0 switching its condition off.
constexpr char kEveryFilterQuery[] =
    "WITH RECURSIVE"
    " departments(id) AS (SELECT :department WHERE :department <> 0"
    "   UNION SELECT d.department_id FROM department d JOIN departments ON d.parent_id = departments.id),"
    " door_groups(id) AS (SELECT :group WHERE :group <> 0"
    "   UNION SELECT g.group_id FROM door_group g JOIN door_groups ON g.parent_id = door_groups.id),"
    " group_readers(id) AS (SELECT reader1 FROM door WHERE group_id IN door_groups AND reader1 <> 0"
    "   UNION SELECT reader2 FROM door WHERE group_id IN door_groups AND reader2 <> 0),"
    " door_readers(id) AS (SELECT reader1 FROM door WHERE door_id = :door AND reader1 <> 0"
    "   UNION SELECT reader2 FROM door WHERE door_id = :door AND reader2 <> 0)"
    " SELECT log_index FROM event_log"
    " WHERE event_time BETWEEN :from AND :to"
    " AND (:user = 0 OR user_id = :user)"
    " AND (:department = 0 OR (user_id <> 0 AND user_id IN (SELECT CAST(user_id AS INTEGER) FROM user_info"
    "   WHERE department_id IN departments AND user_id <> '' AND user_id NOT GLOB '*[^0-9]*')))"
    " AND (:device = 0 OR device_id = :device)"
    " AND (:door = 0 OR device_id IN door_readers)"
    " AND (:group = 0 OR device_id IN group_readers)"
    " AND (:code = 0 OR event_code = :code)"
    " ORDER BY event_time, log_index";

// Gives the reference answer for the combination test. The indexes come ordered by time and then
// by index, so comparing them with Select's result checks the order as well as the set of entries.
std::vector<int> EveryFilterIndexes(const LogFilterInfo& filter)
{
    std::vector<int> indexes;
    ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, kEveryFilterQuery);
        query.bind(":from", filter.nFrom);
        query.bind(":to", filter.nTo);
        // A named parameter is one slot however often the query uses it, so one bind serves each
        // place where :user stands. Widening to 64 bits keeps an unsigned ID positive whatever its
        // top bit.
        query.bind(":user", static_cast<int64_t>(filter.nUserID));
        query.bind(":department", filter.nDepartmentID);
        query.bind(":device", static_cast<int64_t>(filter.nDeviceID));
        query.bind(":door", filter.nDoorID);
        query.bind(":group", filter.nDoorGroupID);
        query.bind(":code", filter.nEventCode);
        while (query.executeStep())
            indexes.push_back(query.getColumn(0).getInt());
        return 0;
    });
    return indexes;
}

// The texts of the statements on the event log that the store runs, each once.
int CollectEventLogStatements(unsigned, void* context, void* statement, void*)
{
    // For SQLITE_TRACE_STMT, SQLite passes the prepared statement as the third argument.
    // sqlite3_sql gives its text with the parameter names still in place, so it can be prepared
    // again for the plan.
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    auto* statements = static_cast<std::vector<std::string>*>(context);
    // The same text may run more than once while the trace is on, and the test wants to count
    // different queries, not runs.
    if (sql && std::strstr(sql, "FROM event_log") &&
        std::find(statements->begin(), statements->end(), sql) == statements->end())
        statements->push_back(sql);
    return 0;
}

// How SQLite reads the event log for a statement: the plan's lines that name it.
std::vector<std::string> EventLogPlan(const std::string& sql)
{
    std::vector<std::string> lines;
    ostrel::store::WithDb([&](SQLite::Database& db) {
        // SQLite plans from the text alone, so the parameters can stay unbound here.
        SQLite::Statement plan(db, "EXPLAIN QUERY PLAN " + sql);
        while (plan.executeStep()) {
            // Column 3 of an EXPLAIN QUERY PLAN row is the readable detail, such as "SEARCH
            // event_log USING INDEX ...".
            const std::string detail = plan.getColumn(3).getString();
            // The space after the name, or the end of the line, keeps out longer names that begin
            // the same way, such as event_log_image.
            if (detail.find("event_log ") != std::string::npos || detail.ends_with("event_log"))
                lines.push_back(detail);
        }
        return 0;
    });
    return lines;
}

TEST_F(EventLogLibrary, EveryFilterCombinationReadsThroughAnIndexAndGivesTheSameEntries)
{
    // Users in departments 1 > 2 and 3 (one ID that is no number); doors 7
    // (two readers) in group 2 below group 1, door 8 in group 1; entries of
    // three readers, four users and none, three codes, 60 a day over four days.
    SeedDepartment(1, 0, "Sales");
    SeedDepartment(2, 1, "North");
    SeedDepartment(3, 0, "Works");
    SeedUser(10, "4001", "Ann", 2);
    SeedUser(11, "4002", "Bo", 1);
    SeedUser(12, "4003", "Cy", 3);
    // SQLite casts "A-7" to the integer 0, which is also the user of entries without one. This
    // user is in department 1, so a department filter that cast the ID unchecked could pull those
    // entries in.
    SeedUser(13, "A-7", "Di", 1);
    SeedDoors({{1, 0, "Site"}, {2, 1, "Hall"}}, {{7, 2, "Front", kKavio, kTarvo}, {8, 1, "Back", kOrvex}});
    const uint32_t devices[] = {kKavio, kTarvo, kOrvex};
    const uint32_t users[] = {4001, 4002, 4003, 7, 0};
    const uint16_t codes[] = {55, 56, 39};
    CObLinkedList batch;
    // The different divisors keep reader, code and user from changing in step. For i = 7: reader
    // kTarvo, day 3, second 259, code 39 (7 / 3 = 2) and user 7 (7 / 2 = 3). As i % 4 picks the
    // day, each day gets 60 entries.
    for (int i = 0; i < 240; ++i)
        AddRecordCopy(batch, Entry(devices[i % 3], kT0 + (i % 4) * kDay + (i * 37) % 3600, codes[(i / 3) % 3],
                                  users[(i / 2) % 5]));
    ASSERT_EQ(OSTREL_CALL(Vigil, InsertLogDataInfo, &batch), 240);

    // The trace callback writes into this vector through a raw pointer, so it has to live until
    // the trace is taken off after the loop.
    std::vector<std::string> statements;
    {
        // The session is held only for this block and given back before Select needs the store.
        // The test relies on Select running on this same connection; otherwise no statement would
        // be recorded and the size check in the loop would fail.
        ostrel::store::Session session = ostrel::store::Store::Acquire();
        sqlite3_trace_v2(session.Db().getHandle(), SQLITE_TRACE_STMT, CollectEventLogStatements, &statements);
    }
    // Each of the six filters set or not, over two days of the four.
    for (int set = 0; set < 64; ++set) {
        // Both ends count, so the last second is one short of day 3. That leaves days 1 and 2, or
        // 120 of the 240 entries.
        LogFilterInfo filter{kT0 + kDay, kT0 + 3 * kDay - 1, 0, 0, 0, 0, 0, 0};
        if (set & 1)
            filter.nUserID = 4001;
        if (set & 2)
            filter.nDepartmentID = 1;
        if (set & 4)
            filter.nDeviceID = kKavio;
        if (set & 8)
            filter.nDoorID = 7;
        if (set & 16)
            filter.nDoorGroupID = 1;
        if (set & 32)
            filter.nEventCode = 55;
        // The reference query and the plan of the previous round ran under the trace too and left
        // their texts here.
        statements.clear();
        std::vector<int> indexes;
        for (const LogDataInfo& entry : Select(filter))
            indexes.push_back(entry.nIndex);
        ASSERT_EQ(statements.size(), 1u) << "filters " << set;
        // A copy, not a reference: the two helper calls below add to the traced vector, which may
        // move its strings.
        const std::string query = statements[0];
        EXPECT_EQ(indexes, EveryFilterIndexes(filter)) << "filters " << set;
        const std::vector<std::string> plan = EventLogPlan(query);
        ASSERT_FALSE(plan.empty()) << "filters " << set;
        // The index of a filter on who or where when one is set, the time's otherwise.
        const bool byWhoOrWhere = (set & 31) != 0;
        // The mask 31 covers user, department, device, door and door group. The event code (32) is
        // left out, so a filter on the code alone is expected to use the time index.
        for (const std::string& line : plan) {
            // SEARCH means that SQLite goes straight to a range of the index; SCAN would mean
            // reading all of it or the whole table.
            EXPECT_TRUE(line.starts_with("SEARCH event_log USING")) << "filters " << set << ": " << line;
            const bool whoOrWhereIndex = line.find("INDEX event_log_user_time") != std::string::npos ||
                                         line.find("INDEX event_log_device_time") != std::string::npos;
            EXPECT_EQ(whoOrWhereIndex, byWhoOrWhere) << "filters " << set << ": " << line;
            if (!byWhoOrWhere) {
                // The space ends the index name, so a longer name with the same beginning doesn't
                // match.
                EXPECT_NE(line.find("INDEX event_log_time "), std::string::npos) << "filters " << set << ": " << line;
            }
        }
    }
    {
        // A mask of 0 and a null callback switch the trace off. Without this, later statements on
        // the connection would write into a vector that is gone once the test returns.
        ostrel::store::Session session = ostrel::store::Store::Acquire();
        sqlite3_trace_v2(session.Db().getHandle(), 0, nullptr, nullptr);
    }
    // Some combinations find entries, and the period alone finds every one of its days.
    EXPECT_EQ(EveryFilterIndexes({kT0 + kDay, kT0 + 3 * kDay - 1, 0, 0, 0, 0, 0, 0}).size(), 120u);
    // Makes sure that the comparisons above weren't all between empty lists. With all six filters
    // set, i = 90 is one match: user 4001, reader kKavio, code 55, day 2.
    EXPECT_FALSE(EveryFilterIndexes({kT0 + kDay, kT0 + 3 * kDay - 1, 4001, 1, kKavio, 7, 1, 55}).empty());
}

TEST_F(EventLogLibrary, TheNewestStoredTimeIsPerDevice)
{
    EXPECT_EQ(OSTREL_CALL(Vigil, SelectLatestDate, kKavio), 0) << "nothing stored yet";
    // The Orvex entry is the newest of all, so a query that forgot the device would answer kT0 +
    // 99 for Kavio.
    Store({Entry(kKavio, kT0, 55, 1), Entry(kKavio, kT0 + 50, 55, 1), Entry(kOrvex, kT0 + 99, 55, 1)});
    EXPECT_EQ(OSTREL_CALL(Vigil, SelectLatestDate, kKavio), kT0 + 50);
    EXPECT_EQ(OSTREL_CALL(Vigil, SelectLatestDate, kOrvex), kT0 + 99);
    sim::FailNext("SelectLatestDate", -502);
    // A failure comes back as its own code and not as 0, which already means that nothing is
    // stored.
    EXPECT_EQ(OSTREL_CALL(Vigil, SelectLatestDate, kKavio), -502);
}

TEST_F(EventLogLibrary, AReaderHandsOverItsOwnEventsOfThePeriod)
{
    SeedDevice(kKavio, MODEL_KAVIO, "Kavio");
    SeedDevice(kTarvo, MODEL_TARVO, "Tarvo");

    // A reader read for the first time has a few events of its own.
    const std::vector<LogDataInfo> first = ReadReader(Device(kKavio, MODEL_KAVIO), 0, 0, false);
    ASSERT_EQ(first.size(), 3u);
    for (const LogDataInfo& entry : first) {
        EXPECT_EQ(entry.nDeviceID, kKavio);
        // An index is given when an entry is stored, so entries that come straight from a reader
        // carry 0.
        EXPECT_EQ(entry.nIndex, 0) << "not stored yet";
    }
    EXPECT_LT(first[0].nTime, first[2].nTime);

    // Takes away the reader's initial events, so that the counts below depend only on the three
    // added here.
    ASSERT_EQ(sim::ClearReaderEvents(kKavio), 0);
    for (int32_t at : {kT0, kT0 + 10, kT0 + 20})
        ASSERT_EQ(sim::AddReaderEvent(kKavio, {at, 55, 4001, 0, {}}), 0);
    struct Case {
        int from, to;
        size_t count;
    };
    // A bound of 0 leaves that end open, and the bounds themselves belong to the period: from kT0
    // + 10 finds two events, from kT0 + 11 one, and kT0 to kT0 + 10 again two.
    for (const Case& c : {Case{0, 0, 3}, Case{kT0 + 10, 0, 2}, Case{kT0 + 11, 0, 1}, Case{kT0, kT0 + 10, 2},
                          Case{kT0 + 21, 0, 0}})
        EXPECT_EQ(ReadReader(Device(kKavio, MODEL_KAVIO), c.from, c.to, false).size(), c.count)
            << c.from << ".." << c.to;

    // Each form serves its own models; a failing reader says so.
    int result = 0;
    // The Ex form refuses a Kavio and the plain form refuses a Tarvo, each with kNoSuchSection, so
    // a caller must choose the form by model.
    ReadReader(Device(kKavio, MODEL_KAVIO), 0, 0, true, &result);
    EXPECT_EQ(result, sim::kNoSuchSection);
    ReadReader(Device(kTarvo, MODEL_TARVO), 0, 0, false, &result);
    EXPECT_EQ(result, sim::kNoSuchSection);
    EXPECT_EQ(ReadReader(Device(kTarvo, MODEL_TARVO), 0, 0, true, &result).size(), 3u);
    sim::FailNext("GetLogDataFromDeviceEx", -201, 1, kTarvo);
    ReadReader(Device(kTarvo, MODEL_TARVO), 0, 0, true, &result);
    EXPECT_EQ(result, -201);
    // Comes last because the reader isn't connected again, and the Kavio reads above need it to
    // answer.
    ASSERT_EQ(sim::SetConnected(kKavio, false), 0);
    ReadReader(Device(kKavio, MODEL_KAVIO), 0, 0, false, &result);
    EXPECT_EQ(result, sim::kReaderUnreachable);
}

TEST_F(EventLogLibrary, AnEventPhotoJoinsItsStoredEntry)
{
    SeedDevice(kKavio, MODEL_KAVIO, "Kavio");
    ASSERT_EQ(sim::ClearReaderEvents(kKavio), 0);
    // The photo bytes exist only in this reader event. The log record made below has no bytes, so
    // a photo found in the store later must have been taken from the reader.
    ASSERT_EQ(sim::AddReaderEvent(kKavio, {kT0, 55, 4001, 1, "JPEG-BYTES"}), 0);
    ASSERT_EQ(sim::AddReaderEvent(kKavio, {kT0 + 5, 56, 0, 0, {}}), 0);
    DeviceListItem device = Device(kKavio, MODEL_KAVIO);
    LogDataInfo withPhoto = Entry(kKavio, kT0, 55, 4001, 1);
    LogDataInfo without = Entry(kKavio, kT0 + 5, 56, 0);

    // Not stored yet: no index, and the photo has nowhere to go.
    EXPECT_EQ(OSTREL_CALL(Vigil, SelectEventLogIdn, &device, &withPhoto), ostrel::store::kNotFound);
    EXPECT_EQ(OSTREL_CALL(Vigil, UploadImageLogInfo, &device, &withPhoto), ostrel::store::kNotFound);
    Store({withPhoto, without});
    EXPECT_EQ(OSTREL_CALL(Vigil, UploadImageLogInfo, &device, &withPhoto), 0);
    EXPECT_EQ(OSTREL_CALL(Vigil, UploadImageLogInfo, &device, &without), ostrel::store::kNotFound)
        << "the reader keeps no photo of it";
    const int index = OSTREL_CALL(Vigil, SelectEventLogIdn, &device, &withPhoto);
    ASSERT_GT(index, 0);
    std::string stored;
    ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT image FROM event_log_image WHERE log_index = ?");
        query.bind(1, index);
        // Without a row the string stays empty, and the comparison below fails.
        if (query.executeStep())
            stored = query.getColumn(0).getString();
        return 0;
    });
    EXPECT_EQ(stored, "JPEG-BYTES");
    // Deleting the entry takes its photo with it.
    ASSERT_EQ(OSTREL_CALL(Vigil, DeleteLogDataInfo, index), 0);
    // Starts at -1, so that 0 can only come from the query itself.
    int photos = -1;
    ostrel::store::WithDb([&](SQLite::Database& db) {
        photos = db.execAndGet("SELECT COUNT(*) FROM event_log_image").getInt();
        return 0;
    });
    EXPECT_EQ(photos, 0);
}

TEST_F(EventLogLibrary, DoorsGiveTheirTwoReaders)
{
    // This door is given only one reader, so the second one must come back with device ID 0 and
    // not with something left over.
    SeedDoors({}, {{7, 0, "Front", 501}});
    DoorSubInfo info{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectDoorSubInfo, 7, &info), 0);
    EXPECT_EQ(info.reader1.nDeviceID, 501u);
    EXPECT_EQ(info.reader2.nDeviceID, 0u);
    EXPECT_EQ(RecordTextOf(info.szName), "Front");
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectDoorSubInfo, 8, &info), ostrel::store::kNotFound);
}

TEST_F(EventLogLibrary, EveryChangeOfAReadersNetworkCopyIsKeptWithWhoMadeIt)
{
    SeedDevice(kKavio, MODEL_KAVIO, "Kavio");
    sim::SetSessionAdmin("opal");
    // Makes one complete change in which only the address, DHCP and RS485 values vary. The ASSERT
    // leaves just the lambda when it fails, not the test.
    auto change = [&](const char* ip, uint32_t dhcp, uint32_t rs485) {
        ReaderNetworkInfoUpdate update{};
        update.info.nConnType = CONN_ETHERNET;
        update.info.nPort = 1470;
        update.info.nDHCP = dhcp;
        CopyRecordText(update.info.szIPAddress, ip);
        CopyRecordText(update.info.szSubnet, "255.255.255.0");
        CopyRecordText(update.info.szGateway, "10.0.0.1");
        CopyRecordText(update.info.szServerIP, "10.0.0.9");
        update.info.nRS485Mode = rs485;
        // A false name in the record, there to show that the history takes the administrator from
        // the session.
        CopyRecordText(update.szAdminID, "someone else");
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateReaderNetworkInfo, kKavio, &update), 0);
    };
    change("10.0.0.5", 0, 4);
    change("10.0.0.6", 1, 0);
    // Returns the number of rows. They come oldest first, so history[0] belongs to the change to
    // 10.0.0.5.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfoHistory, kKavio, &list), 2);
    std::vector<ReaderNetworkHistoryInfo> history;
    for (const ReaderNetworkHistoryInfo* entry : list.Items<ReaderNetworkHistoryInfo>())
        history.push_back(*entry);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(RecordTextOf(history[0].szIPAddress), "10.0.0.5");
    EXPECT_EQ(RecordTextOf(history[0].szSubnet), "255.255.255.0");
    EXPECT_EQ(RecordTextOf(history[0].szGateway), "10.0.0.1");
    EXPECT_EQ(RecordTextOf(history[0].szServerIP), "10.0.0.9");
    EXPECT_EQ(history[0].nRS485Mode, 4u);
    EXPECT_EQ(history[0].nPort, 1470);
    EXPECT_EQ(RecordTextOf(history[0].szAdminID), "opal") << "the session's administrator, not the record's claim";
    EXPECT_GT(history[0].nTime, 0);
    EXPECT_EQ(RecordTextOf(history[1].szIPAddress), "10.0.0.6");
    EXPECT_EQ(history[1].nDHCP, 1);
    list.RemoveAll();
    // No change was made for this reader, so a 0 here shows that the history is kept per reader
    // and that having none isn't an error.
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfoHistory, kOrvex, &list), 0);
}
