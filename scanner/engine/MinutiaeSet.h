#pragma once

// The fingerprint engine's description of one finger (minutiae and a coarse
// map of ridge directions), the extraction settings block, the own template
// format (code 2001) and the small routines shared by the engine.
//
// Coordinates are pixels of a 500-dpi image, angles whole degrees.

#include <cstddef>
#include <cstdint>

// Template format codes.
constexpr int kTemplateFormatOwn = 2001;
constexpr int kTemplateFormatIso = 2002;
constexpr int kTemplateFormatAnsi = 2003;

// Status codes of the engine's operations (the extractor and matcher share
// them): a record or template whose own fields do not fit the bytes given is
// refused with kEngineInvalidParameters.
constexpr int kEngineOk = 0;
constexpr int kEngineError = -1;
constexpr int kEngineInvalidParameters = -112;

// Block-map size and the capacity of a set made by AllocMinutiaeSet.
constexpr int kBlockMapSize = 64;
constexpr int kMinutiaeSetCapacity = 1000;

// Block-map values: 0..119 ridge direction in steps of 1.5 degrees; 127 a
// block without usable direction; 255 background (treated like 127).
constexpr uint8_t kBlockNoDirection = 127;
constexpr uint8_t kBlockBackground = 255;

// The largest template the console asks for.
constexpr int kTemplateSizeLimit = 384;
constexpr int kTemplateHeaderSize = 8;

struct MinutiaeSet {
    int32_t count;           // valid entries in the five arrays
    int16_t* x;              // column, pixels from the left edge of the grid
    int16_t* y;              // row, pixels from the top edge of the grid
    int16_t* angle;          // direction in degrees, 0..359
    uint8_t* quality;        // local orientation spread, 0 = parallel ridges
    uint8_t* type;           // 0 ridge ending, 1 bifurcation
    uint8_t gridWidth;       // grid width in 16-pixel blocks
    uint8_t gridHeight;      // grid height in 16-pixel blocks
    uint8_t blockMap[kBlockMapSize][kBlockMapSize]; // [block row][block column]
    int32_t capacity;        // entries the five arrays hold
};

// Keeps the minutiae for which keep(i) is true, in their order, and drops
// the others.
template <class Keep>
void KeepMinutiae(MinutiaeSet* set, Keep keep)
{
    int kept = 0;
    for (int i = 0; i < set->count; ++i) {
        if (!keep(i))
            continue;
        set->x[kept] = set->x[i];
        set->y[kept] = set->y[i];
        set->angle[kept] = set->angle[i];
        set->quality[kept] = set->quality[i];
        set->type[kept] = set->type[i];
        ++kept;
    }
    set->count = kept;
}

constexpr int kMaxSingularPoints = 100;

struct SingularPointBlock {
    uint8_t templateQuality;  // header byte 4 of the own format
    uint8_t imageQuality;     // 0..100
    int32_t pointCount;       // at most 100
    int16_t pointX[kMaxSingularPoints];
    int16_t pointY[kMaxSingularPoints];
    int16_t pointDirection[kMaxSingularPoints];
    int8_t pointKind[kMaxSingularPoints]; // 1 core, -1 delta
};
static_assert(offsetof(SingularPointBlock, templateQuality) == 0);
static_assert(offsetof(SingularPointBlock, imageQuality) == 1);

// The extractor's settings block. Fields the template codec does not use are
// extraction settings; the reserved ones are not read.
struct ExtractionParams {
    uint8_t reservedByte1;
    uint8_t reservedByte2;
    int32_t adaptiveBinarization;
    int32_t reserved1;
    int32_t equalizeForeground;
    int32_t segmentThreshold;
    int32_t extractionLevel;       // -1 custom, 0..3
    int32_t cropMode;
    int32_t binarizeRadiusSmall;
    int32_t binarizeRadiusMedium;
    int32_t binarizeRadiusLarge;
    uint8_t densityHigh;
    uint8_t densityLow;
    uint8_t pixelFlatLevelTwoScale;
    uint8_t blockFlatLevel;
    uint8_t pixelReliabilityLimit;
    uint8_t blockReliabilityLimit;
    int32_t levelModeA;
    uint8_t smoothingCap;
    uint8_t smoothingFloor;
    int32_t levelModeB;
    int32_t levelModeC;
    int32_t thinningPasses;
    int32_t removeOpposedPairs;
    int32_t keepSourceImage;
    int32_t reserved2;
    int32_t reserved3;
    int32_t exportMask;
    uint8_t** maskRows;            // caller's rows (image size) for the background mask
    int32_t minimumMinutiae;
    int32_t workResolution;        // dpi at which extraction works
    int32_t outputResolution;      // dpi of the delivered coordinates
    int32_t originX;               // pixels cut off on the left (accumulates)
    int32_t originY;               // pixels cut off at the top (accumulates)
    int32_t cropWidth;
    int32_t cropHeight;
    int32_t reserved4[2];
    uint8_t headerNibbleHigh;      // header byte 5 = high x 8 + low
    uint8_t headerNibbleLow;
    uint8_t headerByte6;           // 'Q'
    uint8_t headerByte7;           // 'X'
    uint8_t templateVersion;       // 5 or 4, chosen by the size rule
    uint8_t packedBlockMap;        // 0 one byte per block, 1 4-bit cells
};

