// Pair-of-pairs voting: every listed pair of A minutiae votes for the
// correspondences of the B pairs of about its length whose relative angle,
// direction and minutia rotations agree with it.
//
// A B pair (b1, b2) agrees with an A pair (a1, a2) when both minutia pairs
// (a1, b1) and (a2, b2) have a non-zero similarity and, with t the turn
// between the two pair directions, the relative angles differ by at most
// the angle tolerance, t is within the rotation limit and each minutia
// pair's own rotation differs from t by at most the angle tolerance. The
// last test compares rotation (a1, b1) - t = (angle'B[b1] - directionB) -
// (angle'A[a1] - directionA): each pair keeps its minutiae's angles measured
// from its direction, so that every test but the similarity compares two
// numbers of the pair lists.
//
// The A pairs are sorted into buckets by relative angle (PairBuckets), each
// bucket by length: a B pair looks only at the A pairs of its bucket within
// the distance tolerance of its length, and the B pairs can come in any
// order (a stored set's pairs are worked out in row order for each
// comparison). The vote counts do not depend on the order in which they are
// cast.
#include "scanner/engine/Matcher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSTREL_VOTE_AVX2 1
#endif

namespace {

// Both differences taken as |x - y| of two angles 0..359: within the
// tolerance of a full turn either way.
inline bool Within(int difference, int tolerance)
{
    const int d = std::abs(difference);
    return d <= tolerance || d >= 360 - tolerance;
}

// --- The probe's buckets ------------------------------------------------------

void BuildBuckets(MatchWorkspace* ws, const MatchParams* params)
{
    const SetPairTables& A = ws->tablesA;
    PairBuckets& k = ws->buckets;
    const int tolerance = params->angleTolerance;
    // Buckets of 40 degrees take the pairs within 20 of either side: up to
    // two buckets a pair. Wider tolerances share one bucket.
    k.bucketWidth = tolerance >= 0 && tolerance <= 20 ? 40 : 360;
    k.buckets = 360 / k.bucketWidth;
    k.tolerance = tolerance;
    k.lengths = A.longestPair + 2;
    for (int r = 0; r < 360; ++r) {
        k.bucketOf[r] = static_cast<uint8_t>(r / k.bucketWidth);
        k.rowOf[r] = k.bucketOf[r] * k.lengths;
    }
    const int n = A.pairCount;
    int32_t count[9] = {};
    // The buckets of a pair: those of r - tolerance and r + tolerance
    // (the same, or neighbours).
    auto bucketsOf = [&](int r, int* lowOut, int* highOut) {
        if (k.buckets == 1) {
            *lowOut = *highOut = 0;
            return;
        }
        int low = r - tolerance, high = r + tolerance;
        low += low < 0 ? 360 : 0;
        high -= high >= 360 ? 360 : 0;
        *lowOut = k.bucketOf[low];
        *highOut = k.bucketOf[high];
    };
    for (int p = 0; p < n; ++p) {
        int low, high;
        bucketsOf(A.pairLocalFirst[p], &low, &high);
        ++count[low];
        count[high] += high != low;
    }
    int32_t at[9];
    int total = 0;
    for (int b = 0; b < k.buckets; ++b) {
        at[b] = total;
        total += count[b];
    }
    int16_t* localFirst = k.angles;
    int16_t* relative = localFirst + kBucketEntries;
    int16_t* localSecond = relative + kBucketEntries;
    int16_t* direction = localSecond + kBucketEntries;
    auto put = [&](int b, int p) {
        const int e = at[b]++;
        k.length[e] = A.pairLength[p];
        localFirst[e] = A.pairLocalFirst[p];
        relative[e] = A.pairRelativeAngle[p];
        localSecond[e] = A.pairLocalSecond[p];
        direction[e] = A.pairDirection[p];
        k.first[e] = A.pairFirst[p];
        k.second[e] = A.pairSecond[p];
    };
    for (int p = 0; p < n; ++p) {
        int low, high;
        bucketsOf(A.pairLocalFirst[p], &low, &high);
        put(low, p);
        if (high != low)
            put(high, p);
    }
    // The vector tests read a block past a window's end: the padding is
    // never agreed with (the lanes past the end are masked off).
    for (int e = total; e < total + kPairListPadding; ++e) {
        k.length[e] = kPairLengthSentinel;
        localFirst[e] = relative[e] = localSecond[e] = direction[e] = 0;
        k.first[e] = k.second[e] = 0;
    }
    k.entries = total;
    for (int b = 0, begin = 0; b < k.buckets; ++b) {
        const int end = at[b];
        uint16_t* start = k.start + static_cast<size_t>(b) * k.lengths;
        int e = begin;
        for (int l = 0; l < k.lengths; ++l) {
            while (e < end && k.length[e] < l)
                ++e;
            start[l] = static_cast<uint16_t>(e);
        }
        begin = end;
    }
    ws->tablesA.bucketed = 1;
}

// The cumulative length counts of a pair list in row order: starts[l] is
// the number of listed pairs shorter than l, for l = 0..longestPair + 1.
const int16_t* LengthStarts(const SetPairTables& B, const MatchParams* params, int16_t* starts)
{
    const int top = B.longestPair + 1;
    memset(starts, 0, sizeof(int16_t) * (top + 1));
    for (int q = 0; q < B.pairCount; ++q)
        starts[B.pairLength[q] + 1] += B.pairLength[q] > params->minPairLength;
    for (int l = 1; l <= top; ++l)
        starts[l] = static_cast<int16_t>(starts[l] + starts[l - 1]);
    return starts;
}

// What votes after the trimming of long pairs: the A pairs up to capA long
// (the pairs that take part in the A list and whose length window reaches
// the B list), every listed B pair. False when nothing votes.
//
// The lists are trimmed while they would make more than 250000 pairs of
// pairs: each step drops the longest length left of either list, down to
// lengths of 100.
bool VotingLengths(MatchWorkspace* ws, const MatchParams* params, int* capA)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    int a = A.pairCount - 1;
    int b = B.listedPairs - 1;
    int lastB = B.longestListed; // the length of B's entry b in length order
    const int16_t* startsB = B.firstOfLength;
    while (a * b > 250000) {
        if (!startsB)
            startsB = LengthStarts(B, params, ws->lengthStarts);
        const int m = std::max<int>(A.pairLength[a], lastB);
        if (m <= 100)
            break;
        a = A.firstOfLength[std::min(m, A.longestPair + 1)] - 1;
        b = startsB[std::min(m, B.longestPair + 1)] - 1;
        if (b >= 0) {
            int l = m - 1;
            while (startsB[l] > b)
                --l;
            lastB = l;
        }
    }
    if (a < 0 || b < 0)
        return false;
    // An A pair votes when B pairs of its length window remain.
    *capA = std::min<int>(A.pairLength[a], lastB + params->distanceTolerance);
    return true;
}

