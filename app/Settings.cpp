#include "app/Settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>

#include <strings.h>
#include <unistd.h>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>

#include "app/core/FileReplace.h"
#include "app/core/IniText.h"
#include "app/core/Paths.h"

namespace {

// One call at a time: each opens the file, works and writes it back whole.
std::recursive_mutex g_iniLock;

constexpr size_t kMaxValue = 259;

// The settings file as the parser sees it. A file without lines the reader
// leaves out (see IniText.h) is parsed and written as it is. One with such
// lines is parsed from a private copy in which comments stand for them, so
// that nothing reads them, and a write puts them back where they were.
class IniFile {
public:
    IniFile()
    {
        m_path = GetIniFilePath();
        if (m_path.empty()) {
            // No program folder: nothing to read, nowhere to write.
            wxStringInputStream nothing(wxEmptyString);
            m_config = std::make_unique<wxFileConfig>(nothing);
            return;
        }
        m_scan = ScanIniText(DecodedText(m_path));
        std::string parsed = m_path;
        if (!m_scan.problems.empty()) {
            ReportOnce();
            parsed = WriteCopy();
        }
        // No escapes: backslashes and quotes are kept as they are written.
        m_config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString::FromUTF8(parsed),
                                                  wxEmptyString,
                                                  wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS);
        // A value is the text written, "$" and "%" included (a salt, a path).
        m_config->SetExpandEnvVars(false);
    }
    ~IniFile()
    {
        m_config.reset();
        if (!m_copy.empty())
            ::unlink(m_copy.c_str());
    }
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    wxFileConfig* operator->() { return m_config.get(); }
    wxFileConfig& operator*() { return *m_config; }

    // Writes what changed back to the settings file. False when it cannot be written.
    bool Flush()
    {
        if (m_path.empty() || !m_config->Flush())
            return false;
        return m_copy.empty() || WriteBack();
    }

private:
    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The file's text as the parser decodes it (UTF-8, another encoding its
    // byte-order mark names, or Latin-1 when it is no valid UTF-8), in UTF-8.
    static std::string DecodedText(const std::string& path)
    {
        const std::string bytes = FileText(path);
        return wxString(bytes.data(), wxConvAuto(), bytes.size()).utf8_string();
    }

    std::string Marker(size_t n) const { return "#\x01ostrel-left-out-line-" + std::to_string(n); }

    // Each problem of the file is told once per run, with its line number.
    void ReportOnce() const
    {
        static std::set<std::string> told;
        for (const auto& problem : m_scan.problems) {
            const std::string line = m_path + ":" + std::to_string(problem.line) + ": " + problem.what;
            if (told.insert(line + "\n" + m_scan.lines[problem.line - 1]).second)
                std::fprintf(stderr, "ostrel: %s\n", line.c_str());
        }
    }

    // The private copy the parser reads (0600, a fresh name under the
    // temporary folder); the settings file itself when it cannot be made.
    std::string WriteCopy()
    {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
        if (ec)
            return m_path;
        std::string text;
        for (size_t n = 0; n < m_scan.lines.size(); ++n)
            text += (m_scan.ignored[n] ? Marker(n) : m_scan.lines[n]) + "\n";
        m_copy = WritePrivateFile((folder / "ostrel-settings-XXXXXX").string(), text);
        return m_copy.empty() ? m_path : m_copy;
    }

    // The copy as the parser wrote it, with the left-out lines back in their
    // places, replaces the settings file (through a temporary file in its
    // folder; an existing file keeps its mode).
    bool WriteBack()
    {
        const std::string saved = FileText(m_copy);
        const std::string prefix = Marker(0).substr(0, Marker(0).size() - 1);
        std::string text;
        for (size_t start = 0; start < saved.size();) {
            size_t end = saved.find('\n', start);
            if (end == std::string::npos)
                end = saved.size();
            const std::string line = saved.substr(start, end - start);
            const size_t n = line.starts_with(prefix) ? std::strtoul(line.c_str() + prefix.size(), nullptr, 10) : 0;
            const bool leftOut = line.starts_with(prefix) && n < m_scan.lines.size() && line == Marker(n);
            text += (leftOut ? m_scan.lines[n] : line) + "\n";
            start = end + 1;
        }
        return ReplaceFile(m_path, text);
    }

