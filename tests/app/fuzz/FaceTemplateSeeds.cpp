// Writes the seed corpus of the face-template fuzz target into the folder given.
#include <fstream>
#include <string>

namespace {

// A record header: face, template number, length choice (3: 1979 bytes;
// 2000 - 3 * 7), flags (1 trailer, 2 correct sum, 4 zero bytes).
std::string Record(int face, int index, int length, int flags)
{
    return {static_cast<char>(face), static_cast<char>(index), static_cast<char>(length), static_cast<char>(flags)};
}

std::string Pattern()
{
    std::string bytes;
    for (int i = 0; i < 257; ++i)
        bytes += static_cast<char>(i * 37 + 11);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    std::string complete(1, static_cast<char>(19)); // 20 records
    for (int i = 1; i <= 20; ++i)
        complete += Record(1, i, 3, 3);
    complete += Pattern();

    std::string twoFaces(1, static_cast<char>(0x80 + 24)); // 25 records, deciphered with a key
    for (int i = 1; i <= 20; ++i)
        twoFaces += Record(1, i, 3, 3);
    for (int i = 21; i <= 25; ++i)
        twoFaces += Record(3, i, i == 23 ? 0 : 3, i == 24 ? 1 : 3);
    twoFaces += Pattern();

    std::string spoiled(1, static_cast<char>(3)); // 4 records
    spoiled += Record(2, 1, 3, 4) + Record(2, 2, 1, 3) + Record(7, 26, 2, 3) + Record(2, 22, 3, 0);
    spoiled += "\x05";

    const std::string seeds[] = {complete, twoFaces, spoiled};
    int i = 0;
    for (const std::string& seed : seeds)
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(i++), std::ios::binary) << seed;
    return 0;
}
