/*
 * Reduces the ridges of a binary image (0 ridge, 255 background) to thin lines and repairs the
 * result in place. ThinRidges peels pixels off pass by pass, choosing them by the 8-bit code of
 * their neighbourhood. BridgeRidgeGaps and CleanBifurcations work on thin lines, where a crossing
 * number of 1 marks a line end and 3 a fork. Both follow ridges by erasing pixels as they step, so
 * a walk cannot turn back, and the recorded pixels are what restores the image afterwards. The
 * neighbourhood helpers do no bounds checks, so the pixels given to them must lie off the frame.
 */
#include "scanner/engine/Skeleton.h"

#include "scanner/engine/Orientation.h"
#include "scanner/engine/VectorInstructions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef OSTREL_ENGINE_AVX2
#include <immintrin.h>
#endif

namespace {

// Neighbourhood codes at which a ridge pixel may go: bit i is set when neighbour i is ridge,
// counted clockwise from the pixel above. Code 7 (above, above right, right) is deletable because
// those three stay joined without the pixel. Code 0, the codes with a single bit and 255 are not
// listed, so isolated pixels, line ends and solid interiors stay.
struct ThinningCodes {
    uint8_t deletes[256] = {};
    ThinningCodes()
    {
        static constexpr int kCodes[] = {7,   14,  15,  28,  30,  31,  56,  60,  62,  63,  67,  88,
                                         97,  99,  112, 120, 124, 126, 131, 135, 143, 159, 191, 193,
                                         195, 208, 216, 224, 225, 227, 240, 248, 252, 254};
        for (int c : kCodes)
            deletes[c] = 1;
    }
};

// The thinning table as a 256-bit map: bit c % 8 of byte c / 8 for code c.
struct ThinningMap {
    // The vector code loads both 16-byte halves with aligned loads, which fault on an unaligned
    // address.
    alignas(32) uint8_t bits[32] = {};
    ThinningMap()
    {
        // Code 193, for example, lands in byte 24 (193 >> 3) at bit 1 (193 & 7).
        for (int c = 0; c < 256; ++c)
            bits[c >> 3] |= static_cast<uint8_t>(ThinningTableEntry(c) << (c & 7));
    }
};

// The columns from .. to (off the frame) of row y whose ridge pixel
// thinning deletes, in order; returns their count.
int DeletableColumns(uint8_t* const* image, int width, int y, int from, int to, int16_t* columns)
{
    // Neighbours are reached by offsets from the current row, which holds only if the image rows
    // lie exactly width bytes apart in one block.
    int offsets[8];
    for (int i = 0; i < 8; ++i)
        offsets[i] = kNeighbourDy[i] * width + kNeighbourDx[i];
    const uint8_t* row = image[y];
    int count = 0;
    for (int x = from; x <= to; ++x) {
        // Only ridge pixels are judged. The image is left untouched here; the caller erases the
        // returned columns later.
        if (row[x] != 0)
            continue;
        int code = 0;
        for (int i = 0; i < 8; ++i)
            code |= (row[x + offsets[i]] == 0) << i;
        if (ThinningTableEntry(code))
            columns[count++] = static_cast<int16_t>(x);
    }
    return count;
}

#ifdef OSTREL_ENGINE_AVX2

// 0xFF in the bytes that are ridge (zero), 0 elsewhere.
OSTREL_AVX2 inline __m256i RidgeBytes(const uint8_t* p)
{
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_setzero_si256());
}

// Neighbour i's bit of the code where it is a ridge pixel.
OSTREL_AVX2 inline __m256i NeighbourBit(const uint8_t* p, int i)
{
    return _mm256_and_si256(RidgeBytes(p), _mm256_set1_epi8(static_cast<char>(1 << i)));
}

