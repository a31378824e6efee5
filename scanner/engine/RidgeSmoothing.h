#pragma once

// Smoothing of the grey image along the ridges, binarisation with locally
// adaptive thresholds, the 3 x 3 majority clean-up and the share of ridge-edge
// pixels (the template quality byte).

#include "scanner/engine/ExtractionImages.h"
#include "scanner/engine/ExtractionWorkspace.h"

// The oriented line filter of one orientation code: the centre weight and the
// taps of one half of the filter (dy < 0, or dy = 0 and dx < 0); each tap
// weighs the pixels at (+dy, +dx) and (-dy, -dx).
struct DirectionFilter {
    struct Tap {
        int8_t dy;
        int8_t dx;
        int16_t weight;
    };
    int16_t centre;
    int count;
    Tap taps[18];
};
// The filters of the orientation codes 0..119 (built once, on first use).
const DirectionFilter* DirectionFilterTable();

// Weight of the edge density of a pixel by its orientation (0 for 127).
int EdgeWeight(int orientation);

void SmoothAlongRidges(int width, int height, uint8_t** image, uint8_t* const* directions,
                       ExtractionWorkspace* workspace = nullptr);
void SmoothAlongRidgesIterated(const ExtractionParams* params, int width, int height, uint8_t** image,
                               int radius, ExtractionWorkspace* workspace = nullptr);
// Rewrites the orientation bits of the direction map from the image and
// writes the extra smoothing passes of every pixel into bits 0..2 of plan.
void PlanAdaptiveSmoothing(const ExtractionParams* params, int width, int height, uint8_t* const* image,
                           uint8_t** directions, uint8_t** plan, const SingularPointList* points, int radius,
                           ExtractionWorkspace* workspace = nullptr);
// Extra smoothing passes planned for a pixel of the given unreliability.
int PlannedSmoothingPasses(const ExtractionParams* params, int unreliability);
void SmoothAlongRidgesAdaptive(int width, int height, uint8_t** image, uint8_t* const* directions,
                               uint8_t** plan, ExtractionWorkspace* workspace = nullptr);

void BinarizeLocalMean(int width, int height, uint8_t** image, int radius, ExtractionWorkspace* workspace = nullptr);
void BinarizeTwoWindows(const ExtractionParams* params, int width, int height, uint8_t* const* grey,
                        uint8_t** binary, ExtractionWorkspace* workspace = nullptr);
// Replaces the binary image by the weighted density of ridge edges around
// every pixel (0..255).
void EdgeDensityMap(int width, int height, uint8_t** binary, uint8_t* const* directions, int radius,
                    ExtractionWorkspace* workspace = nullptr);
void BinarizeAdaptive(const ExtractionParams* params, int width, int height, uint8_t** grey,
                      uint8_t* const* density, ExtractionWorkspace* workspace = nullptr);
// The means of the three binarisation windows (small, medium, large) of the
// grey image into means (3 x width x height bytes, plane after plane), and
// the two binarisations from them.
void BinarizationMeans(const ExtractionParams* params, int width, int height, uint8_t* const* grey, uint8_t* means,
                       ExtractionWorkspace* workspace = nullptr);
void BinarizeTwoWindowsWithMeans(int width, int height, uint8_t* const* grey, uint8_t** binary, const uint8_t* means);
void BinarizeAdaptiveWithMeans(const ExtractionParams* params, int width, int height, uint8_t** grey,
                               uint8_t* const* density, const uint8_t* means);
void MajorityFilter(int width, int height, uint8_t** binary, ExtractionWorkspace* workspace = nullptr);
// Share of the foreground pixels that lie on a ridge edge, 0..255.
int EdgePixelRatio(int width, int height, uint8_t* const* binary, uint8_t* const* directions,
                   ExtractionWorkspace* workspace = nullptr);
