/*
 * Runs the matcher on generated minutiae sets and checks scores, alignments, tables, votes and
 * heap use, both for the sets as generated and for the standard form, often by way of ISO records.
 * The fixture's parameters, workspace and result carry over from one match call to the next within
 * a test, so the order of calls matters wherever tables are kept. The switches for the vector
 * paths outlive a test, so a test that changes them turns them on again at its end. Two tables of
 * exact scores hold the results fixed on the paths they run.
 */
#include "scanner/engine/Matcher.h"
#include "scanner/engine/StandardRecords.h"
#include "tests/scanner/EngineFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Every heap allocation of this test program is counted: the linker routes
// the C allocator's entry points here (see CMakeLists.txt) and operator new
// is replaced.
namespace {
// Atomic, so allocations from several threads are counted without a data race. The constant
// initialiser takes effect before constructors of other globals run, so allocations during
// start-up already find a valid counter.
std::atomic<long> gAllocations{0};
}

extern "C" {
// With the linker's wrapping, a call of malloc lands in __wrap_malloc, and __real_malloc is the
// allocator itself. The wrappers must call these names: a plain malloc inside __wrap_malloc would
// lead back to it without end.
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void* __wrap_malloc(size_t size)
{
    ++gAllocations;
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size)
{
    ++gAllocations;
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* block, size_t size)
{
    // Counted as one allocation even if the block stays where it is or shrinks: what counts is the
    // call to the allocator, not the bytes.
    ++gAllocations;
    return __real_realloc(block, size);
}
}

// Goes through malloc, so the wrapper does the counting; an increment here would count each new
// twice. The library's default array form calls this one, so arrays are counted as well.
void* operator new(size_t size)
{
    if (void* block = malloc(size))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    free(block);
}
// The compiler may pick the sized form when it knows the size. Both forms must release with free,
// because operator new above takes its blocks from malloc.
void operator delete(void* block, size_t) noexcept
{
    free(block);
}

using enginetest::FillFinger;
using enginetest::MakeImpression;
using enginetest::OwnedSet;

namespace {

// gtest makes a new fixture object for each test, so the members start zeroed and nothing in them
// passes from one test to another. Within a test, each match writes over the tables, votes and
// result of the one before.
class MatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMatchDefaults(&params);
        // A fatal failure here makes gtest skip the test body, so the tests can use ws without
        // checking it. Either side of a match may hold up to kMatchCapacity minutiae.
        ASSERT_TRUE(AllocMatchWorkspace(kMatchCapacity, 64, 64, kMatchCapacity, 64, 64, &params, &ws));
    }
    void TearDown() override { FreeMatchWorkspace(&ws); }

    // The closing 1 has the tables of the first set built afresh; a call with 0 takes those the
    // previous match left in ws, and so needs the same first set.
    int Own(const OwnedSet& a, const OwnedSet& b) { return MatchMinutiae(a.get(), b.get(), &ws, &params, &result, 1); }

    // Both sets written as ISO records of a 320 x 360 image and read back.
    int Iso(const OwnedSet& a, const OwnedSet& b)
    {
        OwnedSet ra, rb;
        ToIso(a, ra);
        ToIso(b, rb);
        return MatchStandardMinutiae(ra.get(), rb.get(), &ws, &params, &result, 1);
    }

    // Returns nothing and fills a parameter because ASSERT_EQ can only stand in a void function. A
    // failed assertion leaves this helper only, and the caller goes on with whatever is in the
    // set.
    static void ToIso(const OwnedSet& from, OwnedSet& to)
    {
        // The writer gets a copy, so the caller's set can be used again for further matches
        // whatever the writer does to its input.
        OwnedSet copy;
        CopyMinutiaeSet(copy.get(), from.get());
        ExtractionParams p{};
        SetExtractionDefaults(&p);
        // Room for 30 fixed bytes and 6 for each minutia: a record of 40 minutiae takes 30 + 240 =
        // 270 bytes.
        uint8_t record[30 + 6 * kMaxRecordMinutiae];
        const int length = WriteIsoRecord(500, sizeof record, copy.get(), &p, record, nullptr, 320, 360);
        ASSERT_EQ(ReadIsoRecord(record, length, to.get(), nullptr), kEngineOk);
    }

    MatchParams params{};
    MatchWorkspace ws{};
    MatchResult result{};
};