// Thirty-two pixels at a time: the neighbour codes from eight comparisons,
// the table as a 256-bit map looked up by byte shuffles.
OSTREL_AVX2 int DeletableColumnsAvx2(uint8_t* const* image, int width, int y, int from, int to, int16_t* columns)
{
    static const ThinningMap map;
    // A byte shuffle looks up 16 entries within a 128-bit lane, so the 32-byte map is split into
    // two halves, each copied to both lanes.
    const __m256i low = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(map.bits)));
    const __m256i high = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(map.bits + 16)));
    const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, static_cast<char>(128), 0, 0, 0, 0, 0, 0, 0, 0, 1,
                                          2, 4, 8, 16, 32, 64, static_cast<char>(128), 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i zero = _mm256_setzero_si256();
    const uint8_t* up = image[y - 1];
    const uint8_t* row = image[y];
    const uint8_t* dn = image[y + 1];
    int count = 0;
    int x = from;
    // Neighbour reads of x - 1 .. x + 32 stay inside the rows.
    for (; x + 32 <= to + 1 && x + 33 <= width; x += 32) {
        const __m256i centre = RidgeBytes(row + x);
        // A block without ridge pixels has nothing to delete.
        if (_mm256_testz_si256(centre, centre))
            continue;
        // The bit numbers must follow the neighbour order of the portable version, or the two
        // would look up different table entries for the same pixel.
        __m256i code = NeighbourBit(up + x, 0);
        code = _mm256_or_si256(code, NeighbourBit(up + x + 1, 1));
        code = _mm256_or_si256(code, NeighbourBit(row + x + 1, 2));
        code = _mm256_or_si256(code, NeighbourBit(dn + x + 1, 3));
        code = _mm256_or_si256(code, NeighbourBit(dn + x, 4));
        code = _mm256_or_si256(code, NeighbourBit(dn + x - 1, 5));
        code = _mm256_or_si256(code, NeighbourBit(row + x - 1, 6));
        code = _mm256_or_si256(code, NeighbourBit(up + x - 1, 7));
        // The shift works on 16-bit units and drags bits of the upper byte into the lower one; the
        // mask 0x1F drops them and leaves the map byte index 0..31.
        const __m256i index = _mm256_and_si256(_mm256_srli_epi16(code, 3), _mm256_set1_epi8(0x1F));
        const __m256i upper = _mm256_cmpeq_epi8(_mm256_and_si256(index, _mm256_set1_epi8(0x10)), _mm256_set1_epi8(0x10));
        // With bit 7 of the index clear, the shuffle uses only its low four bits, so both halves
        // are looked up and bit 4 selects the valid result. Index 24 takes entry 8 of the high
        // half.
        const __m256i entry = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, index), _mm256_shuffle_epi8(high, index), upper);
        const __m256i mask = _mm256_shuffle_epi8(bits, _mm256_and_si256(code, _mm256_set1_epi8(7)));
        const __m256i kept = _mm256_cmpeq_epi8(_mm256_and_si256(entry, mask), zero);
        // Deleted means that the map bit is set and the pixel itself is ridge; without the second
        // condition background pixels would be reported too.
        uint32_t deleted = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(kept, centre)));
        // Taking the lowest set bit first keeps the columns ascending, which ThinRidges needs to
        // read the first and last deletion from the ends of the list.
        while (deleted) {
            columns[count++] = static_cast<int16_t>(x + __builtin_ctz(deleted));
            deleted &= deleted - 1;
        }
    }
    // The remaining columns are judged singly and appended. With width 64 and columns 1..62, one
    // block covers 1..32 and this call covers 33..62.
    if (x <= to)
        count += DeletableColumns(image, width, y, x, to, columns + count);
    return count;
}

#endif

// Positions outside the image count as on the frame too.
bool OnFrame(int width, int height, int x, int y)
{
    return x <= 0 || y <= 0 || x >= width - 1 || y >= height - 1;
}

// First ridge neighbour of (x, y) in the trace's move order.
bool NextRidgePixel(uint8_t* const* image, int x, int y, int& nx, int& ny)
{
    // nx and ny keep their old values when no neighbour is ridge, so callers must check the result
    // before using them.
    for (int i = 0; i < 8; ++i) {
        if (image[y + kMoveDy[i]][x + kMoveDx[i]] == 0) {
            nx = x + kMoveDx[i];
            ny = y + kMoveDy[i];
            return true;
        }
    }
    return false;
}

} // namespace

// Difference of two directions in degrees, folded to 0..180: 350 and 10 differ by 340, which
// becomes 20.
int AngleDifference(int a, int b)
{
    int d = std::abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
}

// Takes the row before the column, unlike CountRidgeNeighbours.
int NeighbourCode(uint8_t* const* image, int row, int column)
{
    int code = 0;
    for (int i = 0; i < 8; ++i)
        if (image[row + kNeighbourDy[i]][column + kNeighbourDx[i]] == 0)
            code |= 1 << i;
    return code;
}

