/*
 * Checks the smoothing, filtering and binarisation of ridge images on small inputs whose results
 * can be worked out by hand. The image functions change their rows in place, so tests that need
 * the input afterwards copy it first. The last test runs the smoothing on equal input with vector
 * instructions off and then on; that switch outlives the test, which is why it ends by turning it
 * on again.
 */
#include "scanner/engine/Matcher.h"
#include "scanner/engine/RidgeSmoothing.h"
#include "tests/scanner/extraction/ExtractionFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace extractiontest;

TEST(RidgeSmoothing, LineFiltersFollowTheUnitSquareRule)
{
    const DirectionFilter* table = DirectionFilterTable();
    for (int o = 0; o < 120; ++o) {
        // A tap stands for itself and for its mirror image through the centre, so the table lists
        // only the rows above and the pixels to the left, and each weight counts twice. For
        // orientation 0 that gives 10201 + 2 * 5 * 10201 = 11 * 10201, the total expected of every
        // orientation.
        int total = table[o].centre;
        for (int k = 0; k < table[o].count; ++k) {
            const auto& t = table[o].taps[k];
            EXPECT_TRUE(t.dy < 0 || (t.dy == 0 && t.dx < 0)) << "orientation " << o;
            total += 2 * t.weight;
        }
        EXPECT_EQ(total, 11 * 10201) << "orientation " << o;
    }

    auto weightAt = [&](int o, int dy, int dx) {
        for (int k = 0; k < table[o].count; ++k)
            if (table[o].taps[k].dy == dy && table[o].taps[k].dx == dx)
                return static_cast<int>(table[o].taps[k].weight);
        return 0;
    };
    EXPECT_EQ(table[0].centre, 10201);
    EXPECT_EQ(table[0].count, 5);
    EXPECT_EQ(table[60].count, 5);
    for (int d = 1; d <= 5; ++d) {
        EXPECT_EQ(weightAt(0, 0, -d), 10201);
        EXPECT_EQ(weightAt(60, -d, 0), 10201);
    }
    // Off the axes the line covers pixels only in part, so the weight spreads over 12 taps instead
    // of 5 and the centre drops below 10201.
    EXPECT_EQ(table[10].centre, 9685);
    EXPECT_EQ(table[10].count, 12);
    EXPECT_EQ(weightAt(10, 0, -1), 7648);
    EXPECT_EQ(weightAt(10, -1, -4), 9489);
}

