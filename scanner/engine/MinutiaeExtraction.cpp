#include "scanner/engine/MinutiaeExtraction.h"

#include "scanner/engine/ImagePreparation.h"
#include "scanner/engine/MinutiaeDetection.h"
#include "scanner/engine/Orientation.h"
#include "scanner/engine/RidgeSmoothing.h"
#include "scanner/engine/Skeleton.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kBlock = 16;
constexpr int kMaxImageSide = 1024;

// Rounds value x to / from to the nearest.
int Rescale(int value, int to, int from)
{
    return (value * to + from / 2) / from;
}

// The binarisation of the grey image I, with A as scratch.
void Binarize(const ExtractionParams* params, int w, int h, uint8_t** image, uint8_t** scratch,
              uint8_t* const* directions)
{
    if (params->adaptiveBinarization) {
        BinarizeTwoWindows(params, w, h, image, scratch);
        EdgeDensityMap(w, h, scratch, directions, kBlock);
        BoxMean(w, h, scratch, kBlock);
        BinarizeAdaptive(params, w, h, image, scratch);
    } else {
        BinarizeLocalMean(w, h, image, 5);
    }
}

} // namespace

int MinimumMinutiaeCount(int setting)
{
    return setting == 0 ? 10 : setting == 1 ? 12 : 15;
}

int ExtractCandidatesTwoScale(const ExtractionParams* params, int w, int h, uint8_t** rows, CandidateList* list)
{
    list->count = 0;
    list->points.count = 0;
    list->edgeRatio = 0;
    list->gridWidth = 0;
    list->gridHeight = 0;
    memset(list->blockMap, 255, sizeof(list->blockMap));
    if (w <= 0 || h <= 0)
        return 255;

    ImageRows source;
    if (params->keepSourceImage) {
        source.Reset(w, h);
        Copy2D(w, h, rows, source.Rows());
    }
    ImageRows a(w, h), c(w, h);
    BoxMean3(w, h, rows);
    Copy2D(w, h, rows, a.Rows());
    BoxMean(w, h, a.Rows(), kBlock);
    NormalizeContrast(w, h, rows, a.Rows(), kBlock);
    Copy2D(w, h, a.Rows(), c.Rows());
    BoxMean3(w, h, c.Rows());
    BoxMean3(w, h, c.Rows());

    // Block orientation at two scales on the rounded-up grid.
    const BlockGrid grid = BlockGridSize(w, h, kBlock);
    const int across = grid.acrossUp, down = grid.downUp;
    const size_t cells = static_cast<size_t>(across) * down;
    std::vector<uint8_t> raw(cells, kNoOrientation), unreliability(cells, 255), corrected(cells, kNoOrientation);
    EstimateBlockOrientationTwoScale(params, w, h, c.Rows(), across, down, kBlock, raw.data(), corrected.data(),
                                     unreliability.data());
    const std::vector<uint8_t> rawCopy = raw;
    MaskUnreliableBlocks(params, across, down, raw.data(), unreliability.data());
    SingularPointList singularBlocks;
    FindSingularBlocks(grid.acrossDown, grid.downDown, across, raw.data(), &singularBlocks);

    // Near singular blocks the corrected map gives way.
    for (int r = 0; r < down; ++r) {
        for (int col = 0; col < across; ++col) {
            int nearest = 1 << 30;
            for (int i = 0; i < singularBlocks.count; ++i) {
                const int dx = singularBlocks.x[i] - col, dy = singularBlocks.y[i] - r;
                nearest = std::min(nearest, dx * dx + dy * dy);
            }
            const size_t i = static_cast<size_t>(r) * across + col;
            if (nearest < 2)
                corrected[i] = kNoOrientation;
            else if (nearest < 6)
                corrected[i] = rawCopy[i];
        }
    }

    // Pixel orientation, steered by the corrected block map.
    ImageRows& m = c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m[y][x] = corrected[static_cast<size_t>(y / kBlock) * across + x / kBlock];
    SmoothAlongRidges(w, h, a.Rows(), m.Rows());
    EstimatePixelOrientation(params, w, h, a.Rows(), m.Rows(), 12, params->pixelFlatLevelTwoScale);

    const int gridW = std::min(kBlockMapSize, grid.acrossDown);
    const int gridH = std::min(kBlockMapSize, grid.downDown);
    list->gridWidth = static_cast<uint8_t>(gridW);
    list->gridHeight = static_cast<uint8_t>(gridH);
    for (int r = 0; r < gridH; ++r)
        memcpy(list->blockMap[r], raw.data() + static_cast<size_t>(r) * across, gridW);

    LocateSingularPoints(w, h, m.Rows(), &singularBlocks, &list->points);
    const int meanUnreliability = SegmentByReliability(params, w, h, m.Rows(), a.Rows(), &list->points, kBlock);

    SmoothAlongRidges(w, h, rows, m.Rows());
    Binarize(params, w, h, rows, a.Rows(), m.Rows());

    if (params->levelModeA + params->levelModeB + params->levelModeC != 0) {
        if (params->levelModeA)
            SmoothAlongRidgesIterated(params, w, h, rows, 12);
        if (params->levelModeB + params->levelModeC) {
            PlanAdaptiveSmoothing(params, w, h, rows, m.Rows(), a.Rows(), &list->points, 12);
            SmoothAlongRidgesAdaptive(w, h, rows, m.Rows(), a.Rows());
        }
        if (params->adaptiveBinarization)
            BinarizeAdaptive(params, w, h, rows, a.Rows());
        else
            BinarizeLocalMean(w, h, rows, 5);
    }
    MajorityFilter(w, h, rows);

    Copy2D(w, h, rows, a.Rows());
    MaskImage(w, h, rows, m.Rows());
    if (params->exportMask && params->maskRows)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                params->maskRows[y][x] = (m[y][x] & kBackgroundBit) ? 255 : 0;
    list->edgeRatio = static_cast<uint8_t>(EdgePixelRatio(w, h, a.Rows(), m.Rows()));

    ThinRidges(params, w, h, a.Rows());
    MaskImage(w, h, a.Rows(), m.Rows());
    BridgeRidgeGaps(w, h, a.Rows(), m.Rows(), 15);
    CleanBifurcations(w, h, a.Rows(), m.Rows(), 10, 15);
    DetectMinutiae(w, h, a.Rows(), m.Rows(), list, 20, 15, 10, 10);
    RemoveFalseMinutiae(params, w, h, params->keepSourceImage ? source.Rows() : nullptr, m.Rows(), list,
                        meanUnreliability);
    CompactCandidates(list);
    return meanUnreliability;
}