// Takes the column before the row, and counts any value other than 255 as ridge, where the other
// helpers test for 0. On a strictly 0/255 image the two tests agree.
int CountRidgeNeighbours(uint8_t* const* image, int column, int row)
{
    int n = 0;
    for (int i = 0; i < 8; ++i)
        n += image[row + kNeighbourDy[i]][column + kNeighbourDx[i]] != 255;
    return n;
}

int ThinningTableEntry(int code)
{
    static const ThinningCodes table;
    return table.deletes[code & 0xFF];
}

int IsLineBlocked(int x0, int y0, int x1, int y1, uint8_t* const* image)
{
    int blocked = 0;
    bool start = true;
    WalkDigitalLine(x0, y0, x1, y1, [&](int x, int y) {
        // The first pixel visited is passed over untested, so a line may start on a ridge pixel
        // without being blocked by it.
        if (start) {
            start = false;
            return true;
        }
        if (image[y][x] == 0) {
            blocked = 1;
            return false;
        }
        return true;
    });
    return blocked;
}

void DrawRidgeLine(int x0, int y0, int x1, int y1, uint8_t** image)
{
    WalkDigitalLine(x0, y0, x1, y1, [&](int x, int y) {
        image[y][x] = 0;
        return true;
    });
    // Set separately, so the end pixel is drawn whether or not the walk visits it.
    image[y1][x1] = 0;
}

// Walks from a line end, erasing as it goes. Because the pixels behind are gone, an ordinary line
// pixel looks like an end when it is reached, so the crossing number stays 1 until a fork, the
// final pixel or the frame. An isolated straight line of 5 pixels gives 4 steps, with lastX, lastY
// on the fifth. That stopping pixel is neither erased nor recorded, and the image stays changed
// until RestoreTrace is called.
void TraceRidge(int width, int height, uint8_t** image, int x, int y, int maxSteps, RidgeTrace* trace)
{
    trace->steps = 0;
    maxSteps = std::min(maxSteps, RidgeTrace::kMaxSteps);
    while (trace->steps < maxSteps) {
        if (OnFrame(width, height, x, y) || CrossingNumber(image, y, x) != 1)
            break;
        int nx, ny;
        image[y][x] = 255;
        trace->x[trace->steps] = static_cast<int16_t>(x);
        trace->y[trace->steps] = static_cast<int16_t>(y);
        // Without a next pixel the current one is put back and not counted, so steps still equals
        // the number of erased pixels.
        if (!NextRidgePixel(image, x, y, nx, ny)) {
            image[y][x] = 0;
            break;
        }
        ++trace->steps;
        x = nx;
        y = ny;
    }
    trace->lastX = x;
    trace->lastY = y;
}

// Needed after a trace that is only a measurement; the trace's end position stays usable
// afterwards.
void RestoreTrace(uint8_t** image, const RidgeTrace& trace)
{
    for (int i = 0; i < trace.steps; ++i)
        image[trace.y[i]][trace.x[i]] = 0;
}

