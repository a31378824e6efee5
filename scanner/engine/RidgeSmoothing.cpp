#include "scanner/engine/RidgeSmoothing.h"

#include "scanner/engine/Matcher.h"
#include "scanner/engine/ExtractionWorkspace.h"
#include "scanner/engine/Orientation.h"
#include "scanner/engine/WindowSums.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__x86_64__) || defined(__i386__)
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

#ifdef OSTREL_SMOOTHING_AVX2

// One direction's filter for sixteen pixels at once: the taps in pairs, each
// pair's two weights packed as 16-bit halves, the centre weight alone.
struct VectorTaps {
    int32_t offset[16];
    int32_t pair[8];
    int32_t centre;
};

__attribute__((target("avx2"))) inline __m256i WideBytes(const uint8_t* q)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
}

// floor(v / 112211) in every lane by the reciprocal, exact for 0 <= v < 2^31.
__attribute__((target("avx2"))) inline __m256i DivideByWeightTotal(__m256i v)
{
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d r = _mm256_set1_pd(1.0 / (10201 * 11));
    const __m256d a = _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), half), r);
    const __m256d b = _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), half), r);
    return _mm256_set_m128i(_mm256_cvttpd_epi32(b), _mm256_cvttpd_epi32(a));
}

// The filtered values of the sixteen pixels from p on (p[0] .. p[15], taps
// read up to 16 bytes past the last one's reach).
__attribute__((target("avx2"))) void FilterSixteen(const uint8_t* p, const VectorTaps& t, uint8_t* result)
{
    const __m256i zero = _mm256_setzero_si256();
    // Pixels 0-3 and 8-11 gather in lo, 4-7 and 12-15 in hi (the lanes of
    // 16-bit interleaving).
    const __m256i centre = WideBytes(p);
    const __m256i centreWeight = _mm256_set1_epi32(t.centre);
    __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(centre, zero), centreWeight);
    __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(centre, zero), centreWeight);
    for (int k = 0; k < 16; k += 2) {
        const __m256i a = _mm256_add_epi16(WideBytes(p + t.offset[k]), WideBytes(p - t.offset[k]));
        const __m256i b = _mm256_add_epi16(WideBytes(p + t.offset[k + 1]), WideBytes(p - t.offset[k + 1]));
        const __m256i w = _mm256_set1_epi32(t.pair[k / 2]);
        lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
        hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
    }
    const __m256i q = _mm256_packus_epi32(DivideByWeightTotal(lo), DivideByWeightTotal(hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(result),
                     _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1)));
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
    // The taps as offsets into the copy, with their weights; every
    // direction padded with taps of weight 0 to one count, so that a pixel's
    // loop has a fixed length.
    struct Tap {
        int32_t offset, weight;
    };
    Tap taps[kOrientationCodes][18];
    int longest = 0;
    for (int o = 0; o < kOrientationCodes; ++o) {
        for (int k = 0; k < 18; ++k)
            taps[o][k] = {0, 0};
        for (int k = 0; k < table[o].count; ++k)
            taps[o][k] = {table[o].taps[k].dy * width + table[o].taps[k].dx, table[o].taps[k].weight};
        longest = std::max(longest, static_cast<int>(table[o].count));
    }
    const bool padded = longest <= kPaddedTaps;
#ifdef OSTREL_SMOOTHING_AVX2
    // Sixteen pixels at a time along runs of one orientation, when every
    // weight fits the 16-bit multiplication.
    bool vector = padded && VectorInstructionsInUse();
    VectorTaps vectorTaps[kOrientationCodes];
    for (int o = 0; vector && o < kOrientationCodes; ++o) {
        VectorTaps& v = vectorTaps[o];
        vector = table[o].centre >= 0;
        v.centre = table[o].centre;
        for (int k = 0; k < 16; ++k) {
            const Tap t = taps[o][k];
            vector = vector && t.weight >= 0 && t.weight < 32768;
            v.offset[k] = t.offset;
            if (k % 2 == 0)
                v.pair[k / 2] = t.weight;
            else
                v.pair[k / 2] |= t.weight << 16;
        }
    }
    alignas(16) uint8_t filtered[16];
