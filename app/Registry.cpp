/*
 * Keeps the window state in one wxFileConfig, which is the process-wide wxConfigBase object. The
 * file is opened on first use through GetRegistry, or explicitly by OpenRegistry, which closes the
 * previous one first. Before the parser sees a file, lines it would stop on are taken out. The
 * profile and placement functions all go through GetRegistry, and each write is flushed at once,
 * so its result tells whether the file was written.
 */
#include "app/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>

#include "app/core/FileReplace.h"
#include "app/core/IniText.h"

namespace {

std::string g_path; // the file of the open registry; empty for the default

// The leading slash makes the path absolute, so the config object's current group has no
// influence: "A" and "B" give "/A/B".
wxString Key(const wxString& section, const wxString& entry)
{
    return "/" + section + "/" + entry;
}

// A window-state file that the parser would stop on (a section that appears
// again, a key without a name: see IniText.h) is the console's own file gone
// wrong: each such line is told once on standard error and the lines are
// dropped from the file before it is read.
void DropLinesTheParserStopsOn(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The text as the parser decodes it, in UTF-8.
    const IniTextScan scan = ScanIniText(wxString(bytes.data(), wxConvAuto(), bytes.size()).utf8_string());
    // A file without problems is left exactly as it is; only one with dropped lines is rewritten.
    if (scan.problems.empty())
        return;
    for (const auto& problem : scan.problems)
        std::fprintf(stderr, "ostrel: %s:%zu: %s\n", path.c_str(), problem.line, problem.what.c_str());
    std::string text;
    // lines and ignored run in parallel by index; kept lines are joined again with "\n" in their
    // old order.
    for (size_t n = 0; n < scan.lines.size(); ++n)
        if (!scan.ignored[n])
            text += scan.lines[n] + "\n";
    ReplaceFile(path, text);
}

wxFileConfig* Open(const std::string& path)
{
    if (path.empty()) {
        // No private place for the file: values last for this run only.
        wxStringInputStream nothing(wxEmptyString);
        auto* config = new wxFileConfig(nothing);
        config->SetExpandEnvVars(false);
        return config;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // This must come before the wxFileConfig is made, since its constructor already parses the
    // file.
    DropLinesTheParserStopsOn(path);
    wxLogNull quiet;
    auto* config = new wxFileConfig(wxEmptyString, wxEmptyString, wxString::FromUTF8(path), wxEmptyString,
                                    wxCONFIG_USE_LOCAL_FILE);
    config->SetUmask(077); // only the user reads how their windows were laid out
    config->SetExpandEnvVars(false); // values come back as written (file paths may hold "$")
    return config;
}

} // namespace

// XDG_CONFIG_HOME wins over HOME, and a variable set to empty text counts as unset. With only
// HOME=/home/u the result is /home/u/.config/varnek-ostrel/ostrel.conf; with neither it is empty.
std::string DefaultRegistryFilePath()
{
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        return {};
    return (base / "varnek-ostrel" / "ostrel.conf").string();
}

// Looks only at the chosen path and the environment, so it neither opens the registry nor touches
// the disk.
bool RegistryHasFile()
{
    return !g_path.empty() || !DefaultRegistryFilePath().empty();
}

wxConfigBase& GetRegistry()
{
    // Passing false keeps wxWidgets from creating a default config of its own, which would use
    // another file.
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config) {
        config = Open(g_path.empty() ? DefaultRegistryFilePath() : g_path);
        wxConfigBase::Set(config);
    }
    return *config;
}

// The old object is detached before it is flushed and deleted, so the global pointer never refers
// to a deleted config. References taken from GetRegistry earlier are invalid after this call.
void OpenRegistry(const std::string& path)
{
    if (wxConfigBase* previous = wxConfigBase::Set(nullptr)) {
        wxLogNull quiet;
        previous->Flush();
        delete previous;
    }
    // Remembered so that GetRegistry opens the same file if it has to create the object again.
    g_path = path;
    wxConfigBase::Set(Open(path.empty() ? DefaultRegistryFilePath() : path));
}

bool FlushRegistry()
{
    wxLogNull quiet;
    return GetRegistry().Flush();
}

wxString GetProfileString(const wxString& section, const wxString& entry, const wxString& fallback)
{
    return GetRegistry().Read(Key(section, entry), fallback);
}

bool WriteProfileString(const wxString& section, const wxString& entry, const wxString& value)
{
    return GetRegistry().Write(Key(section, entry), value) && FlushRegistry();
}

int GetProfileInt(const wxString& section, const wxString& entry, int fallback)
{
    long value = fallback;
    // A missing entry leaves the fallback in value.
    GetRegistry().Read(Key(section, entry), &value, fallback);
    return static_cast<int>(value);
}

bool WriteProfileInt(const wxString& section, const wxString& entry, int value)
{
    return GetRegistry().Write(Key(section, entry), static_cast<long>(value)) && FlushRegistry();
}

// When the entry is missing, data keeps its old content.
bool GetProfileBinary(const wxString& section, const wxString& entry, std::vector<unsigned char>& data)
{
    wxMemoryBuffer buffer;
    wxLogNull quiet;
    if (!GetRegistry().Read(Key(section, entry), &buffer))
        return false;
    const auto* p = static_cast<const unsigned char*>(buffer.GetData());
    data.assign(p, p + buffer.GetDataLen());
    return true;
}

bool WriteProfileBinary(const wxString& section, const wxString& entry, const std::vector<unsigned char>& data)
{
    wxMemoryBuffer buffer;
    buffer.AppendData(data.data(), data.size());
    return GetRegistry().Write(Key(section, entry), buffer) && FlushRegistry();
}

// Position and size must all be present, or the answer is false and placement stays untouched. X
// and Y may be negative, but a width or height of 0 or less is refused.
bool ReadWindowPlacement(WindowPlacement& placement)
{
    wxConfigBase& config = GetRegistry();
    const wxString group = wxString("/") + reg::kWindowPlacement + "/";
    long x, y, width, height, maximized = 0;
    if (!config.Read(group + "X", &x) || !config.Read(group + "Y", &y) || !config.Read(group + "Width", &width) ||
        !config.Read(group + "Height", &height))
        return false;
    // Optional: without the entry, maximized keeps its initial 0 and the window counts as not
    // maximized.
    config.Read(group + "Maximized", &maximized);
    if (width <= 0 || height <= 0)
        return false;
    placement = {int(x), int(y), int(width), int(height), maximized != 0};
    return true;
}

bool WriteWindowPlacement(const WindowPlacement& placement)
{
    wxConfigBase& config = GetRegistry();
    const wxString group = wxString("/") + reg::kWindowPlacement + "/";
    config.Write(group + "X", long(placement.x));
    config.Write(group + "Y", long(placement.y));
    config.Write(group + "Width", long(placement.width));
    config.Write(group + "Height", long(placement.height));
    config.Write(group + "Maximized", long(placement.bMaximized ? 1 : 0));
    // The five values are first set in memory, then one flush writes them together.
    return FlushRegistry();
}
