/*
 * Runs extraction on blank, noisy, oversized and generated images, and tests its collecting and
 * resolution stages on hand-filled structures. ExtractMinutiae takes image rows and parameters and
 * fills a MinutiaeSet and a SingularPointBlock, which the tests hold in an Extraction. Generated
 * fingers come from a master, cached by SharedMaster, that is rendered into an impression together
 * with the true positions of its minutiae and singular points, so results can be measured against
 * them. The last test goes through the public extractor and matcher instead, from pixels to
 * templates to a match decision.
 */
#include "scanner/Extractor.h"
#include "scanner/engine/MinutiaeExtraction.h"
#include "tests/scanner/extraction/ExtractionFixtures.h"
#include "tests/scanner/synthetic/SyntheticFingerprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <map>
#include <random>

using namespace extractiontest;

namespace {

// A set of capacity 1000 and its singular-point block, freed with the test.
struct Extraction {
    MinutiaeSet* set = nullptr;
    SingularPointBlock* points = nullptr;
    Extraction() { AllocMinutiaeSet(&set, &points); }
    ~Extraction() { FreeMinutiaeSet(set, points); }
    // Copying is forbidden because the destructor frees both pointers, and two copies would free
    // them twice.
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;
};

// Gives the extractor its own copy of the pixels, so the impression can be extracted again from
// unchanged data. The single memcpy relies on ImageRows keeping its rows back to back, one byte a
// pixel.
ImageRows RowsOf(const synthfp::Impression& impression)
{
    ImageRows rows(impression.width, impression.height);
    memcpy(rows.Data(), impression.pixels.data(), impression.pixels.size());
    return rows;
}

// Builds each master once for a seed and pattern and shares it between tests. The returned
// reference stays valid when later calls add masters, because inserting into a std::map does not
// move its elements.
const synthfp::Master& SharedMaster(uint32_t seed, synthfp::Pattern pattern)
{
    static std::map<std::pair<uint32_t, int>, synthfp::Master> masters;
    auto key = std::make_pair(seed, static_cast<int>(pattern));
    auto it = masters.find(key);
    if (it == masters.end())
        it = masters.emplace(key, synthfp::MakeMaster(seed, pattern)).first;
    return it->second;
}

} // namespace

TEST(MinutiaeExtraction, BlankAndFlatImagesFailWithQualityZero)
{
    for (uint8_t grey : {255, 128, 0}) {
        ImageRows image(288, 320, grey);
        ExtractionParams p = Defaults();
        Extraction e;
        EXPECT_EQ(ExtractMinutiae(&p, 288, 320, image.Rows(), e.set, e.points, 384), 0) << int(grey);
        EXPECT_EQ(e.set->count, 0);
        EXPECT_EQ(e.points->imageQuality, 0);
        EXPECT_EQ(e.points->pointCount, 0);

        // Fresh rows, so that nothing the first extraction did to its image can affect the second
        // call.
        ImageRows again(288, 320, grey);
        auto list = std::make_unique<CandidateList>();
        EXPECT_EQ(ExtractCandidatesTwoScale(&p, 288, 320, again.Rows(), list.get()), 255);
        EXPECT_EQ(list->count, 0);
    }
}

