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
// numbers of the pair lists. The vector path tests sixteen B pairs at once.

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

struct PairQuery {
    int first, second;
    int relativeAngle, direction, localFirst, localSecond;
    int begin, end;                 // the B pairs of about its length
};

// The list ends after the trimming: the last A and B entries that vote.
void TrimPairLists(const SetPairTables& A, const SetPairTables& B, int* a, int* b)
{
    *a = A.pairCount - 1;
    *b = B.pairCount - 1;
    while (*a * *b > 250000) {
        const int m = std::max<int>(A.pairLength[*a], B.pairLength[*b]);
        if (m <= 100)
            break;
        // Drop the trailing entries at least m long: the last entry left is
        // the one before the first of length m or more.
        *a = A.firstOfLength[std::min(m, A.longestPair + 1)] - 1;
        *b = B.firstOfLength[std::min(m, B.longestPair + 1)] - 1;
    }
}

// The query of listed A pair p; false where the B list has no pair long
// enough any more (the voting ends there).
inline bool MakeQuery(const SetPairTables& A, const SetPairTables& B, int p, int b, int tolerance, PairQuery* q)
{
    const int top = B.longestPair + 1;
    const int length = A.pairLength[p];
    q->begin = B.firstOfLength[std::clamp(length - tolerance, 0, top)];
    if (q->begin > b)
        return false;
    q->end = B.firstOfLength[std::clamp(length + tolerance + 1, 0, top)];
    q->first = A.pairFirst[p];
    q->second = A.pairSecond[p];
    q->relativeAngle = A.pairRelativeAngle[p];
    q->direction = A.pairDirection[p];
    q->localFirst = A.pairLocalFirst[p];
    q->localSecond = A.pairLocalSecond[p];
    return true;
}

// The A pairs that vote: the first `voting` (up to a, while their B window
// starts at or before b: a window runs on past b); the B pairs: the first
// endB (up to the end of the last one's window). False when none votes.
inline bool VotingRange(const SetPairTables& A, const SetPairTables& B, int a, int b, int tolerance, int* voting,
                        int* endB)
{
    PairQuery q{};
    int highest = 1;
    while (highest * 2 <= a + 1)
        highest *= 2;
    *voting = 0;
    for (int step = highest; step > 0; step >>= 1)
        if (*voting + step <= a + 1 && MakeQuery(A, B, *voting + step - 1, b, tolerance, &q))
            *voting += step;
    if (*voting == 0)
        return false;
    MakeQuery(A, B, *voting - 1, b, tolerance, &q);
    *endB = q.end;
    return true;
}

inline void CastVote(MatchWorkspace* ws, int nb, const PairQuery& q, int k)
{
    const SetPairTables& B = *ws->b;
    const int b1 = B.pairFirst[k];
    const int b2 = B.pairSecond[k];
    if (ws->similarity[q.first * nb + b1] != 0 && ws->similarity[q.second * nb + b2] != 0) {
        ++ws->votes[q.first * nb + b1];
        ++ws->votes[q.second * nb + b2];
    }
}

void VotePortable(MatchWorkspace* ws, const MatchParams* params, int a, int b)
{
    const SetPairTables& B = *ws->b;
    const int nb = B.count;
    const int angle = params->angleTolerance;
    const int rotation = params->rotationLimit;
    PairQuery q;
    for (int p = 0; p <= a && MakeQuery(ws->tablesA, B, p, b, params->distanceTolerance, &q); ++p) {
        for (int k = q.begin; k < q.end; ++k) {
            if (Within(B.pairRelativeAngle[k] - q.relativeAngle, angle) &&
                Within(B.pairDirection[k] - q.direction, rotation) &&
                Within(B.pairLocalFirst[k] - q.localFirst, angle) &&
                Within(B.pairLocalSecond[k] - q.localSecond, angle))
                CastVote(ws, nb, q, k);
        }
    }
}

#ifdef OSTREL_VOTE_AVX2

// Lanes whose |x - reference| lies within the tolerance of a full turn.
__attribute__((target("avx2"))) inline __m256i WithinLanes(__m256i x, __m256i reference, __m256i low,
                                                           __m256i high)
{
    const __m256i d = _mm256_abs_epi16(_mm256_sub_epi16(x, reference));
    return _mm256_or_si256(_mm256_cmpgt_epi16(low, d), _mm256_cmpgt_epi16(d, high));
}

