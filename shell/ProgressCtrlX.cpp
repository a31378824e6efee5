/*
 * Draws a progress bar with its own paint code. The setters here store a value and ask for a
 * repaint, and OnPaint later has Draw read the stored values. Draw fills the background, takes off
 * the insets, gets the bar's end from GradientBarEnd, fills up to it and puts the text on top.
 * Offsets along the bar count from the left edge of the inset area, and area.x is added just when
 * something is drawn.
 */
#include "shell/ProgressCtrlX.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "shell/GradientBar.h"

using namespace ostrel::shell;

namespace {
BarColour ToBar(const wxColour& c)
{
    return {c.Red(), c.Green(), c.Blue()};
}
} // namespace

CProgressCtrlX::CProgressCtrlX(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT); // all drawing is in the paint handler
    const wxColour caption = wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION);
    m_arrGradient = {caption, caption};
    m_clrBackground = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    m_clrTextOverBar = wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT);
    m_clrTextOverBackground = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    Bind(wxEVT_PAINT, &CProgressCtrlX::OnPaint, this);
}

// Brushes, insets and step size are left as they are, so a brush given to SetBrushes still wins
// over these colours.
void CProgressCtrlX::ApplyStandardLook()
{
    SetRange(0, 100);
    SetPos(0);
    m_nTextStyle = kShowPercent;
    SetLabel("%d%%");
    m_arrGradient = {wxColour(0, 73, 140), wxColour(0, 128, 255)};
    m_clrTextOverBar = wxColour(255, 255, 255);
    m_clrTextOverBackground = wxColour(0, 0, 211);
    m_clrBackground = wxColour(162, 208, 255);
    Refresh();
}

void CProgressCtrlX::SetRange(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
    Refresh();
}

void CProgressCtrlX::GetRange(int& lower, int& upper) const
{
    lower = m_nLower;
    upper = m_nUpper;
}

int CProgressCtrlX::ApplyPosition(int position)
{
    const int previous = m_nPosition;
    // The position is stored as given, even outside the range; SetRange does not adjust it either.
    m_nPosition = position;
    Refresh();
    return previous;
}

int CProgressCtrlX::SetPos(int position)
{
    return ApplyPosition(position);
}

int CProgressCtrlX::DeltaPos(int delta)
{
    // The sign is dropped: from 20, DeltaPos(-5) gives 25 just as DeltaPos(5) does.
    return ApplyPosition(m_nPosition + std::abs(delta));
}

int CProgressCtrlX::StepIt()
{
    return ApplyPosition(m_nPosition + std::abs(m_nStepSize));
}

void CProgressCtrlX::SetBarColor(const wxColour& first, const wxColour& second)
{
    m_arrGradient = {first, second.IsOk() ? second : first};
    Refresh();
}

void CProgressCtrlX::SetGradientColors(const std::vector<wxColour>& colours)
{
    m_arrGradient = colours;
    Refresh();
}

void CProgressCtrlX::SetTextColors(const wxColour& overBar, const wxColour& overBackground)
{
    m_clrTextOverBar = overBar;
    m_clrTextOverBackground = overBackground;
    Refresh();
}

void CProgressCtrlX::SetBrushes(const wxBrush* background, const wxBrush* bar)
{
    // Just the pointers are kept, so the brushes must live as long as they are set; null goes back
    // to the plain colour or the gradient.
    m_pBackgroundBrush = background;
    m_pBarBrush = bar;
    Refresh();
}

void CProgressCtrlX::SetInsets(int left, int top, int right, int bottom)
{
    m_rcInsets = wxRect(left, top, right, bottom);
    Refresh();
}

wxSize CProgressCtrlX::DoGetBestSize() const
{
    return FromDIP(wxSize(200, 20));
}