TEST(MinutiaeExtraction, OddSizesAndNoiseNeverBreakExtraction)
{
    // The seed is fixed and the standard defines the output of mt19937, so every run sees the same
    // noise and a failure can be repeated.
    std::mt19937 random(11);
    // Several sizes are narrower or lower than one 16 pixel block, down to a single pixel, and the
    // rows mix crop modes with equalization on and off.
    const struct {
        int w, h, cropMode, equalize;
    } sizes[] = {{1, 1, 0, 0}, {2, 3, 1, 1}, {7, 300, 1, 0}, {17, 17, 2, 1}, {40, 33, 4, 1}, {300, 9, 5, 0},
                 {100, 90, 0, 1}};
    for (const auto& s : sizes) {
        ImageRows image(s.w, s.h);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                image[y][x] = static_cast<uint8_t>(random());
        ExtractionParams p = Defaults();
        p.cropMode = s.cropMode;
        p.equalizeForeground = s.equalize;
        p.keepSourceImage = 1;
        Extraction e;
        const int result = ExtractMinutiae(&p, s.w, s.h, image.Rows(), e.set, e.points, 384);
        // Noise may or may not yield a usable set, so both results are accepted. What matters is
        // that the call returns and that what it reports stays in range.
        EXPECT_TRUE(result == 0 || result == 1);
        EXPECT_LE(e.points->imageQuality, 100);
        for (int i = 0; i < e.set->count; ++i) {
            EXPECT_GE(e.set->x[i], 0);
            // Dividing by 16 turns a pixel column into its block column, which must exist in the
            // set's own grid.
            EXPECT_LT(e.set->x[i] / 16, e.set->gridWidth);
        }
    }
}

TEST(MinutiaeExtraction, ImagesOverTheSizeLimitAreRefusedUntouched)
{
    ImageRows image(1025, 20, 100);
    ExtractionParams p = Defaults();
    Extraction e;
    // The 7 is planted to tell a refusal from a failure. Both return 0, but a blank image leaves
    // the count at 0, while a refused one must leave the set as it was.
    e.set->count = 7;
    EXPECT_EQ(ExtractMinutiae(&p, 1025, 20, image.Rows(), e.set, e.points, 384), 0);
    EXPECT_EQ(e.set->count, 7);
}

TEST(MinutiaeExtraction, CandidatesWithTwoCloseNeighboursAreNotCollected)
{
    auto list = std::make_unique<CandidateList>();
    list->count = 0;
    // Ten blocks of 16 pixels cover the 160 x 160 image passed to CollectMinutiae. Blocks hold
    // orientation 40, except the two in the bottom row that are overwritten below.
    list->gridWidth = 10;
    list->gridHeight = 10;
    memset(list->blockMap, 40, sizeof(list->blockMap));
    list->blockMap[9][9] = 255;
    list->blockMap[9][8] = 127;
    auto add = [&](int x, int y) {
        const int i = list->count++;
        list->x[i] = static_cast<int16_t>(x);
        list->y[i] = static_cast<int16_t>(y);
        list->angle[i] = 33;
        list->type[i] = 1;
        list->spread[i] = 9;
    };
    // The distances are 4, 3.6 and 3.6 pixels, so each of the three has two close neighbours and
    // all of them are dropped, not just the surplus.
    add(20, 20), add(24, 20), add(22, 23); // three within 7 of one another
    // These are 6 pixels apart, but each has only one close neighbour, so both survive and become
    // the whole result.
    add(60, 60), add(66, 60);               // a pair
    // 150 / 16 is 9 and 135 / 16 is 8, so these two fall in blockMap[9][9], set to 255, and
    // blockMap[9][8], set to 127.
    add(150, 150), add(135, 150);           // background and undirected blocks
    add(200, 20);                           // outside the image
    Extraction e;
    CollectMinutiae(e.set, list.get(), 160, 160);
    ASSERT_EQ(e.set->count, 2);
    EXPECT_EQ(e.set->x[0], 60);
    EXPECT_EQ(e.set->x[1], 66);
    EXPECT_EQ(e.set->angle[0], 33);
    // The candidate's spread, 9, arrives as the quality of the minutia.
    EXPECT_EQ(e.set->quality[0], 9);
    EXPECT_EQ(e.set->type[0], 1);
}