// A set of three on either side is enough for a score of 0, and the match then returns before it
// writes to the result: the marks 77 and 5 must still be there. A caller must therefore go by the
// returned score, as the result may be that of an earlier match.
TEST_F(MatcherTest, SetsOfFewerThanFourMinutiaeScoreZeroAndLeaveTheResult)
{
    OwnedSet full, three;
    FillFinger(full, 40, 18, 20, 1);
    FillFinger(three, 3, 18, 20, 1);
    result.score = 77;
    result.pairing[0] = 5;
    EXPECT_EQ(Own(three, full), 0);
    EXPECT_EQ(Own(full, three), 0);
    EXPECT_EQ(MatchStandardMinutiae(three.get(), three.get(), &ws, &params, &result, 1), 0);
    EXPECT_EQ(result.score, 77);
    EXPECT_EQ(result.pairing[0], 5);
}

TEST_F(MatcherTest, ASetAgainstItselfAlignsWithoutTurnOrShiftAndScoresHigh)
{
    for (int count : {12, 40, 120, 200}) {
        OwnedSet s;
        FillFinger(s, count, 20, 22, 11);
        EXPECT_GE(Own(s, s), 5000) << count;
        EXPECT_EQ(result.rotation, 0) << count;
        EXPECT_EQ(result.translationX, 0) << count;
        EXPECT_EQ(result.translationY, 0) << count;
        // A minutia may stay unpaired (-1), but one paired with a different index would mean a
        // wrong alignment even if the score is high.
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(result.pairing[i] == i || result.pairing[i] == -1) << count << ": " << i;
        EXPECT_GE(Iso(s, s), 5000) << count;
        EXPECT_EQ(result.rotation, 0) << count;
    }
}

TEST_F(MatcherTest, AnotherImpressionMatchesAndAnotherFingerDoesNot)
{
    struct Case {
        int count, degrees, dx, dy;
    } cases[] = {{25, 0, 6, -4}, {40, 10, -12, 8}, {40, 350, 20, 10}, {60, 25, -30, 15}, {60, 340, 10, 30}};
    for (const Case& c : cases) {
        OwnedSet master, impression, other;
        // The seeds of master (125 to 160) and other (900 to 1250) do not overlap, so the two are
        // never the same finger.
        FillFinger(master, c.count, 18, 22, 100 + c.count);
        MakeImpression(master, impression, c.degrees, c.dx, c.dy, 2, 10, 3, 7);
        FillFinger(other, c.count, 18, 22, 900 + c.degrees);
        EXPECT_GE(Own(master, impression), MatchThreshold(kTemplateFormatOwn, 4)) << c.count << "/" << c.degrees;
        // Has to be read before the next match overwrites the result. Angles wrap at 360: for an
        // expected 0 and a found 358 the plain difference is 358, and 360 - 358 = 2 is the real
        // one.
        const int turn = std::abs(result.rotation - c.degrees);
        EXPECT_LE(std::min(turn, 360 - turn), 5) << c.count << "/" << c.degrees;
        EXPECT_LT(Own(master, other), MatchThreshold(kTemplateFormatOwn, 4)) << c.count << "/" << c.degrees;
        EXPECT_GE(Iso(master, impression), MatchThreshold(kTemplateFormatIso, 4)) << c.count << "/" << c.degrees;
        EXPECT_LT(Iso(master, other), MatchThreshold(kTemplateFormatIso, 4)) << c.count << "/" << c.degrees;
    }
}

TEST_F(MatcherTest, AFingerTurnedHalfRoundFindsNoPair)
{
    OwnedSet master, turned;
    FillFinger(master, 40, 20, 20, 5);
    // A shift of 320 is the side of the 20-block grid at 16 pixels a block. Nothing is dropped or
    // added.
    MakeImpression(master, turned, 180, 320, 320, 0, 0, 0, 1);
    // Without enough minutiae left after the turn, the low scores below would prove nothing about
    // the rotation limit.
    ASSERT_GT(turned->count, 30);
    EXPECT_LT(Own(master, turned), MatchThreshold(kTemplateFormatOwn, 1));
    EXPECT_LT(Iso(master, turned), MatchThreshold(kTemplateFormatIso, 1));
}

