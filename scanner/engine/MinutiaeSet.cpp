/*
 * Provides the storage and small arithmetic the engine builds on: minutiae sets made of five
 * parallel arrays, row-pointer images, default settings and a few integer helpers.
 * AllocMinutiaeSet makes a set, relying on InitMinutiaeArrays for its arrays, and FreeMinutiaeSet
 * takes it back. SetExtractionDefaults fills a settings block, after which ApplyExtractionLevel
 * derives the level modes from the chosen level. The one state kept between calls is the
 * arctangent table behind VectorAngle, which does not change once built.
 */
#include "scanner/engine/MinutiaeSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

// Overwrites the five pointers without freeing them, so the set must not own arrays yet. On
// success count equals capacity, not 0: the zeroed entries count as valid until the caller sets
// count.
bool InitMinutiaeArrays(MinutiaeSet* set, int capacity)
{
    set->x = static_cast<int16_t*>(calloc(capacity, sizeof(int16_t)));
    set->y = static_cast<int16_t*>(calloc(capacity, sizeof(int16_t)));
    set->angle = static_cast<int16_t*>(calloc(capacity, sizeof(int16_t)));
    set->quality = static_cast<uint8_t*>(calloc(capacity, sizeof(uint8_t)));
    set->type = static_cast<uint8_t*>(calloc(capacity, sizeof(uint8_t)));
    set->count = capacity;
    set->capacity = capacity;
    set->gridWidth = 0;
    set->gridHeight = 0;
    if (!set->x || !set->y || !set->angle || !set->quality || !set->type) {
        FreeMinutiaeArrays(set);
        return false;
    }
    return true;
}

void FreeMinutiaeArrays(MinutiaeSet* set)
{
    free(set->x);
    free(set->y);
    free(set->angle);
    free(set->quality);
    free(set->type);
    set->x = set->y = set->angle = nullptr;
    set->quality = set->type = nullptr;
    set->count = 0;
    set->capacity = 0;
}

// Both parts are allocated before either out pointer is written, so a failure leaves the caller's
// pointers as they were.
bool AllocMinutiaeSet(MinutiaeSet** set, SingularPointBlock** block)
{
    MinutiaeSet* s = nullptr;
    SingularPointBlock* b = nullptr;
    if (set) {
        s = static_cast<MinutiaeSet*>(calloc(1, sizeof(MinutiaeSet)));
        // InitMinutiaeArrays has already released its arrays when it fails, so only the struct is
        // left to free.
        if (!s || !InitMinutiaeArrays(s, kMinutiaeSetCapacity)) {
            free(s);
            return false;
        }
    }
    if (block) {
        b = static_cast<SingularPointBlock*>(calloc(1, sizeof(SingularPointBlock)));
        if (!b) {
            FreeMinutiaeSet(s, nullptr);
            return false;
        }
        *block = b;
    }
    if (set)
        *set = s;
    return true;
}

void FreeMinutiaeSet(MinutiaeSet* set, SingularPointBlock* block)
{
    free(block);
    if (set) {
        FreeMinutiaeArrays(set);
        free(set);
    }
}

// Both sets must have their arrays, and these must not overlap. A source of 1200 entries copied
// into a capacity of 1000 keeps the first 1000; map cells outside the source grid keep their old
// values.
void CopyMinutiaeSet(MinutiaeSet* destination, const MinutiaeSet* source)
{
    const int n = std::clamp(source->count, 0, destination->capacity);
    destination->count = n;
    memcpy(destination->x, source->x, n * sizeof(int16_t));
    memcpy(destination->y, source->y, n * sizeof(int16_t));
    memcpy(destination->angle, source->angle, n * sizeof(int16_t));
    memcpy(destination->quality, source->quality, n);
    memcpy(destination->type, source->type, n);
    destination->gridWidth = source->gridWidth;
    destination->gridHeight = source->gridHeight;
    // The grid bytes can hold up to 255, the map only 64 rows and columns.
    const int rows = std::min<int>(source->gridHeight, kBlockMapSize);
    const int cols = std::min<int>(source->gridWidth, kBlockMapSize);
    for (int r = 0; r < rows; ++r)
        memcpy(destination->blockMap[r], source->blockMap[r], cols);
}

// The level modes set here are those of level 3. reserved1, reserved2, reserved4, cropWidth and
// cropHeight are not touched and keep what the block held before.
void SetExtractionDefaults(ExtractionParams* p)
{
    p->reservedByte1 = 8;
    p->reservedByte2 = 150;
    p->adaptiveBinarization = 1;
    p->equalizeForeground = 0;
    p->segmentThreshold = 16;
    p->extractionLevel = 3;
    p->cropMode = 0;
    p->binarizeRadiusSmall = 3;
    p->binarizeRadiusMedium = 5;
    p->binarizeRadiusLarge = 7;
    p->densityHigh = 130;
    p->densityLow = 115;
    p->pixelFlatLevelTwoScale = 23;
    p->blockFlatLevel = 17;
    p->pixelReliabilityLimit = 196;
    p->blockReliabilityLimit = 207;
    p->levelModeA = 2;
    p->smoothingCap = 30;
    p->smoothingFloor = 20;
    p->levelModeB = 0;
    p->levelModeC = 4;
    p->thinningPasses = 12;
    p->removeOpposedPairs = 1;
    p->keepSourceImage = 0;
    p->reserved3 = 0;
    p->exportMask = 0;
    p->maskRows = nullptr;
    p->minimumMinutiae = 1;
    p->workResolution = 500;
    p->outputResolution = 500;
    p->originX = 0;
    p->originY = 0;
    p->headerNibbleHigh = 0;
    p->headerNibbleLow = 0;
    p->headerByte6 = 81;
    p->headerByte7 = 88;
    p->templateVersion = 4;
    p->packedBlockMap = 1;
}

