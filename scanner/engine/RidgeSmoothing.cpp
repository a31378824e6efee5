#include "scanner/engine/RidgeSmoothing.h"

#include "scanner/engine/Matcher.h"
#include "scanner/engine/ExtractionWorkspace.h"
#include "scanner/engine/Orientation.h"
#include "scanner/engine/VectorInstructions.h"
#include "scanner/engine/WindowSums.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#ifdef OSTREL_ENGINE_AVX2
#include <immintrin.h>
#define OSTREL_SMOOTHING_AVX2 1
#endif

namespace {

constexpr int kFilterReach = 6;
constexpr int kSquareSamples = 101;
constexpr int kMinimumRun = 6;
constexpr int kPaddedTaps = 15;

// Nearest pixel; a sample exactly between two pixels goes away from the
// centre, so that the filter stays symmetric.
int RoundSymmetric(double v)
{
    return v < 0 ? -static_cast<int>(std::floor(-v + 0.5)) : static_cast<int>(std::floor(v + 0.5));
}

struct FilterTable {
    DirectionFilter filters[kOrientationCodes];
    FilterTable()
    {
        // Eleven unit squares along the line through the pixel, each sampled
        // at 101 x 101 points; every sample weighs the pixel it falls in.
        for (int o = 0; o < kOrientationCodes; ++o) {
            const double a = 1.5 * o * std::numbers::pi / 180.0;
            const double ca = std::cos(a), sa = std::sin(a);
            int weight[2 * kFilterReach + 1][2 * kFilterReach + 1] = {};
            for (int t = -5; t <= 5; ++t) {
                for (int i = 0; i < kSquareSamples; ++i) {
                    const double u = t + (i - kSquareSamples / 2) / static_cast<double>(kSquareSamples);
                    for (int j = 0; j < kSquareSamples; ++j) {
                        const double v = (j - kSquareSamples / 2) / static_cast<double>(kSquareSamples);
                        const int px = RoundSymmetric(u * ca - v * sa);
                        const int py = RoundSymmetric(u * sa + v * ca);
                        ++weight[py + kFilterReach][px + kFilterReach];
                    }
                }
            }
            DirectionFilter& f = filters[o];
            f.centre = static_cast<int16_t>(weight[kFilterReach][kFilterReach]);
            f.count = 0;
            for (int dy = -kFilterReach; dy <= 0; ++dy) {
                for (int dx = -kFilterReach; dx <= kFilterReach; ++dx) {
                    if (dy == 0 && dx >= 0)
                        break;
                    const int w = weight[dy + kFilterReach][dx + kFilterReach];
                    if (w == 0 || f.count >= 18)
                        continue;
                    f.taps[f.count++] = {static_cast<int8_t>(dy), static_cast<int8_t>(dx), static_cast<int16_t>(w)};
                }
            }
        }
    }
};

struct EdgeWeights {
    uint8_t weight[kOrientationCodes];
    EdgeWeights()
    {
        for (int o = 0; o < kOrientationCodes; ++o) {
            const double s = std::sin(3.0 * o * std::numbers::pi / 180.0);
            // Halves round up; the small margin keeps 94.5 from landing below.
            weight[o] = static_cast<uint8_t>(std::floor(100.0 - 22.0 * s * s + 0.5 + 1e-9));
        }
    }
};

bool HasOrientation(int o)
{
    return o < kOrientationCodes;
}

// The filters as offsets into an image of a given row length, with their
// weights; every direction padded with taps of weight 0 to one count, so
// that a pixel's loop has a fixed length. `pairs` counts the taps two by
// two, for the vector path.
struct RowFilters {
    struct Tap {
        int32_t offset, weight;
    };
    Tap taps[kOrientationCodes][18];
    int32_t pairs[kOrientationCodes];
    bool padded; // no direction has more than kPaddedTaps taps
    // The vector path's form: each pair's two weights packed as 16-bit
    // halves (usable when every weight fits the 16-bit multiplication).
    int32_t packed[kOrientationCodes][8];
    bool vector;

