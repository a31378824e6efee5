/*
 * Checks the compact template format from both ends: the choice of a layout by size, encoding,
 * cropping when nothing fits, decoding, and the refusal of damaged bytes. The encoder writes to
 * its inputs: it notes the chosen layout and the moved origin in the parameters and can cut the
 * set itself. Tests therefore start from new parameters and copy a set before encoding if they
 * compare with it later. The last tests cover extraction levels, angle and ramp arithmetic, and
 * the allocation of sets and row buffers.
 */
#include "scanner/engine/MinutiaeSet.h"
#include "tests/scanner/EngineFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using enginetest::FillFinger;
using enginetest::OwnedSet;

namespace {

ExtractionParams DefaultParams()
{
    ExtractionParams p{};
    SetExtractionDefaults(&p);
    return p;
}

// A template is 8 bytes of header, 5 bytes a minutia in version 5 or 4 in version 4, and one byte
// a block or half of one when packed. For 40 minutiae on 320 blocks that is 8 + 200 + 320 = 528,
// packed 8 + 200 + 160 = 368, and version 4 packed 8 + 160 + 160 = 328. The chosen layout is left
// in the parameters.
TEST(OwnTemplate, SizeRuleChoosesTheFirstLayoutThatFits)
{
    struct Case {
        int count, width, height, limit;
        int version, packed, length;
    } cases[] = {
        {40, 16, 20, 600, 5, 0, 528},
        {40, 16, 20, 384, 5, 1, 368},
        {40, 16, 20, 340, 4, 1, 328},
        {40, 16, 20, 300, 4, 1, 328}, // does not fit: the encoder crops
        {3, 3, 3, 32, 5, 0, 32},
        {3, 3, 3, 31, 5, 1, 28},      // packed map of 9 cells takes 5 bytes
        {3, 3, 3, 27, 4, 1, 25},
    };
    for (const Case& c : cases) {
        OwnedSet s;
        FillFinger(s, c.count, c.width, c.height, 1);
        ExtractionParams p = DefaultParams();
        EXPECT_EQ(CalcTemplateSize(&p, s.get(), c.limit), c.length) << c.limit;
        EXPECT_EQ(p.templateVersion, c.version) << c.limit;
        EXPECT_EQ(p.packedBlockMap, c.packed) << c.limit;
    }
    ExtractionParams p = DefaultParams();
    EXPECT_EQ(CalcTemplateSize(&p, nullptr, 384), 0);
}

TEST(OwnTemplate, FortyMinutiaeOnSixteenByTwentyFitA384ByteTemplate)
{
    OwnedSet s;
    FillFinger(s, 40, 16, 20, 7);
    // Quality has seven bits in a stored minutia, so larger values are capped. The copy below is
    // taken after this line and keeps the 200 for the comparison.
    s->quality[0] = 200; // stored as 127
    OwnedSet original;
    CopyMinutiaeSet(original.get(), s.get());
    ExtractionParams p = DefaultParams();
    p.headerNibbleHigh = 9;
    p.headerNibbleLow = 2;
    uint8_t tpl[kTemplateSizeLimit];
    EncodeTemplate(&p, s.get(), 66, tpl, kTemplateSizeLimit);

    // Byte 0 holds the version in its low three bits; then come the count, grid width, grid height
    // and the quality 66 given to the encoder.
    const uint8_t header[8] = {0x45, 40, 16, 20, 66, 74, 'Q', 'X'};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tpl[i], header[i]) << "byte " << i;
    EXPECT_EQ(GetTemplateLength(tpl), 368);
    // The array starts uninitialised, so zeros here show that the encoder clears the space behind
    // the template.
    for (int i = 368; i < kTemplateSizeLimit; ++i)
        ASSERT_EQ(tpl[i], 0) << i;
    EXPECT_EQ(IsValidTemplate(tpl, kTemplateSizeLimit), 1);

