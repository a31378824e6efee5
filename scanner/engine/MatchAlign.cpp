// The last stages of the matcher: alignment on an anchor pair and a second
// pair with greedy pairing and a squared score, the refinement on the pairs
// found, and the agreement of the block directions after the alignment.

#include "scanner/engine/Matcher.h"
#include "scanner/engine/VectorLanes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef OSTREL_ENGINE_AVX2
#include <immintrin.h>
#define OSTREL_ALIGN_AVX2 1
#endif

namespace {

// E x E / n, or (E / n) x E for large E: the product stays within 32 bits.
int SquaredScore(int64_t e, int64_t n)
{
    return static_cast<int>(e <= 32767 ? e * e / n : (e / n) * e);
}

struct Rigid {
    int c, s, tx, ty;

    // Rotation t and the translation that puts A point (ax, ay) on B point (bx, by).
    static Rigid OnAnchor(int t, int ax, int ay, int bx, int by)
    {
        Rigid r{CosTable(t), SinTable(t), 0, 0};
        r.tx = bx - ((r.c * ax - r.s * ay + 512) >> 10);
        r.ty = by - ((r.s * ax + r.c * ay + 512) >> 10);
        return r;
    }
    int X(int x, int y) const { return ((c * x - s * y + 512) >> 10) + tx; }
    int Y(int x, int y) const { return ((s * x + c * y + 512) >> 10) + ty; }
    int InverseX(int u, int v) const { return (c * (u - tx) + s * (v - ty) + 512) >> 10; }
    int InverseY(int u, int v) const { return (c * (v - ty) - s * (u - tx) + 512) >> 10; }
};

// Keeps an alignment on the couple (first, second) as the best so far.
void KeepAlignment(MatchResult* result, int score, int rotation, const Rigid& rigid, int first, int second)
{
    result->score = score;
    result->rotation = rotation;
    result->translationX = rigid.tx;
    result->translationY = rigid.ty;
    result->anchor1 = first;
    result->anchor2 = second;
}

int TypeFactor(const SetPairTables& a, int p, const SetPairTables& b, int q, const MatchParams* params)
{
    return a.type[p] == b.type[q] ? 10 : params->typeMismatchScore;
}

// Whether (x, y) lies inside the grid of t on a block with a direction.
bool InArea(const SetPairTables& t, int x, int y)
{
    return 0 < x && x < t.gridWidth * 16 && 0 < y && y < t.gridHeight * 16 &&
           t.blocks[(y / 16) * t.blockStride + x / 16] != kBlockBackground;
}

// Rescores a pairing with neighbour weights limited to low..high; the two
// minutiae of the aligning couple count only through their type factors.
int RescorePairing(MatchWorkspace* ws, const MatchParams* params, const int32_t* pairing, int first, int second,
                   int normaliser, int low, int high)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    const int na = A.count;
    const int nb = B.count;
    int16_t* partnerOfB = ws->partnerOfB;
    for (int q = 0; q < nb; ++q)
        partnerOfB[q] = -1;
    for (int p = 0; p < na; ++p)
        if (pairing[p] >= 0)
            partnerOfB[pairing[p]] = static_cast<int16_t>(p);

    int64_t e = 0;
    for (int p = 0; p < na; ++p) {
        const int q = pairing[p];
        if (q < 0)
            continue;
        const uint8_t* nA = A.neighbours + p * na;
        int cA = 1;
        for (int i = 0; i < A.neighbourCount[p]; ++i)
            cA += pairing[nA[i]] >= 0;
        int cB = 1, lB = 1;
        if (B.neighbours) {
            const uint8_t* nB = B.neighbours + (B.neighbourStart ? B.neighbourStart[q] : q * nb);
            for (int i = 0; i < B.neighbourCount[q]; ++i)
                cB += partnerOfB[nB[i]] >= 0;
            lB += B.neighbourCount[q];
        } else {
            // A stored set's neighbours: the minutiae other than q within
            // the radius (a whole distance d <= r is a squared one below
            // (r + 1)^2).
            const int radius = std::clamp(params->neighbourRadius, -1, 2048);
            const int limit = (radius + 1) * (radius + 1);
            const int xq = B.x[q], yq = B.y[q];
            for (int k = 0; k < nb; ++k) {
                const int dx = B.x[k] - xq, dy = B.y[k] - yq;
                const int near = (k != q) & (dx * dx + dy * dy < limit);
                lB += near;
                cB += near & (partnerOfB[k] >= 0);
            }
        }
        const int lA = 1 + A.neighbourCount[p];
        const int weight = std::clamp(((cA + cB) * 2048) / (lA + lB), low, high);
        ws->weights[p] = weight;
        if (p != first && p != second)
            e += (ws->similarity[p * nb + q] * weight + 512) >> 10;
    }
    e = e * TypeFactor(A, first, B, pairing[first], params) * TypeFactor(A, second, B, pairing[second], params) / 100;
    return SquaredScore(e, normaliser);
}

