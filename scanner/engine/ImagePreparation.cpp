/*
 * Prepares a grey fingerprint image for extraction: it rescales, crops to the finger, equalizes
 * the grey levels of the foreground, smooths, stretches local contrast and paints the background
 * white. Images travel as arrays of row pointers, and cropping, smoothing and masking change them
 * in place. EqualizeForeground marks blocks with DetectForegroundBlocks, tidies the marks with
 * CleanBlockMask and remaps only the blocks left. NormalizeContrast expects local means in the
 * image it then overwrites with its result. Functions that take a workspace borrow its planes, or
 * those of a temporary one when none is given.
 */
#include "scanner/engine/ImagePreparation.h"

#include "scanner/engine/VectorInstructions.h"
#include "scanner/engine/WindowSums.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Bilinear rescaling in two passes: each source row is first resampled to the new width, then
// pairs of those rows are blended. Output index i samples source position i * sourceUnit /
// targetUnit, so the units set the scale and the new sizes only say how many samples to take.
// `rows` must hold newHeight rows of newWidth bytes. A size or unit of zero or less leaves it
// untouched.
void RescaleImage(const uint8_t* image, int width, int height, int sourceUnit, uint8_t** rows, int newWidth,
                  int newHeight, int targetUnit, ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0 || sourceUnit <= 0 || targetUnit <= 0)
        return;
    if (sourceUnit == targetUnit && newWidth == width && newHeight == height) {
        // Every sample falls on a pixel: the image as it is.
        for (int y = 0; y < height; ++y)
            memcpy(rows[y], image + static_cast<size_t>(y) * width, width);
        return;
    }
    // Source index and fraction (1/1024) of every output index.
    auto source = [&](int i, int limit, int& s, int& f) {
        // Units 2 and 3 put output index 1 at source 0 with fraction 682, and index 2 at source 1
        // with fraction 341. The 64-bit product keeps the factor 1024 from overflowing.
        const int64_t scaled = static_cast<int64_t>(i) * sourceUnit * 1024 / targetUnit;
        s = static_cast<int>(static_cast<int64_t>(i) * sourceUnit / targetUnit);
        f = static_cast<int>(scaled % 1024);
        // Positions at or past the last pixel repeat that pixel, since it has no right or lower
        // neighbour to blend with.
        if (s >= limit - 1) {
            s = limit - 1;
            f = 0;
        }
    };

    const WorkspaceFor ws(workspace);
    uint8_t* across = ws->rescaleRows.Get(static_cast<size_t>(newWidth) * height);
    std::vector<int> cols(newWidth), fracs(newWidth);
    for (int i = 0; i < newWidth; ++i)
        source(i, width, cols[i], fracs[i]);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = image + static_cast<size_t>(y) * width;
        uint8_t* out = across + static_cast<size_t>(y) * newWidth;
        for (int i = 0; i < newWidth; ++i) {
            const int s = cols[i];
            const int f = fracs[i];
            // The test for the last column keeps in[s + 1] from being read past the row. Adding
            // 512 rounds to nearest.
            out[i] = s == width - 1 ? in[s] : static_cast<uint8_t>((in[s + 1] * f + in[s] * (1024 - f) + 512) >> 10);
        }
    }
    // The vertical pass truncates.
    for (int j = 0; j < newHeight; ++j) {
        int s, f;
        source(j, height, s, f);
        const uint8_t* a = across + static_cast<size_t>(s) * newWidth;
        uint8_t* out = rows[j];
        if (s == height - 1) {
            memcpy(out, a, newWidth);
            continue;
        }
        const uint8_t* b = a + newWidth;
        for (int i = 0; i < newWidth; ++i)
            out[i] = static_cast<uint8_t>((b[i] * f + a[i] * (1024 - f)) >> 10);
    }
}

namespace {

// Block value of CropToFinger: the scaled variance of the block, at most 255.
std::vector<uint8_t> BlockVariance(uint8_t* const* rows, int across, int down, int a)
{
    // The bracket below is the pixel count times the variance, so a block of side 16 scores 1.6
    // times its variance: a score above 15 needs a variance of about 10.
    std::vector<uint8_t> v(static_cast<size_t>(across) * down);
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            int64_t sum = 0, squares = 0;
            for (int y = by * a; y < (by + 1) * a; ++y) {
                const uint8_t* r = rows[y];
                for (int x = bx * a; x < (bx + 1) * a; ++x) {
                    sum += r[x];
                    squares += r[x] * r[x];
                }
            }
            const int64_t value = (squares - (sum * sum / a / a)) / a / 10;
            v[static_cast<size_t>(by) * across + bx] = static_cast<uint8_t>(std::min<int64_t>(255, value));
        }
    }
    return v;
}

} // namespace

