/*
 * Paints a caption strip with an optional icon and one line of text on a plain or graded
 * background. The setters store their values and call Refresh, and OnPaint later draws from what
 * is stored.
 */
#include "shell/CaptionBar.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

CCaptionBar::CCaptionBar(wxWindow* parent, wxWindowID id, const wxString& text)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_strText(text)
{
    // wxAutoBufferedPaintDC requires this style, and OnPaint then has to cover the whole
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_font = GetFont().Bold();
    m_clrFace = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    m_clrText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    Bind(wxEVT_PAINT, &CCaptionBar::OnPaint, this);
}

void CCaptionBar::SetCaptionText(const wxString& text)
{
    m_strText = text;
    Refresh();
}

void CCaptionBar::SetCaptionIcon(const wxBitmap& icon)
{
    m_icon = icon;
    Refresh();
}

void CCaptionBar::SetCaptionFont(const wxFont& font)
{
    m_font = font;
    Refresh();
}

void CCaptionBar::SetCaptionColors(const wxColour& face, const wxColour& text)
{
    m_clrFace = face;
    // An invalid bottom colour makes OnPaint skip the gradient, so plain colours replace an
    // earlier one.
    m_clrFaceBottom = wxColour();
    m_clrText = text;
    Refresh();
}

void CCaptionBar::SetCaptionGradient(const wxColour& top, const wxColour& bottom, const wxColour& text)
{
    m_clrFace = top;
    m_clrFaceBottom = bottom;
    m_clrText = text;
    Refresh();
}

wxSize CCaptionBar::DoGetBestSize() const
{
    return wxSize(100, 22);
}

void CCaptionBar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRect rc = GetClientRect();
    dc.SetBackground(wxBrush(m_clrFace));
    dc.Clear();
    if (m_clrFaceBottom.IsOk())
        dc.GradientFillLinear(rc, m_clrFace, m_clrFaceBottom, wxSOUTH);
    // Text starts at 4 without an icon; a 16 pixel wide icon moves it to 4 + 16 + 4 = 24.
    int x = rc.x + 4;
    if (m_icon.IsOk()) {
        dc.DrawBitmap(m_icon, x, rc.y + (rc.height - m_icon.GetHeight()) / 2, true);
        x += m_icon.GetWidth() + 4;
    }
    dc.SetFont(m_font);
    dc.SetTextForeground(m_clrText);
    dc.DrawLabel(m_strText, wxRect(x, rc.y, rc.width - x, rc.height), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}