// A's minutiae moved onto B by the alignment: projX, projY (bestPartner,
// bestVotes) where a minutia lands in B's area, else projX -1. Returns how many land in B's area (the anchor couple
// left out).
int ProjectA(MatchWorkspace* ws, const Rigid& rigid, int a0, int a1)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    int overlap = 0;
    for (int p = 0; p < A.count; ++p) {
        ws->bestPartner[p] = -1;
        if (p == a0 || p == a1)
            continue;
        const int x = rigid.X(A.x[p], A.y[p]);
        const int y = rigid.Y(A.x[p], A.y[p]);
        if (InArea(B, x, y)) {
            ++overlap;
            ws->bestPartner[p] = x;
            ws->bestVotes[p] = y;
        }
    }
    return overlap;
}

// B's minutiae moved back onto A: partnerOfB -1 where one lands in A's area
// (free), else -2. Returns how many land there (the anchor couple left out).
int ProjectB(MatchWorkspace* ws, const Rigid& rigid, int b0, int b1)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    int overlap = 0;
    for (int q = 0; q < B.count; ++q) {
        ws->partnerOfB[q] = -2;
        const int x = rigid.InverseX(B.x[q], B.y[q]);
        const int y = rigid.InverseY(B.x[q], B.y[q]);
        if (q != b0 && q != b1 && InArea(A, x, y)) {
            ws->partnerOfB[q] = -1;
            ++overlap;
        }
    }
    return overlap;
}

#ifdef OSTREL_ALIGN_AVX2

// InArea of eight points: inside the grid, on a block with a direction (the
// block maps are padded for the gather's four-byte reads).
OSTREL_AVX2 inline __m256i InAreaLanes(const SetPairTables& t, __m256i x, __m256i y)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i none = _mm256_set1_epi32(kBlockBackground);
    __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(x, zero), _mm256_cmpgt_epi32(_mm256_set1_epi32(t.gridWidth * 16), x));
    inside = _mm256_and_si256(inside, _mm256_and_si256(_mm256_cmpgt_epi32(y, zero),
                                                       _mm256_cmpgt_epi32(_mm256_set1_epi32(t.gridHeight * 16), y)));
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(y, 4), _mm256_set1_epi32(t.blockStride)),
                                           _mm256_srai_epi32(x, 4));
    const __m256i block = _mm256_and_si256(
        _mm256_mask_i32gather_epi32(none, reinterpret_cast<const int*>(t.blocks), index, inside, 1),
        _mm256_set1_epi32(0xFF));
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(block, none), inside);
}

// Lanes p .. p + 7 that are below n and neither of two left-out indices.
OSTREL_AVX2 inline __m256i TakenLanes(int p, int n, int left1, int left2)
{
    const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(p), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i out = _mm256_or_si256(_mm256_cmpeq_epi32(index, _mm256_set1_epi32(left1)),
                                        _mm256_cmpeq_epi32(index, _mm256_set1_epi32(left2)));
    return _mm256_andnot_si256(out, _mm256_cmpgt_epi32(_mm256_set1_epi32(n), index));
}

OSTREL_AVX2 inline __m256i WideShorts(const int16_t* p)
{
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// A Rigid applied to eight points at once.
struct RigidLanes {
    __m256i c, s, tx, ty;

    OSTREL_AVX2 explicit RigidLanes(const Rigid& r)
        : c(_mm256_set1_epi32(r.c)), s(_mm256_set1_epi32(r.s)), tx(_mm256_set1_epi32(r.tx)),
          ty(_mm256_set1_epi32(r.ty))
    {
    }
    // (v + 512) >> 10 of the rotated coordinate.
    OSTREL_AVX2 static __m256i Round(__m256i v)
    {
        return _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(512)), 10);
    }
    OSTREL_AVX2 __m256i X(__m256i x, __m256i y) const
    {
        return _mm256_add_epi32(Round(_mm256_sub_epi32(_mm256_mullo_epi32(c, x), _mm256_mullo_epi32(s, y))), tx);
    }
    OSTREL_AVX2 __m256i Y(__m256i x, __m256i y) const
    {
        return _mm256_add_epi32(Round(_mm256_add_epi32(_mm256_mullo_epi32(s, x), _mm256_mullo_epi32(c, y))), ty);
    }
    OSTREL_AVX2 __m256i InverseX(__m256i u, __m256i v) const
    {
        const __m256i du = _mm256_sub_epi32(u, tx), dv = _mm256_sub_epi32(v, ty);
        return Round(_mm256_add_epi32(_mm256_mullo_epi32(c, du), _mm256_mullo_epi32(s, dv)));
    }
    OSTREL_AVX2 __m256i InverseY(__m256i u, __m256i v) const
    {
        const __m256i du = _mm256_sub_epi32(u, tx), dv = _mm256_sub_epi32(v, ty);
        return Round(_mm256_sub_epi32(_mm256_mullo_epi32(c, dv), _mm256_mullo_epi32(s, du)));
    }
};

