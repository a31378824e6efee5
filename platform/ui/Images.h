#pragma once

// The console's compiled-in images (resources/icons) as wx images.

#include <wx/bitmap.h>
#include <wx/image.h>

namespace ostrel::ui {

// The image of an embedded file ("tree_00.png"); an invalid image when missing.
wxImage LoadEmbeddedImage(const char* name);
wxBitmap LoadEmbeddedBitmap(const char* name);

} // namespace ostrel::ui
