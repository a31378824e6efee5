// Writes the storage answers' seed corpus into the folder named by the only
// argument.

#include <fstream>
#include <string>

#include "tests/video/fuzz/StorageAnswerSeeds.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    int n = 0;
    for (const std::string& seed : ostrel::test::StorageAnswerSeeds())
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary) << seed;
    return 0;
}
