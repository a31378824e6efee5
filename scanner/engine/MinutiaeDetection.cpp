/*
 * Turns a thinned ridge image, in which ridge pixels are 0, into a candidate list and weeds out
 * the false entries. DetectMinutiae scans the image, follows the ridges that leave a line end or a
 * fork to find a direction, and stores the candidate. The list carries the state between the
 * stages: a negative angle marks an entry as rejected and gives the reason, and the entry keeps
 * its place until CompactCandidates closes the gaps. RemoveFalseMinutiae belongs between the two.
 * The tracing writes to the image while it walks and puts the pixels back before it returns.
 */
#include "scanner/engine/MinutiaeDetection.h"

#include "scanner/engine/Orientation.h"
#include "scanner/engine/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

struct SineValues {
    // Values run from -100 to 100, which fits a signed byte.
    int8_t value[360];
    SineValues()
    {
        for (int d = 0; d < 360; ++d)
            value[d] = static_cast<int8_t>(std::lround(100.0 * std::sin(d * std::numbers::pi / 180.0)));
    }
};

// True on the outermost ring of pixels and beyond it. Elsewhere all eight neighbours of (x, y)
// exist, so a walk may read them without further checks.
bool OnFrame(int width, int height, int x, int y)
{
    return x <= 0 || y <= 0 || x >= width - 1 || y >= height - 1;
}

} // namespace

int SineTableEntry(int degrees)
{
    // Built on the first call. The double remainder below brings negative angles into 0..359, so
    // -90 reads entry 270 and gives -100, and callers can add 90 for the cosine without wrapping.
    static const SineValues table;
    return table.value[((degrees % 360) + 360) % 360];
}

int TraceEndingDirection(int width, int height, uint8_t** image, int row, int column, int mostSteps, int fewestSteps)
{
    RidgeTrace trace;
    TraceRidge(width, height, image, column, row, mostSteps, &trace);
    // Undone before either return, because the scan goes on over the same skeleton and later
    // candidates must find it unchanged.
    RestoreTrace(image, trace);
    if (trace.steps < fewestSteps)
        return kRejectShortRidge;
    return VectorAngle(column, row, trace.lastX, trace.lastY);
}

// Walks from the fork along one branch after another. Walked pixels stay blanked, so a walk cannot
// turn back and the next one cannot take a branch already used. A branch shorter than fewestSteps
// ends the search: it and those after it keep direction -10, which BifurcationDirection rejects.
void TraceBranches(int width, int height, uint8_t** image, int row, int column, int mostSteps, int fewestSteps,
                   BranchTraces* traces)
{
    // Every pixel a branch leaves is set to 255 until all three are done.
    constexpr int kMaxBlanked = 3 * (RidgeTrace::kMaxSteps + 1);
    int16_t blankedX[kMaxBlanked], blankedY[kMaxBlanked];
    int blanked = 0;
    // Keeps the blanked arrays large enough, since a walk blanks at most one pixel for each step
    // it is allowed.
    mostSteps = std::min(mostSteps, RidgeTrace::kMaxSteps);
    for (int b = 0; b < 3; ++b) {
        traces->direction[b] = -10;
        traces->steps[b] = 0;
        traces->stopCrossing[b] = 0;
    }
    for (int b = 0; b < 3; ++b) {
        int x = column, y = row, steps = 0;
        int heldX[2], heldY[2];
        uint8_t heldValue[2];
        int held = 0;
        // Puts back the pixels held beside the fork. Resetting held makes a second call do
        // nothing, so the call after the loop serves walks that ended before their second step.
        auto release = [&] {
            for (int i = 0; i < held; ++i)
                image[heldY[i]][heldX[i]] = heldValue[i];
            held = 0;
        };
        while (steps < mostSteps && !OnFrame(width, height, x, y)) {
            // The pixel behind is already blanked, so a pixel in the middle of a ridge counts 1
            // here. Any other number means that the ridge has run out or meets another one. The
            // first steps are exempt because the other branches of the fork are still close by.
            if (steps >= 3 && CrossingNumber(image, y, x) != 1)
                break;
            // The first walk blanks the fork itself and later walks find it at 255. Recording just
            // the pixels that were 0 lets the final loop restore the image exactly.
            if (image[y][x] == 0) {
                image[y][x] = 255;
                blankedX[blanked] = static_cast<int16_t>(x);
                blankedY[blanked] = static_cast<int16_t>(y);
                ++blanked;
            }
            int nx = -1, ny = -1;
            for (int i = 0; i < 8; ++i) {
                if (image[y + kMoveDy[i]][x + kMoveDx[i]] == 0) {
                    nx = x + kMoveDx[i];
                    ny = y + kMoveDy[i];
                    break;
                }
            }
            if (nx < 0)
                break;
            if (steps == 0 && (nx == column || ny == row)) {
                // A straight first step: the fork's neighbours across it stay
                // out of the next step.
                const bool vertical = nx == column;
                // After a step from (10, 10) to (10, 9), the pixels (9, 10) and (11, 10) touch the
                // new position diagonally and can belong to the other branches. Their values are
                // saved because an earlier walk may already have blanked them.
                const int ox[2] = {vertical ? column - 1 : column, vertical ? column + 1 : column};
                const int oy[2] = {vertical ? row : row - 1, vertical ? row : row + 1};
                for (int i = 0; i < 2; ++i) {
                    heldX[held] = ox[i];
                    heldY[held] = oy[i];
                    heldValue[held] = image[oy[i]][ox[i]];
                    image[oy[i]][ox[i]] = 255;
                    ++held;
                }
            }
            x = nx;
            y = ny;
            ++steps;
            if (steps == 2)
                release();
        }
        release();
        traces->steps[b] = steps;
        traces->stopCrossing[b] = OnFrame(width, height, x, y) ? 0 : CrossingNumber(image, y, x);
        if (steps < fewestSteps)
            break;
        traces->direction[b] = VectorAngle(column, row, x, y);
    }
    for (int i = 0; i < blanked; ++i)
        image[blankedY[i]][blankedX[i]] = 0;
}

