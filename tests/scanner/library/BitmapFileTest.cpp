/*
 * Feeds the BMP reader files built in memory and checks both what it accepts and what it refuses.
 * MakeBitmap lays out the bytes, and ReadBytes passes them to the reader with a prefilled buffer,
 * so a test can tell written pixels from untouched ones.
 */
#include "scanner/BitmapFile.h"
#include "tests/scanner/library/BitmapBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A BMP file in memory: header, palette of `paletteEntries` grey entries
// (i, i, i), then rows of the given bytes, each padded to the row stride.
std::vector<uint8_t> MakeBitmap(int32_t width, int32_t height, int bits, uint32_t compression,
                                const std::vector<std::vector<uint8_t>>& rows, int paletteEntries)
{
    // Entry i is the grey i, so a palette index comes out unchanged as the pixel's value. Rows are
    // taken in file order, which means bottom row first when the height is positive.
    std::vector<uint8_t> palette;
    for (int i = 0; i < paletteEntries; ++i)
        palette.insert(palette.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0});
    const size_t stride = bitmaptest::RowStride(width, bits);
    std::vector<uint8_t> pixels;
    for (const auto& row : rows) {
        std::vector<uint8_t> padded(row);
        // This pads short rows and also cuts long ones: the 3075 bytes given for a row 1025 pixels
        // wide shrink to its stride of 1028.
        padded.resize(stride, 0);
        pixels.insert(pixels.end(), padded.begin(), padded.end());
    }
    return bitmaptest::BitmapFileBytes(width, height, bits, compression, 0, palette, pixels);
}

struct Read {
    int result;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

Read ReadBytes(const std::vector<uint8_t>& file, size_t capacity = 1024 * 768)
{
    Read r;
    r.pixels.assign(capacity, 0xEE);
    r.result = ReadBitmapBytes(file.data(), file.size(), &r.width, &r.height, r.pixels.data(), capacity);
    return r;
}

} // namespace

TEST(BitmapReader, ReadsPaletteAndTrueColourImagesAsGreyRowsTopDown)
{
    // True colour pixels become the mean of their three channels: 0, 0, 30 gives 10, and 3, 6, 9
    // gives 6. With 32 bits the fourth byte is left out, since 3, 3, 3, 0 must give 3. Packed
    // pixels start at the high bits, so 0xA0 reads as 1, 0, 1.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<uint8_t> expected; // 3 x 2, top row first
    } cases[] = {
        {"8-bit bottom-up", MakeBitmap(3, 2, 8, 0, {{40, 50, 60}, {10, 20, 30}}, 256), {10, 20, 30, 40, 50, 60}},
        {"8-bit top-down", MakeBitmap(3, -2, 8, 0, {{10, 20, 30}, {40, 50, 60}}, 256), {10, 20, 30, 40, 50, 60}},
        {"24-bit top-down",
         MakeBitmap(3, -2, 24, 0, {{0, 0, 30, 9, 9, 9, 255, 255, 255}, {3, 6, 9, 0, 0, 0, 90, 0, 0}}, 0),
         {10, 9, 255, 6, 0, 30}},
        {"32-bit bottom-up", MakeBitmap(3, 2, 32, 0, {{3, 3, 3, 0, 6, 6, 6, 0, 9, 9, 9, 0}, {30, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, 0),
         {30, 0, 0, 3, 6, 9}},
        {"1-bit", MakeBitmap(3, 2, 1, 0, {{0xA0}, {0x40}}, 2), {0, 1, 0, 1, 0, 1}},
        {"4-bit", MakeBitmap(3, 2, 4, 0, {{0x12, 0x30}, {0xF0, 0x10}}, 16), {15, 0, 1, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const Read r = ReadBytes(c.file);
        ASSERT_EQ(r.result, 1) << c.name;
        EXPECT_EQ(r.width, 3) << c.name;
        EXPECT_EQ(r.height, 2) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(r.pixels.begin(), r.pixels.begin() + 6), c.expected) << c.name;
    }
}

TEST(BitmapReader, RefusesHeadersItDoesNotAcceptBeforeReadingAnyPixel)
{
    const std::vector<uint8_t> row(1025 * 3, 7);
    std::vector<uint8_t> notBm = MakeBitmap(3, 2, 8, 0, {{1, 2, 3}, {4, 5, 6}}, 256);
    notBm[0] = 'X';
    std::vector<uint8_t> coreHeader = MakeBitmap(3, 2, 8, 0, {{1, 2, 3}, {4, 5, 6}}, 256);
    coreHeader[14] = 12;
    std::vector<uint8_t> hugePalette = MakeBitmap(3, 2, 8, 0, {{1, 2, 3}, {4, 5, 6}}, 256);
    hugePalette[46] = 0x01;
    hugePalette[47] = 0x01; // 257 colours used
    std::vector<uint8_t> truncated = MakeBitmap(3, 2, 8, 0, {{1, 2, 3}, {4, 5, 6}}, 256);
    // A row of 3 pixels is padded to 4 bytes, so the byte cut off here is only padding, and the
    // file must be refused all the same.
    truncated.resize(truncated.size() - 1);
    // The capacity equals the image's size in the cases for 1025 columns and 769 rows, so the
    // refusal must come from the limits on the sides. Only the 4 x 4 case is given too little
    // room, 15 bytes for 16 pixels.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        size_t capacity;
    } cases[] = {
        {"1025 pixels wide", MakeBitmap(1025, 10, 8, 0, std::vector<std::vector<uint8_t>>(10, row), 256), 1025 * 10},
        {"769 rows", MakeBitmap(4, -769, 8, 0, std::vector<std::vector<uint8_t>>(769, {1, 2, 3, 4}), 256), 4 * 769},
        {"larger than the caller's buffer", MakeBitmap(4, 4, 8, 0, std::vector<std::vector<uint8_t>>(4, {1, 2, 3, 4}), 256), 15},
        {"compressed", MakeBitmap(3, 2, 8, 1, {{1, 2, 3}, {4, 5, 6}}, 256), 6},
        {"16 bits per pixel", MakeBitmap(3, 2, 16, 0, {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, 0), 6},
        {"zero width", MakeBitmap(0, 2, 8, 0, {}, 256), 6},
        {"zero height", MakeBitmap(3, 0, 8, 0, {}, 256), 6},
        {"negative width", MakeBitmap(-3, 2, 8, 0, {}, 256), 6},
        {"not BM", notBm, 6},
        {"info header of 12 bytes", coreHeader, 6},
        {"palette of 257 colours", hugePalette, 6},
    };
    for (const Case& c : cases) {
        const Read r = ReadBytes(c.file, c.capacity);
        EXPECT_EQ(r.result, 0) << c.name;
        // The buffer must still hold its fill value throughout, which shows that the header was
        // judged first.
        EXPECT_EQ(r.pixels, std::vector<uint8_t>(c.capacity, 0xEE)) << c.name << ": no pixel was written";
    }
    EXPECT_EQ(ReadBytes(truncated).result, 0) << "short pixel data";
}

TEST(BitmapReader, MissingFileIsRefused)
{
    int width = 0;
    int height = 0;
    uint8_t pixels[16];
    EXPECT_EQ(ReadBitmapFile("/nonexistent/fingerprint.bmp", &width, &height, pixels, sizeof(pixels)), 0);
}
