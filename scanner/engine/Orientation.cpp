/*
 * Estimates ridge orientation from grey differences in four directions, finds the points where the
 * orientation field turns around itself, and marks the background. RowDifferences feeds both
 * scales: block sums in EstimateBlockOrientationTwoScale and sliding windows in
 * EstimatePixelOrientation, which replaces the image by the unreliability of each pixel. Block
 * codes, masked by MaskUnreliableBlocks, go to FindSingularBlocks; LocateSingularPoints refines
 * its blocks on the pixel codes. SegmentByReliability needs the pixel codes, their unreliability
 * and the points, and sets the top bit of background pixels. Where AVX2 code is built, a run-time
 * test chooses between it and the portable loops.
 */
#include "scanner/engine/Orientation.h"

#include "scanner/engine/Matcher.h"
#include "scanner/engine/WindowSums.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef OSTREL_ENGINE_AVX2
#include <immintrin.h>
// Only decides whether the AVX2 code is built; VectorInstructionsInUse still decides at run time
// whether it runs.
#define OSTREL_ORIENTATION_AVX2 1
#endif

OrientationEstimate OrientationFromSums(int64_t h, int64_t d1, int64_t v, int64_t d2, int64_t flatLimit)
{
    // Window sums of pixels stay far below 2^22; 32-bit arithmetic is exact
    // for them and much cheaper.
    constexpr int64_t kSmall = int64_t{1} << 22;
    // The sums are taken as non-negative and so get only an upper test; flatLimit is bounded on
    // both sides to survive the narrowing.
    if (h < kSmall && d1 < kSmall && v < kSmall && d2 < kSmall && flatLimit < kSmall && flatLimit >= -kSmall)
        return OrientationFromSumsOf<int32_t>(static_cast<int32_t>(h), static_cast<int32_t>(d1), static_cast<int32_t>(v),
                                 static_cast<int32_t>(d2), static_cast<int32_t>(flatLimit));
    return OrientationFromSumsOf<int64_t>(h, d1, v, d2, flatLimit);
}

// Codes wrap around after 180 degrees, so the shorter way round counts: 5 and 118 are 113 apart
// directly but 7 across the wrap. For codes 0..119 the result is 0..60.
int OrientationDifference(int a, int b)
{
    const int d = std::abs(a - b);
    return d > 60 ? kOrientationCodes - d : d;
}

// Returns the counts of whole blocks first, then the counts rounded up to cover the whole image: a
// width of 500 with blocks of 16 gives 31 and 32.
BlockGrid BlockGridSize(int width, int height, int blockSize)
{
    return {width / blockSize, height / blockSize, (width + blockSize - 1) / blockSize,
            (height + blockSize - 1) / blockSize};
}

#ifdef OSTREL_ORIENTATION_AVX2

namespace {

// The store is unaligned because the channels start at multiples of the image width and writing
// begins at column 1.
__attribute__((target("avx2"))) inline void StoreShorts(int16_t* to, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), value);
}

// Widens 16 bytes to 16 bits before subtracting, so that a negative difference keeps its sign
// until the absolute value is taken.
__attribute__((target("avx2"))) inline __m256i AbsoluteDifference(const uint8_t* a, const uint8_t* b)
{
    const __m256i x = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
    const __m256i y = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    return _mm256_abs_epi16(_mm256_sub_epi16(x, y));
}

// Columns 1 .. end - 1 sixteen at a time; returns the first column left.
__attribute__((target("avx2"))) int RowDifferencesAvx2(int end, const uint8_t* up, const uint8_t* row,
                                                       const uint8_t* dn, int16_t* h, int16_t* d1, int16_t* v,
                                                       int16_t* d2)
{
    int x = 1;
    // end is width - 1, so the load at c + 1 reaches at most the last pixel of the row. With a
    // width of 40 the loop handles columns 1..32 and leaves 33..38 to the caller.
    for (; x + 16 <= end; x += 16) {
        const uint8_t* c = row + x;
        StoreShorts(h + x, _mm256_add_epi16(AbsoluteDifference(c, c - 1), AbsoluteDifference(c, c + 1)));
        StoreShorts(d1 + x, _mm256_add_epi16(AbsoluteDifference(c, up + x - 1), AbsoluteDifference(c, dn + x + 1)));
        StoreShorts(v + x, _mm256_add_epi16(AbsoluteDifference(c, up + x), AbsoluteDifference(c, dn + x)));
        StoreShorts(d2 + x, _mm256_add_epi16(AbsoluteDifference(c, up + x + 1), AbsoluteDifference(c, dn + x - 1)));
    }
    return x;
}

} // namespace

#endif

// Writes four channels of width entries one after another, so out must hold 4 * width values. Each
// entry adds the absolute differences to two opposite neighbours (0..510): left and right in h,
// upper left and lower right in d1, above and below in v, upper right and lower left in d2. Along
// a ridge the grey value changes little, so the smallest channel points along it.
void RowDifferences(int width, int height, uint8_t* const* image, int y, int16_t* out)
{
    int16_t* h = out;
    int16_t* d1 = h + width;
    int16_t* v = d1 + width;
    int16_t* d2 = v + width;
    // Without a full ring of neighbours the row is zero. This exit also keeps channel[width - 1]
    // below from being reached with a width of 0.
    if (y <= 0 || y >= height - 1 || width < 3) {
        std::fill(out, out + 4 * width, 0);
        return;
    }
    // The frame columns; the rest is written below.
    for (int16_t* channel : {h, d1, v, d2}) {
        channel[0] = 0;
        channel[width - 1] = 0;
    }
    const uint8_t* up = image[y - 1];
    const uint8_t* row = image[y];
    const uint8_t* dn = image[y + 1];
    int x = 1;
#ifdef OSTREL_ORIENTATION_AVX2
    if (VectorInstructionsInUse())
        x = RowDifferencesAvx2(width - 1, up, row, dn, h, d1, v, d2);
#endif
    // Takes over at the column where the vector part stopped, or does the whole row without it.
    for (; x < width - 1; ++x) {
        const int c = row[x];
        h[x] = static_cast<int16_t>(std::abs(c - row[x - 1]) + std::abs(c - row[x + 1]));
        d1[x] = static_cast<int16_t>(std::abs(c - up[x - 1]) + std::abs(c - dn[x + 1]));
        v[x] = static_cast<int16_t>(std::abs(c - up[x]) + std::abs(c - dn[x]));
        d2[x] = static_cast<int16_t>(std::abs(c - up[x + 1]) + std::abs(c - dn[x - 1]));
    }
}