int BifurcationDirection(const BranchTraces& t, int mostSteps)
{
    // The two branches closest in direction are taken as the arms, and the result is the middle
    // between them. The third branch takes part in the checks alone.
    const int* a = t.direction;
    if (a[0] < 0 || a[1] < 0 || a[2] < 0)
        return kRejectShortBranch;
    const int d01 = AngleDifference(a[0], a[1]);
    const int d12 = AngleDifference(a[1], a[2]);
    const int d02 = AngleDifference(a[0], a[2]);
    // Branches at 10, 50 and 80 degrees, for example, all lie on one side and do not open like a
    // fork.
    if (d01 < 90 && d12 < 90 && d02 < 90)
        return kRejectShortRidge;
    int p, q;
    if (d01 < d12 && d01 <= d02) {
        p = 0;
        q = 1;
    } else if (d12 <= d01 && d12 <= d02) {
        p = 1;
        q = 2;
    } else {
        p = 0;
        q = 2;
    }
    // A walk that stopped before its step limit with crossing number 2 ran into another fork. The
    // candidate is dropped when both arms did so; one such arm is accepted.
    auto forked = [&](int i) { return t.stopCrossing[i] == 2 && t.steps[i] < mostSteps; };
    if (forked(p) && forked(q))
        return kRejectForkedBranches;
    const int lo = std::min(a[p], a[q]);
    const int hi = std::max(a[p], a[q]);
    // The middle is taken on the shorter arc. For 20 and 350 the gap is 330, so the mean is 350 +
    // 30 / 2 = 365, which wraps to 5.
    int mean = hi - lo <= 180 ? (lo + hi) / 2 : hi + (360 - (hi - lo)) / 2;
    if (mean >= 360)
        mean -= 360;
    return mean;
}

int LocalOrientationSpread(int width, int height, uint8_t* const* mask, int row, int column, int radius)
{
    // A centre without orientation gives 0, the same value as a perfectly parallel field.
    const int c = mask[row][column] & kOrientationBits;
    if (c == kNoOrientation)
        return 0;
    int sum = 0, cells = 0;
    for (int y = std::max(0, row - radius); y <= std::min(height - 1, row + radius); ++y) {
        for (int x = std::max(0, column - radius); x <= std::min(width - 1, column + radius); ++x) {
            const int o = mask[y][x] & kOrientationBits;
            if (o == kNoOrientation)
                continue;
            sum += OrientationDifference(o, c);
            ++cells;
        }
    }
    // Scaled so that a mean difference of 60 gives 255; a mean of 12 gives 51. Pixels without
    // orientation do not enter the mean.
    return cells ? sum * 255 / (cells * 60) : 0;
}

