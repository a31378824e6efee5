#pragma once

// Ridge orientation of the grey image per 16 x 16 block and per pixel, each
// with an unreliability 0..255 (0 clear ridge flow, 255 no usable direction),
// the singular points (cores, deltas, whorls) found on the block map, and the
// segmentation of the background by reliability.

#include "scanner/engine/ExtractionImages.h"
#include "scanner/engine/ExtractionWorkspace.h"
#include "scanner/engine/WindowSums.h"

#include <algorithm>

struct OrientationEstimate {
    int orientation;   // 0..119, or 127 when the four sums are all equal
    int unreliability; // 0..255
};

// Orientation from the four directional difference sums of a window (after
// the scaling of the estimator), with the estimator's flat-area limit.
OrientationEstimate OrientationFromSums(int64_t h, int64_t d1, int64_t v, int64_t d2, int64_t flatLimit);

// The same estimate in the integer type T (every product below must fit in
// T: pixel windows do in 32 bits); without kWithUnreliability only the
// orientation is worked out.
template <class T, bool kWithUnreliability = true>
inline OrientationEstimate OrientationFromSumsOf(T h, T d1, T v, T d2, T flatLimit)
{
    // The pairs of neighbouring directions, tried in this order; a later pair
    // replaces the choice only with a strictly smaller sum. X is the pair's
    // first member, Y its second, PX and PY their perpendiculars.
    T X = d1, Y = v, PX = d2, PY = h;
    int base = 45;
    T smallest = d1 + v;
    if (v + d2 < smallest) {
        smallest = v + d2;
        X = v, Y = d2, PX = h, PY = d1, base = 75;
    }
    if (d2 + h < smallest) {
        smallest = d2 + h;
        X = d2, Y = h, PX = d1, PY = v, base = 105;
    }
    if (h + d1 < smallest)
        X = h, Y = d1, PX = v, PY = d2, base = 15;
    const T C = std::max(std::max(h, d1), std::max(v, d2));

    const T N = PX + Y + X + PY - 4 * C;
    if (N == 0)
        return {kNoOrientation, 255};
    // The quotients below are small (|G| <= 15, the unreliability <= 255), so
    // a division of doubles truncates to exactly the integer quotient.
    const T G = static_cast<T>(static_cast<double>((3 * PX + Y - 3 * PY - X) * 15) / static_cast<double>(N));
    int orientation = static_cast<int>(base + G);
    if (orientation == kOrientationCodes)
        orientation = 0;
    if constexpr (!kWithUnreliability)
        return {orientation, 0};

    T S = X, P = PX;
    if (Y < X) {
        S = Y;
        P = PY;
    }
    const T K = (15 - (G < 0 ? -G : G)) * (P - S) / 30;
    const T reduced = K > S ? 0 : S - K;
    int unreliability =
        P + K == 0 ? 255 : static_cast<int>(static_cast<double>(reduced * 255) / static_cast<double>(P + K));
    if (C <= flatLimit)
        unreliability = 255;
    return {orientation, unreliability};
}

// Circular difference of two orientation codes, 0..60.
int OrientationDifference(int a, int b);

struct BlockGrid {
    int acrossDown, downDown; // rounded down
    int acrossUp, downUp;     // rounded up
};
BlockGrid BlockGridSize(int width, int height, int blockSize);

// Block orientation at two scales. The maps hold acrossUp x downUp cells,
// row stride `across`: the raw fine-scale orientation, the orientation
// corrected towards the coarse scale, and the fine-scale unreliability.
void EstimateBlockOrientationTwoScale(const ExtractionParams* params, int width, int height, uint8_t* const* image,
                                      int across, int down, int blockSize, uint8_t* raw, uint8_t* corrected,
                                      uint8_t* unreliability);

// A block keeps its orientation only when more than 4 blocks of its 3 x 3
// neighbourhood are reliable; otherwise it becomes 255.
void MaskUnreliableBlocks(const ExtractionParams* params, int across, int down, uint8_t* orientation,
                          const uint8_t* unreliability);

// Poincare sum of a closed ring of n orientation codes: 1 round a core, -1
// round a delta, 2 round a whorl, 0 when a step is ambiguous.
int PoincareSum(int n, const int* ring);

// Singular blocks of the block map (across x down blocks, row stride
// `stride`): x, y in blocks, direction -1, kind the Poincare sum of the
// 12-block ring.
void FindSingularBlocks(int across, int down, int stride, const uint8_t* orientation, SingularPointList* blocks);

// Per-pixel orientation over the (2r+1) x (2r+1) window into the direction
// map (cleared first); the unreliability replaces the grey values of image.
void EstimatePixelOrientation(const ExtractionParams* params, int width, int height, uint8_t** image,
                              uint8_t** directions, int radius, int flatLevel,
                              ExtractionWorkspace* workspace = nullptr);

// Places every group of singular blocks at the pixel of the largest
// orientation discontinuity and gives it a direction.
void LocateSingularPoints(int width, int height, uint8_t* const* directions, const SingularPointList* blocks,
                          SingularPointList* points);
