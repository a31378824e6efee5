#pragma once

// The layout of the console's small form dialogs: label/field rows, an
// optional status line, and a button row with one button on the left and the
// default and Cancel buttons on the right.

#include <wx/string.h>

class wxButton;
class wxDialog;
class wxFlexGridSizer;
class wxSizer;
class wxTextCtrl;
class wxWindow;

namespace ostrel::ui {

// A two-column grid whose field column grows.
wxFlexGridSizer* MakeFormGrid();
// One row: a plain label and its field.
void AddFormRow(wxFlexGridSizer* grid, wxWindow* parent, const wxString& label, wxWindow* field,
                bool expand = true);

// The read-only, centred status line of the connection dialogs. A text too
// long for one line wraps instead of being cut (see SetStatusLine).
wxTextCtrl* MakeStatusLine(wxWindow* parent, int id);
// Shows `text` in the status line: the line grows to the lines the text needs
// (at most four; the tooltip holds it whole) and the dialog with it.
void SetStatusLine(wxTextCtrl* status, const wxString& text);

// Lays the grid, the status line and the button row out in the dialog and
// sizes it: `side` stands on the left, then `busy` (an activity indicator,
// may be null), the default button (wxID_OK, labelled `okLabel`) and Cancel
// on the right.
void LayoutFormDialog(wxDialog* dialog, wxSizer* grid, wxWindow* status, wxButton* side, const wxString& okLabel,
                      wxWindow* busy = nullptr);

} // namespace ostrel::ui