void CollectMinutiae(MinutiaeSet* set, const CandidateList* list, int width, int height)
{
    const int n = std::min(list->count, kMaxCandidates);
    std::vector<int> usable;
    usable.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int x = list->x[i], y = list->y[i];
        if (x < 0 || y < 0 || x >= width || y >= height || x / kBlock >= list->gridWidth ||
            y / kBlock >= list->gridHeight)
            continue;
        if ((list->blockMap[y / kBlock][x / kBlock] & kOrientationBits) == kNoOrientation)
            continue;
        usable.push_back(i);
    }
    std::vector<int> neighbours(usable.size(), 0);
    for (size_t p = 0; p < usable.size(); ++p) {
        for (size_t q = p + 1; q < usable.size(); ++q) {
            const int dx = list->x[usable[p]] - list->x[usable[q]];
            const int dy = list->y[usable[p]] - list->y[usable[q]];
            if (dx * dx + dy * dy < 7 * 7) {
                ++neighbours[p];
                ++neighbours[q];
            }
        }
    }
    int kept = 0;
    for (size_t p = 0; p < usable.size() && kept < set->capacity; ++p) {
        if (neighbours[p] >= 2)
            continue;
        const int i = usable[p];
        set->x[kept] = list->x[i];
        set->y[kept] = list->y[i];
        set->angle[kept] = list->angle[i];
        set->quality[kept] = list->spread[i];
        set->type[kept] = list->type[i];
        ++kept;
    }
    set->count = kept;
}

void DropOutsideMinutiae(MinutiaeSet* set)
{
    KeepMinutiae(set, [set](int i) {
        const int x = set->x[i], y = set->y[i];
        return x >= 0 && y >= 0 && x / kBlock < set->gridWidth && y / kBlock < set->gridHeight;
    });
}

void ResampleBlockMap(int oldWidth, int oldHeight, const uint8_t* oldMap, int newWidth, int newHeight,
                      uint8_t* newMap)
{
    newWidth = std::clamp(newWidth, 0, kBlockMapSize);
    newHeight = std::clamp(newHeight, 0, kBlockMapSize);
    for (int r = 0; r < newHeight; ++r) {
        const int sr = (newHeight / 2 + r * oldHeight) / newHeight;
        for (int c = 0; c < newWidth; ++c) {
            const int sc = (newWidth / 2 + c * oldWidth) / newWidth;
            newMap[r * kBlockMapSize + c] = oldMap[sr * kBlockMapSize + sc];
        }
    }
    for (int r = 0; r < kBlockMapSize; ++r)
        for (int c = 0; c < kBlockMapSize; ++c)
            if (r >= newHeight || c >= newWidth)
                newMap[r * kBlockMapSize + c] = kBlockBackground;
}

