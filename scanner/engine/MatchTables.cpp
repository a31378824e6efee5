// The matcher's tables, the per-set pair tables, the minutia-pair similarity,
// the pair-of-pairs voting and the two entry points.

#include "scanner/engine/Matcher.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSTREL_GEOMETRY_AVX2 1
#endif

namespace {

// The cosine and sine entries are scaled by 1024. The cast truncates toward zero after a half is
// added, so cos 0 is stored as 1024 but cos 180 as -1023. Code that depends on exact scores
// depends on this rounding as well.
struct Trig {
    int16_t cosine[360];
    int16_t sine[360];
    // There are 1025 entries because the ratio reaches 1024 itself when both sides are equal:
    // arctan[1024] is 45. The values go from 0 to 45 and fit a byte.
    uint8_t arctan[1025];   // arctangent of i / 1024 in degrees
    int32_t arctanWide[1025]; // the same, for vector look-ups
    uint64_t reciprocal[1024]; // 2^40 / d + 1: exact quotients of 20-bit numerators
    Trig()
    {
        const double toRadians = std::numbers::pi / 180.0;
        for (int t = 0; t < 360; ++t) {
            cosine[t] = static_cast<int16_t>(1024.0 * std::cos(t * toRadians) + 0.5);
            sine[t] = static_cast<int16_t>(1024.0 * std::sin(t * toRadians) + 0.5);
        }
        for (int i = 0; i <= 1024; ++i)
            arctan[i] = static_cast<uint8_t>(std::lround(std::atan(i / 1024.0) / toRadians));
        for (int i = 0; i <= 1024; ++i)
            arctanWide[i] = arctan[i];
        reciprocal[0] = 0;
        for (uint64_t d = 1; d < 1024; ++d)
            reciprocal[d] = (uint64_t{1} << 40) / d + 1;
    }
};

// Filled by a constructor at start-up, not at compile time, so a static initialiser in another
// file that runs earlier would still read zeros through Tables().
const Trig gTables;

const Trig& Tables()
{
    return gTables;
}

// n / d for n below 2^20 and d from 1 to 1023, by multiplication: with
// m = 2^40 / d + 1 the error stays below 1 / d.
inline int Quotient(int n, int d)
{
    // The added 1 in the reciprocal matters for exact quotients. For 3 / 3, 3 * floor(2^40 / 3) is
    // 2^40 - 1, which shifts down to 0; with the 1 added the product passes 2^40 and gives 1. The
    // 64-bit cast is needed because the product goes far beyond 32 bits.
    return static_cast<int>((static_cast<uint64_t>(n) * Tables().reciprocal[d]) >> 40);
}

// This bound on the coordinates also bounds the pair distances, which index the length histogram
// and must fit 16 bits. Raising kMatchCoordinateMax therefore means checking kPairLengthBins too.
int ClampCoordinate(int v)
{
    return std::clamp(v, 0, kMatchCoordinateMax);
}

// One block spans 16 coordinate units, so 35 falls in block 2. Coordinates beyond the map are
// taken to its last block.
int BlockIndex(int v)
{
    return std::clamp(v / 16, 0, kBlockMapSize - 1);
}

// Memory from here and from Unset is released with free(), and no constructors run, so T has to be
// a plain type for which all-zero bytes are a valid value.
template <typename T>
T* Zeroed(size_t n)
{
    return static_cast<T*>(calloc(n, sizeof(T)));
}

// Room that is always written before it is read (large: left untouched
// until then).
template <typename T>
T* Unset(size_t n)
{
    return static_cast<T*>(malloc(n * sizeof(T)));
}

// The double square root is correctly rounded: for a 32-bit v that is not a
// square it never reaches the next integer, so truncating gives the floor.
inline int FloorSqrt(uint32_t v)
{
    return static_cast<int>(__builtin_sqrt(static_cast<double>(v)));
}

// Gives whole degrees 0..359, counted from the positive x axis toward positive y. Example: (-3, 4)
// is steep, so small = 3 and large = 4; q = 768, the table gives 37, and c = 90 - 37 = 53. With dx
// negative and dy positive the result is 180 - 53 = 127.
inline int Direction(int dx, int dy)
{
    // Without this exit a zero vector would reach the quotient with a divisor of 0. Coincident
    // minutiae thus have direction 0 by definition.
    if (dx == 0 && dy == 0)
        return 0;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    const int steep = -(ax < ay); // all ones when the vector is steeper than 45 degrees
    // A swap by exclusive or: when steep is all ones, ay ^ (ax ^ ay) yields ax, and when it is 0,
    // ay stays. Equal sides count as not steep and give 45 degrees.
    const int small = ay ^ ((ax ^ ay) & steep);
    // Below 1024 the numerator is at most 1023 * 1024 = 1,047,552, just under the 2^20 that
    // Quotient allows. Longer sides are outside its table and take the plain 64-bit division.
    const int large = ax ^ ((ax ^ ay) & steep);
    // The arctangent of the smaller over the larger side; written without
    // branches on the quadrant, which no predictor guesses.
    const int q = large < 1024 ? Quotient(small * 1024, large) : static_cast<int>(int64_t{small} * 1024 / large);
    const int g = Tables().arctan[q];
    const int c = g + (steep & (90 - 2 * g)); // steep: 90 - g
    // Quadrants by sign masks (-1 for a negative side, else 0).
    const int up = dy >> 31;
    const int left = dx >> 31;
    const int right = c + (up & (360 - 2 * c));       // dy < 0: 360 - c, else c
    const int leftSide = 180 - c + (up & (2 * c));    // dy < 0: 180 + c, else 180 - c
    const int d = right + (left & (leftSide - right));
    // A nearly flat vector pointing up rounds to a full turn: that is 0.
    return d - 360 * (d == 360);
}

// Counting sort of the pairs longer than minPairLength into the sorted list.
void BuildSortedPairList(SetPairTables* t, const MatchParams* params)
{
    // Runs after BuildGeometry, whose tables and longestPair it reads. It fills the pair arrays in
    // ascending length, then the padding behind them, and last the index by length.
    const int n = t->count;
    const int16_t* distance = t->distance;
    const int16_t* relative = t->relativeAngle;
    const int16_t* direction = t->direction;
    const int minLength = params->minPairLength;
    // Indexed directly by distance, so longestPair must not exceed kPairLengthBins. Just the part
    // up to longest is cleared and used.
    int32_t histogram[kPairLengthBins + 1];
    const int longest = t->longestPair;
    memset(histogram, 0, sizeof(int32_t) * (longest + 1));
    for (int i = 0; i < n; ++i) {
        const int16_t* row = distance + i * n;
        for (int j = i + 1; j < n; ++j)
            histogram[row[j]] += row[j] > minLength;
    }
    // Turns the counts into start positions. With lengths 11, 11 and 13 the counts 2, 0, 1 for
    // 11..13 become the starts 0, 2, 2, and start ends as the total of 3.
    int start = 0;
    for (int d = 0; d <= longest; ++d) {
        const int c = histogram[d];
        histogram[d] = start;
        start += c;
    }
    // Local copies of the list pointers: the byte stores below may alias the
    // table structure as far as the compiler knows.
    const int16_t* __restrict angles = t->anglePrime;
    int16_t* __restrict length = t->pairLength;
    uint8_t* __restrict first = t->pairFirst;
    uint8_t* __restrict second = t->pairSecond;
    int16_t* __restrict relativeOut = t->pairRelativeAngle;
    int16_t* __restrict directionOut = t->pairDirection;
    int16_t* __restrict localFirst = t->pairLocalFirst;
    int16_t* __restrict localSecond = t->pairLocalSecond;
    for (int i = 0; i < n; ++i) {
        const int16_t* row = distance + i * n;
        const int angleI = angles[i];
        for (int j = i + 1; j < n; ++j) {
            const int d = row[j];
            if (d <= minLength)
                continue;
            // Taking the slot and moving it on keeps pairs of equal length in row order. It also
            // leaves histogram[d] at the end of length d's run, which the index below is built
            // from.
            const int at = histogram[d]++;
            const int dir = direction[i * n + j];
            // Each minutia's angle measured from the direction of the pair's line. Both operands
            // lie in 0..359, so one added turn is enough: angle 20 and direction 127 give -107,
            // stored as 253.
            int local1 = angleI - dir;
            local1 += local1 < 0 ? 360 : 0;
            int local2 = angles[j] - dir;
            local2 += local2 < 0 ? 360 : 0;
            length[at] = static_cast<int16_t>(d);
            // A minutia index is kept in one byte, so a set can have at most 256 minutiae. That
            // also keeps the pair count at or below 32,640, which still fits the 16-bit entries of
            // firstOfLength.
            first[at] = static_cast<uint8_t>(i);
            second[at] = static_cast<uint8_t>(j);
            relativeOut[at] = relative[i * n + j];
            directionOut[at] = static_cast<int16_t>(dir);
            localFirst[at] = static_cast<int16_t>(local1);
            localSecond[at] = static_cast<int16_t>(local2);
        }
    }
    // Both counts agree here because short pairs were left out. After BuildAllPairs they differ:
    // there pairCount covers all pairs and listedPairs just the long enough ones.
    t->pairCount = start;
    t->listedPairs = start;
    // The list is ascending, so its last entry is the longest; an empty list gives 0.
    t->longestListed = start > 0 ? t->pairLength[start - 1] : 0;
    t->bucketed = 0;
    // The padding is rewritten at each build because the list may be shorter than the one before
    // it. Entries of an earlier list that lie beyond the padding stay as they were, so reads past
    // the end must not go further than kPairListPadding.
    for (int k = start; k < start + kPairListPadding; ++k) {
        t->pairLength[k] = kPairLengthSentinel;
        t->pairFirst[k] = t->pairSecond[k] = 0;
        t->pairRelativeAngle[k] = t->pairDirection[k] = t->pairLocalFirst[k] = t->pairLocalSecond[k] = 0;
    }
    // histogram[d] now holds the end of length d's entries.
    t->firstOfLength[0] = 0;
    // The end of length d - 1 is the start of length d, so the pairs of length d lie from
    // firstOfLength[d] up to firstOfLength[d + 1]. For lengths 11, 11, 13 this gives 0 at 11, 2 at
    // 12 and 13, and 3 at 14. Entries above longest + 1 are not renewed.
    for (int d = 1; d <= longest + 1; ++d)
        t->firstOfLength[d] = static_cast<int16_t>(histogram[d - 1]);
}

bool DetectVectorInstructions()
{
#ifdef OSTREL_GEOMETRY_AVX2
    // The explicit initialisation is needed when this runs from a static initialiser, before the
    // compiler's own start-up code has filled in the processor data.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

// -1 until first asked. Constant-initialised, so that a choice made before
// this file's start-up code runs (a benchmark's registration) stands.
constinit std::atomic<signed char> gVectorChoice{-1};

// Threads that ask first at the same moment may each run the detection, which gives them the same
// answer. Relaxed order is enough because the flag publishes no other data.
bool UseVector()
{
    signed char choice = gVectorChoice.load(std::memory_order_relaxed);
    if (choice < 0) {
        choice = DetectVectorInstructions() ? 1 : 0;
        gVectorChoice.store(choice, std::memory_order_relaxed);
    }
    return choice != 0;
}

// The upper triangle of the distance, direction and relative-angle tables,
// one minutia pair at a time; returns the longest distance.
int UpperTrianglePortable(SetPairTables* t, int n)
{
    const int16_t* xs = t->x;
    const int16_t* ys = t->y;
    const int16_t* angles = t->anglePrime;
    int16_t* distance = t->distance;
    int16_t* direction = t->direction;
    int16_t* relative = t->relativeAngle;
    int longest = 0;
    for (int i = 0; i < n; ++i) {
        const int xi = xs[i], yi = ys[i], ai = angles[i];
        for (int j = i + 1; j < n; ++j) {
            const int dx = xs[j] - xi;
            const int dy = ys[j] - yi;
            const int d = FloorSqrt(static_cast<uint32_t>(dx * dx + dy * dy));
            distance[i * n + j] = static_cast<int16_t>(d);
            longest = std::max(longest, d);
            direction[i * n + j] = static_cast<int16_t>(Direction(dx, dy));
            int r = angles[j] - ai;
            r += r < 0 ? 360 : 0;
            relative[i * n + j] = static_cast<int16_t>(r);
        }
    }
    return longest;
}

#ifdef OSTREL_GEOMETRY_AVX2

// Eight 32-bit lanes as eight 16-bit values.
__attribute__((target("avx2"))) inline __m128i Narrow(__m256i v)
{
    // The 256-bit pack works within each 128-bit half and would mix up the order of the lanes;
    // packing the two halves as separate operands keeps it. Values beyond 16 bits saturate, which
    // the angles and the bounded distances do not reach.
    return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// The same, eight pairs at a time. The square root and the quotient of the
// arctangent are taken in single precision: for lengths below 2^21 and
// sides below 1024 neither rounds across an integer, so the truncated
// results equal the integer ones.
// Direction of eight vectors, as Direction gives it.
__attribute__((target("avx2"))) inline __m256i DirectionLanes(__m256i dx, __m256i dy)
{
    const int32_t* arctan = Tables().arctanWide;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i c90 = _mm256_set1_epi32(90);
    const __m256i c180 = _mm256_set1_epi32(180);
    const __m256i c360 = _mm256_set1_epi32(360);
    const __m256i ax = _mm256_abs_epi32(dx);
    const __m256i ay = _mm256_abs_epi32(dy);
    const __m256i steep = _mm256_cmpgt_epi32(ay, ax);
    const __m256i small = _mm256_min_epi32(ax, ay);
    const __m256i large = _mm256_max_epi32(ax, ay);
    const __m256i still = _mm256_cmpeq_epi32(large, zero);
    // Zero vectors get a divisor of 1. Dividing 0 by 0 gives a NaN, whose conversion to an integer
    // would send the gather below to an address far outside the table.
    const __m256i divisor = _mm256_blendv_epi8(large, one, still);
    const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(_mm256_slli_epi32(small, 10)),
                                                        _mm256_cvtepi32_ps(divisor)));
    // The gather loads 32 bits per lane, which is why it reads arctanWide and not the byte table
    // that the scalar code uses.
    const __m256i g = _mm256_i32gather_epi32(arctan, q, 4);
    const __m256i c = _mm256_blendv_epi8(g, _mm256_sub_epi32(c90, g), steep);
    const __m256i up = _mm256_cmpgt_epi32(zero, dy);
    const __m256i left = _mm256_cmpgt_epi32(zero, dx);
    const __m256i right = _mm256_blendv_epi8(c, _mm256_sub_epi32(c360, c), up);
    const __m256i leftSide = _mm256_blendv_epi8(_mm256_sub_epi32(c180, c), _mm256_add_epi32(c180, c), up);
    const __m256i dir = _mm256_blendv_epi8(right, leftSide, left);
    // Clears the lanes that came out as 360, as the last line of Direction does, and those of zero
    // vectors.
    return _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpeq_epi32(dir, c360), still), dir);
}