// The same eight minutiae at a time (the per-minutia arrays are padded).
OSTREL_AVX2 int ProjectAAvx2(MatchWorkspace* ws, const Rigid& rigid, int a0, int a1)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    const RigidLanes r(rigid);
    int overlap = 0;
    for (int p = 0; p < A.count; p += 8) {
        const __m256i ax = WideShorts(A.x + p), ay = WideShorts(A.y + p);
        const __m256i x = r.X(ax, ay), y = r.Y(ax, ay);
        const __m256i in = _mm256_and_si256(InAreaLanes(B, x, y), TakenLanes(p, A.count, a0, a1));
        overlap += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(in))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ws->bestPartner + p),
                            _mm256_blendv_epi8(_mm256_set1_epi32(-1), x, in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ws->bestVotes + p), y);
    }
    return overlap;
}

OSTREL_AVX2 int ProjectBAvx2(MatchWorkspace* ws, const Rigid& rigid, int b0, int b1)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    const RigidLanes r(rigid);
    int overlap = 0;
    for (int q = 0; q < B.count; q += 8) {
        const __m256i bx = WideShorts(B.x + q), by = WideShorts(B.y + q);
        const __m256i in =
            _mm256_and_si256(InAreaLanes(A, r.InverseX(bx, by), r.InverseY(bx, by)), TakenLanes(q, B.count, b0, b1));
        overlap += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(in))));
        const __m256i partner = _mm256_blendv_epi8(_mm256_set1_epi32(-2), _mm256_set1_epi32(-1), in);
        const __m256i packed = _mm256_packs_epi32(partner, partner);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ws->partnerOfB + q),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08)));
    }
    return overlap;
}

#endif

// An anchor's rows of the tables.
struct AnchorRows {
    const int16_t *distA0, *relA0, *dirA0, *distB0, *relB0, *dirB0;
    int rotation0, nb;
};

#ifdef OSTREL_ALIGN_AVX2

