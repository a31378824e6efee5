#pragma once

// Pages of a view's tab control.

#include <wx/notebook.h>

namespace ostrel::shell {

// The child id of a view's first tab page; the next page takes the next id.
constexpr int kFirstTabViewId = 0xE900;

// Adds `page`, made as a child of `tabs`, as the last tab with the caption,
// its id the first tab id plus the count of tabs before it. A page that
// cannot be added is destroyed after "Out of memory creating a view."; null
// then (also for a null page, after the same message).
wxWindow* AddTabView(wxNotebook* tabs, wxWindow* page, const wxString& caption);

} // namespace ostrel::shell