namespace {

// Channel sums over a group of pixels, with the number of pixels that went into them so that
// groups of different size can be compared.
struct BlockSums {
    int64_t h = 0, d1 = 0, v = 0, d2 = 0, pixels = 0;
    void Add(const BlockSums& o)
    {
        h += o.h;
        d1 += o.d1;
        v += o.v;
        d2 += o.d2;
        pixels += o.pixels;
    }
};

// Orientation of a window of blocks whose sums are normalised to one block.
OrientationEstimate BlockEstimate(const BlockSums& s, int64_t flatLimit)
{
    // Counts whole units of 256 pixels, so the sums become sums per 16 x 16 pixels. A full 3 x 3
    // neighbourhood of such blocks has 2304 pixels and f = 9; in an image corner 31 x 31 = 961
    // pixels remain and f = 3. Fewer than 256 pixels give no orientation.
    const int64_t f = s.pixels / 256;
    if (f == 0)
        return {kNoOrientation, 255};
    // The diagonal sums are scaled by 0.71, which evens out the longer step to a diagonal
    // neighbour (1 / 1.41).
    return OrientationFromSums(s.h / f, s.d1 * 71 / (f * 100), s.v / f, s.d2 * 71 / (f * 100), flatLimit);
}

// Sum of the 3 x 3 cells around (c, r) of a grid of sums, clipped.
BlockSums Neighbourhood(const std::vector<BlockSums>& grid, int across, int down, int c, int r)
{
    // The pixel counts are added along, so a clipped neighbourhood is normalised by the pixels it
    // really has.
    BlockSums total;
    for (int rr = std::max(0, r - 1); rr <= std::min(down - 1, r + 1); ++rr)
        for (int cc = std::max(0, c - 1); cc <= std::min(across - 1, c + 1); ++cc)
            total.Add(grid[static_cast<size_t>(rr) * across + cc]);
    return total;
}

} // namespace

// Gives each block an orientation from its 3 x 3 neighbourhood (raw) and a second one corrected by
// a scale twice as coarse. across and down must be the rounded-up counts of BlockGridSize: with a
// width of 500 and only 31 columns, pixel 498 would fall into column 31, outside its row of
// blocks.
void EstimateBlockOrientationTwoScale(const ExtractionParams* params, int width, int height, uint8_t* const* image,
                                      int across, int down, int blockSize, uint8_t* raw, uint8_t* corrected,
                                      uint8_t* unreliability)
{
    if (across <= 0 || down <= 0)
        return;
    std::vector<BlockSums> blocks(static_cast<size_t>(across) * down);
    std::vector<int16_t> differences(static_cast<size_t>(4) * std::max(width, 0));
    for (int y = 1; y < height - 1; ++y) {
        RowDifferences(width, height, image, y, differences.data());
        const int16_t* h = differences.data();
        const int16_t* d1 = h + width;
        const int16_t* v = d1 + width;
        const int16_t* d2 = v + width;
        BlockSums* line = blocks.data() + static_cast<size_t>(y / blockSize) * across;
        // The pixels off the frame, block by block.
        for (int first = 1; first < width - 1;) {
            // Each run ends at the next block border or before the frame. A width of 40 with
            // blocks of 16 gives the runs 1..15, 16..31 and 32..38.
            const int end = std::min(width - 1, (first / blockSize + 1) * blockSize);
            int32_t sh = 0, sd1 = 0, sv = 0, sd2 = 0;
            for (int x = first; x < end; ++x) {
                sh += h[x];
                sd1 += d1[x];
                sv += v[x];
                sd2 += d2[x];
            }
            BlockSums& b = line[first / blockSize];
            b.h += sh;
            b.d1 += sd1;
            b.v += sv;
            b.d2 += sd2;
            b.pixels += end - first;
            first = end;
        }
    }

    // Coarse scale: 2 x 2 blocks merged, then their 3 x 3 neighbourhoods.
    const int mAcross = (across + 1) / 2;
    // Rounded up, so an odd last row or column of blocks gets a merged cell of its own.
    const int mDown = (down + 1) / 2;
    std::vector<BlockSums> merged(static_cast<size_t>(mAcross) * mDown);
    for (int r = 0; r < down; ++r)
        for (int c = 0; c < across; ++c)
            merged[static_cast<size_t>(r / 2) * mAcross + c / 2].Add(blocks[static_cast<size_t>(r) * across + c]);
    std::vector<uint8_t> coarse(merged.size());
    // Compared with sums per 256 pixels. With the default level of 17 the coarse limit is 34816
    // and the fine one below 8704.
    const int64_t coarseFlat = 8 * 256 * static_cast<int64_t>(params->blockFlatLevel);
    for (int r = 0; r < mDown; ++r)
        for (int c = 0; c < mAcross; ++c)
            coarse[static_cast<size_t>(r) * mAcross + c] = static_cast<uint8_t>(
                BlockEstimate(Neighbourhood(merged, mAcross, mDown, c, r), coarseFlat).orientation);

    // Fine scale, and the correction towards the coarse scale.
    const int64_t fineFlat = 2 * 256 * static_cast<int64_t>(params->blockFlatLevel);
    // Every coarse cell is finished before this loop, which reads them while it writes the three
    // results.
    for (int r = 0; r < down; ++r) {
        for (int c = 0; c < across; ++c) {
            const OrientationEstimate e = BlockEstimate(Neighbourhood(blocks, across, down, c, r), fineFlat);
            const size_t i = static_cast<size_t>(r) * across + c;
            raw[i] = static_cast<uint8_t>(e.orientation);
            unreliability[i] = static_cast<uint8_t>(e.unreliability);
            const int k = coarse[static_cast<size_t>(r / 2) * mAcross + c / 2];
            // More than 15 codes (22.5 degrees) from the coarse direction counts as a local error.
            // A fine code 10 against a coarse 110 differs by 20, so corrected becomes 110 while
            // raw keeps 10. The unreliability stays that of the fine estimate, and a missing
            // orientation is not filled in.
            const bool replace = e.orientation != kNoOrientation && k != kNoOrientation &&
                                 OrientationDifference(e.orientation, k) > 15;
            corrected[i] = static_cast<uint8_t>(replace ? k : e.orientation);
        }
    }
}

