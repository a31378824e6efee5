// Writes the seed corpus of the CSV records fuzz target: user files as the
// export writes them and as spreadsheets save them.

#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const char* files[] = {
        "User ID,Name,Department,Card No.,Bypass\r\n101,Ann,HQ/Lab,1234-5-6-7,Y\r\n102,\"Lee, Bo\",,1234-5678-2,N\r\n",
        ",a,b\n1,2,3\n\n\"two\nlines\",\"say \"\"hi\"\"\"\n",
        "\xEF\xBB\xBF" "7,Eva,2026-03-14,2030-12-31 18:30,Admin User,Card Only\n",
        "1,\"open\n2,x\"y\n3,Jos\xE9\n",
    };
    int n = 0;
    for (const char* file : files) {
        std::ofstream out(std::string(argv[1]) + "/csv" + std::to_string(n++), std::ios::binary);
        out.put(static_cast<char>(8 + n));
        out << file;
    }
    return 0;
}
