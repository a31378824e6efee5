/*
 * Fills the extraction parameters of a numbered preset and writes a stored template again under a
 * byte limit. The second job decodes the input into a temporary minutiae set and hands that set to
 * the ISO or the own-format writer, together with the parameters of preset 2. The reported length
 * starts at 0 and changes only once the input has been read.
 */
#include "scanner/engine/TemplateFitting.h"

#include "scanner/engine/StandardRecords.h"

#include <cstring>

void InitScannerExtractionParams(ExtractionParams* p, int preset)
{
    // The defaults go in first because the cases set only some fields: preset 3 leaves the three
    // binarize radii as they are, preset 4 leaves densityLow.
    SetExtractionDefaults(p);
    switch (preset) {
    case 3:
        p->pixelFlatLevelTwoScale = 20;
        p->blockFlatLevel = 20;
        p->pixelReliabilityLimit = 200;
        p->blockReliabilityLimit = 206;
        p->smoothingCap = 33;
        p->smoothingFloor = 20;
        p->densityHigh = 130;
        p->densityLow = 115;
        break;
    case 4:
        p->pixelFlatLevelTwoScale = 23;
        p->blockFlatLevel = 25;
        p->pixelReliabilityLimit = 200;
        p->blockReliabilityLimit = 190;
        p->smoothingCap = 30;
        p->smoothingFloor = 20;
        p->densityHigh = 115;
        p->binarizeRadiusSmall = 3;
        p->binarizeRadiusMedium = 5;
        p->binarizeRadiusLarge = 7;
        break;
    default:
        p->pixelFlatLevelTwoScale = 24;
        p->blockFlatLevel = 20;
        p->pixelReliabilityLimit = 200;
        p->blockReliabilityLimit = 206;
        p->smoothingCap = 26;
        p->smoothingFloor = 20;
        break;
    }
    p->headerNibbleHigh = 9;

    p->adaptiveBinarization = 0;
    p->keepSourceImage = 0;
    p->levelModeB = 0;
    p->cropMode = 1;
    p->extractionLevel = -1;
    p->levelModeA = 1;
    p->levelModeC = 2;
    p->equalizeForeground = 1;
    p->segmentThreshold = 8;
    p->headerNibbleLow = 2;
    p->outputResolution = 500;
    p->workResolution = 550;
    ApplyExtractionLevel(p);
    p->headerByte6 = 'Q';
    p->headerByte7 = 'X';
}

void FitTemplateToSize(uint8_t* out, const uint8_t* in, size_t inLength, int limit, int* outLength, int isoFlag)
{
    int length = 0;
    // A negative limit would become a huge size_t in memset.
    if (limit > 0)
        memset(out, 0, limit);
    ExtractionParams params;
    memset(&params, 0, sizeof params);
    InitScannerExtractionParams(&params, 2);
    MinutiaeSet* set = nullptr;
    if (AllocMinutiaeSet(&set, nullptr)) {
        if (isoFlag) {
            FingerMinutiaeRecord record;
            if (ParseIsoRecord(in, inLength, &record) == kEngineOk &&
                IsoRecordToMinutiae(&record, set) == kEngineOk) {
                // The record's resolution is in pixels per cm; the writer
                // takes dots per inch.
                const int dpi = (record.xResolution * 254 + 50) / 100;
                // For example, 197 pixels per cm give (50038 + 50) / 100 = 500 dpi. The length
                // comes back as the result, so no pointer is passed for it.
                length = WriteIsoRecord(dpi, limit, set, &params, out, nullptr, record.imageWidth, record.imageHeight);
            }
        } else {
            uint8_t quality = 0;
            if (DecodeTemplate(set, &quality, in, inLength) == kEngineOk) {
                EncodeTemplate(&params, set, quality, out, limit);
                // The length is read from the header just written, so a limit too small for a
                // header gives 0 instead of a read past the buffer.
                length = limit >= kTemplateHeaderSize ? GetTemplateLength(out) : 0;
            }
        }
        FreeMinutiaeSet(set, nullptr);
    }
    if (outLength)
        *outLength = length;
}
