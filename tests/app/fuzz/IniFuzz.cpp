// Fuzz target: the settings reader's look at a file's lines, over any bytes.
// The lines it keeps hold nothing more for it to leave out, and every line it
// reports is one it leaves out.

#include <cstdint>
#include <string>

#include "app/core/IniText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const IniTextScan scan = ScanIniText(text);
    if (scan.ignored.size() != scan.lines.size())
        __builtin_trap();
    for (const auto& problem : scan.problems)
        if (problem.line == 0 || problem.line > scan.lines.size() || !scan.ignored[problem.line - 1])
            __builtin_trap();
    std::string kept;
    for (size_t n = 0; n < scan.lines.size(); ++n)
        if (!scan.ignored[n])
            kept += scan.lines[n] + "\n";
    if (!ScanIniText(kept).problems.empty())
        __builtin_trap();
    return 0;
}