OSTREL_AVX2 inline __m256i LoadShorts(const int16_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Lanes whose |x| lies within the tolerance of a full turn (x = -359..359).
OSTREL_AVX2 inline __m256i WithinTurn(__m256i x, __m256i low, __m256i high)
{
    const __m256i d = _mm256_abs_epi16(x);
    return _mm256_or_si256(_mm256_cmpgt_epi16(low, d), _mm256_cmpgt_epi16(d, high));
}

// The pairs (j, k) consistent with the anchor, j and then k ascending, as
// j << 8 | k (none of an A minutia j whose pair with the anchor is shorter
// than minPairLength), sixteen k at a time; the tables are padded for the
// reads past nb. Every test on every block, and the passing lanes written
// out without a branch: tests that skipped blocks, or lanes, would branch on
// the data, unpredictably. Returns the number of pairs.
__attribute__((target("avx2,popcnt"))) int CompatiblePairsAvx2(MatchWorkspace* ws, const MatchParams* params, const AnchorRows& r, int na)
{
    const int nb = r.nb;
    const int tol = params->distanceTolerance;
    const __m256i angleLow = _mm256_set1_epi16(static_cast<int16_t>(params->angleTolerance + 1));
    const __m256i angleHigh = _mm256_set1_epi16(static_cast<int16_t>(359 - params->angleTolerance));
    const __m256i rotationLow = _mm256_set1_epi16(static_cast<int16_t>(params->rotationLimit + 1));
    const __m256i rotationHigh = _mm256_set1_epi16(static_cast<int16_t>(359 - params->rotationLimit));
    const __m256i rotation0 = _mm256_set1_epi16(static_cast<int16_t>(r.rotation0));
    const __m256i full = _mm256_set1_epi16(360);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    uint16_t* out = ws->compatiblePairs;
    int n = 0;
    for (int j = 0; j < na; ++j) {
        const int length = r.distA0[j];
        // A short pair takes an empty length window.
        const int lowest = length >= params->minPairLength ? std::max(length - tol, params->minPairLength) : 32767;
        const __m256i low = _mm256_set1_epi16(static_cast<int16_t>(lowest - 1));
        const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(length + tol + 1));
        const __m256i relA = _mm256_set1_epi16(r.relA0[j]);
        const __m256i dirA = _mm256_set1_epi16(r.dirA0[j]);
        const int16_t* sim = ws->similarity + j * nb;
        const int16_t* rot = ws->rotation + j * nb;
        for (int k = 0; k < nb; k += 16) {
            const __m256i dB = LoadShorts(r.distB0 + k);
            __m256i m = _mm256_and_si256(_mm256_cmpgt_epi16(dB, low), _mm256_cmpgt_epi16(high, dB));
            m = _mm256_andnot_si256(_mm256_cmpeq_epi16(LoadShorts(sim + k), zero), m);
            m = _mm256_and_si256(m, WithinTurn(_mm256_sub_epi16(LoadShorts(r.relB0 + k), relA), angleLow, angleHigh));
            __m256i t = _mm256_sub_epi16(LoadShorts(r.dirB0 + k), dirA);
            t = _mm256_add_epi16(t, _mm256_and_si256(_mm256_cmpgt_epi16(zero, t), full));
            m = _mm256_and_si256(m, WithinTurn(t, rotationLow, rotationHigh));
            m = _mm256_and_si256(m, WithinTurn(_mm256_sub_epi16(rotation0, t), angleLow, angleHigh));
            m = _mm256_and_si256(m, WithinTurn(_mm256_sub_epi16(LoadShorts(rot + k), t), angleLow, angleHigh));
            m = _mm256_and_si256(m, _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(nb - k)), lanes));
            const auto bits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_packs_epi16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1))));
            const __m128i base = _mm_set1_epi16(static_cast<int16_t>(j << 8 | k));
            const unsigned lowBits = bits & 0xFF, highBits = bits >> 8;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n),
                             _mm_add_epi16(base, _mm_cvtepu8_epi16(_mm_loadl_epi64(
                                                     reinterpret_cast<const __m128i*>(kLanesOfByte.lanes[lowBits])))));
            const int lowCount = _mm_popcnt_u32(lowBits);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n + lowCount),
                             _mm_add_epi16(_mm_add_epi16(base, _mm_set1_epi16(8)),
                                           _mm_cvtepu8_epi16(_mm_loadl_epi64(
                                               reinterpret_cast<const __m128i*>(kLanesOfByte.lanes[highBits])))));
            n += _mm_popcnt_u32(bits);
        }
    }
    return n;
}

#define OSTREL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,bmi2,popcnt")))

// | |x| - 180 |: at least 180 - tolerance exactly where |x| lies within the
// tolerance of a full turn (x = -359..359).
OSTREL_AVX512 inline __m256i TurnDistance(__m256i x, __m256i half)
{
    return _mm256_abs_epi16(_mm256_sub_epi16(_mm256_abs_epi16(x), half));
}

// The same with the lane masks of AVX-512, the processor packing the
// consistent pairs of a block into the list.
OSTREL_AVX512 int CompatiblePairsAvx512(MatchWorkspace* ws, const MatchParams* params, const AnchorRows& r, int na)
{
    const int nb = r.nb;
    const int tol = params->distanceTolerance;
    const __m256i half = _mm256_set1_epi16(180);
    // A turn distance e passes when e >= 180 - tolerance: e > 179 - tolerance.
    const __m256i angleFloor = _mm256_set1_epi16(static_cast<int16_t>(179 - params->angleTolerance));
    const __m256i rotationFloor = _mm256_set1_epi16(static_cast<int16_t>(179 - params->rotationLimit));
    const __m256i rotation0 = _mm256_set1_epi16(static_cast<int16_t>(r.rotation0));
    const __m256i full = _mm256_set1_epi16(360);
    const __m256i zero = _mm256_setzero_si256();
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    uint16_t* out = ws->compatiblePairs;
    int n = 0;
    for (int j = 0; j < na; ++j) {
        const int length = r.distA0[j];
        const int lowest = length >= params->minPairLength ? std::max(length - tol, params->minPairLength) : 32767;
        const __m256i low = _mm256_set1_epi16(static_cast<int16_t>(lowest - 1));
        const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(length + tol + 1));
        const __m256i relA = _mm256_set1_epi16(r.relA0[j]);
        const __m256i dirA = _mm256_set1_epi16(r.dirA0[j]);
        const int16_t* sim = ws->similarity + j * nb;
        const int16_t* rot = ws->rotation + j * nb;
        for (int k = 0; k < nb; k += 16) {
            const __m256i dB = LoadShorts(r.distB0 + k);
            __mmask16 m = static_cast<__mmask16>(_bzhi_u32(0xFFFF, static_cast<unsigned>(std::min(nb - k, 16))));
            m = _mm256_mask_cmpgt_epi16_mask(m, dB, low);
            m = _mm256_mask_cmpgt_epi16_mask(m, high, dB);
            m = _mm256_mask_cmpneq_epi16_mask(m, LoadShorts(sim + k), zero);
            m = _mm256_mask_cmpgt_epi16_mask(m, TurnDistance(_mm256_sub_epi16(LoadShorts(r.relB0 + k), relA), half),
                                             angleFloor);
            __m256i t = _mm256_sub_epi16(LoadShorts(r.dirB0 + k), dirA);
            t = _mm256_add_epi16(t, _mm256_and_si256(_mm256_cmpgt_epi16(zero, t), full));
            m = _mm256_mask_cmpgt_epi16_mask(m, TurnDistance(t, half), rotationFloor);
            m = _mm256_mask_cmpgt_epi16_mask(m, TurnDistance(_mm256_sub_epi16(rotation0, t), half), angleFloor);
            m = _mm256_mask_cmpgt_epi16_mask(m, TurnDistance(_mm256_sub_epi16(LoadShorts(rot + k), t), half), angleFloor);
            const __m512i entries = _mm512_add_epi32(_mm512_set1_epi32(j << 8 | k), lanes);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n),
                                _mm512_maskz_cvtepi32_epi16(0xFFFF, _mm512_maskz_compress_epi32(m, entries)));
            n += _mm_popcnt_u32(m);
        }
    }
    return n;
}