// Case i becomes minutia i of both sets, so its similarity stands on the diagonal of the table.
// Own similarity falls with unlike types (1000 to 800) and with the quality difference, from 500
// at 15 to 40 at 29 and 0 at 30. The standard one knows only the types, 500 or 400. Both drop to 0
// once the angles differ by more than 110 degrees, counted the short way round: 250 is 110 away,
// 249 is 111.
TEST_F(MatcherTest, MinutiaPairSimilarityWeighsTypesAndQualities)
{
    struct Case {
        int typeA, typeB, qualityA, qualityB, angleB;
        int own, standard;
    } cases[] = {
        {0, 0, 10, 10, 0, 1000, 500},   {0, 1, 10, 10, 0, 800, 400},    {1, 1, 0, 29, 0, 40, 500},
        {1, 1, 0, 30, 0, 0, 500},       {0, 0, 50, 35, 0, 500, 500},    {0, 0, 10, 10, 110, 1000, 500},
        {0, 0, 10, 10, 111, 0, 0},      {0, 0, 10, 10, 249, 0, 0},      {0, 0, 10, 10, 250, 1000, 500},
    };
    OwnedSet a, b;
    for (const Case& c : cases) {
        // The count grows with each Add, which puts the minutiae one pixel apart at x = 10, 11, 12
        // and so on, so no two coincide.
        a.Add(10 + a->count, 10, 0, c.qualityA, c.typeA);
        b.Add(10 + b->count, 10, c.angleB, c.qualityB, c.typeB);
    }
    const int n = a->count;
    // The similarity step takes only the workspace, so both sets' tables must be in it beforehand.
    BuildPairTables(a.get(), &ws.tablesA, &params);
    BuildPairTables(b.get(), &ws.tablesB, &params);
    ComputeMinutiaSimilarity(&ws, &params);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(ws.similarity[i * n + i], cases[i].own) << i;
    // Replaces the own tables in the same workspace; the similarities computed next overwrite
    // those checked above.
    BuildStandardPairTables(a.get(), &ws.tablesA, &params);
    BuildStandardPairTables(b.get(), &ws.tablesB, &params);
    ComputeStandardSimilarity(&ws, &params);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(ws.similarity[i * n + i], cases[i].standard) << i;
}

// Doubling makes each standard score even unless the cap cut it, so the parity is checked only
// below kMatchScoreMax.
TEST_F(MatcherTest, StandardScoresAreDoubledAndCapped)
{
    int belowCap = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        OwnedSet master, impression;
        FillFinger(master, 30, 18, 22, seed);
        MakeImpression(master, impression, seed * 5, 10, -5, 3, 40, 10, seed);
        const int score = Iso(master, impression);
        EXPECT_LE(score, kMatchScoreMax);
        if (score < kMatchScoreMax) {
            EXPECT_EQ(score % 2, 0) << seed;
            ++belowCap;
        }
    }
    // Guards against a run in which each score hits the cap and the parity check never happens.
    EXPECT_GT(belowCap, 0);
}

// Runs the same pair of sets through the table, similarity and vote steps on each path and
// compares the raw numbers, which shows a deviation that a final score could hide.
TEST_F(MatcherTest, VectorInstructionsGiveTheSameTablesAndVotes)
{
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        const int count = 20 + static_cast<int>(seed) * 18; // up to 200
        OwnedSet master, impression;
        FillFinger(master, count, 40, 40, seed);
        MakeImpression(master, impression, seed * 37 % 360, 5, 5, 2, 20, 10, seed);
        // Portable, AVX2, and the wide vector path where the processor has it.
        std::vector<int32_t> votes[3];
        std::vector<int16_t> tables[3];
        for (int vector = 0; vector < 3; ++vector) {
            SetVectorInstructions(vector >= 1);
            SetWideVectorInstructions(vector == 2);
            BuildPairTables(master.get(), &ws.tablesA, &params);
            BuildPairTables(impression.get(), &ws.tablesB, &params);
            ComputeMinutiaSimilarity(&ws, &params);
            VoteCandidatePairs(&ws, &params);
            // The workspace is larger than the sets, so only the count x count cells in use are
            // compared; the rest may hold values of an earlier seed.
            const size_t cells = static_cast<size_t>(ws.tablesA.count) * ws.tablesB.count;
            // Copied out, because the next path writes its votes into the same memory.
            votes[vector].assign(ws.votes, ws.votes + cells);
            const SetPairTables& t = ws.tablesB;
            const size_t square = static_cast<size_t>(t.count) * t.count;
            tables[vector].assign(t.distance, t.distance + square);
            tables[vector].insert(tables[vector].end(), t.direction, t.direction + square);
            tables[vector].insert(tables[vector].end(), t.relativeAngle, t.relativeAngle + square);
            tables[vector].push_back(static_cast<int16_t>(t.longestPair));
        }
        SetVectorInstructions(true);
        SetWideVectorInstructions(true);
        EXPECT_EQ(votes[1], votes[0]) << seed;
        EXPECT_EQ(votes[2], votes[0]) << seed;
        EXPECT_EQ(tables[1], tables[0]) << seed;
    }
}

