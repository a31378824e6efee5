// Writes the seed corpus of the picture header fuzz target into the folder given.
#include <fstream>
#include <string>

#include "tests/app/fuzz/ImageHeaderSeeds.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    int i = 0;
    for (const std::string& seed : ostrel::test::ImageHeaderSeeds())
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(i++), std::ios::binary) << seed;
    return 0;
}