// Reads only the unreliability and writes only the orientation, so blocks already masked do not
// influence their neighbours.
void MaskUnreliableBlocks(const ExtractionParams* params, int across, int down, uint8_t* orientation,
                          const uint8_t* unreliability)
{
    for (int r = 0; r < down; ++r) {
        for (int c = 0; c < across; ++c) {
            int reliable = 0;
            for (int rr = std::max(0, r - 1); rr <= std::min(down - 1, r + 1); ++rr)
                for (int cc = std::max(0, c - 1); cc <= std::min(across - 1, c + 1); ++cc)
                    reliable += unreliability[static_cast<size_t>(rr) * across + cc] < params->blockReliabilityLimit;
            // At least five reliable blocks are needed, also where the neighbourhood is clipped. A
            // corner block sees only four, so it is masked in any case; an edge block needs five
            // of its six. FindSingularBlocks treats 255 as a gap in the field.
            if (reliable <= 4)
                orientation[static_cast<size_t>(r) * across + c] = 255;
        }
    }
}

// Counts the half turns of the orientation along a closed ring of codes. Since a code stands for
// two opposite directions, c and c + 120 on a circle of 240, the one nearer to the previous
// direction is taken and the steps are added up. The ring 0, 15, 30 .. 105 makes eight steps of
// 15, total 120, and returns 1; the reverse order returns -1.
int PoincareSum(int n, const int* ring)
{
    if (n <= 0)
        return 0;
    auto distance = [](int a, int b) {
        // The second addition and remainder are needed because % keeps the sign of a negative left
        // side.
        int d = ((a - b) % 240 + 240) % 240;
        return d > 120 ? 240 - d : d;
    };
    int previous = ring[n - 1];
    int total = 0;
    for (int i = 0; i < n; ++i) {
        int c = ring[i];
        const int a = distance(previous, c);
        const int d = distance(previous, c + 120);
        // Both choices are 60 away: the neighbours are perpendicular, the turning sense cannot be
        // told, and the whole ring counts as not turning.
        if (a == d)
            return 0;
        if (d < a)
            c += 120;
        // c can lie on the other side of the wrap; the loops bring the step back to the short way
        // round.
        int step = c - previous;
        while (step > 120)
            step -= 240;
        while (step < -120)
            step += 240;
        total += step;
        previous = c;
    }
    // The walk ends at the code it began with or 120 away from it, so total is a multiple of 120
    // and the division is exact.
    return total / 120;
}

// Both rings run clockwise in the image, so the signs of their sums can be compared. The outer
// ring is the border of a 5 x 5 square without its corners. The centre block itself is not looked
// at.
void FindSingularBlocks(int across, int down, int stride, const uint8_t* orientation, SingularPointList* blocks)
{
    static constexpr int kRing8[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    static constexpr int kRing12[12][2] = {{-2, -1}, {-2, 0}, {-2, 1}, {-1, 2}, {0, 2},  {1, 2},
                                           {2, 1},   {2, 0},  {2, -1}, {1, -2}, {0, -2}, {-1, -2}};
    blocks->count = 0;
    // Two blocks of margin keep the outer ring inside the grid; a grid with fewer than five rows
    // or columns yields nothing.
    for (int r = 2; r < down - 2; ++r) {
        for (int c = 2; c < across - 2; ++c) {
            int ring8[8], ring12[12];
            bool complete = true;
            for (int i = 0; i < 8 && complete; ++i) {
                ring8[i] = orientation[(r + kRing8[i][0]) * stride + c + kRing8[i][1]];
                complete = ring8[i] != 255;
            }
            for (int i = 0; i < 12 && complete; ++i) {
                ring12[i] = orientation[(r + kRing12[i][0]) * stride + c + kRing12[i][1]];
                complete = ring12[i] != 255;
            }
            if (!complete)
                continue;
            const int e = PoincareSum(8, ring8);
            const int f = PoincareSum(12, ring12);
            // Both sums must agree in sign (a zero inner sum agrees with nothing).
            if (f == 0 || e == 0 || (e > 0) != (f > 0))
                continue;
            // A full list ends the search, and later blocks are dropped.
            if (blocks->count >= kMaxSingularPoints)
                return;
            // Positions are block columns and rows, not pixels. The direction stays -1 here;
            // LocateSingularPoints works one out for the points in its own list.
            const int i = blocks->count++;
            blocks->x[i] = static_cast<int16_t>(c);
            blocks->y[i] = static_cast<int16_t>(r);
            blocks->direction[i] = -1;
            blocks->kind[i] = static_cast<int8_t>(f);
        }
    }
}

namespace {

// The reference for the vector version below. A null unreliability selects the variant
// instantiated with false, and only the orientation is written.
void OrientationOfSumsPortable(int n, const int32_t* h, const int32_t* d1, const int32_t* v, const int32_t* d2,
                               int32_t flatLimit, uint8_t* orientation, uint8_t* unreliability)
{
    for (int i = 0; i < n; ++i) {
        const int32_t sd1 = d1[i] * 71 / 100, sd2 = d2[i] * 71 / 100;
        if (!unreliability) {
            orientation[i] =
                static_cast<uint8_t>(OrientationFromSumsOf<int32_t, false>(h[i], sd1, v[i], sd2, flatLimit).orientation);
            continue;
        }
        const OrientationEstimate e = OrientationFromSumsOf<int32_t>(h[i], sd1, v[i], sd2, flatLimit);
        orientation[i] = static_cast<uint8_t>(e.orientation);
        unreliability[i] = static_cast<uint8_t>(e.unreliability);
    }
}

#ifdef OSTREL_ORIENTATION_AVX2

// Eight quotients a / b of 32-bit integers, truncated towards zero, through
// doubles as the scalar rule does (lanes with b == 0 give garbage).
__attribute__((target("avx2"))) inline __m256i DivideTruncated(__m256i a, __m256i b)
{
    // Doubles hold every 32-bit integer exactly, so the lanes are converted four at a time.
    const __m256d lo = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(a)),
                                     _mm256_cvtepi32_pd(_mm256_castsi256_si128(b)));
    const __m256d hi = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)),
                                     _mm256_cvtepi32_pd(_mm256_extracti128_si256(b, 1)));
    return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
}