__attribute__((target("avx2"))) int UpperTriangleAvx2(SetPairTables* t, int n)
{
    const int16_t* xs = t->x;
    const int16_t* ys = t->y;
    const int16_t* angles = t->anglePrime;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c360 = _mm256_set1_epi32(360);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i longest = zero;
    for (int i = 0; i < n; ++i) {
        const __m256i xi = _mm256_set1_epi32(xs[i]);
        const __m256i yi = _mm256_set1_epi32(ys[i]);
        const __m256i ai = _mm256_set1_epi32(angles[i]);
        // A row starts at any column, so the loads are unaligned, and the last one may read up to
        // seven entries past n. The padding of the per-minutia arrays covers that.
        for (int j = i + 1; j < n; j += 8) {
            const __m256i dx = _mm256_sub_epi32(
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + j))), xi);
            const __m256i dy = _mm256_sub_epi32(
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + j))), yi);
            const __m256i aj = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(angles + j)));
            // Marks the lanes that hold real columns, so that padding does not enter the longest
            // distance. With n = 12 and j = 9, n - j is 3 and the lanes 0 to 2 count.
            const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - j), lanes);

            const __m256i squared = _mm256_add_epi32(_mm256_mullo_epi32(dx, dx), _mm256_mullo_epi32(dy, dy));
            const __m256i d = _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(squared)));
            longest = _mm256_max_epi32(longest, _mm256_and_si256(d, valid));

            const __m256i dir = DirectionLanes(dx, dy);

            __m256i r = _mm256_sub_epi32(aj, ai);
            r = _mm256_add_epi32(r, _mm256_and_si256(_mm256_cmpgt_epi32(zero, r), c360));

            const __m128i d16 = Narrow(d), dir16 = Narrow(dir), r16 = Narrow(r);
            const size_t at = static_cast<size_t>(i) * n + j;
            if (j + 8 <= n) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(t->distance + at), d16);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(t->direction + at), dir16);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(t->relativeAngle + at), r16);
            } else {
                // The row's last, partial block goes through a buffer so that just its n - j
                // entries are written and nothing behind the row's end changes.
                int16_t buffer[3][8];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer[0]), d16);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer[1]), dir16);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer[2]), r16);
                const size_t bytes = static_cast<size_t>(n - j) * sizeof(int16_t);
                memcpy(t->distance + at, buffer[0], bytes);
                memcpy(t->direction + at, buffer[1], bytes);
                memcpy(t->relativeAngle + at, buffer[2], bytes);
            }
        }
    }
    alignas(32) int32_t best[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(best), longest);
    return *std::max_element(best, best + 8);
}