    OwnedSet back;
    uint8_t quality = 0;
    ASSERT_EQ(DecodeTemplate(back.get(), &quality, tpl, 368), kEngineOk);
    EXPECT_EQ(quality, 66);
    ASSERT_EQ(back->count, 40);
    EXPECT_EQ(back->gridWidth, 16);
    EXPECT_EQ(back->gridHeight, 20);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(back->x[i], original->x[i]);
        EXPECT_EQ(back->y[i], original->y[i]);
        EXPECT_EQ(back->angle[i], original->angle[i]);
        EXPECT_EQ(back->type[i], original->type[i]);
        EXPECT_EQ(back->quality[i], std::min<int>(original->quality[i], 127));
    }
    // Packed cells hold directions in steps of 8.
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 16; ++c) {
            const int v = original->blockMap[r][c];
            // Directions wrap at 120, so the rounded step 15 (15 * 8 = 120) is the same as 0: 115
            // gives 119 / 8 = 14, but 116 gives 120 / 8 = 15 and so 0.
            const int cell = (v + 4) / 8 == 15 ? 0 : (v + 4) / 8;
            ASSERT_EQ(back->blockMap[r][c], cell * 8) << r << "," << c;
        }
}

TEST(OwnTemplate, FullMapKeepsEveryBlockValueAndVersionFiveKeepsWideTypes)
{
    OwnedSet s;
    s.SetGrid(3, 2, 0);
    const uint8_t values[6] = {0, 119, 127, 255, 60, 1};
    for (int i = 0; i < 6; ++i)
        s->blockMap[i / 3][i % 3] = values[i];
    // The last pixel of the 3 x 2 grid (3 * 16 - 1 and 2 * 16 - 1) with the highest angle and
    // quality, so that each field is filled to its limit.
    s.Add(47, 31, 359, 127, 9);
    s.Add(0, 0, 0, 0, 1);
    ExtractionParams p = DefaultParams();
    uint8_t tpl[64];
    EncodeTemplate(&p, s.get(), 0, tpl, sizeof tpl);
    EXPECT_EQ(tpl[0], 0x45);
    // The top bit of the width byte marks a map with a full byte for each block.
    EXPECT_EQ(tpl[2], 0x80 | 3);
    EXPECT_EQ(GetTemplateLength(tpl), 8 + 10 + 6);
    // x and y take ten bits each, split over the first three bytes, and the type the low four of
    // the third. The angle's lowest bit moves to the top of the quality byte: 359 is stored as 179
    // and a set bit. The five bytes are 11, 193, 249, 179 and 255.
    const uint8_t firstMinutia[5] = {47 >> 2, (3 << 6) | (31 >> 4), ((31 & 15) << 4) | 9, 359 >> 1, 0x80 | 127};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tpl[8 + i], firstMinutia[i]) << i;

    OwnedSet back;
    ASSERT_EQ(DecodeTemplate(back.get(), nullptr, tpl, GetTemplateLength(tpl)), kEngineOk);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back->blockMap[i / 3][i % 3], values[i]);
    EXPECT_EQ(back->type[0], 9);
    EXPECT_EQ(back->angle[0], 359);
}

TEST(OwnTemplate, PackedCellsRoundDirectionsAndMergeBlocksWithoutDirection)
{
    // Both 127 and 255 come back as 255, so the packed form cannot tell them apart. The others
    // round to the nearest multiple of 8, halves upwards: 3 gives 0, 4 gives 8.
    struct Case {
        uint8_t stored, readBack;
    } cases[] = {{127, 255}, {255, 255}, {118, 0}, {115, 112}, {0, 0}, {3, 0}, {4, 8}, {60, 64}};
    OwnedSet s;
    s.SetGrid(8, 1, 0);
    for (int c = 0; c < 8; ++c)
        s->blockMap[0][c] = cases[c].stored;
    // One minutia is needed, since a set without any encodes to zeros only.
    s.Add(8, 8, 0);
    ExtractionParams p = DefaultParams();
    uint8_t tpl[16];
    // Version 5 packed needs 8 + 5 + 4 = 17 bytes, one too many, so version 4 with 8 + 4 + 4 = 16
    // is what fits.
    EncodeTemplate(&p, s.get(), 0, tpl, 16); // 8 + 5 + 8 > 16: packed
    ASSERT_EQ(p.packedBlockMap, 1);
    OwnedSet back;
    ASSERT_EQ(DecodeTemplate(back.get(), nullptr, tpl, 16), kEngineOk);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(back->blockMap[0][c], cases[c].readBack) << int(cases[c].stored);
}