// floor(a * 71 / 100) for 0 <= a < 2^22: (a * 71 + 1/2) / 100 lies at least
// 1/200 away from the integers, far beyond the rounding of a double.
__attribute__((target("avx2"))) inline __m256i ScaleDiagonal(__m256i a)
{
    // For a = 100 the product is 7100 and 7100.5 / 100 truncates to 71. Without the half, a
    // product with the inexact 1.0 / 100 could land just under 71 and give 70.
    const __m256i p = _mm256_mullo_epi32(a, _mm256_set1_epi32(71));
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d r = _mm256_set1_pd(1.0 / 100);
    const __m256d lo = _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(p)), half), r);
    const __m256d hi = _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(p, 1)), half), r);
    return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
}

// trunc(a / b) for 0 <= a < 2^30, b > 0 and a quotient below 2^16: a
// division of floats is off by at most one, and one multiplication puts it
// right.
__attribute__((target("avx2"))) inline __m256i SmallQuotient(__m256i a, __m256i b)
{
    // Floats hold integers exactly only up to 2^24, so q may be one too high or too low; the
    // remainder r shows which. A compare mask is -1 where true, so adding it lowers q and
    // subtracting it raises q.
    __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), _mm256_cvtepi32_ps(b)));
    const __m256i r = _mm256_sub_epi32(a, _mm256_mullo_epi32(q, b));
    q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), r));                  // r < 0: one less
    q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, _mm256_sub_epi32(b, _mm256_set1_epi32(1)))); // r >= b: one more
    return q;
}

// trunc(x / 30) for |x| < 2^31 by a multiplication: (|x| + 1/2) / 30 lies
// at least 1/60 away from the integers, far beyond the rounding of a double.
__attribute__((target("avx2"))) inline __m256i DivideBy30(__m256i x)
{
    const __m256i ax = _mm256_abs_epi32(x);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d r = _mm256_set1_pd(1.0 / 30);
    const __m256d lo = _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(ax)), half), r);
    const __m256d hi = _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(ax, 1)), half), r);
    // Puts the sign of x back after dividing the magnitude: -60 gives 60.5 / 30, truncated to 2,
    // then -2.
    return _mm256_sign_epi32(_mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo)), x);
}

// The blend works byte by byte, so the mask must be all ones or all zeros within a lane, as the
// compares deliver it.
__attribute__((target("avx2"))) inline __m256i Select(__m256i mask, __m256i whenSet, __m256i otherwise)
{
    return _mm256_blendv_epi8(otherwise, whenSet, mask);
}

