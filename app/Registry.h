#pragma once

// Window and bar state kept between runs (what the registry held): one
// wxConfig file per user, $XDG_CONFIG_HOME/varnek-ostrel/ostrel.conf (or
// ~/.config/varnek-ostrel/ostrel.conf). It is the process's wxConfig, so
// wxWidgets' own persistence uses it too.

#include <string>
#include <vector>

#include <wx/string.h>

class wxConfigBase;

namespace reg {
// Entries of the main frame.
inline constexpr char kCommandBars[] = "CommandBars";                 // tool and menu bar layout
inline constexpr char kShortcutBar[] = "ShortcutBar";                 // shortcut bar state
inline constexpr char kPalisarShortcutBar[] = "Palisar/ShortcutBar";  // read after "ShortcutBar", never written
inline constexpr char kWindowPlacement[] = "WindowPlacement";         // frame position and size
} // namespace reg

// Where the file lives by default; empty when neither XDG_CONFIG_HOME nor HOME
// is set (the file is never put in a folder other users can reach).
std::string DefaultRegistryFilePath();
// Whether the registry is kept in a file: one was opened by name, or the
// default place exists. Without one, values last only as long as the process.
bool RegistryHasFile();
// The process's registry; opened on first use from DefaultRegistryFilePath()
// (or the file of the last OpenRegistry); kept in memory only when there is no file.
wxConfigBase& GetRegistry();
// Opens another file as the registry (tests use a temporary one); an empty
// path goes back to the default file.
void OpenRegistry(const std::string& path);
// Writes pending values to the file; false when it cannot be written.
bool FlushRegistry();

// Values of a section (a group of the file), as the frame and the lists keep them.
wxString GetProfileString(const wxString& section, const wxString& entry, const wxString& fallback = wxString());
bool WriteProfileString(const wxString& section, const wxString& entry, const wxString& value);
int GetProfileInt(const wxString& section, const wxString& entry, int fallback);
bool WriteProfileInt(const wxString& section, const wxString& entry, int value);
// Binary values (kept as base64 text); false when the entry is missing or unreadable.
bool GetProfileBinary(const wxString& section, const wxString& entry, std::vector<unsigned char>& data);
bool WriteProfileBinary(const wxString& section, const wxString& entry, const std::vector<unsigned char>& data);

// The frame's last position and size, and whether it was maximised.
struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool bMaximized = false;
};
// False when nothing usable is kept (missing values or an empty size).
bool ReadWindowPlacement(WindowPlacement& placement);
bool WriteWindowPlacement(const WindowPlacement& placement);