    RowFilters(const DirectionFilter* table, int width)
    {
        int longest = 0;
        vector = true;
        for (int o = 0; o < kOrientationCodes; ++o) {
            for (int k = 0; k < 18; ++k)
                taps[o][k] = {0, 0};
            for (int k = 0; k < table[o].count; ++k)
                taps[o][k] = {table[o].taps[k].dy * width + table[o].taps[k].dx, table[o].taps[k].weight};
            longest = std::max(longest, static_cast<int>(table[o].count));
            pairs[o] = (table[o].count + 1) / 2;
            vector = vector && table[o].centre >= 0;
            for (int k = 0; k < 16; ++k) {
                vector = vector && taps[o][k].weight >= 0 && taps[o][k].weight < 32768;
                if (k % 2 == 0)
                    packed[o][k / 2] = taps[o][k].weight;
                else
                    packed[o][k / 2] |= taps[o][k].weight << 16;
            }
        }
        padded = longest <= kPaddedTaps;
        vector = vector && padded;
    }
};

// What a smoothing pass works on.
struct SmoothingPass {
    int width, height;
    const uint8_t* src;         // the image as the pass began (+32 bytes)
    const DirectionFilter* table;
    const RowFilters* filters;
};

// The filtered value of interior pixel p (the filter's reach inside).
inline int FilterPixel(const SmoothingPass& s, const uint8_t* p, int o)
{
    const RowFilters::Tap* t = s.filters->taps[o];
    int acc = s.table[o].centre * p[0];
    if (s.filters->padded) {
        for (int k = 0; k < kPaddedTaps; ++k)
            acc += t[k].weight * (p[t[k].offset] + p[-t[k].offset]);
    } else {
        for (int k = 0; k < s.table[o].count; ++k)
            acc += t[k].weight * (p[t[k].offset] + p[-t[k].offset]);
    }
    // The weights total 10201 x 11 (acc is never negative).
    return acc / (10201 * 11);
}

// The mean of the 3 x 3 neighbourhood of interior pixel p.
inline int BoxPixel(const uint8_t* p, int width)
{
    const int sum = p[-width - 1] + p[-width] + p[-width + 1] + p[-1] + p[0] + p[1] + p[width - 1] + p[width] +
                    p[width + 1];
    return sum / 9;
}

// Interior pixels x0 .. x1 - 1 of interior row y, one at a time; a long run
// of one orientation (a block map expanded to pixels) is filtered tap by tap
// along the run. Returns whether any pixel was smoothed.
bool SmoothRowPortable(const SmoothingPass& s, int y, int x0, int x1, const uint8_t* dir, uint8_t* out,
                       uint8_t* planRow, int32_t* runSums)
{
    const int width = s.width;
    const uint8_t* row = s.src + static_cast<size_t>(y) * width;
    bool any = false;
    // The end of the last run that was looked at and not taken: a pixel
    // inside it belongs to the same run, too short or without an
    // orientation, and is not taken either.
    int notTakenEnd = 0;
    for (int x = x0; x < x1; ++x) {
        const int o = dir[x] & kOrientationBits;
        if (!planRow && x >= notTakenEnd) {
            int end = x + 1;
            while (end < x1 && (dir[end] & kOrientationBits) == o)
                ++end;
            notTakenEnd = end;
            if (HasOrientation(o) && end - x >= kMinimumRun) {
                const RowFilters::Tap* t = s.filters->taps[o];
                const int n = s.table[o].count;
                const int centre = s.table[o].centre;
                const int len = end - x;
                const uint8_t* p = row + x;
                int32_t* a = runSums;
                for (int i = 0; i < len; ++i)
                    a[i] = centre * p[i];
                for (int k = 0; k < n; ++k) {
                    const uint8_t* plus = p + t[k].offset;
                    const uint8_t* minus = p - t[k].offset;
                    const int32_t w = t[k].weight;
                    for (int i = 0; i < len; ++i)
                        a[i] += w * (plus[i] + minus[i]);
                }
                for (int i = 0; i < len; ++i)
                    out[x + i] = static_cast<uint8_t>(a[i] / (10201 * 11));
                any = true;
                x = end - 1;
                continue;
            }
        }
        if (planRow) {
            if ((planRow[x] & 7) == 0)
                continue;
            --planRow[x];
        }
        any = true;
        const uint8_t* p = row + x;
        out[x] = static_cast<uint8_t>(HasOrientation(o) ? FilterPixel(s, p, o) : BoxPixel(p, width));
    }
    return any;
}

#ifdef OSTREL_SMOOTHING_AVX2

OSTREL_AVX2 inline __m256i WideBytes(const uint8_t* q)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
}

// floor(v / 112211) in every lane by the reciprocal, exact for 0 <= v < 2^31.
OSTREL_AVX2 inline __m256i DivideByWeightTotal(__m256i v)
{
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d r = _mm256_set1_pd(1.0 / (10201 * 11));
    const __m256d a = _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), half), r);
    const __m256d b = _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), half), r);
    return _mm256_set_m128i(_mm256_cvttpd_epi32(b), _mm256_cvttpd_epi32(a));
}