TEST(OwnTemplate, VersionFourKeepsEvenCoordinatesAndAnglesWithinOneAndAHalfDegrees)
{
    OwnedSet s;
    s.SetGrid(20, 20);
    // The angle equals the index, and the 360 minutiae exceed the 255 that the count byte can
    // hold.
    for (int a = 0; a < 360; ++a)
        s.Add(a % 300 + 5, (a * 7) % 310 + 3, a, a % 150, a % 3);
    OwnedSet original;
    CopyMinutiaeSet(original.get(), s.get());
    ExtractionParams p = DefaultParams();
    // Just enough for version 4 with 255 minutiae and 400 packed blocks; version 5 would need 8 +
    // 1275 + 200 = 1483 bytes.
    const int limit = 8 + 255 * 4 + 200;
    std::vector<uint8_t> tpl(limit);
    EncodeTemplate(&p, s.get(), 0, tpl.data(), limit);
    ASSERT_EQ(tpl[0], 0x44);
    ASSERT_EQ(tpl[1], 255); // count capped in the set as well
    EXPECT_EQ(s->count, 255);

    OwnedSet back;
    ASSERT_EQ(DecodeTemplate(back.get(), nullptr, tpl.data(), limit), kEngineOk);
    // The first 255 stay in their order. Halving loses the lowest bit of a coordinate, only one
    // bit of the type is kept, and quality stops at 127. The original angles end at 254, so a
    // plain difference does for them.
    for (int i = 0; i < 255; ++i) {
        EXPECT_EQ(back->x[i], original->x[i] / 2 * 2);
        EXPECT_EQ(back->y[i], original->y[i] / 2 * 2);
        EXPECT_LE(std::abs(back->angle[i] - original->angle[i]), 1) << i;
        EXPECT_EQ(back->type[i], original->type[i] & 1);
        EXPECT_EQ(back->quality[i], std::min<int>(original->quality[i], 127));
    }
}

// Version 4 halves a coordinate into a byte: a set reaching 512 pixels or
// more from its corner is cut until it fits (x = 740 once came back as 228).
TEST(OwnTemplate, VersionFourCoordinatesNeverWrap)
{
    // A byte holds at most 255, which is pixel 510 or 511. Without a cut, 740 / 2 = 370 would be
    // stored as 370 - 256 = 114 and read back as 228. With 60 minutiae on 188 blocks version 5
    // needs 402 bytes packed and version 4 needs 342.
    struct Case {
        const char* what;
        int width, height; // grid in blocks
        bool wide;         // minutiae spread along x (else along y)
    } cases[] = {
        {"47 x 4 blocks", 47, 4, true},
        {"4 x 47 blocks", 4, 47, false},
        {"63 x 3 blocks", 63, 3, true},
    };
    for (const Case& c : cases) {
        OwnedSet s;
        s.SetGrid(c.width, c.height);
        const int along = (c.wide ? c.width : c.height) * 16, across = (c.wide ? c.height : c.width) * 16;
        for (int i = 0; i < 60; ++i) {
            // Spreads the 60 from pixel 0 to the last one along the long side: i = 59 gives along
            // - 1, which is 751 for 47 blocks.
            const int a = i * (along - 1) / 59, b = (i * 37) % across;
            // Steps of 6 degrees stay below 360 for 60 minutiae, so the angle names the minutia
            // after others have been cut.
            s.Add(c.wide ? a : b, c.wide ? b : a, i * 6, 10, i % 2);
        }
        OwnedSet original;
        CopyMinutiaeSet(original.get(), s.get());
        ExtractionParams p = DefaultParams();
        uint8_t tpl[kTemplateSizeLimit];
        EncodeTemplate(&p, s.get(), 0, tpl, kTemplateSizeLimit);
        ASSERT_EQ(tpl[0] & 7, 4) << c.what;
        // With nothing left the loop below would pass without a check.
        ASSERT_GT(s->count, 0) << c.what;
        ASSERT_TRUE(IsValidTemplate(tpl, kTemplateSizeLimit)) << c.what;
        OwnedSet back;
        ASSERT_EQ(DecodeTemplate(back.get(), nullptr, tpl, kTemplateSizeLimit), kEngineOk) << c.what;
        ASSERT_EQ(back->count, s->count) << c.what;
        for (int i = 0; i < back->count; ++i) {
            // Every kept minutia is an original one (known by its angle)
            // moved by the origin, and comes back as it went in.
            const int o = s->angle[i] / 6;
            EXPECT_EQ(s->x[i], original->x[o] - p.originX) << c.what << " minutia " << i;
            EXPECT_EQ(s->y[i], original->y[o] - p.originY) << c.what << " minutia " << i;
            EXPECT_EQ(back->x[i], s->x[i] / 2 * 2) << c.what << " minutia " << i;
            EXPECT_EQ(back->y[i], s->y[i] / 2 * 2) << c.what << " minutia " << i;
        }
    }
}

