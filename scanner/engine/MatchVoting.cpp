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
#include "scanner/engine/VectorLanes.h"

#include <algorithm>
#include <atomic>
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

// The listed pairs of a pair list (longer than minLength) shorter than
// `below`, and the longest of them (0 when there is none).
struct ShorterPairs {
    int count;
    int longest;
};

ShorterPairs CountShorter(const SetPairTables& B, int minLength, int below)
{
    ShorterPairs r{0, 0};
    for (int q = 0; q < B.pairCount; ++q) {
        const int length = B.pairLength[q];
        if (length > minLength && length < below) {
            ++r.count;
            r.longest = std::max(r.longest, length);
        }
    }
    return r;
}

#ifdef OSTREL_VOTE_AVX2
// The same sixteen pairs at a time.
__attribute__((target("avx2"))) ShorterPairs CountShorterAvx2(const SetPairTables& B, int minLength, int below)
{
    const __m256i shortest = _mm256_set1_epi16(static_cast<int16_t>(minLength));
    const __m256i limit = _mm256_set1_epi16(static_cast<int16_t>(std::min(below, 32767)));
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m256i count = _mm256_setzero_si256();
    __m256i longest = _mm256_setzero_si256();
    for (int q = 0; q < B.pairCount; q += 16) {
        const __m256i length = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B.pairLength + q));
        __m256i take = _mm256_and_si256(_mm256_cmpgt_epi16(length, shortest), _mm256_cmpgt_epi16(limit, length));
        take = _mm256_and_si256(take, _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(std::min(B.pairCount - q, 16))), lanes));
        count = _mm256_sub_epi16(count, take);
        longest = _mm256_max_epi16(longest, _mm256_and_si256(length, take));
    }
    // Sixteen-bit lane counts: a list of up to 19900 pairs puts at most 1244
    // in a lane.
    alignas(32) int16_t counts[16], most[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(counts), count);
    _mm256_store_si256(reinterpret_cast<__m256i*>(most), longest);
    ShorterPairs r{0, 0};
    for (int i = 0; i < 16; ++i) {
        r.count += counts[i];
        r.longest = std::max<int>(r.longest, most[i]);
    }
    return r;
}
#endif