// The filtered values of the sixteen pixels from p on (p[0] .. p[15], taps
// read up to 16 bytes past the last one's reach) by orientation o's filter.
OSTREL_AVX2 __m128i FilterSixteen(const uint8_t* p, const RowFilters& f, int o, int centreWeight)
{
    const __m256i zero = _mm256_setzero_si256();
    const RowFilters::Tap* t = f.taps[o];
    // Pixels 0-3 and 8-11 gather in lo, 4-7 and 12-15 in hi (the lanes of
    // 16-bit interleaving).
    const __m256i centre = WideBytes(p);
    const __m256i cw = _mm256_set1_epi32(centreWeight);
    __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(centre, zero), cw);
    __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(centre, zero), cw);
    const int pairs = f.pairs[o];
    for (int k = 0; k < pairs; ++k) {
        const int32_t o1 = t[2 * k].offset, o2 = t[2 * k + 1].offset;
        const __m256i a = _mm256_add_epi16(WideBytes(p + o1), WideBytes(p - o1));
        const __m256i b = _mm256_add_epi16(WideBytes(p + o2), WideBytes(p - o2));
        const __m256i w = _mm256_set1_epi32(f.packed[o][k]);
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
    }
    const __m256i q = _mm256_packus_epi32(DivideByWeightTotal(lo), DivideByWeightTotal(hi));
    return _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
}

// The 3 x 3 means of the sixteen pixels from p on: floor(sum / 9) as
// (sum x 7282) >> 16, exact for sums up to 9 x 255.
OSTREL_AVX2 __m128i BoxSixteen(const uint8_t* p, int width)
{
    __m256i sum = _mm256_setzero_si256();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum = _mm256_add_epi16(sum, WideBytes(p + dy * width + dx));
    const __m256i q = _mm256_mulhi_epu16(sum, _mm256_set1_epi16(7282));
    return _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
}

// The same row sixteen pixels at a time while whole groups of sixteen fit
// the row: a group is a run of one orientation (or of none) from x on; a
// plan picks which of its pixels take the result. The rest goes the
// portable way.
OSTREL_AVX2 bool SmoothRowAvx2(const SmoothingPass& s, int y, int x0, int x1, const uint8_t* dir, uint8_t* out,
                               uint8_t* planRow, int32_t* runSums)
{
    const int width = s.width;
    const uint8_t* row = s.src + static_cast<size_t>(y) * width;
    const __m128i orientationBits = _mm_set1_epi8(static_cast<char>(kOrientationBits));
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    bool any = false;
    int x = x0;
    // Loads and stores of sixteen bytes stay inside the row.
    const int last = std::min(x1, width - 16);
    while (x <= last) {
        const __m128i d = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dir + x)), orientationBits);
        const int o = dir[x] & kOrientationBits;
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_set1_epi8(static_cast<char>(o)))));
        const int run = std::min(__builtin_ctz(~same), x1 - x);
        __m128i take = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(run)), lanes);
        __m128i planned = _mm_setzero_si128();
        if (planRow) {
            planned = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planRow + x));
            take = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_and_si128(planned, _mm_set1_epi8(7)), _mm_setzero_si128()), take);
            if (_mm_testz_si128(take, take)) {
                x += run;
                continue;
            }
        }
        const __m128i filtered = HasOrientation(o) ? FilterSixteen(row + x, *s.filters, o, s.table[o].centre)
                                                   : BoxSixteen(row + x, width);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_blendv_epi8(old, filtered, take));
        if (planRow)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planRow + x), _mm_add_epi8(planned, take));
        any = true;
        x += run;
    }
    if (x < x1)
        any = SmoothRowPortable(s, y, x, x1, dir, out, planRow, runSums) || any;
    return any;
}

#endif

