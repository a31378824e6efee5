/*
 * Checks the path from grey pixels to ridge orientation, singular points and background. Sums of
 * pixel differences become an orientation code and an unreliability; the codes of neighbouring
 * blocks are then followed round a circuit to find loops, deltas and whorls, and unreliable areas
 * are marked as background in the orientation image. An orientation covers half a turn in 120
 * codes of 1.5 degrees, so code 119 is next to code 0. The last two tests hold the vector and
 * portable implementations to identical results.
 */
#include "scanner/engine/Matcher.h"
#include "scanner/engine/Orientation.h"
#include "tests/scanner/extraction/ExtractionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

using namespace extractiontest;

TEST(Orientation, StripesEightPixelsApartGiveTheirOrientationInEveryBlockAndPixel)
{
    // A code is the angle divided by 1.5, so 90 degrees is 60 and 45 degrees is 30.
    const struct {
        double degrees;
        int code;
    } cases[] = {{0, 0}, {90, 60}, {45, 30}};
    const int w = 128, h = 128;
    ExtractionParams p = Defaults();
    for (const auto& c : cases) {
        ImageRows image = Stripes(w, h, c.degrees, 8);
        const BlockGrid grid = BlockGridSize(w, h, 16);
        // 128 / 16 gives 8 blocks each way, hence 64 entries. These sizes must change together
        // with w and h.
        std::vector<uint8_t> raw(64), corrected(64), unreliability(64);
        EstimateBlockOrientationTwoScale(&p, w, h, image.Rows(), grid.acrossUp, grid.downUp, 16, raw.data(),
                                         corrected.data(), unreliability.data());
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(raw[i], c.code) << c.degrees << " degrees, block " << i;
            ASSERT_EQ(corrected[i], c.code) << c.degrees << " degrees, block " << i;
            ASSERT_LT(unreliability[i], 60) << c.degrees << " degrees, block " << i;
        }

        ImageRows directions(w, h);
        EstimatePixelOrientation(&p, w, h, image.Rows(), directions.Rows(), 12, p.pixelFlatLevelTwoScale);
        // A 25 x 25 window reaches 12 pixels from its centre, and the differences inside it need
        // one more neighbour, so only pixels at least 13 from the edge have a complete window.
        for (int y = 13; y < h - 13; ++y)
            for (int x = 13; x < w - 13; ++x)
                ASSERT_EQ(directions[y][x], c.code) << c.degrees << " degrees at " << x << "," << y;
    }
}

TEST(Orientation, FlatGreyIsUnreliableWhateverItsOrientation)
{
    ImageRows image(64, 64, 120);
    ImageRows directions(64, 64);
    ExtractionParams p = Defaults();
    EstimatePixelOrientation(&p, 64, 64, image.Rows(), directions.Rows(), 12, p.pixelFlatLevelTwoScale);
    EXPECT_EQ(directions[32][32], kNoOrientation);
    // The estimate writes its unreliability over the image it was given: this pixel held 120
    // before the call. Callers that still need the grey values must keep a copy.
    EXPECT_EQ(image[32][32], 255);

    // Sums just at the flat limit keep their orientation but not their trust.
    const OrientationEstimate e = OrientationFromSums(0, 700, 1000, 700, 1000);
    EXPECT_EQ(e.orientation, 0);
    EXPECT_EQ(e.unreliability, 255);
    // With the limit one lower, the same sums are fully trusted, so a value equal to the limit
    // still counts as flat.
    EXPECT_EQ(OrientationFromSums(0, 700, 1000, 700, 999).unreliability, 0);
}

namespace {

// A block map of n x n blocks whose orientation follows f(x, y) in radians.
std::vector<uint8_t> BlockField(int n, const std::function<double(double, double)>& f)
{
    std::vector<uint8_t> map(n * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // The remainder keeps the sign of f, so a negative one is moved up by pi: -30 degrees
            // becomes 150, code 100. The final % 120 is needed because angles just under 180 round
            // up: 179.5 / 1.5 rounds to 120, which must become 0.
            double t = std::fmod(f(c, r), std::numbers::pi);
            if (t < 0)
                t += std::numbers::pi;
            map[r * n + c] = static_cast<uint8_t>(std::lround(t * 180 / std::numbers::pi / 1.5) % 120);
        }
    return map;
}

} // namespace

