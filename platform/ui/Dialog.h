#pragma once

// Ending a dialog from its handlers, whether it runs a modal loop or is being
// driven without one (the modal test hook answers ShowModal for it).

class wxDialog;

namespace ostrel::ui {

// Ends the modal loop with `code`, or, when no loop runs, keeps `code` as the
// dialog's return code and hides it.
void EndDialog(wxDialog* dialog, int code);

} // namespace ostrel::ui
