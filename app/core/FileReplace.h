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

// Replaces the file with a copy of the regular file `source`: the copy is
// written to a fresh file beside it (0600, created exclusively, so a link
// planted under any name there is never followed) that then takes the file's
// name; a link at that name is replaced, not followed. False when the source
// cannot be read or the copy cannot be written; the file is then as it was.
bool ReplaceFileWithCopy(const std::string& path, const std::string& source);
