#pragma once

// Minutiae on the repaired skeleton: ridge endings (crossing number 1) and
// bifurcations (3), each with a direction from the ridges that leave it and
// the spread of the orientation field round it; then the rejection of
// clustered, opposed, border and low-contrast candidates.

#include "scanner/engine/ExtractionImages.h"

// 100 x the sine of d degrees, rounded; the cosine is entry (d + 90) % 360.
int SineTableEntry(int degrees);

// Direction of the ridge that runs out at the ending (row, column), or -20
// when fewer than fewestSteps steps could be followed.
int TraceEndingDirection(int width, int height, uint8_t** image, int row, int column, int mostSteps,
                         int fewestSteps);

// The three branches of a bifurcation as minutiae detection follows them.
struct BranchTraces {
    int stopCrossing[3]; // crossing number where the branch stopped
    int steps[3];
    int direction[3]; // degrees from the last position to the fork; -10 too short
};
void TraceBranches(int width, int height, uint8_t** image, int row, int column, int mostSteps, int fewestSteps,
                   BranchTraces* traces);
// Direction of the fork from its branches, or a negative rejection code.
int BifurcationDirection(const BranchTraces& traces, int mostSteps);

// Spread of the orientation field round a pixel, 0 (parallel) .. 255.
int LocalOrientationSpread(int width, int height, uint8_t* const* mask, int row, int column, int radius);

void DetectMinutiae(int width, int height, uint8_t** image, uint8_t* const* mask, CandidateList* list,
                    int traceLength, int endingMinimum, int branchMinimum, int spreadRadius);
// Marks false candidates with their rejection code; `grey` may be null.
void RemoveFalseMinutiae(const ExtractionParams* params, int width, int height, uint8_t* const* grey,
                         uint8_t* const* mask, CandidateList* list, int meanUnreliability);
// 1 when the 30 x 30 patch shows no ridge contrast.
int IsLowContrastPatch(const uint8_t patch[30][30]);
// Removes the rejected candidates, keeping the order of the others.
void CompactCandidates(CandidateList* list);