void DeliverAtOutputResolution(ExtractionParams* params, MinutiaeSet* set, SingularPointBlock* points)
{
    const int in = params->workResolution;
    const int out = params->outputResolution;
    if (in == 500 || in <= 0 || out <= 0)
        return;
    for (int i = 0; i < set->count; ++i) {
        set->x[i] = static_cast<int16_t>(Rescale(set->x[i], out, in));
        set->y[i] = static_cast<int16_t>(Rescale(set->y[i], out, in));
    }
    const int oldW = set->gridWidth, oldH = set->gridHeight;
    const int newW = std::min(kBlockMapSize, Rescale(oldW, out, in));
    const int newH = std::min(kBlockMapSize, Rescale(oldH, out, in));
    ResampleBlockMap(oldW, oldH, &set->blockMap[0][0], newW, newH, &set->blockMap[0][0]);
    set->gridWidth = static_cast<uint8_t>(newW);
    set->gridHeight = static_cast<uint8_t>(newH);
    const int pointCount = std::clamp(points->pointCount, 0, kMaxSingularPoints);
    for (int i = 0; i < pointCount; ++i) {
        points->pointX[i] = static_cast<int16_t>(Rescale(points->pointX[i], out, in));
        points->pointY[i] = static_cast<int16_t>(Rescale(points->pointY[i], out, in));
    }
    points->templateQuality = static_cast<uint8_t>(std::min(255, Rescale(points->templateQuality, in, out)));
    // The finger crop was measured in working pixels; what fitting the set to
    // a byte limit cuts later is already in delivered pixels.
    params->originX = Rescale(params->originX, out, in);
    params->originY = Rescale(params->originY, out, in);
}

int ExtractMinutiae(ExtractionParams* params, int width, int height, uint8_t** rows, MinutiaeSet* set,
                    SingularPointBlock* points, int limit)
{
    if (params->equalizeForeground)
        EqualizeForeground(params, rows, rows, width, height);
    CropToFinger(params, &width, &height, rows, 8);
    if (width > kMaxImageSide || height > kMaxImageSide)
        return 0;

    auto list = std::make_unique<CandidateList>();
    const int meanUnreliability = ExtractCandidatesTwoScale(params, width, height, rows, list.get());
    CollectMinutiae(set, list.get(), width, height);

    set->gridWidth = list->gridWidth;
    set->gridHeight = list->gridHeight;
    memcpy(set->blockMap, list->blockMap, sizeof(set->blockMap));
    const int pointCount = std::min(list->points.count, kMaxSingularPoints);
    points->pointCount = pointCount;
    for (int i = 0; i < pointCount; ++i) {
        points->pointX[i] = list->points.x[i];
        points->pointY[i] = list->points.y[i];
        points->pointDirection[i] = list->points.direction[i];
        points->pointKind[i] = list->points.kind[i];
    }
    points->templateQuality = list->edgeRatio;

    DeliverAtOutputResolution(params, set, points);

    if (limit != 0)
        CropMinutiaeSet(params, set, points, limit);
    DropOutsideMinutiae(set);

    // Image quality from the clean interior blocks, the minutiae in them and
    // the ridge flow's reliability.
    const int gw = set->gridWidth, gh = set->gridHeight;
    auto valid = [&](int r, int c) { return set->blockMap[r][c] != kBlockBackground; };
    auto nearPoint = [&](int r, int c) {
        for (int i = 0; i < points->pointCount; ++i) {
            const int dx = points->pointX[i] / kBlock - c;
            const int dy = points->pointY[i] / kBlock - r;
            if (dx * dx + dy * dy < 5)
                return true;
        }
        return false;
    };
    auto clean = [&](int r, int c) {
        return valid(r, c) && valid(r - 1, c) && valid(r + 1, c) && valid(r, c - 1) && valid(r, c + 1) &&
               !nearPoint(r, c);
    };
    int cleanBlocks = 0;
    for (int r = 1; r < gh - 1; ++r)
        for (int c = 1; c < gw - 1; ++c)
            cleanBlocks += clean(r, c);
    int cleanMinutiae = 0;
    for (int i = 0; i < set->count; ++i) {
        const int x = set->x[i], y = set->y[i];
        if (x >= kBlock && y >= kBlock && x / kBlock < gw - 1 && y / kBlock < gh - 1 && clean(y / kBlock, x / kBlock))
            ++cleanMinutiae;
    }
    const int blocks = CountForegroundBlocks(set);
    int quality = (LinearRamp(cleanBlocks, 70, 140) + 2 * LinearRamp(cleanMinutiae, 8, 18) -
                   4 * LinearRamp(meanUnreliability, 40, 80) + 80) *
                  100 / 140;
    quality = quality * LinearRamp(blocks, 100, 300) * 5 / 100;
    points->imageQuality = static_cast<uint8_t>(std::clamp(quality, 0, 100));

    return set->count >= MinimumMinutiaeCount(params->minimumMinutiae) ? 1 : 0;
}