#endif

// The parts both kinds of set share: minutiae, converted angles and the
// distance, direction and relative-angle tables.
void BuildGeometry(const MinutiaeSet* set, SetPairTables* t)
{
    // Minutiae beyond the capacity are dropped from the end of the set, and a negative count
    // becomes 0. The rest of the code must use t->count, not set->count.
    const int n = std::clamp(set->count, 0, t->capacity);
    // The square tables are laid out with rows of count entries, not of capacity. An entry is
    // found at i * n + j, so a table can be read just with the count it was built for.
    t->count = n;
    int16_t* xs = t->x;
    int16_t* ys = t->y;
    int16_t* angles = t->anglePrime;
    for (int i = 0; i < n; ++i) {
        xs[i] = static_cast<int16_t>(ClampCoordinate(set->x[i]));
        ys[i] = static_cast<int16_t>(ClampCoordinate(set->y[i]));
        t->type[i] = set->type[i];
        t->quality[i] = set->quality[i];
        // Reverses the sense of the angle and brings it into 0..359 whatever the input: 90 becomes
        // 270, 0 stays 0, 400 becomes 320 and -30 becomes 30. The inner remainder can be negative,
        // hence the second addition and remainder. Later code relies on this range when it
        // corrects a difference with a single added turn.
        const int a = ((360 - set->angle[i]) % 360 + 360) % 360;
        angles[i] = static_cast<int16_t>(a);
    }
#ifdef OSTREL_GEOMETRY_AVX2
    t->longestPair = UseVector() ? UpperTriangleAvx2(t, n) : UpperTrianglePortable(t, n);
#else
    t->longestPair = UpperTrianglePortable(t, n);
#endif
    // The diagonal, and the lower triangle from the upper one.
    int16_t* distance = t->distance;
    int16_t* direction = t->direction;
    int16_t* relative = t->relativeAngle;
    for (int i = 0; i < n; ++i) {
        distance[i * n + i] = 0;
        direction[i * n + i] = 0;
        relative[i * n + i] = 0;
        for (int j = i + 1; j < n; ++j) {
            distance[j * n + i] = distance[i * n + j];
            const int forward = direction[i * n + j];
            // The half turn is added without a branch: 30 becomes 210 and 200 becomes 20. For
            // coincident minutiae the upper entry is 0 and this one 180, which PairRowPortable,
            // PairRowAvx2 and PairDirection reproduce.
            direction[j * n + i] = static_cast<int16_t>(forward + 180 - 360 * (forward >= 180));
            const int r = relative[i * n + j];
            // The opposite difference: 90 becomes 270. The factor keeps 0 at 0, where 360 - r
            // would leave the range.
            relative[j * n + i] = static_cast<int16_t>((360 - r) * (r != 0));
        }
    }
}

// Row i of the square tables as BuildGeometry fills them: the entries of
// the upper triangle from (x, y) of row i to column k, those of the lower one
// turned round from column k's row; each row has kRowPadding entries more.
void PairRowPortable(const SetPairTables& t, int i, int16_t* distance, int16_t* relative, int16_t* direction)
{
    const int xi = t.x[i], yi = t.y[i], ai = t.anglePrime[i];
    for (int k = 0; k < t.count; ++k) {
        const int dx = t.x[k] - xi;
        const int dy = t.y[k] - yi;
        distance[k] = static_cast<int16_t>(FloorSqrt(static_cast<uint32_t>(dx * dx + dy * dy)));
        int r = t.anglePrime[k] - ai;
        r += r < 0 ? 360 : 0;
        relative[k] = static_cast<int16_t>(r);
        int d = 0;
        // Below the diagonal the direction is computed from the lower index's side and then
        // turned. Calling Direction(dx, dy) for both sides would give 0 instead of 180 for
        // coincident minutiae and so disagree with the square table.
        if (k > i) {
            d = Direction(dx, dy);
        } else if (k < i) {
            const int forward = Direction(-dx, -dy);
            d = forward + 180 - 360 * (forward >= 180);
        }
        direction[k] = static_cast<int16_t>(d);
    }
}

#ifdef OSTREL_GEOMETRY_AVX2

__attribute__((target("avx2"))) void PairRowAvx2(const SetPairTables& t, int i, int16_t* distance, int16_t* relative,
                                                 int16_t* direction)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c180 = _mm256_set1_epi32(180);
    const __m256i c360 = _mm256_set1_epi32(360);
    const __m256i xi = _mm256_set1_epi32(t.x[i]);
    const __m256i yi = _mm256_set1_epi32(t.y[i]);
    const __m256i ai = _mm256_set1_epi32(t.anglePrime[i]);
    const __m256i row = _mm256_set1_epi32(i);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Whole blocks of eight are stored, so up to seven entries past count are written in each of
    // the three output rows. The caller's rows need that room.
    for (int k = 0; k < t.count; k += 8) {
        const __m256i column = _mm256_add_epi32(_mm256_set1_epi32(k), lanes);
        const __m256i dx = _mm256_sub_epi32(
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.x + k))), xi);
        const __m256i dy = _mm256_sub_epi32(
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.y + k))), yi);
        const __m256i ak = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.anglePrime + k)));
        const __m256i squared = _mm256_add_epi32(_mm256_mullo_epi32(dx, dx), _mm256_mullo_epi32(dy, dy));
        const __m256i d = _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(squared)));
        // Below the diagonal the direction is that of the column's row,
        // turned half round.
        const __m256i lower = _mm256_cmpgt_epi32(row, column);
        // _mm256_sign_epi32 clears a lane whose sign operand is 0, so the lanes on and above the
        // diagonal need a 1 to pass through unchanged.
        const __m256i sign = _mm256_or_si256(lower, _mm256_set1_epi32(1)); // -1 below, 1 above
        __m256i dir = DirectionLanes(_mm256_sign_epi32(dx, sign), _mm256_sign_epi32(dy, sign));
        // Greater than 179 is the integer form of the scalar test forward >= 180, as there is no
        // greater-or-equal comparison for these lanes.
        const __m256i turned = _mm256_sub_epi32(_mm256_add_epi32(dir, c180),
                                                _mm256_and_si256(_mm256_cmpgt_epi32(dir, _mm256_set1_epi32(179)), c360));
        dir = _mm256_blendv_epi8(dir, turned, lower);
        dir = _mm256_andnot_si256(_mm256_cmpeq_epi32(row, column), dir);
        __m256i r = _mm256_sub_epi32(ak, ai);
        r = _mm256_add_epi32(r, _mm256_and_si256(_mm256_cmpgt_epi32(zero, r), c360));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(distance + k), Narrow(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(relative + k), Narrow(r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(direction + k), Narrow(dir));
    }
}

#endif

// Every pair first < second in row order, one at a time.
void AllPairsPortable(const SetPairTables& t, SetPairTables* out, int minLength)
{
    // Unlike BuildSortedPairList this keeps the short pairs and does not sort, so a pair's
    // position follows from its indexes: i * (2n - i - 1) / 2 + j - i - 1. With n = 4 the order is
    // 01, 02, 03, 12, 13, 23, and pair 13 is at 3 + 1 = 4. Neither the padding nor firstOfLength
    // is set here.
    const int n = t.count;
    int at = 0, listed = 0, longest = 0, longestListed = 0;
    for (int i = 0; i < n; ++i) {
        const int xi = t.x[i], yi = t.y[i], ai = t.anglePrime[i];
        for (int j = i + 1; j < n; ++j, ++at) {
            const int dx = t.x[j] - xi;
            const int dy = t.y[j] - yi;
            const int d = FloorSqrt(static_cast<uint32_t>(dx * dx + dy * dy));
            const int dir = Direction(dx, dy);
            const int aj = t.anglePrime[j];
            int r = aj - ai;
            r += r < 0 ? 360 : 0;
            int local1 = ai - dir;
            local1 += local1 < 0 ? 360 : 0;
            int local2 = aj - dir;
            local2 += local2 < 0 ? 360 : 0;
            out->pairLength[at] = static_cast<int16_t>(d);
            out->pairRelativeAngle[at] = static_cast<int16_t>(r);
            out->pairDirection[at] = static_cast<int16_t>(dir);
            out->pairLocalFirst[at] = static_cast<int16_t>(local1);
            out->pairLocalSecond[at] = static_cast<int16_t>(local2);
            out->pairFirst[at] = static_cast<uint8_t>(i);
            out->pairSecond[at] = static_cast<uint8_t>(j);
            longest = std::max(longest, d);
            // Short pairs are stored but not counted as listed, so a reader of these arrays has to
            // test the length itself.
            if (d > minLength) {
                ++listed;
                longestListed = std::max(longestListed, d);
            }
        }
    }
    out->pairCount = at;
    out->listedPairs = listed;
    out->longestListed = longestListed;
    out->longestPair = longest;
}

