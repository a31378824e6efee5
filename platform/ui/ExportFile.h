#pragma once

// Saving what a window exports (a report as CSV, for instance) to the file
// the operator chose.

#include <string_view>

#include <wx/string.h>

class wxWindow;

namespace ostrel::ui {

// Puts the bytes into the file at path, replacing what it held. When the file
// cannot be opened or fully written the operator is told ("Cannot open
// selected file", over parent) and false comes back.
bool WriteExportFile(const wxString& path, std::string_view bytes, wxWindow* parent);

} // namespace ostrel::ui
