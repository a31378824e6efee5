/*
 * Checks the steps that prepare a grey image for extraction: rescaling, cropping to the finger,
 * local contrast, box means, cleaning of the block mask and equalisation of the finger area. Each
 * test builds a small image whose result can be worked out by hand and compares single pixels or
 * whole masks. Several functions work in place or return their result through an argument that was
 * also an input, so the tests keep a copy or a reference pixel where they need the original.
 */
#include "scanner/engine/ImagePreparation.h"
#include "tests/scanner/extraction/ExtractionFixtures.h"

#include <gtest/gtest.h>

using namespace extractiontest;

TEST(ImagePreparation, DoublingInterpolatesBetweenNeighboursAndRepeatsTheLastRowAndColumn)
{
    const uint8_t image[] = {0, 100, 200, 50};
    ImageRows out(4, 4);
    RescaleImage(image, 2, 2, 500, out.Rows(), 4, 4, 1000);
    // Output pixels between two inputs take their mean, and the centre one takes the mean of four,
    // rounded down: (0 + 100 + 200 + 50) / 4 = 87. The last row and column have no further
    // neighbour and repeat.
    const uint8_t expected[4][4] = {{0, 50, 100, 100}, {100, 87, 75, 75}, {200, 125, 50, 50}, {200, 125, 50, 50}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[y][x], expected[y][x]) << "at " << x << "," << y;
}

TEST(ImagePreparation, RescalingTo550DpiTakesColumn10ForOutputColumn11)
{
    std::vector<uint8_t> image(20 * 2);
    for (int x = 0; x < 20; ++x)
        image[x] = image[20 + x] = static_cast<uint8_t>(10 * x);
    ImageRows out(22, 2);
    RescaleImage(image.data(), 20, 2, 500, out.Rows(), 22, 2, 550);
    // Output column 11 lies at 11 * 500 / 550 = 10 in the input, exactly on a pixel, so no
    // interpolation blurs the result. Column 21 lies just past 19, the last input column.
    EXPECT_EQ(out[0][11], 100);
    EXPECT_EQ(out[0][21], 190); // the last column repeats
}

TEST(ImagePreparation, CropToFingerKeepsTheTexturedCentreOnWholeBlocks)
{
    ImageRows image(240, 240, 128);
    const ImageRows ridges = Stripes(240, 240, 0, 9);
    for (int y = 80; y < 160; ++y)
        for (int x = 80; x < 160; ++x)
            image[y][x] = ridges[y][x];
    // The ridges give 205 at this corner and 78 at the opposite one, so neither can be mistaken
    // for the surrounding 128.
    const uint8_t corner = image[80][80];

    for (int mode : {1, 2, 3}) {
        ImageRows work = image;
        ExtractionParams p = Defaults();
        p.cropMode = mode;
        int w = 240, h = 240;
        EXPECT_EQ(CropToFinger(&p, &w, &h, work.Rows()), 1);
        EXPECT_EQ(w, 80) << "mode " << mode;
        EXPECT_EQ(h, 80) << "mode " << mode;
        EXPECT_EQ(p.originX, 80);
        EXPECT_EQ(p.originY, 80);
        EXPECT_EQ(p.cropWidth, 80);
        EXPECT_EQ(p.cropHeight, 80);
        // The cropped area is moved to the start of the rows, so what was at (80, 80) is now at
        // (0, 0), and the origin records the shift.
        EXPECT_EQ(work[0][0], corner);
        EXPECT_EQ(work[79][79], image[159][159]);
    }

    // With the default crop mode the size and the pixels stay as they are, but an origin left over
    // from earlier use is reset to 0.
    ImageRows work = image;
    ExtractionParams p = Defaults();
    p.originX = 5;
    p.originY = 7;
    int w = 240, h = 240;
    CropToFinger(&p, &w, &h, work.Rows());
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(p.originX, 0);
    EXPECT_EQ(p.originY, 0);
    EXPECT_EQ(work[0][0], 128);
}

TEST(ImagePreparation, ContrastNormalisationLeavesUniformGreyAlone)
{
    ImageRows grey(40, 30, 90), mean(40, 30, 90);
    // The mean image is both input and output: it brings the local means and receives the
    // normalised pixels. Without any spread there is nothing to stretch, so 90 must stay 90.
    NormalizeContrast(40, 30, grey.Rows(), mean.Rows(), 16);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(mean[y][x], 90);
}

