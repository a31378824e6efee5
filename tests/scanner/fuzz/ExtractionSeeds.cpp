// Writes the seed corpus of the extraction fuzz target: generated fingers at
// the sensors' sizes and a few odd ones. Usage: seeds_extraction <folder>.

#include "tests/scanner/synthetic/SyntheticFingerprint.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{288, 320}, {160, 160}, {96, 128}};
    int index = 0;
    for (const Size& size : sizes) {
        // Fixed seeds make every run generate the same fingers.
        const synthfp::Master master = synthfp::MakeMaster(11 + index, synthfp::PatternForSeed(11 + index));
        const synthfp::Impression impression =
            synthfp::Render(master, synthfp::RandomCapture(5 + index, size.width, size.height));
        // The target reads each side as 1 + value % 400, low byte first, so the side minus one is
        // stored: 288 becomes 287, the bytes 0x1F and 0x01. The fifth byte selects the template
        // format, a different one for each of the three sizes.
        std::vector<uint8_t> input = {uint8_t((size.width - 1) & 0xFF), uint8_t((size.width - 1) >> 8),
                                      uint8_t((size.height - 1) & 0xFF), uint8_t((size.height - 1) >> 8),
                                      uint8_t(index % 3)};
        input.insert(input.end(), impression.pixels.begin(), impression.pixels.end());
        // The index moves on only here, after the seeds and the format have used it.
        const std::string path = std::string(argv[1]) + "/finger" + std::to_string(index++);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(input.data(), 1, input.size(), f);
            std::fclose(f);
        }
    }
    return 0;
}