// Smooths the pixels chosen by `plan` (every pixel when null; else those
// whose count in bits 0..2 is not 0, lowering the count). Returns whether any
// pixel was smoothed.
bool SmoothPixels(int width, int height, uint8_t** image, uint8_t* const* directions, uint8_t** plan,
                  ExtractionWorkspace& ws)
{
    if (width <= 0 || height <= 0)
        return false;
    const DirectionFilter* table = DirectionFilterTable();
    // The copy has room for the vector filter's reads past the last pixel.
    const size_t pixels = static_cast<size_t>(width) * height;
    uint8_t* src = ws.smoothSource.Get(pixels + 32);
    for (int y = 0; y < height; ++y)
        memcpy(src + static_cast<size_t>(y) * width, image[y], width);
    memset(src + pixels, 0, 32);
    const RowFilters filters(table, width);
    const SmoothingPass pass{width, height, src, table, &filters};
#ifdef OSTREL_SMOOTHING_AVX2
    const bool vector = filters.vector && VectorInstructionsInUse();
#endif

    // A pixel nearer an edge than the filter reaches: only the taps inside.
    // They are read from a copy framed by zeros with a plane of 1 inside,
    // so that the sum and the weight of the taps inside need no tests. The
    // plane of inside flags depends only on the size: it is kept.
    const int framedWidth = width + 2 * kFilterReach;
    const int framedHeight = height + 2 * kFilterReach;
    const size_t framedPixels = static_cast<size_t>(framedWidth) * framedHeight;
    uint8_t* framed = nullptr;
    uint8_t* inside = nullptr;
    int32_t framedTaps[kOrientationCodes][18];
    auto frame = [&] {
        framed = ws.smoothFramed.Get(framedPixels);
        const size_t band = static_cast<size_t>(kFilterReach) * framedWidth;
        memset(framed, 0, band);
        memset(framed + framedPixels - band, 0, band);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = framed + static_cast<size_t>(y + kFilterReach) * framedWidth;
            memset(row, 0, kFilterReach);
            memcpy(row + kFilterReach, src + static_cast<size_t>(y) * width, width);
            memset(row + kFilterReach + width, 0, kFilterReach);
        }
        inside = ws.smoothInside.Get(framedPixels);
        if (ws.framedWidth != framedWidth || ws.framedHeight != framedHeight) {
            memset(inside, 0, framedPixels);
            for (int y = 0; y < height; ++y)
                memset(inside + static_cast<size_t>(y + kFilterReach) * framedWidth + kFilterReach, 1, width);
            ws.framedWidth = framedWidth;
            ws.framedHeight = framedHeight;
        }
        for (int o = 0; o < kOrientationCodes; ++o)
            for (int k = 0; k < table[o].count; ++k)
                framedTaps[o][k] = table[o].taps[k].dy * framedWidth + table[o].taps[k].dx;
    };
    auto edgePixel = [&](int y, int x, int o) {
        if (!framed)
            frame();
        const size_t c = static_cast<size_t>(y + kFilterReach) * framedWidth + kFilterReach + x;
        const uint8_t* p = framed + c;
        const uint8_t* in = inside + c;
        if (!HasOrientation(o)) {
            int sum = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    sum += p[dy * framedWidth + dx];
                    n += in[dy * framedWidth + dx];
                }
            return sum / n;
        }
        const DirectionFilter& f = table[o];
        int acc = f.centre * p[0];
        int weights = f.centre;
        for (int k = 0; k < f.count; ++k) {
            const int32_t offset = framedTaps[o][k];
            const int w = f.taps[k].weight;
            acc += w * (p[offset] + p[-offset]);
            weights += w * (in[offset] + in[-offset]);
        }
        return acc / weights;
    };
    // Pixels x0 .. x1 - 1 of row y near an edge.
    bool any = false;
    auto edgePixels = [&](int y, int x0, int x1, const uint8_t* dir, uint8_t* out, uint8_t* planRow) {
        for (int x = x0; x < x1; ++x) {
            if (planRow) {
                if ((planRow[x] & 7) == 0)
                    continue;
                --planRow[x];
            }
            any = true;
            out[x] = static_cast<uint8_t>(edgePixel(y, x, dir[x] & kOrientationBits));
        }
    };

    int32_t* runSums = ws.smoothRun.Get(static_cast<size_t>(width));
    const int interiorFrom = std::min(kFilterReach, width);
    const int interiorTo = std::max(interiorFrom, width - kFilterReach);
    for (int y = 0; y < height; ++y) {
        const uint8_t* dir = directions[y];
        uint8_t* out = image[y];
        uint8_t* planRow = plan ? plan[y] : nullptr;
        if (planRow) {
            // A row without planned pixels has nothing to do.
            uint8_t counts = 0;
            for (int x = 0; x < width; ++x)
                counts |= planRow[x];
            if ((counts & 7) == 0)
                continue;
        }
        if (y < kFilterReach || y >= height - kFilterReach) {
            edgePixels(y, 0, width, dir, out, planRow);
            continue;
        }
        edgePixels(y, 0, interiorFrom, dir, out, planRow);
#ifdef OSTREL_SMOOTHING_AVX2
        if (vector)
            any = SmoothRowAvx2(pass, y, interiorFrom, interiorTo, dir, out, planRow, runSums) || any;
        else
#endif
            any = SmoothRowPortable(pass, y, interiorFrom, interiorTo, dir, out, planRow, runSums) || any;
        edgePixels(y, interiorTo, width, dir, out, planRow);
    }
    return any;
}