    std::string m_path;
    std::string m_copy; // the private copy, when there is one
    IniTextScan m_scan;
    std::unique_ptr<wxFileConfig> m_config;
};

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

// A value as the reader gives it: trimmed, at most kMaxValue bytes, cut
// before the character that does not fit, never inside it.
std::string ValueText(const wxString& value)
{
    std::string text = Trimmed(value.utf8_string());
    if (text.size() > kMaxValue) {
        size_t n = kMaxValue;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        text.resize(n);
    }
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
    IniFile config;
    wxString value;
    if (!config->Read(EntryPath(section, key), &value))
        return {};
    return ValueText(value);
}

bool WriteIniString(const char* value, const char* section, const char* key)
{
    if (!IsPlainName(section) || (key && !IsPlainName(key)))
        return false;
    std::lock_guard lock(g_iniLock);
    wxLogNull quiet; // a file that cannot be written is reported by the result only
    IniFile config;
    wxString group = "/" + wxString::FromUTF8(section);
    if (!key)
        config->DeleteGroup(group);
    else if (!value)
        config->DeleteEntry(EntryPath(section, key), false);
    else
        config->Write(EntryPath(section, key), wxString::FromUTF8(value));
    return config.Flush();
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

LocalReaderSlots ReadLocalReaderSlots()
{
    std::lock_guard lock(g_iniLock);
    wxLogNull quiet;
    IniFile config;
    LocalReaderSlots list;
    wxString value;
    if (config->Read(EntryPath(ini::kLocalReader, "Count"), &value))
        list.count = IniTextToInt(ValueText(value));
    // The slots the file holds, however large Count is.
    if (!config->HasGroup(wxString("/") + ini::kLocalReader))
        return list;
    config->SetPath(wxString("/") + ini::kLocalReader);
    wxString name;
    long cookie = 0;
    for (bool more = config->GetFirstEntry(name, cookie); more; more = config->GetNextEntry(name, cookie)) {
        const std::string key = name.utf8_string();
        if (key.size() <= 6 || strncasecmp(key.c_str(), "Reader", 6) != 0)
            continue;
        // "Reader<n>" with n as the console writes it: no sign, no leading zero.
        const std::string digits = key.substr(6);
        if (digits.size() > 10 || digits[0] == '0' ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long long slot = std::stoll(digits);
        if (slot < 1 || slot > list.count)
            continue;
        config->Read(name, &value);
        list.slots[static_cast<int>(slot)] = IniTextToInt(ValueText(value));
    }
    return list;
}

int FirstLocalReaderSlot(const LocalReaderSlots& list, int value)
{
    int expected = 1; // the next slot number; one the file lacks holds 0
    for (const auto& [slot, held] : list.slots) {
        if (value == 0 && slot > expected)
            return expected;
        if (held == value)
            return slot;
        expected = slot + 1;
    }
    return value == 0 && expected <= list.count ? expected : 0;
}

void AddLocalReader(uint32_t nDeviceID)
{
    std::lock_guard lock(g_iniLock);
    const int id = static_cast<int>(nDeviceID);
    const LocalReaderSlots list = ReadLocalReaderSlots();
    auto slot = [](int i) { return "Reader" + std::to_string(i); };
    if (FirstLocalReaderSlot(list, id))
        return;
    const std::string text = std::to_string(id);
    if (int free = FirstLocalReaderSlot(list, -1)) {
        WriteIniString(text.c_str(), ini::kLocalReader, slot(free).c_str());
        return;
    }
    // A list counted to the largest number has no slot left to add.
    if (list.count == INT_MAX)
        return;
    const int next = list.count < 0 ? 1 : list.count + 1;
    WriteIniString(std::to_string(next).c_str(), ini::kLocalReader, "Count");
    WriteIniString(text.c_str(), ini::kLocalReader, slot(next).c_str());
}

void RemoveLocalReader(uint32_t nDeviceID)
{
    std::lock_guard lock(g_iniLock);
    if (int slot = FirstLocalReaderSlot(ReadLocalReaderSlots(), static_cast<int>(nDeviceID)))
        WriteIniString("-1", ini::kLocalReader, ("Reader" + std::to_string(slot)).c_str());
}

IniSettings LoadIniSettings()
{
    std::lock_guard lock(g_iniLock);
    wxLogNull quiet;
    IniFile config;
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
        config.Flush(); // a file that cannot be written loses the defaults silently
    return s;
}