#ifdef OSTREL_GEOMETRY_AVX2

// An angle difference -359..359 as 0..359.
__attribute__((target("avx2"))) inline __m256i Turn(__m256i v)
{
    return _mm256_add_epi32(v, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), v), _mm256_set1_epi32(360)));
}

// The same eight pairs of a row at a time. A row's last block writes up to
// seven entries past the row's end, which the next row writes over (the
// last row's go into the list's padding).
__attribute__((target("avx2"))) void AllPairsAvx2(const SetPairTables& t, SetPairTables* out, int minLength)
{
    const int n = t.count;
    const int16_t* xs = t.x;
    const int16_t* ys = t.y;
    const int16_t* angles = t.anglePrime;
    // The restrict qualifiers promise that the seven output arrays do not overlap, including the
    // entries written past a row's end. Match meets this by giving the arrays separate memory or
    // rows of the windows that lie kWindowEntries apart.
    int16_t* __restrict length = out->pairLength;
    int16_t* __restrict relative = out->pairRelativeAngle;
    int16_t* __restrict direction = out->pairDirection;
    int16_t* __restrict localFirst = out->pairLocalFirst;
    int16_t* __restrict localSecond = out->pairLocalSecond;
    uint8_t* __restrict first = out->pairFirst;
    uint8_t* __restrict second = out->pairSecond;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i shortest = _mm256_set1_epi32(minLength);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i longest = zero, longestListed = zero;
    int listed = 0;
    int at = 0;
    for (int i = 0; i < n; ++i) {
        const __m256i xi = _mm256_set1_epi32(xs[i]);
        const __m256i yi = _mm256_set1_epi32(ys[i]);
        const __m256i ai = _mm256_set1_epi32(angles[i]);
        const __m128i firstBytes = _mm_set1_epi8(static_cast<char>(i));
        for (int j = i + 1; j < n; j += 8) {
            const __m256i column = _mm256_add_epi32(_mm256_set1_epi32(j), lanes);
            const __m256i dx = _mm256_sub_epi32(
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + j))), xi);
            const __m256i dy = _mm256_sub_epi32(
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + j))), yi);
            const __m256i aj = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(angles + j)));
            // Lanes at column n or beyond are computed and stored like the others, but this mask
            // keeps them out of the count and of both maxima.
            const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), column);
            const __m256i squared = _mm256_add_epi32(_mm256_mullo_epi32(dx, dx), _mm256_mullo_epi32(dy, dy));
            const __m256i d = _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(squared)));
            const __m256i dir = DirectionLanes(dx, dy);
            const __m256i kept = _mm256_and_si256(valid, _mm256_cmpgt_epi32(d, shortest));
            longest = _mm256_max_epi32(longest, _mm256_and_si256(d, valid));
            longestListed = _mm256_max_epi32(longestListed, _mm256_and_si256(d, kept));
            // The mask has one bit per lane, so its population count is the number of pairs in
            // this block that are longer than the minimum.
            listed += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(kept))));
            const size_t to = static_cast<size_t>(at + j - i - 1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(length + to), Narrow(d));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(relative + to), Narrow(Turn(_mm256_sub_epi32(aj, ai))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(direction + to), Narrow(dir));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(localFirst + to), Narrow(Turn(_mm256_sub_epi32(ai, dir))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(localSecond + to), Narrow(Turn(_mm256_sub_epi32(aj, dir))));
            const __m128i columns = Narrow(column);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(first + to), firstBytes);
            // The eight column numbers are narrowed to bytes, and just the low eight bytes are
            // stored, one for each pair of the block.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(second + to), _mm_packus_epi16(columns, columns));
        }
        // Moves on by the row's real number of pairs, not by what was stored. With n = 12, row 0
        // writes the slots 0..15 but holds 11 pairs, so row 1 starts at slot 11 and replaces the
        // surplus. This works because the rows are written in ascending order.
        at += n - 1 - i;
    }
    alignas(32) int32_t most[2][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(most[0]), longest);
    _mm256_store_si256(reinterpret_cast<__m256i*>(most[1]), longestListed);
    out->pairCount = at;
    out->listedPairs = listed;
    out->longestListed = *std::max_element(most[1], most[1] + 8);
    out->longestPair = *std::max_element(most[0], most[0] + 8);
}

#endif

} // namespace

// t and out may be the same object, as in Match: the minutiae are read from x, y and anglePrime,
// and just the pair arrays and their four totals are written.
void BuildAllPairs(const SetPairTables& t, SetPairTables* out, const MatchParams* params)
{
#ifdef OSTREL_GEOMETRY_AVX2
    if (UseVector()) {
        AllPairsAvx2(t, out, params->minPairLength);
        return;
    }
#endif
    AllPairsPortable(t, out, params->minPairLength);
}

// Gives one row on demand for sets that have no square tables, such as the view of a stored set.
// Both paths read just the minutiae, so the tables may be null.
void PairTableRow(const SetPairTables& t, int i, int16_t* distance, int16_t* relative, int16_t* direction)
{
#ifdef OSTREL_GEOMETRY_AVX2
    if (UseVector()) {
        PairRowAvx2(t, i, distance, relative, direction);
        return;
    }
#endif
    PairRowPortable(t, i, distance, relative, direction);
}

int PairDirection(const SetPairTables& t, int i, int j)
{
    // Sets viewed from storage have a null table; for them the value is worked out below by the
    // same rules that BuildGeometry uses, including the half turn for i > j.
    if (t.direction)
        return t.direction[i * t.count + j];
    if (i == j)
        return 0;
    if (i < j)
        return Direction(t.x[j] - t.x[i], t.y[j] - t.y[i]);
    const int forward = Direction(t.x[i] - t.x[j], t.y[i] - t.y[j]);
    return forward + 180 - 360 * (forward >= 180);
}

int PairRelativeAngle(const SetPairTables& t, int i, int j)
{
    if (t.relativeAngle)
        return t.relativeAngle[i * t.count + j];
    const int r = t.anglePrime[j] - t.anglePrime[i];
    return r + (r < 0 ? 360 : 0);
}

void SetMatchDefaults(MatchParams* p)
{
    // With these values Similarity uses a window of 20 + 90 = 110 degrees, so turns of 111 to 249
    // rule a minutia pair out. Changes to the tolerance or the rotation limit are picked up at the
    // next match, while the quality range is fixed when the workspace is allocated.
    p->rotationLimit = 90;
    p->distanceTolerance = 7;
    p->angleTolerance = 20;
    p->minPairLength = 10;
    p->minAnchorDistance = 20;
    p->overlapPercent = 5;
    p->typeMismatchSimilarity = 8;
    p->typeMismatchScore = 8;
    p->qualityRange = 30;
    p->neighbourRadius = 50;
    p->unread[0] = 100;
    p->unread[1] = 1;
    p->unread[2] = 30;
    p->unread[3] = 0;
}

void SetVectorInstructions(bool enabled)
{
    // Asking for vectors on a processor without them stores 0, so the portable code runs. A choice
    // made here replaces an earlier detection and stands until the next call.
    gVectorChoice.store(enabled && DetectVectorInstructions() ? 1 : 0, std::memory_order_relaxed);
}

bool VectorInstructionsInUse()
{
    return UseVector();
}

int IntSqrt(uint32_t v)
{
    return FloorSqrt(v);
}

int VectorDirection(int dx, int dy)
{
    return Direction(dx, dy);
}

// The result is scaled by 1024, and the argument has to be in 0..359 already: nothing here reduces
// it. The same holds for SinTable.
int CosTable(int degrees)
{
    return Tables().cosine[degrees];
}

int SinTable(int degrees)
{
    return Tables().sine[degrees];
}