void ThinRidges(const ExtractionParams* params, int width, int height, uint8_t** image, ExtractionWorkspace* workspace)
{
    if (width < 3 || height < 3)
        return;
    const WorkspaceFor ws(workspace);
    // Each pass judges every ridge pixel of the rows still active on the
    // image as the pass began; a row where a pass deletes nothing takes no
    // part in later passes. A pixel whose 3 x 3 neighbourhood did not change
    // in the last pass is judged as it was then (not deleted, as it is still
    // ridge), so after the first pass only the columns round the last
    // pass's deletions are looked at. A row's deletions are made once the
    // rows that read it have been judged.
    const size_t h = static_cast<size_t>(height);
    // Per row: active, and the first and last column the last pass deleted
    // (first > last when none).
    int32_t* spans = ws->thinningSpans.Get(4 * h);
    // The last pair describes the finished pass and the now pair the running one; they are swapped
    // after each pass that deleted something. The last pair is unset during the first pass, which
    // does not read it.
    int32_t* lastFirst = spans;
    int32_t* lastLast = spans + h;
    int32_t* nowFirst = spans + 2 * h;
    int32_t* nowLast = spans + 3 * h;
    uint8_t* active = ws->thinningRows.Get(h);
    std::fill(active, active + h, 1);
    // The columns deleted in the row judged before and in the current one.
    int16_t* deletions = ws->thinningDeletions.Get(2 * static_cast<size_t>(width));
    int16_t* previous = deletions;
    int16_t* current = deletions + width;
    int previousCount = 0, previousRow = 0;
    for (int pass = 0; pass < params->thinningPasses; ++pass) {
        bool deleted = false;
        for (int y = 0; y < height; ++y) {
            // An empty span is width..-1, so it never narrows or widens the minimum and maximum
            // taken over three rows.
            nowFirst[y] = width;
            nowLast[y] = -1;
        }
        for (int y = 1; y < height - 1; ++y) {
            if (!active[y])
                continue;
            int from = 1, to = width - 2;
            if (pass > 0) {
                // A deletion can change the code of pixels one row and one column away, hence
                // three rows and a margin of one. Deletions at 10..20, 15..30 and 40..41 in the
                // three rows give columns 9..42. Three empty spans give from > to, and the row is
                // retired.
                from = std::min({lastFirst[y - 1], lastFirst[y], lastFirst[y + 1]}) - 1;
                to = std::max({lastLast[y - 1], lastLast[y], lastLast[y + 1]}) + 1;
                from = std::max(from, 1);
                to = std::min(to, width - 2);
            }
            const int count =
                from > to ? 0 : OSTREL_VECTOR_OR_PORTABLE(DeletableColumns, image, width, y, from, to, current);
            // The row above is erased only now, after the current row has been judged. Erasing it
            // earlier would let one pass see its own deletions and could eat through a thin line.
            // If inactive rows lie between, the erasure merely comes later, and no row judged
            // meanwhile reads it.
            for (int i = 0; i < previousCount; ++i)
                image[previousRow][previous[i]] = 255;
            previousCount = count;
            previousRow = y;
            // From here on previous holds the columns of the current row, which is why the span
            // below is taken from it.
            std::swap(previous, current);
            if (count == 0) {
                active[y] = 0;
                continue;
            }
            nowFirst[y] = previous[0];
            nowLast[y] = previous[count - 1];
            deleted = true;
        }
        // The last judged row has no successor to trigger its erasure.
        for (int i = 0; i < previousCount; ++i)
            image[previousRow][previous[i]] = 255;
        previousCount = 0;
        if (!deleted)
            break;
        std::swap(lastFirst, nowFirst);
        std::swap(lastLast, nowLast);
    }
}

// Joins a line end to another one lying straight ahead of it. The scan works in place, so a bridge
// drawn for one end is seen by the ends that follow. The first match in row order is taken, not
// the nearest.
void BridgeRidgeGaps(int width, int height, uint8_t** image, uint8_t* const* mask, int window)
{
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            if ((mask[y][x] & kBackgroundBit) || image[y][x] != 0 || CrossingNumber(image, y, x) != 1)
                continue;
            RidgeTrace first;
            TraceRidge(width, height, image, x, y, 10, &first);
            // Ridges this short give no reliable direction. An isolated line of 4 pixels makes
            // only 3 steps and is passed over.
            if (first.steps <= 3) {
                RestoreTrace(image, first);
                continue;
            }
            // Points from the end back into its own ridge. The traced pixels stay erased during
            // the search, so they can neither block the line nor serve as candidates.
            const int e = VectorAngle(x, y, first.lastX, first.lastY);
            bool found = false;
            int fx = 0, fy = 0;
            for (int yy = std::max(y - window, 1); yy <= std::min(y + window, height - 2) && !found; ++yy) {
                for (int xx = std::max(x - window, 1); xx <= std::min(x + window, width - 2); ++xx) {
                    if (image[yy][xx] != 0 || CrossingNumber(image, yy, xx) != 1)
                        continue;
                    if (IsLineBlocked(x, y, xx, yy, image))
                        continue;
                    const int b = VectorAngle(x, y, xx, yy);
                    // The candidate must lie opposite to the ridge, within about 15 degrees: with
                    // e = 180, a candidate at 10 differs by 170 and passes, one at 20 differs by
                    // 160 and fails. This also rejects the end left where the first trace stopped.
                    if (AngleDifference(b, e) <= 164)
                        continue;
                    RidgeTrace second;
                    TraceRidge(width, height, image, xx, yy, 10, &second);
                    // Restored at once, before any test, so that the early exits leave the
                    // candidate's ridge intact.
                    RestoreTrace(image, second);
                    if (second.steps <= 3)
                        continue;
                    const int other = VectorAngle(xx, yy, second.lastX, second.lastY);
                    // The second ridge must run on away from the gap. With b = 10 the way back is
                    // 190, so a ridge leaving at 15 differs by 175 and is accepted.
                    if (AngleDifference(other, (b + 180) % 360) > 164) {
                        found = true;
                        fx = xx;
                        fy = yy;
                        break;
                    }
                }
            }
            RestoreTrace(image, first);
            if (found)
                DrawRidgeLine(x, y, fx, fy, image);
        }
    }
}