// --- Sets -------------------------------------------------------------------

// A zeroed set of capacity 1000 and a zeroed singular-point block. Either out
// pointer may be null when that part is not wanted. Returns false when memory
// runs out (nothing is left allocated then).
bool AllocMinutiaeSet(MinutiaeSet** set, SingularPointBlock** block);
void FreeMinutiaeSet(MinutiaeSet* set, SingularPointBlock* block);

// Allocates the five arrays zeroed, sets count and capacity to the capacity
// and the grid to 0 x 0; the set's own storage is the caller's.
bool InitMinutiaeArrays(MinutiaeSet* set, int capacity);
void FreeMinutiaeArrays(MinutiaeSet* set);

// Copies count (at most the destination's capacity), the entries, the grid
// size and the grid part of the block map.
void CopyMinutiaeSet(MinutiaeSet* destination, const MinutiaeSet* source);

// --- Own template format (2001) ---------------------------------------------

// Template length after choosing templateVersion and packedBlockMap by the
// size rule; 0 for a missing set.
uint16_t CalcTemplateSize(ExtractionParams* params, const MinutiaeSet* set, int limit);

// Writes the set as an own template of at most limit bytes (limit bytes of
// out are zeroed first). May cap the count, crop the set and change the
// params (origin, version, packing); a version-4 set is cropped until every
// coordinate fits its byte (0..511 pixels from the corner). A limit below
// the header writes nothing.
void EncodeTemplate(ExtractionParams* params, MinutiaeSet* set, uint8_t templateQuality,
                    uint8_t* out, int limit);

// Crops the set (and the singular points of block, when given) until its
// template fits limit bytes; moves the params' origin by the cut strips.
void CropMinutiaeSet(ExtractionParams* params, MinutiaeSet* set, SingularPointBlock* block,
                     int limit);

// The length rule, from bytes 0 to 3.
uint16_t GetTemplateLength(const uint8_t* tpl);

// Fills the set from an own template of `length` bytes. Refuses with
// kEngineInvalidParameters, leaving the set untouched, a template whose
// minutiae or block map would lie past `length` or whose count exceeds the
// set's capacity. Returns kEngineOk otherwise.
int DecodeTemplate(MinutiaeSet* set, uint8_t* templateQuality, const uint8_t* tpl, size_t length);

// The structure test of a stored own template: 1 valid, 0 invalid. `limit`
// is the number of bytes the caller holds (384 for stored templates).
int IsValidTemplate(const uint8_t* tpl, int limit);

// --- Settings ---------------------------------------------------------------

void SetExtractionDefaults(ExtractionParams* params);
void ApplyExtractionLevel(ExtractionParams* params);

// --- Shared routines --------------------------------------------------------

// Row pointers into one zeroed block of rows x rowBytes; null when out of
// memory. Free2D frees both.
uint8_t** Alloc2D(int rowBytes, int rows);
void Free2D(uint8_t** buffer);
void Copy2D(int rowBytes, int rows, uint8_t* const* source, uint8_t** destination);

// Direction in degrees (0..359) of the vector from (x1, y1) to (x0, y0) in the
// engine's convention.
int VectorAngle(int x0, int y0, int x1, int y1);

// 0 at or below low, 20 at or above high, linear in between.
int LinearRamp(int value, int low, int high);

// Cells of the grid part of the block map that are not background (255).
int CountForegroundBlocks(const MinutiaeSet* set);
