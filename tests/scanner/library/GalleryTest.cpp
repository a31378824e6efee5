/*
 * Checks the gallery search against VerifyTemplate, which serves as the reference for scores,
 * matches and refusals. Made-up fingers are written as templates of a format, added to a gallery
 * under a key, and searched on one core with SearchGallery or on threads with GallerySearch.
 * Scores come back in the order of the templates added, so result i is compared with template i.
 * The last test covers the choice of the best score alone.
 */
#include "scanner/FingerprintGallery.h"
#include "scanner/engine/StandardRecords.h"
#include "tests/scanner/EngineFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using enginetest::FillFinger;
using enginetest::MakeImpression;
using enginetest::OwnedSet;

namespace {

using Template = std::array<uint8_t, kTemplateSizeLimit>;

// The set written as a template of the format (a 288 x 336 image).
Template Write(const OwnedSet& from, int format)
{
    // The writers get a copy, so nothing they do to the set can reach the caller's.
    OwnedSet set;
    CopyMinutiaeSet(set.get(), from.get());
    ExtractionParams params{};
    SetExtractionDefaults(&params);
    // Zeroed, so that the bytes after the end of the record are defined and whole arrays can be
    // compared later.
    Template t{};
    int length = 0;
    if (format == kTemplateFormatIso)
        WriteIsoRecord(500, kTemplateSizeLimit, set.get(), &params, t.data(), &length, 288, 336);
    else if (format == kTemplateFormatAnsi)
        WriteAnsiRecord(kTemplateSizeLimit, set.get(), 0, 0, t.data(), &length, 288, 336);
    else
        EncodeTemplate(&params, set.get(), 50, t.data(), kTemplateSizeLimit);
    return t;
}

// Two impressions each of five fingers (turned, shifted, some minutiae lost
// or added), and one finger of three minutiae that matches nothing.
std::vector<Template> Fingers(int format)
{
    std::vector<Template> out;
    for (uint32_t f = 1; f <= 5; ++f) {
        OwnedSet master, again;
        // The fingers have 32, 39, 46, 53 and 60 minutiae, each with its own seed.
        FillFinger(master, 25 + 7 * static_cast<int>(f), 18, 21, 300 + f);
        MakeImpression(master, again, (f * 13) % 40, 4, -3, 2, 15, 4, f);
        // The two impressions of finger f land at 2(f - 1) and 2(f - 1) + 1, so index / 2 names
        // the finger. The small finger follows at index 10. The count of genuine matches below
        // depends on this order.
        out.push_back(Write(master, format));
        out.push_back(Write(again, format));
    }
    OwnedSet few;
    FillFinger(few, 3, 18, 21, 99);
    out.push_back(Write(few, format));
    return out;
}

int IsoFlag(int format)
{
    return format == kTemplateFormatIso ? 1 : 0;
}

} // namespace

TEST(FingerprintGallery, EveryScoreIsVerifyTemplatesInEveryFormatOnOneCoreAndOnThreads)
{
    // The same search object serves all formats, galleries and levels in turn, so anything it kept
    // from an earlier search would show up as a wrong score.
    GallerySearch threads(3);
    GallerySearch alone(1); // the calling thread without helpers
    for (int format : {kTemplateFormatOwn, kTemplateFormatIso, kTemplateFormatAnsi}) {
        const std::vector<Template> fingers = Fingers(format);
        FingerprintGallery gallery(format);
        for (size_t i = 0; i < fingers.size(); ++i)
            ASSERT_EQ(gallery.Add(fingers[i].data(), 100 + static_cast<int64_t>(i)), kMatcherOk) << format;
        ASSERT_EQ(gallery.Size(), fingers.size());
        EXPECT_GT(gallery.Bytes(), 0u);
        // The stored bytes come back as they were added (kept up to their
        // last non-zero byte).
        for (size_t i = 0; i < fingers.size(); ++i) {
            Template stored{};
            // Filled with a value other than zero, so the comparison also proves that the gallery
            // writes the zeros it did not store.
            stored.fill(0xAA);
            gallery.Template(i, stored.data());
            EXPECT_EQ(stored, fingers[i]) << format << ": template " << i;
        }
        FingerprintMatcher* matcher = nullptr;
        ASSERT_EQ(CreateMatcher(&matcher), kMatcherOk);
        // The matcher must have the gallery's format, or VerifyTemplate would refuse the templates
        // as the wrong type.
        SetMatcherTemplateFormat(matcher, format, IsoFlag(format));
        for (int level : {2, kDefaultSecurityLevel, 6}) {
            SetMatcherSecurityLevel(matcher, level);
            int genuine = 0;
            for (size_t p = 0; p < fingers.size(); ++p) {
                std::vector<GalleryScore> one, many, single;
                ASSERT_EQ(SearchGallery(gallery, fingers[p].data(), level, &one), kMatcherOk);
                ASSERT_EQ(threads.Search(gallery, fingers[p].data(), level, &many), kMatcherOk);
                ASSERT_EQ(alone.Search(gallery, fingers[p].data(), level, &single), kMatcherOk);
                ASSERT_EQ(one.size(), fingers.size());
                ASSERT_EQ(many.size(), fingers.size());
                for (size_t i = 0; i < fingers.size(); ++i) {
                    float score = -1;
                    int match = -1;
                    ASSERT_EQ(VerifyTemplate(fingers[i].data(), fingers[p].data(), matcher, &score, &match), kMatcherOk);
                    EXPECT_EQ(one[i].key, 100 + static_cast<int64_t>(i));
                    // Compared exactly, without a tolerance: the search has to arrive at the very
                    // same float.
                    EXPECT_EQ(one[i].score, score) << format << ": template " << i << ", probe " << p;
                    EXPECT_EQ(one[i].match, match) << format << ": template " << i << ", probe " << p;
                    EXPECT_EQ(many[i].key, one[i].key);
                    EXPECT_EQ(many[i].score, one[i].score);
                    EXPECT_EQ(many[i].match, one[i].match);
                    EXPECT_EQ(single[i].score, one[i].score);
                    // Counts matches between the two impressions of a finger, leaving out a
                    // template against itself. For p = 2, i = 3 counts (both halve to 1) and i = 4
                    // does not. Five pairs in both directions give at most 10 per level.
                    genuine += i != p && i / 2 == p / 2 && i < 10 && match;
                }
            }
            // The impressions of a finger find each other (not a test of the
            // matcher: a check that the table holds real matches).
            EXPECT_GT(genuine, 0) << format << " level " << level;
        }
        DeleteMatcher(matcher);
    }
}

