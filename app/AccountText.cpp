/*
 * Measures and copies account texts as UTF-8 bytes.
 */
#include "app/AccountText.h"

#include <cassert>
#include <cstring>

#include "app/records/AdminRecords.h"

namespace {

size_t Utf8Length(const wxString& text)
{
    return text.utf8_str().length();
}

} // namespace

bool FitsAdminID(const wxString& text)
{
    // Strictly less keeps a byte for the terminator: sixteen two-byte letters make 32 bytes and do
    // not fit.
    return Utf8Length(text) < sizeof LoginInfo::szAdminID;
}

bool FitsAdminPassword(const wxString& text)
{
    return Utf8Length(text) < sizeof LoginInfo::szPassword;
}

void CopyAccountText(char* field, size_t size, const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    // Also requires a size of at least 1.
    assert(bytes.length() < size);
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), std::min(bytes.length(), size - 1));
}