void DetectMinutiae(int width, int height, uint8_t** image, uint8_t* const* mask, CandidateList* list,
                    int traceLength, int endingMinimum, int branchMinimum, int spreadRadius)
{
    list->count = 0;
    for (int y = 2; y < height - 2; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            if ((mask[y][x] & kBackgroundBit) || image[y][x] != 0)
                continue;
            const int cn = CrossingNumber(image, y, x);
            int angle, type;
            if (cn == 1) {
                angle = TraceEndingDirection(width, height, image, y, x, traceLength, endingMinimum);
                type = 0;
            } else if (cn == 3) {
                BranchTraces traces;
                TraceBranches(width, height, image, y, x, traceLength, branchMinimum, &traces);
                angle = BifurcationDirection(traces, traceLength);
                type = 1;
            } else {
                continue;
            }
            // A full list ends the scan. It runs row by row from the top, so the candidates lost
            // are the lowest in the image.
            if (list->count >= kMaxCandidates)
                return;
            // Candidates with a negative angle are stored too, because the cluster test counts
            // neighbours whatever their angle.
            const int i = list->count++;
            list->x[i] = static_cast<int16_t>(x);
            list->y[i] = static_cast<int16_t>(y);
            list->angle[i] = static_cast<int16_t>(angle);
            list->type[i] = static_cast<uint8_t>(type);
            list->spread[i] = static_cast<uint8_t>(LocalOrientationSpread(width, height, mask, y, x, spreadRadius));
        }
    }
}

int IsLowContrastPatch(const uint8_t patch[30][30])
{
    int d[30][30];
    int total = 0;
    for (int j = 0; j < 30; ++j) {
        for (int k = 0; k < 30; ++k) {
            d[j][k] = j < 29 ? std::abs(patch[j][k] - patch[j + 1][k]) : 0;
            total += d[j][k];
        }
    }
    // Row 29 has no row below it, so 29 x 30 differences count. A total under 870 gives a mean of
    // 0, which caps every cell at 0 and makes the patch low in contrast.
    const int mean = total / (29 * 30);
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int j = 0; j < 30; ++j) {
        for (int k = 0; k < 30; ++k) {
            // The cap at twice the mean keeps a few strong edges from carrying a half that is
            // otherwise flat.
            const int v = std::min(d[j][k], 2 * mean);
            (j < 15 ? top : bottom) += v;
            (k < 15 ? left : right) += v;
        }
    }
    // A half has 15 x 30 = 450 cells, so the sums become hundredths of a grey level per cell. Four
    // halves at 180 pass the limit of 130 but fail the joint one, as 720 is below 760.
    top = top * 100 / 450;
    bottom = bottom * 100 / 450;
    left = left * 100 / 450;
    right = right * 100 / 450;
    if (top < 130 || bottom < 130 || left < 130 || right < 130)
        return 1;
    return top + bottom + left + right < 760 ? 1 : 0;
}