// What votes after the trimming of long pairs: the A pairs up to capA long
// (the pairs that take part in the A list and whose length window reaches
// the B list), every listed B pair. False when nothing votes.
//
// The lists are trimmed while they would make more than 250000 pairs of
// pairs: each step drops the longest length left of either list, down to
// lengths of 100. That leaves the pairs shorter than the largest length K
// at which (A pairs shorter than K - 1) x (B pairs shorter than K - 1) is
// at most 250000, and never fewer than those shorter than 101: K is found
// by halving, the B pairs counted for each (a stored set's pairs are not
// sorted).
bool VotingLengths(MatchWorkspace* ws, const MatchParams* params, int* capA)
{
    constexpr int kMostPairsOfPairs = 250000;
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    const int minLength = params->minPairLength;
    int a = A.pairCount - 1;
    int b = B.listedPairs - 1;
    int lastB = B.longestListed; // the length of B's entry b in length order
    const int longest = std::max<int>(a >= 0 ? A.pairLength[a] : 0, lastB);
    if (a * b > kMostPairsOfPairs && longest > 100) {
        auto countA = [&](int below) { return A.firstOfLength[std::clamp(below, 0, A.longestPair + 1)]; };
        auto shorterB = [&](int below) {
            if (B.firstOfLength) {
                const int count = B.firstOfLength[std::clamp(below, 0, B.longestPair + 1)];
                return ShorterPairs{count, count > 0 ? B.pairLength[count - 1] : 0};
            }
            return OSTREL_VECTOR_OR_PORTABLE(CountShorter, B, minLength, below);
        };
        auto fits = [&](int below) {
            return static_cast<int64_t>(countA(below) - 1) * (shorterB(below).count - 1) <= kMostPairsOfPairs;
        };
        // The largest K in 101..longest that fits (101 when none does).
        int low = 101, high = longest;
        if (fits(low)) {
            while (low < high) {
                const int mid = low + (high - low + 1) / 2;
                if (fits(mid))
                    low = mid;
                else
                    high = mid - 1;
            }
        }
        a = countA(low) - 1;
        const ShorterPairs kept = shorterB(low);
        b = kept.count - 1;
        lastB = kept.longest;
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

// Casts the votes of the agreeing pairs (bucket entry << 16 | B pair)
// whose two minutia pairs are both possible; without a branch per pair.
void CastVotes(MatchWorkspace* ws, const uint32_t* agreeing, int n)
{
    const PairBuckets& k = ws->buckets;
    const SetPairTables& B = *ws->b;
    const int nb = B.count;
    const int16_t* __restrict similarity = ws->similarity;
    int32_t* __restrict votes = ws->votes;
    for (int j = 0; j < n; ++j) {
        const int e = static_cast<int>(agreeing[j] >> 16);
        const int q = static_cast<int>(agreeing[j] & 0xFFFF);
        const int c1 = k.first[e] * nb + B.pairFirst[q];
        const int c2 = k.second[e] * nb + B.pairSecond[q];
        const int32_t v = (similarity[c1] != 0) & (similarity[c2] != 0);
        votes[c1] += v;
        votes[c2] += v;
    }
}

// The agreeing pairs of the noted blocks (B pair, first bucket entry, a bit
// for each agreeing entry from it) listed and voted, a block's entries
// written out without a branch.
__attribute__((target("avx2"))) void CastBlockVotes(MatchWorkspace* ws, const uint64_t* blocks, int count)
{
    constexpr int kChunk = 1024;
    alignas(32) uint32_t agreeing[kChunk + 16];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const uint64_t block = blocks[i];
        const __m256i base = _mm256_set1_epi32(static_cast<int>(block & 0xFFFFFFFF));
        const auto bits = static_cast<unsigned>(block >> 32);
        const unsigned low = bits & 0xFF, high = (bits >> 8) & 0xFF;
        const __m256i lowLanes = _mm256_slli_epi32(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLanesOfByte.lanes[low]))), 16);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(agreeing + n), _mm256_add_epi32(base, lowLanes));
        n += kLanesOfByte.count[low];
        const __m256i highLanes = _mm256_slli_epi32(
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLanesOfByte.lanes[high]))), 16);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(agreeing + n),
                            _mm256_add_epi32(_mm256_add_epi32(base, _mm256_set1_epi32(8 << 16)), highLanes));
        n += kLanesOfByte.count[high];
        if (n > kChunk) {
            CastVotes(ws, agreeing, n);
            n = 0;
        }
    }
    CastVotes(ws, agreeing, n);
}

// The windows of the B pairs into the workspace's window rows: the first
// bucket entry and the number of entries (0 for a pair that is not
// listed), one pair at a time without a branch, and the pairs' angles
// sixteen at a time.
__attribute__((target("avx2"))) int WindowsAvx2(MatchWorkspace* ws, const MatchParams* params, int capA)
{
    const PairBuckets& k = ws->buckets;
    const SetPairTables& B = *ws->b;
    int16_t* __restrict w = ws->windows;
    const int16_t* __restrict length = B.pairLength;
    const int16_t* __restrict angle = B.pairLocalFirst;
    const uint16_t* __restrict start = k.start;
    const int* __restrict rowOf = k.rowOf;
    const int top = k.lengths - 1;
    const int reach = params->distanceTolerance;
    const int shortest = params->minPairLength;
    int32_t* __restrict longer = ws->longWindows;
    int longWindows = 0;
    for (int q = 0; q < B.pairCount; ++q) {
        const int l = length[q];
        const uint16_t* row = start + rowOf[angle[q]];
        const int first = row[std::clamp(l - reach, 0, top)];
        const int last = row[std::clamp(std::min(l + reach, capA) + 1, 0, top)];
        const int n = l > shortest ? std::max(last - first, 0) : 0;
        w[q] = static_cast<int16_t>(first);
        w[kWindowEntries + q] = static_cast<int16_t>(n);
        longer[longWindows] = q;
        longWindows += n > 16;
    }
    // A stored set's pairs were worked out in these rows.
    for (int q = 0; q < B.pairCount && B.pairLocalFirst != w + 2 * kWindowEntries; q += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 2 * kWindowEntries + q),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B.pairLocalFirst + q)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 3 * kWindowEntries + q),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B.pairRelativeAngle + q)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 4 * kWindowEntries + q),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B.pairLocalSecond + q)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 5 * kWindowEntries + q),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B.pairDirection + q)));
    }
    return longWindows;
}