// Lane positions of the set bits of a byte, lowest first (the rest 0),
// and their number.
struct LanesOfByte {
    uint8_t lanes[256][8];
    uint8_t count[256];
    constexpr LanesOfByte() : lanes(), count()
    {
        for (int m = 0; m < 256; ++m) {
            int n = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (m & (1 << bit))
                    lanes[m][n++] = static_cast<uint8_t>(bit);
            count[m] = static_cast<uint8_t>(n);
        }
    }
};
constexpr LanesOfByte kLanesOfByte;

// Agreeing pairs noted by the vector tests, A pair << 16 | B pair, waiting
// for their similarity check. Room for one more block of sixteen beyond the
// limit: a block's entries are written whole and the list is emptied once
// it passes the limit.
constexpr int kAgreeingLimit = 2048;

// Casts the votes of the noted pairs whose two minutia pairs are both
// possible; without a branch per pair.
inline void CastNotedVotes(const uint32_t* noted, int n, const uint8_t* firstA, const uint8_t* secondA,
                           const uint8_t* firstB, const uint8_t* secondB, const int16_t* similarity,
                           int32_t* votes, int nb)
{
    for (int j = 0; j < n; ++j) {
        const uint32_t e = noted[j];
        const int p = static_cast<int>(e >> 16);
        const int i = static_cast<int>(e & 0xFFFF);
        const int c1 = firstA[p] * nb + firstB[i];
        const int c2 = secondA[p] * nb + secondB[i];
        const int32_t v = (similarity[c1] != 0) & (similarity[c2] != 0);
        votes[c1] += v;
        votes[c2] += v;
    }
}

// The same sixteen B pairs at a time, turned round: for each block of B
// pairs (sorted by length), every A pair of about their lengths. The vote
// counts do not depend on the order in which they are cast, and the long
// inner loops keep the branches predictable: the lanes that pass the tests
// are noted in a list without a branch and voted from it.
__attribute__((target("avx2"))) void VoteAvx2(MatchWorkspace* ws, const MatchParams* params, int a, int b)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    const int nb = B.count;
    // Locals: the compiler cannot tell that the votes written below leave
    // the tables' pointers alone.
    const int16_t* __restrict lengthA = A.pairLength;
    const int16_t* __restrict relativeA = A.pairRelativeAngle;
    const int16_t* __restrict directionA = A.pairDirection;
    const int16_t* __restrict localFirstA = A.pairLocalFirst;
    const int16_t* __restrict localSecondA = A.pairLocalSecond;
    const uint8_t* __restrict firstA = A.pairFirst;
    const uint8_t* __restrict secondA = A.pairSecond;
    const uint8_t* __restrict firstB = B.pairFirst;
    const uint8_t* __restrict secondB = B.pairSecond;
    const int16_t* __restrict similarity = ws->similarity;
    int32_t* __restrict votes = ws->votes;
    const int tolerance = params->distanceTolerance;
    const int topA = A.longestPair + 1;
    // d <= tolerance is d < tolerance + 1; d >= 360 - tolerance is d > 359 - tolerance.
    const __m256i lengthLimit = _mm256_set1_epi16(static_cast<int16_t>(tolerance + 1));
    const __m256i angleLow = _mm256_set1_epi16(static_cast<int16_t>(params->angleTolerance + 1));
    const __m256i angleHigh = _mm256_set1_epi16(static_cast<int16_t>(359 - params->angleTolerance));
    const __m256i rotationLow = _mm256_set1_epi16(static_cast<int16_t>(params->rotationLimit + 1));
    const __m256i rotationHigh = _mm256_set1_epi16(static_cast<int16_t>(359 - params->rotationLimit));
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int voting = 0, endB = 0;
    if (!VotingRange(A, B, a, b, tolerance, &voting, &endB))
        return;
    // Entries pack both pair indices in 16 bits each; pair lists of sets of
    // up to 200 minutiae stay far below that.
    alignas(32) uint32_t noted[kAgreeingLimit + 16];
    int n = 0;
    for (int k = 0; k < endB; k += 16) {
        const __m256i inside = _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(endB - k)), lanes);
        const __m256i lengthB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B.pairLength + k));
        const __m256i relativeB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B.pairRelativeAngle + k));
        const __m256i directionB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B.pairDirection + k));
        const __m256i localFirstB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B.pairLocalFirst + k));
        const __m256i localSecondB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B.pairLocalSecond + k));
        // The voting A pairs within the tolerance of the block's shortest
        // and longest pair.
        const int shortest = B.pairLength[k];
        const int longest = B.pairLength[std::min(k + 15, endB - 1)];
        const int from = A.firstOfLength[std::clamp(shortest - tolerance, 0, topA)];
        const int to = std::min(static_cast<int>(A.firstOfLength[std::clamp(longest + tolerance + 1, 0, topA)]), voting);
        for (int p = from; p < to; ++p) {
            __m256i m = _mm256_cmpgt_epi16(lengthLimit,
                                           _mm256_abs_epi16(_mm256_sub_epi16(lengthB, _mm256_set1_epi16(lengthA[p]))));
            m = _mm256_and_si256(m, inside);
            m = _mm256_and_si256(m, WithinLanes(relativeB, _mm256_set1_epi16(relativeA[p]), angleLow, angleHigh));
            m = _mm256_and_si256(m, WithinLanes(localFirstB, _mm256_set1_epi16(localFirstA[p]), angleLow, angleHigh));
            m = _mm256_and_si256(m, WithinLanes(directionB, _mm256_set1_epi16(directionA[p]), rotationLow, rotationHigh));
            m = _mm256_and_si256(m, WithinLanes(localSecondB, _mm256_set1_epi16(localSecondA[p]), angleLow, angleHigh));
            // One bit per lane; each byte of lanes written out as the pair
            // indices of its set bits, the list moving on by their number.
            const auto bits = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_packs_epi16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1))));
            const unsigned low = bits & 0xFF, high = bits >> 8;
            const __m256i base = _mm256_set1_epi32(static_cast<int>((static_cast<uint32_t>(p) << 16) | k));
            const __m256i lowLanes = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLanesOfByte.lanes[low])));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(noted + n), _mm256_add_epi32(base, lowLanes));
            n += kLanesOfByte.count[low];
            const __m256i highLanes = _mm256_cvtepu8_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLanesOfByte.lanes[high])));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(noted + n),
                                _mm256_add_epi32(_mm256_add_epi32(base, _mm256_set1_epi32(8)), highLanes));
            n += kLanesOfByte.count[high];
            if (n > kAgreeingLimit) {
                CastNotedVotes(noted, n, firstA, secondA, firstB, secondB, similarity, votes, nb);
                n = 0;
            }
        }
    }
    CastNotedVotes(noted, n, firstA, secondA, firstB, secondB, similarity, votes, nb);
}