void ApplyExtractionLevel(ExtractionParams* p)
{
    p->extractionLevel = std::clamp(p->extractionLevel, -1, 3);
    switch (p->extractionLevel) {
    case 0:
        p->levelModeA = 0;
        p->levelModeB = 0;
        p->levelModeC = 0;
        break;
    case 1:
        p->levelModeA = 1;
        p->levelModeB = 0;
        p->levelModeC = 0;
        break;
    case 2:
        p->levelModeA = 2;
        p->levelModeB = 0;
        p->levelModeC = 0;
        break;
    case 3:
        p->levelModeA = 2;
        p->levelModeB = 0;
        p->levelModeC = 4;
        break;
    default:
        // Level -1 keeps the caller's modes but holds levelModeB + levelModeC to at most 7: modes
        // 5 and 4 become 5 and 2. levelModeA stays as given.
        p->levelModeB = std::clamp(p->levelModeB, 0, 7);
        if (p->levelModeC > 7 - p->levelModeB)
            p->levelModeC = 7 - p->levelModeB;
        break;
    }
}

uint8_t** Alloc2D(int rowBytes, int rows)
{
    if (rowBytes < 0 || rows < 0)
        return nullptr;
    // The row pointers and the rows share one block; the pointers come first.
    const size_t pointers = (static_cast<size_t>(rows) + 1) * sizeof(uint8_t*);
    const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(rows);
    auto* block = static_cast<uint8_t*>(calloc(1, pointers + bytes));
    if (!block)
        return nullptr;
    auto** rowPtrs = reinterpret_cast<uint8_t**>(block);
    uint8_t* data = block + pointers;
    for (int r = 0; r < rows; ++r)
        rowPtrs[r] = data + static_cast<size_t>(r) * rowBytes;
    // The extra slot counted in pointers ends the row table with null.
    rowPtrs[rows] = nullptr;
    return rowPtrs;
}

void Free2D(uint8_t** buffer)
{
    free(buffer);
}

void Copy2D(int rowBytes, int rows, uint8_t* const* source, uint8_t** destination)
{
    for (int r = 0; r < rows; ++r)
        memcpy(destination[r], source[r], rowBytes);
}

namespace {

// ArctanTable[dy][dx]: arctangent of dy / dx in whole degrees, [0][0] = 90.
struct ArctanTable {
    // Filled once so that VectorAngle needs no trigonometry per call; [1][2] holds 27, rounded
    // from 26.57.
    uint8_t degrees[50][50];
    ArctanTable()
    {
        for (int dy = 0; dy < 50; ++dy) {
            for (int dx = 0; dx < 50; ++dx) {
                if (dx == 0)
                    degrees[dy][dx] = 90;
                else
                    degrees[dy][dx] = static_cast<uint8_t>(
                        std::lround(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / std::numbers::pi));
            }
        }
    }
};

const ArctanTable& Arctan()
{
    static const ArctanTable table;
    return table;
}

} // namespace

// Both lengths are halved together until they index the table, which roughly keeps their ratio.
// From (0, 0) to (100, 30) they shrink to 25 and 7, the table gives 16, a is 16 and the result
// 164. Two equal points give 270.
int VectorAngle(int x0, int y0, int x1, int y1)
{
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    int ax = std::abs(dx);
    int ay = std::abs(dy);
    while (ax >= 50 || ay >= 50) {
        ax >>= 1;
        ay >>= 1;
    }
    const int g = Arctan().degrees[ay][ax];
    int a;
    if (dx > 0 && dy < 0)
        a = 360 - g;
    else if (dx <= 0 && dy > 0)
        a = 180 - g;
    else if (dx <= 0 && dy <= 0)
        a = 180 + g;
    else
        a = g;
    int result = 180 - a;
    if (result < 0)
        result += 360;
    return result;
}

// Equal limits cannot divide by zero, since one of the two tests then returns first. With limits
// 100 and 130 the value 120 gives 20 * 20 / 30 = 13.
int LinearRamp(int value, int low, int high)
{
    if (value >= high)
        return 20;
    if (value <= low)
        return 0;
    return 20 * (value - low) / (high - low);
}

// Cells without a usable direction (127) count as foreground too.
int CountForegroundBlocks(const MinutiaeSet* set)
{
    int n = 0;
    for (int r = 0; r < set->gridHeight && r < kBlockMapSize; ++r)
        for (int c = 0; c < set->gridWidth && c < kBlockMapSize; ++c)
            if (set->blockMap[r][c] != kBlockBackground)
                ++n;
    return n;
}
