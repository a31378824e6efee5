/*
 * Takes a grey fingerprint image to a finished minutiae set with block map, singular points and
 * quality figures. ExtractMinutiae drives the work: it crops the image, has
 * ExtractCandidatesTwoScale fill a candidate list, filters that list into the set, converts to the
 * output resolution, applies the size limit and then rates the result. The image rows are
 * overwritten on the way and end up as the masked binary image. The workspace supplies the
 * buffers, and several of them change their meaning between steps, so the order of the calls
 * matters.
 */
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

// Side of a block in pixels. The block map, the grid limits and the quality figures all rest on
// it.
constexpr int kBlock = 16;
// At 16 pixels a block, 1024 pixels make 64 blocks a side.
constexpr int kMaxImageSide = 1024;

// Rounds value x to / from to the nearest.
int Rescale(int value, int to, int from)
{
    // Adding half the divisor rounds non-negative values: 103 from 400 to 500 gives (51500 + 200)
    // / 400 = 129.
    return (value * to + from / 2) / from;
}

// The binarisation of the grey image I, with A as scratch.
void Binarize(const ExtractionParams* params, int w, int h, uint8_t** image, uint8_t** scratch,
              uint8_t* const* directions, ExtractionWorkspace& ws)
{
    if (params->adaptiveBinarization) {
        // Both binarisations threshold the same grey image: its means are
        // worked out once.
        uint8_t* means = ws.binarizationMeans.Get(3 * static_cast<size_t>(w) * h);
        // The means describe the image as it is now, so it must not change before the last
        // binarisation has used them. scratch is handed from call to call, which fixes their
        // order.
        BinarizationMeans(params, w, h, image, means, &ws);
        BinarizeTwoWindowsWithMeans(w, h, image, scratch, means);
        EdgeDensityMap(w, h, scratch, directions, kBlock, &ws);
        BoxMean(w, h, scratch, kBlock, &ws);
        BinarizeAdaptiveWithMeans(params, w, h, image, scratch, means);
    } else {
        BinarizeLocalMean(w, h, image, 5, &ws);
    }
}

} // namespace

int MinimumMinutiaeCount(int setting)
{
    // Any setting other than 0 and 1, negative ones included, asks for 15.
    return setting == 0 ? 10 : setting == 1 ? 12 : 15;
}