TEST(MinutiaeExtraction, WorkAt550DpiIsDeliveredAt500)
{
    ExtractionParams p = Defaults();
    p.workResolution = 550;
    p.outputResolution = 500;
    p.originX = 88;
    p.originY = 11;
    Extraction e;
    e.set->count = 2;
    // Coordinates shrink by 500 / 550 and are rounded: 551 becomes 500.9 and so 501, 275 becomes
    // 250, and 10 becomes 9.09 and so 9.
    e.set->x[0] = 551, e.set->y[0] = 275;
    e.set->x[1] = 0, e.set->y[1] = 10;
    e.set->gridWidth = 20;
    e.set->gridHeight = 18;
    // Rows step by 6 or 7 and columns cycle through 0 to 2, so neighbouring blocks always differ
    // and a block taken from the wrong row or column is noticed. The largest value is 113 + 2 =
    // 115, clear of the 255 that fills the blocks outside the grid.
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            e.set->blockMap[r][c] = static_cast<uint8_t>(r < 18 && c < 20 ? r * 20 / 3 + c % 3 : 255);
    // Delivery rewrites the block map in place, so the expected values must come from a copy taken
    // beforehand.
    const auto before = std::make_unique<MinutiaeSet>(*e.set);
    e.points->pointCount = 1;
    e.points->pointX[0] = 110, e.points->pointY[0] = 55;
    // Quality scales the opposite way to the coordinates, by 550 / 500.
    e.points->templateQuality = 240;

    DeliverAtOutputResolution(&p, e.set, e.points);
    EXPECT_EQ(e.set->x[0], 501);
    EXPECT_EQ(e.set->y[0], 250);
    EXPECT_EQ(e.set->y[1], 9);
    EXPECT_EQ(e.set->gridWidth, 18);
    EXPECT_EQ(e.set->gridHeight, 16);
    // Each delivered block takes the nearest source block, with half the new size added before
    // dividing. Row 8, for example, reads source row (8 + 144) / 16 = 9, and column 9 reads (9 +
    // 180) / 18 = 10. Blocks are picked, not averaged.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 18; ++c)
            ASSERT_EQ(e.set->blockMap[r][c], before->blockMap[(8 + r * 18) / 16][(9 + c * 20) / 18]) << r << "," << c;
    EXPECT_EQ(e.set->blockMap[16][0], 255);
    EXPECT_EQ(e.set->blockMap[0][18], 255);
    EXPECT_EQ(e.points->pointX[0], 100);
    EXPECT_EQ(e.points->pointY[0], 50);
    EXPECT_EQ(e.points->templateQuality, 255); // 264, kept within its byte
    // The call also changes the parameters: the origin is now in output pixels, to match the
    // minutiae.
    EXPECT_EQ(p.originX, 80);
    EXPECT_EQ(p.originY, 10);

    // At 500 dpi nothing moves.
    ExtractionParams plain = Defaults();
    e.set->x[0] = 551;
    DeliverAtOutputResolution(&plain, e.set, e.points);
    EXPECT_EQ(e.set->x[0], 551);
}