// Finds the box of whole blocks that holds the finger, moves it to the top left of `rows` and
// updates the size. Mode 0, a block size of zero or less, or an image smaller than one block
// leaves the image as it is with origin 0. Mode 1 takes the outer box, and higher modes try to
// tighten it. The result is 1 on every path.
int CropToFinger(ExtractionParams* params, int* width, int* height, uint8_t** rows, int blockSize)
{
    params->originX = 0;
    params->originY = 0;
    const int a = blockSize;
    if (params->cropMode == 0 || a <= 0)
        return 1;
    // Pixels beyond the last whole block are dropped: a width of 250 with blocks of 16 gives 15
    // blocks, or 240 pixels.
    const int across = *width / a;
    const int down = *height / a;
    if (across <= 0 || down <= 0)
        return 1;
    const std::vector<uint8_t> v = BlockVariance(rows, across, down, a);
    auto value = [&](int row, int col) { return v[static_cast<size_t>(row) * across + col]; };

    // Columns and rows in which enough blocks show ridges.
    int k = -1, e = -1;
    for (int c = 0; c < across; ++c) {
        int n = 0;
        for (int r = 0; r < down; ++r)
            n += value(r, c) > 15;
        // With 20 block rows the limit is 5, so a column needs 6 textured blocks. Only the first
        // and last such columns matter; weaker ones between them stay in the box.
        if (n > down * 25 / 100) {
            if (k < 0)
                k = c;
            e = c;
        }
    }
    // No column passed, so the whole width is kept.
    if (k < 0) {
        k = 0;
        e = across - 1;
    }
    const int g = e - k + 1;
    int t = -1, b = -1;
    for (int r = 0; r < down; ++r) {
        int n = 0;
        // Rows are judged only within the columns just found, so blocks outside them neither help
        // nor hinder.
        for (int c = k; c <= e; ++c)
            n += value(r, c) > 15;
        if (n > g * 25 / 100) {
            if (t < 0)
                t = r;
            b = r;
        }
    }
    if (t < 0) {
        t = 0;
        b = down - 1;
    }

    int left = k, right = e, top = t, bottom = b;
    // The tighter box grows from the middle outward and ends before the first column, then the
    // first row, in which no more than about half the blocks score above 100. The middle column
    // and row are not tested themselves, so the box holds at least one block.
    if (params->cropMode >= 2) {
        auto strongInColumn = [&](int c) {
            int n = 0;
            for (int r = t; r <= b - 1; ++r)
                n += value(r, c) > 100;
            return n;
        };
        const int m = (k + e) / 2;
        const int limitRows = ((b - t) * 50 + 50) / 100;
        int l2 = k, r2 = e;
        for (int c = m - 1; c >= k; --c) {
            if (strongInColumn(c) <= limitRows) {
                l2 = c + 1;
                break;
            }
        }
        for (int c = m + 1; c <= e; ++c) {
            if (strongInColumn(c) <= limitRows) {
                r2 = c - 1;
                break;
            }
        }
        const int cols = r2 - l2 + 1;
        auto strongInRow = [&](int r) {
            int n = 0;
            for (int c = l2; c <= r2; ++c)
                n += value(r, c) > 100;
            return n;
        };
        const int mid = (t + b) / 2;
        int t2 = t, b2 = b;
        for (int r = mid - 1; r >= t; --r) {
            if (strongInRow(r) <= cols * 50 / 100) {
                t2 = r + 1;
                break;
            }
        }
        for (int r = mid + 1; r <= b; ++r) {
            if (strongInRow(r) <= cols * 50 / 100) {
                b2 = r - 1;
                break;
            }
        }
        if (params->cropMode >= 3 && cols > 0) {
            const int percent = params->cropMode == 3 ? 75 : params->cropMode == 4 ? 50 : 33;
            // Caps the box's area at a share of all blocks by cutting rows evenly from top and
            // bottom. With 20 x 30 blocks, mode 4 and 15 columns, the cap is 300 / 15 = 20 rows; a
            // box of 26 rows then starts 3 rows lower and keeps 20.
            const int cap = (across * down * percent / 100) / cols;
            const int rowsNow = b2 - t2 + 1;
            if (rowsNow > cap) {
                t2 += (rowsNow - cap) / 2;
                b2 = t2 + cap - 1;
            }
        }
        const int w2 = (r2 - l2 + 1) * a;
        const int h2 = (b2 - t2 + 1) * a;
        const bool whole = l2 == 0 && t2 == 0 && r2 == across - 1 && b2 == down - 1;
        // The tighter box replaces the outer one only if it is more than 64 pixels wide and at
        // least 65 high. This also turns down an empty box left by a cap of 0 rows.
        if (!(w2 <= 64 || h2 < 65 || whole)) {
            left = l2;
            right = r2;
            top = t2;
            bottom = b2;
        }
    }

    const int newWidth = (right - left + 1) * a;
    const int newHeight = (bottom - top + 1) * a;
    // Going from the top down, each source row is at or below its target and so is read before it
    // is overwritten. With top 0 both lie in the same row and may overlap, hence memmove.
    for (int y = 0; y < newHeight; ++y)
        memmove(rows[y], rows[top * a + y] + left * a, newWidth);
    *width = newWidth;
    *height = newHeight;
    // Adding the origin to a position in the crop gives its position in the image passed in.
    params->originX = left * a;
    params->originY = top * a;
    params->cropWidth = newWidth;
    params->cropHeight = newHeight;
    return 1;
}

