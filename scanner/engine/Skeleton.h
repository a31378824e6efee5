#pragma once

// Thinning of the binary ridge image (ridge 0, background 255) to one-pixel
// lines and the repair of the skeleton: facing ridge endings are joined across
// small gaps; small loops, triangles, bridges and spurs round bifurcations are
// removed. Also the pixel conventions minutiae detection shares: neighbour
// order, crossing number, ridge trace and digital line.

#include "scanner/engine/ExtractionImages.h"
#include "scanner/engine/ExtractionWorkspace.h"

// The eight neighbours clockwise from the pixel above (x right, y down).
constexpr int kNeighbourDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kNeighbourDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// The order in which a trace looks for the next ridge pixel: up, right, down,
// left, up-right, down-right, down-left, up-left.
constexpr int kMoveDx[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr int kMoveDy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};

// Steps from a background to a ridge neighbour walking once round the eight
// neighbours: 1 ridge ending, 3 bifurcation. The pixel must be off the frame.
// (Inline: the skeleton stages call it for every ridge pixel.)
inline int CrossingNumber(uint8_t* const* image, int row, int column)
{
    const uint8_t* up = image[row - 1];
    const uint8_t* at = image[row];
    const uint8_t* dn = image[row + 1];
    // The neighbours clockwise from the one above, and the first again.
    const uint8_t ring[9] = {up[column],     up[column + 1], at[column + 1], dn[column + 1], dn[column],
                             dn[column - 1], at[column - 1], up[column - 1], up[column]};
    int n = 0;
    for (int i = 0; i < 8; ++i)
        n += (ring[i] == 255) & (ring[i + 1] == 0);
    return n;
}
// Bit i set when neighbour i is a ridge pixel.
int NeighbourCode(uint8_t* const* image, int row, int column);
int CountRidgeNeighbours(uint8_t* const* image, int column, int row);
// 1 when a ridge pixel lies on the digital line before its end (the start
// excepted).
int IsLineBlocked(int x0, int y0, int x1, int y1, uint8_t* const* image);
// Writes ridge pixels along the digital line, both ends included.
void DrawRidgeLine(int x0, int y0, int x1, int y1, uint8_t** image);
// 1 for the codes whose centre pixel thinning deletes.
int ThinningTableEntry(int code);

// A ridge followed from an ending: the pixels it set to 255 and where it
// stopped.
struct RidgeTrace {
    static constexpr int kMaxSteps = 32;
    int steps;
    int lastX, lastY;
    int16_t x[kMaxSteps], y[kMaxSteps];
};
// Follows the ridge from the ending at (x, y) for at most maxSteps steps,
// setting the pixels it leaves to 255.
void TraceRidge(int width, int height, uint8_t** image, int x, int y, int maxSteps, RidgeTrace* trace);
// Sets the pixels of a trace back to ridge.
void RestoreTrace(uint8_t** image, const RidgeTrace& trace);

void ThinRidges(const ExtractionParams* params, int width, int height, uint8_t** image,
                ExtractionWorkspace* workspace = nullptr);
void BridgeRidgeGaps(int width, int height, uint8_t** image, uint8_t* const* mask, int window);

// The three branches of a bifurcation, each followed for up to 30 pixels.
struct BifurcationBranches {
    static constexpr int kMaxPixels = 30;
    struct Branch {
        int count; // pixels, the bifurcation pixel included
        int16_t x[kMaxPixels], y[kMaxPixels];
        int state;     // 1 full length, 2 ran into another fork, 0 ended, -1 other
        int direction; // degrees, from its last pixel to the bifurcation
    } branch[3];
    int d01, d12, d02; // circular differences of the directions, 0..180
};
void TraceBifurcationBranches(uint8_t** image, int width, int height, int x, int y, BifurcationBranches* record,
                              bool restore);
// 1 for a T-shaped fork, 2 for a Y-shaped one, -1 otherwise.
int ClassifyBranchAngles(const BifurcationBranches& record);
void CleanBifurcation(uint8_t** image, int width, int height, int x, int y, int shortLength, int bridgeLength);
void CleanBifurcations(int width, int height, uint8_t** image, uint8_t* const* mask, int shortLength,
                       int bridgeLength);

// Circular difference of two directions in degrees, 0..180.
int AngleDifference(int a, int b);