int ExtractCandidatesTwoScale(const ExtractionParams* params, int w, int h, uint8_t** rows, CandidateList* list,
                              ExtractionWorkspace* workspace)
{
    // The list is emptied before the size check, so an image without pixels still leaves a valid
    // empty list, together with the return value 255.
    list->count = 0;
    list->points.count = 0;
    list->edgeRatio = 0;
    list->gridWidth = 0;
    list->gridHeight = 0;
    memset(list->blockMap, 255, sizeof(list->blockMap));
    if (w <= 0 || h <= 0)
        return 255;

    const WorkspaceFor ws(workspace);
    uint8_t** source = nullptr;
    // The copy has to be made before the smoothing below changes rows. Without it source stays
    // null and RemoveFalseMinutiae skips its contrast test.
    if (params->keepSourceImage) {
        source = ws->source.Reset(w, h);
        Copy2D(w, h, rows, source);
    }
    // Two images of the workspace, each written whole before it is read:
    // a, the smoothed grey image, later the unreliability and binary
    // images; c, the coarse grey image, later the direction map.
    uint8_t** a = ws->meanImage.Reset(w, h);
    uint8_t** c = ws->directionImage.Reset(w, h);
    BoxMean3(w, h, rows, &*ws);
    Copy2D(w, h, rows, a);
    BoxMean(w, h, a, kBlock, &*ws);
    NormalizeContrast(w, h, rows, a, kBlock, &*ws);
    // c is blurred twice more and serves the block orientation alone; the finer a is kept for the
    // pixel orientation.
    Copy2D(w, h, a, c);
    BoxMean3(w, h, c, &*ws);
    BoxMean3(w, h, c, &*ws);

    // Block orientation at two scales on the rounded-up grid.
    const BlockGrid grid = BlockGridSize(w, h, kBlock);
    // The rounded-up grid covers the partial blocks at the right and bottom edges. With a width of
    // 100, pixel 99 lies in column 6, so the steering loop needs seven columns.
    const int across = grid.acrossUp, down = grid.downUp;
    const size_t cells = static_cast<size_t>(across) * down;
    // Four maps of the same size share one buffer. rawCopy needs no filling, as it is written
    // whole before it is read.
    uint8_t* raw = ws->blockMaps.Get(4 * cells);
    uint8_t* unreliability = raw + cells;
    uint8_t* corrected = unreliability + cells;
    uint8_t* rawCopy = corrected + cells;
    std::fill(raw, raw + cells, kNoOrientation);
    std::fill(unreliability, unreliability + cells, 255);
    std::fill(corrected, corrected + cells, kNoOrientation);
    EstimateBlockOrientationTwoScale(params, w, h, c, across, down, kBlock, raw, corrected, unreliability);
    // Taken before the unreliable blocks are masked, so the repair near singular blocks can still
    // use the directions found there.
    std::copy(raw, raw + cells, rawCopy);
    MaskUnreliableBlocks(params, across, down, raw, unreliability);
    SingularPointList singularBlocks;
    // Just whole blocks are searched, but the rows of raw are still across cells long, hence the
    // separate row length.
    FindSingularBlocks(grid.acrossDown, grid.downDown, across, raw, &singularBlocks);

    // Near singular blocks the corrected map gives way.
    for (int r = 0; r < down; ++r) {
        for (int col = 0; col < across; ++col) {
            // Starts so high that nothing changes when no singular block was found. A singular
            // block and its four direct neighbours (squared distance 0 or 1) lose their direction,
            // distances 2 to 5 take the unmasked raw one, and from 6 on the corrected one stays.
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
    uint8_t** m = c;
    // c gives up the coarse grey image here. Both calls below start from block directions spread
    // over the pixels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m[y][x] = corrected[static_cast<size_t>(y / kBlock) * across + x / kBlock];
    SmoothAlongRidges(w, h, a, m, &*ws);
    EstimatePixelOrientation(params, w, h, a, m, 12, params->pixelFlatLevelTwoScale, &*ws);

    const int gridW = std::min(kBlockMapSize, grid.acrossDown);
    const int gridH = std::min(kBlockMapSize, grid.downDown);
    list->gridWidth = static_cast<uint8_t>(gridW);
    list->gridHeight = static_cast<uint8_t>(gridH);
    // The map handed out is the masked raw one, not the corrected one that steers the smoothing.
    // Cells beyond the grid keep the 255 set at the start.
    for (int r = 0; r < gridH; ++r)
        memcpy(list->blockMap[r], raw + static_cast<size_t>(r) * across, gridW);

    LocateSingularPoints(w, h, m, &singularBlocks, &list->points);
    const int meanUnreliability = SegmentByReliability(params, w, h, m, a, &list->points, kBlock, &*ws);

    // rows is smoothed along the pixel directions now in m and then binarised in place, with a
    // given up as scratch.
    SmoothAlongRidges(w, h, rows, m, &*ws);
    Binarize(params, w, h, rows, a, m, *ws);

    // Smoothing a binary image brings back grey levels, so the image is binarised once more after
    // the optional passes.
    if (params->levelModeA + params->levelModeB + params->levelModeC != 0) {
        if (params->levelModeA)
            SmoothAlongRidgesIterated(params, w, h, rows, 12, &*ws);
        if (params->levelModeB + params->levelModeC) {
            // The two calls work together through a, so nothing else may use a between them.
            PlanAdaptiveSmoothing(params, w, h, rows, m, a, &list->points, 12, &*ws);
            SmoothAlongRidgesAdaptive(w, h, rows, m, a, &*ws);
        }
        if (params->adaptiveBinarization)
            BinarizeAdaptive(params, w, h, rows, a, &*ws);
        else
            BinarizeLocalMean(w, h, rows, 5, &*ws);
    }
    MajorityFilter(w, h, rows, &*ws);

    // Thinning goes on in a, which leaves rows as the full-width binary image for the caller.
    Copy2D(w, h, rows, a);
    MaskImage(w, h, rows, m);
    if (params->exportMask && params->maskRows)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                params->maskRows[y][x] = (m[y][x] & kBackgroundBit) ? 255 : 0;
    // Must be measured before ThinRidges, while a still holds ridges of full width. The value
    // later becomes templateQuality.
    list->edgeRatio = static_cast<uint8_t>(EdgePixelRatio(w, h, a, m, &*ws));

    ThinRidges(params, w, h, a, &*ws);
    MaskImage(w, h, a, m);
    // The repairs come before the detection, since a gap would otherwise show up as two line ends.
    // Detection then follows ridges for up to 20 steps and wants at least 15 at an ending and 10
    // on a branch.
    BridgeRidgeGaps(w, h, a, m, 15);
    CleanBifurcations(w, h, a, m, 10, 15);
    DetectMinutiae(w, h, a, m, list, 20, 15, 10, 10);
    RemoveFalseMinutiae(params, w, h, source, m, list, meanUnreliability);
    // CollectMinutiae does not look at the sign of the angle, so rejected entries have to be gone
    // by now.
    CompactCandidates(list);
    return meanUnreliability;
}

// Copies the usable candidates into the set. Those in a partial block at the edge or in a block
// without direction are left out, and so are those crowded by others. When the set is full the
// rest of the list is dropped, in list order.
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
            // Three candidates in a row at x = 10, 15 and 20 give the middle one two neighbours
            // and the outer ones one each, so just the middle one goes. Counting is finished
            // before anything is dropped, which keeps the result independent of the order.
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
        // The quality of a minutia is its orientation spread, so 0 stands for parallel flow.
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
        // The sign is tested first because division rounds towards zero: -5 / 16 is 0 and would
        // pass as block 0.
        return x >= 0 && y >= 0 && x / kBlock < set->gridWidth && y / kBlock < set->gridHeight;
    });
}

