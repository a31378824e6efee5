/*
 * Draws a repeatable grey fingerprint: a small generator started from the seed places 24 spiral
 * centres, a ring centre and a ridge spacing, and each pixel inside an ellipse takes its grey from
 * the cosine of the phase they add up to.
 */
#include "platform/fingers/SimulatedFinger.h"

#include <cmath>
#include <vector>

namespace ostrel::fingers {

void DrawSimulatedFinger(uint32_t seed, int shot, uint8_t* image)
{
    constexpr int kWidth = kSimulatedFingerWidth;
    constexpr int kHeight = kSimulatedFingerHeight;
    uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&](int bound) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(bound));
    };
    struct Point {
        double x, y, turn;
    };
    std::vector<Point> spirals;
    for (int i = 0; i < 24; ++i)
        spirals.push_back({60.0 + next(160), 70.0 + next(180), next(2) ? 1.0 : -1.0});
    // The shot moves just the ring centre: in x, shots 0, 1 and 2 give -1, 0 and +1. Spirals and
    // outline stay put.
    const double cx = 140 + (next(21) - 10) + (shot % 3) - 1;
    const double cy = 150 + (next(21) - 10) + (shot % 5) / 2 - 1;
    const double period = 8.5 + next(10) / 10.0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double ex = (x - 140.0) / 115.0;
            const double ey = (y - 165.0) / 150.0;
            if (ex * ex + ey * ey > 1.0) {
                image[y * kWidth + x] = 250;
                continue;
            }
            double phase = 2 * M_PI * std::hypot(x - cx, (y - cy) * 0.85) / period;
            // One turn around a spiral centre adds 2 pi, a whole ridge, so the pattern closes
            // without a seam.
            for (const Point& p : spirals)
                phase += p.turn * std::atan2(y - p.y, x - p.x);
            image[y * kWidth + x] = static_cast<uint8_t>(128 + 100 * std::cos(phase));
        }
    }
}

} // namespace ostrel::fingers