// The bucket entries [from, to) of the A pairs within the tolerance of a B
// pair's length (up to capA); false when there are none.
inline bool AWindow(const PairBuckets& k, int length, int angle, int tolerance, int capA, int* from, int* to)
{
    const int high = std::min(length + tolerance, capA);
    const int low = length - tolerance;
    if (high < low)
        return false;
    const uint16_t* start = k.start + k.rowOf[angle];
    const int top = k.lengths - 1;
    *from = start[std::clamp(low, 0, top)];
    *to = start[std::clamp(high + 1, 0, top)];
    return *from < *to;
}

void VotePortable(MatchWorkspace* ws, const MatchParams* params, int capA)
{
    const PairBuckets& k = ws->buckets;
    const SetPairTables& B = *ws->b;
    const int nb = B.count;
    const int angle = params->angleTolerance;
    const int rotation = params->rotationLimit;
    for (int q = 0; q < B.pairCount; ++q) {
        const int length = B.pairLength[q];
        int from, to;
        if (length <= params->minPairLength ||
            !AWindow(k, length, B.pairLocalFirst[q], params->distanceTolerance, capA, &from, &to))
            continue;
        const int16_t* localFirst = k.angles;
        const int16_t* relative = localFirst + kBucketEntries;
        const int16_t* localSecond = relative + kBucketEntries;
        const int16_t* direction = localSecond + kBucketEntries;
        for (int e = from; e < to; ++e) {
            if (Within(B.pairRelativeAngle[q] - relative[e], angle) &&
                Within(B.pairDirection[q] - direction[e], rotation) &&
                Within(B.pairLocalFirst[q] - localFirst[e], angle) &&
                Within(B.pairLocalSecond[q] - localSecond[e], angle)) {
                const int c1 = k.first[e] * nb + B.pairFirst[q];
                const int c2 = k.second[e] * nb + B.pairSecond[q];
                if (ws->similarity[c1] != 0 && ws->similarity[c2] != 0) {
                    ++ws->votes[c1];
                    ++ws->votes[c2];
                }
            }
        }
    }
}

