/*
 * Checks the ISO and ANSI minutiae records in both directions, then the fitting of templates to a
 * size and the scanner presets. The writers turn a minutiae set into bytes that are compared with
 * literal headers and words, while most reader tests get records built by hand in HandRecord, so
 * an error shared by a writer and its reader can't cancel out. One round trip joins the two sides.
 * Where a limit may cut the set, the ANSI writer runs first or gets a copy, because the ISO writer
 * lowers the set's count to what it wrote.
 */
#include "scanner/engine/StandardRecords.h"
#include "scanner/engine/TemplateFitting.h"
#include "tests/scanner/EngineFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

using enginetest::FillFinger;
using enginetest::OwnedSet;

namespace {

ExtractionParams NoOrigin()
{
    // Zeroing first gives every field that the defaults don't set a known value, so no writer is
    // handed an indeterminate one.
    ExtractionParams p{};
    SetExtractionDefaults(&p);
    return p;
}

// Reads a big-endian 16-bit word. The bytes are promoted to int before the shift, so nothing is
// lost: 1 and 14 give 270.
int Be16At(const uint8_t* p)
{
    return p[0] << 8 | p[1];
}

TEST(StandardRecords, FortyMinutiaeGiveTheRecordLengthsAndHeaders)
{
    OwnedSet s;
    FillFinger(s, 40, 16, 20, 5);
    ExtractionParams p = NoOrigin();
    uint8_t iso[kTemplateSizeLimit] = {};
    int isoLength = 0;
    // An ISO record takes 28 header bytes, 6 per minutia and 2 closing bytes: 28 + 240 + 2 = 270.
    // All 40 minutiae fit, so the set's count is still 40 when the ANSI writer gets it below.
    EXPECT_EQ(WriteIsoRecord(500, kTemplateSizeLimit, s.get(), &p, iso, &isoLength, 280, 320), 270);
    EXPECT_EQ(isoLength, 270);
    // The two-byte fields are big-endian: 1, 14 is the length 270, then 1, 24 and 1, 64 are the
    // image's 280 x 320. The 197s are 500 dots per inch in pixels per centimetre, 500 / 2.54
    // rounded. The last byte is the minutiae count.
    const uint8_t isoHeader[28] = {'F', 'M', 'R', 0, ' ', '2', '0', 0, 0, 0, 1, 14, 0, 0, 1, 24,
                                   1, 64, 0, 197, 0, 197, 1, 0, 0, 0, 100, 40};
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(iso[i], isoHeader[i]) << "ISO byte " << i;
    EXPECT_EQ(Be16At(iso + 268), 0); // no extended data

    uint8_t ansi[kTemplateSizeLimit] = {};
    int ansiLength = 0;
    EXPECT_EQ(WriteAnsiRecord(kTemplateSizeLimit, s.get(), 0, 0, ansi, &ansiLength, 280, 320), 272);
    EXPECT_EQ(ansiLength, 272);
    // The ANSI header is two bytes longer. Its length sits at bytes 8 and 9 (1, 16 is 272) instead
    // of 10 and 11, and the image size starts at byte 16 instead of 14.
    const uint8_t ansiHeader[30] = {'F', 'M', 'R', 0, ' ', '2', '0', 0, 1, 16, 0, 0, 0, 0, 0, 0,
                                    1, 24, 1, 64, 0, 197, 0, 197, 1, 0, 0, 0, 60, 40};
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(ansi[i], ansiHeader[i]) << "ANSI byte " << i;
    EXPECT_EQ(Be16At(ansi + 270), 0);
}

// The number that fits is (limit - 30) / 6 for ISO and (limit - 32) / 6 for ANSI, rounded down.
// With 270 bytes, ISO holds exactly 40, while ANSI has 238 / 6, which is 39. At 36 the two formats
// differ by one again, and at 32 both give a record with no minutiae.
TEST(StandardRecords, ALimitKeepsTheFirstMinutiaeThatFit)
{
    struct Case {
        int limit, iso, ansi;
    } cases[] = {{384, 59, 58}, {270, 40, 39}, {36, 1, 0}, {32, 0, 0}};
    for (const Case& c : cases) {
        OwnedSet s;
        FillFinger(s, 80, 16, 20, 9);
        ExtractionParams p = NoOrigin();
        // The buffer is exactly as long as the limit, so it has no slack to absorb a write past
        // it.
        std::vector<uint8_t> out(c.limit);
        // This call must come before the ISO one: afterwards the set would hold only c.iso
        // minutiae instead of 80. Both calls share one output buffer, so the ANSI bytes are
        // checked before the ISO writer overwrites them.
        const int ansiLength = WriteAnsiRecord(c.limit, s.get(), 0, 0, out.data(), nullptr, 280, 320);
        EXPECT_EQ(ansiLength, 32 + 6 * c.ansi) << c.limit;
        EXPECT_EQ(out[29], c.ansi);
        EXPECT_EQ(s->count, 80) << "the ANSI writer leaves the set alone";
        const int isoLength = WriteIsoRecord(500, c.limit, s.get(), &p, out.data(), nullptr, 280, 320);
        EXPECT_EQ(isoLength, 30 + 6 * c.iso) << c.limit;
        EXPECT_EQ(out[27], c.iso);
        EXPECT_EQ(s->count, c.iso) << "the ISO writer lowers the set's count";
    }
    OwnedSet s;
    FillFinger(s, 5, 4, 4, 1);
    ExtractionParams p = NoOrigin();
    uint8_t small[31];
    // Starting at -1 shows that a refused write still sets the length to 0. The limits 29 and 31
    // are one byte short of an empty record, 30 for ISO and 32 for ANSI.
    int length = -1;
    EXPECT_EQ(WriteIsoRecord(500, 29, s.get(), &p, small, &length, 64, 64), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(WriteAnsiRecord(31, s.get(), 0, 0, small, &length, 64, 64), 0);
}

// Both writers turn the angle by 180 degrees and then scale it to a byte with rounding. ISO uses
// 256 steps a circle: 1 becomes 181, and 181 * 256 / 360 = 128.7 gives 129. ANSI uses steps of 2
// degrees: 179 becomes 359, whose half rounds up to 180 and wraps to 0. Type 0 is written as bits
// 1 and type 1 as bits 2, while the other value tried, 5, becomes 0.
TEST(StandardRecords, MinutiaeAreWrittenWithTypeBitsOriginAndTurnedAngles)
{
    struct Case {
        int angle, type;
        int isoByte, ansiByte, typeBits;
    } cases[] = {
        {0, 0, 128, 90, 1}, {179, 1, 255, 0, 2}, {180, 0, 0, 0, 1}, {359, 1, 127, 90, 2},
        {90, 5, 192, 135, 0}, {1, 0, 129, 91, 1},
    };
    OwnedSet s;
    for (const Case& c : cases)
        s.Add(100, 200, c.angle, 50, c.type);
    ExtractionParams p = NoOrigin();
    // The ISO writer takes the origin from the parameters and the ANSI writer takes it as
    // arguments, so it is given twice. It is added to each position: 100 + 24 = 124 and 200 + 16 =
    // 216.
    p.originX = 24;
    p.originY = 16;
    uint8_t iso[128], ansi[128];
    WriteAnsiRecord(128, s.get(), 24, 16, ansi, nullptr, 400, 400);
    WriteIsoRecord(500, 128, s.get(), &p, iso, nullptr, 400, 400);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const uint8_t* mi = iso + 28 + 6 * i;
        const uint8_t* ma = ansi + 30 + 6 * i;
        // The type bits occupy the top two bits of the x word, above the 14 bits of the
        // coordinate.
        EXPECT_EQ(Be16At(mi), cases[i].typeBits << 14 | 124) << cases[i].angle;
        EXPECT_EQ(Be16At(mi + 2), 216);
        EXPECT_EQ(mi[4], cases[i].isoByte) << cases[i].angle;
        EXPECT_EQ(mi[5], 0);
        EXPECT_EQ(Be16At(ma), cases[i].typeBits << 14 | 124);
        EXPECT_EQ(ma[4], cases[i].ansiByte) << cases[i].angle;
    }
}

// A record of the given minutiae {x, y, angle byte, type bits} for an image
// of width x height, built byte by byte.
std::vector<uint8_t> HandRecord(bool ansi, int width, int height, const std::vector<std::array<int, 4>>& minutiae)
{
    const int header = ansi ? 30 : 28;
    const int length = header + 6 * static_cast<int>(minutiae.size()) + 2;
    // The vector starts zeroed, which supplies the bytes that aren't set below, such as r[3], each
    // minutia's sixth byte and the two closing bytes.
    std::vector<uint8_t> r(length);
    r[0] = 'F', r[1] = 'M', r[2] = 'R', r[4] = ' ', r[5] = '2', r[6] = '0';
    if (ansi) {
        r[8] = static_cast<uint8_t>(length >> 8), r[9] = static_cast<uint8_t>(length);
    } else {
        r[10] = static_cast<uint8_t>(length >> 8), r[11] = static_cast<uint8_t>(length);
    }
    const int w = ansi ? 16 : 14;
    r[w] = static_cast<uint8_t>(width >> 8), r[w + 1] = static_cast<uint8_t>(width);
    r[w + 2] = static_cast<uint8_t>(height >> 8), r[w + 3] = static_cast<uint8_t>(height);
    // Counting back from the header's end serves both formats: header - 6 is byte 22 for ISO and
    // 24 for ANSI, and the minutiae count is the header's last byte, 27 or 29.
    r[header - 6] = 1;
    r[header - 5] = 77; // the byte after the view count
    r[header - 1] = static_cast<uint8_t>(minutiae.size());
    for (size_t i = 0; i < minutiae.size(); ++i) {
        uint8_t* m = &r[header + 6 * i];
        // The x value must stay below 16384 or it would run into the type bits. For x = 300 and
        // type bits 1 the word is 16684, stored as 65 and 44.
        const int xWord = minutiae[i][3] << 14 | minutiae[i][0];
        m[0] = static_cast<uint8_t>(xWord >> 8), m[1] = static_cast<uint8_t>(xWord);
        m[2] = static_cast<uint8_t>(minutiae[i][1] >> 8), m[3] = static_cast<uint8_t>(minutiae[i][1]);
        m[4] = static_cast<uint8_t>(minutiae[i][2]);
    }
    return r;
}

// The same four minutiae go through both readers. ISO positions are kept, while ANSI positions are
// shifted so that the smallest x and the smallest y become 8: x = 300 turns into 300 - 100 + 8 =
// 208. The grid sizes agree with the largest coordinate / 16 + 1, so 300 gives 19 and 208 gives
// 14.
TEST(StandardRecords, ReadersRebaseAnsiAndKeepIsoCoordinates)
{
    const std::vector<std::array<int, 4>> minutiae = {
        {300, 250, 0, 1}, {100, 50, 64, 2}, {200, 150, 10, 3}, {150, 120, 200, 1}};
    OwnedSet iso, ansi;
    uint8_t isoByte = 0, ansiByte = 0;
    const std::vector<uint8_t> isoRecord = HandRecord(false, 400, 400, minutiae);
    const std::vector<uint8_t> ansiRecord = HandRecord(true, 400, 400, minutiae);
    ASSERT_EQ(ReadIsoRecord(isoRecord.data(), isoRecord.size(), iso.get(), &isoByte), kEngineOk);
    ASSERT_EQ(ReadAnsiRecord(ansiRecord.data(), ansiRecord.size(), ansi.get(), &ansiByte), kEngineOk);
    EXPECT_EQ(isoByte, 77);
    EXPECT_EQ(ansiByte, 77);
    EXPECT_EQ(iso->gridWidth, 19);
    EXPECT_EQ(iso->gridHeight, 16);
    EXPECT_EQ(ansi->gridWidth, 14);
    EXPECT_EQ(ansi->gridHeight, 14);
    // Ordered by row: (100,50) (150,120) (200,150) (300,250).
    const int isoX[4] = {100, 150, 200, 300}, isoY[4] = {50, 120, 150, 250};
    // Reading scales the byte back to degrees with rounding and turns it by 180, staying within 0
    // to 359. Byte 64 gives 90 and then 270, while byte 200 gives 281 and then 101.
    const int isoAngle[4] = {(64 * 360 + 128) / 256 + 180, (200 * 360 + 128) / 256 - 180, (10 * 360 + 128) / 256 + 180,
                             180};
    // An ANSI byte counts 2 degrees, so 200 would mean 400, which is beyond a circle and is read
    // as 0 before the turn.
    const int ansiAngle[4] = {128 + 180, 180, 20 + 180, 180}; // 400 counts as 0
    // Only type bits 2 are read as type 1; both 1 and 3 become type 0.
    const int type[4] = {1, 0, 0, 0};
    ASSERT_EQ(iso->count, 4);
    ASSERT_EQ(ansi->count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(iso->x[i], isoX[i]);
        EXPECT_EQ(iso->y[i], isoY[i]);
        EXPECT_EQ(ansi->x[i], isoX[i] - 100 + 8);
        EXPECT_EQ(ansi->y[i], isoY[i] - 50 + 8);
        EXPECT_EQ(iso->angle[i], isoAngle[i]) << i;
        EXPECT_EQ(ansi->angle[i], ansiAngle[i]) << i;
        EXPECT_EQ(iso->type[i], type[i]);
        EXPECT_EQ(ansi->type[i], type[i]);
        EXPECT_EQ(iso->quality[i], 0);
    }
}

// A minutia is kept when each coordinate is at least 4 and below the image size minus 4, so a
// width of 400 allows 4 to 395. A size of 0 behaves as 1024, where 1019 is the last kept value.
// The ANSI reader has to judge the position before shifting it, since a lone minutia would
// otherwise always land at 8.
TEST(StandardRecords, ReadersDropMinutiaeNearTheImageEdges)
{
    struct Case {
        int width, height, x, y;
        bool kept;
    } cases[] = {
        {400, 400, 3, 100, false},   {400, 400, 4, 100, true},    {400, 400, 395, 100, true},
        {400, 400, 396, 100, false}, {400, 400, 100, 396, false}, {400, 400, 100, 3, false},
        {0, 0, 1019, 1019, true},    {0, 0, 1020, 100, false},    {2000, 300, 1000, 100, true},
    };
    for (const Case& c : cases) {
        const std::vector<std::array<int, 4>> minutiae = {{c.x, c.y, 0, 1}};
        for (bool ansi : {false, true}) {
            const std::vector<uint8_t> record = HandRecord(ansi, c.width, c.height, minutiae);
            OwnedSet s;
            ASSERT_EQ((ansi ? ReadAnsiRecord : ReadIsoRecord)(record.data(), record.size(), s.get(), nullptr),
                      kEngineOk);
            EXPECT_EQ(s->count, c.kept ? 1 : 0) << c.width << "x" << c.height << " at " << c.x << "," << c.y;
        }
    }
}

// Row 20 comes before row 60, and column 40 before 50. For the two minutiae at (50, 60) the one
// later in the record comes first, so byte 3 precedes byte 1. The angle bytes 1 to 4 serve as
// labels, read as twice the byte plus 180.
TEST(StandardRecords, ReadersOrderByRowThenColumnLaterFirst)
{
    const std::vector<std::array<int, 4>> minutiae = {
        {50, 60, 1, 1}, {40, 60, 2, 1}, {50, 60, 3, 1}, {90, 20, 4, 1}};
    const std::vector<uint8_t> record = HandRecord(true, 200, 200, minutiae);
    OwnedSet s;
    ASSERT_EQ(ReadAnsiRecord(record.data(), record.size(), s.get(), nullptr), kEngineOk);
    const int angles[4] = {8 + 180, 4 + 180, 6 + 180, 2 + 180};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s->angle[i], angles[i]) << i;
}