// Follows the three branches of the fork at (x, y) one after another. Pixels of earlier branches
// are already erased, so each walk finds a different way out. State 0 means that the ridge ran out
// or neared the frame, 1 that the pixel limit was reached, 2 that another fork or an earlier
// branch was met, and -1 any other crossing number. With restore false the caller must put the
// recorded pixels back.
void TraceBifurcationBranches(uint8_t** image, int width, int height, int x, int y, BifurcationBranches* record,
                              bool restore)
{
    constexpr int kMax = BifurcationBranches::kMaxPixels;
    auto inArea = [&](int px, int py) { return px >= 2 && py >= 2 && px <= width - 3 && py <= height - 3; };
    auto recordedLate = [&](int upTo, int px, int py) {
        for (int b = 0; b < upTo; ++b) {
            const auto& br = record->branch[b];
            // The first two entries are the fork and the pixel next to it, where branches
            // naturally crowd together, so only later pixels count as a meeting.
            for (int i = 2; i < br.count; ++i)
                if (br.x[i] == px && br.y[i] == py)
                    return true;
        }
        return false;
    };
    // True when two side neighbours at right angles are both ridge, so that branches touch each
    // other beside the fork.
    const bool corner = (image[y - 1][x] == 0 && image[y][x + 1] == 0) ||
                        (image[y][x + 1] == 0 && image[y + 1][x] == 0) ||
                        (image[y + 1][x] == 0 && image[y][x - 1] == 0) ||
                        (image[y][x - 1] == 0 && image[y - 1][x] == 0);

    for (int b = 0; b < 3; ++b) {
        auto& br = record->branch[b];
        br.count = 1;
        br.x[0] = static_cast<int16_t>(x);
        br.y[0] = static_cast<int16_t>(y);
        br.state = 0;
        if (CrossingNumber(image, y, x) != 0) {
            int cx = x, cy = y;
            // Neighbours of the fork blanked for the second step only.
            int heldX[2] = {0, 0}, heldY[2] = {0, 0};
            uint8_t heldValue[2] = {0, 0};
            int held = 0;
            auto release = [&] {
                for (int i = 0; i < held; ++i)
                    image[heldY[i]][heldX[i]] = heldValue[i];
                held = 0;
            };
            for (int step = 1;; ++step) {
                // The pixel is blanked only on leaving it. A branch that stops at a meeting point
                // therefore leaves that pixel ridge, and a later branch can still reach it.
                image[cy][cx] = 255;
                int nx, ny;
                if (!NextRidgePixel(image, cx, cy, nx, ny))
                    break;
                // After a step straight up, the pixels left and right of the fork are diagonal
                // neighbours of the new position. Unless hidden, the second step could slip into
                // another branch.
                if (step == 1 && corner && (nx == x || ny == y)) {
                    // A straight first step: the fork's neighbours across it
                    // stay out of the second step.
                    const bool vertical = nx == x;
                    const int ox[2] = {vertical ? x - 1 : x, vertical ? x + 1 : x};
                    const int oy[2] = {vertical ? y : y - 1, vertical ? y : y + 1};
                    for (int i = 0; i < 2; ++i) {
                        heldX[held] = ox[i];
                        heldY[held] = oy[i];
                        heldValue[held] = image[oy[i]][ox[i]];
                        image[oy[i]][ox[i]] = 255;
                        ++held;
                    }
                }
                if (!inArea(nx, ny))
                    break;
                cx = nx;
                cy = ny;
                br.x[br.count] = static_cast<int16_t>(cx);
                br.y[br.count] = static_cast<int16_t>(cy);
                ++br.count;
                if (step == 2)
                    release();
                if (recordedLate(b, cx, cy)) {
                    br.state = 2;
                    break;
                }
                // After one step the starts of the other branches are still adjacent and would
                // distort the crossing number.
                if (step >= 2) {
                    const int cn = CrossingNumber(image, cy, cx);
                    if (cn != 1) {
                        br.state = cn == 0 ? 0 : cn == 2 ? 2 : -1;
                        break;
                    }
                }
                if (br.count == kMax) {
                    br.state = 1;
                    break;
                }
            }
            // Also covers walks that ended before the second step, which would otherwise leave the
            // held neighbours blank.
            release();
        }
        br.direction = VectorAngle(x, y, br.x[br.count - 1], br.y[br.count - 1]);
    }
    record->d01 = AngleDifference(record->branch[0].direction, record->branch[1].direction);
    record->d12 = AngleDifference(record->branch[1].direction, record->branch[2].direction);
    record->d02 = AngleDifference(record->branch[0].direction, record->branch[2].direction);
    if (restore)
        for (const auto& br : record->branch)
            for (int i = 0; i < br.count; ++i)
                image[br.y[i]][br.x[i]] = 0;
}