// Orientation (and unreliability) of every pixel over the (2r+1) x (2r+1)
// window, without the flat-area test and without scaling clipped windows,
// into the workspace's planes.
void OrientationOfWindows(int width, int height, uint8_t* const* image, int radius, bool withUnreliability,
                          ExtractionWorkspace& ws)
{
    const size_t n = static_cast<size_t>(width) * height;
    uint8_t* orientation = ws.windowOrientation.Get(n);
    uint8_t* unreliability = withUnreliability ? ws.windowUnreliability.Get(n) : nullptr;
    ForEachWindowRow(width, height, image, radius, ws, [&](int y, const int32_t* sums) {
        // Pixel windows sum at most 625 x 510: 32-bit arithmetic is exact.
        const size_t i = static_cast<size_t>(y) * width;
        OrientationOfSums(width, sums, sums + width, sums + 2 * width, sums + 3 * width, -1, orientation + i,
                          unreliability ? unreliability + i : nullptr);
    });
}

} // namespace

const DirectionFilter* DirectionFilterTable()
{
    static const FilterTable table;
    return table.filters;
}

int EdgeWeight(int orientation)
{
    static const EdgeWeights weights;
    return HasOrientation(orientation) ? weights.weight[orientation] : 0;
}

void SmoothAlongRidges(int width, int height, uint8_t** image, uint8_t* const* directions,
                       ExtractionWorkspace* workspace)
{
    const WorkspaceFor ws(workspace);
    SmoothPixels(width, height, image, directions, nullptr, *ws);
}

