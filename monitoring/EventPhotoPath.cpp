/*
 * Keeps the current event photo as one JPEG in the temporary image folder and decodes photos under
 * fixed limits. Photo bytes, from memory or from a file, pass through DecodeBoundedPhoto, which
 * checks the header before wxImage sees the data. ConvertVimraEventPhoto combines the pieces: it
 * drops the old photo, stores the raw bytes, decodes, turns and scales them, and hands the result
 * to WriteEventPhoto.
 */
#include "monitoring/EventPhotoPath.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "app/core/ImageHeader.h"
#include "shell/TempImageFolder.h"

namespace ostrel::monitoring {
namespace {

constexpr char kEventPhoto[] = "eventfd.jpg";
constexpr char kEventPhotoTemp[] = "eventfd_temp.jpg";
constexpr int kVimraWidth = 208;
constexpr int kVimraHeight = 272;

std::string InFolder(const char* name)
{
    // Without a folder the result is empty, not "/eventfd.jpg" in the root, and DeleteEventPhoto
    // tests for that.
    const std::string folder = ostrel::shell::GetTempImageFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

} // namespace

void EnsurePhotoHandlers()
{
    // wxImage owns its handlers and keeps them for the whole program, so one is added only when
    // its type has none; repeated calls add nothing.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

std::string GetEventPhotoPath()
{
    return InFolder(kEventPhoto);
}

std::string GetEventPhotoTempPath()
{
    return InFolder(kEventPhotoTemp);
}

bool WriteEventPhoto(const void* data, size_t size)
{
    return !ostrel::shell::WriteTempImageFile(kEventPhoto, data, size).empty();
}

void DeleteEventPhoto()
{
    const std::string path = GetEventPhotoPath();
    if (!path.empty())
        std::remove(path.c_str());
}

bool DecodeBoundedPhoto(const void* data, size_t size, wxImage& image)
{
    image = wxImage();
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
    // The header is judged before any pixel is decoded, so a small file that states a huge picture
    // is refused without memory being taken for it.
    switch (ostrel::image::PhotoKindWithinLimits(static_cast<const uint8_t*>(data), size)) {
    case ostrel::image::ImageKind::Png: type = wxBITMAP_TYPE_PNG; break;
    case ostrel::image::ImageKind::Jpeg: type = wxBITMAP_TYPE_JPEG; break;
    case ostrel::image::ImageKind::Bmp: type = wxBITMAP_TYPE_BMP; break;
    case ostrel::image::ImageKind::Gif: type = wxBITMAP_TYPE_GIF; break;
    case ostrel::image::ImageKind::None: return false;
    }
    EnsurePhotoHandlers();
    // Only JPEG and PNG are registered above; another kind decodes only when its handler is
    // already present.
    if (!wxImage::FindHandler(type))
        return false;
    // Silences wxWidgets' own log messages while decoding; the return value alone tells of a
    // failure.
    wxLogNull quiet;
    wxMemoryInputStream in(data, size);
    return image.LoadFile(in, type) && image.IsOk();
}

bool LoadBoundedPhotoFile(const std::string& path, wxImage& image)
{
    image = wxImage();
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) > ostrel::image::kMaxPhotoBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    // Sized by the earlier stat: a file that has shrunk since then fails the read and is refused.
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return false;
    return DecodeBoundedPhoto(bytes.data(), bytes.size(), image);
}

bool ConvertVimraEventPhoto(const void* data, size_t size)
{
    // Deleted first, so that a failure further down leaves no photo of an earlier event on show.
    DeleteEventPhoto();
    const std::string raw = ostrel::shell::WriteTempImageFile(kEventPhotoTemp, data, size);
    if (raw.empty())
        return false;
    wxImage image;
    if (!DecodeBoundedPhoto(data, size, image))
        return false;
    // The turn swaps the sides: 640 x 480 becomes 480 x 640 and is then scaled to 208 x 272. Each
    // side is scaled on its own, so the proportions may change slightly.
    wxImage canvas = image.Rotate90(true).Scale(kVimraWidth, kVimraHeight, wxIMAGE_QUALITY_BICUBIC);
    if (canvas.HasAlpha()) {
        // Transparent parts show the white canvas.
        wxImage white(kVimraWidth, kVimraHeight);
        white.SetRGB(wxRect(0, 0, kVimraWidth, kVimraHeight), 255, 255, 255);
        white.Paste(canvas, 0, 0, wxIMAGE_ALPHA_BLEND_COMPOSE);
        canvas = white;
    }
    wxMemoryOutputStream out;
    if (!canvas.SaveFile(out, wxBITMAP_TYPE_JPEG))
        return false;
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return WriteEventPhoto(bytes.data(), bytes.size());
}

} // namespace ostrel::monitoring
