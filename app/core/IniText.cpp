#include "app/core/IniText.h"

#include <set>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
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
    for (size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if (c == '\\' && i + 1 < inner.size()) {
            part += Lower(inner[++i]);
            continue;
        }
        if (c == '/')
            close();
        else
            part += Lower(c);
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
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        scan.lines.emplace_back(line);
        start = end + 1;
    }
    scan.ignored.assign(scan.lines.size(), false);

    std::set<std::string> seen;
    bool inRepeat = false;
    for (size_t n = 0; n < scan.lines.size(); ++n) {
        const std::string& line = scan.lines[n];
        size_t i = 0;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i < line.size() && line[i] == '[') {
            // The header's name runs to the first "]" that is not escaped.
            size_t j = i + 1;
            while (j < line.size() && line[j] != ']')
                j += line[j] == '\\' ? 2 : 1;
            if (j >= line.size())
                continue; // no header the parser takes: the lines go on in the section before
            const std::string path = IniSectionPath(std::string_view(line).substr(i + 1, j - i - 1));
            inRepeat = !path.empty() && !seen.insert(path).second;
            if (inRepeat) {
                scan.ignored[n] = true;
                scan.problems.push_back({n + 1, "section " + line.substr(i, j - i + 1) +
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