TEST(RidgeSmoothing, SmoothingAveragesAlongTheRidgeOrOverTheNeighbourhood)
{
    std::mt19937 random(5);
    ImageRows image(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image[y][x] = static_cast<uint8_t>(random() % 256);
    const ImageRows before = image;
    ImageRows directions = Foreground(40, 30, 0);
    directions[15][25] = kNoOrientation;
    directions[0][0] = kNoOrientation;
    SmoothAlongRidges(40, 30, image.Rows(), directions.Rows());

    // The expected values come from the untouched copy and are cut off by integer division, so
    // feeding already smoothed neighbours into a mean would show up here.
    int along = 0;
    for (int dx = -5; dx <= 5; ++dx)
        along += before[15][20 + dx];
    EXPECT_EQ(image[15][20], along / 11);
    int around = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            around += before[15 + dy][25 + dx];
    EXPECT_EQ(image[15][25], around / 9);
    // At the edge only the pixels inside count.
    EXPECT_EQ(image[0][0], (before[0][0] + before[0][1] + before[1][0] + before[1][1]) / 4);
    int edge = 0;
    for (int dx = 0; dx <= 5; ++dx)
        edge += before[15][dx];
    EXPECT_EQ(image[15][0], edge / 6);
}

TEST(RidgeSmoothing, EdgeWeightFallsForDiagonalRidges)
{
    // 10, 50, 70 and 110 each lie 10 steps from an axis (0 or 60, with 120 wrapping round to 0)
    // and share one weight, while 30 and 90 lie halfway between the axes.
    const struct {
        int orientation, weight;
    } cases[] = {{0, 100}, {60, 100}, {30, 78}, {90, 78}, {10, 95}, {50, 95}, {70, 95}, {110, 95}, {127, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(EdgeWeight(c.orientation), c.weight) << "orientation " << c.orientation;
}

TEST(RidgeSmoothing, UnreliableRidgeFlowIsPlannedMoreSmoothingPasses)
{
    ExtractionParams p = Defaults();
    const struct {
        int unreliability, passes;
    } cases[] = {{0, 0}, {20, 0}, {22, 1}, {25, 2}, {30, 4}, {200, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(PlannedSmoothingPasses(&p, c.unreliability), c.passes) << "unreliability " << c.unreliability;
    // With the floor raised to the cap there is no span left between them, and even a very high
    // unreliability must plan no pass.
    p.smoothingFloor = p.smoothingCap;
    EXPECT_EQ(PlannedSmoothingPasses(&p, 200), 0);
}

TEST(RidgeSmoothing, CheckerboardIsAllRidgeEdge)
{
    ImageRows board(20, 20), solid(20, 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            board[y][x] = (x + y) % 2 ? 255 : 0;
    ImageRows directions = Foreground(20, 20);
    EXPECT_EQ(EdgePixelRatio(20, 20, board.Rows(), directions.Rows()), 255);
    EXPECT_EQ(EdgePixelRatio(20, 20, solid.Rows(), directions.Rows()), 0);
    // The same board with every pixel marked as background leaves nothing to count, which must
    // give 0.
    ImageRows background = Foreground(20, 20, kBackgroundBit);
    EXPECT_EQ(EdgePixelRatio(20, 20, board.Rows(), background.Rows()), 0);
}

TEST(RidgeSmoothing, MajorityFilterRemovesLonePixelsAndWhitensTheFrame)
{
    ImageRows image = FromArt({
        "........",
        ".####...",
        ".#.##...",
        ".####...",
        "........",
        "......#.",
        "........",
        "########",
    });
    MajorityFilter(8, 8, image.Rows());
    EXPECT_EQ(image[2][2], 0);   // hole in a ridge filled
    EXPECT_EQ(image[5][6], 255); // lone ridge pixel gone
    EXPECT_EQ(image[7][3], 255); // frame
    // Seven of the eight neighbours are ridge, the filled hole being the only white one, so this
    // pixel has to stay ridge.
    EXPECT_EQ(image[2][3], 0);
}

TEST(RidgeSmoothing, AdaptiveBinarisationPicksTheWindowByDensity)
{
    // A pixel just above the small window's mean but below the large one's.
    ImageRows grey(31, 31, 100);
    // The dark patch is 7 x 7 with a mean of (48 * 60 + 70) / 49, about 60, while the whole image
    // averages about 98. The centre value 70 lies between the two, so the choice of window alone
    // decides its colour.
    for (int y = 12; y <= 18; ++y)
        for (int x = 12; x <= 18; ++x)
            grey[y][x] = 60;
    grey[15][15] = 70;
    ExtractionParams p = Defaults();
    for (int density : {int{p.densityHigh}, 0}) {
        ImageRows work = grey;
        ImageRows map(31, 31, static_cast<uint8_t>(density));
        BinarizeAdaptive(&p, 31, 31, work.Rows(), map.Rows());
        EXPECT_EQ(work[15][15], density ? 255 : 0) << "density " << density;
    }
}

TEST(RidgeSmoothing, VectorAndPortablePathsSmoothAlike)
{
    // Noise under a direction map of runs of every length (some without
    // orientation, some background), with and without a plan of passes.
    std::mt19937 random(3);
    // 97 is prime, so no vector width divides a row evenly and the leftover pixels are compared
    // too.
    const int w = 97, h = 61;
    ImageRows grey(w, h), directions(w, h), plan(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            const int run = 1 + static_cast<int>(random() % 24);
            const int pick = static_cast<int>(random() % 10);
            // Background runs still carry a valid orientation from 0 to 119 beneath the background
            // bit.
            const uint8_t o = pick == 0 ? kNoOrientation : static_cast<uint8_t>(random() % 120);
            const uint8_t background = pick == 1 ? kBackgroundBit : 0;
            for (int i = 0; i < run && x < w; ++i, ++x) {
                directions[y][x] = static_cast<uint8_t>(o | background);
                grey[y][x] = static_cast<uint8_t>(random());
                plan[y][x] = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random() % 8);
            }
        }
    }
    ImageRows smoothed[2] = {ImageRows(w, h), ImageRows(w, h)};
    ImageRows adaptive[2] = {ImageRows(w, h), ImageRows(w, h)};
    for (int vector = 0; vector < 2; ++vector) {
        SetVectorInstructions(vector == 1);
        memcpy(smoothed[vector].Data(), grey.Data(), static_cast<size_t>(w) * h);
        SmoothAlongRidges(w, h, smoothed[vector].Rows(), directions.Rows());
        ImageRows passes(w, h);
        // Both paths get their own copy of the plan, so they start alike whatever the call leaves
        // in it.
        memcpy(passes.Data(), plan.Data(), static_cast<size_t>(w) * h);
        memcpy(adaptive[vector].Data(), grey.Data(), static_cast<size_t>(w) * h);
        SmoothAlongRidgesAdaptive(w, h, adaptive[vector].Rows(), directions.Rows(), passes.Rows());
    }
    SetVectorInstructions(true);
    EXPECT_EQ(0, memcmp(smoothed[0].Data(), smoothed[1].Data(), static_cast<size_t>(w) * h));
    EXPECT_EQ(0, memcmp(adaptive[0].Data(), adaptive[1].Data(), static_cast<size_t>(w) * h));
    // Two paths that both left the image alone would also match each other; this rules that out
    // for the adaptive smoothing.
    EXPECT_NE(0, memcmp(adaptive[0].Data(), grey.Data(), static_cast<size_t>(w) * h));
}
