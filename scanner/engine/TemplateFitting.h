#pragma once

// Extraction presets of the scanners and the re-encoding of a stored template
// to a smaller byte limit (smart cards).

#include "scanner/engine/MinutiaeSet.h"

#include <cstddef>
#include <cstdint>

// Scanner extraction presets 2, 3 and 4 (any other value gives preset 2):
// defaults, the preset's fields, the fields common to all scanners, the
// extraction level applied, and the marker bytes "QX".
void InitScannerExtractionParams(ExtractionParams* params, int preset);

// Re-encodes the template `in` (`inLength` bytes) into `out` within `limit`
// bytes: an ISO record when isoFlag is set, else an own-format template.
// A template that cannot be read leaves `out` zeroed and length 0.
void FitTemplateToSize(uint8_t* out, const uint8_t* in, size_t inLength, int limit, int* outLength, int isoFlag);
