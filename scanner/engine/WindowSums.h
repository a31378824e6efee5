#pragma once

// Window sums for the extraction stages: the sum of a value over the
// (2r+1) x (2r+1) window around every pixel, clipped to the image, with
// per-column running sums and a running sum along each row, so the cost per
// pixel does not grow with the window.

#include "scanner/engine/ExtractionWorkspace.h"

#include <algorithm>
#include <cstdint>

namespace windowsums {

// Number of pixels of the clipped window around (x, y).
inline int WindowArea(int x, int y, int width, int height, int radius)
{
    const int cols = std::min(x + radius, width - 1) - std::max(x - radius, 0) + 1;
    const int rows = std::min(y + radius, height - 1) - std::max(y - radius, 0) + 1;
    return cols * rows;
}

// out[x] = sum of column[xx] over the clipped window x - r .. x + r of one
// row; prefix is scratch of width + 1 values. Uses the vector instructions
// when the engine's switch allows them.
void RowWindowSums(const int32_t* column, int width, int radius, int32_t* prefix, int32_t* out);

// column[x] += row[x] (or -=) for n columns.
void AddToColumns(int32_t* column, const uint8_t* row, int n);
void SubtractFromColumns(int32_t* column, const uint8_t* row, int n);
void AddToColumns(int32_t* column, const int16_t* row, int n);
void SubtractFromColumns(int32_t* column, const int16_t* row, int n);

// The window sums of a plane row by row: Next(y, ...) gives the sums of
// the clipped (2r+1) x (2r+1) windows of row y, for y = 0, 1, ... in turn.
// row(y) returns a pointer to the values of row y; a row is read when it
// enters the windows (at y - radius) and once more when it leaves them (at
// y + radius + 1), so a caller may overwrite row y only after that.
class RowSums {
public:
    // column: scratch of `width` values, prefix of width + 1, for this
    // object's life.
    RowSums(int width, int height, int radius, int32_t* column, int32_t* prefix)
        : width_(width), height_(height), radius_(radius), column_(column), prefix_(prefix)
    {
        std::fill(column_, column_ + std::max(width, 0), 0);
    }

    template <class RowFn>
    void Next(int y, RowFn row, int32_t* out)
    {
        const int wantTop = std::max(0, y - radius_);
        const int wantBottom = std::min(height_ - 1, y + radius_);
        while (bottom_ < wantBottom) {
            ++bottom_;
            AddToColumns(column_, row(bottom_), width_);
        }
        while (top_ < wantTop) {
            SubtractFromColumns(column_, row(top_), width_);
            ++top_;
        }
        RowWindowSums(column_, width_, radius_, prefix_, out);
    }

private:
    int width_, height_, radius_;
    int32_t* column_;
    int32_t* prefix_;
    int top_ = 0;
    int bottom_ = -1;
};

// floor(value / divisor) for 0 <= value < 2^31 and 0 < divisor <= 2^20, by a
// multiplication: (value + 1/2) / divisor lies at least 1/(2 divisor) away
// from the integers on either side, far beyond the rounding of a double.
inline int32_t DivideByReciprocal(int32_t value, double reciprocal)
{
    return static_cast<int32_t>((value + 0.5) * reciprocal);
}

// The integer means of row y's clipped windows from their sums.
// reciprocal: scratch of 2 x radius + 2 values.
void MeanOfRow(int width, int height, int radius, int y, const int32_t* sums, uint8_t* out, double* reciprocal);

// Integer mean of the clipped window around every pixel of a byte image,
// into out (width x height values, row after row; not the image).
void Mean(int width, int height, int radius, uint8_t* const* rows, uint8_t* out, ExtractionWorkspace& ws);

} // namespace windowsums