TEST(OwnTemplate, ALimitOf300CropsStripsAndMovesTheOrigin)
{
    OwnedSet s;
    FillFinger(s, 40, 16, 20, 7);
    // An empty border: the first block column.
    for (int r = 0; r < 20; ++r)
        s->blockMap[r][0] = kBlockBackground;
    OwnedSet original;
    CopyMinutiaeSet(original.get(), s.get());
    ExtractionParams p = DefaultParams();
    // The start is not zero, to show that cropping adds to the origin it finds and does not
    // replace it.
    p.originX = 5;
    p.originY = 3;
    uint8_t tpl[300];
    EncodeTemplate(&p, s.get(), 0, tpl, 300);
    const int length = GetTemplateLength(tpl);
    EXPECT_LE(length, 300);
    EXPECT_EQ(tpl[0], 0x44);
    EXPECT_GE(p.originX, 5 + 16); // the empty column went first
    EXPECT_EQ((p.originX - 5) % 16, 0);
    EXPECT_EQ((p.originY - 3) % 16, 0);
    // Dropping the empty column alone leaves 8 + 160 + 150 = 318 bytes for the 40 minutiae, still
    // over 300, so further strips have to go.
    EXPECT_LT(s->gridWidth * s->gridHeight, 15 * 20); // strips cut beyond the empty column

    // Every kept minutia is an original one moved by the origin, in order.
    const int dx = p.originX - 5, dy = p.originY - 3;
    // j only moves forward, so each search starts behind the previous find. A minutia that changed
    // places would run j to the end and fail the assertion.
    int j = 0;
    for (int i = 0; i < s->count; ++i) {
        while (j < original->count && (original->x[j] - dx != s->x[i] || original->y[j] - dy != s->y[i]))
            ++j;
        ASSERT_LT(j, original->count) << "minutia " << i << " not found in order";
        EXPECT_GE(s->x[i], 0);
        EXPECT_LT(s->x[i], s->gridWidth * 16);
        EXPECT_GE(s->y[i], 0);
        EXPECT_LT(s->y[i], s->gridHeight * 16);
        ++j;
    }
    // The map has to shift together with the minutiae, and the column just right of the smaller
    // grid must not keep old directions.
    EXPECT_EQ(s->blockMap[0][0], original->blockMap[dy / 16][dx / 16]);
    EXPECT_EQ(s->blockMap[0][s->gridWidth], kBlockBackground);
}

// Points of kind 1 draw the crop window to themselves, points of kind -1 do not. With the core at
// (40, 40) the window stays at the top left and the origin does not move; the minutiae alone have
// their mean at (80, 80), the middle of the grid, and strips go from all sides.
TEST(OwnTemplate, CroppingCentresOnTheCoresAndMovesTheSingularPoints)
{
    OwnedSet s;
    s.SetGrid(10, 10);
    for (int i = 0; i < 10; ++i)
        s.Add(8 + i * 16, 8 + i * 16, 90);
    SingularPointBlock block{};
    block.pointCount = 2;
    block.pointX[0] = 40;   // a core near the top-left corner
    block.pointY[0] = 40;
    block.pointKind[0] = 1;
    block.pointX[1] = 150;  // a delta: not part of the centre
    block.pointY[1] = 150;
    block.pointKind[1] = -1;
    ExtractionParams p = DefaultParams();
    // 10 x 4 + 8 + 50 = 98 does not fit 60: strips go from the far sides.
    CropMinutiaeSet(&p, s.get(), &block, 60);
    EXPECT_EQ(p.originX, 0);
    EXPECT_EQ(p.originY, 0);
    EXPECT_LE(4 * s->count + 8 + (s->gridWidth * s->gridHeight + 1) / 2, 60);
    EXPECT_EQ(s->x[0], 8);
    EXPECT_EQ(block.pointX[1], 150);

    // Centred on the minutiae instead, the cuts come from every side.
    OwnedSet t;
    t.SetGrid(10, 10);
    for (int i = 0; i < 10; ++i)
        t.Add(8 + i * 16, 8 + i * 16, 90);
    ExtractionParams q = DefaultParams();
    // The first crop left the origin at 0, so the copied points still have their starting
    // coordinates.
    SingularPointBlock deltasOnly = block;
    deltasOnly.pointKind[0] = -1;
    CropMinutiaeSet(&q, t.get(), &deltasOnly, 60);
    EXPECT_GT(q.originX, 0);
    EXPECT_GT(q.originY, 0);
    // Singular points move by the same origin as the minutiae, deltas included, although these
    // have no part in choosing the centre.
    EXPECT_EQ(deltasOnly.pointX[0], 40 - q.originX);
    EXPECT_EQ(deltasOnly.pointY[1], 150 - q.originY);
}