TEST(ImagePreparation, ContrastNormalisationStretchesRidgesToTheFullRange)
{
    ImageRows grey(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            grey[y][x] = (y / 4) % 2 ? 140 : 100;
    ImageRows mean = grey;
    BoxMean(64, 64, mean.Rows(), 16);
    NormalizeContrast(64, 64, grey.Rows(), mean.Rows(), 16);
    // Only rows well inside the image are checked, away from the clipped windows at its edges. The
    // grey image still holds the source values and tells which band a row belongs to.
    for (int y = 24; y < 40; ++y) {
        if (grey[y][32] == 140)
            EXPECT_GT(mean[y][32], 225) << "row " << y;
        else
            EXPECT_LT(mean[y][32], 30) << "row " << y;
    }
}

TEST(ImagePreparation, BoxMeanDividesByThePixelsInsideTheImage)
{
    ImageRows image(3, 3, 0);
    image[0][0] = 40;
    BoxMean3(3, 3, image.Rows());
    EXPECT_EQ(image[0][0], 10); // 40 over the 4 pixels of the clipped window
    // The means must come from the original pixels although the image is overwritten: with the 10
    // already stored in the corner, this would be 10 / 9 = 1.
    EXPECT_EQ(image[1][1], 4);  // 40 over 9
    EXPECT_EQ(image[2][2], 0);
}

namespace {

// Flattens the drawing row by row into one byte per block, 1 for '#' and 0 otherwise.
std::vector<uint8_t> Mask(const std::vector<std::string>& art)
{
    std::vector<uint8_t> m;
    for (const auto& row : art)
        for (char c : row)
            m.push_back(c == '#');
    return m;
}

} // namespace

// In the first case 12 blocks beat 6, and the winner grows by one block on each side. In the
// second the lower area has 12 blocks and each upper one only 9, but the upper two share their
// rows and count together as 18. Growing them leaves column 5 open between them, and filling
// closes it.
TEST(ImagePreparation, BlockMaskKeepsTheLargestGroupGrownAndFilledOut)
{
    struct Case {
        const char* what;
        std::vector<std::string> in, out;
    } cases[] = {
        {"areas in separate row bands: the larger one stays",
         {"............",
          ".####.......",
          ".####.......",
          ".####.......",
          "............",
          "............",
          "............",
          "............",
          "......###...",
          "......###...",
          "............",
          "............"},
         {"######......",
          "######......",
          "######......",
          "######......",
          "######......",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............"}},
        {"areas side by side in the same rows are one group",
         {"............",
          ".###...###..",
          ".###...###..",
          ".###...###..",
          "............",
          "............",
          "............",
          "..###.......",
          "..###.......",
          "..###.......",
          "..###.......",
          "............"},
         {"###########.",
          "###########.",
          "###########.",
          "###########.",
          "###########.",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............",
          "............"}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> m = Mask(c.in);
        CleanBlockMask(m.data(), 12, 12);
        EXPECT_EQ(m, Mask(c.out)) << c.what;
    }
}

TEST(ImagePreparation, EqualisationWithoutForegroundLeavesTheImageUnchanged)
{
    ImageRows image(64, 48, 77);
    image[3][5] = 200; // one bright pixel is no finger
    ImageRows out(64, 48);
    ExtractionParams p = Defaults();
    // The output is a separate image, so finding no finger must still copy every pixel across.
    EqualizeForeground(&p, image.Rows(), out.Rows(), 64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(out[y][x], image[y][x]);
}

TEST(ImagePreparation, EqualisationSpreadsTheFingerAreaOverTheGreyRange)
{
    // A finger of 100/120 bands in blocks 2..9 of a 12 x 12 block image; the
    // block mask grows it by one block of the 250 background.
    ImageRows image(96, 96, 250);
    for (int y = 16; y < 80; ++y)
        for (int x = 16; x < 80; ++x)
            image[y][x] = (y / 4) % 2 ? 120 : 100;
    ExtractionParams p = Defaults();
    p.segmentThreshold = 8;
    // Source and destination are the same image. Each grey value becomes 255 times the share of
    // finger-area pixels up to it, rounded down: 2048 * 255 / 6400 = 81. The area is 10 x 10
    // blocks of 64 pixels, including the grown ring, whose 250 is the highest value and so maps to
    // 255.
    EqualizeForeground(&p, image.Rows(), image.Rows(), 96, 96);
    EXPECT_EQ(image[32][32], 81);  // 2048 of 6400 pixels up to 100
    EXPECT_EQ(image[36][32], 163); // 4096 of 6400 up to 120
    EXPECT_EQ(image[10][10], 255); // the grown ring
    EXPECT_EQ(image[0][0], 250);   // background blocks keep their value
}
