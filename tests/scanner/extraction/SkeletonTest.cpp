/*
 * Draws small ridge images, with 0 for ridge and 255 for white, and checks how lines are thinned,
 * joined and cleaned in them. The functions under test change the image in place, so cases that
 * must leave it alone compare it with an earlier copy. Failures print the image as text art.
 */
#include "scanner/engine/Skeleton.h"
#include "tests/scanner/extraction/ExtractionFixtures.h"

#include <gtest/gtest.h>

using namespace extractiontest;

namespace {

void Line(ImageRows& image, int x0, int x1, int y)
{
    for (int x = x0; x <= x1; ++x)
        image[y][x] = 0;
}

void Pixels(ImageRows& image, std::initializer_list<std::pair<int, int>> xy)
{
    for (auto [x, y] : xy)
        image[y][x] = 0;
}

} // namespace

TEST(Skeleton, CrossingNumberTellsEndingsFromForks)
{
    ImageRows image = FromArt({
        ".......",
        ".#...#.",
        "..#.#..",
        "...#...",
        "...#...",
        "...#...",
        ".......",
    });
    // A crossing number of 1 marks an ending, 2 a pixel that a line runs through and 3 a fork.
    EXPECT_EQ(CrossingNumber(image.Rows(), 3, 3), 3);
    EXPECT_EQ(CrossingNumber(image.Rows(), 5, 3), 1);
    EXPECT_EQ(CrossingNumber(image.Rows(), 4, 3), 2);
    EXPECT_EQ(CountRidgeNeighbours(image.Rows(), 3, 3), 3);
    // Up-left and up-right of (3, 3) are ridge; bits 7 and 1, and below, 4.
    EXPECT_EQ(NeighbourCode(image.Rows(), 3, 3), (1 << 1) | (1 << 4) | (1 << 7));
}

TEST(Skeleton, ThinningLeavesOnePixelLinesAndStopsAtNoPasses)
{
    ImageRows bar(50, 25, 255);
    for (int y = 10; y <= 14; ++y)
        Line(bar, 5, 40, y);
    ImageRows untouched = bar;
    ExtractionParams p = Defaults();
    p.thinningPasses = 0;
    ThinRidges(&p, 50, 25, untouched.Rows());
    EXPECT_EQ(ToArt(untouched), ToArt(bar));

    p.thinningPasses = 12;
    ThinRidges(&p, 50, 25, bar.Rows());
    // The bar spans columns 5 to 40, but thinning may shorten its ends, so five columns at either
    // side are left out.
    for (int x = 10; x <= 35; ++x) {
        int ridge = 0;
        for (int y = 0; y < 25; ++y)
            ridge += bar[y][x] == 0;
        EXPECT_EQ(ridge, 1) << "column " << x << "\n" << ToArt(bar);
    }
}

TEST(Skeleton, FacingEndingsAreJoinedOnlyWhenTheJoinRunsOnTheRidges)
{
    // The endings are 10 columns apart. Shifting one ridge down by 4 makes the distance only about
    // 10.8, still below the 15 passed in, so it is the slanted direction of the join that must
    // prevent it.
    for (int offset : {0, 4}) {
        ImageRows image(70, 41, 255);
        Line(image, 5, 24, 20);
        Line(image, 34, 60, 20 + offset);
        const ImageRows before = image;
        ImageRows mask = Foreground(70, 41);
        BridgeRidgeGaps(70, 41, image.Rows(), mask.Rows(), 15);
        if (offset == 0) {
            for (int x = 25; x < 34; ++x)
                EXPECT_EQ(image[20][x], 0) << "gap pixel " << x;
        } else {
            EXPECT_EQ(ToArt(image), ToArt(before));
        }
    }
}

TEST(Skeleton, ShortBridgeBetweenTwoForkedRidgesIsRemoved)
{
    ImageRows image(70, 50, 255);
    Line(image, 5, 60, 20);
    Line(image, 5, 60, 30);
    Pixels(image, {{30, 21}, {31, 22}, {31, 23}, {32, 24}, {32, 25}, {33, 26}, {33, 27}, {34, 28}, {34, 29}});
    ImageRows mask = Foreground(70, 50);
    CleanBifurcations(70, 50, image.Rows(), mask.Rows(), 10, 15);
    // The area checked is wider than the bridge, which stays within columns 30 to 34, so stray
    // pixels beside it would be noticed as well.
    for (int y = 21; y < 30; ++y)
        for (int x = 28; x < 37; ++x)
            EXPECT_EQ(image[y][x], 255) << "bridge pixel " << x << "," << y << "\n" << ToArt(image);
    for (int x = 5; x <= 60; ++x) {
        EXPECT_EQ(image[20][x], 0) << x;
        EXPECT_EQ(image[30][x], 0) << x;
    }
}

TEST(Skeleton, SmallLoopLosesItsLongerArmAndALargeOneStays)
{
    // With top at 16 the upper arm has 3 + 10 + 3 = 16 pixels, with 13 it has 6 + 10 + 6 = 22. The
    // straight arm between the two forks has 11 pixels both times, so in the small loop the upper
    // arm is the one to go.
    for (int top : {16, 13}) {
        ImageRows image(70, 40, 255);
        Line(image, 5, 60, 20);
        // The upper arm leaves the ridge at (20, 20) and comes back at (32, 20).
        for (int y = 19; y > top; --y)
            image[y][20] = 0;
        Line(image, 21, 30, top);
        // The arm steps diagonally to column 32 and then drops straight down. With top at 16 the
        // columns are 31, 32 and 32 for rows 17 to 19.
        for (int y = top + 1; y < 20; ++y)
            image[y][y - top + 30 > 32 ? 32 : y - top + 30] = 0;
        const ImageRows before = image;
        ImageRows mask = Foreground(70, 40);
        CleanBifurcations(70, 40, image.Rows(), mask.Rows(), 10, 15);
        if (top == 16) {
            for (int x = 21; x <= 30; ++x)
                EXPECT_EQ(image[top][x], 255) << "arm pixel " << x << "\n" << ToArt(image);
            for (int x = 5; x <= 60; ++x)
                EXPECT_EQ(image[20][x], 0) << x << "\n" << ToArt(image);
        } else {
            EXPECT_EQ(ToArt(image), ToArt(before));
        }
    }
}

TEST(Skeleton, DrawnLinesAreBlockedByRidgePixelsInBetween)
{
    ImageRows image(20, 20, 255);
    EXPECT_EQ(IsLineBlocked(2, 2, 15, 9, image.Rows()), 0);
    DrawRidgeLine(2, 2, 15, 9, image.Rows());
    EXPECT_EQ(image[2][2], 0);
    EXPECT_EQ(image[9][15], 0);
    int drawn = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            drawn += image[y][x] == 0;
    // The line spans 13 columns and 7 rows, so it needs one pixel per column, 14 with both ends.
    EXPECT_EQ(drawn, 14);
    ImageRows crossing(20, 20, 255);
    for (int y = 0; y < 20; ++y)
        crossing[y][8] = 0;
    EXPECT_EQ(IsLineBlocked(2, 2, 15, 9, crossing.Rows()), 1);
    // Ridge pixels at either end do not block.
    ImageRows ends(20, 20, 255);
    ends[2][2] = ends[9][15] = 0;
    EXPECT_EQ(IsLineBlocked(2, 2, 15, 9, ends.Rows()), 0);
}
