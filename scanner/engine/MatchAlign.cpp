// The last stages of the matcher: alignment on an anchor pair and a second
// pair with greedy pairing and a squared score, the refinement on the pairs
// found, and the agreement of the block directions after the alignment.

#include "scanner/engine/Matcher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
           t.blocks[y / 16][x / 16] != kBlockBackground;
}

// Rescores a pairing with neighbour weights limited to low..high; the two
// minutiae of the aligning couple count only through their type factors.
int RescorePairing(MatchWorkspace* ws, const MatchParams* params, const int32_t* pairing, int first, int second,
                   int normaliser, int low, int high)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = ws->tablesB;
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
        const uint8_t* nB = B.neighbours + q * nb;
        int cB = 1;
        for (int i = 0; i < B.neighbourCount[q]; ++i)
            cB += partnerOfB[nB[i]] >= 0;
        const int lA = 1 + A.neighbourCount[p];
        const int lB = 1 + B.neighbourCount[q];
        const int weight = std::clamp(((cA + cB) * 2048) / (lA + lB), low, high);
        ws->weights[p] = weight;
        if (p != first && p != second)
            e += (ws->similarity[p * nb + q] * weight + 512) >> 10;
    }
    e = e * TypeFactor(A, first, B, pairing[first], params) * TypeFactor(A, second, B, pairing[second], params) / 100;
    return SquaredScore(e, normaliser);
}

int SizeNormaliser(const MatchWorkspace* ws)
{
    const int na = ws->tablesA.count;
    const int nb = ws->tablesB.count;
    return (3 * std::min(na, nb) + std::max(na, nb)) / 4;
}

} // namespace

void AlignAndScore(MatchWorkspace* ws, const MatchParams* params, MatchResult* result)
{
    const SetPairTables& A = ws->tablesA;
    const SetPairTables& B = ws->tablesB;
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

        // Pairs consistent with the anchor.
        memset(ws->compatible, 0, static_cast<size_t>(na) * nb);
        const int16_t* distA0 = A.distance + a0 * na;
        const int16_t* relA0 = A.relativeAngle + a0 * na;
        const int16_t* dirA0 = A.direction + a0 * na;
        const int16_t* distB0 = B.distance + b0 * nb;
        const int16_t* relB0 = B.relativeAngle + b0 * nb;
        const int16_t* dirB0 = B.direction + b0 * nb;
        for (int j = 0; j < na; ++j) {
            int listed = 0;
            const int length = distA0[j];
            if (length >= params->minPairLength) {
                const int low = std::max(length - tol, params->minPairLength);
                const int high = length + tol;
                const uint8_t* sims = ws->similarityLists + j * nb;
                const int16_t* rotJ = ws->rotation + j * nb;
                uint8_t* list = ws->compatibleLists + j * nb;
                uint8_t* compatible = ws->compatible + j * nb;
                for (int i = 0; i < ws->similarityCounts[j]; ++i) {
                    const int k = sims[i];
                    const int dB = distB0[k];
                    if (dB < low || dB > high)
                        continue;
                    if (!angleOk[relB0[k] - relA0[j]])
                        continue;
                    int t = dirB0[k] - dirA0[j];
                    if (t < 0)
                        t += 360;
                    if (!rotationOk[t] || !angleOk[rotation0 - t] || !angleOk[rotJ[k] - t])
                        continue;
                    compatible[k] = 1;
                    list[listed++] = static_cast<uint8_t>(k);
                }
            }
            ws->compatibleCounts[j] = static_cast<uint8_t>(listed);
        }

        for (int si = 0; si < seconds; ++si) {
            const int a1 = cand[si].indexA;
            const int b1 = cand[si].indexB;
            if (ws->compatible[a1 * nb + b1] && distA0[a1] >= params->minAnchorDistance) {
                int t = dirB0[b1] - dirA0[a1];
                if (t < 0)
                    t += 360;
                int d = (t < 180 ? t : t - 180) + A.blockDirection[a0];
                if (d >= 180)
                    d -= 180;
                d -= B.blockDirection[b0];
                if (std::abs(d) <= 15 || std::abs(d) >= 165) {
                    const Rigid rigid = Rigid::OnAnchor(t, A.x[a0], A.y[a0], B.x[b0], B.y[b0]);
                    int overlapA = 0;
                    for (int p = 0; p < na; ++p) {
                        projX[p] = -1;
                        if (p == a0 || p == a1)
                            continue;
                        const int x = rigid.X(A.x[p], A.y[p]);
                        const int y = rigid.Y(A.x[p], A.y[p]);
                        if (InArea(B, x, y)) {
                            ++overlapA;
                            if (ws->compatibleCounts[p] > 0) {
                                projX[p] = x;
                                projY[p] = y;
                            }
                        }
                    }
                    int overlapB = 0;
                    if (overlapA >= minOverlap) {
                        for (int q = 0; q < nb; ++q) {
                            partnerOfB[q] = -2;
                            const int x = rigid.InverseX(B.x[q], B.y[q]);
                            const int y = rigid.InverseY(B.x[q], B.y[q]);
                            if (q != b0 && q != b1 && InArea(A, x, y)) {
                                partnerOfB[q] = -1;
                                ++overlapB;
                            }
                        }
                        partnerOfB[b0] = static_cast<int16_t>(a0);
                        partnerOfB[b1] = static_cast<int16_t>(a1);
                    }
                    if (overlapA >= minOverlap && overlapB >= minOverlap) {
                        int matched = 0;
                        int64_t sum = 0;
                        for (int p = 0; p < na; ++p) {
                            if (projX[p] < 0)
                                continue;
                            const uint8_t* list = ws->compatibleLists + p * nb;
                            const int16_t* rotP = ws->rotation + p * nb;
                            int best = -1;
                            int bestDistance = 64;
                            for (int i = 0; i < ws->compatibleCounts[p]; ++i) {
                                const int k = list[i];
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
    const SetPairTables& B = ws->tablesB;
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
            int t = B.direction[K * nb + J] - A.direction[k * na + j];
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
                if (!angleOk[A.relativeAngle[k * na + p] - B.relativeAngle[K * nb + P]])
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

void CheckOrientationConsistency(const SetPairTables* a, const SetPairTables* b, MatchResult* result)
{
    const int t = result->rotation;
    const int t0 = t < 180 ? t : t - 180;
    const Rigid rigid{CosTable(t), SinTable(t), result->translationX, result->translationY};
    int compared = 0;
    int agree = 0;
    for (int r = 0; r < a->gridHeight; ++r) {
        for (int c = 0; c < a->gridWidth; ++c) {
            const int v = a->blocks[r][c];
            if (v == kBlockBackground)
                continue;
            const int x = rigid.X(16 * c + 8, 16 * r + 8) / 16;
            const int y = rigid.Y(16 * c + 8, 16 * r + 8) / 16;
            if (!(0 < x && x < b->gridWidth && 0 < y && y < b->gridHeight))
                continue;
            const int w = b->blocks[y][x];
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