// Calls the standard matcher directly, since Iso would put the conversion to records inside the
// counted stretch.
TEST_F(MatcherTest, AMatchAllocatesNothing)
{
    OwnedSet master, impression;
    FillFinger(master, 120, 30, 30, 4);
    MakeImpression(master, impression, 15, 8, -6, 2, 10, 12, 4);
    for (bool vector : {true, false}) {
        SetVectorInstructions(vector);
        // Read after the switch and right before the matches. No gtest macro may come between here
        // and the difference below, as gtest can allocate on its own account.
        const long before = gAllocations;
        const int own = Own(master, impression);
        const int iso = MatchStandardMinutiae(master.get(), impression.get(), &ws, &params, &result, 1);
        // With 0 the tables of master come from the call just before, so the score must be the
        // same.
        const int kept = MatchStandardMinutiae(master.get(), impression.get(), &ws, &params, &result, 0);
        EXPECT_EQ(gAllocations - before, 0) << (vector ? "" : "without vectors");
        EXPECT_GT(own, 0);
        EXPECT_GT(iso, 0);
        EXPECT_EQ(kept, iso);
    }
    SetVectorInstructions(true);
}

// Workspaces exactly as large as their sets, of sizes that are not whole
// vector widths: the vector paths read and write only inside the tables (the
// sanitizer build checks every access) and agree with the portable ones.
TEST(MatcherTables, VectorPathsStayInsideWorkspacesOfAnySize)
{
    MatchParams params;
    SetMatchDefaults(&params);
    // Four is the smallest set that is scored; the others lie next to 8, 16 and 32, where a loop
    // over whole vectors leaves a rest or starts one more round.
    for (int capacity : {4, 7, 9, 15, 17, 33}) {
        OwnedSet master, impression;
        // Sets up the 40 x 40 grid without minutiae; the loop below adds them. The grid is 640
        // pixels wide, so the spiral around 320 stays inside: its largest radius is 20 + 8 * 32 =
        // 276.
        FillFinger(master, 0, 40, 40, 1);
        // On a spiral 12 pixels apart and more: every pair is listed.
        for (int i = 0; i < capacity; ++i)
            master.Add(320 + (20 + 8 * i) * CosTable(i * 47 % 360) / 1024,
                       320 + (20 + 8 * i) * SinTable(i * 47 % 360) / 1024, i * 31 % 360, 10, i % 2);
        MakeImpression(master, impression, 5, 3, -2, 1, 0, 0, 9);
        // Drop and extra are 0, so none may be lost. The copy of the votes below reads capacity x
        // capacity cells and relies on it.
        ASSERT_EQ(impression->count, capacity);
        MatchWorkspace ws;
        ASSERT_TRUE(AllocMatchWorkspace(capacity, 64, 64, capacity, 64, 64, &params, &ws));
        MatchResult result;
        int scores[3];
        std::vector<int32_t> votes[3];
        for (int vector = 0; vector < 3; ++vector) {
            SetVectorInstructions(vector >= 1);
            SetWideVectorInstructions(vector == 2);
            scores[vector] = MatchMinutiae(master.get(), impression.get(), &ws, &params, &result, 1);
            votes[vector].assign(ws.votes, ws.votes + capacity * capacity);
        }
        SetVectorInstructions(true);
        SetWideVectorInstructions(true);
        // Each unordered pair once: 6 for 4 minutiae, 528 for 33.
        EXPECT_EQ(ws.tablesA.pairCount, capacity * (capacity - 1) / 2) << capacity;
        for (int vector = 1; vector < 3; ++vector) {
            EXPECT_EQ(scores[vector], scores[0]) << capacity << " path " << vector;
            EXPECT_EQ(votes[vector], votes[0]) << capacity << " path " << vector;
        }
        FreeMatchWorkspace(&ws);
    }
}