TEST(StandardRecords, WrittenAndReadAgainAnglesStayClose)
{
    OwnedSet s;
    // Each x is 10 + a and no two are alike, so a minutia can be traced to its source angle even
    // after the reader has reordered the set.
    for (int a = 0; a < 360; a += 1)
        s.Add(10 + a, 10 + (a * 13) % 300, a);
    ExtractionParams p = NoOrigin();
    std::vector<uint8_t> out(30 + 6 * 200);
    OwnedSet original;
    // The copy is needed because the ISO writer cuts s from 360 to the 200 minutiae that fit, and
    // the ANSI writer below needs the full set.
    CopyMinutiaeSet(original.get(), s.get());
    const int length = WriteIsoRecord(500, static_cast<int>(out.size()), s.get(), &p, out.data(), nullptr, 512, 512);
    OwnedSet iso;
    ASSERT_EQ(ReadIsoRecord(out.data(), length, iso.get(), nullptr), kEngineOk);
    ASSERT_EQ(iso->count, 200);
    for (int i = 0; i < iso->count; ++i) {
        const int a = original->angle[iso->x[i] - 10];
        const int d = std::abs(iso->angle[i] - a);
        // The difference is taken round the circle, so 359 against 0 counts as 1 degree.
        EXPECT_LE(std::min(d, 360 - d), 1) << a;
    }
    const int ansiLength = WriteAnsiRecord(static_cast<int>(out.size()), original.get(), 0, 0, out.data(), nullptr, 512, 512);
    OwnedSet ansi;
    ASSERT_EQ(ReadAnsiRecord(out.data(), ansiLength, ansi.get(), nullptr), kEngineOk);
    for (int i = 0; i < ansi->count; ++i) {
        // The ANSI reader moves the smallest x from 10 to 8, so the source index is x - 8 here and
        // x - 10 for ISO.
        const int a = original->angle[ansi->x[i] - 8];
        const int d = std::abs(ansi->angle[i] - a);
        EXPECT_LE(std::min(d, 360 - d), 1) << a;
    }
}