#endif

int SizeNormaliser(const MatchWorkspace* ws)
{
    const int na = ws->tablesA.count;
    const int nb = ws->b->count;
    return (3 * std::min(na, nb) + std::max(na, nb)) / 4;
}

} // namespace

void AlignAndScore(MatchWorkspace* ws, const MatchParams* params, MatchResult* result)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    const int na = A.count;
    const int nb = B.count;
    const uint8_t* angleOk = ws->angleWindow + 360;
    const uint8_t* rotationOk = ws->rotationWindow;
    const MatchCandidate* cand = ws->candidates;
    int32_t* projX = ws->bestPartner;
    int32_t* projY = ws->bestVotes;
    int16_t* partnerOfB = ws->partnerOfB;

    const int minOverlap =
        std::min((na * params->overlapPercent + 99) / 100, (nb * params->overlapPercent + 99) / 100);
    const int sizeNormaliser = SizeNormaliser(ws);
    const int64_t stopScore = static_cast<int64_t>(sizeNormaliser) * 100000;

    int h = std::max(cand[0].votes / 2 - 1, 1);
    if (na >= 25 && nb >= 25)
        h = std::max(h, 4);
    int seconds = 0;
    while (seconds < na && cand[seconds].votes > 2)
        ++seconds;

    const int tol = params->distanceTolerance;
    result->anchor1 = -1;
    result->anchor2 = -1;
    result->normaliser = 0;
    int bestMatched = 0;
    bool stop = false;
    for (int ai = 0; ai < na && !stop && cand[ai].votes >= h; ++ai) {
        if (cand[ai].votes <= bestMatched)
            break; // the rest have no more votes
        const int a0 = cand[ai].indexA;
        const int b0 = cand[ai].indexB;
        const int rotation0 = ws->rotation[a0 * nb + b0];

        const int16_t* distA0 = A.distance + a0 * na;
        const int16_t* relA0 = A.relativeAngle + a0 * na;
        const int16_t* dirA0 = A.direction + a0 * na;
        const int16_t* distB0;
        const int16_t* relB0;
        const int16_t* dirB0;
        if (B.distance) {
            distB0 = B.distance + b0 * nb;
            relB0 = B.relativeAngle + b0 * nb;
            dirB0 = B.direction + b0 * nb;
        } else {
            // A stored set keeps no square tables: the anchor's row.
            int16_t* rows = ws->rowsOfB;
            const int stride = nb + kRowPadding;
            PairTableRow(B, b0, rows, rows + stride, rows + 2 * stride);
            distB0 = rows;
            relB0 = rows + stride;
            dirB0 = rows + 2 * stride;
        }
        // Whether pair (j, k) is consistent with the anchor (the turn t of
        // the pair directions is given back).
        auto consistent = [&](int j, int k, int& t) {
            const int length = distA0[j];
            if (length < params->minPairLength || ws->similarity[j * nb + k] == 0)
                return false;
            const int dB = distB0[k];
            if (dB < std::max(length - tol, params->minPairLength) || dB > length + tol)
                return false;
            if (!angleOk[relB0[k] - relA0[j]])
                return false;
            t = dirB0[k] - dirA0[j];
            if (t < 0)
                t += 360;
            return rotationOk[t] && angleOk[rotation0 - t] && angleOk[ws->rotation[j * nb + k] - t];
        };
        // The second candidates the anchor aligns with: consistent with it,
        // far enough from it, with agreeing block directions. Without any
        // the anchor gives nothing and its compatible lists are not needed.
        // Listed in order with their turns.
        int aligning[kMatchCapacity];
        int turns[kMatchCapacity];
        int aligned = 0;
        // Every test is made (all indices stay in their tables) and the
        // results are combined and listed without branches, which the data
        // would make unpredictable.
        for (int si = 0; si < seconds; ++si) {
            const int a1 = cand[si].indexA;
            const int b1 = cand[si].indexB;
            const int length = distA0[a1];
            const int dB = distB0[b1];
            int t = dirB0[b1] - dirA0[a1];
            t += (t < 0) * 360;
            int d = t - (t >= 180) * 180 + A.blockDirection[a0];
            d -= (d >= 180) * 180;
            d = std::abs(d - B.blockDirection[b0]);
            const bool fits = (length >= params->minPairLength) & (ws->similarity[a1 * nb + b1] != 0) &
                              (dB >= std::max(length - tol, params->minPairLength)) & (dB <= length + tol) &
                              (angleOk[relB0[b1] - relA0[a1]] != 0) & (rotationOk[t] != 0) &
                              (angleOk[rotation0 - t] != 0) & (angleOk[ws->rotation[a1 * nb + b1] - t] != 0) &
                              (length >= params->minAnchorDistance) & ((d <= 15) | (d >= 165));
            aligning[aligned] = si;
            turns[aligned] = t;
            aligned += fits;
        }
        if (aligned == 0)
            continue;

        // The pairs consistent with the anchor, A minutia by A minutia.
        const AnchorRows rows{distA0, relA0, dirA0, distB0, relB0, dirB0, rotation0, nb};
        int compatible = 0;
#ifdef OSTREL_ALIGN_AVX2
        if (WideVectorInstructionsInUse())
            compatible = CompatiblePairsAvx512(ws, params, rows, na);
        else if (VectorInstructionsInUse())
            compatible = CompatiblePairsAvx2(ws, params, rows, na);
        else
#endif
        {
            for (int j = 0; j < na; ++j) {
                for (int k = 0; k < nb; ++k) {
                    int t;
                    if (consistent(j, k, t))
                        ws->compatiblePairs[compatible++] = static_cast<uint16_t>(j << 8 | k);
                }
            }
        }

        for (int listed = 0; listed < aligned; ++listed) {
            const int a1 = cand[aligning[listed]].indexA;
            const int b1 = cand[aligning[listed]].indexB;
            const int t = turns[listed];
            const Rigid rigid = Rigid::OnAnchor(t, A.x[a0], A.y[a0], B.x[b0], B.y[b0]);
            const int overlapA = OSTREL_VECTOR_OR_PORTABLE(ProjectA, ws, rigid, a0, a1);
            int overlapB = 0;
            if (overlapA >= minOverlap) {
                overlapB = OSTREL_VECTOR_OR_PORTABLE(ProjectB, ws, rigid, b0, b1);
                partnerOfB[b0] = static_cast<int16_t>(a0);
                partnerOfB[b1] = static_cast<int16_t>(a1);
            }
            if (overlapA >= minOverlap && overlapB >= minOverlap) {
                int matched = 0;
                int64_t sum = 0;
                // A minutia by A minutia (those that land in B's area), the
                // nearest of its consistent B minutiae within 8 pixels that
                // is free and turned like t (the last of equal distances).
                for (int e = 0; e < compatible;) {
                    const int p = ws->compatiblePairs[e] >> 8;
                    int end = e + 1;
                    while (end < compatible && ws->compatiblePairs[end] >> 8 == p)
                        ++end;
                    if (projX[p] >= 0) {
                        const int16_t* rotP = ws->rotation + p * nb;
                        int best = -1;
                        int bestDistance = 64;
                        for (int i = e; i < end; ++i) {
                            const int k = ws->compatiblePairs[i] & 0xFF;
                            if (partnerOfB[k] != -1)
                                continue;
                            const int dx = projX[p] - B.x[k];
                            const int dy = projY[p] - B.y[k];
                            const int d2 = dx * dx + dy * dy;
                            if (d2 > bestDistance || !angleOk[rotP[k] - t])
                                continue;
                            bestDistance = d2;
                            best = k;
                        }
                        if (best >= 0) {
                            partnerOfB[best] = static_cast<int16_t>(p);
                            ++matched;
                            sum += ws->similarity[p * nb + best];
                        }
                    }
                    e = end;
                }
                if (matched >= 1) {
                    const int64_t e = sum * TypeFactor(A, a0, B, b0, params) *
                                      TypeFactor(A, a1, B, b1, params) / 100;
                    const int n = matched < 10 ? overlapA + overlapB - matched : std::max(overlapA, overlapB);
                    const int score = SquaredScore(e, n);
                    if (score > result->score) {
                        KeepAlignment(result, score, t, rigid, a0, a1);
                        result->normaliser = n;
                        bestMatched = matched;
                        for (int p = 0; p < na; ++p)
                            result->pairing[p] = -1;
                        for (int q = 0; q < nb; ++q)
                            if (partnerOfB[q] >= 0)
                                result->pairing[partnerOfB[q]] = q;
                    }
                }
            }
            if (result->score > stopScore) {
                stop = true;
                break;
            }
        }
    }

    if (bestMatched != 0)
        result->score = RescorePairing(ws, params, result->pairing, result->anchor1, result->anchor2,
                                       result->normaliser, 800, 1200);
    result->score = result->score / sizeNormaliser / 100;
}