wxString CProgressCtrlX::FormatText() const
{
    if (m_nTextStyle == kNoText)
        return {};
    wxString format = GetLabel();
    if (format.empty()) {
        if (m_nTextStyle == kShowPercent)
            format = "%d%%";
        else if (m_nTextStyle == kShowPosition)
            format = "%d";
    }
    if (format.empty())
        return {};
    // The label is shown as it is here, so a percent sign in it needs no doubling. The percent and
    // position styles use it as a format for one int.
    if (m_nTextStyle == kShowLabel)
        return format;
    const int value = m_nTextStyle == kShowPercent ? GradientPercent(m_nPosition, m_nLower, m_nUpper) : m_nPosition;
    return wxString::Format(format, value);
}

void CProgressCtrlX::OnPaint(wxPaintEvent&)
{
    // wxAutoBufferedPaintDC needs the wxBG_STYLE_PAINT set in the constructor.
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientRect());
}

void CProgressCtrlX::Draw(wxDC& dc, const wxRect& client)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(m_pBackgroundBrush ? *m_pBackgroundBrush : wxBrush(m_clrBackground));
    dc.DrawRectangle(client);

    // The insets' width and height are the right and bottom margins: a 200 x 20 client with insets
    // 2, 3, 4, 5 leaves 194 x 12.
    wxRect area(client.x + m_rcInsets.x, client.y + m_rcInsets.y, client.width - m_rcInsets.x - m_rcInsets.width,
                client.height - m_rcInsets.y - m_rcInsets.height);
    if (area.width <= 0 || area.height <= 0)
        return;
    const int length = area.width;
    const int barEnd = GradientBarEnd(m_nPosition, m_nLower, m_nUpper, length);
    // A negative end leaves the background alone, without bar or text.
    if (barEnd < 0)
        return;
    if (m_pBarBrush) {
        dc.SetBrush(*m_pBarBrush);
        dc.DrawRectangle(area.x, area.y, barEnd, area.height);
    } else {
        PaintGradientBar(dc, area, length, barEnd);
    }
    PaintText(dc, area, length, barEnd);
}

void CProgressCtrlX::PaintGradientBar(wxDC& dc, const wxRect& area, int fullEnd, int clipEnd)
{
    std::vector<BarColour> colours;
    for (const auto& c : m_arrGradient)
        colours.push_back(ToBar(c));
    const bool lowColour = wxDisplayDepth() < 8;
    for (const auto& band : GradientBarBands({0, fullEnd}, {0, clipEnd}, colours, lowColour)) {
        dc.SetBrush(wxBrush(wxColour(band.colour.r, band.colour.g, band.colour.b)));
        dc.DrawRectangle(area.x + band.extent.start, area.y, band.extent.end - band.extent.start, area.height);
    }
}

void CProgressCtrlX::PaintText(wxDC& dc, const wxRect& area, int fullEnd, int barEnd)
{
    const wxString text = FormatText();
    if (text.empty())
        return;
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize extent = dc.GetTextExtent(text);
    // The text is centred in the whole area, not over the bar.
    const wxPoint at(area.x + (area.width - extent.x) / 2, area.y + (area.height - extent.y) / 2);
    if (m_clrTextOverBar == m_clrTextOverBackground) {
        dc.SetTextForeground(m_clrTextOverBar);
        PaintClippedText(dc, area, 0, fullEnd, text, at);
        return;
    }
    // The same text is drawn at one point for each side of the bar's end, clipped to that side.
    // With a length of 194 and the end at 97, the clips are 0..97 and 97..194, and a letter across
    // the edge gets both colours.
    if (barEnd > 0) {
        dc.SetTextForeground(m_clrTextOverBar);
        PaintClippedText(dc, area, 0, barEnd, text, at);
    }
    if (barEnd < fullEnd) {
        dc.SetTextForeground(m_clrTextOverBackground);
        PaintClippedText(dc, area, barEnd, fullEnd, text, at);
    }
}

void CProgressCtrlX::PaintClippedText(wxDC& dc, const wxRect& area, int start, int end, const wxString& text,
                                      const wxPoint& at)
{
    // The clip ends with this function; wxDC intersects a new clip with the old one, so otherwise
    // the second part would vanish.
    wxDCClipper clip(dc, wxRect(area.x + start, area.y, end - start, area.height));
    dc.DrawText(text, at);
}
