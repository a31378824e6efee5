#pragma once

// Administrator IDs and passwords travel in fixed fields of the account record
// (31 and 63 bytes of UTF-8 and a terminator). A longer text is refused with a
// message, never cut.

#include <cstddef>

#include <wx/string.h>

inline constexpr const char* kAdminIdTooLong = "The administrator ID is too long: at most 31 characters.";
inline constexpr const char* kAdminPasswordTooLong = "The password is too long: at most 63 characters.";

bool FitsAdminID(const wxString& text);
bool FitsAdminPassword(const wxString& text);

// Copies the text as UTF-8 into a zeroed field; the caller has checked that it fits.
void CopyAccountText(char* field, size_t size, const wxString& text);
