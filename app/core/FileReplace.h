#pragma once

#include <string>

// Writes `text` to a fresh file (0600) named by the mkstemp pattern (ending
// in "XXXXXX") and gives back its name; empty when it cannot be written
// (nothing is left behind then).
std::string WritePrivateFile(const std::string& pattern, const std::string& text);

// Replaces the file with `text` whole: a temporary file beside it takes the
// file's name once written, so a reader never sees half of it. An existing
// file's mode is kept (a new one is 0600). False when it cannot be written;
// the file is then as it was.
bool ReplaceFile(const std::string& path, const std::string& text);