// Eight windows at a time; the rest goes the portable way.
__attribute__((target("avx2"))) void OrientationOfSumsAvx2(int n, const int32_t* hp, const int32_t* d1p,
                                                           const int32_t* vp, const int32_t* d2p, int32_t flatLimit,
                                                           uint8_t* orientation, uint8_t* unreliability)
{
    alignas(32) int32_t o32[8], u32[8];
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hp + i));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vp + i));
        const __m256i d1 = ScaleDiagonal(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d1p + i)));
        const __m256i d2 = ScaleDiagonal(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d2p + i)));
        // The pair of neighbouring directions with the smallest sum; a later
        // pair wins only when strictly smaller.
        __m256i X = d1, Y = v, PX = d2, PY = h, base = _mm256_set1_epi32(45);
        // The channels stand for the codes h = 0, d1 = 30, v = 60 and d2 = 90, and base is the
        // middle of the chosen pair: 45 for d1 and v, 105 for d2 and h. PX is the channel
        // perpendicular to X, PY the one perpendicular to Y, so all four must be exchanged
        // together.
        __m256i smallest = _mm256_add_epi32(d1, v);
        __m256i sum = _mm256_add_epi32(v, d2);
        __m256i take = _mm256_cmpgt_epi32(smallest, sum);
        smallest = _mm256_min_epi32(smallest, sum);
        X = Select(take, v, X), Y = Select(take, d2, Y), PX = Select(take, h, PX), PY = Select(take, d1, PY);
        base = Select(take, _mm256_set1_epi32(75), base);
        sum = _mm256_add_epi32(d2, h);
        take = _mm256_cmpgt_epi32(smallest, sum);
        smallest = _mm256_min_epi32(smallest, sum);
        X = Select(take, d2, X), Y = Select(take, h, Y), PX = Select(take, d1, PX), PY = Select(take, v, PY);
        base = Select(take, _mm256_set1_epi32(105), base);
        sum = _mm256_add_epi32(h, d1);
        take = _mm256_cmpgt_epi32(smallest, sum);
        X = Select(take, h, X), Y = Select(take, d1, Y), PX = Select(take, v, PX), PY = Select(take, d2, PY);
        base = Select(take, _mm256_set1_epi32(15), base);
        // The largest channel serves both as the reference for N and for the flatness test at the
        // end.
        const __m256i C = _mm256_max_epi32(_mm256_max_epi32(h, d1), _mm256_max_epi32(v, d2));

        // The sum of the four channels less four times the largest: 0 when they are equal,
        // otherwise negative. Take h = 300, d1 = 100, v = 200 and d2 = 400. The pair is d1 and v,
        // with PX = 400 and PY = 300, so N = 1000 - 1600 = -600.
        const __m256i N = _mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(PX, Y), _mm256_add_epi32(X, PY)),
                                           _mm256_slli_epi32(C, 2));
        const __m256i flat = _mm256_cmpeq_epi32(N, _mm256_setzero_si256());
        const __m256i three = _mm256_set1_epi32(3);
        // In the same example this is 15 * (1400 - 1000) = 6000, so G = -10 and the code is 45 -
        // 10 = 35, nearer to d1 (30) than to v (60).
        const __m256i numerator = _mm256_mullo_epi32(
            _mm256_sub_epi32(_mm256_add_epi32(_mm256_mullo_epi32(three, PX), Y),
                             _mm256_add_epi32(_mm256_mullo_epi32(three, PY), X)),
            _mm256_set1_epi32(15));
        // N < 0 where the window is not flat: G = -trunc(numerator / |N|),
        // |G| <= 15 (flat lanes are replaced below); a quotient of 2^16 or
        // more, which the float division could miss, takes the doubles.
        const __m256i flatOrN = Select(flat, _mm256_set1_epi32(1), N);
        // Flat lanes divide by 1 in place of 0; their result is replaced afterwards.
        const __m256i absN = _mm256_abs_epi32(flatOrN);
        const __m256i absNumerator = _mm256_abs_epi32(numerator);
        const __m256i bigG = _mm256_andnot_si256(
            flat, _mm256_cmpgt_epi32(_mm256_srli_epi32(absNumerator, 16), _mm256_sub_epi32(absN, _mm256_set1_epi32(1))));
        // A single large quotient sends all eight lanes through the doubles. The fast path divides
        // magnitudes and then applies the opposite sign of the numerator; the other divides by the
        // negative N directly, so both give the same sign.
        const __m256i G =
            _mm256_testz_si256(bigG, bigG)
                ? _mm256_sign_epi32(SmallQuotient(absNumerator, absN), _mm256_sub_epi32(_mm256_setzero_si256(), numerator))
                : DivideTruncated(numerator, flatOrN);
        __m256i o = _mm256_add_epi32(base, G);
        // The lowest sum is 15 - 15 = 0 and the highest 105 + 15 = 120, which is the same
        // direction as 0; clearing that one value is the whole wrap.
        o = _mm256_andnot_si256(_mm256_cmpeq_epi32(o, _mm256_set1_epi32(kOrientationCodes)), o);
        o = Select(flat, _mm256_set1_epi32(kNoOrientation), o);
        _mm256_store_si256(reinterpret_cast<__m256i*>(o32), o);
        for (int k = 0; k < 8; ++k)
            orientation[i + k] = static_cast<uint8_t>(o32[k]);
        if (!unreliability)
            continue;

        // S is the smaller channel of the pair and P the one perpendicular to it. P is at least S,
        // because the pair has the smallest sum of neighbours.
        const __m256i yBelow = _mm256_cmpgt_epi32(X, Y);
        const __m256i S = Select(yBelow, Y, X);
        const __m256i P = Select(yBelow, PY, PX);
        // K moves S and P apart when the direction lies between two channels: by half of P - S at
        // G = 0, by nothing at |G| = 15. In the example it is 5 * 300 / 30 = 50.
        const __m256i K = DivideBy30(
            _mm256_mullo_epi32(_mm256_sub_epi32(_mm256_set1_epi32(15), _mm256_abs_epi32(G)), _mm256_sub_epi32(P, S)));
        // S - K, held at 0 where K is larger.
        const __m256i reduced = _mm256_andnot_si256(_mm256_cmpgt_epi32(K, S), _mm256_sub_epi32(S, K));
        const __m256i PK = _mm256_add_epi32(P, K);
        const __m256i noDivisor = _mm256_cmpeq_epi32(PK, _mm256_setzero_si256());
        const __m256i divisor = Select(noDivisor, _mm256_set1_epi32(1), PK);
        // The unreliability is 255 * (S - K) / (P + K): 255 * 50 / 450 = 28 in the example.
        // Parallel ridges bring S near 0 and the result with it.
        const __m256i numeratorU = _mm256_mullo_epi32(reduced, _mm256_set1_epi32(255));
        // A negative divisor or a quotient of 2^16 or more (both rare) take
        // the division of doubles.
        const __m256i unusual = _mm256_andnot_si256(
            _mm256_or_si256(flat, noDivisor),
            _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), divisor),
                            _mm256_cmpgt_epi32(_mm256_srli_epi32(numeratorU, 16),
                                               _mm256_sub_epi32(divisor, _mm256_set1_epi32(1)))));
        __m256i u = _mm256_testz_si256(unusual, unusual)
                        ? SmallQuotient(numeratorU, Select(flat, _mm256_set1_epi32(1), divisor))
                        : DivideTruncated(numeratorU, divisor);
        // Inverting the greater-than gives C <= flatLimit: even the strongest channel shows too
        // little contrast.
        const __m256i belowFlat = _mm256_xor_si256(_mm256_cmpgt_epi32(C, _mm256_set1_epi32(flatLimit)),
                                                   _mm256_set1_epi32(-1));
        // Flat, low-contrast and divisor-free lanes get the worst value, whatever the division
        // gave. Low contrast alone leaves the orientation in place.
        u = Select(_mm256_or_si256(_mm256_or_si256(noDivisor, belowFlat), flat), _mm256_set1_epi32(255), u);
        _mm256_store_si256(reinterpret_cast<__m256i*>(u32), u);
        for (int k = 0; k < 8; ++k)
            unreliability[i + k] = static_cast<uint8_t>(u32[k]);
    }
    // Handles the last n % 8 windows. A null unreliability must stay null, since the portable loop
    // tests it to decide what to write.
    OrientationOfSumsPortable(n - i, hp + i, d1p + i, vp + i, d2p + i, flatLimit, orientation + i,
                              unreliability ? unreliability + i : nullptr);
}

