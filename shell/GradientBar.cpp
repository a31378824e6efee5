/*
 * Turns a progress position and a list of colours into pixel extents and coloured bands, and draws
 * nothing itself. GradientBarBands makes one segment for each pair of neighbouring colours, and
 * GradientSegmentBands splits a segment into bands and cuts them to the clip. Edges and colours
 * come from the unclipped extents, so a partial repaint matches a full one.
 */
#include "shell/GradientBar.h"

#include <algorithm>
#include <cstdlib>

namespace ostrel::shell {

int GradientBarEnd(int position, int lower, int upper, int length)
{
    if (upper <= lower || position < lower || position > upper)
        return -1;
    // The product is formed in double, so a long bar with a wide range does not overflow an int.
    // Position 1 in 0 to 3 on 100 pixels gives 33.
    return static_cast<int>(static_cast<double>(position - lower) * length / (upper - lower));
}

int GradientPercent(int position, int lower, int upper)
{
    if (upper <= lower)
        return 0;
    return static_cast<int>((position - lower) * 100.0 / (upper - lower));
}

std::vector<GradientBand> GradientSegmentBands(BarExtent segment, BarExtent clip, BarColour from, BarColour to,
                                               bool singleBand)
{
    std::vector<GradientBand> bands;
    const int width = segment.end - segment.start;
    if (width <= 0 || clip.end <= clip.start)
        return bands;
    const int dr = to.r - from.r, dg = to.g - from.g, db = to.b - from.b;
    int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
    // At least one band avoids a division by zero when both colours are equal; at most one per
    // pixel avoids empty bands. A difference of 200 over 50 pixels gives 50 bands.
    steps = std::clamp(steps, 1, width);
    if (singleBand)
        steps = 1;
    const double stepWidth = static_cast<double>(width) / steps;
    for (int i = 0; i < steps; ++i) {
        const int start = segment.start + static_cast<int>(i * stepWidth);
        // The last band takes the segment's own end, so truncation leaves no gap: 10 pixels in 3
        // bands give 0-3, 3-6 and 6-10.
        const int end = (i == steps - 1) ? segment.end : segment.start + static_cast<int>((i + 1) * stepWidth);
        if (end < clip.start)
            continue;
        BarExtent cut{std::max(start, clip.start), std::min(end, clip.end)};
        if (cut.end > cut.start) {
            // Band i stops short of `to`: red 0 to 4 in four bands gives 0, 1, 2, 3, and the next
            // segment starts with 4.
            BarColour colour{static_cast<uint8_t>(from.r + i * dr / steps), static_cast<uint8_t>(from.g + i * dg / steps),
                             static_cast<uint8_t>(from.b + i * db / steps)};
            bands.push_back({cut, colour});
        }
        if (end >= clip.end)
            break;
    }
    return bands;
}

std::vector<GradientBand> GradientBarBands(BarExtent full, BarExtent clip, const std::vector<BarColour>& colours,
                                           bool singleBand)
{
    std::vector<GradientBand> bands;
    if (colours.empty())
        return bands;
    if (colours.size() == 1)
        return GradientSegmentBands(full, clip, colours[0], colours[0], true);
    const int segments = static_cast<int>(colours.size()) - 1;
    const double segmentWidth = static_cast<double>(full.end - full.start) / segments;
    for (int i = 0; i < segments; ++i) {
        BarExtent segment{full.start + static_cast<int>(i * segmentWidth),
                          (i == segments - 1) ? full.end : full.start + static_cast<int>((i + 1) * segmentWidth)};
        if (segment.end < clip.start)
            continue;
        auto part = GradientSegmentBands(segment, clip, colours[i], colours[i + 1], singleBand);
        bands.insert(bands.end(), part.begin(), part.end());
        if (segment.end >= clip.end)
            break;
    }
    return bands;
}

} // namespace ostrel::shell
