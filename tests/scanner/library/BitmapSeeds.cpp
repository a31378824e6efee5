// Writes seed BMP files for the BMP reader's fuzz target into the folder
// given as the only argument: small images of every accepted depth.
#include "tests/scanner/library/BitmapBytes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void Write(const std::string& folder, int width, int height, int bits, int paletteEntries)
{
    std::vector<uint8_t> palette;
    for (int i = 0; i < paletteEntries; ++i)
        palette.insert(palette.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), 0});
    const int rows = height < 0 ? -height : height;
    std::vector<uint8_t> pixels(bitmaptest::RowStride(width, bits) * rows);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 13);
    const std::vector<uint8_t> file =
        bitmaptest::BitmapFileBytes(width, height, bits, 0, static_cast<uint32_t>(paletteEntries), palette, pixels);
    const std::string name = folder + "/seed_" + std::to_string(bits) + "_" + std::to_string(height) + ".bmp";
    if (FILE* f = fopen(name.c_str(), "wb")) {
        fwrite(file.data(), 1, file.size(), f);
        fclose(f);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    Write(argv[1], 5, 3, 1, 2);
    Write(argv[1], 5, -3, 4, 16);
    Write(argv[1], 7, 4, 8, 0);
    Write(argv[1], 7, -4, 24, 0);
    Write(argv[1], 3, 2, 32, 0);
    return 0;
}