void ResampleBlockMap(int oldWidth, int oldHeight, const uint8_t* oldMap, int newWidth, int newHeight,
                      uint8_t* newMap)
{
    newWidth = std::clamp(newWidth, 0, kBlockMapSize);
    newHeight = std::clamp(newHeight, 0, kBlockMapSize);
    for (int r = 0; r < newHeight; ++r) {
        // Picks the nearest old row without averaging: from 40 rows to 32, new row 10 takes (16 +
        // 400) / 32 = 13. With a new size of 0 the loop does not run, so nothing is divided by
        // zero.
        const int sr = (newHeight / 2 + r * oldHeight) / newHeight;
        for (int c = 0; c < newWidth; ++c) {
            const int sc = (newWidth / 2 + c * oldWidth) / newWidth;
            newMap[r * kBlockMapSize + c] = oldMap[sr * kBlockMapSize + sc];
        }
    }
    // Cells outside the new grid are cleared, so none of the old map is left there.
    for (int r = 0; r < kBlockMapSize; ++r)
        for (int c = 0; c < kBlockMapSize; ++c)
            if (r >= newHeight || c >= newWidth)
                newMap[r * kBlockMapSize + c] = kBlockBackground;
}

void DeliverAtOutputResolution(ExtractionParams* params, MinutiaeSet* set, SingularPointBlock* points)
{
    const int in = params->workResolution;
    const int out = params->outputResolution;
    // A working resolution of 500 leaves the set, the points and the origin as they are.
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
    // Scaled the opposite way to the coordinates: from 400 to 500, a value of 50 becomes (20000 +
    // 250) / 500 = 40. The cap keeps the result within a byte.
    points->templateQuality = static_cast<uint8_t>(std::min(255, Rescale(points->templateQuality, in, out)));
    // The finger crop was measured in working pixels; what fitting the set to
    // a byte limit cuts later is already in delivered pixels.
    params->originX = Rescale(params->originX, out, in);
    params->originY = Rescale(params->originY, out, in);
}