TEST(OwnTemplate, EmptySetGivesAnAllZeroTemplate)
{
    OwnedSet s;
    s.SetGrid(4, 4);
    ExtractionParams p = DefaultParams();
    uint8_t tpl[32];
    // A non-zero filling shows that the encoder overwrites the whole buffer even if there is
    // nothing to store.
    memset(tpl, 0xAA, sizeof tpl);
    EncodeTemplate(&p, s.get(), 9, tpl, sizeof tpl);
    for (uint8_t b : tpl)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(GetTemplateLength(tpl), 8);
    EXPECT_EQ(IsValidTemplate(tpl, sizeof tpl), 0);
}

// A valid stored template of 40 minutiae for the refusal cases below.
std::vector<uint8_t> StoredTemplate()
{
    OwnedSet s;
    FillFinger(s, 40, 16, 20, 3);
    ExtractionParams p = DefaultParams();
    std::vector<uint8_t> tpl(kTemplateSizeLimit);
    EncodeTemplate(&p, s.get(), 0, tpl.data(), kTemplateSizeLimit);
    return tpl;
}

// Each case makes the stated size exceed the 368 bytes at hand. A count of 60 asks for 8 + 300 +
// 160 = 468 and a full map for 528. 0xFD keeps version 5 in the low three bits, but the bits above
// give 31 where 0x45 gives the header's 8.
TEST(OwnTemplate, DecoderRefusesATemplateLongerThanItsBytes)
{
    const std::vector<uint8_t> good = StoredTemplate();
    const size_t length = GetTemplateLength(good.data());
    struct Case {
        const char* what;
        size_t bytes;
        int offset, value;
    } cases[] = {
        {"map cut short", length - 1, 0, 0x45},
        {"header only", 7, 0, 0x45},
        {"count claims more", length, 1, 60},
        {"header length bits move the minutiae", length, 0, 0xFD},
        {"full map claimed", length, 2, 0x80 | 16},
    };
    for (const Case& c : cases) {
        // Exactly c.bytes on the heap so that a read past them is caught.
        std::vector<uint8_t> tpl(good.begin(), good.begin() + c.bytes);
        if (c.offset < static_cast<int>(tpl.size()))
            tpl[c.offset] = static_cast<uint8_t>(c.value);
        OwnedSet s;
        // Set beforehand, so that the check after the call shows a refusal leaves the count alone.
        s->count = 0;
        EXPECT_EQ(DecodeTemplate(s.get(), nullptr, tpl.data(), tpl.size()), kEngineInvalidParameters) << c.what;
        EXPECT_EQ(s->count, 0) << c.what;
    }
    // Here the template is good but the target holds 30 minutiae at most, fewer than the 40
    // stored.
    OwnedSet small(30);
    EXPECT_EQ(DecodeTemplate(small.get(), nullptr, good.data(), good.size()), kEngineInvalidParameters);
    OwnedSet s;
    EXPECT_EQ(DecodeTemplate(s.get(), nullptr, good.data(), length), kEngineOk);
}

