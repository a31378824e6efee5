#pragma once

// A modal window that lets a tool window of its own take input beside it.
//
// GTK holds the input of every window in the modal window's window group; a
// window given a group of its own stays out of that hold. wxWidgets' modal
// loop must not run for such a modal window: while it runs, a window whose
// scroll bars first appear is put back into its owner's group and handed a
// hold of its own that outlives hiding it, so no window of the process takes
// input any more. The modal window runs a loop of its own instead, holding
// input with SetWindowModal. That hold tells the window manager nothing, so
// it keeps stacking the tool window above the modal window that owns it.

class wxTopLevelWindow;

namespace ostrel::ui {

// Gives the window a window group of its own (call it once, after creation).
void KeepOutOfModalHold(wxTopLevelWindow* window);

// Holds the input of the windows of its group for the window while `modal`,
// or ends that hold.
void SetWindowModal(wxTopLevelWindow* window, bool modal);

} // namespace ostrel::ui