TEST(Orientation, LoopDeltaAndWhorlGiveTheirPoincareKinds)
{
    // The centre lies between block positions, so atan2 is never asked for the angle of a zero
    // vector.
    const double cx = 4.3, cy = 4.4;
    // Going once round the centre, atan2 turns by a full circle. Half of it turns the orientation
    // by half a circle, giving kind 1 or, reversed, -1, and the whole of it gives 2. The jump of
    // atan2 from pi to -pi leaves no seam, since halved it is still pi, which is the same
    // orientation.
    const struct {
        const char* what;
        std::function<double(double, double)> field;
        int kind;
    } cases[] = {
        {"loop", [&](double x, double y) { return 0.5 * std::atan2(y - cy, x - cx); }, 1},
        {"delta", [&](double x, double y) { return -0.5 * std::atan2(y - cy, x - cx); }, -1},
        {"whorl", [&](double x, double y) { return std::atan2(y - cy, x - cx) + std::numbers::pi / 2; }, 2},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> map = BlockField(9, c.field);
        SingularPointList blocks;
        FindSingularBlocks(9, 9, 9, map.data(), &blocks);
        ASSERT_GT(blocks.count, 0) << c.what;
        // More than one block near the centre may be reported, so each is allowed to be one block
        // off, but all must agree on the kind.
        for (int i = 0; i < blocks.count; ++i) {
            EXPECT_EQ(blocks.kind[i], c.kind) << c.what;
            EXPECT_EQ(blocks.direction[i], -1);
            EXPECT_LE(std::abs(blocks.x[i] - 4), 1) << c.what;
            EXPECT_LE(std::abs(blocks.y[i] - 4), 1) << c.what;
        }
    }
    // A parallel field has none.
    const std::vector<uint8_t> flat = BlockField(9, [](double, double) { return 0.3; });
    SingularPointList blocks;
    FindSingularBlocks(9, 9, 9, flat.data(), &blocks);
    EXPECT_EQ(blocks.count, 0);
}

TEST(Orientation, PoincareSumIsZeroWhenAStepTurnsByExactlyNinetyDegrees)
{
    // The steps are 20, 20, 60 and, back from 100 to 0, another 20. They would add up to 120, a
    // half turn, but 60 codes could equally be a turn the other way, so the result is 0.
    const int ambiguous[] = {0, 20, 40, 100};   // 40 -> 100 is 60 codes
    // The step from 90 back to 0 counts as +30 across the wrap, so four steps of 30 make 120
    // codes, which is 1.
    const int core[] = {0, 30, 60, 90};         // half a turn
    const int delta[] = {90, 60, 30, 0};
    // Eight steps of 30 make 240 codes, two half turns.
    const int whorl[] = {0, 30, 60, 90, 0, 30, 60, 90};
    EXPECT_EQ(PoincareSum(4, ambiguous), 0);
    EXPECT_EQ(PoincareSum(4, core), 1);
    EXPECT_EQ(PoincareSum(4, delta), -1);
    EXPECT_EQ(PoincareSum(8, whorl), 2);
}

TEST(Orientation, UnreliableBlocksLoseTheirOrientationAndHideSingularPoints)
{
    ExtractionParams p = Defaults();
    std::vector<uint8_t> map = BlockField(9, [](double x, double y) { return 0.5 * std::atan2(y - 4.4, x - 4.3); });
    // Every block sits exactly at the limit, which already counts as unreliable. The map holds the
    // loop field used above, so finding no singular block below is due to the masking.
    std::vector<uint8_t> unreliability(81, p.blockReliabilityLimit);
    MaskUnreliableBlocks(&p, 9, 9, map.data(), unreliability.data());
    for (uint8_t v : map)
        ASSERT_EQ(v, 255);
    SingularPointList blocks;
    FindSingularBlocks(9, 9, 9, map.data(), &blocks);
    EXPECT_EQ(blocks.count, 0);

    // Five reliable blocks round a block keep it; four do not.
    std::vector<uint8_t> keep(9, 40), drop(9, 40);
    // The middle block, index 4, is itself the entry that differs between the two cases.
    std::vector<uint8_t> five = {0, 0, 0, 0, 0, 255, 255, 255, 255};
    std::vector<uint8_t> four = {0, 0, 0, 0, 255, 255, 255, 255, 255};
    MaskUnreliableBlocks(&p, 3, 3, keep.data(), five.data());
    MaskUnreliableBlocks(&p, 3, 3, drop.data(), four.data());
    EXPECT_EQ(keep[4], 40);
    EXPECT_EQ(drop[4], 255);
}

