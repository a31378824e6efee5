#pragma once

// Drawing a template's minutiae (and, for the own format, its block map) into
// a rectangle of a drawing surface.

#include <cstddef>
#include <cstdint>

// Colours as 0x00BBGGRR.
constexpr uint32_t kBlockMapColour = 0x808000;
constexpr uint32_t kMinutiaPenColour = 0xFF0F0F;
constexpr uint32_t kMinutiaBrushColour = 0xFFCD37;

// The drawing surface: a window's device context in the console.
class CTemplateCanvas {
public:
    virtual ~CTemplateCanvas() = default;
    // A solid pen for the lines and outlines that follow.
    virtual void SetPen(uint32_t colour, int width) = 0;
    // A solid brush for the ellipses that follow.
    virtual void SetBrush(uint32_t colour) = 0;
    virtual void Line(int x0, int y0, int x1, int y1) = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
};

// Decodes `tpl` (`length` bytes; a standard record when isoFlag is set,
// ISO/IEC 19794-2 or ANSI INCITS 378 as its header says, else an own
// template) and draws it scaled into the rectangle. A template that does not
// decode draws nothing.
void DrawTemplateMinutiae(const uint8_t* tpl, size_t length, int isoFlag, CTemplateCanvas* canvas, int left, int top,
                          int right, int bottom);
