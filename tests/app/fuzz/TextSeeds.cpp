// Writes the seed corpus of the CSV and text fuzz targets into the folder given.
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string seeds[] = {
        "Kim,\"Lee, Ann\",\"say \"\"hi\"\"\"\r\nnext\r\n",
        ",x\n\n\"two\nlines\",z\n\"ab\"cd,e",
        "Jos\xC3\xA9,\xED\x95\x9C\xEA\xB8\x80,\xF0\x9F\x98\x80\n",
        "bad\xC3,\xE0\x80\xAF,\xED\xA0\x80,\xF4\x90\x80\x80\xFE",
    };
    int i = 0;
    for (const std::string& seed : seeds)
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(i++), std::ios::binary) << seed;
    return 0;
}