#else
    const bool vector = false;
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

    bool any = false;
    int32_t* runSums = ws.smoothRun.Get(static_cast<size_t>(width));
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
        const uint8_t* row = src + static_cast<size_t>(y) * width;
        const bool interiorRow = y >= kFilterReach && y < height - kFilterReach;
        // The end of the last run that was looked at and not taken: a pixel
        // inside it belongs to the same run, too short or without an
        // orientation, and is not taken either.
        int notTakenEnd = 0;
        for (int x = 0; x < width; ++x) {
#ifdef OSTREL_SMOOTHING_AVX2
            // Up to sixteen pixels of one orientation filtered together; a
            // plan picks which of them take the result.
            if (vector && interiorRow && x >= kFilterReach && x < width - kFilterReach &&
                HasOrientation(dir[x] & kOrientationBits)) {
                const int o = dir[x] & kOrientationBits;
                int end = x + 1;
                while (end < width - kFilterReach && end - x < 16 && (dir[end] & kOrientationBits) == o)
                    ++end;
                bool wanted = !planRow;
                for (int i = x; i < end && !wanted; ++i)
                    wanted = (planRow[i] & 7) != 0;
                if (wanted) {
                    FilterSixteen(row + x, vectorTaps[o], filtered);
                    for (int i = 0; i < end - x; ++i) {
                        if (planRow) {
                            if ((planRow[x + i] & 7) == 0)
                                continue;
                            --planRow[x + i];
                        }
                        out[x + i] = filtered[i];
                    }
                    any = true;
                }
                x = end - 1;
                continue;
            }
#endif
            // A long run of one orientation (a block map expanded to pixels)
            // is filtered tap by tap along the run.
            if (!planRow && interiorRow && x >= kFilterReach && x >= notTakenEnd) {
                const int o = dir[x] & kOrientationBits;
                int end = x + 1;
                while (end < width - kFilterReach && (dir[end] & kOrientationBits) == o)
                    ++end;
                notTakenEnd = end;
                if (HasOrientation(o) && end - x >= kMinimumRun) {
                    const Tap* t = taps[o];
                    const int n = table[o].count;
                    const int centre = table[o].centre;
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
            const int o = dir[x] & kOrientationBits;
            if (!interiorRow || x < kFilterReach || x >= width - kFilterReach) {
                out[x] = static_cast<uint8_t>(edgePixel(y, x, o));
                continue;
            }
            const uint8_t* p = row + x;
            if (!HasOrientation(o)) {
                const int sum = p[-width - 1] + p[-width] + p[-width + 1] + p[-1] + p[0] + p[1] + p[width - 1] +
                                p[width] + p[width + 1];
                out[x] = static_cast<uint8_t>(sum / 9);
                continue;
            }
            const Tap* t = taps[o];
            int acc = table[o].centre * p[0];
            if (padded) {
                for (int k = 0; k < kPaddedTaps; ++k)
                    acc += t[k].weight * (p[t[k].offset] + p[-t[k].offset]);
            } else {
                for (int k = 0; k < table[o].count; ++k)
                    acc += t[k].weight * (p[t[k].offset] + p[-t[k].offset]);
            }
            // The weights total 10201 x 11 (acc is never negative).
            out[x] = static_cast<uint8_t>(acc / (10201 * 11));
        }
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
    for (int y = 0; y < height; ++y) {
        uint8_t* d = directions[y];
        uint8_t* p = plan[y];
        const uint8_t* o = orientation + static_cast<size_t>(y) * width;
        const uint8_t* u = unreliability + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            d[x] = static_cast<uint8_t>((d[x] & kBackgroundBit) | o[x]);
            p[x] &= static_cast<uint8_t>(~7);
            if ((d[x] & kBackgroundBit) || IsNearPoint(points, x, y, 9))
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

void BinarizeLocalMean(int width, int height, uint8_t** image, int radius, ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    uint8_t* mean = ws->meanPlanes.Get(static_cast<size_t>(width) * height);
    windowsums::Mean(width, height, radius, image, mean, *ws);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image[y];
        const uint8_t* m = mean + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            row[x] = row[x] >= m[x] ? 255 : 0;
    }
}

void BinarizeTwoWindows(const ExtractionParams* params, int width, int height, uint8_t* const* grey, uint8_t** binary,
                        ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    const size_t n = static_cast<size_t>(width) * height;
    uint8_t* small = ws->meanPlanes.Get(2 * n);
    uint8_t* large = small + n;
    windowsums::Mean(width, height, params->binarizeRadiusSmall, grey, small, *ws);
    windowsums::Mean(width, height, params->binarizeRadiusLarge, grey, large, *ws);
    for (int y = 0; y < height; ++y) {
        const uint8_t* g = grey[y];
        uint8_t* b = binary[y];
        const uint8_t* s = small + static_cast<size_t>(y) * width;
        const uint8_t* l = large + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            b[x] = g[x] >= (s[x] + l[x]) / 2 ? 255 : 0;
    }
}

namespace {

// Whether the 3 x 3 neighbourhood of (x, y) in the binary image is neither
// all ridge nor all background (the pixel must be off the frame).
inline bool OnRidgeEdge(uint8_t* const* binary, int x, int y)
{
    int sum = 0;
    for (int yy = y - 1; yy <= y + 1; ++yy)
        sum += binary[yy][x - 1] + binary[yy][x] + binary[yy][x + 1];
    return sum >= 9 && sum <= 2286;
}

} // namespace

void EdgeDensityMap(int width, int height, uint8_t** binary, uint8_t* const* directions, int radius,
                    ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    // 1 for a foreground pixel off the frame; `edge` also 1 when it lies on
    // a ridge edge.
    const size_t n = static_cast<size_t>(width) * height;
    uint8_t* fg = ws->planeA.Get(n);
    uint8_t* edge = ws->planeB.Get(n);
    memset(fg, 0, n);
    memset(edge, 0, n);
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            if (directions[y][x] & kBackgroundBit)
                continue;
            const size_t i = static_cast<size_t>(y) * width + x;
            fg[i] = 1;
            edge[i] = OnRidgeEdge(binary, x, y);
        }
    }
    const size_t w = static_cast<size_t>(width);
    windowsums::RowSums fgSums(width, height, radius, ws->windowColumns.Get(w), ws->windowPrefix.Get(w + 1));
    windowsums::RowSums edgeSums(width, height, radius, ws->windowColumnsB.Get(w), ws->windowPrefixB.Get(w + 1));
    int32_t* fgRow = ws->windowRow.Get(w);
    int32_t* edgeRow = ws->windowRowB.Get(w);
    const int side = 2 * radius + 1;
    double* reciprocal = ws->windowReciprocals.Get(static_cast<size_t>(side) * side + 1);
    for (int a = 1; a <= side * side; ++a)
        reciprocal[a] = 1.0 / static_cast<double>(a);
    for (int y = 0; y < height; ++y) {
        fgSums.Next(y, [&](int r) { return fg + static_cast<size_t>(r) * width; }, fgRow);
        edgeSums.Next(y, [&](int r) { return edge + static_cast<size_t>(r) * width; }, edgeRow);
        const uint8_t* d = directions[y];
        uint8_t* out = binary[y];
        for (int x = 0; x < width; ++x) {
            const int weight = EdgeWeight(d[x] & kOrientationBits);
            const int share = fgRow[x] ? windowsums::DivideByReciprocal(edgeRow[x] * 255, reciprocal[fgRow[x]]) : 0;
            out[x] = static_cast<uint8_t>(share * weight / 100);
        }
    }
}

