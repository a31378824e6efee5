/*
 * Tests the progress bar from its arithmetic up to its window. The first group checks the pure
 * functions that cut a gradient into coloured bands and turn a position into a pixel end and a
 * percentage. The next draws the control into a bitmap and counts pixels of exact colours, which
 * shows where fill, background and text landed. The last one calls the progress window's update
 * repeatedly and records which calls reached the label.
 */
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "shell/GradientBar.h"
#include "shell/ProgressCtrlX.h"
#include "shell/StatusPopups.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::shell;
using namespace ostrel::test;

namespace {

// Between these two, red differs by 0, green by 55 and blue by 115; the largest difference sets
// the number of bands.
const BarColour kDark{0, 73, 140};
const BarColour kLight{0, 128, 255};

TEST(GradientBar, StandardGradientOverThreeHundredPixelsHasOneBandPerStepOfBlue)
{
    auto bands = GradientBarBands({0, 300}, {0, 300}, {kDark, kLight});
    ASSERT_EQ(bands.size(), 115u); // the largest channel difference, blue's
    // 300 pixels over 115 bands is about 2.6 each, so the first band ends at pixel 2 after
    // rounding down.
    EXPECT_EQ(bands.front().extent, (BarExtent{0, 2}));
    EXPECT_EQ(bands.front().colour, kDark);
    EXPECT_EQ(bands.back().extent.end, 300);
    // The last band stops one step short of the end colour.
    EXPECT_EQ(bands.back().colour, (BarColour{0, 127, 254}));
    for (size_t i = 1; i < bands.size(); ++i)
        EXPECT_EQ(bands[i].extent.start, bands[i - 1].extent.end);
}

TEST(GradientBar, ShorterBarUncoversTheSameColoursAnchoredToTheWholeWidth)
{
    auto full = GradientBarBands({0, 300}, {0, 300}, {kDark, kLight});
    auto half = GradientBarBands({0, 300}, {0, 150}, {kDark, kLight});
    // Stops the test before back() would be called on an empty list.
    ASSERT_FALSE(half.empty());
    EXPECT_EQ(half.back().extent.end, 150);
    // Compares all but the last band, which is checked above for its end at the cut.
    for (size_t i = 0; i + 1 < half.size(); ++i)
        EXPECT_EQ(half[i].colour, full[i].colour);
}

TEST(GradientBar, FewerPixelsThanColourStepsGiveOneBandPerPixel)
{
    auto bands = GradientSegmentBands({0, 20}, {0, 20}, kDark, kLight);
    EXPECT_EQ(bands.size(), 20u);
    // With the final argument true, the same segment comes back as a single band.
    EXPECT_EQ(GradientSegmentBands({0, 20}, {0, 20}, kDark, kLight, true).size(), 1u);
}

TEST(GradientBar, BarEndAndPercentFollowThePositionInTheRange)
{
    struct Case {
        int position, lower, upper, length, barEnd, percent;
    };
    // The lower bound is subtracted first: 15 in 10 to 20 is 5 / 10, so 150 of 300 pixels and 50
    // percent. Fractions are cut, as 1 of 3 gives 33. A position above the range yields -1 as bar
    // end, while the percentage runs on to 101.
    const Case cases[] = {
        {0, 0, 100, 300, 0, 0},    {50, 0, 100, 300, 150, 50}, {100, 0, 100, 300, 300, 100},
        {15, 10, 20, 300, 150, 50}, {1, 0, 3, 100, 33, 33},     {101, 0, 100, 300, -1, 101},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GradientBarEnd(c.position, c.lower, c.upper, c.length), c.barEnd) << c.position;
        EXPECT_EQ(GradientPercent(c.position, c.lower, c.upper), c.percent) << c.position;
    }
}

// Draws a standard-look bar of 300 x 24 pixels at `position` into an image.
wxImage DrawBar(int position, wxString* text = nullptr)
{
    wxFrame frame(nullptr, wxID_ANY, "bar");
    auto* bar = new CProgressCtrlX(&frame, wxID_ANY);
    bar->ApplyStandardLook();
    bar->SetFont(wxFontInfo(wxSize(0, 18)).Bold());
    bar->SetPos(position);
    if (text)
        *text = bar->FormatText();
    wxBitmap bitmap(300, 24);
    {
        // The inner scope destroys the DC, which releases the bitmap before it is converted to an
        // image.
        wxMemoryDC dc(bitmap);
        bar->Draw(dc, wxRect(0, 0, 300, 24));
    }
    return bitmap.ConvertToImage();
}

// Counts exact matches in columns fromX up to but excluding toX, over the full height. Smoothed
// glyph edges have mixed colours and are not counted, so text checks ask for more than zero
// pixels, not for a fixed number.
int CountColour(const wxImage& image, int fromX, int toX, unsigned char r, unsigned char g, unsigned char b)
{
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = fromX; x < toX; ++x)
            n += image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b;
    return n;
}

TEST_F(UiTest, EmptyBarShowsNoFillAndItsTextInTheBackgroundTextColour)
{
    wxString text;
    wxImage image = DrawBar(0, &text);
    EXPECT_EQ(text, "0%");
    EXPECT_EQ(CountColour(image, 0, 300, 255, 255, 255), 0);
    EXPECT_GT(CountColour(image, 0, 300, 0, 0, 211), 0);
    EXPECT_EQ(CountColour(image, 0, 20, 162, 208, 255), 20 * 24); // background at the left edge
}

TEST_F(UiTest, HalfBarSplitsItsTextWhiteOverTheBarAndDarkBlueAfterIt)
{
    wxString text;
    wxImage image = DrawBar(50, &text);
    EXPECT_EQ(text, "50%");
    // Column 1 lies in the first band, pixels 0 and 1, so it shows the unmixed start colour.
    EXPECT_EQ(image.GetRed(1, 12), 0);
    EXPECT_EQ(image.GetGreen(1, 12), 73);
    EXPECT_EQ(image.GetBlue(1, 12), 140);
    EXPECT_GT(CountColour(image, 0, 150, 255, 255, 255), 0);
    EXPECT_EQ(CountColour(image, 150, 300, 255, 255, 255), 0);
    EXPECT_EQ(CountColour(image, 0, 150, 0, 0, 211), 0);
    EXPECT_GT(CountColour(image, 150, 300, 0, 0, 211), 0);
    EXPECT_EQ(CountColour(image, 290, 300, 162, 208, 255), 10 * 24);
}

TEST_F(UiTest, ProgressWindowRedrawsAnUnchangedPercentageOnlyLateInEachCycle)
{
    wxFrame frame(nullptr, wxID_ANY, "owner");
    auto* dialog = new CProgressDlg(&frame);
    std::vector<int> drawn;
    for (int call = 1; call <= 62; ++call) {
        // A new text for each call makes the label match only if this very call redrew it.
        dialog->m_strText = wxString::Format("text %d", call);
        dialog->m_nPercent = 10;
        dialog->UpdateProgress();
        if (dialog->m_stcMessage->GetLabel() == dialog->m_strText)
            drawn.push_back(call);
    }
    // Call 1 draws because the percentage is new. After that 20 calls are skipped and 11 drawn in
    // a cycle of 31, so the second cycle draws from 31 + 21 = 52 to 62; call 32 stays undrawn as
    // the percentage has not changed.
    std::vector<int> expected{1};
    for (int call = 21; call <= 31; ++call)
        expected.push_back(call);
    for (int call = 52; call <= 62; ++call)
        expected.push_back(call);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(dialog->m_ctrlProgress->GetPos(), 10);
}

} // namespace
