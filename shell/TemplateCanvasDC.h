/*
 * Forwards the canvas calls of a template drawing straight to a wxDC, turning packed colours and
 * corner coordinates into what wxWidgets expects.
 */
#pragma once

// Drawing a template's minutiae (DrawTemplateMinutiae) into a window's
// device context.

#include <wx/dc.h>

#include "scanner/TemplateDrawing.h"

namespace ostrel::shell {

class CDCTemplateCanvas final : public CTemplateCanvas {
public:
    explicit CDCTemplateCanvas(wxDC& dc) : m_dc(dc) {}

    void SetPen(uint32_t colour, int width) override { m_dc.SetPen(wxPen(Colour(colour), width)); }
    void SetBrush(uint32_t colour) override { m_dc.SetBrush(wxBrush(Colour(colour))); }
    void Line(int x0, int y0, int x1, int y1) override { m_dc.DrawLine(x0, y0, x1, y1); }
    void Rectangle(int left, int top, int right, int bottom) override
    {
        // wxDC takes a width and a height, so the corners 10, 20 and 30, 50 become a size of 20 by
        // 30.
        m_dc.DrawRectangle(left, top, right - left, bottom - top);
    }
    void Ellipse(int left, int top, int right, int bottom) override
    {
        m_dc.DrawEllipse(left, top, right - left, bottom - top);
    }

private:
    // The canvas's colours are 0x00BBGGRR.
    static wxColour Colour(uint32_t bgr) { return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

    // Borrowed, so the device context must outlive the canvas.
    wxDC& m_dc;
};

} // namespace ostrel::shell