void SmoothAlongRidgesIterated(const ExtractionParams* params, int width, int height, uint8_t** image, int radius,
                               ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    uint8_t** rows = ws->windowOrientationRows.Get(static_cast<size_t>(height));
    for (int pass = 0; pass < params->levelModeA; ++pass) {
        OrientationOfWindows(width, height, image, radius, false, *ws);
        const uint8_t* orientation = ws->windowOrientation.Get(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            rows[y] = const_cast<uint8_t*>(orientation) + static_cast<size_t>(y) * width;
        SmoothPixels(width, height, image, rows, nullptr, *ws);
    }
}

int PlannedSmoothingPasses(const ExtractionParams* params, int unreliability)
{
    const int cap = params->smoothingCap;
    const int floor = params->smoothingFloor;
    const int range = cap - floor;
    int passes = params->levelModeB;
    // A cap not above the floor leaves no range to plan over.
    if (range > 0) {
        int level = std::max(0, std::min(unreliability, cap) - floor) * params->levelModeC;
        while (level >= range / 2) {
            ++passes;
            level -= range;
        }
    }
    return std::clamp(passes, 0, 7);
}

void PlanAdaptiveSmoothing(const ExtractionParams* params, int width, int height, uint8_t* const* image,
                           uint8_t** directions, uint8_t** plan, const SingularPointList* points, int radius,
                           ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    OrientationOfWindows(width, height, image, radius, true, *ws);
    const size_t n = static_cast<size_t>(width) * height;
    const uint8_t* orientation = ws->windowOrientation.Get(n);
    const uint8_t* unreliability = ws->windowUnreliability.Get(n);
    // The passes of every unreliability, worked out once.
    uint8_t passes[256];
    for (int u = 0; u < 256; ++u)
        passes[u] = static_cast<uint8_t>(PlannedSmoothingPasses(params, u));
    uint8_t* near = ws->nearPoints.Get(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        uint8_t* d = directions[y];
        uint8_t* p = plan[y];
        const uint8_t* o = orientation + static_cast<size_t>(y) * width;
        const uint8_t* u = unreliability + static_cast<size_t>(y) * width;
        const bool anyNear = MarkNearPoints(points, y, 9, width, near);
        for (int x = 0; x < width; ++x) {
            d[x] = static_cast<uint8_t>((d[x] & kBackgroundBit) | o[x]);
            p[x] &= static_cast<uint8_t>(~7);
            if ((d[x] & kBackgroundBit) || (anyNear && near[x]))
                continue;
            p[x] |= passes[u[x]];
        }
    }
}

void SmoothAlongRidgesAdaptive(int width, int height, uint8_t** image, uint8_t* const* directions, uint8_t** plan,
                               ExtractionWorkspace* workspace)
{
    const WorkspaceFor ws(workspace);
    while (SmoothPixels(width, height, image, directions, plan, *ws)) {
    }
}

namespace {

// The binarisations' thresholds, plane by plane; each loop is written once
// and compiled for the portable path and for AVX2.
struct GreyPlanes {
    int width, height;
    uint8_t* const* grey; // rows
    uint8_t** out;        // rows (may be grey's)
};

OSTREL_INLINE void ThresholdAtMean(const GreyPlanes& g, const uint8_t* mean)
{
    for (int y = 0; y < g.height; ++y) {
        const uint8_t* __restrict in = g.grey[y];
        const uint8_t* __restrict m = mean + static_cast<size_t>(y) * g.width;
        uint8_t* out = g.out[y];
        const int width = g.width;
        for (int x = 0; x < width; ++x)
            out[x] = in[x] >= m[x] ? 255 : 0;
    }
}

OSTREL_INLINE void ThresholdAtTwoMeans(const GreyPlanes& g, const uint8_t* small, const uint8_t* large)
{
    for (int y = 0; y < g.height; ++y) {
        const uint8_t* __restrict in = g.grey[y];
        const uint8_t* __restrict s = small + static_cast<size_t>(y) * g.width;
        const uint8_t* __restrict l = large + static_cast<size_t>(y) * g.width;
        uint8_t* out = g.out[y];
        const int width = g.width;
        for (int x = 0; x < width; ++x)
            out[x] = in[x] >= (s[x] + l[x]) / 2 ? 255 : 0;
    }
}

OSTREL_INLINE void ThresholdByDensity(const GreyPlanes& g, uint8_t* const* density, const uint8_t* small,
                                      const uint8_t* medium, const uint8_t* large, int high, int low)
{
    for (int y = 0; y < g.height; ++y) {
        const uint8_t* in = g.grey[y];
        const uint8_t* __restrict dn = density[y];
        const size_t i = static_cast<size_t>(y) * g.width;
        const uint8_t* __restrict s = small + i;
        const uint8_t* __restrict m = medium + i;
        const uint8_t* __restrict l = large + i;
        uint8_t* out = g.out[y];
        const int width = g.width;
        for (int x = 0; x < width; ++x) {
            const int d = dn[x];
            const int sx = s[x], mx = m[x], lx = l[x];
            const int mean = d >= high ? sx : d >= low ? mx : lx;
            out[x] = in[x] >= mean ? 255 : 0;
        }
    }
}

// 1 for a foreground pixel off the frame, and whether its 3 x 3
// neighbourhood in the binary image is neither all ridge nor all background,
// for the pixels 1 .. width - 2 of row y (y off the frame).
OSTREL_INLINE void EdgeRow(int width, uint8_t* const* binary, uint8_t* const* directions, int y, uint8_t* fg,
                           uint8_t* edge)
{
    const uint8_t* __restrict up = binary[y - 1];
    const uint8_t* __restrict row = binary[y];
    const uint8_t* __restrict dn = binary[y + 1];
    const uint8_t* __restrict dir = directions[y];
    for (int x = 1; x < width - 1; ++x) {
        const int sum = up[x - 1] + up[x] + up[x + 1] + row[x - 1] + row[x] + row[x + 1] + dn[x - 1] + dn[x] +
                        dn[x + 1];
        const uint8_t foreground = (dir[x] & kBackgroundBit) == 0;
        fg[x] = foreground;
        edge[x] = foreground & (sum >= 9) & (sum <= 2286);
    }
}

OSTREL_INLINE void EdgePlanes(int width, int height, uint8_t* const* binary, uint8_t* const* directions, uint8_t* fg,
                              uint8_t* edge)
{
    const size_t w = static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        uint8_t* f = fg + y * w;
        uint8_t* e = edge + y * w;
        f[0] = e[0] = 0;
        f[width - 1] = e[width - 1] = 0;
        if (y == 0 || y == height - 1) {
            memset(f, 0, w);
            memset(e, 0, w);
            continue;
        }
        EdgeRow(width, binary, directions, y, f, e);
    }
}

// The foreground pixels off the frame, and those of them on a ridge edge.
OSTREL_INLINE void CountEdges(int width, int height, uint8_t* const* binary, uint8_t* const* directions, uint8_t* fg,
                              uint8_t* edge, int64_t* foreground, int64_t* edges)
{
    int64_t f = 0, e = 0;
    for (int y = 1; y < height - 1; ++y) {
        EdgeRow(width, binary, directions, y, fg, edge);
        int32_t rowF = 0, rowE = 0;
        for (int x = 1; x < width - 1; ++x) {
            rowF += fg[x];
            rowE += edge[x];
        }
        f += rowF;
        e += rowE;
    }
    *foreground = f;
    *edges = e;
}

// The weighted share of edge pixels among the foreground pixels of every
// window: floor(edge x 255 / fg), by a division of doubles that is exact
// for 31-bit numerators and divisors (a quotient that is not whole lies at
// least 1 / fg below the next integer, beyond the rounding), then
// x weight / 100.
OSTREL_INLINE void DensityRow(int width, const int32_t* __restrict fgSum, const int32_t* __restrict edgeSum,
                              const uint8_t* __restrict dir, const uint8_t* __restrict weights, uint8_t* __restrict out)
{
    for (int x = 0; x < width; ++x) {
        // edge <= fg: the share of a window without foreground is 0 / 1.
        const int f = fgSum[x];
        out[x] = static_cast<uint8_t>(static_cast<double>(edgeSum[x] * 255) / static_cast<double>(f + (f == 0)));
    }
    for (int x = 0; x < width; ++x)
        out[x] = static_cast<uint8_t>(out[x] * weights[dir[x] & kOrientationBits] / 100);
}

OSTREL_INLINE void Majority(int width, int height, const uint8_t* src, uint8_t** binary)
{
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* __restrict up = src + static_cast<size_t>(y - 1) * width;
        const uint8_t* __restrict row = up + width;
        const uint8_t* __restrict dn = row + width;
        uint8_t* __restrict out = binary[y];
        for (int x = 1; x < width - 1; ++x) {
            const int sum = up[x - 1] + up[x] + up[x + 1] + row[x - 1] + row[x] + row[x + 1] + dn[x - 1] + dn[x] +
                            dn[x + 1];
            out[x] = sum >= 1152 ? 255 : 0;
        }
    }
}