// The good records are 270 and 272 bytes long, and each case spoils one byte or cuts the buffer. A
// count of 41 needs 276 ISO bytes, which fit in 384 but not in the stated 270. Setting byte 10 to
// 2 claims 526 bytes, and setting it to 0 leaves 14, less than the header. The cut headers
// overwrite 'F' with itself, so only their size is at fault.
TEST(StandardRecords, ReadersRefuseRecordsThatClaimMoreThanTheirBytes)
{
    OwnedSet source;
    FillFinger(source, 40, 16, 20, 4);
    ExtractionParams p = NoOrigin();
    std::vector<uint8_t> iso(kTemplateSizeLimit), ansi(kTemplateSizeLimit);
    WriteAnsiRecord(kTemplateSizeLimit, source.get(), 0, 0, ansi.data(), nullptr, 280, 320);
    WriteIsoRecord(500, kTemplateSizeLimit, source.get(), &p, iso.data(), nullptr, 280, 320);

    struct Case {
        const char* what;
        bool ansi;
        size_t bytes;
        int offset, value;
    } cases[] = {
        {"ISO count past a 384-byte buffer", false, 384, 27, 200},
        {"ISO count past its length field", false, 384, 27, 41},
        {"ISO length field past the buffer", false, 270, 10, 2},
        {"ISO length field below the header", false, 384, 10, 0},
        {"ISO header cut short", false, 27, 0, 'F'},
        {"ANSI count past a 384-byte buffer", true, 384, 29, 255},
        {"ANSI count past its length field", true, 384, 29, 41},
        {"ANSI length field past the buffer", true, 272, 8, 2},
        {"ANSI header cut short", true, 29, 0, 'F'},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t>& good = c.ansi ? ansi : iso;
        std::vector<uint8_t> record(good.begin(), good.begin() + c.bytes);
        record[c.offset] = static_cast<uint8_t>(c.value);
        OwnedSet s;
        s->count = 0;
        const int rc = (c.ansi ? ReadAnsiRecord : ReadIsoRecord)(record.data(), record.size(), s.get(), nullptr);
        EXPECT_EQ(rc, kEngineInvalidParameters) << c.what;
        EXPECT_EQ(s->count, 0) << c.what;
    }
    // A count above 200 within the bytes is read as its first 200.
    std::vector<uint8_t> big(28 + 6 * 210 + 2);
    OwnedSet many;
    for (int i = 0; i < 210; ++i)
        many.Add(10 + i, 10 + i, 0);
    WriteIsoRecord(500, static_cast<int>(big.size()), many.get(), &p, big.data(), nullptr, 1000, 1000);
    // The count and length are set by hand so that the record claims 210 minutiae in 1290 bytes,
    // whatever the writer put there.
    big[27] = 210;
    big[10] = static_cast<uint8_t>(big.size() >> 8), big[11] = static_cast<uint8_t>(big.size());
    OwnedSet s;
    ASSERT_EQ(ReadIsoRecord(big.data(), big.size(), s.get(), nullptr), kEngineOk);
    EXPECT_EQ(s->count, 200);
    // Unlike the surplus in the record, a destination set that is too small isn't filled as far as
    // it goes: the whole read is refused.
    OwnedSet tooSmall(100);
    EXPECT_EQ(ReadIsoRecord(big.data(), big.size(), tooSmall.get(), nullptr), kEngineInvalidParameters);
}

