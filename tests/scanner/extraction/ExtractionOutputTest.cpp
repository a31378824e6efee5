// The extraction output is fixed to the bit: a digest of everything the
// engine delivers for generated fingers at the three sensor sizes, under the
// main setting combinations. Any change of result, however small, changes a
// digest; a deliberate change of behaviour must come with new digests.

#include "scanner/Extractor.h"
#include "scanner/engine/Matcher.h"
#include "scanner/engine/MinutiaeExtraction.h"
#include "tests/scanner/extraction/ExtractionFixtures.h"
#include "tests/scanner/synthetic/SyntheticFingerprint.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

using namespace extractiontest;

namespace {

// A running 64-bit hash that xors each byte in and then multiplies, as FNV-1a does. The result
// depends on the order of the bytes, so moving an Add call changes the digest just as a changed
// value does.
struct Digest {
    uint64_t h = 1469598103934665603ULL;
    void Add(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ULL;
        }
    }
    // Hashes the value's own bytes, so the width of its type counts too: turning an int field into
    // a wider type would change the digest even with equal values.
    template <class T> void Add(T v) { Add(&v, sizeof(v)); }
};

void AddSet(Digest& d, const MinutiaeSet* set, const SingularPointBlock* points)
{
    // The per-minutia arrays are hashed only up to the count, which leaves leftovers beyond it out
    // of the digest. The block map goes in whole, so each of its cells has to be reproducible.
    d.Add(set->count);
    d.Add(set->x, set->count * sizeof(int16_t));
    d.Add(set->y, set->count * sizeof(int16_t));
    d.Add(set->angle, set->count * sizeof(int16_t));
    d.Add(set->quality, set->count);
    d.Add(set->type, set->count);
    d.Add(set->gridWidth);
    d.Add(set->gridHeight);
    d.Add(set->blockMap, sizeof(set->blockMap));
    d.Add(points->templateQuality);
    d.Add(points->imageQuality);
    d.Add(points->pointCount);
    // The count is hashed as reported, but the loop also stops at the array size in case the count
    // is larger.
    for (int i = 0; i < points->pointCount && i < kMaxSingularPoints; ++i) {
        d.Add(points->pointX[i]);
        d.Add(points->pointY[i]);
        d.Add(points->pointDirection[i]);
        d.Add(points->pointKind[i]);
    }
}

// Setting combinations that take the stages' different paths.
void Configure(int which, ExtractionParams* p)
{
    // Every combination starts from the defaults, and number 0 uses them unaltered.
    SetExtractionDefaults(p);
    switch (which) {
    case 1: // plain binarisation, lowest level
        p->adaptiveBinarization = 0;
        p->extractionLevel = 0;
        break;
    case 2: // equalised foreground, cropped to the finger, mask exported
        p->extractionLevel = 1;
        p->equalizeForeground = 1;
        p->cropMode = 2;
        p->exportMask = 1;
        p->keepSourceImage = 1;
        break;
    case 3: // no opposed-pair removal, short thinning, level 2
        p->extractionLevel = 2;
        p->removeOpposedPairs = 0;
        p->thinningPasses = 3;
        p->minimumMinutiae = 2;
        break;
    default:
        break;
    }
    // This has to come last, because the cases above choose the level that it applies.
    ApplyExtractionLevel(p);
}

// The digest of every output for three generated fingers at one size.
void DigestAtSize(const std::vector<synthfp::Master>& masters, int width, int height, uint64_t* out)
{
    Digest d;
    // Each finger adds four direct extractions and one through the public extractor to the same
    // digest. The second finger has lower contrast, and the third is captured with a different
    // last argument.
    for (size_t f = 0; f < masters.size(); ++f) {
        synthfp::Capture capture = synthfp::RandomCapture(static_cast<uint32_t>(700 + f), width, height, 15, 20,
                                                          f == 2 ? 6 : 0);
        if (f == 1)
            capture.contrast = 0.6;
        const synthfp::Impression impression = synthfp::Render(masters[f], capture);
        for (int config = 0; config < 4; ++config) {
            // Extraction gets writable rows, which are hashed afterwards, so each combination
            // starts from a fresh copy of the impression.
            ImageRows rows(width, height);
            memcpy(rows.Data(), impression.pixels.data(), impression.pixels.size());
            // The fill value 7 makes writes visible: where a combination leaves the mask alone,
            // the 7s themselves go into the digest.
            ImageRows mask(width, height, 7);
            ExtractionParams p;
            memset(&p, 0, sizeof(p));
            Configure(config, &p);
            // Set after Configure, so that resetting the parameters to their defaults can't undo
            // it.
            p.maskRows = mask.Rows();
            MinutiaeSet* set = nullptr;
            SingularPointBlock* points = nullptr;
            // A failed assertion only leaves this function, which is why the caller wraps the call
            // in ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(AllocMinutiaeSet(&set, &points));
            d.Add(ExtractMinutiae(&p, width, height, rows.Rows(), set, points, kTemplateSizeLimit));
            AddSet(d, set, points);
            d.Add(rows.Data(), static_cast<size_t>(width) * height);
            d.Add(mask.Data(), static_cast<size_t>(width) * height);
            d.Add(p.originX);
            d.Add(p.originY);
            FreeMinutiaeSet(set, points);
        }
        FingerprintExtractor* extractor = nullptr;
        ASSERT_EQ(CreateExtractor(&extractor), 0);
        std::vector<uint8_t> tpl(kTemplateSizeLimit);
        int length = 0, quality = 0;
        d.Add(ExtractFromImage(extractor, impression.pixels.data(), width, height, tpl.data(), &length, &quality));
        d.Add(length);
        d.Add(quality);
        // The whole buffer is hashed, not just the first length bytes. It starts zeroed, so the
        // bytes behind the template are reproducible as well.
        d.Add(tpl.data(), tpl.size());
        DeleteExtractor(extractor);
    }
    *out = d.h;
}

} // namespace

TEST(ExtractionOutput, GeneratedFingersGiveTheRecordedResultAtEverySensorSize)
{
    std::vector<synthfp::Master> masters;
    masters.push_back(synthfp::MakeMaster(41, synthfp::Pattern::LeftLoop));
    masters.push_back(synthfp::MakeMaster(42, synthfp::Pattern::Whorl));
    masters.push_back(synthfp::MakeMaster(43, synthfp::Pattern::Arch));
    struct Size {
        int width, height;
        uint64_t digest;
    };
    const Size sizes[] = {
        {280, 320, 0x46300290f7899ae4ULL},
        {288, 320, 0x28e33ac8204b1701ULL},
        {260, 340, 0x12cf27747cb82f2bULL},
    };
    // The vector paths and the portable ones give the same output.
    for (bool vector : {false, true}) {
        // The switch isn't tied to any object, so it affects all engine calls that follow. Both
        // passes are compared with the same table, which is what holds the two code paths to
        // identical output.
        SetVectorInstructions(vector);
        for (const Size& s : sizes) {
            uint64_t digest = 0;
            ASSERT_NO_FATAL_FAILURE(DigestAtSize(masters, s.width, s.height, &digest));
            // The text has the form of the table's entries, so a new digest can be copied from the
            // failure message. It needs 19 characters with the closing zero.
            char text[32];
            snprintf(text, sizeof(text), "0x%016" PRIx64, digest);
            EXPECT_EQ(digest, s.digest) << s.width << " x " << s.height << " now gives " << text
                                        << (VectorInstructionsInUse() ? " (vector)" : " (portable)");
        }
    }
    // Leaves the vector paths switched on for tests that run later in the same process.
    SetVectorInstructions(true);
}