int OrientationDiscontinuity(int width, int height, uint8_t* const* directions, int row, int column);
int SingularPointDirection(int width, int height, uint8_t* const* directions, int row, int column);
// 1 when some listed point lies at a squared distance below squaredLimit.
int IsNearPoint(const SingularPointList* points, int x, int y, int squaredLimit);
// near[x] = 1 where a listed point lies at a squared distance below
// squaredLimit of (x, y), else 0, for the width pixels of row y. Returns
// false, leaving near untouched, when no point is that near the row.
bool MarkNearPoints(const SingularPointList* points, int y, int squaredLimit, int width, uint8_t* near);

// Marks as background (bit 7 of the direction byte) every pixel whose
// surroundings are mostly unreliable and returns the mean unreliability of
// the rest (255 when nothing is left).
int SegmentByReliability(const ExtractionParams* params, int width, int height, uint8_t** directions,
                         uint8_t* const* unreliability, const SingularPointList* points, int radius,
                         ExtractionWorkspace* workspace = nullptr);

// The four directional difference sums (h, d1, v, d2) of every pixel of row
// y, 0 on the image's frame; out holds 4 x width values, channel by channel.
void RowDifferences(int width, int height, uint8_t* const* image, int y, int16_t* out);

// Calls visit(y, sums) for every row, where sums holds the four difference
// sums (h, d1, v, d2) over the clipped (2r+1) x (2r+1) window of every pixel
// of row y, 4 x width values channel by channel. The difference rows are
// taken from the image ahead of the visit, so the visit writes its results
// elsewhere.
template <class Visit>
void ForEachWindowRow(int width, int height, uint8_t* const* image, int radius, ExtractionWorkspace& ws, Visit visit)
{
    if (width <= 0 || height <= 0)
        return;
    const int ringRows = 2 * radius + 2;
    const size_t channels = static_cast<size_t>(4) * width;
    int16_t* ring = ws.differenceRing.Get(static_cast<size_t>(ringRows) * channels);
    auto ringRow = [&](int y) { return ring + static_cast<size_t>(y % ringRows) * channels; };
    int32_t* column = ws.differenceColumns.Get(channels);
    std::fill(column, column + channels, 0);
    int32_t* sums = ws.differenceSums.Get(channels);
    int32_t* prefix = ws.differencePrefix.Get(static_cast<size_t>(width) + 1);
    int top = 0, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const int wantTop = std::max(0, y - radius);
        const int wantBottom = std::min(height - 1, y + radius);
        while (top < wantTop) {
            windowsums::SubtractFromColumns(column, ringRow(top), static_cast<int>(channels));
            ++top;
        }
        while (bottom < wantBottom) {
            ++bottom;
            int16_t* d = ringRow(bottom);
            RowDifferences(width, height, image, bottom, d);
            windowsums::AddToColumns(column, d, static_cast<int>(channels));
        }
        for (int channel = 0; channel < 4; ++channel) {
            const int32_t* c = column + static_cast<size_t>(channel) * width;
            int32_t* o = sums + static_cast<size_t>(channel) * width;
            windowsums::RowWindowSums(c, width, radius, prefix, o);
        }
        visit(y, static_cast<const int32_t*>(sums));
    }
}

// Orientation of n windows from their four sums as the pixel estimator takes
// them (d1 and d2 before the 71/100 scaling, every sum below 2^22), through
// OrientationFromSumsOf<int32_t>. Without `unreliability` only the
// orientation is worked out. Uses the vector instructions when the engine's
// switch allows them.
void OrientationOfSums(int n, const int32_t* h, const int32_t* d1, const int32_t* v, const int32_t* d2,
                       int32_t flatLimit, uint8_t* orientation, uint8_t* unreliability);

// Walks the digital line from (x0, y0) towards (x1, y1): calls visit(x, y)
// at every position before the end, the start included.
template <class Visit>
void WalkDigitalLine(int x0, int y0, int x1, int y1, Visit visit)
{
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int ax = dx < 0 ? -dx : dx;
    const int ay = dy < 0 ? -dy : dy;
    int x = x0, y = y0, acc = 0;
    if (ay < ax) {
        const int step = dx > 0 ? 1 : -1;
        const int inc = 100 * dy / ax;
        for (int i = 0; i < ax; ++i) {
            if (!visit(x, y))
                return;
            x += step;
            acc += inc;
            if (acc >= 50) {
                ++y;
                acc -= 100;
            } else if (acc <= -50) {
                --y;
                acc += 100;
            }
        }
    } else if (ay > 0) {
        const int step = dy > 0 ? 1 : -1;
        const int inc = 100 * dx / ay;
        for (int i = 0; i < ay; ++i) {
            if (!visit(x, y))
                return;
            y += step;
            acc += inc;
            if (acc >= 50) {
                ++x;
                acc -= 100;
            } else if (acc <= -50) {
                --x;
                acc += 100;
            }
        }
    }
}
