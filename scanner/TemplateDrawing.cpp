/*
 * Draws a fingerprint template on a canvas: the bytes are decoded into a temporary minutiae set,
 * one scale fits its block grid into the target rectangle, and the minutiae go on top of the block
 * map. Input that cannot be decoded draws nothing. The set belongs to the drawing call, so each
 * exit after its allocation must free it.
 */
#include "scanner/TemplateDrawing.h"

#include "scanner/Extractor.h"
#include "scanner/engine/MinutiaeSet.h"
#include "scanner/engine/StandardRecords.h"

#include <algorithm>
#include <cmath>

namespace {

int Round(double v)
{
    return static_cast<int>(v + 0.5);
}

} // namespace

void DrawTemplateMinutiae(const uint8_t* tpl, size_t length, int isoFlag, CTemplateCanvas* canvas, int left, int top,
                          int right, int bottom)
{
    if (!tpl || !canvas)
        return;
    MinutiaeSet* set = nullptr;
    if (!AllocMinutiaeSet(&set, nullptr))
        return;
    uint8_t quality = 0;
    // A standard record is read as what its header says it is: ISO/IEC
    // 19794-2 or ANSI INCITS 378.
    int decoded = kEngineInvalidParameters;
    // ClassifyTemplate gets no length, so the size test must come first; shorter records go to the
    // ISO reader.
    if (!isoFlag)
        decoded = DecodeTemplate(set, &quality, tpl, length);
    else if (length >= kAnsiRecordFixedSize && ClassifyTemplate(tpl) == TemplateKind::Ansi)
        decoded = ReadAnsiRecord(tpl, length, set, &quality);
    else
        decoded = ReadIsoRecord(tpl, length, set, &quality);
    // An empty grid would make the scale below divide by zero.
    if (decoded != kEngineOk || set->gridWidth == 0 || set->gridHeight == 0) {
        FreeMinutiaeSet(set, nullptr);
        return;
    }
    // The smaller ratio keeps the proportions: a 20 x 25 grid in 160 x 400 pixels gives min(0.5,
    // 1.0) = 0.5.
    const double s = std::min(static_cast<double>(right - left) / (16 * set->gridWidth),
                              static_cast<double>(bottom - top) / (16 * set->gridHeight));

    if (!isoFlag) {
        canvas->SetPen(kBlockMapColour, 1);
        for (int r = 0; r < set->gridHeight; ++r) {
            for (int c = 0; c < set->gridWidth; ++c) {
                const int x = left + Round(s * (16 * c + 8));
                const int y = top + Round(s * (16 * r + 8));
                const int v = set->blockMap[r][c];
                if (v == kBlockBackground) {
                    canvas->Rectangle(x - 1, y - 1, x + 1, y + 1);
                } else if (v == kBlockNoDirection) {
                    canvas->Line(x - 1, y - 1, x + 2, y + 2);
                    canvas->Line(x - 1, y + 1, x + 2, y - 2);
                } else {
                    // Integer arithmetic cuts the angle to whole degrees: v = 3 gives 72 / 16 = 4.
                    const double a = (v * 24 / 16) * M_PI / 180.0;
                    const int dx = Round(8 * s * std::cos(a));
                    const int dy = Round(8 * s * std::sin(a));
                    canvas->Line(x + dx, y + dy, x - dx, y - dy);
                }
            }
        }
    }

    canvas->SetPen(kMinutiaPenColour, 2);
    const int radius = Round(5 * s);
    for (int i = 0; i < set->count; ++i) {
        const double a = set->angle[i] * M_PI / 180.0;
        const int px = left + Round(s * set->x[i]);
        const int py = top + Round(s * set->y[i]);
        // Subtracting the sine turns the angle counter-clockwise, as y grows downwards; the block
        // lines above add it instead.
        canvas->Line(px + Round(15 * s * std::cos(a)), py - Round(15 * s * std::sin(a)), px, py);
        canvas->SetBrush(kMinutiaBrushColour);
        canvas->Ellipse(px - radius, py - radius, px + radius, py + radius);
    }
    FreeMinutiaeSet(set, nullptr);
}