// Marks an 8 x 8 block as foreground when the Sobel gradients of its inner 6 x 6 pixels are strong
// enough in sum. `mask` takes one byte a block, row by row, 1 for foreground.
void DetectForegroundBlocks(const ExtractionParams* params, uint8_t* const* rows, uint8_t* mask, int width,
                            int height)
{
    const int across = width / 8;
    const int down = height / 8;
    // 72 is 36 pixels times 2, so the mean of |gx| + |gy| must reach twice the threshold: a
    // threshold of 10 asks for a sum of 720, or 20 a pixel.
    const int limit = 72 * params->segmentThreshold;
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            int sum = 0;
            // Offsets 1 to 6 keep the 3 x 3 neighbourhood inside the block, so the image edge
            // needs no special case.
            for (int y = by * 8 + 1; y <= by * 8 + 6; ++y) {
                const uint8_t* up = rows[y - 1];
                const uint8_t* row = rows[y];
                const uint8_t* dn = rows[y + 1];
                for (int x = bx * 8 + 1; x <= bx * 8 + 6; ++x) {
                    const int gx = 2 * (row[x - 1] - row[x + 1]) + up[x - 1] + dn[x - 1] - up[x + 1] - dn[x + 1];
                    const int gy = 2 * (up[x] - dn[x]) + up[x - 1] + up[x + 1] - dn[x - 1] - dn[x + 1];
                    sum += std::abs(gx) + std::abs(gy);
                }
            }
            mask[by * across + bx] = sum >= limit ? 1 : 0;
        }
    }
}

