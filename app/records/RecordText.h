#pragma once

// Texts in records are NUL-terminated UTF-8 in fixed arrays.

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies at most size - 1 bytes of `text` into `dest` and terminates it. A cut
// never splits a UTF-8 sequence: it ends before the sequence's first byte.
inline void CopyRecordText(char* dest, size_t size, std::string_view text)
{
    if (size == 0)
        return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    if (n > 0) // an empty view may have no data at all
        std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

template <size_t N>
void CopyRecordText(char (&dest)[N], std::string_view text)
{
    CopyRecordText(dest, N, text);
}

// The text of a record's field, up to its terminator (the whole field when it has none).
template <size_t N>
std::string_view RecordTextOf(const char (&field)[N])
{
    size_t n = 0;
    while (n < N && field[n])
        ++n;
    return std::string_view(field, n);
}