bool AllocPairTables(SetPairTables* t, int capacity)
{
    // Cleared first so that FreePairTables can run after a partly failed allocation: the pointers
    // not reached are null, and free() ignores those.
    memset(t, 0, sizeof *t);
    // The capacity may come out smaller than asked for; t->capacity tells the caller what was
    // really granted.
    capacity = std::clamp(capacity, 0, kMatchCapacity);
    const size_t c = static_cast<size_t>(capacity);
    // The number of pairs with first < second, plus one: a capacity of 200 gives 19,900 + 1.
    const size_t pairs = c * (c > 0 ? c - 1 : 0) / 2 + 1;
    t->capacity = capacity;
    // The per-minutia arrays are read sixteen at a time: padded.
    t->x = Zeroed<int16_t>(c + kRowPadding);
    t->y = Zeroed<int16_t>(c + kRowPadding);
    t->type = Zeroed<uint8_t>(c + kRowPadding);
    t->quality = Zeroed<uint8_t>(c + kRowPadding);
    // Square tables are read sixteen entries at a time past a row's end.
    t->distance = Zeroed<int16_t>(c * c + kRowPadding);
    t->direction = Zeroed<int16_t>(c * c + kRowPadding);
    t->relativeAngle = Zeroed<int16_t>(c * c + kRowPadding);
    t->anglePrime = Zeroed<int16_t>(c + kRowPadding);
    t->blockDirection = Zeroed<uint8_t>(c);
    const size_t listed = pairs + kPairListPadding;
    t->pairLength = Zeroed<int16_t>(listed);
    t->pairFirst = Zeroed<uint8_t>(listed);
    t->pairSecond = Zeroed<uint8_t>(listed);
    t->pairRelativeAngle = Zeroed<int16_t>(listed);
    t->pairDirection = Zeroed<int16_t>(listed);
    t->pairLocalFirst = Zeroed<int16_t>(listed);
    t->pairLocalSecond = Zeroed<int16_t>(listed);
    // Indexed up to the longest distance plus one, where the end of the last run is kept, hence
    // two entries more than there are bins.
    t->firstOfLength = Zeroed<int16_t>(kPairLengthBins + 2);
    t->neighbours = Zeroed<uint8_t>(c * c);
    t->neighbourCount = Zeroed<int16_t>(c);
    // Block maps are read four bytes at a time (gathers): padded by a row.
    t->blocks = Zeroed<uint8_t>((kBlockMapSize + 1) * kBlockMapSize);
    t->blockStride = kBlockMapSize;
    if (!t->x || !t->y || !t->type || !t->quality || !t->distance || !t->direction || !t->relativeAngle ||
        !t->anglePrime || !t->blockDirection || !t->pairLength || !t->pairFirst || !t->pairSecond || !t->pairRelativeAngle ||
        !t->pairDirection || !t->pairLocalFirst || !t->pairLocalSecond || !t->firstOfLength || !t->neighbours ||
        !t->neighbourCount || !t->blocks) {
        FreePairTables(t);
        return false;
    }
    // Until a list is built, its lengths all hold the same sentinel that BuildSortedPairList puts
    // behind its last pair.
    for (size_t k = 0; k < listed; ++k)
        t->pairLength[k] = kPairLengthSentinel;
    return true;
}

// For tables from AllocPairTables. The view of a stored set must not come here, because its
// pointers lie inside one block or are borrowed from the workspace.
void FreePairTables(SetPairTables* t)
{
    free(t->x);
    free(t->y);
    free(t->type);
    free(t->quality);
    free(t->distance);
    free(t->direction);
    free(t->relativeAngle);
    free(t->anglePrime);
    free(t->blockDirection);
    free(t->pairLength);
    free(t->pairFirst);
    free(t->pairSecond);
    free(t->pairRelativeAngle);
    free(t->pairDirection);
    free(t->pairLocalFirst);
    free(t->pairLocalSecond);
    free(t->firstOfLength);
    free(t->neighbours);
    free(t->neighbourCount);
    free(t->blocks);
    // With the pointers null again, a second call does nothing.
    memset(t, 0, sizeof *t);
}

bool AllocMatchWorkspace(int capacityA, int blockColumnsA, int blockRowsA, int capacityB, int blockColumnsB,
                         int blockRowsB, const MatchParams* params, MatchWorkspace* ws)
{
    // The block maps are fixed 64 x 64 tables; larger grids are not kept.
    (void)blockColumnsA, (void)blockRowsA, (void)blockColumnsB, (void)blockRowsB;
    memset(ws, 0, sizeof *ws);
    // If the first allocation fails, the second is not tried and tablesB is still all zero from
    // the memset. FreeMatchWorkspace can therefore release whatever state is left here.
    if (!AllocPairTables(&ws->tablesA, capacityA) || !AllocPairTables(&ws->tablesB, capacityB)) {
        FreeMatchWorkspace(ws);
        return false;
    }
    // The sizes below come from the capacities that AllocPairTables granted after clamping, not
    // from the arguments.
    const size_t ca = static_cast<size_t>(ws->tablesA.capacity);
    const size_t cb = static_cast<size_t>(ws->tablesB.capacity);
    ws->similarity = Zeroed<int16_t>(ca * cb + kRowPadding);
    ws->rotation = Zeroed<int16_t>(ca * cb + kRowPadding);
    ws->candidates = Zeroed<MatchCandidate>(ca);
    ws->votes = Zeroed<int32_t>(ca * cb);
    // Written sixteen at a time: padded.
    ws->compatiblePairs = Zeroed<uint16_t>(ca * cb + kRowPadding);
    // Read and written eight or sixteen at a time: padded.
    // Read and written eight or sixteen at a time: padded.
    ws->bestPartner = Zeroed<int32_t>(ca + kRowPadding);
    ws->bestVotes = Zeroed<int32_t>(ca + kRowPadding);
    ws->partnerOfB = Zeroed<int16_t>(cb + kRowPadding);
    ws->weights = Zeroed<int32_t>(ca);
    ws->rowsOfB = Zeroed<int16_t>(3 * (cb + kRowPadding));
    // The rows of the bucket entries and of the windows lie a fixed
    // distance apart (the voting reads them from one base); what a smaller
    // workspace leaves unused is never touched.
    PairBuckets& k = ws->buckets;
    // Read 32 bits at a time (gathers): one entry more.
    k.start = Zeroed<uint16_t>(9 * (kPairLengthBins + 2) + 1);
    k.length = Unset<int16_t>(kBucketEntries);
    k.angles = Unset<int16_t>(4 * kBucketEntries);
    k.first = Unset<uint8_t>(kBucketEntries);
    k.second = Unset<uint8_t>(kBucketEntries);
    // Not zero, because 0 could be a real tolerance and the empty buckets would then pass for ones
    // built with it.
    k.tolerance = -1;
    // Six rows of kWindowEntries each. Match places the angles of a stored set's pairs in rows 2
    // to 5, so the order and the spacing of the rows are shared with it.
    ws->windows = Unset<int16_t>(6 * kWindowEntries);
    ws->agreeing = Unset<uint64_t>(kWindowEntries);
    ws->longWindows = Unset<int32_t>(kWindowEntries);
    if (!ws->similarity || !ws->rotation || !ws->candidates || !ws->votes || !ws->compatiblePairs ||
        !ws->bestPartner ||
        !ws->bestVotes || !ws->partnerOfB || !ws->weights || !ws->rowsOfB || !k.start || !k.length || !k.angles ||
        !k.first || !k.second || !ws->windows || !ws->agreeing ||
        !ws->longWindows) {
        FreeMatchWorkspace(ws);
        return false;
    }
    // The B side is read through this pointer. It stands on tablesB except while Match scores a
    // stored set.
    ws->b = &ws->tablesB;
    // Forces the call below to fill the windows. After the memset both remembered settings are 0,
    // and with a tolerance and a limit of 0 the empty windows would be taken as ready.
    ws->windowAngleTolerance = -1;
    PrepareAngleWindows(ws, params);
    // The weight falls linearly with the quality difference: for a range of 30, a difference of 0
    // gives 100, 15 gives 50, 29 gives 100 - 96 = 4, and 30 or more gives 0. The comparison comes
    // first, so a range of 0 yields zeros and never divides.
    for (int d = 0; d < 256; ++d)
        ws->qualityWeights[d] =
            static_cast<uint8_t>(d < params->qualityRange ? 100 - 100 * d / params->qualityRange : 0);
    // Remembered because the vector path computes the weights from it while the portable one reads
    // the table. Both must use the same range, whatever params hold later.
    ws->qualityRange = params->qualityRange;
    return true;
}