TEST(Orientation, OpposedSingularBlocksNextToEachOtherCancel)
{
    ImageRows directions = Foreground(64, 64, 10);
    SingularPointList blocks{};
    blocks.count = 3;
    // Blocks (1, 1) and (2, 1) touch and have opposite kinds, so both vanish. The delta at (3, 3)
    // is two rows from either of them.
    blocks.x[0] = 1, blocks.y[0] = 1, blocks.kind[0] = 1;
    blocks.x[1] = 2, blocks.y[1] = 1, blocks.kind[1] = -1;
    blocks.x[2] = 3, blocks.y[2] = 3, blocks.kind[2] = -1; // a lone delta stays
    SingularPointList points;
    LocateSingularPoints(64, 64, directions.Rows(), &blocks, &points);
    ASSERT_EQ(points.count, 1);
    EXPECT_EQ(points.kind[0], -1);
    // Input positions are in blocks and output positions in pixels. Block 3 starts at 3 * 16 = 48,
    // and the point may be placed up to one block to the left of it.
    EXPECT_GE(points.x[0], 48 - 16);
    EXPECT_LT(points.x[0], 64);
}

TEST(Orientation, SegmentationMarksUnreliableSurroundingsAsBackground)
{
    ExtractionParams p = Defaults();
    const int w = 80, h = 60;
    ImageRows directions = Foreground(w, h, 20);
    ImageRows unreliability(w, h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 40; ++x)
            unreliability[y][x] = 10;
    SingularPointList none{};
    const int u = SegmentByReliability(&p, w, h, directions.Rows(), unreliability.Rows(), &none, 16);
    EXPECT_EQ(directions[30][5] & kBackgroundBit, 0);
    EXPECT_EQ(directions[30][70] & kBackgroundBit, kBackgroundBit);
    // Background is one added bit, so the orientation code under it can still be read after
    // masking.
    EXPECT_EQ(directions[30][70] & kOrientationBits, 20);
    EXPECT_EQ(u, 10); // only reliable surroundings were counted

    // Nothing reliable: all background and U = 255; a singular point keeps
    // its surroundings.
    ImageRows blank = Foreground(w, h, 20);
    ImageRows flat(w, h, 255);
    EXPECT_EQ(SegmentByReliability(&p, w, h, blank.Rows(), flat.Rows(), &none, 16), 255);
    EXPECT_EQ(blank[30][40] & kBackgroundBit, kBackgroundBit);
    SingularPointList core{};
    core.count = 1;
    core.x[0] = 40, core.y[0] = 30, core.kind[0] = 1;
    ImageRows kept = Foreground(w, h, 20);
    // The unreliability is still 255 because the core saves its surroundings from the mask without
    // making them reliable. The kept area ends before x 56, 16 pixels from the core.
    EXPECT_EQ(SegmentByReliability(&p, w, h, kept.Rows(), flat.Rows(), &core, 16), 255);
    EXPECT_EQ(kept[30][40] & kBackgroundBit, 0);
    EXPECT_EQ(kept[30][56] & kBackgroundBit, kBackgroundBit);
}

