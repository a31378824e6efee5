#pragma once

// The lines of a settings file that its reader leaves out, found before the
// text reaches the configuration parser (which stops on them in debug builds
// and merges or keeps them silently otherwise):
// - a section that appears again: its header and its keys, up to the next
//   header, are left out, so the first one holds. Names compare as the
//   parser's paths do: without regard to case, "[A/]" and "[../A]" are "[A]";
// - a key without a name ("=5").
// Pure text work, no windows: the fuzz target drives it directly.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct IniTextScan {
    std::vector<std::string> lines; // the text's lines, without their ends ("\n", "\r\n")
    std::vector<bool> ignored;      // per line: left out
    struct Problem {
        size_t line; // 1-based
        std::string what;
    };
    std::vector<Problem> problems; // one per repeated section or nameless key
};

IniTextScan ScanIniText(std::string_view text);

// The path a section header names, as the parser keeps it: lower case, no
// empty, "." or ".." parts; "" for the root. `inner` is the text between the
// brackets, backslash escapes included.
std::string IniSectionPath(std::string_view inner);