void RemoveFalseMinutiae(const ExtractionParams* params, int width, int height, uint8_t* const* grey,
                         uint8_t* const* mask, CandidateList* list, int meanUnreliability)
{
    const int n = std::min(list->count, kMaxCandidates);
    auto squared = [&](int i, int j) {
        const int dx = list->x[i] - list->x[j];
        const int dy = list->y[i] - list->y[j];
        return dx * dx + dy * dy;
    };

    // Clusters: more than five other candidates closer than 15 pixels.
    for (int i = 0; i < n; ++i) {
        // Rejected candidates count as neighbours as well, so the result does not depend on the
        // order in which the loop marks them.
        int close = 0;
        for (int j = 0; j < n; ++j)
            if (j != i && std::abs(list->y[j] - list->y[i]) < 16 && squared(i, j) < 15 * 15)
                ++close;
        if (close > 5)
            list->angle[i] = kRejectCluster;
    }

    // Close pairs of opposed candidates.
    if (params->removeOpposedPairs) {
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n && list->angle[i] >= 0; ++j) {
                if (list->angle[j] < 0 || std::abs(list->y[j] - list->y[i]) >= 11)
                    continue;
                const int d2 = squared(i, j);
                // Two bifurcations are compared up to 6 pixels apart, other pairs just below 3.
                // The row test above is wider than both and merely saves work.
                const bool close = (d2 < 6 * 6 && list->type[i] == 1 && list->type[j] == 1) || d2 < 3 * 3;
                if (!close)
                    continue;
                // Angles 10 and 200 give a turn of 170, which is within 28 of 180, so both are
                // rejected.
                const int turn = ((list->angle[i] - list->angle[j]) % 360 + 360) % 360;
                if (std::abs(turn - 180) < 28) {
                    list->angle[i] = kRejectOpposedPair;
                    list->angle[j] = kRejectOpposedPair;
                }
            }
        }
    }

    // The image border and the background.
    for (int i = 0; i < n; ++i) {
        if (list->angle[i] < 0)
            continue;
        const int x = list->x[i], y = list->y[i];
        if (x < 5 || x > width - 7 || y < 5 || y > height - 7) {
            list->angle[i] = kRejectBorder;
            continue;
        }
        // A bifurcation may lie closer to the background than a line end. The reach is a disc, so
        // the corners of the square searched do not count.
        const int reach = list->type[i] == 1 ? 3 : 5;
        bool background = false;
        for (int yy = std::max(0, y - reach); yy <= std::min(height - 2, y + reach) && !background; ++yy)
            for (int xx = std::max(0, x - reach); xx <= std::min(width - 2, x + reach) && !background; ++xx)
                background = (mask[yy][xx] & kBackgroundBit) &&
                             (xx - x) * (xx - x) + (yy - y) * (yy - y) <= reach * reach;
        if (background)
            list->angle[i] = kRejectBorder;
    }

    // Ridge contrast of the grey image round the candidate, along its angle.
    if (!grey || meanUnreliability > 95)
        return;
    for (int i = 0; i < n; ++i) {
        const int a = list->angle[i];
        if (a < 0)
            continue;
        // The patch is turned with the candidate: k runs along (cos a, -sin a) and j at right
        // angles to it. IsLowContrastPatch compares neighbouring rows, so it measures the grey
        // steps across the angle. At angle 0 the patch is an upright cut-out.
        const int s = SineTableEntry(a);
        const int c = SineTableEntry(a + 90);
        uint8_t raw[30][30], patch[30][30];
        for (int j = 0; j < 30; ++j) {
            for (int k = 0; k < 30; ++k) {
                const int x = list->x[i] + ((j - 15) * s + (k - 15) * c) / 100;
                const int y = list->y[i] + ((j - 15) * c - (k - 15) * s) / 100;
                raw[j][k] = (x >= 0 && y >= 0 && x < width && y < height) ? grey[y][x] : 255;
            }
        }
        for (int j = 1; j < 29; ++j) {
            for (int k = 1; k < 29; ++k) {
                int sum = 0;
                for (int dj = -1; dj <= 1; ++dj)
                    for (int dk = -1; dk <= 1; ++dk)
                        sum += raw[j + dj][k + dk];
                patch[j][k] = static_cast<uint8_t>(sum / 9);
            }
        }
        for (int k = 1; k < 29; ++k) {
            patch[0][k] = patch[1][k];
            patch[29][k] = patch[28][k];
        }
        // Runs after the rows are filled, because the corners are copied from rows 0 and 29.
        for (int j = 0; j < 30; ++j) {
            patch[j][0] = patch[j][1];
            patch[j][29] = patch[j][28];
        }
        if (IsLowContrastPatch(patch))
            list->angle[i] = kRejectNoContrast;
    }
}

void CompactCandidates(CandidateList* list)
{
    // kept never passes i, so copying within the arrays overwrites no entry that is still to be
    // read.
    int kept = 0;
    for (int i = 0; i < list->count; ++i) {
        if (list->angle[i] < 0)
            continue;
        list->x[kept] = list->x[i];
        list->y[kept] = list->y[i];
        list->angle[kept] = list->angle[i];
        list->type[kept] = list->type[i];
        list->spread[kept] = list->spread[i];
        ++kept;
    }
    list->count = kept;
}
