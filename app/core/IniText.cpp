#include "app/core/IniText.h"

#include <cwctype>
#include <set>

namespace {

// The character of UTF-8 text at i and its length in bytes; a byte that
// starts no valid sequence stands for itself, as in Latin-1.
char32_t Decode(std::string_view text, size_t i, size_t& length)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const char32_t first = byte(i);
    length = 1;
    const size_t need = first >= 0xF0 && first <= 0xF4 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 && first <= 0xDF ? 2 : 1;
    if (first < 0x80 || need == 1 || i + need > text.size())
        return first;
    char32_t value = first & (0xFF >> (need + 1));
    for (size_t k = 1; k < need; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return first;
        value = value << 6 | (byte(i + k) & 0x3F);
    }
    const char32_t least = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return first;
    length = need;
    return value;
}

// Where the line's text starts after the blanks the parser skips (the
// locale's iswspace).
size_t SkipBlanks(std::string_view line)
{
    size_t i = 0;
    while (i < line.size()) {
        size_t length = 0;
        if (!std::iswspace(static_cast<wint_t>(Decode(line, i, length))))
            break;
        i += length;
    }
    return i;
}

// The next character of the text lower-cased as the parser compares names
// (the locale's towlower), appended to `out` as UTF-8; gives its length.
size_t FoldNext(std::string_view text, size_t i, std::string& out)
{
    size_t length = 0;
    char32_t cp = Decode(text, i, length);
    cp = static_cast<char32_t>(std::towlower(static_cast<wint_t>(cp)));
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return length;
}

} // namespace

std::string IniSectionPath(std::string_view inner)
{
    std::vector<std::string> parts;
    std::string part;
    auto close = [&] {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (size_t i = 0; i < inner.size();) {
        if (inner[i] == '\\' && i + 1 < inner.size()) {
            i += 1 + FoldNext(inner, i + 1, part);
            continue;
        }
        if (inner[i] == '/') {
            close();
            ++i;
        } else {
            i += FoldNext(inner, i, part);
        }
    }
    close();
    std::string path;
    for (const std::string& p : parts)
        path += "/" + p;
    return path;
}

IniTextScan ScanIniText(std::string_view text)
{
    IniTextScan scan;
    // A line ends at "\r\n", "\n" or a lone "\r", as the parser splits them.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        scan.lines.emplace_back(text.substr(start, end - start));
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    scan.ignored.assign(scan.lines.size(), false);

    std::set<std::string> seen;
    bool inRepeat = false;
    for (size_t n = 0; n < scan.lines.size(); ++n) {
        // The parser reads a line up to its first NUL.
        const std::string_view whole = scan.lines[n];
        const std::string_view line = whole.substr(0, whole.find('\0'));
        const size_t i = SkipBlanks(line);
        if (i < line.size() && line[i] == '[') {
            // The header's name runs to the first "]" that is not escaped.
            size_t j = i + 1;
            while (j < line.size() && line[j] != ']')
                j += line[j] == '\\' ? 2 : 1;
            if (j >= line.size())
                continue; // no header the parser takes: the lines go on in the section before
            const std::string path = IniSectionPath(line.substr(i + 1, j - i - 1));
            inRepeat = !path.empty() && !seen.insert(path).second;
            if (inRepeat) {
                scan.ignored[n] = true;
                scan.problems.push_back({n + 1, "section " + std::string(line.substr(i, j - i + 1)) +
                                                    " appears again; it is left out with its keys"});
            }
            continue;
        }
        if (inRepeat) {
            scan.ignored[n] = true;
            continue;
        }
        if (i < line.size() && line[i] == '=') {
            scan.ignored[n] = true;
            scan.problems.push_back({n + 1, "a key without a name; the line is left out"});
        }
    }
    return scan;
}