void RefineScore(MatchWorkspace* ws, const MatchParams* params, const MatchResult* first, MatchResult* second)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = *ws->b;
    const int na = A.count;
    const int nb = B.count;
    const uint8_t* angleOk = ws->angleWindow + 360;
    const int reach = (params->distanceTolerance + 1) * (params->distanceTolerance + 1);

    ResetMatchResult(second, na);
    second->anchor1 = -1;
    second->anchor2 = -1;
    second->normaliser = first->normaliser;

    int paired[kMatchCapacity];
    int m = 0;
    for (int p = 0; p < na; ++p)
        if (first->pairing[p] >= 0)
            paired[m++] = p;

    bool kept = false;
    bool accepted[kMatchCapacity];
    for (int ki = 0; ki < m; ++ki) {
        const int k = paired[ki];
        const int K = first->pairing[k];
        for (int ji = 0; ji < m; ++ji) {
            const int j = paired[ji];
            if (j == k || (k == first->anchor1 && j == first->anchor2) || (k == first->anchor2 && j == first->anchor1))
                continue;
            const int J = first->pairing[j];
            int t = PairDirection(B, K, J) - A.direction[k * na + j];
            if (t < 0)
                t += 360;
            const Rigid rigid = Rigid::OnAnchor(t, A.x[k], A.y[k], B.x[K], B.y[K]);
            int count = 0;
            int64_t sum = 0;
            for (int pi = 0; pi < m; ++pi) {
                const int p = paired[pi];
                accepted[pi] = false;
                if (p == k || p == j)
                    continue;
                const int P = first->pairing[p];
                const int dx = rigid.X(A.x[p], A.y[p]) - B.x[P];
                const int dy = rigid.Y(A.x[p], A.y[p]) - B.y[P];
                if (dx * dx + dy * dy > reach)
                    continue;
                if (!angleOk[ws->rotation[p * nb + P] - t])
                    continue;
                if (!angleOk[A.relativeAngle[k * na + p] - PairRelativeAngle(B, K, P)])
                    continue;
                accepted[pi] = true;
                ++count;
                sum += ws->similarity[p * nb + P];
            }
            if (count < 1)
                continue;
            const int64_t e = sum * TypeFactor(A, k, B, K, params) * TypeFactor(A, j, B, J, params) / 100;
            const int score = SquaredScore(e, first->normaliser);
            if (score > second->score) {
                kept = true;
                KeepAlignment(second, score, t, rigid, k, j);
                for (int p = 0; p < na; ++p)
                    second->pairing[p] = -1;
                second->pairing[k] = K;
                second->pairing[j] = J;
                for (int pi = 0; pi < m; ++pi)
                    if (accepted[pi])
                        second->pairing[paired[pi]] = first->pairing[paired[pi]];
            }
        }
    }
    if (kept)
        second->score = RescorePairing(ws, params, second->pairing, second->anchor1, second->anchor2,
                                       first->normaliser, 800, 1024);
    second->score = second->score / SizeNormaliser(ws) / 100;
}

