/*
 * Checks how minutiae candidates are found on small drawn images and how false ones are marked and
 * then dropped. A candidate is one index across the parallel arrays of a CandidateList, and a
 * rejected one stays in the list with a kReject code in place of its angle. CompactCandidates
 * afterwards closes the gaps, so tests read reject codes by original index before compaction. Most
 * cases sit on both sides of a threshold, so a moved limit shows up as a failed row.
 */
#include "scanner/engine/MinutiaeDetection.h"
#include "tests/scanner/extraction/ExtractionFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace extractiontest;

namespace {

struct Candidate {
    int x, y, angle, type;
};

// Takes plain ints and narrows them to the widths of the list's arrays. An angle may also be a
// reject code, which is how the compaction test plants candidates that are already rejected.
std::unique_ptr<CandidateList> ListOf(std::initializer_list<Candidate> candidates)
{
    auto list = std::make_unique<CandidateList>();
    list->count = 0;
    for (const auto& c : candidates) {
        const int i = list->count++;
        list->x[i] = static_cast<int16_t>(c.x);
        list->y[i] = static_cast<int16_t>(c.y);
        list->angle[i] = static_cast<int16_t>(c.angle);
        list->type[i] = static_cast<uint8_t>(c.type);
        list->spread[i] = 0;
    }
    return list;
}

} // namespace

TEST(MinutiaeDetection, IsolatedTwelvePixelSegmentLeavesNoMinutiae)
{
    ImageRows image(60, 40, 255);
    for (int x = 20; x < 32; ++x)
        image[20][x] = 0;
    ImageRows mask = Foreground(60, 40);
    auto list = ListOf({});
    DetectMinutiae(60, 40, image.Rows(), mask.Rows(), list.get(), 20, 15, 10, 10);
    // The black run covers x 20 to 31. Both of its ends are still recorded as candidates, so the
    // count stays 2 until compaction, and only the angles tell that they were rejected.
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->angle[0], kRejectShortRidge);
    EXPECT_EQ(list->angle[1], kRejectShortRidge);
    CompactCandidates(list.get());
    EXPECT_EQ(list->count, 0);
}

TEST(MinutiaeDetection, EndingsPointAlongTheirRidgeAndForksBetweenTheirCloseBranches)
{
    ImageRows image(80, 60, 255);
    for (int x = 20; x < 60; ++x)
        image[30][x] = 0; // endings at x 20 (pointing left, 180) and 59 (right, 0)
    ImageRows mask = Foreground(80, 60, 0);
    auto list = ListOf({});
    DetectMinutiae(80, 60, image.Rows(), mask.Rows(), list.get(), 20, 15, 10, 10);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->angle[0], 180);
    EXPECT_EQ(list->angle[1], 0);
    EXPECT_EQ(list->type[0], 0);
    EXPECT_EQ(list->spread[0], 0); // parallel orientation all round

    // Each row gives three branch angles. In the first, 100 and 140 are 40 degrees apart and 300
    // is 160 from both, so the result is the middle of the close pair, 120. In the second, a plain
    // average of 340 and 20 would give 180, the wrong way round. A negative angle rejects the fork
    // even though the other two are usable.
    const struct {
        int a0, a1, a2, expected;
    } forks[] = {
        {100, 140, 300, 120},           // two close branches and one the other way
        {340, 20, 180, 0},              // their mean across 0 degrees
        {10, 40, 70, kRejectShortRidge}, // all within 90 degrees
        {-10, 40, 200, kRejectShortBranch},
    };
    for (const auto& f : forks) {
        BranchTraces t{{1, 1, 1}, {20, 20, 20}, {f.a0, f.a1, f.a2}};
        EXPECT_EQ(BifurcationDirection(t, 20), f.expected) << f.a0 << " " << f.a1 << " " << f.a2;
    }
    // The angles are those of the first fork above, which gave 120, so the rejection here comes
    // from the other two triples alone.
    BranchTraces forked{{2, 2, 1}, {12, 15, 20}, {100, 140, 300}};
    EXPECT_EQ(BifurcationDirection(forked, 20), kRejectForkedBranches);
}

TEST(MinutiaeDetection, CloseOpposedPairsAreRemovedByDistanceAndType)
{
    // The two angles used below, 10 and 180, are 170 degrees apart, so a pair need not be exactly
    // opposite to count as opposed. At 4 pixels endings stay while forks still go, so the distance
    // limit depends on the type.
    const struct {
        const char* what;
        int dx, type, removeSetting;
        bool removed;
    } cases[] = {
        {"2 pixels, endings", 2, 0, 1, true},
        {"2 pixels, forks", 2, 1, 1, true},
        {"4 pixels, endings", 4, 0, 1, false},
        {"4 pixels, forks", 4, 1, 1, true},
        {"2 pixels, setting off", 2, 0, 0, false},
    };
    ExtractionParams p = Defaults();
    ImageRows mask = Foreground(100, 100);
    for (const auto& c : cases) {
        p.removeOpposedPairs = c.removeSetting;
        // A new list for each case, because a rejection overwrites the angle that the next case
        // would need.
        auto list = ListOf({{50, 50, 10, c.type}, {50 + c.dx, 50, 180, c.type}});
        RemoveFalseMinutiae(&p, 100, 100, nullptr, mask.Rows(), list.get(), 0);
        EXPECT_EQ(list->angle[0] == kRejectOpposedPair, c.removed) << c.what;
        EXPECT_EQ(list->angle[1] == kRejectOpposedPair, c.removed) << c.what;
    }
}