// Changes one byte of a new template for each case. A count of 70 states 8 + 350 + 160 = 518
// bytes, and 0xFF in byte 8 puts the first minutia at x = 1020 or more on a grid 256 pixels wide.
TEST(OwnTemplate, StructureTestOfStoredTemplates)
{
    struct Case {
        const char* what;
        int offset, value, valid;
    } cases[] = {
        {"as written", 0, 0x45, 1},
        {"no minutiae", 1, 0, 0},
        {"201 minutiae", 1, 201, 0},
        {"grid width 0", 2, 0, 0},
        {"grid height 0", 3, 0, 0},
        {"version 6", 0, 0x46, 0},
        {"stated length above 384", 1, 70, 0},
        {"minutia right of the grid", 8, 0xFF, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> tpl = StoredTemplate();
        tpl[c.offset] = static_cast<uint8_t>(c.value);
        EXPECT_EQ(IsValidTemplate(tpl.data(), kTemplateSizeLimit), c.valid) << c.what;
    }
}

// Levels from 0 up are capped at 3 and set all three modes, whatever was there. Negative ones
// become -1 and leave mode A alone, hence the 77, while B is held between 0 and 7 (9 gives 7, -2
// gives 0) and C is adjusted too: 6 gives 4, 1 gives 0, 5 stays.
TEST(OwnTemplate, ExtractionLevelSetsTheThreeModes)
{
    struct Case {
        int level, modeB, modeC; // in
        int clamped, a, b, c;    // out
    } cases[] = {
        {0, 5, 5, 0, 0, 0, 0},   {1, 5, 5, 1, 1, 0, 0},    {2, 5, 5, 2, 2, 0, 0},
        {3, 5, 5, 3, 2, 0, 4},   {9, 5, 5, 3, 2, 0, 4},    {-1, 3, 6, -1, 77, 3, 4},
        {-5, 9, 1, -1, 77, 7, 0}, {-1, -2, 5, -1, 77, 0, 5},
    };
    for (const Case& c : cases) {
        ExtractionParams p = DefaultParams();
        p.extractionLevel = c.level;
        p.levelModeA = 77;
        p.levelModeB = c.modeB;
        p.levelModeC = c.modeC;
        ApplyExtractionLevel(&p);
        EXPECT_EQ(p.extractionLevel, c.clamped) << c.level;
        EXPECT_EQ(p.levelModeA, c.level >= 0 ? c.a : 77) << c.level;
        EXPECT_EQ(p.levelModeB, c.b) << c.level;
        EXPECT_EQ(p.levelModeC, c.c) << c.level;
    }
}

TEST(EngineRoutines, VectorAngleAndRamp)
{
    // The x axis counts the other way here than in the matcher's VectorDirection: a step to +x
    // gives 180 and one to -x gives 0, while +y gives 90. Two equal points give 270, so a caller
    // cannot tell them from a step to -y.
    struct Angle {
        int x0, y0, x1, y1, degrees;
    } angles[] = {
        {0, 0, 10, 0, 180}, {0, 0, 0, 10, 90}, {10, 0, 0, 0, 0},  {0, 10, 0, 0, 270},
        {0, 0, 10, 10, 135}, {0, 0, 0, 0, 270}, {0, 0, 300, -300, 225}, {0, 0, -7, -7, 315},
    };
    for (const Angle& a : angles)
        EXPECT_EQ(VectorAngle(a.x0, a.y0, a.x1, a.y1), a.degrees) << a.x1 << "," << a.y1;

    // Rises from 0 at low to 20 at high and is flat outside: 19 between 10 and 20 gives 9 * 20 /
    // 10 = 18.
    struct Ramp {
        int value, low, high, out;
    } ramps[] = {{5, 10, 20, 0}, {10, 10, 20, 0}, {15, 10, 20, 10}, {19, 10, 20, 18}, {20, 10, 20, 20}, {99, 10, 20, 20}};
    for (const Ramp& r : ramps)
        EXPECT_EQ(LinearRamp(r.value, r.low, r.high), r.out) << r.value;
}

TEST(EngineRoutines, SetsAndRowBuffers)
{
    MinutiaeSet* set = nullptr;
    SingularPointBlock* block = nullptr;
    ASSERT_TRUE(AllocMinutiaeSet(&set, &block));
    EXPECT_EQ(set->capacity, kMinutiaeSetCapacity);
    EXPECT_EQ(block->pointCount, 0);
    set->gridWidth = 3;
    set->gridHeight = 2;
    memset(set->blockMap, kBlockBackground, sizeof set->blockMap);
    set->blockMap[0][0] = 10;
    // A block without direction still counts as foreground; only background and cells beyond the 3
    // x 2 grid are left out, which makes 2.
    set->blockMap[1][2] = kBlockNoDirection;
    set->blockMap[2][0] = 10; // outside the grid
    EXPECT_EQ(CountForegroundBlocks(set), 2);
    FreeMinutiaeSet(set, block);

    // Width comes first, then the number of rows, so rows[2][4] is the last cell of 3 rows of 5.
    uint8_t** rows = Alloc2D(5, 3);
    ASSERT_NE(rows, nullptr);
    rows[2][4] = 9;
    uint8_t** copy = Alloc2D(5, 3);
    Copy2D(5, 3, rows, copy);
    EXPECT_EQ(copy[2][4], 9);
    // Never written by the test, so the 0 must come from Alloc2D clearing the cells of the source.
    EXPECT_EQ(copy[0][0], 0);
    Free2D(rows);
    Free2D(copy);
}

} // namespace
