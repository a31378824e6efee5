#pragma once

// Window sums for the extraction stages: the sum of a value over the
// (2r+1) x (2r+1) window around every pixel, clipped to the image, with
// per-column running sums and a running sum along each row, so the cost per
// pixel does not grow with the window.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace windowsums {

// Number of pixels of the clipped window around (x, y).
inline int WindowArea(int x, int y, int width, int height, int radius)
{
    const int cols = std::min(x + radius, width - 1) - std::max(x - radius, 0) + 1;
    const int rows = std::min(y + radius, height - 1) - std::max(y - radius, 0) + 1;
    return cols * rows;
}

// out[x] = sum of column[xx] over the clipped window x - r .. x + r of one
// row; step is scratch of `width` values.
inline void RowWindowSums(const int32_t* __restrict column, int width, int radius, int32_t* __restrict step,
                          int32_t* __restrict out)
{
    const int32_t* c = column;
    int32_t* o = out;
    int32_t run = 0;
    const int first = std::min(radius, width - 1);
    for (int x = 0; x <= first; ++x)
        run += c[x];
    // Windows growing at the left, sliding in the middle, shrinking at the
    // right (a narrow image may have no middle).
    int x = 0;
    const int growEnd = std::min(radius, width);
    for (; x < growEnd; ++x) {
        o[x] = run;
        if (x + radius + 1 < width)
            run += c[x + radius + 1];
    }
    // The column differences first, so that the running sum waits on one
    // addition per pixel.
    const int slideEnd = width - radius - 1;
    for (int i = x; i < slideEnd; ++i)
        step[i] = c[i + radius + 1] - c[i - radius];
    for (; x < slideEnd; ++x) {
        o[x] = run;
        run += step[x];
    }
    for (; x < width; ++x) {
        o[x] = run;
        if (x + radius + 1 < width)
            run += c[x + radius + 1];
        if (x - radius >= 0)
            run -= c[x - radius];
    }
}

// out[y * width + x] = sum of row(yy)[xx] over the clipped window around
// (x, y). `row(y)` returns a pointer to the values of row y.
template <class RowFn>
void Sum(int width, int height, int radius, RowFn row, int32_t* out)
{
    if (width <= 0 || height <= 0)
        return;
    std::vector<int32_t> columnSums(width, 0);
    int32_t* __restrict column = columnSums.data();
    std::vector<int32_t> steps(width, 0);
    int32_t* __restrict step = steps.data();
    int top = 0;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const int wantTop = std::max(0, y - radius);
        const int wantBottom = std::min(height - 1, y + radius);
        while (bottom < wantBottom) {
            ++bottom;
            const auto* __restrict r = row(bottom);
            for (int x = 0; x < width; ++x)
                column[x] += r[x];
        }
        while (top < wantTop) {
            const auto* __restrict r = row(top);
            for (int x = 0; x < width; ++x)
                column[x] -= r[x];
            ++top;
        }
        RowWindowSums(column, width, radius, step, out + static_cast<size_t>(y) * width);
    }
}

// floor(value / divisor) for 0 <= value < 2^31 and 0 < divisor <= 2^20, by a
// multiplication: (value + 1/2) / divisor lies at least 1/(2 divisor) away
// from the integers on either side, far beyond the rounding of a double.
inline int32_t DivideByReciprocal(int32_t value, double reciprocal)
{
    return static_cast<int32_t>((value + 0.5) * reciprocal);
}

// Integer mean of the clipped window around every pixel of a byte image.
inline void Mean(int width, int height, int radius, uint8_t* const* rows, std::vector<int32_t>& out)
{
    out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    Sum(width, height, radius, [rows](int y) { return rows[y]; }, out.data());
    std::vector<double> reciprocal(2 * radius + 2);
    for (int y = 0; y < height; ++y) {
        const int rowsIn = std::min(y + radius, height - 1) - std::max(y - radius, 0) + 1;
        for (int c = 1; c <= 2 * radius + 1; ++c)
            reciprocal[c] = 1.0 / (rowsIn * c);
        int32_t* __restrict o = out.data() + static_cast<size_t>(y) * width;
        // Clipped columns at both sides; the full windows between share one
        // reciprocal.
        const int fullFrom = std::min(radius, width);
        const int fullTo = std::max(fullFrom, width - radius);
        auto clipped = [&](int x) {
            const int cols = std::min(x + radius, width - 1) - std::max(x - radius, 0) + 1;
            o[x] = DivideByReciprocal(o[x], reciprocal[cols]);
        };
        for (int x = 0; x < fullFrom; ++x)
            clipped(x);
        const double full = reciprocal[2 * radius + 1];
        for (int x = fullFrom; x < fullTo; ++x)
            o[x] = DivideByReciprocal(o[x], full);
        for (int x = fullTo; x < width; ++x)
            clipped(x);
    }
}

} // namespace windowsums