TEST(TemplateFitting, FittingKeepsTheMinutiaeOrCutsToTheLimit)
{
    OwnedSet s;
    FillFinger(s, 30, 16, 20, 11);
    ExtractionParams p = NoOrigin();
    uint8_t own[kTemplateSizeLimit];
    EncodeTemplate(&p, s.get(), 42, own, kTemplateSizeLimit);
    const int ownLength = GetTemplateLength(own);

    uint8_t fitted[kTemplateSizeLimit];
    int length = 0;
    FitTemplateToSize(fitted, own, sizeof own, kTemplateSizeLimit, &length, 0);
    EXPECT_LE(length, ownLength);
    EXPECT_EQ(fitted[1], own[1]);
    EXPECT_EQ(fitted[4], 42);
    EXPECT_EQ(fitted[5], 9 * 8 + 2);
    // The minutiae start at byte 8 and take 5 bytes each, so all 30 must come through unchanged.
    EXPECT_EQ(memcmp(fitted + 8, own + 8, 5 * 30), 0);

    FitTemplateToSize(fitted, own, sizeof own, 200, &length, 0);
    EXPECT_LE(length, 200);
    EXPECT_GT(length, 8);
    EXPECT_EQ(IsValidTemplate(fitted, 200), 1);

    uint8_t iso[kTemplateSizeLimit];
    WriteIsoRecord(500, kTemplateSizeLimit, s.get(), &p, iso, nullptr, 280, 320);
    FitTemplateToSize(fitted, iso, sizeof iso, 120, &length, 1);
    // The last argument 1 selects the ISO format, where 120 bytes leave room for (120 - 30) / 6 =
    // 15 minutiae.
    EXPECT_EQ(length, 30 + 6 * 15);
    EXPECT_EQ(Be16At(fitted + 14), 280);
    EXPECT_EQ(Be16At(fitted + 18), 197);

    // Unreadable input: nothing written.
    iso[27] = 255;
    FitTemplateToSize(fitted, iso, sizeof iso, 120, &length, 1);
    EXPECT_EQ(length, 0);
    // The buffer still held the ISO record of the call before, which starts with 'F', so a 0 here
    // shows that its first byte was cleared.
    EXPECT_EQ(fitted[0], 0);
}

