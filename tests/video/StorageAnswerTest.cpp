// The storage client reading answers handed over a local socket pair: the
// fuzz target's driver and seeds, run as tests.

#include <gtest/gtest.h>

#include <dirent.h>

#include "tests/video/fuzz/StorageAnswerDriver.h"
#include "tests/video/fuzz/StorageAnswerSeeds.h"

using namespace ostrel::test;

namespace {

// Feeds recorded or damaged answers to the storage client and checks what it takes from them. An
// input starts with one byte that selects the operation, and the rest is what the client reads as
// the answer. Whole seeds must yield their values, while damaged ones must leave the results at
// their starting values and no descriptor open.
StorageAnswerResult Answer(const std::string& input)
{
    return RunStorageAnswer(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// The count includes the directory's own entries and the descriptor opendir uses, so just the
// difference between two counts has meaning.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

} // namespace

TEST(StorageAnswers, EachSeedIsReadAsItsOperationPromises)
{
    const std::vector<std::string> seeds = StorageAnswerSeeds();
    // ASSERT, because the lines below index the seeds by position.
    ASSERT_EQ(6u, seeds.size());
    StorageAnswerResult r = Answer(seeds[0]);
    EXPECT_EQ(1, r.capabilities);
    r = Answer(seeds[1]);
    EXPECT_EQ(0, r.capabilities);
    EXPECT_EQ("busy", r.error);
    r = Answer(seeds[2]);
    EXPECT_EQ((std::vector<std::string>{"s1", "s2"}), r.tokens);
    // A missing name is kept as an empty string, so names and tokens stay paired by index: "Gate"
    // belongs to s1 and "" to s2.
    EXPECT_EQ((std::vector<std::string>{"Gate", ""}), r.names);
    r = Answer(seeds[3]);
    EXPECT_EQ((std::vector<std::string>{"r1", ""}), r.recordings);
    r = Answer(seeds[4]);
    EXPECT_EQ(1772359200, r.start);
    EXPECT_EQ(1772359200 + 330 - 3600, r.stop);
    r = Answer(seeds[5]);
    EXPECT_EQ("axis-media/a", r.uri);
}

TEST(StorageAnswers, CutOrForeignAnswersChangeNothingAndLeaveNoConnectionOpen)
{
    const int before = OpenDescriptors();
    const std::vector<std::string> seeds = StorageAnswerSeeds();
    for (const std::string& seed : seeds) {
        // The cut at 1 leaves the operation byte with no answer. The last cut needs seeds of more
        // than 30 bytes, as the unsigned subtraction would otherwise wrap and keep the whole seed.
        for (size_t cut : {size_t{1}, size_t{20}, seed.size() / 2, seed.size() - 30}) {
            SCOPED_TRACE(seed.substr(0, 1) + " cut at " + std::to_string(cut));
            const StorageAnswerResult r = Answer(seed.substr(0, cut));
            EXPECT_NE(1, r.capabilities);
            EXPECT_TRUE(r.tokens.empty());
            EXPECT_TRUE(r.recordings.empty());
            // The values -7 and "unchanged" are what a result holds when the client has written
            // nothing to it.
            EXPECT_EQ(-7, r.start);
            EXPECT_EQ(-7, r.stop);
            EXPECT_EQ("unchanged", r.uri);
        }
    }
    // Not HTTP at all, and an HTTP answer that is not SOAP.
    for (uint8_t op = 0; op < STORAGE_OPERATIONS; ++op) {
        EXPECT_NE(1, Answer(std::string(1, static_cast<char>(op)) + "\x00\xff garbage").capabilities);
        const StorageAnswerResult r =
            Answer(std::string(1, static_cast<char>(op)) + "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<a/>");
        EXPECT_TRUE(r.tokens.empty() && r.recordings.empty() && r.uri == "unchanged");
    }
    // Compared once after all inputs, so a single descriptor left open by one of them is enough to
    // fail.
    EXPECT_EQ(before, OpenDescriptors());
}
