#pragma once

// Keeps the console's popups and windows painting while the UI thread is about
// to block in a library call.
//
// The pump dispatches the drawing and layout events that are waiting now and
// returns at once; it never waits. Keyboard and mouse input and posted calls
// (CallAfter, also from other threads) stay queued for the main loop, so no
// command of the console can start inside another command's library call.
// Timers do fire inside the pump: a timer handler that may call a library
// tests IsPumpingPopupMessages and posts its work instead. A pump asked for
// while one is running (a popup shown by a handler the pump dispatched) does
// nothing.

namespace ostrel::ui {

void PumpPopupMessages();

// True while PumpPopupMessages is dispatching.
bool IsPumpingPopupMessages();

} // namespace ostrel::ui
