#pragma once

// Texts that reader records keep in fixed fields of bytes: an edit never holds
// more than its field takes, and a text is cut only where a UTF-8 character
// starts, so the reader never gets half a character.

#include <cstddef>
#include <string>

class wxTextCtrl;

namespace ostrel::readers {

// The longest head of the text that takes at most `bytes` bytes.
std::string FitUtf8(const std::string& utf8, size_t bytes);
// Keeps what is typed or pasted into the edit within `bytes` bytes of UTF-8.
void LimitEditBytes(wxTextCtrl* edit, size_t bytes);

} // namespace ostrel::readers
