#pragma once

// The console's progress bar: a gradient bar over a plain background with a
// centred text that changes colour where the bar ends. The progress window and
// the wizards' and device dialogs' last pages use it with the standard look.

#include <vector>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/control.h>

class wxDC;

class CProgressCtrlX : public wxControl {
public:
    // Which text the bar shows.
    enum TextStyle {
        kNoText = 0,
        kShowPercent = 0x100,  // the percentage, formatted by the label ("%d%%" when empty)
        kShowPosition = 0x200, // the position value ("%d" when empty)
        kShowLabel = 0x300,    // the label alone
    };

    CProgressCtrlX(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    // Range 0..100, position 0, percentage text "%d%%", the blue gradient with
    // white text over the bar and dark blue text over the light blue background.
    void ApplyStandardLook();

    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int GetPos() const { return m_nPosition; }
    // Each answers the previous position and repaints.
    int SetPos(int position);
    int DeltaPos(int delta);
    int StepIt();
    void SetStep(int step) { m_nStepSize = step; }
    // Two gradient colours; an invalid `second` repeats `first`.
    void SetBarColor(const wxColour& first, const wxColour& second = wxNullColour);
    void SetBkColor(const wxColour& colour) { m_clrBackground = colour; Refresh(); }
    void SetGradientColors(const std::vector<wxColour>& colours);
    void SetTextColors(const wxColour& overBar, const wxColour& overBackground);
    void SetTextStyle(int style) { m_nTextStyle = style; Refresh(); }
    int GetTextStyle() const { return m_nTextStyle; }
    void SetBrushes(const wxBrush* background, const wxBrush* bar);
    void SetInsets(int left, int top, int right, int bottom);

    // The text drawn for the present position ("" when there is none).
    wxString FormatText() const;
    // Draws the control into `dc` over `client` (the paint handler draws the
    // client area on a buffered context; tests draw into bitmaps).
    void Draw(wxDC& dc, const wxRect& client);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    int ApplyPosition(int position);
    void PaintGradientBar(wxDC& dc, const wxRect& area, int fullEnd, int clipEnd);
    void PaintText(wxDC& dc, const wxRect& area, int fullEnd, int barEnd);
    void PaintClippedText(wxDC& dc, const wxRect& area, int start, int end, const wxString& text, const wxPoint& at);

    std::vector<wxColour> m_arrGradient;
    wxColour m_clrBackground;
    const wxBrush* m_pBackgroundBrush = nullptr;
    const wxBrush* m_pBarBrush = nullptr;
    wxColour m_clrTextOverBar;
    wxColour m_clrTextOverBackground;
    int m_nStepSize = 10;
    wxRect m_rcInsets; // left, top, right, bottom kept as x, y, width, height
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPosition = 0;
    int m_nTextStyle = kNoText;
};
