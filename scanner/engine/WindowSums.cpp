/*
 * Computes sums and integer means over square windows clipped to the image. Mean drives the work:
 * RowSums keeps one running total per column, RowWindowSums turns these totals into prefix sums
 * and takes each window as a difference of two of them, and MeanOfRow divides by the clipped area.
 * The column totals carry over from row to row, so the rows must be asked for in order from 0. The
 * scratch memory comes from the workspace, and the switch between AVX2 and portable loops is
 * looked up on each call.
 */
#include "scanner/engine/WindowSums.h"

#include "scanner/engine/VectorInstructions.h"

#ifdef OSTREL_ENGINE_AVX2
#include <immintrin.h>
#endif

namespace windowsums {

namespace {

// The windows of the middle, from..to, hold 2r + 1 columns; the others are
// clipped: out[x] = prefix[min(w, x + r + 1)] - prefix[max(0, x - r)].
struct Middle {
    // Half-open range: width 10 and radius 2 give 2 and 8, so columns 2 to 7 have full windows.
    int from, to;
};

OSTREL_INLINE Middle ClippedWindowsFromPrefix(const int32_t* prefix, int width, int radius, int32_t* out)
{
    // The outer max keeps to from falling below from in a narrow row. Width 5 and radius 4 give 4
    // and 4: the middle is empty and no column is done twice.
    const Middle m{std::min(radius, width), std::max(std::min(radius, width), width - radius)};
    // These windows start at column 0, where the prefix is 0, so nothing is subtracted.
    for (int x = 0; x < m.from; ++x)
        out[x] = prefix[std::min(width, x + radius + 1)];
    for (int x = m.to; x < width; ++x)
        out[x] = prefix[std::min(width, x + radius + 1)] - prefix[std::max(0, x - radius)];
    return m;
}

void RowWindowSumsPortable(const int32_t* __restrict column, int width, int radius, int32_t* __restrict prefix,
                           int32_t* __restrict out)
{
    int32_t run = 0;
    prefix[0] = 0;
    for (int x = 0; x < width; ++x) {
        run += column[x];
        prefix[x + 1] = run;
    }
    // Between from and to both prefix indices stay within 0..width, so the loop after this needs
    // no clamping.
    const Middle m = ClippedWindowsFromPrefix(prefix, width, radius, out);
    for (int i = m.from; i < m.to; ++i)
        out[i] = prefix[i + radius + 1] - prefix[i - radius];
}

#ifdef OSTREL_ENGINE_AVX2

// The prefix sums eight at a time: within each half by two shifts, then
// the low half's total into the high half and the carry from the left.
OSTREL_AVX2 void RowWindowSumsAvx2(const int32_t* __restrict column, int width, int radius, int32_t* __restrict prefix,
                                   int32_t* __restrict out)
{
    prefix[0] = 0;
    __m256i carry = _mm256_setzero_si256();
    const __m256i last = _mm256_set1_epi32(7);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + x));
        // These byte shifts work inside each 128-bit half: eight ones become 1,2,2,2 in both
        // halves, and after the second shift 1,2,3,4.
        v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
        v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
        // 0x08 moves the low half up and clears the low half of the result; 0xFF then repeats its
        // last sum. The high half 1,2,3,4 thus gains 4 and becomes 5,6,7,8.
        v = _mm256_add_epi32(v, _mm256_shuffle_epi32(_mm256_permute2x128_si256(v, v, 0x08), 0xFF));
        // The carry waits on one addition a block, not on the block's sums.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(prefix + x + 1), _mm256_add_epi32(v, carry));
        // Lane 7 of v is the block's total without the carry, so after this every lane of carry
        // equals prefix[x + 8].
        carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(v, last));
    }
    // prefix[x] already holds the sum of the columns done so far, which is 0 when no block of
    // eight fitted.
    int32_t run = prefix[x];
    for (; x < width; ++x) {
        run += column[x];
        prefix[x + 1] = run;
    }
    Middle m;
    // At least 17 full windows remain here, so x + radius + 1 cannot pass width on the left side,
    // nor x - radius drop below 0 on the right. Narrower rows need the clamps of the helper.
    if (width >= 2 * radius + 17) {
        // The clipped windows eight at a time too: at the left they start at
        // column 0, at the right they end at the last column.
        m = {radius, width - radius};
        int left = 0;
        for (; left + 8 <= radius; left += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + left),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + left + radius + 1)));
        for (; left < radius; ++left)
            out[left] = prefix[left + radius + 1];
        const __m256i total = _mm256_set1_epi32(prefix[width]);
        int right = m.to;
        for (; right + 8 <= width; right += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + right),
                                _mm256_sub_epi32(total, _mm256_loadu_si256(
                                                            reinterpret_cast<const __m256i*>(prefix + right - radius))));
        for (; right < width; ++right)
            out[right] = prefix[width] - prefix[right - radius];
    } else {
        m = ClippedWindowsFromPrefix(prefix, width, radius, out);
    }
    int i = m.from;
    for (; i + 8 <= m.to; i += 8) {
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + i + radius + 1));
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix + i - radius));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_sub_epi32(high, low));
    }
    for (; i < m.to; ++i)
        out[i] = prefix[i + radius + 1] - prefix[i - radius];
}

#endif

