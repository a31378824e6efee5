#pragma once

// The lanes of a vector test's result as a list: the positions of the set
// bits of a byte, lowest first (the rest 0), and their number. A test of
// eight lanes writes its passing lanes out without a branch: all eight
// entries of its byte, the list moving on by their number.

#include <cstdint>

struct LanesOfByte {
    uint8_t lanes[256][8];
    uint8_t count[256];
    constexpr LanesOfByte() : lanes(), count()
    {
        for (int m = 0; m < 256; ++m) {
            int n = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (m & (1 << bit))
                    lanes[m][n++] = static_cast<uint8_t>(bit);
            count[m] = static_cast<uint8_t>(n);
        }
    }
};

inline constexpr LanesOfByte kLanesOfByte;
