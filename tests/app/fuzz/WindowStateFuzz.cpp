// Fuzz target: the window-state file (what the registry held) over any bytes,
// read as the main frame and the lists read it. A stop of the configuration
// parser counts as a crash.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/confbase.h>
#include <wx/init.h>

#include "app/Registry.h"

namespace {

void Stop(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    __builtin_trap();
}

std::string g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    wxInitialize();
    wxSetAssertHandler(Stop);
    char folder[] = "/tmp/ostrel-window-state-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    g_path = std::string(folder) + "/ostrel.conf";
    static const std::string made = folder;
    std::atexit([] { std::filesystem::remove_all(made); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(g_path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    OpenRegistry(g_path);
    WindowPlacement placement;
    ReadWindowPlacement(placement);
    // Every value of every section, as text, number and bytes.
    wxConfigBase& config = GetRegistry();
    wxString group;
    long groupCookie = 0;
    for (bool more = config.GetFirstGroup(group, groupCookie); more; more = config.GetNextGroup(group, groupCookie)) {
        config.SetPath("/" + group);
        std::vector<wxString> entries;
        wxString entry;
        long cookie = 0;
        for (bool e = config.GetFirstEntry(entry, cookie); e; e = config.GetNextEntry(entry, cookie))
            entries.push_back(entry);
        config.SetPath("/");
        for (const wxString& name : entries) {
            std::vector<unsigned char> bytes;
            GetProfileBinary(group, name, bytes);
            GetProfileInt(group, name, 0);
            GetProfileString(group, name);
        }
    }
    return 0;
}
