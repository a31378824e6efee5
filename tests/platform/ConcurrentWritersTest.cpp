// Several consoles writing to one store at once, each a process of its own
// with its own connection, through the manager libraries as the console
// loads them: no operation fails and no write is lost.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "tests/support/TempDir.h"

using namespace ostrel;

namespace {

constexpr int kOperations = 500; // per process

// The defaults mean full success. A process that cannot open the store sets failed to -1, which
// the tests' comparison with 0 also rejects.
struct Outcome {
    int failed = 0;     // operations that returned a negative code
    int lastError = 0;  // the last such code
};

// Runs `work(i, outcome)` in `n` processes that start together, each over its
// own connection to the store and its own hub. Returns each one's outcome.
std::vector<Outcome> RunWriters(int n, const std::string& storePath, const std::function<void(int, Outcome&)>& work)
{
    // The start pipe carries no data and serves as a starting gate; the results pipe brings one
    // record back from each process.
    int start[2], results[2];
    if (pipe(start) != 0 || pipe(results) != 0)
        return {};
    std::vector<pid_t> children;
    for (int i = 0; i < n; ++i) {
        // The store must be closed here, as SetUp and the end of each case leave it: an SQLite
        // connection must not be carried across a fork.
        pid_t pid = fork();
        if (pid == 0) {
            // Without this the child would hold a write end of its own start pipe, and its read
            // below would never see end of file.
            close(start[1]);
            close(results[0]);
            Outcome outcome;
            if (store::Store::Open(storePath) != 0) {
                outcome.failed = -1;
            } else {
                CManagerHub hub(test::BinDir().string(), [](const std::string& text) { std::fputs(text.c_str(), stderr); });
                SetManagerHub(&hub);
                // Done before waiting at the gate, so that library loading does not spread out the
                // moments at which the processes begin to write.
                hub.LoadLibraries();
                char go;
                (void)!read(start[0], &go, 1); // returns when the parent closes its end
                work(i, outcome);
                SetManagerHub(nullptr);
            }
            // The index travels with the result because processes finish in any order. Three ints
            // are far below PIPE_BUF, so records from different children cannot interleave.
            int record[3] = {i, outcome.failed, outcome.lastError};
            (void)!write(results[1], record, sizeof record);
            store::Store::Close();
            // Leaves without running the exit handlers and test framework code inherited from the
            // parent, which would otherwise run once more in the child.
            _exit(0);
        }
        children.push_back(pid);
    }
    close(start[0]);
    // With the parent's write end closed, the read loop below sees end of file if a child dies
    // without reporting, instead of blocking forever.
    close(results[1]);
    close(start[1]); // all go
    // An entry whose record does not arrive keeps its defaults and looks successful, so the exit
    // status check below is what exposes a crashed child.
    std::vector<Outcome> outcomes(n);
    int record[3];
    for (int i = 0; i < n && read(results[0], record, sizeof record) == sizeof record; ++i)
        if (record[0] >= 0 && record[0] < n)
            outcomes[record[0]] = {record[1], record[2]};
    close(results[0]);
    // Waiting comes after the results are read; it reaps the children and requires a normal exit
    // with status 0 from each.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return outcomes;
}

// Zero and positive results both count as success, since some calls return a number of records.
void Count(Outcome& outcome, int result)
{
    if (result < 0) {
        ++outcome.failed;
        outcome.lastError = result;
    }
}

struct ConcurrentWriters : ::testing::Test {
    test::TempDir folder;
    std::string path = folder.File("ostrel.db");

    // Four readers with ids 1 to 4 cover the largest case, in which process i writes reader i + 1.
    void SetUp() override
    {
        ASSERT_EQ(store::Store::Open(path), 0);
        for (uint32_t id = 1; id <= 4; ++id)
            ASSERT_EQ(sim::AddReader(id, MODEL_KAVIO, "Door " + std::to_string(id), "", true), 0);
        // Each process opens its own connection.
        store::Store::Close();
    }
    void TearDown() override { store::Store::Close(); }