#ifdef OSTREL_VOTE_AVX2

// Eight 32-bit lanes (0..65535) as eight 16-bit values.
__attribute__((target("avx2"))) inline __m128i Narrow16(__m256i v)
{
    return _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// Casts the votes of the agreeing blocks (B pair, first bucket entry, a bit
// for each agreeing entry from it) whose two minutia pairs are both
// possible.
void CastAgreeingVotes(MatchWorkspace* ws, int blocks)
{
    const PairBuckets& k = ws->buckets;
    const SetPairTables& B = *ws->b;
    const int nb = B.count;
    const int16_t* similarity = ws->similarity;
    int32_t* votes = ws->votes;
    for (int i = 0; i < blocks; ++i) {
        const uint64_t block = ws->agreeing[i];
        const int q = static_cast<int>(block & 0xFFFF);
        const int from = static_cast<int>((block >> 16) & 0xFFFF);
        const int b1 = B.pairFirst[q], b2 = B.pairSecond[q];
        for (auto bits = static_cast<uint32_t>(block >> 32); bits; bits &= bits - 1) {
            const int e = from + __builtin_ctz(bits);
            const int c1 = k.first[e] * nb + b1;
            const int c2 = k.second[e] * nb + b2;
            const int32_t v = (similarity[c1] != 0) & (similarity[c2] != 0);
            votes[c1] += v;
            votes[c2] += v;
        }
    }
}

// Room for the blocks of one B pair's window beyond the list's limit (the
// list is emptied once a pair takes it past).
constexpr int kAgreeingLimit = kWindowEntries - 2 * kMaxSetPairs / 16 - 64;

// The windows of eight B pairs at a time into the workspace's window rows:
// the first bucket entry, the number of entries (0 for a pair that is not
// listed), and the pair's angles.
__attribute__((target("avx2"))) void WindowsAvx2(MatchWorkspace* ws, const MatchParams* params, int capA)
{
    const PairBuckets& k = ws->buckets;
    const SetPairTables& B = *ws->b;
    int16_t* __restrict w = ws->windows;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(k.lengths - 1);
    const __m256i reach = _mm256_set1_epi32(params->distanceTolerance);
    const __m256i cap = _mm256_set1_epi32(capA);
    const __m256i listed = _mm256_set1_epi32(params->minPairLength + 1);
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const int* start = reinterpret_cast<const int*>(k.start);
    for (int q = 0; q < B.pairCount; q += 8) {
        const __m128i localFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B.pairLocalFirst + q));
        const __m256i length =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(B.pairLength + q)));
        // Lanes past the list's end read whatever its padding holds: kept
        // inside the table.
        const __m256i angle =
            _mm256_min_epi32(_mm256_max_epi32(_mm256_cvtepi16_epi32(localFirst), zero), _mm256_set1_epi32(359));
        const __m256i row = _mm256_i32gather_epi32(k.rowOf, angle, 4);
        const __m256i low = _mm256_max_epi32(_mm256_sub_epi32(length, reach), zero);
        const __m256i high = _mm256_min_epi32(_mm256_add_epi32(_mm256_min_epi32(_mm256_add_epi32(length, reach), cap),
                                                               _mm256_set1_epi32(1)),
                                              top);
        // The 16-bit entries read as the low halves of 32-bit ones (the
        // table has one entry more).
        const __m256i first = _mm256_and_si256(
            _mm256_i32gather_epi32(start, _mm256_add_epi32(row, _mm256_min_epi32(low, top)), 2), low16);
        const __m256i last = _mm256_and_si256(
            _mm256_i32gather_epi32(start, _mm256_add_epi32(row, _mm256_max_epi32(high, zero)), 2), low16);
        const __m256i n =
            _mm256_andnot_si256(_mm256_cmpgt_epi32(listed, length), _mm256_max_epi32(_mm256_sub_epi32(last, first), zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + q), Narrow16(first));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + kWindowEntries + q), Narrow16(n));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 2 * kWindowEntries + q), localFirst);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 3 * kWindowEntries + q),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(B.pairRelativeAngle + q)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 4 * kWindowEntries + q),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(B.pairLocalSecond + q)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 5 * kWindowEntries + q),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(B.pairDirection + q)));
    }
}

