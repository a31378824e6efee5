#pragma once

// User ID texts as readers give them back.

#include <cstdint>
#include <string_view>

// The user ID a reader's ID text stands for: the text must be decimal digits
// only (surrounding spaces allowed) and at most 4294967295; anything else,
// and "0", gives 0, which is no user.
inline uint32_t DeviceUserNumber(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty() || text.size() > 10)
        return 0;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
}
