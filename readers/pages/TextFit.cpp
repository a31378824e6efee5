/*
 * Cuts UTF-8 text to a byte limit at a character boundary and applies that cut to an edit as its
 * text changes.
 */
#include "readers/pages/TextFit.h"

#include <wx/textctrl.h>

namespace ostrel::readers {

std::string FitUtf8(const std::string& utf8, size_t bytes)
{
    if (utf8.size() <= bytes)
        return utf8;
    // With a limit of 4, "abcé" takes 5 bytes; byte 4 is a continuation byte, so n drops to 3.
    size_t n = bytes;
    // Back off to the first byte of the character that would be cut.
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    return utf8.substr(0, n);
}

void LimitEditBytes(wxTextCtrl* edit, size_t bytes)
{
    edit->Bind(wxEVT_TEXT, [edit, bytes](wxCommandEvent& event) {
        const std::string text = edit->GetValue().utf8_string();
        const std::string fitted = FitUtf8(text, bytes);
        if (fitted != text) {
            // ChangeValue sends no wxEVT_TEXT, so this handler does not call itself.
            edit->ChangeValue(wxString::FromUTF8(fitted));
            edit->SetInsertionPointEnd();
        }
        event.Skip();
    });
}

} // namespace ostrel::readers