#ifdef OSTREL_SMOOTHING_AVX2
OSTREL_AVX2 void ThresholdAtMeanAvx2(const GreyPlanes& g, const uint8_t* mean)
{
    ThresholdAtMean(g, mean);
}
OSTREL_AVX2 void ThresholdAtTwoMeansAvx2(const GreyPlanes& g, const uint8_t* small, const uint8_t* large)
{
    ThresholdAtTwoMeans(g, small, large);
}
OSTREL_AVX2 void ThresholdByDensityAvx2(const GreyPlanes& g, uint8_t* const* density, const uint8_t* small,
                                        const uint8_t* medium, const uint8_t* large, int high, int low)
{
    ThresholdByDensity(g, density, small, medium, large, high, low);
}
OSTREL_AVX2 void EdgePlanesAvx2(int width, int height, uint8_t* const* binary, uint8_t* const* directions, uint8_t* fg,
                                uint8_t* edge)
{
    EdgePlanes(width, height, binary, directions, fg, edge);
}
OSTREL_AVX2 void CountEdgesAvx2(int width, int height, uint8_t* const* binary, uint8_t* const* directions, uint8_t* fg,
                                uint8_t* edge, int64_t* foreground, int64_t* edges)
{
    CountEdges(width, height, binary, directions, fg, edge, foreground, edges);
}
OSTREL_AVX2 void DensityRowAvx2(int width, const int32_t* fgSum, const int32_t* edgeSum, const uint8_t* dir,
                                const uint8_t* weights, uint8_t* out)
{
    DensityRow(width, fgSum, edgeSum, dir, weights, out);
}
OSTREL_AVX2 void MajorityAvx2(int width, int height, const uint8_t* src, uint8_t** binary)
{
    Majority(width, height, src, binary);
}
#endif

// The edge weights of the direction codes 0..127 (0 without a direction).
struct EdgeWeightTable {
    uint8_t weight[128];
    EdgeWeightTable()
    {
        for (int o = 0; o < 128; ++o)
            weight[o] = static_cast<uint8_t>(EdgeWeight(o));
    }
};

} // namespace

void BinarizationMeans(const ExtractionParams* params, int width, int height, uint8_t* const* grey, uint8_t* means,
                       ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    const size_t n = static_cast<size_t>(width) * height;
    windowsums::Mean(width, height, params->binarizeRadiusSmall, grey, means, *ws);
    windowsums::Mean(width, height, params->binarizeRadiusMedium, grey, means + n, *ws);
    windowsums::Mean(width, height, params->binarizeRadiusLarge, grey, means + 2 * n, *ws);
}

namespace {

// The binarisation means of every pixel in the workspace's buffer.
const uint8_t* MeansInWorkspace(const ExtractionParams* params, int width, int height, uint8_t* const* grey,
                                ExtractionWorkspace& ws)
{
    uint8_t* means = ws.binarizationMeans.Get(3 * static_cast<size_t>(width) * height);
    BinarizationMeans(params, width, height, grey, means, &ws);
    return means;
}

} // namespace

