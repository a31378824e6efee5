/*
 * Takes a grey image through rescaling and minutiae extraction to a finished template, and writes
 * templates for scanner records. ExtractFromImage does the whole path with the extractor's own
 * buffers, while WriteScannerTemplate starts from minutiae already in the record. Both end in
 * WriteTemplate, where the format number picks the ANSI or ISO writer and any other number gives
 * the own format.
 */
#include "scanner/Extractor.h"
#include "scanner/ScannerLibrary.h"

#include "scanner/engine/ExtractionWorkspace.h"
#include "scanner/engine/ImagePreparation.h"
#include "scanner/engine/MinutiaeExtraction.h"
#include "scanner/engine/StandardRecords.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Writes the set as a template of `format` within `limit` bytes.
void WriteTemplate(int format, int limit, MinutiaeSet* set, SingularPointBlock* points, ExtractionParams* params,
                   int width, int height, uint8_t* tpl, int* length)
{
    if (format == kTemplateFormatAnsi) {
        WriteAnsiRecord(limit, set, params->originX, params->originY, tpl, length, width, height);
    } else if (format == kTemplateFormatIso) {
        WriteIsoRecord(500, limit, set, params, tpl, length, width, height);
    } else {
        EncodeTemplate(params, set, points->templateQuality, tpl, limit);
        // The own format's length is read back from the finished template, so a null length can be
        // passed over here.
        if (length)
            *length = GetTemplateLength(tpl);
    }
}

} // namespace

// --- Extractor ------------------------------------------------------------------

int ExtractFromImage(FingerprintExtractor* extractor, const uint8_t* image, int width, int height, uint8_t* tpl,
                     int* length, int* quality)
{
    if (!extractor || !tpl)
        return kMatcherInvalidParameters;
    if (!image || width <= 0 || height <= 0)
        return kMatcherError;
    ExtractionParams* params = &extractor->params;
    // The image's resolution is taken as 500. With a workResolution of 400, a width of 300 becomes
    // 240; fractions are dropped.
    const int newWidth = width * params->workResolution / 500;
    const int newHeight = height * params->workResolution / 500;
    ExtractionWorkspace* ws = extractor->workspace;
    uint8_t** rows;
    // Turns running out of memory for the rescaled rows into a status code instead of an
    // exception.
    try {
        rows = ws->input.Reset(newWidth, newHeight);
    } catch (const std::bad_alloc&) {
        return kMatcherError;
    }
    RescaleImage(image, width, height, 500, rows, newWidth, newHeight, params->workResolution, ws);
    const int found = ExtractMinutiae(params, newWidth, newHeight, rows, extractor->minutiae,
                                      extractor->singularPoints, kTemplateSizeLimit, ws);
    // Comes before the test of found, so a failed extraction still reports its quality.
    if (quality)
        *quality = extractor->singularPoints->imageQuality;
    if (!found)
        return kExtractionFailed;
    // The writer gets the size of the caller's image, not the rescaled one.
    WriteTemplate(extractor->templateFormat, kTemplateSizeLimit, extractor->minutiae, extractor->singularPoints,
                  params, width, height, tpl, length);
    return kMatcherOk;
}

// --- Scanner extraction ---------------------------------------------------------

bool IsUsableScannerImage(uint8_t* const* rows, int width, int height)
{
    int histogram[256] = {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ++histogram[rows[y][x]];
    int busy = 0;
    int fullest = 0;
    for (int count : histogram) {
        // A grey level counts as busy from 11 pixels on, so a few stray pixels do not add a level.
        busy += count > 10;
        fullest = std::max(fullest, count);
    }
    const long long total = static_cast<long long>(width) * height;
    // Needs five busy levels and no level above 80 percent of the pixels: in a 280 x 320 image, at
    // most 71680 of 89600. An empty image has no busy level and is refused.
    return busy >= 5 && static_cast<long long>(fullest) * 100 <= total * 80;
}

int WriteScannerTemplate(ScannerRecord* record, uint8_t* tpl, int* length)
{
    // Leaves before anything changes, so the record keeps its previous minutiae and origin.
    if (record->minutiae->count < 10)
        return kScannerExtractionFailed;
    WriteTemplate(record->templateFormat, record->templateSizeLimit, record->minutiae, record->singularPoints,
                  record->params, record->width, record->height, tpl, length);
    // The kept minutiae and the origin are updated together, so both belong to the same picture.
    CopyMinutiaeSet(record->previousMinutiae, record->minutiae);
    record->originX = record->params->originX;
    record->originY = record->params->originY;
    return kScannerOk;
}
