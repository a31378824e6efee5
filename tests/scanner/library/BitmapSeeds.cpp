// Writes seed BMP files for the BMP reader's fuzz target into the folder
// given as the only argument: small images of every accepted depth.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void Write(const std::string& folder, int width, int height, int bits, int paletteEntries)
{
    std::vector<uint8_t> file(54, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(46, paletteEntries, 4);
    for (int i = 0; i < paletteEntries; ++i)
        file.insert(file.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), 0});
    const int rows = height < 0 ? -height : height;
    const size_t stride = ((bits * width - 1) / 32 + 1) * 4;
    for (size_t i = 0; i < stride * rows; ++i)
        file.push_back(static_cast<uint8_t>(i * 13));
    put(2, static_cast<uint32_t>(file.size()), 4);
    put(10, 54 + 4 * paletteEntries, 4);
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