// Reduces the block mask to one solid finger area: stray blocks go, small holes close, the largest
// group stays, grows by one block and is filled out. Non-zero input counts as foreground; the
// output is 0 or 1.
void CleanBlockMask(uint8_t* mask, int across, int down)
{
    if (across <= 0 || down <= 0)
        return;
    // The map gets a frame of zero cells, so neighbours can be read without bounds checks and
    // downward runs end by themselves. Real cells are 1..H and 1..W.
    const int W = across, H = down, FW = across + 2;
    std::vector<int> m(static_cast<size_t>(FW) * (H + 2), 0);
    auto at = [&](int r, int c) -> int& { return m[static_cast<size_t>(r) * FW + c]; };
    for (int r = 1; r <= H; ++r)
        for (int c = 1; c <= W; ++c)
            at(r, c) = mask[(r - 1) * W + (c - 1)] != 0;
    auto edgeNeighbours = [&](int r, int c) {
        return (at(r - 1, c) != 0) + (at(r + 1, c) != 0) + (at(r, c - 1) != 0) + (at(r, c + 1) != 0);
    };

    // Works in place, so a removal affects the cells after it: a line one block thick loses its
    // first cell, which leaves the next with a single neighbour, and so vanishes to its end.
    for (int r = 1; r <= H; ++r)
        for (int c = 1; c <= W; ++c)
            if (at(r, c) == 1 && edgeNeighbours(r, c) <= 1)
                at(r, c) = 0;
    // Runs after the removal, so stray blocks already taken out cannot help to close a hole.
    for (int r = 1; r <= H; ++r)
        for (int c = 1; c <= W; ++c)
            if (at(r, c) == 0 && edgeNeighbours(r, c) >= 3)
                at(r, c) = 1;

    // Group the foreground by sweeping bands of rows left and right of every
    // vertical run not yet labelled.
    constexpr int kLabels = 1024;
    // `table` gives the group of each label and `size` the cells of each group, kept under the
    // group's own number.
    int table[kLabels];
    int size[kLabels] = {};
    for (int i = 0; i < kLabels; ++i)
        table[i] = i;
    // Labels start at 2 because 0 is background and 1 is foreground not yet labelled.
    int label = 2;
    auto windowOf = [&](int runTop, int runBottom, int& top, int& bottom) {
        // The band reaches one row above and below the run, within the map, so blocks touching at
        // a corner join too.
        top = runTop == 1 ? 1 : runTop - 1;
        bottom = runBottom + 1 == H + 1 ? runBottom : runBottom + 1;
    };
    // Labels the run of 1 cells from (r, c) down; returns its last row.
    auto labelRun = [&](int r, int c, int& length) {
        while (at(r, c) == 1) {
            at(r, c) = label;
            ++r;
            ++length;
        }
        return r - 1;
    };
    for (int r = 1; r <= H && label < kLabels; ++r) {
        for (int c = 1; c <= W && label < kLabels; ++c) {
            if (at(r, c) != 1)
                continue;
            int length = 0;
            const int last = labelRun(r, c, length);
            int top0, bottom0;
            windowOf(r, last, top0, bottom0);
            // Follows the band column by column, labelling each new run and moving the band to it.
            // Ends with the group of the first cell labelled earlier, or -1 at the edge of the
            // map.
            auto sweep = [&](int start, int step, int end) {
                int top = top0, bottom = bottom0;
                for (int col = start; col != end; col += step) {
                    int hit = bottom + 1;
                    for (int q = top; q <= bottom; ++q) {
                        if (at(q, col) != 0) {
                            hit = q;
                            break;
                        }
                    }
                    const int v = at(hit, col);
                    // An empty column does not end the sweep; the same band is tried in the next
                    // one.
                    if (v == 0)
                        continue;
                    if (v == 1) {
                        const int runLast = labelRun(hit, col, length);
                        windowOf(hit, runLast, top, bottom);
                        continue;
                    }
                    return table[v];
                }
                return -1;
            };
            const int f = sweep(c + 1, 1, W + 1);
            const int g = sweep(c - 1, -1, 0);
            int joined = f >= 0 ? f : g;
            // The new label touches two groups, so they become one under the smaller number. With
            // groups 5 and 3, entries of 5 turn into 3 and the size of 5 moves to 3, which keeps
            // each size under a live group.
            if (f >= 0 && g >= 0 && f != g) {
                joined = std::min(f, g);
                const int larger = std::max(f, g);
                for (int i = 2; i < label; ++i)
                    if (table[i] == larger)
                        table[i] = joined;
                size[joined] += size[larger];
                size[larger] = 0;
            }
            if (joined >= 0) {
                table[label] = joined;
                size[joined] += length;
            } else {
                size[label] = length;
            }
            ++label;
        }
    }
    // On equal sizes the lower label wins. With no label at all, `largest` stays -1 and the mask
    // comes out empty.
    int largest = -1;
    for (int i = 2; i < label; ++i)
        if (largest < 0 || size[i] > size[largest])
            largest = i;
    for (int r = 1; r <= H; ++r) {
        for (int c = 1; c <= W; ++c) {
            int& v = at(r, c);
            // Cells left unlabelled when the table ran out belong to no group.
            v = v >= 2 && table[v] == largest ? 1 : 0;
        }
    }

    // Grow by one block, judged on the map before growing.
    std::vector<int> before = m;
    auto was = [&](int r, int c) { return before[static_cast<size_t>(r) * FW + c]; };
    for (int r = 1; r <= H; ++r) {
        for (int c = 1; c <= W; ++c) {
            if (was(r, c))
                continue;
            bool near = false;
            for (int dr = -1; dr <= 1 && !near; ++dr)
                for (int dc = -1; dc <= 1 && !near; ++dc)
                    near = was(r + dr, c + dc) == 1;
            if (near)
                at(r, c) = 1;
        }
    }
    // Fill out every row, then every column, between its first and last cell.
    for (int r = 1; r <= H; ++r) {
        // 0 can mean "none yet" because real cells start at 1.
        int first = 0, last = -1;
        for (int c = 1; c <= W; ++c) {
            if (at(r, c)) {
                if (!first)
                    first = c;
                last = c;
            }
        }
        for (int c = first; first && c <= last; ++c)
            at(r, c) = 1;
    }
    // Columns come second and build on the filled rows, so a gap that only closes once the rows
    // are filled is closed here.
    for (int c = 1; c <= W; ++c) {
        int first = 0, last = -1;
        for (int r = 1; r <= H; ++r) {
            if (at(r, c)) {
                if (!first)
                    first = r;
                last = r;
            }
        }
        for (int r = first; first && r <= last; ++r)
            at(r, c) = 1;
    }
    for (int r = 1; r <= H; ++r)
        for (int c = 1; c <= W; ++c)
            mask[(r - 1) * W + (c - 1)] = static_cast<uint8_t>(at(r, c));
}