// One probe against many sets is the use of kept tables. Own builds them and the second call
// reuses them, so no match with another probe may come between the two.
TEST_F(MatcherTest, KeptProbeTablesGiveTheSameScores)
{
    OwnedSet probe;
    FillFinger(probe, 40, 18, 22, 3);
    std::vector<int> fresh;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        OwnedSet other;
        if (seed % 2)
            MakeImpression(probe, other, seed * 3, 4, 4, 2, 10, 2, seed);
        else
            FillFinger(other, 40, 18, 22, seed + 50);
        fresh.push_back(Own(probe, other));
        EXPECT_EQ(MatchMinutiae(probe.get(), other.get(), &ws, &params, &result, 0), fresh.back()) << seed;
    }
}

// A stored set keeps no square tables: the rows an alignment works out must
// be the built tables' rows (a coincident pair included: its direction is 0
// one way and 180 the other), and its scores those of the set itself.
TEST_F(MatcherTest, StoredSetsGiveTheRowsAndScoresOfBuiltTables)
{
    // Portable, AVX2, and the wide vector paths where the processor has them.
    for (int path = 0; path < 3; ++path) {
        const bool vector = path >= 1;
        SetVectorInstructions(vector);
        SetWideVectorInstructions(path == 2);
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            const int count = 10 + static_cast<int>(seed) * 23;
            OwnedSet master, other;
            FillFinger(master, count, 30, 30, 500 + seed);
            MakeImpression(master, other, seed * 29 % 360, 6, -4, 2, 15, 6, seed);
            other.Add(other->x[2], other->y[2], 77, 10, 1); // on top of minutia 2
            for (bool standard : {false, true}) {
                StoredPairTables stored;
                ASSERT_TRUE(stored.Build(other.get(), standard, &ws, &params));
                // A reference, not a copy: the matches further down reuse ws, so the rows have to
                // be compared before they run.
                const SetPairTables& built = ws.tablesB; // Build left its tables here
                SetPairTables kept;
                stored.View(&kept);
                ASSERT_EQ(kept.count, built.count);
                // No square table is there to read, so the values must come from PairTableRow,
                // PairDirection and PairRelativeAngle.
                EXPECT_EQ(kept.distance, nullptr);
                const int n = built.count;
                // One buffer for three rows in the order distance, relative angle, direction, each
                // n values long with kRowPadding spare cells behind it.
                std::vector<int16_t> rows(3 * (n + kRowPadding));
                for (int i = 0; i < n; ++i) {
                    PairTableRow(kept, i, rows.data(), rows.data() + n + kRowPadding, rows.data() + 2 * (n + kRowPadding));
                    for (int k = 0; k < n; ++k) {
                        ASSERT_EQ(rows[k], built.distance[i * n + k]) << seed << ": " << i << "," << k;
                        ASSERT_EQ(rows[n + kRowPadding + k], built.relativeAngle[i * n + k]) << seed << ": " << i << "," << k;
                        ASSERT_EQ(rows[2 * (n + kRowPadding) + k], built.direction[i * n + k]) << seed << ": " << i << "," << k;
                        ASSERT_EQ(PairDirection(kept, i, k), built.direction[i * n + k]);
                        ASSERT_EQ(PairRelativeAngle(kept, i, k), built.relativeAngle[i * n + k]);
                    }
                }
                auto match = standard ? MatchStandardMinutiae : MatchMinutiae;
                auto matchStored = standard ? MatchStoredStandardMinutiae : MatchStoredMinutiae;
                const int expected = match(master.get(), other.get(), &ws, &params, &result, 1);
                // The 0 reuses the tables of master that the match above built. Both functions
                // must be of the same format for that, which the two choices on standard ensure.
                EXPECT_EQ(matchStored(master.get(), stored, &ws, &params, &result, 0), expected)
                    << seed << (standard ? " standard" : " own") << " path " << path;
            }
        }
    }
    SetVectorInstructions(true);
    SetWideVectorInstructions(true);
}