// Returns 1 when the finished set has enough minutiae and 0 when it has too few or the cropped
// image is too large; in the latter case set and points are not written. The caller's width and
// height do not change, but rows is overwritten and the origin in params may be rescaled.
int ExtractMinutiae(ExtractionParams* params, int width, int height, uint8_t** rows, MinutiaeSet* set,
                    SingularPointBlock* points, int limit, ExtractionWorkspace* workspace)
{
    if (params->equalizeForeground)
        EqualizeForeground(params, rows, rows, width, height);
    CropToFinger(params, &width, &height, rows, 8);
    // Tested after the crop, so a larger image is accepted when the finger in it fits.
    if (width > kMaxImageSide || height > kMaxImageSide)
        return 0;

    const WorkspaceFor ws(workspace);
    // The list is allocated once and stays with the workspace for later calls.
    if (!ws->candidates)
        ws->candidates = std::make_unique<CandidateList>();
    CandidateList* list = ws->candidates.get();
    const int meanUnreliability = ExtractCandidatesTwoScale(params, width, height, rows, list, &*ws);
    CollectMinutiae(set, list, width, height);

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

    // Comes before the limit is applied, because that cut is made in delivered pixels.
    DeliverAtOutputResolution(params, set, points);

    if (limit != 0)
        CropMinutiaeSet(params, set, points, limit);
    // Rounding can push a minutia off the grid. From 400 to 500, 21 blocks become 26, while x =
    // 335 becomes 419, which lies in block 26, one past the last.
    DropOutsideMinutiae(set);

    // Image quality from the clean interior blocks, the minutiae in them and
    // the ridge flow's reliability.
    const int gw = set->gridWidth, gh = set->gridHeight;
    auto valid = [&](int r, int c) { return set->blockMap[r][c] != kBlockBackground; };
    // Near means a squared distance below 5 blocks: two blocks straight away still counts, two
    // along and one across does not. The points were rescaled together with the map, so both use
    // the same grid.
    auto nearPoint = [&](int r, int c) {
        for (int i = 0; i < points->pointCount; ++i) {
            const int dx = points->pointX[i] / kBlock - c;
            const int dy = points->pointY[i] / kBlock - r;
            if (dx * dx + dy * dy < 5)
                return true;
        }
        return false;
    };
    // Reads the four neighbours, so callers must keep r and c at least one block inside the grid.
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
        // The position tests come first so that clean is not called for a block on the rim.
        if (x >= kBlock && y >= kBlock && x / kBlock < gw - 1 && y / kBlock < gh - 1 && clean(y / kBlock, x / kBlock))
            ++cleanMinutiae;
    }
    const int blocks = CountForegroundBlocks(set);
    // Ramps of 20, 20 and 0 give (20 + 40 - 0 + 80) x 100 / 140 = 100. Unreliable ridge flow
    // weighs most and can make the sum negative.
    int quality = (LinearRamp(cleanBlocks, 70, 140) + 2 * LinearRamp(cleanMinutiae, 8, 18) -
                   4 * LinearRamp(meanUnreliability, 40, 80) + 80) *
                  100 / 140;
    // Scales the figure by the foreground area; a ramp of 20 leaves it unchanged, as 20 x 5 = 100.
    quality = quality * LinearRamp(blocks, 100, 300) * 5 / 100;
    // The clamp comes before the cast, since a negative value would wrap round to a high quality
    // in a byte.
    points->imageQuality = static_cast<uint8_t>(std::clamp(quality, 0, 100));

    return set->count >= MinimumMinutiaeCount(params->minimumMinutiae) ? 1 : 0;
}
