#pragma once

// The light background of the schedule window, the holiday editor, the alarm
// message and the T&A boards: red 240, green 245, blue 245, painted behind
// the window's controls, its static texts and buttons.

#include <wx/colour.h>
#include <wx/window.h>

namespace ostrel::shell {

inline wxColour LightBackgroundColour()
{
    return wxColour(240, 245, 245);
}

// Gives the window the light background; its child controls inherit it.
inline void UseLightBackground(wxWindow* window)
{
    window->SetBackgroundColour(LightBackgroundColour());
}

} // namespace ostrel::shell