    // Runs the query on a fresh connection in the parent and leaves it open. The caller must close
    // the store before the next RunWriters call forks.
    template <class Read>
    int Reopened(Read&& read)
    {
        EXPECT_EQ(store::Store::Open(path), 0);
        return store::WithDb(read);
    }
};

TAEventConfig Key(int code, const std::string& caption)
{
    TAEventConfig key{};
    key.nKeyCode = code;
    std::memcpy(key.szCaption, caption.data(), std::min(caption.size(), sizeof key.szCaption));
    key.nSchedule = 253;
    return key;
}

// Each case: how many processes, and whether they share one reader or each
// write their own.
struct Case {
    int processes;
    bool sameReader;
};
// Shared readers make the processes compete for the same rows; separate readers make them compete
// for the store alone.
const Case kCases[] = {{2, true}, {2, false}, {4, true}, {4, false}};

TEST_F(ConcurrentWriters, ControlSwitchesOfTwoAndFourProcessesAllSucceed)
{
    for (const Case& c : kCases) {
        auto outcomes = RunWriters(c.processes, path, [&](int i, Outcome& outcome) {
            DeviceListItem device{};
            device.nDeviceID = c.sameReader ? 1 : static_cast<uint32_t>(i + 1);
            // Switches alternate off and on: k = 0 gives 0, and the last k = 499 gives 499 % 2 =
            // 1.
            for (int k = 0; k < kOperations; ++k)
                Count(outcome, OSTREL_CALL(Fleet, ExecuteEnableControlToDevice, &device, k % 2));
        });
        ASSERT_EQ(outcomes.size(), static_cast<size_t>(c.processes));
        for (int i = 0; i < c.processes; ++i)
            EXPECT_EQ(outcomes[i].failed, 0) << c.processes << " processes, same reader " << c.sameReader
                                             << ", process " << i << ", last error " << outcomes[i].lastError;
        // The last switch of every process was "on".
        EXPECT_EQ(Reopened([](SQLite::Database& db) {
                      return db.execAndGet("SELECT count(*) FROM sim_reader_state WHERE control_enabled = 0").getInt();
                  }),
                  0);
        store::Store::Close();
    }
}

TEST_F(ConcurrentWriters, EventKeysOfTwoAndFourProcessesAreNeitherLostNorMixed)
{
    for (const Case& c : kCases) {
        auto outcomes = RunWriters(c.processes, path, [&](int i, Outcome& outcome) {
            DeviceListItem device{};
            device.nDeviceID = c.sameReader ? 1 : static_cast<uint32_t>(i + 1);
            for (int k = 0; k < kOperations; ++k) {
                // Three keys that tell who wrote them and when.
                const std::string tag = "p" + std::to_string(i) + "n" + std::to_string(k);
                // All three keys carry the same tag, for example "p1n499" for process 1 and its
                // last round, so a set mixed from two writes has more than one caption.
                CObLinkedList keys;
                for (int code = 0; code < 3; ++code)
                    AddRecordCopy(keys, Key(code, tag));
                Count(outcome, OSTREL_CALL(Fleet, UpdateTAEventConfig, &device, &keys));
                keys.RemoveAll();
            }
        });
        ASSERT_EQ(outcomes.size(), static_cast<size_t>(c.processes));
        for (int i = 0; i < c.processes; ++i)
            EXPECT_EQ(outcomes[i].failed, 0) << c.processes << " processes, same reader " << c.sameReader
                                             << ", process " << i << ", last error " << outcomes[i].lastError;

        // With 500 operations this is "n499". When a reader is shared, any process may have
        // written last, so only this ending is compared and not the "p" part.
        const std::string last = "n" + std::to_string(kOperations - 1);
        const int readers = c.sameReader ? 1 : c.processes;
        // Every reader written holds three keys of one write, the writer's last.
        const int whole = Reopened([&](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT device_id, count(*), count(DISTINCT caption), max(caption)"
                                        " FROM ta_event_config GROUP BY device_id ORDER BY device_id");
            int good = 0;
            while (query.executeStep()) {
                const std::string caption = query.getColumn(3).getString();
                const bool fromLastWrite = caption.size() > last.size() &&
                                           caption.compare(caption.size() - last.size(), last.size(), last) == 0;
                // Three rows rule out lost or doubled keys, and one distinct caption rules out a
                // mix of writers. That also makes max(caption) the caption of all three.
                if (query.getColumn(1).getInt() == 3 && query.getColumn(2).getInt() == 1 && fromLastWrite)
                    ++good;
                else
                    ADD_FAILURE() << "reader " << query.getColumn(0).getInt() << " holds " << query.getColumn(1).getInt()
                                  << " keys, last caption " << caption;
            }
            return good;
        });
        EXPECT_EQ(whole, readers) << c.processes << " processes, same reader " << c.sameReader;
        // Rows left behind would upset the next case: after two processes wrote readers 1 and 2,
        // the shared case expects reader 1 alone. The connection is still the one Reopened left
        // open.
        ASSERT_EQ(store::WithDb([](SQLite::Database& db) { return db.exec("DELETE FROM ta_event_config"); }) >= 0, true);
        store::Store::Close();
    }
}

} // namespace
