// Writes seed inputs for the frame reading's fuzz target into the folder
// given as the only argument: each module and pipe mode with a good trailer,
// and a few faults (short frames, a wrong sensor id, status flags).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Write(const std::string& folder, const std::string& name, uint8_t module, uint8_t mode, int missing,
           uint8_t trailerGiven, const char* id, uint8_t flags)
{
    std::vector<uint8_t> input = {module, mode, static_cast<uint8_t>(missing >> 8), static_cast<uint8_t>(missing),
                                  trailerGiven};
    uint8_t trailer[64] = {0, 0, 1, 7};
    memcpy(trailer + 4, id, strlen(id));
    trailer[11] = flags;
    input.insert(input.end(), trailer, trailer + 64);
    for (int i = 0; i < 64; ++i)
        input.push_back(static_cast<uint8_t>(i * 37));
    if (FILE* f = fopen((folder + "/" + name).c_str(), "wb")) {
        fwrite(input.data(), 1, input.size(), f);
        fclose(f);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    // Byte 0: 0 two pipes, 1 one pipe, 8 the KMT730WQ, 12 the KMT640WQ.
    for (uint8_t module : {0, 1, 8, 12}) {
        const std::string m = std::to_string(module);
        Write(folder, "good_" + m, module, 1, 0, 64, "HV7131", 0);
        Write(folder, "slow_" + m, module, 0, 0, 64, "HV7131", 0);
        Write(folder, "short_" + m, module, 1, 100, 64, "HV7131", 0);
        Write(folder, "id_" + m, module, 1, 0, 64, "HX7131", 0);
        Write(folder, "flags_" + m, module, 1, 0, 64, "HV7131", 0x11);
        Write(folder, "trailer_" + m, module, 1, 0, 10, "HV7131", 0);
    }
    return 0;
}