TEST(MinutiaeExtraction, MinutiaeOfGeneratedFingersLandNearTheGroundTruth)
{
    using synthfp::Pattern;
    const struct {
        uint32_t seed;
        Pattern pattern;
    } fingers[] = {{1, Pattern::LeftLoop}, {2, Pattern::Whorl}, {3, Pattern::RightLoop}, {4, Pattern::Arch}};
    for (const auto& f : fingers) {
        const synthfp::Master& master = SharedMaster(f.seed, f.pattern);
        const synthfp::Impression impression = synthfp::Render(master, synthfp::RandomCapture(f.seed, 288, 320));
        ImageRows rows = RowsOf(impression);
        ExtractionParams p = Defaults();
        Extraction e;
        ASSERT_EQ(ExtractMinutiae(&p, 288, 320, rows.Rows(), e.set, e.points, 0), 1) << "seed " << f.seed;

        // Takes each extracted minutia to its nearest true one, so spurious minutiae lower this
        // share. Directions are compared only for those within 10 pixels, since a distant partner
        // says nothing about the angle.
        int near = 0, sameDirection = 0;
        for (int i = 0; i < e.set->count; ++i) {
            const synthfp::Minutia* best = nullptr;
            double bestDistance = 1e9;
            for (const auto& g : impression.minutiae) {
                const double d = std::hypot(e.set->x[i] - g.x, e.set->y[i] - g.y);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = &g;
                }
            }
            if (!best || bestDistance > 10)
                continue;
            ++near;
            // The smaller way round the circle: 350 against 10 gives a turn of 340, hence a
            // difference of 20.
            int turn = std::abs(e.set->angle[i] - best->angle) % 360;
            sameDirection += std::min(turn, 360 - turn) <= 30;
        }
        // The reverse count: true minutiae with at least one extracted minutia within 10 pixels.
        // The break counts each only once, so several hits on one spot cannot make up for others
        // that were overlooked.
        int found = 0;
        for (const auto& g : impression.minutiae)
            for (int i = 0; i < e.set->count; ++i)
                if (std::hypot(e.set->x[i] - g.x, e.set->y[i] - g.y) <= 10) {
                    ++found;
                    break;
                }
        const int n = e.set->count;
        const int truth = static_cast<int>(impression.minutiae.size());
        // Whole-number forms of 80, 80 and 70 percent: of 40 extracted minutiae, 32 must be near
        // the truth. An empty set would pass the first two as 0 >= 0, and it is the third that
        // fails it whenever there are true minutiae to find.
        EXPECT_GE(near * 10, n * 8) << "seed " << f.seed << ": " << near << " of " << n << " near the truth";
        EXPECT_GE(sameDirection * 10, near * 8) << "seed " << f.seed;
        EXPECT_GE(found * 10, truth * 7) << "seed " << f.seed << ": " << found << " of " << truth << " found";
        EXPECT_GT(e.points->imageQuality, 50) << "seed " << f.seed;
        EXPECT_GT(e.points->templateQuality, 0);
    }
}

TEST(MinutiaeExtraction, SingularPointsOfGeneratedFingersAreFoundWithTheirKinds)
{
    using synthfp::Pattern;
    for (auto [seed, pattern] : {std::pair{1u, Pattern::LeftLoop}, std::pair{2u, Pattern::Whorl}}) {
        const synthfp::Master& master = SharedMaster(seed, pattern);
        synthfp::Capture capture;
        capture.seed = seed;
        const synthfp::Impression impression = synthfp::Render(master, capture);
        ImageRows rows = RowsOf(impression);
        ExtractionParams p = Defaults();
        Extraction e;
        // The size is given as 288 x 320 although the capture sets only its seed, so the default
        // size of a Capture must agree with these numbers.
        ExtractMinutiae(&p, 288, 320, rows.Rows(), e.set, e.points, 0);
        for (const auto& truth : impression.singular) {
            bool found = false;
            // A reported point counts only if its kind agrees and it lies within 16 pixels of the
            // true one. Additional reported points do not fail the test.
            for (int i = 0; i < e.points->pointCount; ++i)
                found = found || (e.points->pointKind[i] == truth.kind &&
                                  std::hypot(e.points->pointX[i] - truth.x, e.points->pointY[i] - truth.y) < 16);
            EXPECT_TRUE(found) << "seed " << seed << ": kind " << truth.kind << " at " << truth.x << "," << truth.y;
        }
    }

    // Concentric ridges: a whorl (kind 2) at their centre.
    ImageRows circles = Circles(256, 256, 130, 124, 9);
    ExtractionParams p = Defaults();
    auto list = std::make_unique<CandidateList>();
    ExtractCandidatesTwoScale(&p, 256, 256, circles.Rows(), list.get());
    ASSERT_GE(list->points.count, 1);
    bool whorl = false;
    for (int i = 0; i < list->points.count; ++i)
        whorl = whorl || (list->points.kind[i] == 2 &&
                          std::hypot(list->points.x[i] - 130, list->points.y[i] - 124) < 16);
    EXPECT_TRUE(whorl);
}