// Lanes whose |x - reference| lies within the tolerance of a full turn.
__attribute__((target("avx2"))) inline __m256i WithinLanes(__m256i x, __m256i reference, __m256i low,
                                                           __m256i high)
{
    const __m256i d = _mm256_abs_epi16(_mm256_sub_epi16(x, reference));
    return _mm256_or_si256(_mm256_cmpgt_epi16(low, d), _mm256_cmpgt_epi16(d, high));
}

// Each B pair against its window sixteen bucket entries at a time, every
// window worked out first: the first sixteen entries of every window (all
// of nearly all) in one pass without a branch, the rest of the longer ones
// after; a block with agreeing entries is noted without a branch.
__attribute__((target("avx2"))) void VoteAvx2(MatchWorkspace* ws, const MatchParams* params, int capA)
{
    const int longWindows = WindowsAvx2(ws, params, capA);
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
    // Entries e .. e + min(left, 16) - 1 against pair q, noted.
    auto block = [&](int q, int e, int left) OSTREL_AVX2 {
        const int16_t* at = a + e;
        __m256i m = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(std::min(left, 16))), lanes);
        m = _mm256_and_si256(m, WithinLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                                            _mm256_set1_epi16(w[2 * kWindowEntries + q]), angleLow, angleHigh));
        m = _mm256_and_si256(m, WithinLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kBucketEntries)),
                                            _mm256_set1_epi16(w[3 * kWindowEntries + q]), angleLow, angleHigh));
        m = _mm256_and_si256(m, WithinLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2 * kBucketEntries)),
                                            _mm256_set1_epi16(w[4 * kWindowEntries + q]), angleLow, angleHigh));
        m = _mm256_and_si256(m, WithinLanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3 * kBucketEntries)),
                                            _mm256_set1_epi16(w[5 * kWindowEntries + q]), rotationLow, rotationHigh));
        const auto bits = static_cast<uint64_t>(
            _mm_movemask_epi8(_mm_packs_epi16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1))));
        agreeing[n] = bits << 32 | static_cast<uint64_t>(e) << 16 | static_cast<uint64_t>(q);
        n += bits != 0;
    };
    // One block a pair at most: the list has room for all.
    for (int q = 0; q < pairs; ++q)
        block(q, static_cast<uint16_t>(w[q]), static_cast<uint16_t>(w[kWindowEntries + q]));
    for (int i = 0; i < longWindows; ++i) {
        const int q = ws->longWindows[i];
        const int from = static_cast<uint16_t>(w[q]);
        const int count = static_cast<uint16_t>(w[kWindowEntries + q]);
        for (int e = 16; e < count; e += 16) {
            if (n == kWindowEntries) {
                CastBlockVotes(ws, agreeing, n);
                n = 0;
            }
            block(q, from + e, count - e);
        }
    }
    CastBlockVotes(ws, agreeing, n);
}

bool DetectWideVectorInstructions()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

// -1 until first asked; constant-initialised like the choice of AVX2.
constinit std::atomic<signed char> gWideChoice{-1};

bool UseWide()
{
    signed char choice = gWideChoice.load(std::memory_order_relaxed);
    if (choice < 0) {
        choice = DetectWideVectorInstructions() ? 1 : 0;
        gWideChoice.store(choice, std::memory_order_relaxed);
    }
    return choice != 0;
}

