#pragma once

// Keeps the console's popups and windows painting while the UI thread is about
// to block in a library call.
//
// The pump dispatches the drawing and layout events that are waiting now and
// returns at once; it never waits. Keyboard and mouse input, timers and calls
// posted from other threads stay queued for the main loop, so no command of
// the console can start inside another command's library call. A pump asked
// for while one is running (a popup shown by a handler the pump dispatched)
// does nothing.

namespace ostrel::ui {

void PumpPopupMessages();

// True while PumpPopupMessages is dispatching.
bool IsPumpingPopupMessages();

} // namespace ostrel::ui