// Histogram equalization over the foreground blocks only; the background and any strip beyond the
// last whole block keep their grey levels. `rowsOut` may be `rowsIn`.
void EqualizeForeground(const ExtractionParams* params, uint8_t* const* rowsIn, uint8_t** rowsOut, int width,
                        int height)
{
    const int across = width / 8;
    const int down = height / 8;
    if (rowsOut != rowsIn)
        for (int y = 0; y < height; ++y)
            memmove(rowsOut[y], rowsIn[y], width);
    if (across <= 0 || down <= 0)
        return;
    std::vector<uint8_t> mask(static_cast<size_t>(across) * down);
    // The blocks must be judged before the remapping below, which would change the gradients when
    // working in place.
    DetectForegroundBlocks(params, rowsIn, mask.data(), width, height);
    CleanBlockMask(mask.data(), across, down);

    int64_t histogram[256] = {};
    int64_t total = 0;
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            if (!mask[by * across + bx])
                continue;
            for (int y = by * 8; y < by * 8 + 8; ++y)
                for (int x = bx * 8; x < bx * 8 + 8; ++x)
                    ++histogram[rowsOut[y][x]];
            total += 64;
        }
    }
    // Without foreground there is nothing to scale by, and the output stays a plain copy.
    if (total == 0)
        return;
    uint8_t lookup[256];
    int64_t cumulative = 0;
    for (int i = 0; i < 256; ++i) {
        cumulative += histogram[i];
        // Maps a level by the share of foreground pixels at or below it, rounded. With 64 pixels,
        // a count of 32 gives 128 - 1 = 127 and the full count gives 255; a count of 0 would give
        // -1 and is raised to 0.
        lookup[i] = static_cast<uint8_t>(std::max<int64_t>(0, (cumulative * 256 + total / 2) / total - 1));
    }
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx)
            if (mask[by * across + bx])
                for (int y = by * 8; y < by * 8 + 8; ++y)
                    for (int x = bx * 8; x < bx * 8 + 8; ++x)
                        rowsOut[y][x] = lookup[rowsOut[y][x]];
}

// Replaces each pixel by its window mean. The means go to a plane of their own first, so that no
// window takes in pixels already replaced.
void BoxMean(int width, int height, uint8_t** rows, int radius, ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    uint8_t* mean = ws->meanPlanes.Get(static_cast<size_t>(width) * height);
    windowsums::Mean(width, height, radius, rows, mean, *ws);
    for (int y = 0; y < height; ++y)
        memcpy(rows[y], mean + static_cast<size_t>(y) * width, width);
}

void BoxMean3(int width, int height, uint8_t** rows, ExtractionWorkspace* workspace)
{
    BoxMean(width, height, rows, 1, workspace);
}

