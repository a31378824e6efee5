/*
 * Checks how templates are drawn by comparing the calls made on a canvas that only writes them
 * down as text. Each test encodes a small set of minutiae as an own, ISO or ANSI template, or
 * passes bytes that are no template, and hands it to DrawTemplateMinutiae with a target rectangle.
 * One test compares the full list of calls, the others only the first pen and the number of
 * ellipses.
 */
#include "scanner/TemplateDrawing.h"
#include "scanner/engine/StandardRecords.h"
#include "scanner/engine/TemplateFitting.h"
#include "tests/scanner/EngineFixtures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes down every drawing call.
class RecordingCanvas : public CTemplateCanvas {
public:
    void SetPen(uint32_t colour, int width) override { Add("pen", {static_cast<int>(colour), width}); }
    void SetBrush(uint32_t colour) override { Add("brush", {static_cast<int>(colour)}); }
    void Line(int x0, int y0, int x1, int y1) override { Add("line", {x0, y0, x1, y1}); }
    void Rectangle(int l, int t, int r, int b) override { Add("rect", {l, t, r, b}); }
    void Ellipse(int l, int t, int r, int b) override { Add("ellipse", {l, t, r, b}); }
    std::vector<std::string> calls;
    // How many calls of that name were made.
    int Count(const std::string& name) const
    {
        // rfind with position 0 matches only at the start of the call, and the added space keeps a
        // name from matching a longer one.
        int n = 0;
        for (const std::string& call : calls)
            n += call.rfind(name + ' ', 0) == 0;
        return n;
    }

private:
    void Add(const char* name, std::vector<int> values)
    {
        std::ostringstream text;
        text << name;
        for (int v : values)
            text << ' ' << v;
        calls.push_back(text.str());
    }
};

} // namespace

TEST(TemplateDrawing, OwnTemplateDrawsItsBlockMapThenEachMinutiaScaledIntoTheRectangle)
{
    enginetest::OwnedSet set;
    set.SetGrid(3, 1);
    set->blockMap[0][0] = kBlockBackground;
    set->blockMap[0][1] = kBlockNoDirection;
    set->blockMap[0][2] = 40; // 60 degrees
    set.Add(20, 10, 90);
    ExtractionParams params{};
    InitScannerExtractionParams(&params, 2);
    uint8_t tpl[384];
    EncodeTemplate(&params, set.get(), 50, tpl, 384);

    RecordingCanvas canvas;
    // 96 x 32 pixels for a grid of 48 x 16: scale 2.
    DrawTemplateMinutiae(tpl, sizeof(tpl), 0, &canvas, 10, 20, 106, 52);
    const std::vector<std::string> expected = {
        "pen 8421376 1",
        "rect 25 35 27 37",
        "line 57 35 60 38",
        "line 57 37 60 34",
        "line 98 50 82 22",
        "pen 16715535 2",
        "line 50 10 50 40",
        "brush 16764215",
        "ellipse 40 30 60 50",
    };
    EXPECT_EQ(canvas.calls, expected);
}

TEST(TemplateDrawing, IsoRecordDrawsOnlyItsMinutiae)
{
    enginetest::OwnedSet set;
    set.SetGrid(10, 10);
    set.Add(40, 60, 0);
    set.Add(100, 20, 180);
    ExtractionParams params{};
    InitScannerExtractionParams(&params, 2);
    uint8_t record[384];
    int length = 0;
    ASSERT_GT(WriteIsoRecord(500, 384, set.get(), &params, record, &length, 160, 160), 0);

    RecordingCanvas canvas;
    DrawTemplateMinutiae(record, static_cast<size_t>(length), 1, &canvas, 0, 0, 1000, 1000);
    // Has to be an ASSERT, since the next line reads the first entry. That entry is the minutia
    // pen, so no block map was drawn before it.
    ASSERT_FALSE(canvas.calls.empty());
    EXPECT_EQ(canvas.calls[0], "pen 16715535 2");
    EXPECT_EQ(canvas.Count("ellipse"), 2);
}

// The same bytes are tried as an own template and as a standard record. Not even a pen may be set,
// so decoding has to succeed before the canvas is touched.
TEST(TemplateDrawing, TemplateThatDoesNotDecodeDrawsNothing)
{
    const uint8_t garbage[384] = {0xFF, 0xFF, 0xFF, 0xFF};
    RecordingCanvas canvas;
    DrawTemplateMinutiae(garbage, sizeof(garbage), 0, &canvas, 0, 0, 100, 100);
    DrawTemplateMinutiae(garbage, sizeof(garbage), 1, &canvas, 0, 0, 100, 100);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST(TemplateDrawing, AnsiRecordIsDrawnWithTheStandardRecordFlagAsItsHeaderSays)
{
    enginetest::OwnedSet set;
    set.SetGrid(10, 10);
    set.Add(40, 60, 0);
    set.Add(100, 20, 180);
    uint8_t ansi[384] = {};
    int length = 0;
    ASSERT_GT(WriteAnsiRecord(384, set.get(), 0, 0, ansi, &length, 160, 160), 0);

    // Read as an ISO record it would not decode and draw nothing.
    RecordingCanvas canvas;
    // The flag 1 says only that this is a standard record; whether it is ISO or ANSI has to be
    // found in its header. The whole buffer is passed here, zeros after the record included.
    DrawTemplateMinutiae(ansi, sizeof ansi, 1, &canvas, 0, 0, 1000, 1000);
    ASSERT_FALSE(canvas.calls.empty());
    EXPECT_EQ(canvas.calls[0], "pen 16715535 2");
    EXPECT_EQ(canvas.Count("ellipse"), 2);
}