// storedView is not released here: its pointers belong to a stored set or to arrays that are freed
// through the other members.
void FreeMatchWorkspace(MatchWorkspace* ws)
{
    FreePairTables(&ws->tablesA);
    FreePairTables(&ws->tablesB);
    free(ws->similarity);
    free(ws->rotation);
    free(ws->candidates);
    free(ws->votes);
    free(ws->compatiblePairs);
    free(ws->bestPartner);
    free(ws->bestVotes);
    free(ws->partnerOfB);
    free(ws->weights);
    free(ws->rowsOfB);
    PairBuckets& k = ws->buckets;
    free(k.start);
    free(k.length);
    free(k.angles);
    free(k.first);
    free(k.second);
    free(ws->windows);
    free(ws->agreeing);
    free(ws->longWindows);
    memset(ws, 0, sizeof *ws);
}

void PrepareAngleWindows(MatchWorkspace* ws, const MatchParams* params)
{
    // The windows depend on just these two settings, so repeated matches with the same ones skip
    // the rebuild. A new setting that changes the windows has to be compared here as well.
    if (ws->windowAngleTolerance == params->angleTolerance && ws->windowRotationLimit == params->rotationLimit)
        return;
    memset(ws->angleWindow, 0, sizeof ws->angleWindow);
    for (int d = -359; d <= 359; ++d) {
        const int e = std::abs(d);
        // Differences run from -359 to 359, so the index is shifted by 360 to stay positive. The
        // second test handles the wrap: with a tolerance of 20, a difference of -345 is really 15
        // degrees, and 345 >= 340 accepts it.
        ws->angleWindow[d + 360] = e <= params->angleTolerance || e >= 360 - params->angleTolerance;
    }
    // With a limit of 90 the turns 0..90 and 270..359 are allowed.
    for (int t = 0; t < 360; ++t)
        ws->rotationWindow[t] = t <= params->rotationLimit || t >= 360 - params->rotationLimit;
    ws->windowAngleTolerance = params->angleTolerance;
    ws->windowRotationLimit = params->rotationLimit;
}

void ResetMatchResult(MatchResult* result, int countA)
{
    result->score = 0;
    result->rotation = 0;
    result->translationX = 0;
    result->translationY = 0;
    // Just the first countA pairings become -1, meaning no partner; entries behind them keep their
    // former values.
    const int n = std::clamp(countA, 0, kMatchCapacity);
    for (int i = 0; i < n; ++i)
        result->pairing[i] = -1;
}

// The order matters: BuildGeometry fills the coordinates and distances that the block look-up, the
// neighbour lists and the sorted pair list read after it.
void BuildPairTables(const MinutiaeSet* set, SetPairTables* t, const MatchParams* params)
{
    t->gridWidth = std::min<int>(set->gridWidth, kBlockMapSize);
    t->gridHeight = std::min<int>(set->gridHeight, kBlockMapSize);
    BuildGeometry(set, t);
    const int n = t->count;

    // Block directions in degrees over the grid; everything else has none.
    memset(t->blocks, kBlockBackground, kBlockMapSize * kBlockMapSize);
    for (int r = 0; r < t->gridHeight; ++r) {
        for (int c = 0; c < t->gridWidth; ++c) {
            // Map values count in steps of one and a half degrees, so 60 becomes 90 and 61 becomes
            // 91 after truncation. Blocks without a direction and background blocks both end up as
            // background.
            const uint8_t v = set->blockMap[r][c];
            t->blocks[r * kBlockMapSize + c] =
                (v == kBlockNoDirection || v == kBlockBackground) ? kBlockBackground : static_cast<uint8_t>(3 * v / 2);
        }
    }
    // The map was first filled with background, so a minutia that lies outside the set's grid gets
    // the background value too.
    for (int i = 0; i < n; ++i)
        t->blockDirection[i] = t->blocks[BlockIndex(t->y[i]) * kBlockMapSize + BlockIndex(t->x[i])];

    for (int i = 0; i < n; ++i) {
        const int16_t* dist = t->distance + i * n;
        uint8_t* list = t->neighbours + i * n;
        const int radius = params->neighbourRadius;
        int k = 0;
        for (int j = 0; j < n; ++j) {
            // The index is written each time, but k moves on just for a neighbour, so a rejected
            // entry is overwritten by the next one. With radius 50 and distances 0, 30, 80, 45
            // from minutia 0, the list becomes 1, 3. k never passes j, so the writes stay inside
            // the row.
            list[k] = static_cast<uint8_t>(j);
            k += (j != i) & (dist[j] <= radius);
        }
        t->neighbourCount[i] = static_cast<int16_t>(k);
    }
    BuildSortedPairList(t, params);
}

// For sets used without their block map: the grid is derived from the minutiae, and the block
// directions from their own angles. The neighbour counts are 0, so the lists are not filled.
void BuildStandardPairTables(const MinutiaeSet* set, SetPairTables* t, const MatchParams* params)
{
    BuildGeometry(set, t);
    const int n = t->count;
    int minX = kMatchCoordinateMax, minY = kMatchCoordinateMax, maxX = 0, maxY = 0;
    for (int i = 0; i < n; ++i) {
        // A block direction has no sense along its line, so the angle is reduced to 0..179, which
        // also fits the byte.
        t->blockDirection[i] = static_cast<uint8_t>(t->anglePrime[i] % 180);
        t->neighbourCount[i] = 0;
        minX = std::min<int>(minX, t->x[i]);
        minY = std::min<int>(minY, t->y[i]);
        maxX = std::max<int>(maxX, t->x[i]);
        maxY = std::max<int>(maxY, t->y[i]);
    }
    // A placeholder map: foreground without direction right and below the
    // first minutiae.
    t->gridWidth = maxX / 16 + 1;
    t->gridHeight = maxY / 16 + 1;
    memset(t->blocks, kBlockBackground, kBlockMapSize * kBlockMapSize);
    for (int r = minY / 16; r < t->gridHeight; ++r)
        for (int c = minX / 16; c < t->gridWidth; ++c)
            t->blocks[r * kBlockMapSize + c] = kStandardForegroundBlock;
    BuildSortedPairList(t, params);
}