TEST(Orientation, WindowSumsGiveTheSameOrientationOnTheVectorAndPortablePaths)
{
    // Random window sums up to the largest a 25 x 25 window holds, with ties,
    // zeros and all-equal sums mixed in; a count that leaves a remainder.
    std::mt19937 random(8);
    // The count leaves 3 entries over after groups of 8, 16 or 32, so the tail of a vector loop is
    // exercised too.
    const int n = 100003;
    std::vector<int32_t> sums[4];
    for (auto& s : sums)
        s.resize(n);
    for (int i = 0; i < n; ++i) {
        // The largest sum is 25 * 25 = 625 pixels times 510, which is two differences of 255 each.
        // The small limits of 4 and 2000 make ties, zeros and rounding cases frequent.
        const int limit = (i % 5 == 0) ? 4 : (i % 5 == 1) ? 2000 : 625 * 510;
        for (auto& s : sums)
            s[i] = static_cast<int32_t>(random() % (limit + 1));
        if (i % 7 == 0)
            sums[1][i] = sums[3][i];
        if (i % 11 == 0)
            sums[0][i] = sums[1][i] = sums[2][i] = sums[3][i];
    }
    for (int32_t flat : {-1, 0, 5000, 36250}) {
        std::vector<uint8_t> o[2], u[2], only[2];
        for (int vector = 0; vector < 2; ++vector) {
            SetVectorInstructions(vector == 1);
            o[vector].resize(n);
            u[vector].resize(n);
            only[vector].resize(n);
            OrientationOfSums(n, sums[0].data(), sums[1].data(), sums[2].data(), sums[3].data(), flat,
                              o[vector].data(), u[vector].data());
            // The same call without an unreliability output, which must not alter the
            // orientations.
            OrientationOfSums(n, sums[0].data(), sums[1].data(), sums[2].data(), sums[3].data(), flat,
                              only[vector].data(), nullptr);
        }
        // The switch stays set after the loop, so it is put back before later tests depend on it.
        SetVectorInstructions(true);
        EXPECT_EQ(o[0], o[1]) << flat;
        EXPECT_EQ(u[0], u[1]) << flat;
        EXPECT_EQ(only[0], o[0]) << flat;
        EXPECT_EQ(only[1], o[0]) << flat;
        // The portable path is the estimate of the four scaled sums.
        for (int i = 0; i < n; i += 997) {
            // OrientationOfSums takes raw sums and scales the second and fourth itself, while
            // OrientationFromSums expects them already scaled. The factor 71 / 100 stands for 1 /
            // sqrt(2) in whole numbers, and multiplying before dividing keeps the precision: 1000
            // becomes 710.
            const OrientationEstimate e = OrientationFromSums(sums[0][i], sums[1][i] * 71 / 100, sums[2][i],
                                                              sums[3][i] * 71 / 100, flat);
            EXPECT_EQ(o[0][i], static_cast<uint8_t>(e.orientation)) << i;
            EXPECT_EQ(u[0][i], static_cast<uint8_t>(e.unreliability)) << i;
        }
    }
}

TEST(Orientation, RowDifferencesAreTheSameOnTheVectorAndPortablePaths)
{
    std::mt19937 random(5);
    // Widths 1 and 2 have no pixel with neighbours on both sides. The others have 15, 16, 31 and
    // 48 such pixels, which puts them at or just under multiples of 16.
    for (int w : {1, 2, 17, 18, 33, 50}) {
        ImageRows image(w, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < w; ++x)
                image[y][x] = static_cast<uint8_t>(random());
        std::vector<int16_t> out[2];
        for (int vector = 0; vector < 2; ++vector) {
            SetVectorInstructions(vector == 1);
            // A sum of absolute differences is never -1, so an element that only one of the two
            // paths writes makes the comparison fail.
            out[vector].assign(static_cast<size_t>(4) * w, -1);
            RowDifferences(w, 4, image.Rows(), 1, out[vector].data());
        }
        SetVectorInstructions(true);
        EXPECT_EQ(out[0], out[1]) << w;
        if (w >= 3) {
            // The first output row belongs to image row 1, the number passed as the fourth
            // argument. Each value adds the differences to the left and right neighbours, up to
            // 510, which is why the output is 16 bits wide.
            EXPECT_EQ(out[0][1], std::abs(image[1][1] - image[1][0]) + std::abs(image[1][1] - image[1][2])) << w;
        }
    }
}
