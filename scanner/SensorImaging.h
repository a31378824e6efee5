#pragma once

// Image tests and mappings that the sensors of the maker's capture modules
// share.

#include <cstdint>

// The nine-window finger test: windows centred on rows[0..2] crossed with
// columns[0..2] (rows outer), each sampling rows and columns centre-16,
// -14, ..., +14 (256 samples). A window passes when its variance (mean of
// squares minus squared mean, in floating point) reaches `threshold`.
struct FingerWindows {
    int passed = 0;
    double brightness = 0; // sum of the nine window means
};
FingerWindows TestFingerWindows(const uint8_t* image, int stride, const int rows[3], const int columns[3],
                                int threshold);

// The repeat test of two captures: the 160 rows from `previous` and `image`
// (each given at its own top-left sample and row stride), sampling columns
// 0, 2, ..., 142 of each (11 520 samples). True (the image is new) when
// cov x 100 / (sx x sy) is at most 50 in integer arithmetic; never new when
// sx x sy is 0.
bool IsNewByCorrelation(const uint8_t* previous, int previousStride, const uint8_t* image, int imageStride);

// Bilinear interpolation in sixteenths between rows `top` and `bottom` at
// columns c and c + 1, each division a shift by 4.
inline int Bilinear16(const uint8_t* top, const uint8_t* bottom, int c, int fx, int fy)
{
    const int upper = (top[c] * (16 - fx) + top[c + 1] * fx) >> 4;
    const int lower = (bottom[c] * (16 - fx) + bottom[c + 1] * fx) >> 4;
    return (upper * (16 - fy) + lower * fy) >> 4;
}