namespace {

// Fills one row of nb entries for each minutia of A, with the turn from A to B and a similarity. A
// set with qualities reaches 10 * 100 = 1000 for equal types and qualities. The standard variant
// ignores quality and gives 500, or 400 for different types when the mismatch value is 8.
template <bool Standard>
void Similarity(MatchWorkspace* ws, const MatchParams* params)
{
    const SetPairTables& a = ws->tablesA;
    const SetPairTables& b = *ws->b;
    const int na = a.count;
    const int nb = b.count;
    const int window = params->angleTolerance + params->rotationLimit;
    const int mismatch = params->typeMismatchSimilarity;
    const int16_t* anglesB = b.anglePrime;
    const uint8_t* typesB = b.type;
    const uint8_t* qualitiesB = b.quality;
    const uint8_t* weights = ws->qualityWeights;
    int16_t* similarity = ws->similarity;
    int16_t* rotation = ws->rotation;
    for (int i = 0; i < na; ++i) {
        const int angleA = a.anglePrime[i];
        const int typeA = a.type[i];
        const int qualityA = a.quality[i];
        int16_t* sim = similarity + i * nb;
        int16_t* rot = rotation + i * nb;
        for (int k = 0; k < nb; ++k) {
            int r = anglesB[k] - angleA;
            r += r < 0 ? 360 : 0;
            rot[k] = static_cast<int16_t>(r);
            int s;
            if (Standard)
                s = typeA == typesB[k] ? 500 : 50 * mismatch;
            else
                s = (typeA == typesB[k] ? 10 : mismatch) * weights[std::abs(qualitiesB[k] - qualityA)];
            // A turn beyond the window: impossible pair (no branch: the
            // rotations are random to a predictor).
            const int outside = (window < r) & (r < 360 - window);
            // outside is 1 or 0, so the mask is 0 or all ones. With a window of 110, a turn of 180
            // clears the similarity, while 300 is a turn of -60 and keeps it.
            s &= outside - 1;
            sim[k] = static_cast<int16_t>(s);
        }
    }
}

#ifdef OSTREL_GEOMETRY_AVX2

// The same sixteen B minutiae at a time. The quality weight
// 100 - 100 d / range is worked out with a division of floats, which gives
// the integer quotient exactly here (100 d < 2^24, and a quotient that is
// not whole lies at least 1 / range below the next integer); the tables are
// padded for the reads past nb.
template <bool Standard>
OSTREL_AVX2 void SimilarityAvx2(MatchWorkspace* ws, const MatchParams* params)
{
    const SetPairTables& a = ws->tablesA;
    const SetPairTables& b = *ws->b;
    const int na = a.count;
    const int nb = b.count;
    const int window = params->angleTolerance + params->rotationLimit;
    const __m256i full = _mm256_set1_epi16(360);
    const __m256i zero = _mm256_setzero_si256();
    // Equal to the scalar test with strict comparisons: r < window + 1 or r > 359 - window is
    // kept.
    const __m256i insideLow = _mm256_set1_epi16(static_cast<int16_t>(window + 1));
    const __m256i insideHigh = _mm256_set1_epi16(static_cast<int16_t>(359 - window));
    const __m256i range = _mm256_set1_epi16(static_cast<int16_t>(ws->qualityRange));
    const __m256 rangeF = _mm256_set1_ps(static_cast<float>(ws->qualityRange));
    const __m256i hundred = _mm256_set1_epi16(100);
    const __m256i matching = _mm256_set1_epi16(Standard ? 500 : 10);
    const __m256i mismatching =
        _mm256_set1_epi16(static_cast<int16_t>(Standard ? 50 * params->typeMismatchSimilarity : params->typeMismatchSimilarity));
    for (int i = 0; i < na; ++i) {
        const __m256i angleA = _mm256_set1_epi16(a.anglePrime[i]);
        const __m256i typeA = _mm256_set1_epi16(a.type[i]);
        const __m256i qualityA = _mm256_set1_epi16(a.quality[i]);
        int16_t* sim = ws->similarity + i * nb;
        int16_t* rot = ws->rotation + i * nb;
        // Stores sixteen entries at a time, so a row's last block may run into the next row, which
        // is then written over it. The last row runs into the kRowPadding entries allocated behind
        // both tables, so the rows have to be filled in ascending order.
        for (int k = 0; k < nb; k += 16) {
            __m256i r = _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.anglePrime + k)), angleA);
            r = _mm256_add_epi16(r, _mm256_and_si256(_mm256_cmpgt_epi16(zero, r), full));
            const __m256i typeB =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b.type + k)));
            __m256i s = _mm256_blendv_epi8(mismatching, matching, _mm256_cmpeq_epi16(typeB, typeA));
            if (!Standard) {
                const __m256i qualityB =
                    _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b.quality + k)));
                const __m256i d = _mm256_abs_epi16(_mm256_sub_epi16(qualityB, qualityA));
                // At most 255 * 100 = 25,500, which fits the 16-bit lanes.
                const __m256i n = _mm256_mullo_epi16(d, hundred);
                const __m256i q0 = _mm256_cvttps_epi32(
                    _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(n))), rangeF));
                const __m256i q1 = _mm256_cvttps_epi32(
                    _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(n, 1))), rangeF));
                // The pack interleaves the 128-bit halves of q0 and q1; the permutation puts the
                // four quarters back in column order.
                const __m256i q = _mm256_permute4x64_epi64(_mm256_packs_epi32(q0, q1), 0xD8);
                // At a difference of the range or more the subtraction would reach 0 or go
                // negative; the mask makes the weight 0 there, as in the table.
                const __m256i weight = _mm256_and_si256(_mm256_sub_epi16(hundred, q), _mm256_cmpgt_epi16(range, d));
                s = _mm256_mullo_epi16(s, weight);
            }
            // A turn beyond the window: impossible pair.
            const __m256i inside = _mm256_or_si256(_mm256_cmpgt_epi16(insideLow, r), _mm256_cmpgt_epi16(r, insideHigh));
            s = _mm256_and_si256(s, inside);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sim + k), s);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rot + k), r);
        }
    }
}

#endif

} // namespace

// A range of 0 would be a division by zero in the vector path, so it goes to the portable one,
// whose table holds zeros for it.
void ComputeMinutiaSimilarity(MatchWorkspace* ws, const MatchParams* params)
{
#ifdef OSTREL_GEOMETRY_AVX2
    // The weights follow the workspace's range (the vector path works them
    // out from it).
    if (UseVector() && ws->qualityRange > 0 && ws->qualityRange < 256) {
        SimilarityAvx2<false>(ws, params);
        return;
    }
#endif
    Similarity<false>(ws, params);
}

void ComputeStandardSimilarity(MatchWorkspace* ws, const MatchParams* params)
{
#ifdef OSTREL_GEOMETRY_AVX2
    if (UseVector()) {
        SimilarityAvx2<true>(ws, params);
        return;
    }
#endif
    Similarity<true>(ws, params);
}

namespace {

// The stages after the tables: similarity, voting, alignment and the
// checks, on ws->tablesA and *ws->b.
template <bool Standard>
int ScoreTables(MatchWorkspace* ws, const MatchParams* params, MatchResult* result)
{
    // Each stage reads what the one before left in the workspace: the similarities feed the
    // voting, and the voting feeds the alignment, so the order is fixed.
    if (Standard)
        ComputeStandardSimilarity(ws, params);
    else
        ComputeMinutiaSimilarity(ws, params);
    VoteCandidatePairs(ws, params);
    AlignAndScore(ws, params, result);
    // Skipped for standard sets, whose block maps are placeholders and hold no measured
    // directions.
    if (!Standard && result->score != 0)
        CheckOrientationConsistency(&ws->tablesA, ws->b, result);
    // Scores strictly between 0 and 1000 get a second opinion, and the two are averaged: 600 and
    // 400 give 500, while a second score of 0 halves the first to 300. RefineScore has to set
    // second.score, which is read right after it.
    if (result->score > 0 && result->score < 1000) {
        MatchResult second;
        RefineScore(ws, params, result, &second);
        if (!Standard && second.score != 0)
            CheckOrientationConsistency(&ws->tablesA, ws->b, &second);
        result->score = (result->score + second.score) / 2;
    }
    // Standard similarities peak at 500 instead of 1000, and their score is doubled. This comes
    // after the test against 1000 above, which therefore sees the undoubled value, and before the
    // cap below.
    if (Standard)
        result->score *= 2;
    if (result->score > kMatchScoreMax)
        result->score = kMatchScoreMax;
    return result->score;
}

template <bool Standard>
void BuildTables(const MinutiaeSet* set, SetPairTables* tables, const MatchParams* params)
{
    if (Standard)
        BuildStandardPairTables(set, tables, params);
    else
        BuildPairTables(set, tables, params);
}

// Set a against set b, or against a stored set's tables.
template <bool Standard>
int Match(const MinutiaeSet* a, const MinutiaeSet* b, const StoredPairTables* stored, MatchWorkspace* ws,
          const MatchParams* params, MatchResult* result, int rebuildA)
{
    // Returns before the reset, so result keeps what it held and the caller has to go by the
    // returned 0. Nothing is built either, so tablesA does not yet describe a after such a call.
    if (a->count < 4 || (stored ? stored->Count() : b->count) < 4)
        return 0;
    ResetMatchResult(result, std::min(a->count, ws->tablesA.capacity));
    // For a stored set setB becomes null; later stages must take the B side from ws->b.
    ws->setA = a;
    ws->setB = b;
    PrepareAngleWindows(ws, params);
    // When rebuildA is 0, tablesA must still hold this same set, built by an earlier call of the
    // same kind with the same parameters. This saves the work when one set is matched against
    // many.
    if (rebuildA)
        BuildTables<Standard>(a, &ws->tablesA, params);
    if (stored) {
        // The stored minutiae with their pairs worked out in tablesB's
        // pair arrays.
        SetPairTables& view = ws->storedView;
        stored->View(&view);
        // The pair list in tablesB is overwritten here. The stored set may not have more minutiae
        // than tablesB has room for, or its pairs would run past these arrays.
        const SetPairTables& room = ws->tablesB;
        view.pairLength = room.pairLength;
        view.pairFirst = room.pairFirst;
        view.pairSecond = room.pairSecond;
        // The angles straight into the rows the voting reads them from.
        view.pairLocalFirst = ws->windows + 2 * kWindowEntries;
        view.pairRelativeAngle = ws->windows + 3 * kWindowEntries;
        view.pairLocalSecond = ws->windows + 4 * kWindowEntries;
        view.pairDirection = ws->windows + 5 * kWindowEntries;
        // The view is input and output at once: its minutiae come from the stored block, its pairs
        // go to the workspace.
        BuildAllPairs(view, &view, params);
        ws->b = &view;
    } else {
        BuildTables<Standard>(b, &ws->tablesB, params);
        ws->b = &ws->tablesB;
    }
    const int score = ScoreTables<Standard>(ws, params, result);
    // Points back to the workspace's own tables, because the view refers to memory of the stored
    // set, which may be gone by the next call.
    ws->b = &ws->tablesB;
    return score;
}

} // namespace

