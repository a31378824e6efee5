/*
 * Checks the matcher and the extractor through their public calls. The first half encodes made-up
 * minutiae directly into the three formats, which tests refusals, matches and thresholds without
 * any image work. The second half renders synthetic finger images and runs them through
 * ExtractFromImage, then classifies or compares the templates it gives. Most results are preset to
 * a value the call should not give, so that a missing write shows.
 */
#include "scanner/Extractor.h"
#include "scanner/engine/StandardRecords.h"
#include "scanner/engine/TemplateFitting.h"
#include "tests/scanner/EngineFixtures.h"
#include "tests/scanner/synthetic/SyntheticFingerprint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The same minutiae in each format, zeroed so that unused bytes are defined.
struct Templates {
    uint8_t own[384] = {};
    uint8_t iso[384] = {};
    uint8_t ansi[384] = {};
};

// Templates of one made-up finger in the three formats.
Templates MakeTemplates(uint32_t seed, int count = 40)
{
    // The seed decides the finger, so tests take two seeds when they need templates that must not
    // match.
    enginetest::OwnedSet set;
    enginetest::FillFinger(set, count, 16, 20, seed);
    ExtractionParams params{};
    InitScannerExtractionParams(&params, 2);
    Templates t;
    int length = 0;
    WriteIsoRecord(500, 384, set.get(), &params, t.iso, &length, 256, 320);
    WriteAnsiRecord(384, set.get(), 0, 0, t.ansi, &length, 256, 320);
    EncodeTemplate(&params, set.get(), 60, t.own, 384);
    return t;
}

// Gives each test a new matcher, so a format set in one test does not carry over to the next.
class MatcherInterface : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateMatcher(&matcher), kMatcherOk); }
    void TearDown() override { EXPECT_EQ(DeleteMatcher(matcher), kMatcherOk); }
    int Verify(const uint8_t* a, const uint8_t* b)
    {
        // Reset before each call: a 0 found afterwards was written by VerifyTemplate, also when it
        // refused the templates.
        score = -1;
        match = -1;
        return VerifyTemplate(a, b, matcher, &score, &match);
    }
    FingerprintMatcher* matcher = nullptr;
    float score = 0;
    int match = 0;
};

} // namespace

TEST_F(MatcherInterface, TemplateOfTheWrongKindForTheMatchersFormatIsRefused)
{
    const Templates t = MakeTemplates(1);
    struct Case {
        // The foreign template is tried in the first and in the second place. With the unknown
        // format 1999 even two valid templates are refused.
        int format;
        const uint8_t* a;
        const uint8_t* b;
    } cases[] = {
        {kTemplateFormatOwn, t.own, t.iso},   {kTemplateFormatOwn, t.ansi, t.own}, {kTemplateFormatIso, t.iso, t.own},
        {kTemplateFormatIso, t.ansi, t.iso},  {kTemplateFormatAnsi, t.iso, t.ansi}, {1999, t.own, t.own},
    };
    for (const Case& c : cases) {
        // The last argument is the ISO flag, which has to agree with the format.
        SetMatcherTemplateFormat(matcher, c.format, c.format == kTemplateFormatIso);
        EXPECT_EQ(Verify(c.a, c.b), kTemplateTypeMismatch) << c.format;
        EXPECT_EQ(score, 0.0f);
        EXPECT_EQ(match, 0);
    }
}

TEST_F(MatcherInterface, TemplateAgainstItselfMatchesInEveryFormat)
{
    const Templates t = MakeTemplates(2);
    const Templates other = MakeTemplates(99);
    struct Case {
        int format;
        const uint8_t* same;
        const uint8_t* different;
    } cases[] = {{kTemplateFormatOwn, t.own, other.own},
                 {kTemplateFormatIso, t.iso, other.iso},
                 {kTemplateFormatAnsi, t.ansi, other.ansi}};
    for (const Case& c : cases) {
        SetMatcherTemplateFormat(matcher, c.format, c.format == kTemplateFormatIso);
        ASSERT_EQ(Verify(c.same, c.same), kMatcherOk) << c.format;
        EXPECT_EQ(match, 1) << c.format;
        // The threshold is in raw units, 10000 to a score of 1. The test sets no security level
        // and relies on a new matcher working at level 4.
        EXPECT_GE(score, MatchThreshold(c.format, 4) / 10000.0f);
        ASSERT_EQ(Verify(c.same, c.different), kMatcherOk) << c.format;
        EXPECT_EQ(match, 0) << c.format;
    }
}