#endif

} // namespace

// Sums must be non-negative and below 2^22, the range for which the scaling of the diagonals in
// the vector path is exact. The diagonal sums are passed unscaled.
void OrientationOfSums(int n, const int32_t* h, const int32_t* d1, const int32_t* v, const int32_t* d2,
                       int32_t flatLimit, uint8_t* orientation, uint8_t* unreliability)
{
#ifdef OSTREL_ORIENTATION_AVX2
    if (VectorInstructionsInUse()) {
        OrientationOfSumsAvx2(n, h, d1, v, d2, flatLimit, orientation, unreliability);
        return;
    }
#endif
    OrientationOfSumsPortable(n, h, d1, v, d2, flatLimit, orientation, unreliability);
}

// Writes one code per pixel into directions and overwrites image with the unreliability, so a
// caller that still needs the grey values must keep a copy.
void EstimatePixelOrientation(const ExtractionParams* /*params*/, int width, int height, uint8_t** image,
                              uint8_t** directions, int radius, int flatLevel, ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    const int full = (2 * radius + 1) * (2 * radius + 1);
    // Scaled to the full window: radius 7 and level 23 give 2 * 225 * 23 = 10350.
    const int64_t flat = 2LL * full * flatLevel;
    // The unreliability replaces the image only once its rows have left
    // every window still to come.
    uint8_t* unreliability = ws->windowUnreliability.Get(static_cast<size_t>(width) * height);
    int32_t* scaled = ws->scaledSums.Get(static_cast<size_t>(4) * width);
    ForEachWindowRow(width, height, image, radius, *ws, [&](int y, const int32_t* sums) {
        // Clipped windows are scaled up to the full window first.
        memcpy(scaled, sums, sizeof(int32_t) * 4 * width);
        int32_t* h = scaled;
        int32_t* d1 = h + width;
        int32_t* v = d1 + width;
        int32_t* d2 = v + width;
        // Away from the upper and lower border only the first and last radius columns have clipped
        // windows.
        const bool clippedRow = y < radius || y >= height - radius;
        // With width 100 and radius 7 an unclipped row visits columns 0..6, then jumps to 93..99.
        // The test width - radius > x prevents a jump backwards in a narrow image, and with radius
        // 0 the jump lands on width, where the next test ends the loop.
        for (int x = 0; x < width; ++x) {
            if (!clippedRow && x == radius && width - radius > x)
                x = width - radius;
            if (x >= width)
                break;
            const int area = windowsums::WindowArea(x, y, width, height, radius);
            if (area == full)
                continue;
            // Makes a clipped window comparable with the common flat limit. With radius 7 a corner
            // pixel sees 8 x 8 = 64 of 225 pixels, so a sum of 6400 becomes 22500.
            h[x] = static_cast<int32_t>(int64_t{h[x]} * full / area);
            d1[x] = static_cast<int32_t>(int64_t{d1[x]} * full / area);
            v[x] = static_cast<int32_t>(int64_t{v[x]} * full / area);
            d2[x] = static_cast<int32_t>(int64_t{d2[x]} * full / area);
        }
        // Pixel windows sum at most 625 x 510: 32-bit arithmetic is exact.
        OrientationOfSums(width, h, d1, v, d2, static_cast<int32_t>(flat), directions[y],
                          unreliability + static_cast<size_t>(y) * width);
    });
    for (int y = 0; y < height; ++y)
        memcpy(image[y], unreliability + static_cast<size_t>(y) * width, width);
}

// Adds the orientation differences between a pixel and the 5 x 5 pixels around it, clipped at the
// image border. Beside a straight border between two fields 30 codes apart, 10 pixels differ and
// the sum is 300. Pixels without orientation add nothing.
int OrientationDiscontinuity(int width, int height, uint8_t* const* directions, int row, int column)
{
    const int c = directions[row][column] & kOrientationBits;
    if (c == kNoOrientation)
        return 0;
    int sum = 0;
    for (int y = std::max(0, row - 2); y <= std::min(height - 1, row + 2); ++y) {
        for (int x = std::max(0, column - 2); x <= std::min(width - 1, column + 2); ++x) {
            const int a = directions[y][x] & kOrientationBits;
            if (a != kNoOrientation)
                sum += OrientationDifference(a, c);
        }
    }
    return sum;
}