void BinarizeLocalMean(int width, int height, uint8_t** image, int radius, ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    uint8_t* mean = ws->meanPlanes.Get(static_cast<size_t>(width) * height);
    windowsums::Mean(width, height, radius, image, mean, *ws);
    const GreyPlanes g{width, height, image, image};
    OSTREL_VECTOR_OR_PORTABLE(ThresholdAtMean, g, mean);
}

void BinarizeTwoWindowsWithMeans(int width, int height, uint8_t* const* grey, uint8_t** binary, const uint8_t* means)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t n = static_cast<size_t>(width) * height;
    const GreyPlanes g{width, height, grey, binary};
    OSTREL_VECTOR_OR_PORTABLE(ThresholdAtTwoMeans, g, means, means + 2 * n);
}

void BinarizeTwoWindows(const ExtractionParams* params, int width, int height, uint8_t* const* grey, uint8_t** binary,
                        ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    BinarizeTwoWindowsWithMeans(width, height, grey, binary, MeansInWorkspace(params, width, height, grey, *ws));
}

void EdgeDensityMap(int width, int height, uint8_t** binary, uint8_t* const* directions, int radius,
                    ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    // 1 for a foreground pixel off the frame; `edge` also 1 when it lies on
    // a ridge edge.
    const size_t w = static_cast<size_t>(width);
    const size_t n = w * height;
    uint8_t* fg = ws->planeA.Get(n);
    uint8_t* edge = ws->planeB.Get(n);
    if (width < 3 || height < 3) {
        memset(fg, 0, n);
        memset(edge, 0, n);
    } else {
        OSTREL_VECTOR_OR_PORTABLE(EdgePlanes, width, height, binary, directions, fg, edge);
    }
    windowsums::RowSums fgSums(width, height, radius, ws->windowColumns.Get(w), ws->windowPrefix.Get(w + 1));
    windowsums::RowSums edgeSums(width, height, radius, ws->windowColumnsB.Get(w), ws->windowPrefixB.Get(w + 1));
    int32_t* fgRow = ws->windowRow.Get(w);
    int32_t* edgeRow = ws->windowRowB.Get(w);
    static const EdgeWeightTable weights;
    for (int y = 0; y < height; ++y) {
        fgSums.Next(y, [&](int r) { return fg + r * w; }, fgRow);
        edgeSums.Next(y, [&](int r) { return edge + r * w; }, edgeRow);
        OSTREL_VECTOR_OR_PORTABLE(DensityRow, width, fgRow, edgeRow, directions[y], weights.weight, binary[y]);
    }
}

void BinarizeAdaptiveWithMeans(const ExtractionParams* params, int width, int height, uint8_t** grey,
                               uint8_t* const* density, const uint8_t* means)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t n = static_cast<size_t>(width) * height;
    const GreyPlanes g{width, height, grey, grey};
    OSTREL_VECTOR_OR_PORTABLE(ThresholdByDensity, g, density, means, means + n, means + 2 * n, params->densityHigh,
                              params->densityLow);
}

void BinarizeAdaptive(const ExtractionParams* params, int width, int height, uint8_t** grey, uint8_t* const* density,
                      ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    BinarizeAdaptiveWithMeans(params, width, height, grey, density, MeansInWorkspace(params, width, height, grey, *ws));
}

void MajorityFilter(int width, int height, uint8_t** binary, ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    uint8_t* src = ws->planeA.Get(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        memcpy(src + static_cast<size_t>(y) * width, binary[y], width);
    OSTREL_VECTOR_OR_PORTABLE(Majority, width, height, src, binary);
    for (int x = 0; x < width; ++x) {
        binary[0][x] = 255;
        binary[height - 1][x] = 255;
    }
    for (int y = 0; y < height; ++y) {
        binary[y][0] = 255;
        binary[y][width - 1] = 255;
    }
}

int EdgePixelRatio(int width, int height, uint8_t* const* binary, uint8_t* const* directions,
                   ExtractionWorkspace* workspace)
{
    if (width < 3 || height < 3)
        return 0;
    const WorkspaceFor ws(workspace);
    uint8_t* fg = ws->planeA.Get(static_cast<size_t>(width));
    uint8_t* edge = ws->planeB.Get(static_cast<size_t>(width));
    int64_t foreground = 0, edges = 0;
    OSTREL_VECTOR_OR_PORTABLE(CountEdges, width, height, binary, directions, fg, edge, &foreground, &edges);
    return foreground ? static_cast<int>(edges * 255 / foreground) : 0;
}