// Lanes whose |x - reference| lies within the tolerance of a full turn.
__attribute__((target("avx2"))) inline __m256i WithinLanes(__m256i x, __m256i reference, __m256i low,
                                                           __m256i high)
{
    const __m256i d = _mm256_abs_epi16(_mm256_sub_epi16(x, reference));
    return _mm256_or_si256(_mm256_cmpgt_epi16(low, d), _mm256_cmpgt_epi16(d, high));
}

// Each B pair against its window sixteen bucket entries at a time, every
// window worked out first: a window of up to sixteen entries (nearly all)
// takes one pass without a branch, and a block with agreeing entries is
// noted in a list without one.
__attribute__((target("avx2"))) void VoteAvx2(MatchWorkspace* ws, const MatchParams* params, int capA)
{
    WindowsAvx2(ws, params, capA);
    const int16_t* __restrict w = ws->windows;
    const int16_t* __restrict a = ws->buckets.angles;
    uint64_t* __restrict agreeing = ws->agreeing;
    const int pairs = ws->b->pairCount;
    // d <= tolerance is d < tolerance + 1; d >= 360 - tolerance is d > 359 - tolerance.
    const __m256i angleLow = _mm256_set1_epi16(static_cast<int16_t>(params->angleTolerance + 1));
    const __m256i angleHigh = _mm256_set1_epi16(static_cast<int16_t>(359 - params->angleTolerance));
    const __m256i rotationLow = _mm256_set1_epi16(static_cast<int16_t>(params->rotationLimit + 1));
    const __m256i rotationHigh = _mm256_set1_epi16(static_cast<int16_t>(359 - params->rotationLimit));
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int n = 0;
    for (int q = 0; q < pairs; ++q) {
        const __m256i localFirst = _mm256_set1_epi16(w[2 * kWindowEntries + q]);
        const __m256i relative = _mm256_set1_epi16(w[3 * kWindowEntries + q]);
        const __m256i localSecond = _mm256_set1_epi16(w[4 * kWindowEntries + q]);
        const __m256i direction = _mm256_set1_epi16(w[5 * kWindowEntries + q]);
        int e = static_cast<uint16_t>(w[q]);
        int left = static_cast<uint16_t>(w[kWindowEntries + q]);
        do {
            const int16_t* at = a + e;
            __m256i m = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(std::min(left, 16))), lanes);
            m = _mm256_and_si256(
                m, WithinLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), localFirst, angleLow, angleHigh));
            m = _mm256_and_si256(m, WithinLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kBucketEntries)),
                                                relative, angleLow, angleHigh));
            m = _mm256_and_si256(m, WithinLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2 * kBucketEntries)),
                                                localSecond, angleLow, angleHigh));
            m = _mm256_and_si256(m, WithinLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3 * kBucketEntries)),
                                                direction, rotationLow, rotationHigh));
            const auto bits = static_cast<uint64_t>(_mm_movemask_epi8(
                _mm_packs_epi16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1))));
            agreeing[n] = bits << 32 | static_cast<uint64_t>(e) << 16 | static_cast<uint64_t>(q);
            n += bits != 0;
            e += 16;
            left -= 16;
        } while (left > 0);
        if (n > kAgreeingLimit) {
            CastAgreeingVotes(ws, n);
            n = 0;
        }
    }
    CastAgreeingVotes(ws, n);
}