#define OSTREL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,bmi2,popcnt")))

// | |x - reference| - 180 |: at least 180 - tolerance exactly where |x -
// reference| lies within the tolerance of a full turn (x, reference 0..359).
OSTREL_AVX512 inline __m256i TurnDistance(__m256i x, __m256i reference, __m256i half)
{
    return _mm256_abs_epi16(_mm256_sub_epi16(_mm256_abs_epi16(_mm256_sub_epi16(x, reference)), half));
}

// The same with the lane masks of AVX-512: each test narrows the mask of
// the ones before, and the processor packs the agreeing entries of a block
// into the list.
OSTREL_AVX512 void VoteAvx512(MatchWorkspace* ws, const MatchParams* params, int capA)
{
    const int longWindows = WindowsAvx2(ws, params, capA);
    const int16_t* __restrict w = ws->windows;
    const int16_t* __restrict a = ws->buckets.angles;
    const int pairs = ws->b->pairCount;
    const __m256i half = _mm256_set1_epi16(180);
    // A turn distance e passes when e >= 180 - tolerance: e > 179 - tolerance.
    const __m256i angleFloor = _mm256_set1_epi16(static_cast<int16_t>(179 - params->angleTolerance));
    const __m256i rotationFloor = _mm256_set1_epi16(static_cast<int16_t>(179 - params->rotationLimit));
    const __m512i lanes = _mm512_slli_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), 16);
    constexpr int kChunk = 2048;
    alignas(64) uint32_t agreeing[kChunk + 16];
    int n = 0;
    auto block = [&](int q, int e, int left) OSTREL_AVX512 {
        const int16_t* at = a + e;
        __mmask16 m = static_cast<__mmask16>(_bzhi_u32(0xFFFF, static_cast<unsigned>(std::min(left, 16))));
        m = _mm256_mask_cmpgt_epi16_mask(
            m, TurnDistance(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), _mm256_set1_epi16(w[2 * kWindowEntries + q]), half),
            angleFloor);
        m = _mm256_mask_cmpgt_epi16_mask(
            m, TurnDistance(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kBucketEntries)),
                            _mm256_set1_epi16(w[3 * kWindowEntries + q]), half),
            angleFloor);
        m = _mm256_mask_cmpgt_epi16_mask(
            m, TurnDistance(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2 * kBucketEntries)),
                            _mm256_set1_epi16(w[4 * kWindowEntries + q]), half),
            angleFloor);
        m = _mm256_mask_cmpgt_epi16_mask(
            m, TurnDistance(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3 * kBucketEntries)),
                            _mm256_set1_epi16(w[5 * kWindowEntries + q]), half),
            rotationFloor);
        const __m512i entries = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(static_cast<uint32_t>(e) << 16 | q)), lanes);
        _mm512_storeu_si512(agreeing + n, _mm512_maskz_compress_epi32(m, entries));
        n += _mm_popcnt_u32(m);
        if (n > kChunk) {
            CastVotes(ws, agreeing, n);
            n = 0;
        }
    };
    for (int q = 0; q < pairs; ++q)
        block(q, static_cast<uint16_t>(w[q]), static_cast<uint16_t>(w[kWindowEntries + q]));
    for (int i = 0; i < longWindows; ++i) {
        const int q = ws->longWindows[i];
        const int from = static_cast<uint16_t>(w[q]);
        const int count = static_cast<uint16_t>(w[kWindowEntries + q]);
        for (int e = 16; e < count; e += 16)
            block(q, from + e, count - e);
    }
    CastVotes(ws, agreeing, n);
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
        if (VectorInstructionsInUse() && UseWide())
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
    gWideChoice.store(enabled && DetectWideVectorInstructions() ? 1 : 0, std::memory_order_relaxed);
#else
    (void)enabled;
#endif
}

bool WideVectorInstructionsInUse()
{
#ifdef OSTREL_VOTE_AVX2
    return UseWide() && VectorInstructionsInUse();
#else
    return false;
#endif
}
