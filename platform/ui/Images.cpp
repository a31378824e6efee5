/*
 * Decodes embedded PNG files into wx images, bitmaps and icons; a name that is not found gives an
 * invalid object instead of an error.
 */
#include "platform/ui/Images.h"

#include <wx/mstream.h>

#include "resources/Resources.h"

namespace ostrel::ui {

wxImage LoadEmbeddedImage(const char* name)
{
    auto file = ostrel::res::FindEmbeddedFile(name);
    if (!file)
        return wxImage();
    wxMemoryInputStream stream(file.data, file.size);
    wxImage image;
    image.LoadFile(stream, wxBITMAP_TYPE_PNG);
    return image;
}

wxBitmap LoadEmbeddedBitmap(const char* name)
{
    wxImage image = LoadEmbeddedImage(name);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIconBundle ApplicationIcons()
{
    wxIconBundle icons;
    // A size that is missing or does not decode is left out, so the bundle may hold fewer icons,
    // or none.
    for (const char* name : {"app_icon_16.png", "app_icon_32.png", "app_icon_48.png"}) {
        wxBitmap bitmap = LoadEmbeddedBitmap(name);
        if (bitmap.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(bitmap);
            icons.AddIcon(icon);
        }
    }
    return icons;
}

} // namespace ostrel::ui