bool DetectWideVectorInstructions()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
}

bool gWide = DetectWideVectorInstructions();

#define OSTREL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))

// | |x - reference| - 180 |: at least 180 - tolerance exactly where |x -
// reference| lies within the tolerance of a full turn (x, reference 0..359).
OSTREL_AVX512 inline __m256i TurnDistance(__m256i x, __m256i reference, __m256i half)
{
    return _mm256_abs_epi16(_mm256_sub_epi16(_mm256_abs_epi16(_mm256_sub_epi16(x, reference)), half));
}

// The same with the lane masks of AVX-512: each test narrows the mask of
// the ones before.
OSTREL_AVX512 void VoteAvx512(MatchWorkspace* ws, const MatchParams* params, int capA)
{
    WindowsAvx2(ws, params, capA);
    const int16_t* __restrict w = ws->windows;
    const int16_t* __restrict a = ws->buckets.angles;
    uint64_t* __restrict agreeing = ws->agreeing;
    const int pairs = ws->b->pairCount;
    const __m256i half = _mm256_set1_epi16(180);
    // A turn distance e passes when e >= 180 - tolerance: e > 179 - tolerance.
    const __m256i angleFloor = _mm256_set1_epi16(static_cast<int16_t>(179 - params->angleTolerance));
    const __m256i rotationFloor = _mm256_set1_epi16(static_cast<int16_t>(179 - params->rotationLimit));
    int n = 0;
    for (int q = 0; q < pairs; ++q) {
        const __m256i localFirst = _mm256_set1_epi16(w[2 * kWindowEntries + q]);
        const __m256i relative = _mm256_set1_epi16(w[3 * kWindowEntries + q]);
        const __m256i localSecond = _mm256_set1_epi16(w[4 * kWindowEntries + q]);
        const __m256i direction = _mm256_set1_epi16(w[5 * kWindowEntries + q]);
        int e = static_cast<uint16_t>(w[q]);
        int left = static_cast<uint16_t>(w[kWindowEntries + q]);
        do {
            const int16_t* at = a + e;
            __mmask16 m = static_cast<__mmask16>(_bzhi_u32(0xFFFF, static_cast<unsigned>(std::min(left, 16))));
            m = _mm256_mask_cmpgt_epi16_mask(
                m, TurnDistance(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), localFirst, half), angleFloor);
            m = _mm256_mask_cmpgt_epi16_mask(
                m, TurnDistance(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kBucketEntries)), relative, half),
                angleFloor);
            m = _mm256_mask_cmpgt_epi16_mask(
                m, TurnDistance(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2 * kBucketEntries)), localSecond,
                                half),
                angleFloor);
            m = _mm256_mask_cmpgt_epi16_mask(
                m, TurnDistance(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3 * kBucketEntries)), direction,
                                half),
                rotationFloor);
            agreeing[n] = static_cast<uint64_t>(m) << 32 | static_cast<uint64_t>(e) << 16 | static_cast<uint64_t>(q);
            n += m != 0;
            e += 16;
            left -= 16;
        } while (left > 0);
        if (n > kAgreeingLimit) {
            CastAgreeingVotes(ws, n);
            n = 0;
        }
    }
    CastAgreeingVotes(ws, n);
}
#endif

// The first B minutia with the most votes in a row of n (n > 0).
int BestInRow(const int32_t* row, int n)
{
    int best = 0;
    for (int k = 1; k < n; ++k)
        if (row[k] > row[best])
            best = k;
    return best;
}

#ifdef OSTREL_VOTE_AVX2