TEST(FingerprintGallery, TemplatesAndProbesThatVerifyTemplateRefusesAreRefusedAlike)
{
    const std::vector<Template> own = Fingers(kTemplateFormatOwn);
    const std::vector<Template> iso = Fingers(kTemplateFormatIso);
    FingerprintGallery gallery(kTemplateFormatOwn);
    // One good template, so an empty result below cannot come from an empty gallery.
    ASSERT_EQ(gallery.Add(own[0].data(), 1), kMatcherOk);
    Template broken = own[1];
    broken[1] = 0; // no minutiae: fails the structure test
    struct Case {
        const char* what;
        const uint8_t* tpl;
        int status;
    } cases[] = {
        {"an ISO record for an own-format gallery", iso[0].data(), kTemplateTypeMismatch},
        {"an own template that fails the structure test", broken.data(), kMatcherInvalidParameters},
        {"no template", nullptr, kMatcherInvalidParameters},
    };
    GallerySearch threads(2);
    for (const Case& c : cases) {
        EXPECT_EQ(gallery.Add(c.tpl, 2), c.status) << c.what;
        // Starts with three entries, to show that a refused search empties the result instead of
        // leaving old scores in it.
        std::vector<GalleryScore> scores(3);
        EXPECT_EQ(SearchGallery(gallery, c.tpl, kDefaultSecurityLevel, &scores), c.status) << c.what;
        EXPECT_TRUE(scores.empty()) << c.what;
        scores.resize(3);
        EXPECT_EQ(threads.Search(gallery, c.tpl, kDefaultSecurityLevel, &scores), c.status) << c.what;
        EXPECT_TRUE(scores.empty()) << c.what;
    }
    EXPECT_EQ(gallery.Size(), 1u); // nothing refused was kept
    // A gallery of an unknown format takes nothing, not even a template that is valid in itself.
    FingerprintGallery unknown(1999);
    EXPECT_EQ(unknown.Add(own[0].data(), 1), kTemplateTypeMismatch);
}

TEST(FingerprintGallery, SearchesFromSeveralThreadsTakeTurnsAndGiveTheScoresOfOneCore)
{
    const std::vector<Template> fingers = Fingers(kTemplateFormatOwn);
    FingerprintGallery gallery(kTemplateFormatOwn);
    for (size_t i = 0; i < fingers.size(); ++i)
        ASSERT_EQ(gallery.Add(fingers[i].data(), static_cast<int64_t>(i)), kMatcherOk);
    // Worked out before the threads start and only read afterwards, as is the gallery, so the
    // callers can share both without a lock.
    std::vector<std::vector<GalleryScore>> expected(fingers.size());
    for (size_t p = 0; p < fingers.size(); ++p)
        ASSERT_EQ(SearchGallery(gallery, fingers[p].data(), kDefaultSecurityLevel, &expected[p]), kMatcherOk);
    GallerySearch search(4);
    EXPECT_EQ(search.Threads(), 4);
    std::vector<std::thread> callers;
    // One slot for each caller: no two threads write the same element, and the vector is not
    // resized while they run.
    std::vector<int> wrong(3, 0);
    for (int c = 0; c < 3; ++c) {
        // c is copied because the loop changes it while the thread runs. The rest can be captured
        // by reference since the threads are joined before it goes out of scope.
        callers.emplace_back([&, c] {
            for (int round = 0; round < 4; ++round) {
                for (size_t p = 0; p < fingers.size(); ++p) {
                    std::vector<GalleryScore> got;
                    // The status is not looked at: a search that gives no scores differs in size
                    // from the 11 expected and counts as wrong.
                    search.Search(gallery, fingers[p].data(), kDefaultSecurityLevel, &got);
                    bool same = got.size() == expected[p].size();
                    for (size_t i = 0; same && i < got.size(); ++i)
                        same = got[i].score == expected[p][i].score && got[i].key == expected[p][i].key;
                    wrong[c] += !same;
                }
            }
        });
    }
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(3, 0));
}

TEST(FingerprintGallery, BestMatchIsTheHighestMatchingScoreAndTheFirstOfEqualOnes)
{
    struct Case {
        std::vector<GalleryScore> scores;
        // A position in the list, not a key: the third case gives 2 for the entry with key 3.
        // Without a match it is -1.
        long best;
    } cases[] = {
        {{}, -1},
        {{{1, 0.5f, 0}, {2, 0.9f, 0}}, -1},                 // nothing matches
        {{{1, 0.5f, 0}, {2, 0.03f, 1}, {3, 0.05f, 1}}, 2},  // a higher score that does not match is no candidate
        {{{1, 0.05f, 1}, {2, 0.05f, 1}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BestGalleryMatch(c.scores), c.best) << c.scores.size();
}