// Classifies by the largest angle and the two others. Directions 0, 90, 180 give 180, 90, 90 and
// class 1; directions 0, 150, 255 give 150, 105, 105 and class 2. The narrower class is tested
// first because its angles can satisfy the second test as well.
int ClassifyBranchAngles(const BifurcationBranches& record)
{
    const int d[3] = {record.d01, record.d12, record.d02};
    int largest = 0;
    for (int i = 1; i < 3; ++i)
        if (d[i] > d[largest])
            largest = i;
    const int a = d[(largest + 1) % 3];
    const int b = d[(largest + 2) % 3];
    if (d[largest] > 165 && a >= 76 && a <= 104 && b >= 76 && b <= 104)
        return 1;
    if (d[largest] > 140 && a >= 46 && a <= 139 && b >= 46 && b <= 139)
        return 2;
    return -1;
}

namespace {

using Branch = BifurcationBranches::Branch;

// Writes entries from up to but not including to, cut off at the branch length; a negative to
// means the whole branch.
void SetPixels(uint8_t** image, const Branch& br, uint8_t value, int from = 0, int to = -1)
{
    if (to < 0)
        to = br.count;
    for (int i = from; i < std::min(to, br.count); ++i)
        image[br.y[i]][br.x[i]] = value;
}

bool SameLast(const Branch& a, const Branch& b)
{
    return a.x[a.count - 1] == b.x[b.count - 1] && a.y[a.count - 1] == b.y[b.count - 1];
}

} // namespace

