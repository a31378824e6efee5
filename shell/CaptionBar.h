#pragma once

// The caption row above the right-hand views: the title of the mode shown,
// in bold on the caption colour, after the program's icon.

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/window.h>

class CCaptionBar : public wxWindow {
public:
    CCaptionBar(wxWindow* parent, wxWindowID id, const wxString& text);

    void SetCaptionText(const wxString& text);
    wxString GetCaptionText() const { return m_strText; }
    void SetCaptionIcon(const wxBitmap& icon);
    void SetCaptionFont(const wxFont& font);
    void SetCaptionColors(const wxColour& face, const wxColour& text);
    // A face that runs from `top` to `bottom`.
    void SetCaptionGradient(const wxColour& top, const wxColour& bottom, const wxColour& text);
    wxColour GetCaptionFace() const { return m_clrFace; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);

    wxString m_strText;
    wxBitmap m_icon;
    wxFont m_font;
    wxColour m_clrFace;
    wxColour m_clrFaceBottom; // invalid for a plain face
    wxColour m_clrText;
};