int MatchMinutiae(const MinutiaeSet* a, const MinutiaeSet* b, MatchWorkspace* ws, const MatchParams* params,
                  MatchResult* result, int rebuildA)
{
    return Match<false>(a, b, nullptr, ws, params, result, rebuildA);
}

int MatchStandardMinutiae(const MinutiaeSet* a, const MinutiaeSet* b, MatchWorkspace* ws,
                          const MatchParams* params, MatchResult* result, int rebuildA)
{
    return Match<true>(a, b, nullptr, ws, params, result, rebuildA);
}

// b has to live and stay unchanged during the call, as its block is read in place. Its kind is not
// checked here: it must have been built with standard false.
int MatchStoredMinutiae(const MinutiaeSet* a, const StoredPairTables& b, MatchWorkspace* ws,
                        const MatchParams* params, MatchResult* result, int rebuildA)
{
    return Match<false>(a, nullptr, &b, ws, params, result, rebuildA);
}

// The counterpart for sets built with standard true; their view brings empty neighbour lists,
// which the own kind leaves null.
int MatchStoredStandardMinutiae(const MinutiaeSet* a, const StoredPairTables& b, MatchWorkspace* ws,
                                const MatchParams* params, MatchResult* result, int rebuildA)
{
    return Match<true>(a, nullptr, &b, ws, params, result, rebuildA);
}

namespace {

// A stored set's block: this header, the clamped coordinates and the
// converted angles (16 bits each), types, qualities and block directions
// (a byte each), the grid's block map row after row, and padding for the
// vector paths' reads past the arrays' ends.
struct StoredHeader {
    // The size of the whole block, with header and padding; Bytes and Prefetch go by it. As the
    // first and widest member it makes the header's size a multiple of its own alignment, so the
    // 16-bit arrays that follow directly are aligned.
    uint32_t bytes;
    int16_t count;
    uint8_t gridWidth;
    uint8_t gridHeight;
    uint8_t standard; // a set read from a record: no neighbours
};
constexpr size_t kStoredPadding = 32;

// The neighbour lists of a standard set: none for every minutia.
int16_t gNoNeighbours[kMatchCapacity];
uint8_t gNoNeighbour;

// The storage must not be null; the callers test that first.
const StoredHeader& HeaderOf(const uint8_t* storage)
{
    return *reinterpret_cast<const StoredHeader*>(storage);
}

} // namespace

// The assignment frees the current block first, so storage_ has to start out null for a newly
// constructed object.
StoredPairTables::StoredPairTables(StoredPairTables&& other) noexcept
{
    *this = std::move(other);
}

StoredPairTables& StoredPairTables::operator=(StoredPairTables&& other) noexcept
{
    // Without this test a self-move would free the block and then store the same dangling pointer
    // again.
    if (this != &other) {
        free(storage_);
        // The source is left empty, so exactly one object frees the block.
        storage_ = std::exchange(other.storage_, nullptr);
    }
    return *this;
}

StoredPairTables::~StoredPairTables()
{
    free(storage_);
}

int StoredPairTables::Count() const
{
    // An object without a block counts as empty, and Match then returns 0 for it.
    return storage_ ? HeaderOf(storage_).count : 0;
}

size_t StoredPairTables::Bytes() const
{
    return sizeof *this + (storage_ ? HeaderOf(storage_).bytes : 0);
}

void StoredPairTables::Prefetch() const
{
    if (!storage_)
        return;
    // One hint per 64 bytes of the block. Prefetching changes no data, but reading the size
    // already touches the block's first bytes.
    for (size_t at = 0; at < HeaderOf(storage_).bytes; at += 64)
        __builtin_prefetch(storage_ + at);
}

bool StoredPairTables::Build(const MinutiaeSet* set, bool standard, MatchWorkspace* ws, const MatchParams* params)
{
    // The old block goes first, so a failed allocation leaves the object empty and not with its
    // former set.
    free(storage_);
    storage_ = nullptr;
    // The workspace's B tables serve as scratch space, so whatever they held is lost. Their
    // capacity also limits how many minutiae are stored.
    SetPairTables& built = ws->tablesB;
    int n = 0, width = 0, height = 0;
    // Smaller sets could not be matched anyway. They are stored as a block with a count of 0, and
    // the call still succeeds.
    if (set->count >= 4) {
        if (standard)
            BuildStandardPairTables(set, &built, params);
        else
            BuildPairTables(set, &built, params);
        n = built.count;
        width = built.gridWidth;
        height = built.gridHeight;
    }
    // Nine bytes: three 16-bit values and three single bytes. With 50 minutiae and a grid of 20 by
    // 24 the block takes the header, 450 + 480 bytes and the padding.
    const size_t perMinutia = 3 * sizeof(int16_t) + 3;
    const size_t bytes = sizeof(StoredHeader) + n * perMinutia + static_cast<size_t>(width) * height + kStoredPadding;
    storage_ = static_cast<uint8_t*>(calloc(1, bytes));
    if (!storage_)
        return false;
    StoredHeader header{static_cast<uint32_t>(bytes), static_cast<int16_t>(n), static_cast<uint8_t>(width),
                        static_cast<uint8_t>(height), static_cast<uint8_t>(standard)};
    // Has to come before View, which works out the array positions from the header's count and
    // grid size.
    memcpy(storage_, &header, sizeof header);
    SetPairTables view;
    // Using View to find the places to write to keeps the layout in a single function, so writing
    // and reading cannot drift apart.
    View(&view);
    memcpy(view.x, built.x, n * sizeof(int16_t));
    memcpy(view.y, built.y, n * sizeof(int16_t));
    memcpy(view.anglePrime, built.anglePrime, n * sizeof(int16_t));
    memcpy(view.type, built.type, n);
    memcpy(view.quality, built.quality, n);
    memcpy(view.blockDirection, built.blockDirection, n);
    // The built map has rows of blockStride bytes; in storage they are packed to the grid's width,
    // so they are copied one by one.
    for (int r = 0; r < height; ++r)
        memcpy(view.blocks + r * width, built.blocks + r * built.blockStride, width);
    return true;
}

// Gives pointers into the block without copying, so the view is valid just as long as this object
// keeps its storage. The square tables and pair arrays stay null; PairDirection and
// PairRelativeAngle then compute their values, and Match supplies the pair arrays.
void StoredPairTables::View(SetPairTables* view) const
{
    *view = SetPairTables{};
    if (!storage_)
        return;
    const StoredHeader& header = HeaderOf(storage_);
    const int n = header.count;
    // The 16-bit arrays come first and the byte arrays after them, so no gaps are needed for
    // alignment. Build must reserve the same sizes in total.
    auto* x = reinterpret_cast<int16_t*>(storage_ + sizeof(StoredHeader));
    view->capacity = n;
    view->count = n;
    view->gridWidth = header.gridWidth;
    view->gridHeight = header.gridHeight;
    view->x = x;
    view->y = x + n;
    view->anglePrime = x + 2 * n;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(x + 3 * n);
    view->type = bytes;
    view->quality = bytes + n;
    view->blockDirection = bytes + 2 * n;
    view->blocks = bytes + 3 * n;
    // At least 1, so that the stride is not 0 for a set stored without a grid.
    view->blockStride = std::max<int>(header.gridWidth, 1);
    // An own set's neighbours are worked out from the minutiae where they
    // are needed (neighbours null); a standard set has none.
    if (header.standard) {
        // The pointer has to be non-null, since null means that the neighbours are still to be
        // worked out. With all counts 0 the single byte behind it stands for an empty list.
        view->neighbours = &gNoNeighbour;
        view->neighbourCount = gNoNeighbours;
        view->neighbourStart = gNoNeighbours;
    }
}

int MatchThreshold(int templateFormat, int securityLevel)
{
    static constexpr int kOwn[7] = {40, 85, 150, 240, 350, 480, 640};
    static constexpr int kStandard[7] = {75, 120, 185, 290, 380, 470, 560};
    // Levels outside 1..7 are taken to the nearest one: level 0 gives 40 for the own format, level
    // 9 gives 560 for the others. Each format other than kTemplateFormatOwn uses the standard row.
    const int level = std::clamp(securityLevel, 1, 7);
    return templateFormat == kTemplateFormatOwn ? kOwn[level - 1] : kStandard[level - 1];
}