// Repairs at most one loop, triangle or bridge at a fork, then returns, because the recorded
// branches no longer match the changed image. Unless a branch reached another fork or branch, the
// image is restored as it was.
void CleanBifurcation(uint8_t** image, int width, int height, int x, int y, int shortLength, int bridgeLength)
{
    BifurcationBranches t1;
    TraceBifurcationBranches(image, width, height, x, y, &t1, false);
    auto restoreAll = [&] {
        for (const auto& br : t1.branch)
            SetPixels(image, br, 0);
    };
    bool forked = false;
    for (const auto& br : t1.branch)
        forked = forked || br.state == 2;
    if (!forked) {
        restoreAll();
        return;
    }

    // A small loop: two branches that end on the same pixel.
    int pair = -1;
    for (int i = 0; i < 3; ++i) {
        const Branch& a = t1.branch[i];
        const Branch& b = t1.branch[(i + 1) % 3];
        if (a.count > 1 && b.count > 1 && SameLast(a, b))
            pair = i;
    }
    if (pair >= 0) {
        const int j = (pair + 1) % 3;
        // The longer side of the loop is left erased, while restoring the others brings back the
        // shared fork and meeting pixels. Sides of 8 and 12 pixels lose the 12; if the longer has
        // 20 or more, both stay.
        int chosen = t1.branch[j].count > t1.branch[pair].count ? j : pair;
        if (t1.branch[chosen].count > 19)
            chosen = -1;
        for (int b = 0; b < 3; ++b)
            if (b != chosen)
                SetPixels(image, t1.branch[b], 0);
        return;
    }

    restoreAll();
    int shortBranches = 0;
    for (const auto& br : t1.branch)
        shortBranches += br.count <= shortLength;

    for (int i = 0; i < 3; ++i) {
        const Branch& bi = t1.branch[i];
        if (bi.state != 2)
            continue;
        const int lx = bi.x[bi.count - 1], ly = bi.y[bi.count - 1];
        BifurcationBranches t2;
        TraceBifurcationBranches(image, width, height, lx, ly, &t2, true);

        // Triangle: a second branch of this fork meets one of the other fork.
        if (shortBranches >= 2) {
            for (int k = 1; k <= 2; ++k) {
                const Branch& bo = t1.branch[(i + k) % 3];
                for (const auto& bb : t2.branch) {
                    if (!SameLast(bo, bb))
                        continue;
                    SetPixels(image, bi, 255);
                    SetPixels(image, bo, 255);
                    SetPixels(image, bb, 255);
                    // The three sides are replaced by a star from the mean of the corners: (10,
                    // 10), (16, 10) and (13, 16) meet at (13, 12).
                    const int cornersX[3] = {lx, bo.x[bo.count - 1], x};
                    const int cornersY[3] = {ly, bo.y[bo.count - 1], y};
                    const int cx = (cornersX[0] + cornersX[1] + cornersX[2]) / 3;
                    const int cy = (cornersY[0] + cornersY[1] + cornersY[2]) / 3;
                    for (int c = 0; c < 3; ++c)
                        DrawRidgeLine(cx, cy, cornersX[c], cornersY[c], image);
                    return;
                }
            }
        }

        // Bridge: the branch joins two Y-shaped forks.
        const int mx = bi.x[bi.count / 2], my = bi.y[bi.count / 2];
        // Finds which branch of the other fork runs back along this one, by looking for its middle
        // pixel; the remaining two are that fork's own ridges.
        int same = -1;
        for (int b = 0; b < 3 && same < 0; ++b)
            for (int p = 0; p < t2.branch[b].count && same < 0; ++p)
                if (t2.branch[b].x[p] == mx && t2.branch[b].y[p] == my)
                    same = b;
        if (same < 0)
            same = 0;
        if (bi.count < bridgeLength && ClassifyBranchAngles(t1) == 2 && ClassifyBranchAngles(t2) == 2) {
            // Erasing the branch also wipes both fork pixels, so the first three pixels of this
            // fork's other branches and the whole outer branches of the far fork are redrawn to
            // keep those ridges joined.
            SetPixels(image, bi, 255);
            for (int k = 1; k <= 2; ++k)
                SetPixels(image, t1.branch[(i + k) % 3], 0, 0, 3);
            for (int b = 0; b < 3; ++b)
                if (b != same)
                    SetPixels(image, t2.branch[b], 0);
            return;
        }

        // Spur: a short branch off a fork whose other branches run together.
        const Branch& o1 = t1.branch[(i + 1) % 3];
        const Branch& o2 = t1.branch[(i + 2) % 3];
        const Branch& p1 = t2.branch[(same + 1) % 3];
        const Branch& p2 = t2.branch[(same + 2) % 3];
        // Both forks must have their other two branches within 60 degrees of each other. Only the
        // inner pixels go, entries 1..3 of a 5-pixel branch, so both forks' ridges stay connected.
        // The loop continues with the next branch.
        if (bi.count < 6 && AngleDifference(o1.direction, o2.direction) < 61 &&
            AngleDifference(p1.direction, p2.direction) < 61)
            SetPixels(image, bi, 255, 1, bi.count - 1);
    }
}

// Works in place in row order, so the crossing number is taken on the image as earlier repairs
// left it, and a fork already removed is not treated again.
void CleanBifurcations(int width, int height, uint8_t** image, uint8_t* const* mask, int shortLength,
                       int bridgeLength)
{
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
            if (!(mask[y][x] & kBackgroundBit) && image[y][x] == 0 && CrossingNumber(image, y, x) == 3)
                CleanBifurcation(image, width, height, x, y, shortLength, bridgeLength);
}