namespace {

// Absolute distance of each pixel from its local mean. The three rows must not overlap, as
// __restrict promises the compiler.
OSTREL_INLINE void SpreadRow(int width, const uint8_t* __restrict mean, const uint8_t* __restrict grey,
                             uint8_t* __restrict spread)
{
    for (int x = 0; x < width; ++x)
        spread[x] = static_cast<uint8_t>(std::abs(mean[x] - grey[x]));
}

// The contrast stretch of a row from its window sums of the spread: the
// quotients are taken as doubles, which give the integer quotient exactly
// for 31-bit numerators and divisors (a quotient that is not whole lies at
// least 1 / divisor below the next integer, beyond the rounding).
OSTREL_INLINE void StretchRow(int width, const int32_t* __restrict sums, const int32_t* __restrict columns,
                              int rowsIn, const uint8_t* __restrict grey, uint8_t* __restrict out)
{
    for (int x = 0; x < width; ++x) {
        // The mean distance from the local mean over the clipped window, whose area is columns
        // times rows. `out` still holds the local mean when it is read on the next line, and takes
        // the result at the end.
        const int d = static_cast<int>(static_cast<double>(sums[x]) / static_cast<double>(columns[x] * rowsIn));
        const int m = out[x];
        const int low = std::max(0, m - d);
        const int high = std::min(255, m + d);
        const int i = grey[x];
        // Mean 120 and distance 20 give the range 100 to 140: grey 110 becomes 10 * 255 / 40 = 63,
        // and grey 150 is clamped to 255. The range is 0 only when the distance is 0.
        const int range = high - low;
        // Clamped to 0..255, the stretch is 0 at or below low and 255 at or
        // above high. Masks rather than branches pick the result, so that
        // the loop stays one vector loop.
        const int stretched =
            static_cast<int>(static_cast<double>((i - low) * 255) / static_cast<double>(range + (range == 0)));
        // All ones where the range is 0, so such a pixel keeps its grey value; the divisor of 1
        // above only avoids a division by zero.
        const int flat = -static_cast<int>(range == 0);
        out[x] = static_cast<uint8_t>((flat & i) | (~flat & std::clamp(stretched, 0, 255)));
    }
}

#ifdef OSTREL_ENGINE_AVX2
// Calls the shared body rather than repeating it, so a change to SpreadRow reaches both variants;
// StretchRowAvx2 does the same.
OSTREL_AVX2 void SpreadRowAvx2(int width, const uint8_t* mean, const uint8_t* grey, uint8_t* spread)
{
    SpreadRow(width, mean, grey, spread);
}
OSTREL_AVX2 void StretchRowAvx2(int width, const int32_t* sums, const int32_t* columns, int rowsIn,
                                const uint8_t* grey, uint8_t* out)
{
    StretchRow(width, sums, columns, rowsIn, grey, out);
}
#endif

} // namespace

// Stretches each pixel between its local mean minus and plus the local mean deviation. On entry
// `mean` holds the means of `grey`, on return the stretched image, so the two must be separate
// images; `grey` is only read.
void NormalizeContrast(int width, int height, uint8_t* const* grey, uint8_t** mean, int radius,
                       ExtractionWorkspace* workspace)
{
    if (width <= 0 || height <= 0)
        return;
    const WorkspaceFor ws(workspace);
    const size_t w = static_cast<size_t>(width);
    uint8_t* spread = ws->planeA.Get(w * height);
    // The spread of the whole image has to be ready first, because the second loop overwrites the
    // means it is taken from.
    for (int y = 0; y < height; ++y)
        OSTREL_VECTOR_OR_PORTABLE(SpreadRow, width, mean[y], grey[y], spread + y * w);
    windowsums::RowSums sums(width, height, radius, ws->windowColumns.Get(w), ws->windowPrefix.Get(w + 1));
    int32_t* row = ws->windowRow.Get(w);
    // The columns of every pixel's clipped window.
    int32_t* columns = ws->windowRowB.Get(w);
    for (int x = 0; x < width; ++x)
        columns[x] = std::min(x + radius, width - 1) - std::max(x - radius, 0) + 1;
    for (int y = 0; y < height; ++y) {
        sums.Next(y, [&](int r) { return spread + r * w; }, row);
        const int rowsIn = std::min(y + radius, height - 1) - std::max(y - radius, 0) + 1;
        OSTREL_VECTOR_OR_PORTABLE(StretchRow, width, row, columns, rowsIn, grey[y], mean[y]);
    }
}

namespace {

OSTREL_INLINE void MaskRows(int width, int height, uint8_t** image, uint8_t* const* directions)
{
    for (int y = 0; y < height; ++y) {
        uint8_t* __restrict row = image[y];
        const uint8_t* __restrict dir = directions[y];
        for (int x = 0; x < width; ++x)
            row[x] = (dir[x] & kBackgroundBit) ? 255 : row[x];
    }
}

#ifdef OSTREL_ENGINE_AVX2
OSTREL_AVX2 void MaskRowsAvx2(int width, int height, uint8_t** image, uint8_t* const* directions)
{
    MaskRows(width, height, image, directions);
}
#endif

} // namespace

// Paints the background of the direction map into the image, in place. Both must have at least
// `height` rows of `width` bytes.
void MaskImage(int width, int height, uint8_t** image, uint8_t* const* directions)
{
    OSTREL_VECTOR_OR_PORTABLE(MaskRows, width, height, image, directions);
}
