#pragma once

// BMP files made in memory, for the reader's tests and the fuzz seeds.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bitmaptest {

// Bytes of one pixel row of `width` pixels, padded to whole 32-bit words.
inline size_t RowStride(int32_t width, int bits)
{
    return static_cast<size_t>((bits * width - 1) / 32 + 1) * 4;
}

// The file: header and 40-byte info header, then `palette` (4 bytes an
// entry) and `pixels` (rows already padded) as given.
inline std::vector<uint8_t> BitmapFileBytes(int32_t width, int32_t height, int bits, uint32_t compression,
                                            uint32_t coloursUsed, const std::vector<uint8_t>& palette,
                                            const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> file(54, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<uint32_t>(54 + palette.size() + pixels.size()), 4);
    put(10, static_cast<uint32_t>(54 + palette.size()), 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, static_cast<uint32_t>(bits), 2);
    put(30, compression, 4);
    put(46, coloursUsed, 4);
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

} // namespace bitmaptest