// Tries the pixels on a circle of about 40 pixels around the point, walks a straight line from
// each to the point, and returns the angle of the line that follows the ridges best. Of equal
// lines the first found wins.
int SingularPointDirection(int width, int height, uint8_t* const* directions, int row, int column)
{
    int best = 0;
    int bestMean = 120;
    for (int py = row - 41; py <= row + 41; ++py) {
        for (int px = column - 41; px <= column + 41; ++px) {
            const int dx = column - px;
            const int dy = row - py;
            // Keeps squared distances from 1561 to 1639, a thin ring around radius 40.
            if (std::abs(dx * dx + dy * dy - 1600) >= 40)
                continue;
            const int o = VectorAngle(column, row, px, py);
            // Turns degrees into codes: 270 becomes 180 and, after removing the half turn, 60. A
            // line has no sense of direction here, while the returned angle keeps it.
            int q = o * 120 / 180;
            if (q >= 120)
                q -= 120;
            int sum = 0, walked = 0;
            WalkDigitalLine(px, py, column, row, [&](int x, int y) {
                if (x >= 0 && y >= 0 && x < width && y < height) {
                    // The codes count the opposite way round from the angle, so line and ridge
                    // agree when code and q add up to 120 or to 0. Code 90 with q = 30 gives 0;
                    // code 60 with q = 0 gives 60, the largest difference.
                    int d = std::abs((directions[y][x] & kOrientationBits) + q - 120);
                    if (d > 60)
                        d = 120 - d;
                    sum += d;
                    ++walked;
                }
                return true;
            });
            // A line wholly outside the image gets the worst mean, 60.
            const int mean = walked ? sum / walked : 60;
            if (mean < bestMean) {
                bestMean = mean;
                best = o;
            }
        }
    }
    return best;
}

// The row form of IsNearPoint: near[x] becomes 1 for the pixels of row y whose squared distance to
// a point is below the limit. When it returns false, near has not been written and may still hold
// an older row, so the caller must not read it.
bool MarkNearPoints(const SingularPointList* points, int y, int squaredLimit, int width, uint8_t* near)
{
    bool any = false;
    for (int i = 0; i < points->count; ++i) {
        const int dy = points->y[i] - y;
        const int room = squaredLimit - dy * dy; // dx * dx < room
        if (room <= 0)
            continue;
        // With a limit of 256 the reach is 15 in the point's own row, since 16 * 16 is not below
        // 256, and 5 in a row 15 away (room 31).
        int reach = 0;
        while ((reach + 1) * (reach + 1) < room)
            ++reach;
        const int from = std::max(0, points->x[i] - reach);
        const int to = std::min(width - 1, points->x[i] + reach);
        if (from > to)
            continue;
        // Cleared at the first hit only, so rows far from the points cost nothing.
        if (!any)
            memset(near, 0, static_cast<size_t>(width));
        any = true;
        memset(near + from, 1, static_cast<size_t>(to - from + 1));
    }
    return any;
}

// The limit is exclusive: a pixel exactly at the limiting distance is not near.
int IsNearPoint(const SingularPointList* points, int x, int y, int squaredLimit)
{
    for (int i = 0; i < points->count; ++i) {
        const int dx = points->x[i] - x;
        const int dy = points->y[i] - y;
        if (dx * dx + dy * dy < squaredLimit)
            return 1;
    }
    return 0;
}

// Turns the singular blocks into at most one point per connected group, placed at the pixel where
// the orientation changes most abruptly. Blocks are taken as 16 pixels wide. Input and output must
// be different lists, because points is emptied first.
void LocateSingularPoints(int width, int height, uint8_t* const* directions, const SingularPointList* blocks,
                          SingularPointList* points)
{
    points->count = 0;
    const int n = std::min(blocks->count, kMaxSingularPoints);
    bool grouped[kMaxSingularPoints] = {};
    for (int first = 0; first < n; ++first) {
        if (grouped[first])
            continue;
        int group[kMaxSingularPoints];
        int size = 0;
        group[size++] = first;
        grouped[first] = true;
        // Repeats until a pass adds nothing, because a late member may connect a block rejected
        // before. With columns 5, 7 and 6 in one row, 7 is too far from 5 and joins in the second
        // pass, through 6.
        for (bool added = true; added;) {
            added = false;
            for (int i = 0; i < n; ++i) {
                if (grouped[i])
                    continue;
                for (int g = 0; g < size; ++g) {
                    const int dx = blocks->x[i] - blocks->x[group[g]];
                    const int dy = blocks->y[i] - blocks->y[group[g]];
                    // Below 4 means touching, diagonal neighbours included; two blocks apart
                    // already gives 4.
                    if (dx * dx + dy * dy < 4) {
                        group[size++] = i;
                        grouped[i] = true;
                        added = true;
                        break;
                    }
                }
            }
        }
        const int kind = blocks->kind[group[0]];
        bool sameKind = true;
        for (int g = 1; g < size; ++g)
            sameKind = sameKind && blocks->kind[group[g]] == kind;
        // A group with differing kinds has no single answer and is dropped as a whole.
        if (!sameKind)
            continue;

        // Starts below 0 so that a pixel with discontinuity 0 is still taken; the value stays -1
        // only when no pixel of the group lies inside the image.
        int bestValue = -1, bestX = 0, bestY = 0;
        for (int g = 0; g < size; ++g) {
            const int bx = blocks->x[group[g]] * 16;
            const int by = blocks->y[group[g]] * 16;
            for (int y = by; y < std::min(by + 16, height); ++y) {
                for (int x = bx; x < std::min(bx + 16, width); ++x) {
                    const int v = OrientationDiscontinuity(width, height, directions, y, x);
                    if (v > bestValue) {
                        bestValue = v;
                        bestX = x;
                        bestY = y;
                    }
                }
            }
        }
        if (bestValue < 0)
            continue;
        // The centre is fixed here because bestX and bestY move during the search. This second
        // pass lets the point leave its blocks by up to 16 pixels, but only for a strictly larger
        // value.
        const int cx = bestX, cy = bestY;
        for (int y = std::max(0, cy - 16); y <= std::min(height - 1, cy + 16); ++y) {
            for (int x = std::max(0, cx - 16); x <= std::min(width - 1, cx + 16); ++x) {
                const int v = OrientationDiscontinuity(width, height, directions, y, x);
                if (v > bestValue) {
                    bestValue = v;
                    bestX = x;
                    bestY = y;
                }
            }
        }
        if (points->count >= kMaxSingularPoints)
            return;
        const int i = points->count++;
        points->x[i] = static_cast<int16_t>(bestX);
        points->y[i] = static_cast<int16_t>(bestY);
        // The direction routine takes row before column, hence bestY first.
        points->direction[i] = static_cast<int16_t>(SingularPointDirection(width, height, directions, bestY, bestX));
        points->kind[i] = static_cast<int8_t>(kind);
    }
}