// floor(sums / area) of the full windows of a row, one reciprocal.
OSTREL_INLINE void DivideFull(const int32_t* __restrict sums, uint8_t* __restrict out, int from, int to, double full)
{
    for (int x = from; x < to; ++x)
        out[x] = static_cast<uint8_t>(DivideByReciprocal(sums[x], full));
}

#ifdef OSTREL_ENGINE_AVX2
OSTREL_AVX2 void DivideFullAvx2(const int32_t* sums, uint8_t* out, int from, int to, double full)
{
    DivideFull(sums, out, from, to, full);
}
#endif

template <class T>
OSTREL_INLINE void AddRow(int32_t* __restrict column, const T* __restrict row, int n)
{
    for (int x = 0; x < n; ++x)
        column[x] += row[x];
}

template <class T>
OSTREL_INLINE void SubtractRow(int32_t* __restrict column, const T* __restrict row, int n)
{
    for (int x = 0; x < n; ++x)
        column[x] -= row[x];
}

#ifdef OSTREL_ENGINE_AVX2
template <class T>
OSTREL_AVX2 void AddRowAvx2(int32_t* column, const T* row, int n)
{
    AddRow(column, row, n);
}
template <class T>
OSTREL_AVX2 void SubtractRowAvx2(int32_t* column, const T* row, int n)
{
    SubtractRow(column, row, n);
}
#endif

} // namespace

void AddToColumns(int32_t* column, const uint8_t* row, int n)
{
    // The macro appends Avx2 to the name when it picks the vector twin; T follows from the type of
    // the row pointer.
    OSTREL_VECTOR_OR_PORTABLE(AddRow, column, row, n);
}

void SubtractFromColumns(int32_t* column, const uint8_t* row, int n)
{
    OSTREL_VECTOR_OR_PORTABLE(SubtractRow, column, row, n);
}

void AddToColumns(int32_t* column, const int16_t* row, int n)
{
    OSTREL_VECTOR_OR_PORTABLE(AddRow, column, row, n);
}

void SubtractFromColumns(int32_t* column, const int16_t* row, int n)
{
    OSTREL_VECTOR_OR_PORTABLE(SubtractRow, column, row, n);
}

void RowWindowSums(const int32_t* column, int width, int radius, int32_t* prefix, int32_t* out)
{
    if (width <= 0)
        return;
#ifdef OSTREL_ENGINE_AVX2
    if (VectorInstructionsInUse()) {
        RowWindowSumsAvx2(column, width, radius, prefix, out);
        return;
    }
#endif
    RowWindowSumsPortable(column, width, radius, prefix, out);
}

void MeanOfRow(int width, int height, int radius, int y, const int32_t* sums, uint8_t* out, double* reciprocal)
{
    // Rows of the window that lie inside the image: height 10, radius 2 and y = 0 give 2 - 0 + 1 =
    // 3.
    const int rowsIn = std::min(y + radius, height - 1) - std::max(y - radius, 0) + 1;
    // Indexed by the number of columns in the window, 1 to 2r + 1; entry 0 is not used. The table
    // depends on rowsIn, so it is rebuilt for each row. With three rows, reciprocal[5] is 1/15,
    // and a sum of 44 gives 44.5 / 15 = 2.97, hence 2.
    for (int c = 1; c <= 2 * radius + 1; ++c)
        reciprocal[c] = 1.0 / (rowsIn * c);
    // Clipped columns at both sides; the full windows between share one
    // reciprocal.
    const int fullFrom = std::min(radius, width);
    const int fullTo = std::max(fullFrom, width - radius);
    auto clipped = [&](int x) {
        const int cols = std::min(x + radius, width - 1) - std::max(x - radius, 0) + 1;
        out[x] = static_cast<uint8_t>(DivideByReciprocal(sums[x], reciprocal[cols]));
    };
    for (int x = 0; x < fullFrom; ++x)
        clipped(x);
    // When the row is no wider than 2r, fullFrom equals fullTo and this value goes unused.
    const double full = reciprocal[2 * radius + 1];
#ifdef OSTREL_ENGINE_AVX2
    if (VectorInstructionsInUse())
        DivideFullAvx2(sums, out, fullFrom, fullTo, full);
    else
#endif
        DivideFull(sums, out, fullFrom, fullTo, full);
    for (int x = fullTo; x < width; ++x)
        clipped(x);
}

void Mean(int width, int height, int radius, uint8_t* const* rows, uint8_t* out, ExtractionWorkspace& ws)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t w = static_cast<size_t>(width);
    // The constructor clears the column totals, so whatever an earlier use left in the workspace
    // does no harm.
    RowSums sums(width, height, radius, ws.windowColumns.Get(w), ws.windowPrefix.Get(w + 1));
    int32_t* row = ws.windowRow.Get(w);
    double* reciprocal = ws.windowReciprocals.Get(2 * static_cast<size_t>(radius) + 2);
    for (int y = 0; y < height; ++y) {
        // A row is read again when it leaves the windows. It must still hold the values that were
        // added, which is why the means cannot be written over the image.
        sums.Next(y, [rows](int r) { return rows[r]; }, row);
        MeanOfRow(width, height, radius, y, row, out + static_cast<size_t>(y) * w, reciprocal);
    }
}

} // namespace windowsums
