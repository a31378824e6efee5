#pragma once

// The arithmetic of the gradient progress bar: where its filled part ends,
// which value its text shows, and the colour bands that paint a gradient.
// Extents are pixel ranges [start, end) measured along the bar.

#include <cstdint>
#include <vector>

namespace ostrel::shell {

struct BarColour {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const BarColour&) const = default;
};

struct BarExtent {
    int start = 0;
    int end = 0;
    bool operator==(const BarExtent&) const = default;
};

struct GradientBand {
    BarExtent extent;
    BarColour colour;
};

// End of the filled part of a bar `length` pixels long: (position - lower) x
// length / (upper - lower), truncated. -1 when the position lies outside the
// range (nothing is filled then, not even the empty bar).
int GradientBarEnd(int position, int lower, int upper, int length);

// The value of the percentage text: (position - lower) x 100 / (upper - lower), truncated.
int GradientPercent(int position, int lower, int upper);

// One segment from `from` to `to`: as many bands as the largest channel
// difference (at most one per pixel, at least one; one alone when
// `singleBand`), band i coloured from + i x difference / bands. Only the
// parts inside `clip` are given; the band that reaches the clip's end is the last.
std::vector<GradientBand> GradientSegmentBands(BarExtent segment, BarExtent clip, BarColour from, BarColour to,
                                               bool singleBand = false);

// The whole gradient over `full` through `colours` (two or more, in equal
// segments), clipped to `clip`: the colours stay anchored to the full extent.
std::vector<GradientBand> GradientBarBands(BarExtent full, BarExtent clip, const std::vector<BarColour>& colours,
                                           bool singleBand = false);

} // namespace ostrel::shell