namespace {

// Marks as background the pixels of a row whose window counts at most half
// its pixels reliable and that lie near no point (near[x] 0);
// sums the unreliability of the others.
OSTREL_INLINE void SegmentRow(int width, const int32_t* __restrict counts, int half, const uint8_t* __restrict near,
                              const uint8_t* __restrict unreliability, uint8_t* __restrict directions, int64_t* sum,
                              int64_t* counted)
{
    // Plain 32-bit sums serve for one row, at no more than 255 per pixel; the 64-bit totals are
    // updated once at the end.
    int32_t rowSum = 0, rowCounted = 0;
    for (int x = 0; x < width; ++x) {
        // A single & evaluates both sides without a branch and yields exactly 0 or 1, on which the
        // arithmetic below depends.
        const int background = (counts[x] <= half) & (near[x] == 0);
        const int u = unreliability[x];
        // Sets the top bit only, so the orientation code under it remains readable.
        directions[x] |= static_cast<uint8_t>(background << 7);
        // background - 1 is all ones for a foreground pixel and 0 for background, which keeps u or
        // drops it.
        rowSum += u & (background - 1);
        rowCounted += 1 - background;
    }
    *sum += rowSum;
    *counted += rowCounted;
}

// Writes 0 or 1 so that the window sum over these bytes is a count. With the default limit, 195 is
// reliable and 196 is not.
OSTREL_INLINE void ReliableRow(int width, const uint8_t* __restrict unreliability, int limit, uint8_t* __restrict reliable)
{
    for (int x = 0; x < width; ++x)
        reliable[x] = unreliability[x] < limit;
}

#ifdef OSTREL_ORIENTATION_AVX2
// The plain body built once more under OSTREL_AVX2, so both variants follow one rule; the same
// holds for the next function.
OSTREL_AVX2 void SegmentRowAvx2(int width, const int32_t* counts, int half, const uint8_t* near,
                                const uint8_t* unreliability, uint8_t* directions, int64_t* sum, int64_t* counted)
{
    SegmentRow(width, counts, half, near, unreliability, directions, sum, counted);
}
OSTREL_AVX2 void ReliableRowAvx2(int width, const uint8_t* unreliability, int limit, uint8_t* reliable)
{
    ReliableRow(width, unreliability, limit, reliable);
}
#endif

} // namespace

// A pixel stays foreground when more than half of a full window around it is reliable, or when it
// lies near a singular point, where the orientation changes quickly and reads as unreliable.
// Returns the mean unreliability of the foreground, 255 when there is none.
int SegmentByReliability(const ExtractionParams* params, int width, int height, uint8_t** directions,
                         uint8_t* const* unreliability, const SingularPointList* points, int radius,
                         ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return 255;
    const WorkspaceFor ws(workspace);
    const size_t w = static_cast<size_t>(width);
    // The reliability of the whole image is worked out first, because each window also needs the
    // rows below the current one.
    uint8_t* reliable = ws->planeA.Get(w * height);
    for (int y = 0; y < height; ++y)
        OSTREL_VECTOR_OR_PORTABLE(ReliableRow, width, unreliability[y], params->pixelReliabilityLimit, reliable + y * w);
    windowsums::RowSums counts(width, height, radius, ws->windowColumns.Get(w), ws->windowPrefix.Get(w + 1));
    int32_t* row = ws->windowRow.Get(w);
    // Two rows in one buffer: the first is marked by MarkNearPoints, the second stays zero
    // throughout.
    uint8_t* near = ws->nearPoints.Get(2 * w);
    uint8_t* nothingNear = near + w;
    memset(nothingNear, 0, w);
    // With radius 7 this is 112, so 113 reliable pixels are needed. The number is the same for
    // every pixel, also at the image border.
    const int half = (2 * radius + 1) * (2 * radius + 1) / 2;
    int64_t sum = 0, counted = 0;
    for (int y = 0; y < height; ++y) {
        counts.Next(y, [&](int r) { return reliable + r * w; }, row);
        // 256 is 16 squared: pixels closer than 16 to a point are kept. For a row without such
        // pixels near is not cleared, so the zero row takes its place.
        const bool anyNear = MarkNearPoints(points, y, 256, width, near);
        OSTREL_VECTOR_OR_PORTABLE(SegmentRow, width, row, half, anyNear ? near : nothingNear, unreliability[y],
                                  directions[y], &sum, &counted);
    }
    // The test also prevents a division by zero when the whole image is background.
    return counted ? static_cast<int>(sum / counted) : 255;
}
