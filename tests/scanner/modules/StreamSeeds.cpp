// Writes seed streams for the stream decoding's fuzz target into the folder
// given as the only argument: a few whole lines of a simulated
// first-generation scanner's stream, from different places of a frame.
#include "platform/usb/SimulatedCaptureModules.h"

#include <cmath>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    ostrel::usb::SimulatedStreamModule module;
    module.SetScene([](int, uint8_t* picture) {
        for (int y = 0; y < 292; ++y)
            for (int x = 0; x < 356; ++x)
                picture[y * 356 + x] = static_cast<uint8_t>(128 + 60 * std::sin(0.7 * x + 0.3 * y));
    });
    const int line = ostrel::usb::SimulatedStreamModule::kLineBytes;
    const int64_t starts[] = {0, 1, int64_t{line} * 9 + 100, int64_t{line} * 300, int64_t{line} * 303 + 5};
    for (int64_t start : starts) {
        const std::vector<uint8_t> bytes = module.StreamBytes(start, 5 * line);
        const std::string name = std::string(argv[1]) + "/seed_" + std::to_string(start);
        if (FILE* f = fopen(name.c_str(), "wb")) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
    }
    return 0;
}