// The voting sorts the probe's pairs into buckets made for the angle
// tolerance (narrow ones, and one bucket for tolerances over 20): scores
// computed once by this matcher at other tolerances, for built and stored
// sets on every path.
TEST_F(MatcherTest, ScoresAtOtherAngleTolerancesAreTheSameOnEveryBuild)
{
    // The pair 40/3 shows the effect: its own score is 1986 at tolerance 2, 6874 at 4 and 7689 at
    // 30. A seed of 0 stands for another finger instead of an impression.
    struct Case {
        int count, degrees, dx, dy, drop, extra;
        uint32_t seed;
        int tolerance, own, iso;
    } cases[] = {
        {40, 10, -12, 8, 15, 5, 3, 2, 1986, 888},   {40, 10, -12, 8, 15, 5, 3, 4, 6874, 3716},
        {60, 25, -30, 15, 20, 8, 5, 3, 2499, 1530}, {60, 25, -30, 15, 20, 8, 5, 6, 3802, 2614},
        {40, 30, 60, 40, 60, 25, 9, 5, 369, 206},   {40, 30, 60, 40, 60, 25, 9, 30, 380, 206},
        {40, 10, -12, 8, 15, 5, 3, 30, 7689, 4118}, {90, 45, 40, -20, 25, 15, 7, 30, 4959, 2724},
        {90, 45, 40, -20, 25, 15, 7, 45, 4574, 2724}, {60, 0, 0, 0, 0, 0, 0, 40, 0, 28},
        {150, 15, 5, 5, 10, 30, 8, 40, 2627, 4170},
    };
    for (int path = 0; path < 3; ++path) {
        SetVectorInstructions(path >= 1);
        SetWideVectorInstructions(path == 2);
        for (const Case& c : cases) {
            OwnedSet master, other;
            FillFinger(master, c.count, 22, 24, 1000 + c.count + c.seed);
            if (c.seed)
                MakeImpression(master, other, c.degrees, c.dx, c.dy, 2, c.drop, c.extra, c.seed);
            else
                FillFinger(other, c.count, 22, 24, 7000 + c.count);
            // Changed in a copy, so the fixture's parameters keep the default tolerance that ToIso
            // and later cases do not depend on.
            MatchParams p = params;
            p.angleTolerance = c.tolerance;
            const std::string what = std::to_string(c.count) + "/" + std::to_string(c.seed) + " at " +
                                     std::to_string(c.tolerance) + ", path " + std::to_string(path);
            EXPECT_EQ(MatchMinutiae(master.get(), other.get(), &ws, &p, &result, 1), c.own) << what;
            StoredPairTables stored;
            ASSERT_TRUE(stored.Build(other.get(), false, &ws, &p));
            EXPECT_EQ(MatchStoredMinutiae(master.get(), stored, &ws, &p, &result, 1), c.own) << what << " stored";
            OwnedSet ra, rb;
            ToIso(master, ra);
            ToIso(other, rb);
            EXPECT_EQ(MatchStandardMinutiae(ra.get(), rb.get(), &ws, &p, &result, 1), c.iso) << what;
        }
    }
    SetVectorInstructions(true);
    SetWideVectorInstructions(true);
}

