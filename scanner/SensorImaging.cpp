/*
 * Two tests on raw 8-bit grey images: one counts the high-contrast windows of a three by three
 * grid, the other tells whether two captures differ enough to count as separate. Both read through
 * pointer and stride without bounds checks, so the caller guarantees the sampled area exists.
 */
#include "scanner/SensorImaging.h"

#include <cmath>

FingerWindows TestFingerWindows(const uint8_t* image, int stride, const int rows[3], const int columns[3],
                                int threshold)
{
    FingerWindows result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            int squares = 0;
            for (int dy = -16; dy <= 14; dy += 2) {
                // A centre needs 16 rows and columns before it and 14 after it inside the image.
                const uint8_t* line = image + static_cast<size_t>(rows[r] + dy) * stride + columns[c];
                for (int dx = -16; dx <= 14; dx += 2) {
                    const int v = line[dx];
                    sum += v;
                    squares += v * v;
                }
            }
            const double mean = sum / 256.0;
            if (squares / 256.0 - mean * mean >= threshold)
                ++result.passed;
            result.brightness += mean;
        }
    }
    return result;
}

bool IsNewByCorrelation(const uint8_t* previous, int previousStride, const uint8_t* image, int imageStride)
{
    constexpr int64_t kSamples = 11520;
    int64_t sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int row = 0; row < 160; ++row) {
        const uint8_t* x = previous + static_cast<size_t>(row) * previousStride;
        const uint8_t* y = image + static_cast<size_t>(row) * imageStride;
        for (int column = 0; column < 144; column += 2) {
            const int64_t a = x[column];
            const int64_t b = y[column];
            sx += a;
            sy += b;
            sxx += a * a;
            syy += b * b;
            sxy += a * b;
        }
    }
    // Truncating the mean keeps the variances below from going negative, so the square roots stay
    // valid.
    const int64_t mx = sx / kSamples;
    const int64_t my = sy / kSamples;
    const int64_t devX = static_cast<int64_t>(std::sqrt(static_cast<double>(sxx / kSamples - mx * mx)));
    const int64_t devY = static_cast<int64_t>(std::sqrt(static_cast<double>(syy / kSamples - my * my)));
    const int64_t cov = sxy / kSamples - mx * my;
    if (devX * devY == 0)
        return false;
    // With deviations 20 and 30, a covariance of 305 gives 50 (new) and 306 gives 51 (repeat);
    // negative covariance also counts as new.
    return cov * 100 / (devX * devY) <= 50;
}