TEST(TemplateFitting, ScannerPresetsWriteTheirFields)
{
    struct Case {
        int preset, flat2, flatBlock, blockReliability, cap, densityHigh;
    } cases[] = {{2, 24, 20, 206, 26, 130}, {3, 20, 20, 206, 33, 130}, {4, 23, 25, 190, 30, 115}};
    for (const Case& c : cases) {
        // The parameters start zeroed, so every nonzero value checked below must have been written
        // by the preset. The table holds the fields that are compared per preset; the literals are
        // common to the three.
        ExtractionParams p{};
        InitScannerExtractionParams(&p, c.preset);
        EXPECT_EQ(p.pixelFlatLevelTwoScale, c.flat2) << c.preset;
        EXPECT_EQ(p.blockFlatLevel, c.flatBlock);
        EXPECT_EQ(p.blockReliabilityLimit, c.blockReliability);
        EXPECT_EQ(p.smoothingCap, c.cap);
        EXPECT_EQ(p.densityHigh, c.densityHigh);
        EXPECT_EQ(p.extractionLevel, -1);
        EXPECT_EQ(p.levelModeA, 1);
        EXPECT_EQ(p.levelModeC, 2);
        EXPECT_EQ(p.workResolution, 550);
        EXPECT_EQ(p.headerNibbleHigh * 8 + p.headerNibbleLow, 74);
        EXPECT_EQ(p.headerByte6, 'Q');
    }
}

} // namespace
