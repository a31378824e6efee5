// Writes the seed corpus of the reader-list fuzz target.
#include <fstream>
#include <string>

// Writes each reader-list text to its own file, seed0 to seed3, in the folder given as the only
// argument; otherwise it returns 2.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const char* seeds[] = {
        "2001:3@10.0.0.41",
        "2001:3@10.0.0.41,2002:0@COM3,2003:6@usb,2004:4@vusb",
        "5:3@10.0.0.256,,6:1@1.2.3",
        "16777215:11@255.255.255.255",
    };
    int n = 0;
    for (const char* seed : seeds)
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary) << seed;
    return 0;
}
