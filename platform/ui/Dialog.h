#pragma once

// Ending a dialog from its handlers, whether it runs a modal loop or is being
// driven without one (the modal test hook answers ShowModal for it).

class wxDialog;
class wxTopLevelWindow;

namespace ostrel::ui {

// Ends the modal loop with `code`, or, when no loop runs, keeps `code` as the
// dialog's return code and hides it.
void EndDialog(wxDialog* dialog, int code);

// The same from the dialog's init handler: a modal loop is not running yet
// there, so the end is posted to come once it runs.
void EndDialogFromInit(wxDialog* dialog, int code);

// Centres the window on the window its owner belongs to: a dialog opened from
// a pane, a tree or a link at the frame's side opens in the middle of the
// frame, not beside the control it came from. Kept on the owner's screen.
void CentreOnOwnerWindow(wxTopLevelWindow* window);

} // namespace ostrel::ui
