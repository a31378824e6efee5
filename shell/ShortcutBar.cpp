#include "shell/ShortcutBar.h"

#include <algorithm>

#include <wx/config.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
constexpr int kRowHeight = 32;
constexpr int kStripHeight = 28;

wxColour Mix(const wxColour& a, const wxColour& b, double share)
{
    auto mix = [share](int x, int y) { return static_cast<unsigned char>(x + (y - x) * share); };
    return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()));
}
} // namespace

// The button rows and the strip of small icons, painted as one window.
class CShortcutBar::ItemRows : public wxWindow {
public:
    explicit ItemRows(CShortcutBar* bar)
        : wxWindow(bar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
          m_pBar(bar)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &ItemRows::OnPaint, this);
        Bind(wxEVT_LEFT_UP, &ItemRows::OnClick, this);
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { SetHot(HitTest(e.GetPosition())); });
        Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { SetHot(-1); });
    }

    int Expanded() const { return std::min<int>(m_pBar->m_nExpandedLines, static_cast<int>(m_pBar->m_items.size())); }
    bool HasStrip() const { return Expanded() < static_cast<int>(m_pBar->m_items.size()); }
    int WantedHeight() const { return Expanded() * kRowHeight + (HasStrip() ? kStripHeight : 0); }

    wxRect ItemRect(int position) const
    {
        const int width = GetClientSize().x;
        if (position < Expanded())
            return wxRect(0, position * kRowHeight, width, kRowHeight);
        const int slot = position - Expanded();
        const int right = width - (static_cast<int>(m_pBar->m_items.size()) - Expanded() - slot) * kStripHeight;
        return wxRect(right, Expanded() * kRowHeight, kStripHeight, kStripHeight);
    }

    int HitTest(const wxPoint& at) const
    {
        for (size_t i = 0; i < m_pBar->m_items.size(); ++i)
            if (ItemRect(static_cast<int>(i)).Contains(at))
                return static_cast<int>(i);
        return -1;
    }

private:
    void SetHot(int position)
    {
        if (position != m_nHot) {
            m_nHot = position;
            Refresh();
        }
    }

    void OnClick(wxMouseEvent& event)
    {
        const int position = HitTest(event.GetPosition());
        if (position >= 0)
            m_pBar->ClickItem(m_pBar->m_items[position].id);
    }

    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
        const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
        dc.SetBackground(wxBrush(face));
        dc.Clear();
        dc.SetFont(GetFont().Bold());
        for (size_t i = 0; i < m_pBar->m_items.size(); ++i) {
            const auto& item = m_pBar->m_items[i];
            const wxRect rc = ItemRect(static_cast<int>(i));
            const bool selected = item.id == m_pBar->m_nSelected;
            const bool hot = static_cast<int>(i) == m_nHot;
            wxColour fill = face;
            if (selected)
                fill = Mix(face, highlight, hot ? 0.45 : 0.35);
            else if (hot)
                fill = Mix(face, highlight, 0.15);
            dc.SetPen(wxPen(shadow));
            dc.SetBrush(wxBrush(fill));
            dc.DrawRectangle(rc.x, rc.y, rc.width, rc.height + 1);
            if (item.image.IsOk()) {
                const int size = item.image.GetHeight();
                const int x = static_cast<int>(i) < Expanded() ? rc.x + 8 : rc.x + (rc.width - size) / 2;
                dc.DrawBitmap(item.image, x, rc.y + (rc.height - size) / 2, true);
            }
            if (static_cast<int>(i) < Expanded()) {
                dc.SetTextForeground(text);
                const int left = rc.x + 8 + (item.image.IsOk() ? item.image.GetWidth() + 8 : 0);
                dc.DrawLabel(item.caption, wxRect(left, rc.y, rc.width - left, rc.height),
                             wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
            }
        }
    }

    CShortcutBar* m_pBar;
    int m_nHot = -1;
};

CShortcutBar::CShortcutBar(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxCLIP_CHILDREN)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pCaption = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxST_ELLIPSIZE_END);
    m_pCaption->SetFont(wxFont(wxFontInfo(wxSize(0, 20)).Bold().FaceName("Tahoma")));
    m_pPaneArea = new wxPanel(this);
    m_pPaneArea->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_pRows = new ItemRows(this);
    sizer->Add(m_pCaption, 0, wxEXPAND | wxALL, 6);
    sizer->Add(m_pPaneArea, 1, wxEXPAND);
    sizer->Add(m_pRows, 0, wxEXPAND);
    SetSizer(sizer);
    UpdateLayout();
}

void CShortcutBar::AddItem(int id, const wxString& caption, const wxBitmap& image, wxWindow* pane)
{
    if (pane) {
        if (pane->GetParent() != m_pPaneArea)
            pane->Reparent(m_pPaneArea);
        pane->Hide();
        m_pPaneArea->GetSizer()->Add(pane, 1, wxEXPAND);
    }
    m_items.push_back({id, caption, image, pane});
    m_nExpandedLines = static_cast<int>(m_items.size());
    UpdateLayout();
}

int CShortcutBar::GetItemId(size_t position) const
{
    return position < m_items.size() ? m_items[position].id : 0;
}

wxString CShortcutBar::GetItemCaption(size_t position) const
{
    return position < m_items.size() ? m_items[position].caption : wxString();
}

wxWindow* CShortcutBar::GetItemPane(int id) const
{
    for (const auto& item : m_items)
        if (item.id == id)
            return item.pane;
    return nullptr;
}

bool CShortcutBar::SelectItem(int id)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [id](const Item& item) { return item.id == id; });
    if (it == m_items.end())
        return false;
    m_nSelected = id;
    for (const auto& item : m_items)
        if (item.pane)
            item.pane->Show(item.id == id);
    m_pCaption->SetLabel(it->caption);
    UpdateLayout();
    return true;
}

bool CShortcutBar::ClickItem(int id)
{
    if (std::none_of(m_items.begin(), m_items.end(), [id](const Item& item) { return item.id == id; }))
        return false;
    if (m_onSelecting && !m_onSelecting(id))
        return false;
    return SelectItem(id);
}

void CShortcutBar::SetExpandedLinesCount(int count)
{
    m_nExpandedLines = std::clamp(count, 0, static_cast<int>(m_items.size()));
    UpdateLayout();
}

void CShortcutBar::SetPaneCaptionFont(const wxFont& font)
{
    m_pCaption->SetFont(font);
    UpdateLayout();
}

void CShortcutBar::SaveState(wxConfigBase* config, const wxString& key) const
{
    if (config)
        config->Write(key + "/ExpandedLinesCount", m_nExpandedLines);
}

bool CShortcutBar::LoadState(wxConfigBase* config, const wxString& key)
{
    long count = 0;
    if (!config || !config->Read(key + "/ExpandedLinesCount", &count))
        return false;
    SetExpandedLinesCount(static_cast<int>(count));
    return true;
}

void CShortcutBar::UpdateLayout()
{
    m_pCaption->Show(m_nSelected != 0);
    m_pRows->SetMinSize(wxSize(-1, m_pRows->WantedHeight()));
    Layout();
    m_pPaneArea->Layout();
    m_pRows->Refresh();
}
