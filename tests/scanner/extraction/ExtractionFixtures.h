#pragma once

// Small images for the extraction stages' tests.

#include "scanner/engine/ExtractionImages.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace extractiontest {

// A binary image drawn as text: '#' ridge (0), anything else background (255).
inline ImageRows FromArt(const std::vector<std::string>& art)
{
    ImageRows image(static_cast<int>(art[0].size()), static_cast<int>(art.size()), 255);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            image[y][x] = art[y][x] == '#' ? 0 : 255;
    return image;
}

inline std::string ToArt(const ImageRows& image)
{
    std::string s;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x)
            s += image[y][x] == 0 ? '#' : '.';
        s += '\n';
    }
    return s;
}

// Grey ridges whose direction is `degrees` (0 along x, growing towards +y),
// `period` pixels apart.
inline ImageRows Stripes(int width, int height, double degrees, double period)
{
    ImageRows image(width, height);
    const double a = degrees * std::numbers::pi / 180;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double across = -x * std::sin(a) + y * std::cos(a);
            image[y][x] = static_cast<uint8_t>(std::lround(128 + 100 * std::cos(2 * std::numbers::pi * across / period)));
        }
    return image;
}

// Concentric ridges round (cx, cy).
inline ImageRows Circles(int width, int height, double cx, double cy, double period)
{
    ImageRows image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image[y][x] = static_cast<uint8_t>(
                std::lround(128 + 100 * std::cos(2 * std::numbers::pi * std::hypot(x - cx, y - cy) / period)));
    return image;
}

// A direction map with every pixel foreground and of the given orientation.
inline ImageRows Foreground(int width, int height, uint8_t orientation = 0)
{
    return ImageRows(width, height, orientation);
}

inline ExtractionParams Defaults()
{
    ExtractionParams p;
    memset(&p, 0, sizeof(p));
    SetExtractionDefaults(&p);
    return p;
}

} // namespace extractiontest