bool DetectWideVectorInstructions()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("popcnt");
}

bool gWide = DetectWideVectorInstructions();

#define OSTREL_AVX512 __attribute__((target("avx512f,avx512bw,popcnt")))

// | |x - reference| - 180 |: at least 180 - tolerance exactly where |x -
// reference| lies within the tolerance of a full turn (x, reference 0..359).
OSTREL_AVX512 inline __m512i TurnDistance(__m512i x, __m512i reference, __m512i half)
{
    return _mm512_abs_epi16(_mm512_sub_epi16(_mm512_abs_epi16(_mm512_sub_epi16(x, reference)), half));
}

// The same as VoteAvx2, thirty-two B pairs at a time; each test narrows the
// lane mask of the ones before, and the passing lanes are packed into the
// list by the processor.
OSTREL_AVX512 void VoteAvx512(MatchWorkspace* ws, const MatchParams* params, int a, int b)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    const int nb = B.count;
    const int16_t* __restrict lengthA = A.pairLength;
    const int16_t* __restrict relativeA = A.pairRelativeAngle;
    const int16_t* __restrict directionA = A.pairDirection;
    const int16_t* __restrict localFirstA = A.pairLocalFirst;
    const int16_t* __restrict localSecondA = A.pairLocalSecond;
    const uint8_t* __restrict firstA = A.pairFirst;
    const uint8_t* __restrict secondA = A.pairSecond;
    const uint8_t* __restrict firstB = B.pairFirst;
    const uint8_t* __restrict secondB = B.pairSecond;
    const int16_t* __restrict similarity = ws->similarity;
    int32_t* __restrict votes = ws->votes;
    const int tolerance = params->distanceTolerance;
    const int topA = A.longestPair + 1;
    int voting = 0, endB = 0;
    if (!VotingRange(A, B, a, b, tolerance, &voting, &endB))
        return;
    const __m512i lengthLimit = _mm512_set1_epi16(static_cast<int16_t>(tolerance + 1));
    const __m512i half = _mm512_set1_epi16(180);
    // A turn distance e passes when e >= 180 - tolerance: e > 179 - tolerance.
    const __m512i angleFloor = _mm512_set1_epi16(static_cast<int16_t>(179 - params->angleTolerance));
    const __m512i rotationFloor = _mm512_set1_epi16(static_cast<int16_t>(179 - params->rotationLimit));
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i upperLanes = _mm512_add_epi32(lanes, _mm512_set1_epi32(16));
    alignas(64) uint32_t noted[kAgreeingLimit + 32];
    int n = 0;
    for (int k = 0; k < endB; k += 32) {
        // Lanes past endB are neither read nor tested (the lists' padding is
        // shorter than a block).
        const __mmask32 inside = endB - k >= 32 ? ~__mmask32{0} : (__mmask32{1} << (endB - k)) - 1;
        const __m512i lengthB = _mm512_maskz_loadu_epi16(inside, B.pairLength + k);
        const __m512i relativeB = _mm512_maskz_loadu_epi16(inside, B.pairRelativeAngle + k);
        const __m512i directionB = _mm512_maskz_loadu_epi16(inside, B.pairDirection + k);
        const __m512i localFirstB = _mm512_maskz_loadu_epi16(inside, B.pairLocalFirst + k);
        const __m512i localSecondB = _mm512_maskz_loadu_epi16(inside, B.pairLocalSecond + k);
        const int shortest = B.pairLength[k];
        const int longest = B.pairLength[std::min(k + 31, endB - 1)];
        const int from = A.firstOfLength[std::clamp(shortest - tolerance, 0, topA)];
        const int to = std::min(static_cast<int>(A.firstOfLength[std::clamp(longest + tolerance + 1, 0, topA)]), voting);
        for (int p = from; p < to; ++p) {
            __mmask32 m = _mm512_mask_cmpgt_epi16_mask(
                inside, lengthLimit, _mm512_abs_epi16(_mm512_sub_epi16(lengthB, _mm512_set1_epi16(lengthA[p]))));
            m = _mm512_mask_cmpgt_epi16_mask(m, TurnDistance(relativeB, _mm512_set1_epi16(relativeA[p]), half),
                                             angleFloor);
            m = _mm512_mask_cmpgt_epi16_mask(m, TurnDistance(localFirstB, _mm512_set1_epi16(localFirstA[p]), half),
                                             angleFloor);
            m = _mm512_mask_cmpgt_epi16_mask(m, TurnDistance(directionB, _mm512_set1_epi16(directionA[p]), half),
                                             rotationFloor);
            m = _mm512_mask_cmpgt_epi16_mask(
                m, TurnDistance(localSecondB, _mm512_set1_epi16(localSecondA[p]), half), angleFloor);
            const __m512i base = _mm512_set1_epi32(static_cast<int>((static_cast<uint32_t>(p) << 16) | k));
            const auto low = static_cast<__mmask16>(m), high = static_cast<__mmask16>(m >> 16);
            _mm512_storeu_si512(noted + n, _mm512_maskz_compress_epi32(low, _mm512_add_epi32(base, lanes)));
            n += _mm_popcnt_u32(low);
            _mm512_storeu_si512(noted + n, _mm512_maskz_compress_epi32(high, _mm512_add_epi32(base, upperLanes)));
            n += _mm_popcnt_u32(high);
            if (n > kAgreeingLimit) {
                CastNotedVotes(noted, n, firstA, secondA, firstB, secondB, similarity, votes, nb);
                n = 0;
            }
        }
    }
    CastNotedVotes(noted, n, firstA, secondA, firstB, secondB, similarity, votes, nb);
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
    int a, b;
    TrimPairLists(ws->tablesA, *ws->b, &a, &b);
#ifdef OSTREL_VOTE_AVX2
    if (VectorInstructionsInUse() && gWide)
        VoteAvx512(ws, params, a, b);
    else if (VectorInstructionsInUse())
        VoteAvx2(ws, params, a, b);
    else
#endif
        VotePortable(ws, params, a, b);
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
