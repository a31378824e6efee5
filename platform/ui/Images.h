#pragma once

// The console's compiled-in images (resources/icons) as wx images.

#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

namespace ostrel::ui {

// The image of an embedded file ("tree_00.png"); an invalid image when missing.
wxImage LoadEmbeddedImage(const char* name);
wxBitmap LoadEmbeddedBitmap(const char* name);
// The application icon in each of its embedded sizes, for a top-level window.
wxIconBundle ApplicationIcons();

} // namespace ostrel::ui