// The same: the largest count eight at a time, then its first place.
__attribute__((target("avx2"))) int BestInRowAvx2(const int32_t* row, int n)
{
    int k = 0;
    int most = row[0];
    if (n >= 8) {
        __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
        for (k = 8; k + 8 <= n; k += 8)
            m = _mm256_max_epi32(m, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + k)));
        __m128i h = _mm_max_epi32(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
        h = _mm_max_epi32(h, _mm_shuffle_epi32(h, 0x4E));
        h = _mm_max_epi32(h, _mm_shuffle_epi32(h, 0xB1));
        most = _mm_cvtsi128_si32(h);
    }
    for (; k < n; ++k)
        most = std::max(most, row[k]);
    const __m256i wanted = _mm256_set1_epi32(most);
    for (k = 0; k + 8 <= n; k += 8) {
        const auto hits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(
            _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + k)), wanted))));
        if (hits)
            return k + __builtin_ctz(hits);
    }
    while (row[k] != most)
        ++k;
    return k;
}

#endif

// Best partner of each A minutia and the candidates ranked by votes.
void RankCandidates(MatchWorkspace* ws)
{
    const int na = ws->tablesA.count;
    const int nb = ws->b->count;
    for (int i = 0; i < na; ++i) {
        const int32_t* row = ws->votes + i * nb;
        int best = 0;
        if (nb > 0) {
#ifdef OSTREL_VOTE_AVX2
            best = VectorInstructionsInUse() ? BestInRowAvx2(row, nb) : BestInRow(row, nb);
#else
            best = BestInRow(row, nb);
#endif
        }
        ws->bestPartner[i] = best;
        ws->bestVotes[i] = nb > 0 ? row[best] : 0;
    }
    // Descending votes; equal counts keep index order. Few distinct counts
    // (the usual case) are sorted by counting, the rest by insertion.
    int most = 0;
    for (int i = 0; i < na; ++i)
        most = std::max(most, ws->bestVotes[i]);
    constexpr int kCountingLimit = 255;
    if (most <= kCountingLimit) {
        int start[kCountingLimit + 2] = {};
        for (int i = 0; i < na; ++i)
            ++start[most - ws->bestVotes[i] + 1];
        for (int v = 1; v <= most + 1; ++v)
            start[v] += start[v - 1];
        for (int i = 0; i < na; ++i)
            ws->candidates[start[most - ws->bestVotes[i]]++] =
                MatchCandidate{static_cast<uint8_t>(i), static_cast<uint8_t>(ws->bestPartner[i]), ws->bestVotes[i]};
        return;
    }
    for (int i = 0; i < na; ++i) {
        const MatchCandidate c{static_cast<uint8_t>(i), static_cast<uint8_t>(ws->bestPartner[i]), ws->bestVotes[i]};
        int at = i;
        while (at > 0 && ws->candidates[at - 1].votes < c.votes) {
            ws->candidates[at] = ws->candidates[at - 1];
            --at;
        }
        ws->candidates[at] = c;
    }
}

void Vote(MatchWorkspace* ws, const MatchParams* params)
{
    memset(ws->votes, 0, sizeof(int32_t) * ws->tablesA.count * ws->b->count);
    if (!ws->tablesA.bucketed || ws->buckets.tolerance != params->angleTolerance)
        BuildBuckets(ws, params);
    int capA = 0;
    if (VotingLengths(ws, params, &capA)) {
#ifdef OSTREL_VOTE_AVX2
        if (VectorInstructionsInUse() && gWide)
            VoteAvx512(ws, params, capA);
        else if (VectorInstructionsInUse())
            VoteAvx2(ws, params, capA);
        else
#endif
            VotePortable(ws, params, capA);
    }
    RankCandidates(ws);
}

} // namespace

void VoteCandidatePairs(MatchWorkspace* ws, const MatchParams* params)
{
    Vote(ws, params);
}

void SetWideVectorInstructions(bool enabled)
{
#ifdef OSTREL_VOTE_AVX2
    gWide = enabled && DetectWideVectorInstructions();
#else
    (void)enabled;
#endif
}

bool WideVectorInstructionsInUse()
{
#ifdef OSTREL_VOTE_AVX2
    return gWide && VectorInstructionsInUse();
#else
    return false;
#endif
}