void BinarizeAdaptive(const ExtractionParams* params, int width, int height, uint8_t** grey, uint8_t* const* density,
                      ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    const size_t n = static_cast<size_t>(width) * height;
    uint8_t* small = ws->meanPlanes.Get(3 * n);
    uint8_t* medium = small + n;
    uint8_t* large = medium + n;
    windowsums::Mean(width, height, params->binarizeRadiusSmall, grey, small, *ws);
    windowsums::Mean(width, height, params->binarizeRadiusMedium, grey, medium, *ws);
    windowsums::Mean(width, height, params->binarizeRadiusLarge, grey, large, *ws);
    for (int y = 0; y < height; ++y) {
        uint8_t* g = grey[y];
        const uint8_t* dn = density[y];
        const size_t i = static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int d = dn[x];
            const int mean = d >= params->densityHigh ? small[i + x] : d >= params->densityLow ? medium[i + x] : large[i + x];
            g[x] = g[x] >= mean ? 255 : 0;
        }
    }
}

void MajorityFilter(int width, int height, uint8_t** binary, ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    uint8_t* src = ws->planeA.Get(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        memcpy(src + static_cast<size_t>(y) * width, binary[y], width);
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            const uint8_t* p = src + static_cast<size_t>(y) * width + x;
            const int sum = p[-width - 1] + p[-width] + p[-width + 1] + p[-1] + p[0] + p[1] + p[width - 1] +
                            p[width] + p[width + 1];
            binary[y][x] = sum >= 1152 ? 255 : 0;
        }
    }
    for (int x = 0; x < width; ++x) {
        binary[0][x] = 255;
        binary[height - 1][x] = 255;
    }
    for (int y = 0; y < height; ++y) {
        binary[y][0] = 255;
        binary[y][width - 1] = 255;
    }
}

int EdgePixelRatio(int width, int height, uint8_t* const* binary, uint8_t* const* directions)
{
    int64_t foreground = 0, edges = 0;
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            if (directions[y][x] & kBackgroundBit)
                continue;
            ++foreground;
            edges += OnRidgeEdge(binary, x, y);
        }
    }
    return foreground ? static_cast<int>(edges * 255 / foreground) : 0;
}