namespace {

// The blocks of A with a direction that land on a block of B with one, and
// those of them whose directions agree within 15 degrees after the turn.
void CompareBlocks(const SetPairTables* a, const SetPairTables* b, const Rigid& rigid, int t0, int* comparedOut,
                   int* agreeOut)
{
    int compared = 0;
    int agree = 0;
    for (int r = 0; r < a->gridHeight; ++r) {
        for (int c = 0; c < a->gridWidth; ++c) {
            const int v = a->blocks[r * a->blockStride + c];
            if (v == kBlockBackground)
                continue;
            const int x = rigid.X(16 * c + 8, 16 * r + 8) / 16;
            const int y = rigid.Y(16 * c + 8, 16 * r + 8) / 16;
            if (!(0 < x && x < b->gridWidth && 0 < y && y < b->gridHeight))
                continue;
            const int w = b->blocks[y * b->blockStride + x];
            if (w == kBlockBackground)
                continue;
            ++compared;
            int d = v + t0;
            if (d >= 180)
                d -= 180;
            int e = std::abs(d - w);
            if (e > 90)
                e = 180 - e;
            if (e <= 15)
                ++agree;
        }
    }
    *comparedOut = compared;
    *agreeOut = agree;
}

#ifdef OSTREL_ALIGN_AVX2

// The same eight blocks of a row at a time; a block's column x / 16 is
// taken as x >> 4, which decides 0 < x / 16 < width alike and gives the same
// column where it holds.
OSTREL_AVX2 void CompareBlocksAvx2(const SetPairTables* a, const SetPairTables* b, const Rigid& rigid, int t0,
                                   int* comparedOut, int* agreeOut)
{
    const RigidLanes rl(rigid);
    const __m256i none = _mm256_set1_epi32(kBlockBackground);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i turn = _mm256_set1_epi32(t0);
    const __m256i c180 = _mm256_set1_epi32(180);
    const __m256i widthB = _mm256_set1_epi32(b->gridWidth), heightB = _mm256_set1_epi32(b->gridHeight);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int compared = 0;
    int agree = 0;
    for (int r = 0; r < a->gridHeight; ++r) {
        const __m256i py = _mm256_set1_epi32(16 * r + 8);
        for (int col = 0; col < a->gridWidth; col += 8) {
            const __m256i column = _mm256_add_epi32(_mm256_set1_epi32(col), lanes);
            const __m256i v =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a->blocks + r * a->blockStride + col)));
            __m256i take = _mm256_andnot_si256(_mm256_cmpeq_epi32(v, none),
                                               _mm256_cmpgt_epi32(_mm256_set1_epi32(a->gridWidth), column));
            const __m256i px = _mm256_add_epi32(_mm256_slli_epi32(column, 4), _mm256_set1_epi32(8));
            const __m256i x = _mm256_srai_epi32(rl.X(px, py), 4);
            const __m256i y = _mm256_srai_epi32(rl.Y(px, py), 4);
            take = _mm256_and_si256(take, _mm256_and_si256(_mm256_cmpgt_epi32(x, zero), _mm256_cmpgt_epi32(widthB, x)));
            take = _mm256_and_si256(take, _mm256_and_si256(_mm256_cmpgt_epi32(y, zero), _mm256_cmpgt_epi32(heightB, y)));
            const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(b->blockStride)), x);
            const __m256i w = _mm256_and_si256(
                _mm256_mask_i32gather_epi32(none, reinterpret_cast<const int*>(b->blocks), index, take, 1),
                _mm256_set1_epi32(0xFF));
            take = _mm256_andnot_si256(_mm256_cmpeq_epi32(w, none), take);
            __m256i d = _mm256_add_epi32(v, turn);
            d = _mm256_sub_epi32(d, _mm256_and_si256(_mm256_cmpgt_epi32(d, _mm256_set1_epi32(179)), c180));
            __m256i e = _mm256_abs_epi32(_mm256_sub_epi32(d, w));
            e = _mm256_min_epi32(e, _mm256_sub_epi32(c180, e));
            const __m256i agrees = _mm256_and_si256(take, _mm256_cmpgt_epi32(_mm256_set1_epi32(16), e));
            compared += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(take))));
            agree += __builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(agrees))));
        }
    }
    *comparedOut = compared;
    *agreeOut = agree;
}

#endif

} // namespace

void CheckOrientationConsistency(const SetPairTables* a, const SetPairTables* b, MatchResult* result)
{
    const int t = result->rotation;
    const int t0 = t < 180 ? t : t - 180;
    const Rigid rigid{CosTable(t), SinTable(t), result->translationX, result->translationY};
    int compared = 0;
    int agree = 0;
    OSTREL_VECTOR_OR_PORTABLE(CompareBlocks, a, b, rigid, t0, &compared, &agree);
    if (compared == 0) {
        result->score = 0;
        return;
    }
    const int64_t scaled = static_cast<int64_t>(result->score) * agree / compared;
    result->score = static_cast<int>(scaled * agree / compared);
}

void NoOrientationCheck(const SetPairTables*, const SetPairTables*, MatchResult*)
{
}
