#include "monitoring/EventPhotoPath.h"

#include <cstdio>

#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "shell/TempImageFolder.h"

namespace ostrel::monitoring {
namespace {

constexpr char kEventPhoto[] = "eventfd.jpg";
constexpr char kEventPhotoTemp[] = "eventfd_temp.jpg";
constexpr int kVimraWidth = 208;
constexpr int kVimraHeight = 272;

std::string InFolder(const char* name)
{
    const std::string folder = ostrel::shell::GetTempImageFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

} // namespace

void EnsurePhotoHandlers()
{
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

bool ConvertVimraEventPhoto(const void* data, size_t size)
{
    DeleteEventPhoto();
    const std::string raw = ostrel::shell::WriteTempImageFile(kEventPhotoTemp, data, size);
    if (raw.empty())
        return false;
    EnsurePhotoHandlers();
    wxImage image;
    {
        wxLogNull quiet;
        if (!image.LoadFile(raw, wxBITMAP_TYPE_ANY) || !image.IsOk())
            return false;
    }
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
