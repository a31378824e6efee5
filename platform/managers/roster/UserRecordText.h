#pragma once

// Texts and numbers of the user records as the user library reads and writes them.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/records/RecordText.h"

namespace ostrel::roster {

// A fixed text field up to its terminator (or its whole width without one).
template <size_t N>
std::string_view FieldText(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// True when the text is a user ID: decimal digits without a leading zero,
// from 1 to 4294967295.
inline bool IsUserIDText(std::string_view text)
{
    if (text.empty() || text.size() > 10 || text[0] == '0')
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value >= 1 && value <= 0xFFFFFFFFull;
}

template <size_t N>
bool IsZero(const uint8_t (&bytes)[N])
{
    for (uint8_t b : bytes)
        if (b != 0)
            return false;
    return true;
}

} // namespace ostrel::roster
