#pragma once

// The engine's extraction entry: one 8-bit grey fingerprint image in, a
// minutiae set (minutiae, block grid and block direction map) and its
// singular-point block (singular points, template and image quality) out.
// Integer arithmetic throughout; no result depends on an earlier call (a
// workspace keeps only buffers).

#include "scanner/engine/ExtractionImages.h"
#include "scanner/engine/ExtractionWorkspace.h"

// The minutiae needed for success by minimumMinutiae: 0 -> 10, 1 -> 12,
// any other value -> 15.
int MinimumMinutiaeCount(int setting);

// Extracts the minutiae of the image (rows are work space: on return they
// hold the final binary ridge image). limit is the template byte limit the
// set is fitted to (0: no fitting). Returns 1 when the set holds enough
// minutiae, else 0; set and points are filled either way (nothing is written
// for an image wider or higher than 1024 pixels).
int ExtractMinutiae(ExtractionParams* params, int width, int height, uint8_t** rows, MinutiaeSet* set,
                    SingularPointBlock* points, int limit, ExtractionWorkspace* workspace = nullptr);

// The stage sequence: orientation at two block scales, smoothing,
// binarisation, skeleton and minutiae into the candidate list. Returns the
// mean orientation unreliability of the foreground (255 when there is none).
int ExtractCandidatesTwoScale(const ExtractionParams* params, int width, int height, uint8_t** rows,
                              CandidateList* list, ExtractionWorkspace* workspace = nullptr);

// Moves the usable candidates that have fewer than two others within 7
// pixels into the set, in list order.
void CollectMinutiae(MinutiaeSet* set, const CandidateList* list, int width, int height);
// Removes the minutiae that lie outside the grid, keeping the order.
void DropOutsideMinutiae(MinutiaeSet* set);
// Rescales the set, its grid and block map, the singular points, the template
// quality and the origin from workResolution to outputResolution (nothing
// when workResolution is 500).
void DeliverAtOutputResolution(ExtractionParams* params, MinutiaeSet* set, SingularPointBlock* points);
// Nearest-cell resampling of a 64-wide block map; works in place when the
// grid shrinks. Cells outside the new grid become 255.
void ResampleBlockMap(int oldWidth, int oldHeight, const uint8_t* oldMap, int newWidth, int newHeight,
                      uint8_t* newMap);