TEST(MatcherTables, TablesAndDirections)
{
    // Values are scaled by 1024 and fit adding 0.5 and cutting towards zero: 30 degrees gives
    // 886.8 + 0.5, so 887, while 180 gives -1024 + 0.5, so -1023 and not -1024.
    struct Trig {
        int degrees, cosine, sine;
    } trig[] = {{0, 1024, 0}, {30, 887, 512}, {60, 512, 887}, {90, 0, 1024}, {91, -17, 1024},
                {180, -1023, 0}, {270, 0, -1023}, {359, 1024, -17}};
    for (const Trig& t : trig) {
        EXPECT_EQ(CosTable(t.degrees), t.cosine) << t.degrees;
        EXPECT_EQ(SinTable(t.degrees), t.sine) << t.degrees;
    }
    // Degrees grow from +x towards +y. A zero vector gives 0, and a direction just below 360, as
    // for (1000, -1), comes out as 0 and not 360.
    struct Direction {
        int dx, dy, degrees;
    } directions[] = {{0, 0, 0},    {10, 0, 0},   {0, 10, 90},  {-10, 0, 180}, {0, -10, 270},
                      {10, 10, 45}, {-5, 5, 135}, {-5, -5, 225}, {5, -5, 315},  {1000, -1, 0}};
    for (const Direction& d : directions)
        EXPECT_EQ(VectorDirection(d.dx, d.dy), d.degrees) << d.dx << "," << d.dy;
    // The root is rounded down, so inputs on both sides of a square matter: 4095 gives 63 and 4096
    // gives 64. 2093058 is 1023 * 1023 * 2, the squared length of a 1023 by 1023 diagonal.
    for (uint32_t v : {0u, 1u, 3u, 4u, 4095u, 4096u, 1048575u, 1048576u, 2093058u, 4294967295u}) {
        // Widened to 64 bits because the root of 4294967295 is 65535, and 65536 * 65536 no longer
        // fits 32 bits.
        const auto r = static_cast<uint64_t>(IntSqrt(v));
        EXPECT_LE(r * r, v);
        EXPECT_GT((r + 1) * (r + 1), v);
    }
}

// Levels outside the range take the nearest end: 9 gives the 640 of level 7, and -3 the 75 of
// level 1.
TEST(MatcherTables, ThresholdsByFormatAndLevel)
{
    struct Case {
        int format, level, threshold;
    } cases[] = {{kTemplateFormatOwn, 0, 40},  {kTemplateFormatOwn, 4, 240},  {kTemplateFormatOwn, 7, 640},
                 {kTemplateFormatOwn, 9, 640}, {kTemplateFormatIso, 4, 290},  {kTemplateFormatAnsi, 1, 75},
                 {kTemplateFormatAnsi, -3, 75}, {kTemplateFormatIso, 6, 470}};
    for (const Case& c : cases)
        EXPECT_EQ(MatchThreshold(c.format, c.level), c.threshold) << c.format << "/" << c.level;
}

// Scores computed once by this matcher. Every build (any optimisation, with
// or without sanitizers) must give exactly these, with and without the
// vector instructions.
TEST_F(MatcherTest, ScoresAreTheSameOnEveryBuild)
{
    // These run at the default angle tolerance. A change to the generators, the record conversion
    // or the matcher's arithmetic shows up here as a different number.
    struct Case {
        int count, degrees, dx, dy, drop, extra;
        uint32_t seed;
        int own, iso;
    } cases[] = {
        {12, 5, 3, 3, 10, 2, 1, 5453, 4206},
        {25, 0, 6, -4, 10, 3, 2, 7872, 4108},
        {40, 10, -12, 8, 15, 5, 3, 7558, 4118},
        {40, 350, 20, 10, 30, 10, 4, 5084, 2962},
        {60, 25, -30, 15, 20, 8, 5, 4218, 2930},
        {60, 340, 10, 30, 50, 20, 6, 4185, 2374},
        {90, 45, 40, -20, 25, 15, 7, 4574, 2724},
        {150, 15, 5, 5, 10, 30, 8, 2597, 4170},
        {40, 30, 60, 40, 60, 25, 9, 380, 206}, // refined
        {30, 80, -40, 60, 50, 20, 10, 0, 0}, // near the rotation limit
        {40, 0, 0, 0, 0, 0, 0, 0, 0}, // another finger
        {60, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (bool vector : {true, false}) {
        SetVectorInstructions(vector);
        for (const Case& c : cases) {
            OwnedSet master, other;
            FillFinger(master, c.count, 22, 24, 1000 + c.count + c.seed);
            // A seed of 0 marks the rows with another finger, made from a seed of its own (7000 +
            // count); the other rows derive the second set from master.
            if (c.seed)
                MakeImpression(master, other, c.degrees, c.dx, c.dy, 2, c.drop, c.extra, c.seed);
            else
                FillFinger(other, c.count, 22, 24, 7000 + c.count);
            EXPECT_EQ(Own(master, other), c.own) << c.count << "/" << c.seed << (vector ? "" : " without vectors");
            EXPECT_EQ(Iso(master, other), c.iso) << c.count << "/" << c.seed << (vector ? "" : " without vectors");
        }
    }
    SetVectorInstructions(true);
}

} // namespace
