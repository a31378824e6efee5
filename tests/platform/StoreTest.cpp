/*
 * Checks the SQLite-backed store and the reader simulator against real database files in a
 * temporary folder. The store and the simulator are reached through static or free functions, so
 * their state belongs to the process and the fixture has to reset it after each test. Tests open a
 * store by path, then work on it through units of work whose return value decides whether their
 * changes stay. Some tests bypass the store with a connection of their own, start a second thread
 * or fork processes, to see what others find in the file.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/records/DeviceListItem.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Schema.h"
#include "platform/managers/store/Store.h"
#include "tests/support/TempDir.h"

using namespace ostrel;

namespace {

// Reads the first column of the first row as an integer, so it serves a single value as well as a
// count. The query must yield a row: SQLiteCpp throws when there is none to read.
int CountRows(SQLite::Database& db, const char* sql)
{
    return db.execAndGet(sql).getInt();
}

// GoogleTest calls TearDown before it destroys the fixture, so the store is closed while folder
// still exists. Resetting the simulator keeps injected failures and call counts out of the next
// test.
struct StoreFixture : ::testing::Test {
    test::TempDir folder;
    void TearDown() override
    {
        store::Store::Close();
        sim::Reset();
    }
};

TEST_F(StoreFixture, FreshStoreGetsEverySchemaStepOnceAndKeepsItsDataOnReopen)
{
    const std::string path = folder.File("server/ostrel.db");
    ASSERT_EQ(store::Store::Open(path), 0);
    EXPECT_EQ(store::Store::SchemaVersion(), static_cast<int>(store::kMigrationCount));
    ASSERT_EQ(store::Store::SetOption("Kept", "yes"), 0);

    // This opens the same path again with no Close in between. It must succeed, keep the option
    // and record no schema step a second time.
    ASSERT_EQ(store::Store::Open(path), 0);
    EXPECT_EQ(store::Store::SchemaVersion(), static_cast<int>(store::kMigrationCount));
    EXPECT_EQ(store::Store::GetOption("Kept"), "yes");
    EXPECT_EQ(store::WithDb([](SQLite::Database& db) { return CountRows(db, "SELECT count(*) FROM schema_migrations"); }),
              static_cast<int>(store::kMigrationCount));
}

TEST_F(StoreFixture, SchemaStepThatFailsLeavesNothingOfItselfBehind)
{
    // A table of the first step already exists: the step fails part-way.
    const std::string path = folder.File("ostrel.db");
    {
        // The inner scope closes this connection before the store opens the same file.
        SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE device (x INTEGER)");
    }
    EXPECT_EQ(store::Store::Open(path), store::kDbOpenError);
    EXPECT_FALSE(store::Store::IsOpen());

    // A separate read-only connection looks at the file itself. Even the table that records the
    // schema steps must be gone, so a failed step is never taken for a finished one.
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    EXPECT_EQ(CountRows(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('server_option', 'schema_migrations')"),
              0);
}

// Adds department `id` as one unit of work that answers `result`.
int AddDepartmentUnit(int id, int result = 0)
{
    // The insert runs before the result is returned, so a negative result tests that a row already
    // written is taken back. An id used twice makes the statement itself fail.
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO department(department_id, parent_id, name) VALUES (?, 0, 'd')");
        insert.bind(1, id);
        insert.exec();
        return result;
    });
}

std::string Departments()
{
    std::string ids;
    store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT department_id FROM department ORDER BY department_id");
        // Builds one string such as "1 4", with a space before each id except the first, so that a
        // single comparison checks both content and order.
        while (query.executeStep())
            ids += (ids.empty() ? "" : " ") + query.getColumn(0).getString();
        return 0;
    });
    return ids;
}

TEST_F(StoreFixture, ABatchKeepsItsUnitsTogetherAndAFailedUnitTakesBackOnlyItsOwn)
{
    ASSERT_EQ(store::Store::Open(folder.File("ostrel.db")), 0);
    EXPECT_EQ(store::Store::EndBatch(true), store::kDbError) << "no batch is open";

    ASSERT_EQ(store::Store::BeginBatch(), 0);
    EXPECT_EQ(store::Store::BeginBatch(), store::kDbError) << "one batch at a time";
    EXPECT_EQ(AddDepartmentUnit(1), 0);
    // The unit's own code, -7, reaches the caller unchanged, and department 2 is missing from the
    // list read below.
    EXPECT_EQ(AddDepartmentUnit(2, -7), -7);
    // A unit calling another is still one unit: its failure takes back both.
    EXPECT_EQ(store::WithWriteTx([](SQLite::Database&) { return AddDepartmentUnit(3) < 0 ? 0 : -8; }), -8);
    // Department 1 is still uncommitted, yet the batch already sees it, so the second insert
    // clashes. The batch stays usable and the next unit succeeds.
    EXPECT_EQ(AddDepartmentUnit(1), store::kDbError) << "a failed statement is a failed unit";
    EXPECT_EQ(AddDepartmentUnit(4), 0);
    // Another thread waits for the batch to end before it writes.
    std::atomic<int> other{1};
    // The value starts at 1, which is neither success nor an error code here, so reading 1 later
    // means that the unit has not returned.
    std::thread writer([&] { other = AddDepartmentUnit(5); });
    // Gives the writer time to reach its wait. A thread that starts late also leaves the value at
    // 1, so a slow machine cannot fail the check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(other.load(), 1);
    // The thread that holds the batch reads its own uncommitted rows: 1 and 4 are there, 2 and 3
    // were taken back, and 5 is still waiting.
    EXPECT_EQ(Departments(), "1 4");
    ASSERT_EQ(store::Store::EndBatch(true), 0);
    // The join comes after EndBatch because the writer can finish only once the batch is over;
    // joining earlier would hang.
    writer.join();
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(Departments(), "1 4 5");

    // A batch rolled back keeps nothing; the units after it go one by one again.
    ASSERT_EQ(store::Store::BeginBatch(), 0);
    EXPECT_EQ(AddDepartmentUnit(6), 0);
    // Unit 6 reported success on its own, but inside a batch that is provisional: ending with
    // false drops it, while 7 is kept.
    EXPECT_EQ(store::Store::EndBatch(false), 0);
    EXPECT_EQ(AddDepartmentUnit(7), 0);
    EXPECT_EQ(Departments(), "1 4 5 7");
}

// Separate processes are used because each has its own copy of the store's static state, so only
// the database file can coordinate them. Each round takes a new file, as only the first opening
// has schema steps to run.
TEST_F(StoreFixture, ConsolesStartedTogetherOnAFreshStoreAllOpenIt)
{
    for (int round = 0; round < 5; ++round) {
        const std::string path = folder.File("together" + std::to_string(round) + ".db");
        std::vector<pid_t> children;
        for (int i = 0; i < 6; ++i) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            // The child leaves through _exit, which skips destructors and the test framework, so
            // it neither tears down the fixture nor goes on with the parent's loop.
            if (pid == 0)
                _exit(store::Store::Open(path) == 0 && store::Store::SchemaVersion() ==
                                                           static_cast<int>(store::kMigrationCount)
                          ? 0
                          : 1);
            children.push_back(pid);
        }
        // Waiting starts only after all six children are forked, so that their openings can
        // overlap. The exit code has meaning only if WIFEXITED holds; a child killed by a signal
        // counts as a failure.
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
    }
}

TEST_F(StoreFixture, ReaderPutOnTheNetworkAgainKeepsItsConfigurationAndState)
{
    ASSERT_EQ(store::Store::Open(folder.File("ostrel.db")), 0);
    ASSERT_EQ(sim::AddReader(5, MODEL_KAVIO, "Gate", "10.0.0.5", false), 0);
    ASSERT_EQ(sim::SetControl(5, 0), 0);
    // SQLiteCpp's exec returns the number of changed rows, and WithDb hands the lambda's result
    // on, hence the expected 1.
    ASSERT_EQ(store::WithDb([](SQLite::Database& db) {
                  return db.exec("INSERT INTO sim_reader_section(device_id, section, data) VALUES (5, 'net', x'01')");
              }),
              1);

    // The same id comes back with a new name, address and registered flag. Those must be updated,
    // while the control value and the section row stay.
    ASSERT_EQ(sim::AddReader(5, MODEL_KAVIO, "Gate 2", "10.0.0.6", true), 0);
    EXPECT_EQ(sim::GetControl(5), 0);
    EXPECT_EQ(store::WithDb([](SQLite::Database& db) { return CountRows(db, "SELECT count(*) FROM sim_reader_section"); }),
              1);
    // The 1 is the registered flag itself, not a count; the WHERE clause checks the new name and
    // address at the same time.
    EXPECT_EQ(store::WithDb([](SQLite::Database& db) {
                  return CountRows(db, "SELECT registered FROM device WHERE device_id = 5 AND name = 'Gate 2'"
                                       " AND ip_address = '10.0.0.6'");
              }),
              1);
}

TEST_F(StoreFixture, InjectedFailuresLastForTheirCountAndMatchTheirDevice)
{
    struct Case {
        int count;
        uint32_t faultDevice;
        uint32_t calledDevice;
        std::vector<int> results; // of successive calls
    };
    // A count of 2 fails two calls and lets the third through; 0 and -1 inject nothing. Fault
    // device 0 matches a call for device 9, while a fault for device 8 leaves calls for 9 alone.
    const Case cases[] = {
        {1, 0, 9, {-402, 0}},
        {2, 0, 9, {-402, -402, 0}},
        {0, 0, 9, {0}},
        {-1, 0, 9, {0}},
        {1, 9, 9, {-402, 0}},
        {1, 8, 9, {0, 0}},
    };
    for (const Case& c : cases) {
        // The last case leaves a failure that is never used up, and the call counts add up, so
        // each case has to start from a reset simulator.
        sim::Reset();
        sim::FailNext("Op", -402, c.count, c.faultDevice);
        for (size_t i = 0; i < c.results.size(); ++i)
            EXPECT_EQ(sim::Intercept("Op", c.calledDevice), c.results[i]) << "count " << c.count << " call " << i;
        // Failed calls count too: the case with a count of 2 ends at three calls.
        EXPECT_EQ(sim::CallCount("Op"), static_cast<int>(c.results.size()));
    }
}

} // namespace