TEST_F(MatcherInterface, OwnTemplatesThatFailTheStructureTestOrNullArgumentsAreInvalid)
{
    Templates t = MakeTemplates(3);
    uint8_t tooMany[384];
    memcpy(tooMany, t.own, 384);
    tooMany[1] = 201;
    uint8_t noGrid[384];
    memcpy(noGrid, t.own, 384);
    // Keeps the top two bits of the byte and clears the low six, so a value of 16 would become 0.
    noGrid[2] &= 0xC0;
    uint8_t tooLong[384];
    memcpy(tooLong, t.own, 384);
    tooLong[1] = 80; // 80 minutiae of 5 bytes and the block map exceed 384 bytes
    // Each broken template is tried in both places, since a check of only the first argument would
    // let the second through.
    for (const uint8_t* bad : {tooMany, noGrid, tooLong}) {
        EXPECT_EQ(Verify(bad, t.own), kMatcherInvalidParameters);
        EXPECT_EQ(Verify(t.own, bad), kMatcherInvalidParameters);
        EXPECT_EQ(match, 0);
    }
    // Called directly, because Verify supplies the matcher and both results itself.
    EXPECT_EQ(VerifyTemplate(nullptr, t.own, matcher, &score, &match), kMatcherInvalidParameters);
    EXPECT_EQ(VerifyTemplate(t.own, t.own, nullptr, &score, &match), kMatcherInvalidParameters);
    EXPECT_EQ(VerifyTemplate(t.own, t.own, matcher, nullptr, &match), kMatcherInvalidParameters);
    EXPECT_EQ(CreateMatcher(nullptr), kMatcherInvalidParameters);
    EXPECT_EQ(DeleteMatcher(nullptr), kMatcherInvalidParameters);
}

TEST_F(MatcherInterface, AtLevelFourTheRawScoreDecidesAtTheFormatsThreshold)
{
    // One raw score just below and one exactly at each threshold: 240 for the own format, 290 for
    // ISO and ANSI. Reaching the threshold is enough to match. MatchScoreOf takes the raw score as
    // it is, so no templates are needed to hit these values.
    struct Case {
        int format;
        int raw;
        int match;
    } cases[] = {{kTemplateFormatOwn, 239, 0},  {kTemplateFormatOwn, 240, 1},  {kTemplateFormatIso, 289, 0},
                 {kTemplateFormatIso, 290, 1},  {kTemplateFormatAnsi, 289, 0}, {kTemplateFormatAnsi, 290, 1}};
    for (const Case& c : cases) {
        SetMatcherTemplateFormat(matcher, c.format, c.format == kTemplateFormatIso);
        EXPECT_EQ(MatchScoreOf(matcher, c.raw, &score, &match), kMatcherOk);
        EXPECT_EQ(match, c.match) << c.format << " raw " << c.raw;
        EXPECT_FLOAT_EQ(score, c.raw / 10000.0f);
    }
    SetMatcherTemplateFormat(matcher, kTemplateFormatOwn, 0);
    MatchScoreOf(matcher, 240, &score, &match);
    // The expected value is written out here (240 / 10000), independent of the division in the
    // loop.
    EXPECT_FLOAT_EQ(score, 0.024f);
}

// --- Extraction from images -----------------------------------------------------

namespace {

// Renders an impression of the finger chosen by seed; shot varies the capture. Masters are made
// once for each seed and kept for later calls, so two shots of a seed come from the same finger.
// The result is a value, so it stays good when the list of masters grows and moves its elements.
synthfp::Impression Finger(uint32_t seed, uint32_t shot, int width = 280, int height = 320)
{
    static std::vector<std::pair<uint32_t, synthfp::Master>> masters;
    for (auto& [s, m] : masters)
        if (s == seed)
            return synthfp::Render(m, synthfp::RandomCapture(shot, width, height, 5, 6));
    masters.emplace_back(seed, synthfp::MakeMaster(seed, synthfp::PatternForSeed(seed)));
    return synthfp::Render(masters.back().second, synthfp::RandomCapture(shot, width, height, 5, 6));
}

} // namespace

TEST(ExtractorFromImages, FingerImageGivesATemplateOfTheExtractorsFormat)
{
    FingerprintExtractor* extractor = nullptr;
    ASSERT_EQ(CreateExtractor(&extractor), kMatcherOk);
    const synthfp::Impression finger = Finger(11, 1);
    struct Case {
        int format;
        const char* head;
    } cases[] = {{kTemplateFormatOwn, nullptr}, {kTemplateFormatIso, "FMR"}, {kTemplateFormatAnsi, "FMR"}};
    for (const Case& c : cases) {
        // The format is changed on the existing extractor, so it must take effect at the next
        // extraction.
        extractor->templateFormat = c.format;
        uint8_t tpl[384] = {};
        int length = 0;
        int quality = -1;
        ASSERT_EQ(ExtractFromImage(extractor, finger.pixels.data(), finger.width, finger.height, tpl, &length, &quality),
                  kMatcherOk)
            << c.format;
        EXPECT_GT(quality, 0);
        EXPECT_GT(length, 0);
        EXPECT_LE(length, 384);
        // Four bytes are compared, so the zero that ends "FMR" counts too. The own format has no
        // such marker and is put through the structure test instead.
        if (c.head)
            EXPECT_EQ(memcmp(tpl, c.head, 4), 0);
        else
            EXPECT_EQ(IsValidTemplate(tpl, 384), 1);
        // ISO and ANSI records begin with the same four bytes, so only the classification tells
        // whether the right one was written.
        EXPECT_EQ(ClassifyTemplate(tpl),
                  c.format == kTemplateFormatOwn  ? TemplateKind::Own
                  : c.format == kTemplateFormatIso ? TemplateKind::Iso
                                                   : TemplateKind::Ansi);
    }
    EXPECT_EQ(DeleteExtractor(extractor), kMatcherOk);
}