TEST(MinutiaeDetection, CandidateWithMoreThanFiveCloseOnesIsACluster)
{
    ExtractionParams p = Defaults();
    ImageRows mask = Foreground(100, 100);
    // The six points lie 10 to 10.3 pixels from (50, 50). Each has only the centre and two ring
    // neighbours that near, the others being over 17 pixels away, so the ring itself must keep its
    // angles. All angles equal 90, which keeps the opposed pair rule out of this test.
    const Candidate ring[] = {{60, 50, 90, 0}, {55, 59, 90, 0}, {45, 59, 90, 0},
                              {40, 50, 90, 0}, {45, 41, 90, 0}, {55, 41, 90, 0}};
    for (int others : {6, 5}) {
        auto list = ListOf({});
        list->count = 0;
        auto add = [&](const Candidate& c) {
            const int i = list->count++;
            list->x[i] = static_cast<int16_t>(c.x);
            list->y[i] = static_cast<int16_t>(c.y);
            list->angle[i] = static_cast<int16_t>(c.angle);
            list->type[i] = static_cast<uint8_t>(c.type);
        };
        add({50, 50, 90, 0});
        for (int i = 0; i < others; ++i)
            add(ring[i]);
        RemoveFalseMinutiae(&p, 100, 100, nullptr, mask.Rows(), list.get(), 0);
        EXPECT_EQ(list->angle[0] == kRejectCluster, others == 6) << others << " others";
        for (int i = 1; i <= others; ++i)
            EXPECT_EQ(list->angle[i], 90) << others << " others, candidate " << i;
    }
}

TEST(MinutiaeDetection, CandidatesNearTheBorderOrTheBackgroundAreRejected)
{
    // A background column of -1 leaves the mask all foreground, so that only the image edge can
    // reject. Otherwise a single mask pixel in the candidate's own row is marked, which is enough
    // to reject an ending up to 5 pixels away and a fork up to 3.
    const struct {
        const char* what;
        int x, type, backgroundColumn;
        bool rejected;
    } cases[] = {
        {"4 pixels from the left edge", 4, 0, -1, true},
        {"5 pixels from the left edge", 5, 0, -1, false},
        {"ending, background 5 pixels away", 50, 0, 55, true},
        {"ending, background 6 pixels away", 50, 0, 56, false},
        {"fork, background 3 pixels away", 50, 1, 53, true},
        {"fork, background 4 pixels away", 50, 1, 54, false},
    };
    ExtractionParams p = Defaults();
    for (const auto& c : cases) {
        ImageRows mask = Foreground(100, 100);
        if (c.backgroundColumn >= 0)
            mask[50][c.backgroundColumn] |= kBackgroundBit;
        auto list = ListOf({{c.x, 50, 30, c.type}});
        RemoveFalseMinutiae(&p, 100, 100, nullptr, mask.Rows(), list.get(), 0);
        EXPECT_EQ(list->angle[0] == kRejectBorder, c.rejected) << c.what;
    }
}

TEST(MinutiaeDetection, CandidateInAFlatPatchHasNoRidgeContrast)
{
    ExtractionParams p = Defaults();
    ImageRows mask = Foreground(120, 120);
    ImageRows ridges = Stripes(120, 120, 0, 9);
    for (int y = 0; y < 120; ++y)
        for (int x = 60; x < 120; ++x)
            ridges[y][x] = 128;
    // The grey changes from stripes to flat at x 60. The candidates stand 30 and 35 columns from
    // that change, so a 30 x 30 patch round either one sees only its own half.
    auto list = ListOf({{30, 60, 0, 0}, {95, 60, 0, 0}});
    RemoveFalseMinutiae(&p, 120, 120, ridges.Rows(), mask.Rows(), list.get(), 50);
    EXPECT_EQ(list->angle[0], 0);
    EXPECT_EQ(list->angle[1], kRejectNoContrast);

    // Without the grey image, or with unreliable ridge flow, nothing is tested.
    auto again = ListOf({{95, 60, 0, 0}});
    // Only the last argument differs from the call above, 96 instead of 50, and the same flat spot
    // now keeps its angle.
    RemoveFalseMinutiae(&p, 120, 120, ridges.Rows(), mask.Rows(), again.get(), 96);
    EXPECT_EQ(again->angle[0], 0);

    uint8_t flat[30][30];
    memset(flat, 90, sizeof(flat));
    EXPECT_EQ(IsLowContrastPatch(flat), 1);
}

TEST(MinutiaeDetection, CompactionKeepsValidCandidatesInOrder)
{
    // Indices 1 and 3 carry reject codes, so 0 and 2 move to slots 0 and 1. The type is checked as
    // well as x because the parallel arrays must move together.
    auto list = ListOf({{10, 10, 5, 0}, {20, 10, kRejectCluster, 0}, {30, 10, 7, 1}, {40, 10, kRejectNoContrast, 1}});
    CompactCandidates(list.get());
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->x[0], 10);
    EXPECT_EQ(list->x[1], 30);
    EXPECT_EQ(list->type[1], 1);
}
