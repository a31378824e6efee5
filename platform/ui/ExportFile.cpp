/*
 * Writes a byte buffer to a file in binary mode and reports a failed open, write or close with one
 * and the same message box.
 */
#include "platform/ui/ExportFile.h"

#include <wx/ffile.h>
#include <wx/log.h>

#include "platform/ui/MessageBox.h"

namespace ostrel::ui {

namespace {
constexpr int IDS_CANNOT_OPEN_FILE = 10564; // "Cannot open selected file"
}

bool WriteExportFile(const wxString& path, std::string_view bytes, wxWindow* parent)
{
    wxFFile file;
    {
        wxLogNull quiet;
        if (!file.Open(path, "wb")) {
            MessageBoxId(IDS_CANNOT_OPEN_FILE, wxOK | wxICON_STOP, parent);
            return false;
        }
    }
    // Close flushes what is still buffered, so a full disk may only show there.
    if (file.Write(bytes.data(), bytes.size()) != bytes.size() || !file.Close()) {
        MessageBoxId(IDS_CANNOT_OPEN_FILE, wxOK | wxICON_STOP, parent);
        return false;
    }
    return true;
}

} // namespace ostrel::ui
