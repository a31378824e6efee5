#pragma once

// A tooltip on a menu entry, shown also while the entry is disabled (wx has
// only the status-bar help text, which a disabled entry never shows).

#include <wx/string.h>

class wxMenuItem;

namespace ostrel::ui {

// The item must belong to a menu already. Does nothing where the toolkit
// offers no menu tooltips.
void SetMenuItemToolTip(wxMenuItem* item, const wxString& text);

} // namespace ostrel::ui