TEST(MinutiaeExtraction, FittingTheSetToABytelimitKeepsEveryMinutiaWhereItWas)
{
    const synthfp::Master& master = SharedMaster(1, synthfp::Pattern::LeftLoop);
    synthfp::Capture capture = synthfp::RandomCapture(9, 300, 330);
    const synthfp::Impression impression = synthfp::Render(master, capture);
    // Both runs start from the same pixels and settings, so the limit is the only difference. The
    // parameters are returned through p because extraction leaves the origin of its result there.
    auto extract = [&](int limit, ExtractionParams& p, Extraction& e) {
        ImageRows rows = RowsOf(impression);
        p = Defaults();
        p.workResolution = 550;
        p.outputResolution = 500;
        p.cropMode = 1;
        ExtractMinutiae(&p, 300, 330, rows.Rows(), e.set, e.points, limit);
    };
    ExtractionParams whole, fitted;
    Extraction a, b;
    extract(0, whole, a);
    extract(250, fitted, b);
    // Without these two checks the loop could pass while proving nothing, with an empty fitted set
    // or with a limit that removed no minutiae.
    ASSERT_GT(b.set->count, 5);
    ASSERT_LT(b.set->count, a.set->count);
    for (int i = 0; i < b.set->count; ++i) {
        bool same = false;
        // The two sets may start at different origins, so each coordinate is compared after adding
        // the origin of its own run. The angle must agree exactly.
        for (int j = 0; j < a.set->count && !same; ++j)
            same = b.set->x[i] + fitted.originX == a.set->x[j] + whole.originX &&
                   b.set->y[i] + fitted.originY == a.set->y[j] + whole.originY && b.set->angle[i] == a.set->angle[j];
        EXPECT_TRUE(same) << "minutia " << i;
    }
}

TEST(MinutiaeExtraction, ImpressionsOfOneGeneratedFingerMatchAndOtherFingersDoNot)
{
    using synthfp::Pattern;
    const std::pair<uint32_t, Pattern> fingers[] = {
        {1, Pattern::LeftLoop}, {2, Pattern::Whorl}, {3, Pattern::RightLoop}};
    FingerprintExtractor* extractor = nullptr;
    ASSERT_EQ(CreateExtractor(&extractor), kMatcherOk);
    FingerprintMatcher* matcher = nullptr;
    ASSERT_EQ(CreateMatcher(&matcher), kMatcherOk);
    std::vector<std::vector<uint8_t>> first, second;
    for (const auto& [seed, pattern] : fingers) {
        const synthfp::Master& master = SharedMaster(seed, pattern);
        // The first impression uses seed * 7 and the second that plus one, giving 7 and 8, 14 and
        // 15, 21 and 22. No two captures share a seed, so a match cannot come from comparing an
        // image with itself.
        for (auto* out : {&first, &second}) {
            const synthfp::Impression impression =
                synthfp::Render(master, synthfp::RandomCapture(seed * 7 + static_cast<uint32_t>(out == &second), 288,
                                                               320, 20, 30, 6));
            // The buffer has the largest template size because the real length is known only after
            // extraction. It is stored at full size, and VerifyTemplate is given no length.
            std::vector<uint8_t> tpl(kTemplateSizeLimit);
            int length = 0, quality = 0;
            ASSERT_EQ(ExtractFromImage(extractor, impression.pixels.data(), 288, 320, tpl.data(), &length, &quality),
                      kMatcherOk);
            out->push_back(tpl);
        }
    }
    // Compares every first impression with every second one: three pairs of the same finger must
    // match and six pairs of different fingers must not.
    for (size_t i = 0; i < first.size(); ++i) {
        for (size_t j = 0; j < second.size(); ++j) {
            float score = 0;
            int match = 0;
            ASSERT_EQ(VerifyTemplate(first[i].data(), second[j].data(), matcher, &score, &match), kMatcherOk);
            EXPECT_EQ(match, i == j ? 1 : 0) << "finger " << i << " against finger " << j << ", score " << score;
        }
    }
    DeleteMatcher(matcher);
    DeleteExtractor(extractor);
}
