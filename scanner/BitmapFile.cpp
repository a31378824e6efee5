/*
 * Turns BMP data into 8-bit grey pixels, and grey pixels back into BMP bytes. The two read
 * functions differ only in the Reader they set up; ReadBitmap then takes the header, the palette
 * and the rows in one forward pass, so files and memory go through the same checks. Each read must
 * deliver its full count, or the whole call fails.
 */
#include "scanner/BitmapFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

uint32_t U16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

uint32_t U32(const uint8_t* p)
{
    // The top byte is widened before the shift: as an int, a value of 128 or more moved up by 24
    // bits would run into the sign.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A source of the file's bytes, read in order.
class Reader {
public:
    virtual ~Reader() = default;
    virtual bool Read(uint8_t* to, size_t n) = 0;
};

class FileReader final : public Reader {
public:
    explicit FileReader(FILE* f) : m_f(f) {}
    bool Read(uint8_t* to, size_t n) override { return fread(to, 1, n, m_f) == n; }

private:
    FILE* m_f;
};

class MemoryReader final : public Reader {
public:
    MemoryReader(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}
    bool Read(uint8_t* to, size_t n) override
    {
        // A request for more than is left fails whole and leaves the position where it was.
        if (n > m_left)
            return false;
        if (n)
            memcpy(to, m_data, n);
        m_data += n;
        m_left -= n;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_left;
};

int ReadBitmap(Reader& in, int* widthOut, int* heightOut, uint8_t* pixels, size_t capacity)
{
    if (!widthOut || !heightOut || !pixels)
        return 0;
    uint8_t header[54];
    if (!in.Read(header, sizeof(header)))
        return 0;
    // The fields below are read at fixed offsets, which hold only for a 14-byte file header
    // followed by a 40-byte info header.
    if (header[0] != 'B' || header[1] != 'M' || U32(header + 14) != 40)
        return 0;
    const int32_t width = static_cast<int32_t>(U32(header + 18));
    const int32_t height = static_cast<int32_t>(U32(header + 22));
    const uint32_t bits = U16(header + 28);
    const uint32_t compression = U32(header + 30);
    const uint32_t colorsUsed = U32(header + 46);

    const bool palette = bits == 1 || bits == 4 || bits == 8;
    if (!palette && bits != 24 && bits != 32)
        return 0;
    if (compression != 0 || width <= 0 || height == 0)
        return 0;
    // A negative height marks rows stored top to bottom. It is widened before the minus because
    // the lowest 32-bit value has no positive counterpart in 32 bits.
    const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    if (width > kBitmapMaxWidth || rows > kBitmapMaxHeight)
        return 0;
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(rows) > capacity)
        return 0;
    uint32_t paletteSize = 0;
    if (palette) {
        // Zero colours used means the full palette: 2, 16 or 256 entries. The limit of 256 keeps
        // the loop below inside grey.
        paletteSize = colorsUsed ? colorsUsed : (1u << bits);
        if (paletteSize > 256)
            return 0;
    }

    // Entries past the palette's size read as black.
    uint8_t grey[256] = {};
    for (uint32_t i = 0; i < paletteSize; ++i) {
        uint8_t entry[4];
        if (!in.Read(entry, 4))
            return 0;
        grey[i] = static_cast<uint8_t>((entry[0] + entry[1] + entry[2]) / 3);
    }

    // File rows are padded to whole groups of 32 bits. A 24-bit row of 5 pixels has 120 bits: 119
    // / 32 + 1 = 4 groups, so 16 bytes.
    const size_t stride = static_cast<size_t>((bits * width - 1) / 32 + 1) * 4;
    std::vector<uint8_t> line(stride);
    for (int64_t fileRow = 0; fileRow < rows; ++fileRow) {
        // Data cut short fails here with earlier rows already in pixels, but with the caller's
        // width and height still unset.
        if (!in.Read(line.data(), stride))
            return 0;
        // With a positive height the file starts at the bottom row: of 3 rows, file row 0 goes to
        // output row 2.
        const int64_t outRow = height > 0 ? rows - 1 - fileRow : fileRow;
        uint8_t* out = pixels + static_cast<size_t>(outRow) * width;
        for (int32_t x = 0; x < width; ++x) {
            switch (bits) {
            case 1:
                // The leftmost pixel sits in the highest bit, so x = 10 reads bit 5 of byte 1.
                out[x] = grey[(line[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                out[x] = grey[(line[x / 2] >> (x % 2 ? 0 : 4)) & 15];
                break;
            case 8:
                out[x] = grey[line[x]];
                break;
            default: {
                // At 32 bits the step is 4 bytes and the fourth is left out of the average.
                const uint8_t* p = line.data() + static_cast<size_t>(x) * (bits / 8);
                out[x] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
            }
            }
        }
    }
    *widthOut = width;
    *heightOut = static_cast<int>(rows);
    return 1;
}

} // namespace

int ReadBitmapFile(const char* path, int* width, int* height, uint8_t* pixels, size_t capacity)
{
    if (!path)
        return 0;
    FILE* f = fopen(path, "rb");
    if (!f)
        return 0;
    FileReader reader(f);
    const int result = ReadBitmap(reader, width, height, pixels, capacity);
    fclose(f);
    return result;
}

int ReadBitmapBytes(const uint8_t* data, size_t size, int* width, int* height, uint8_t* pixels, size_t capacity)
{
    if (!data)
        return 0;
    MemoryReader reader(data, size);
    return ReadBitmap(reader, width, height, pixels, capacity);
}

std::vector<uint8_t> EncodeGreyBitmap(const uint8_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0 || width > kBitmapMaxWidth || height > kBitmapMaxHeight)
        return {};
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);
    // Rounds the row up to a multiple of 4 bytes: a width of 5 gives 8.
    const uint32_t stride = (w + 3) / 4 * 4;
    const uint32_t pixelBytes = stride * h;
    // File header, info header and 256 palette entries of 4 bytes make 1078, the offset at which
    // the pixels start.
    const uint32_t fileSize = 14 + 40 + 1024 + pixelBytes;
    // Zero filling supplies the header fields not written below, such as compression, and the
    // padding at the row ends.
    std::vector<uint8_t> bitmap(fileSize, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        bitmap[at] = v & 0xFF;
        bitmap[at + 1] = (v >> 8) & 0xFF;
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    put32(2, fileSize);
    put32(10, 1078);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    put16(26, 1);
    put16(28, 8);
    put32(34, pixelBytes);
    put32(38, 19687); // 500 dpi
    put32(42, 19687);
    // Entry i has blue, green and red all equal to i, so ReadBitmap's average gives back the same
    // grey.
    for (uint32_t i = 0; i < 256; ++i)
        bitmap[54 + 4 * i] = bitmap[55 + 4 * i] = bitmap[56 + 4 * i] = static_cast<uint8_t>(i);
    for (uint32_t row = 0; row < h; ++row)
        std::memcpy(bitmap.data() + 1078 + static_cast<size_t>(row) * stride,
                    pixels + static_cast<size_t>(h - 1 - row) * w, w);
    return bitmap;
}
