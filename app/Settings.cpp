#include "app/Settings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <wx/fileconf.h>
#include <wx/log.h>

#include "app/core/Paths.h"

namespace {

// One call at a time: each opens the file, works and writes it back whole.
std::recursive_mutex g_iniLock;

constexpr size_t kMaxValue = 259;

std::unique_ptr<wxFileConfig> OpenIni()
{
    // No escapes: backslashes and quotes are kept as they are written.
    auto config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString::FromUTF8(GetIniFilePath()),
                                                 wxEmptyString,
                                                 wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS);
    // A value is the text written, "$" and "%" included (a salt, a path).
    config->SetExpandEnvVars(false);
    return config;
}

// A section or key name is one path element of the config.
bool IsPlainName(const char* name)
{
    return name && *name && !std::strchr(name, '/');
}

wxString EntryPath(const char* section, const char* key)
{
    return "/" + wxString::FromUTF8(section) + "/" + wxString::FromUTF8(key);
}

std::string Trimmed(std::string text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    text = text.substr(begin, end - begin);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

// Reads with default d: an empty text writes d back and gives d.
int ReadWithDefault(wxFileConfig& config, bool& dirty, const char* section, const char* key, int d)
{
    wxString value;
    config.Read(EntryPath(section, key), &value);
    std::string text = Trimmed(value.utf8_string());
    if (text.empty()) {
        config.Write(EntryPath(section, key), wxString::Format("%d", d));
        dirty = true;
        return d;
    }
    return IniTextToInt(text);
}

} // namespace

std::string GetIniFilePath()
{
    return GetExeFolderPath(ini::kFileName);
}

std::string ReadIniString(const char* section, const char* key)
{
    if (!IsPlainName(section) || !IsPlainName(key))
        return {};
    std::lock_guard lock(g_iniLock);
    wxLogNull quiet; // a missing or unreadable file reads as empty
    auto config = OpenIni();
    wxString value;
    if (!config->Read(EntryPath(section, key), &value))
        return {};
    std::string text = Trimmed(value.utf8_string());
    if (text.size() > kMaxValue) {
        // Cut before the character that does not fit, never inside it.
        size_t n = kMaxValue;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        text.resize(n);
    }
    return text;
}

bool WriteIniString(const char* value, const char* section, const char* key)
{
    if (!IsPlainName(section) || (key && !IsPlainName(key)))
        return false;
    std::lock_guard lock(g_iniLock);
    wxLogNull quiet; // a file that cannot be written is reported by the result only
    auto config = OpenIni();
    wxString group = "/" + wxString::FromUTF8(section);
    if (!key)
        config->DeleteGroup(group);
    else if (!value)
        config->DeleteEntry(EntryPath(section, key), false);
    else
        config->Write(EntryPath(section, key), wxString::FromUTF8(value));
    return config->Flush();
}

int IniTextToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + uint32_t(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

void AddLocalReader(uint32_t nDeviceID)
{
    std::lock_guard lock(g_iniLock);
    const int id = static_cast<int>(nDeviceID);
    const int count = IniTextToInt(ReadIniString(ini::kLocalReader, "Count"));
    auto slot = [](int i) { return "Reader" + std::to_string(i); };
    for (int i = 1; i <= count; ++i)
        if (IniTextToInt(ReadIniString(ini::kLocalReader, slot(i).c_str())) == id)
            return;
    const std::string text = std::to_string(id);
    for (int i = 1; i <= count; ++i) {
        if (IniTextToInt(ReadIniString(ini::kLocalReader, slot(i).c_str())) == -1) {
            WriteIniString(text.c_str(), ini::kLocalReader, slot(i).c_str());
            return;
        }
    }
    const int next = count < 0 ? 1 : count + 1;
    WriteIniString(std::to_string(next).c_str(), ini::kLocalReader, "Count");
    WriteIniString(text.c_str(), ini::kLocalReader, slot(next).c_str());
}

void RemoveLocalReader(uint32_t nDeviceID)
{
    std::lock_guard lock(g_iniLock);
    const int id = static_cast<int>(nDeviceID);
    const int count = IniTextToInt(ReadIniString(ini::kLocalReader, "Count"));
    for (int i = 1; i <= count; ++i) {
        std::string key = "Reader" + std::to_string(i);
        if (IniTextToInt(ReadIniString(ini::kLocalReader, key.c_str())) == id) {
            WriteIniString("-1", ini::kLocalReader, key.c_str());
            return;
        }
    }
}

IniSettings LoadIniSettings()
{
    std::lock_guard lock(g_iniLock);
    wxLogNull quiet;
    auto config = OpenIni();
    bool dirty = false;
    IniSettings s;
    s.nEventViewUser = ReadWithDefault(*config, dirty, ini::kEventView, "User", 1);
    s.nDefaultACGroup = ReadWithDefault(*config, dirty, ini::kDefaultACGroup, "Index", 254);
    s.nSyncTime = ReadWithDefault(*config, dirty, ini::kOption, "SyncTime", 0);
    s.nLockDevice = ReadWithDefault(*config, dirty, ini::kOption, "LockDevice", 0);
    s.nTransferMode = ReadWithDefault(*config, dirty, ini::kOption, "TransferMode", 0);
    s.nACTransferMode = ReadWithDefault(*config, dirty, ini::kOption, "ACTransferMode", 0);
    // The special-user flags are on only for the exact text "1".
    auto flag = [&](const char* key) {
        wxString value;
        config->Read(EntryPath(ini::kEventSpecialUser, key), &value);
        std::string text = Trimmed(value.utf8_string());
        if (text.empty()) {
            config->Write(EntryPath(ini::kEventSpecialUser, key), "0");
            dirty = true;
        }
        return text == "1";
    };
    s.bEventSpecialUserShow = flag("show");
    s.bEventSpecialUserDetail = flag("detail");
    s.nTAFormatDisplayDays = ReadWithDefault(*config, dirty, ini::kOption, "TAFormatDisplayDays", 0);
    s.nEnrollDevice = ReadWithDefault(*config, dirty, ini::kFP, "EnrollDevice", 0);
    s.nAdvancedEnroll = ReadWithDefault(*config, dirty, ini::kFP, "AdvancedEnroll", 1);
    if (dirty)
        config->Flush(); // a file that cannot be written loses the defaults silently
    return s;
}