TEST(ExtractorFromImages, BlankImageFailsAndBadArgumentsAreRefused)
{
    FingerprintExtractor* extractor = nullptr;
    ASSERT_EQ(CreateExtractor(&extractor), kMatcherOk);
    // An even grey has no ridges to extract. The quality must still be written: it goes from -1 to
    // 0.
    std::vector<uint8_t> blank(280 * 320, 200);
    uint8_t tpl[384];
    int length = 0;
    int quality = -1;
    EXPECT_EQ(ExtractFromImage(extractor, blank.data(), 280, 320, tpl, &length, &quality), kExtractionFailed);
    EXPECT_EQ(quality, 0);
    EXPECT_EQ(ExtractFromImage(nullptr, blank.data(), 280, 320, tpl, &length, &quality), kMatcherInvalidParameters);
    // A missing image gives a different code from a missing extractor.
    EXPECT_EQ(ExtractFromImage(extractor, nullptr, 280, 320, tpl, &length, &quality), kMatcherError);
    DeleteExtractor(extractor);
}

TEST(ExtractorFromImages, TwoImpressionsOfOneFingerMatchAndOfAnotherDoNot)
{
    FingerprintExtractor* extractor = nullptr;
    FingerprintMatcher* matcher = nullptr;
    ASSERT_EQ(CreateExtractor(&extractor), kMatcherOk);
    ASSERT_EQ(CreateMatcher(&matcher), kMatcherOk);
    // The length is optional and is left out here. The template buffers are not preset, so each
    // extraction is asserted before its buffer is read.
    auto extract = [&](const synthfp::Impression& finger, uint8_t* tpl) {
        int quality = 0;
        return ExtractFromImage(extractor, finger.pixels.data(), finger.width, finger.height, tpl, nullptr, &quality);
    };
    uint8_t first[384];
    uint8_t again[384];
    uint8_t other[384];
    // The first two images are different shots of one finger and the third is another finger.
    // Neither format is set: the extractor and the matcher both have to start in the own format.
    ASSERT_EQ(extract(Finger(21, 1), first), kMatcherOk);
    ASSERT_EQ(extract(Finger(21, 2), again), kMatcherOk);
    ASSERT_EQ(extract(Finger(22, 1), other), kMatcherOk);
    float score = 0;
    int match = 0;
    ASSERT_EQ(VerifyTemplate(first, again, matcher, &score, &match), kMatcherOk);
    EXPECT_EQ(match, 1) << "score " << score;
    ASSERT_EQ(VerifyTemplate(first, other, matcher, &score, &match), kMatcherOk);
    EXPECT_EQ(match, 0) << "score " << score;
    DeleteMatcher(matcher);
    DeleteExtractor(extractor);
}

// An extractor keeps its buffers from one image to the next, larger or
// smaller: every image must give what a fresh extractor gives.
TEST(ExtractorFromImages, OneExtractorGivesEveryImageWhatAFreshOneGives)
{
    // The sizes go up and down: 340 x 260 is wider than the first image yet has fewer pixels
    // (88400 against 89600), 200 x 220 is smaller both ways and 300 x 360 larger both ways. The
    // first image comes again at the end, to show that nothing of the larger ones remains.
    const synthfp::Impression images[] = {Finger(21, 1), Finger(21, 3, 340, 260), Finger(22, 1, 200, 220),
                                          Finger(22, 2, 300, 360), Finger(21, 1)};
    FingerprintExtractor* kept = nullptr;
    ASSERT_EQ(CreateExtractor(&kept), kMatcherOk);
    // The kept extractor also goes through the change of format, while each image gets a fresh one
    // to compare with.
    for (int format : {kTemplateFormatOwn, kTemplateFormatIso}) {
        kept->templateFormat = format;
        for (const synthfp::Impression& image : images) {
            FingerprintExtractor* fresh = nullptr;
            ASSERT_EQ(CreateExtractor(&fresh), kMatcherOk);
            fresh->templateFormat = format;
            // Both are zeroed, so all 384 bytes can be compared, including those after the end of
            // the template.
            uint8_t a[384] = {}, b[384] = {};
            int lengthA = 0, lengthB = 0, qualityA = -1, qualityB = -1;
            const int statusA = ExtractFromImage(kept, image.pixels.data(), image.width, image.height, a, &lengthA,
                                                 &qualityA);
            const int statusB = ExtractFromImage(fresh, image.pixels.data(), image.width, image.height, b, &lengthB,
                                                 &qualityB);
            // Only equality is asked for: if an image cannot be extracted, both must fail in the
            // same way.
            EXPECT_EQ(statusA, statusB) << image.width << " x " << image.height;
            EXPECT_EQ(lengthA, lengthB) << image.width << " x " << image.height;
            EXPECT_EQ(qualityA, qualityB) << image.width << " x " << image.height;
            EXPECT_EQ(memcmp(a, b, sizeof a), 0) << image.width << " x " << image.height;
            DeleteExtractor(fresh);
        }
    }
    DeleteExtractor(kept);
}
