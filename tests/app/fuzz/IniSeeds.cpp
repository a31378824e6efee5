// Writes the seed corpus of the settings-file fuzz targets (the settings file
// and the window-state file) into the folder given.
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string seeds[] = {
        "[ServerIP]\nIP=127.0.0.1\nPort=1480\n[LocalReader]\nCount=2\nReader1=5\nReader2=-1\n",
        "[A]\nx=1\n[B]\n=5\n[a]\ny=2\n; note\n[A/]\n[../b]\n",
        "[WindowPlacement]\nX=40\nY=30\nWidth=1100\nHeight=800\nMaximized=1\n[UserList]\nColumns=AAEC/z0K\n",
        "[CommandBars]\nLayout=layout2|name=Main;dir=1\n[A\\]]\r\nk = \"v\"\r\n[A\\]]\r\n",
    };
    int i = 0;
    for (const std::string& seed : seeds)
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(i++), std::ios::binary) << seed;
    return 0;
}
