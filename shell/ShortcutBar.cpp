/*
 * Draws and runs a mode selector made of three stacked children: a caption, an area holding the
 * panes, and a rows window that paints grip, rows and icon strip itself. The rows window keeps no
 * items of its own; it reads the bar's item list, line count and look whenever it paints or tests
 * a hit. Mouse input goes back to the bar through ClickItem and ResizeRows. Changes to items,
 * selection or line count end in UpdateLayout, which sizes the rows window and lets the pane area
 * take the rest. Items have to be added before a saved line count is loaded, since AddItem expands
 * all rows again.
 */
#include "shell/ShortcutBar.h"

#include <algorithm>
#include <cmath>

#include <wx/config.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/sizer.h>

namespace {

wxColour Rgb(unsigned char r, unsigned char g, unsigned char b)
{
    return wxColour(r, g, b);
}

void FillGradient(wxDC& dc, const wxRect& rc, const wxColour& top, const wxColour& bottom)
{
    dc.GradientFillLinear(rc, top, bottom, wxSOUTH);
}

// A chevron pointing down with a bar over it: "more of this".
void DrawChevron(wxDC& dc, const wxRect& rc, const wxColour& colour)
{
    // Strokes end at cx + 5 because wx leaves the end point out of a line. The loop draws two
    // chevrons, 4 pixels apart, under the bar.
    const int cx = rc.x + rc.width / 2;
    const int cy = rc.y + rc.height / 2;
    dc.SetPen(wxPen(colour, 2));
    dc.DrawLine(cx - 4, cy - 5, cx + 5, cy - 5);
    for (int dy : {-1, 3}) {
        dc.DrawLine(cx - 4, cy + dy, cx, cy + dy + 4);
        dc.DrawLine(cx, cy + dy + 4, cx + 5, cy + dy - 1);
    }
}

} // namespace

ShortcutBarLook CShortcutBar::LookOfTheme(int theme)
{
    ShortcutBarLook look;
    // Any value other than kThemeClassic gets the light colours, so an unknown theme still yields
    // a complete look.
    if (theme == kThemeClassic) {
        look.captionTop = Rgb(84, 118, 172);
        look.captionBottom = Rgb(58, 88, 140);
        look.captionText = *wxWHITE;
        look.rowTop = Rgb(214, 226, 242);
        look.rowBottom = Rgb(160, 186, 222);
        look.hotTop = Rgb(255, 244, 204);
        look.hotBottom = Rgb(250, 214, 140);
        look.selectedTop = Rgb(250, 205, 120);
        look.selectedBottom = Rgb(232, 160, 60);
        look.border = Rgb(90, 120, 170);
        look.text = Rgb(16, 28, 60);
        look.grip = Rgb(214, 226, 242);
    } else {
        look.captionTop = Rgb(234, 241, 250);
        look.captionBottom = Rgb(210, 224, 243);
        look.captionText = Rgb(30, 60, 110);
        look.rowTop = Rgb(244, 248, 253);
        look.rowBottom = Rgb(214, 226, 242);
        look.hotTop = Rgb(255, 251, 228);
        look.hotBottom = Rgb(255, 230, 166);
        look.selectedTop = Rgb(255, 228, 158);
        look.selectedBottom = Rgb(250, 196, 96);
        look.border = Rgb(150, 175, 210);
        look.text = Rgb(24, 44, 84);
        look.grip = Rgb(120, 148, 190);
    }
    return look;
}

// The caption over the pane: the selected mode's name on the look's gradient.
class CShortcutBar::Caption : public wxWindow {
public:
    explicit Caption(CShortcutBar* bar)
        : wxWindow(bar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
          m_pBar(bar)
    {
        // wxAutoBufferedPaintDC needs this style; it also stops the system from erasing the
        // background first, which would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &Caption::OnPaint, this);
    }
    void SetText(const wxString& text)
    {
        m_strText = text;
        // wx caches the best size. Dropping it lets the next layout measure again; the layout
        // itself is left to the bar's UpdateLayout.
        InvalidateBestSize();
        Refresh();
    }
    void SetCaptionFont(const wxFont& font)
    {
        SetFont(font);
        InvalidateBestSize();
        Refresh();
    }

protected:
    wxSize DoGetBestSize() const override
    {
        // Measuring needs a DC on a non-const window, hence the cast. The width is nominal, as the
        // sizer stretches the caption across the bar; the height is the font's plus 12, so a
        // character height of 20 gives 32.
        wxClientDC dc(const_cast<Caption*>(this));
        dc.SetFont(GetFont());
        return wxSize(40, dc.GetCharHeight() + 12);
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        const ShortcutBarLook& look = m_pBar->GetLook();
        const wxRect rc = GetClientRect();
        FillGradient(dc, rc, look.captionTop, look.captionBottom);
        dc.SetPen(wxPen(look.border));
        dc.DrawLine(rc.GetLeft(), rc.GetBottom(), rc.GetRight() + 1, rc.GetBottom());
        dc.SetFont(GetFont());
        dc.SetTextForeground(look.captionText);
        const wxRect text(rc.x + 6, rc.y, rc.width - 12, rc.height);
        // A name too long for the bar is cut at the 6 pixel margin instead of running to the edge.
        dc.SetClippingRegion(text);
        dc.DrawLabel(m_strText, text, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    }

    CShortcutBar* m_pBar;
    wxString m_strText;
};

// The grip, the button rows and the strip of small icons, painted as one window.
class CShortcutBar::ItemRows : public wxWindow {
public:
    explicit ItemRows(CShortcutBar* bar)
        : wxWindow(bar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
          m_pBar(bar)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &ItemRows::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &ItemRows::OnLeftDown, this);
        Bind(wxEVT_LEFT_UP, &ItemRows::OnLeftUp, this);
        Bind(wxEVT_MOTION, &ItemRows::OnMotion, this);
        // -1 means no item is under the mouse.
        Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { SetHot(-1); });
        // The system has already taken the capture away, so only the flag is cleared; the rows
        // keep the height of the last motion.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_bDragging = false; });
    }

    int Count() const { return static_cast<int>(m_pBar->m_items.size()); }
    // Positions below this number are full rows, the others icons in the strip. ItemRect, painting
    // and the strip rely on that split.
    int Expanded() const { return std::min(m_pBar->m_nExpandedLines, Count()); }
    int StripHeight() const { return m_pBar->HasStrip() ? kStripHeight : 0; }

    wxRect StripRect() const
    {
        // The strip is anchored to the bottom edge and has height 0 when HasStrip says there is
        // none, so rows then reach the bottom.
        const wxSize size = GetClientSize();
        return wxRect(0, size.y - StripHeight(), size.x, StripHeight());
    }

    wxRect ExpandButtonRect() const
    {
        // The empty rectangle contains no point and is not painted, so callers need no check of
        // their own. When the button is shown HasStrip is true, so there is a strip to hold it.
        if (!m_pBar->m_bShowExpandButton)
            return {};
        const wxRect strip = StripRect();
        return wxRect(strip.GetRight() + 1 - kStripHeight, strip.y, kStripHeight, kStripHeight);
    }

    wxRect ItemRect(int position) const
    {
        const wxRect strip = StripRect();
        if (position < Expanded()) {
            // Rows sit on the strip; what a free resize leaves over lies above them.
            const int top = strip.y - Expanded() * kRowHeight;
            return wxRect(0, top + position * kRowHeight, strip.width, kRowHeight);
        }
        // Icons are packed to the right, next to the button. With a width of 200, five items,
        // three of them expanded, and the button shown, right is 172: position 3 starts at 172 - 2
        // * 28 = 116, position 4 at 144, and the button at 172.
        const int right = strip.GetRight() + 1 - (m_pBar->m_bShowExpandButton ? kStripHeight : 0);
        const int slot = position - Expanded();
        return wxRect(right - (Count() - Expanded() - slot) * kStripHeight, strip.y, kStripHeight, kStripHeight);
    }

    int HitTest(const wxPoint& at) const
    {
        for (int i = 0; i < Count(); ++i)
            if (ItemRect(i).Contains(at))
                return i;
        return -1;
    }

private:
    void SetHot(int position)
    {
        // Motion events come in a stream; repainting only on a change keeps them cheap.
        if (position != m_nHot) {
            m_nHot = position;
            Refresh();
        }
    }

    // Positions in the bar's own coordinates: the rows window moves while it is dragged.
    int BarY(const wxMouseEvent& event) const { return event.GetPosition().y + GetPosition().y; }

    void OnLeftDown(wxMouseEvent& event)
    {
        // The mouse is captured so that the drag goes on when the pointer leaves the grip, which
        // is only 7 pixels high. The height and pointer at the press are the base for every later
        // step.
        if (event.GetPosition().y < kGripHeight) {
            m_bDragging = true;
            m_nDragStartY = BarY(event);
            m_nDragStartHeight = GetSize().y;
            if (!HasCapture())
                CaptureMouse();
            return;
        }
        event.Skip();
    }

    void OnMotion(wxMouseEvent& event)
    {
        if (m_bDragging) {
            // The rows window grows upwards, so a smaller y means more height. A drag begun at bar
            // y 300 with height 131 and now at 268 asks for 131 - (268 - 300) = 163. Working from
            // the start values keeps the rounding of ResizeRows from adding up over the motions.
            m_pBar->ResizeRows(m_nDragStartHeight - (BarY(event) - m_nDragStartY));
            return;
        }
        SetCursor(event.GetPosition().y < kGripHeight ? wxCursor(wxCURSOR_SIZENS) : wxNullCursor);
        SetHot(HitTest(event.GetPosition()));
    }

    void OnLeftUp(wxMouseEvent& event)
    {
        // The drag is finished before any hit test, so letting go of the grip over a row does not
        // select that row.
        if (m_bDragging) {
            m_pBar->ResizeRows(m_nDragStartHeight - (BarY(event) - m_nDragStartY));
            m_bDragging = false;
            if (HasCapture())
                ReleaseMouse();
            return;
        }
        if (ExpandButtonRect().Contains(event.GetPosition())) {
            // PopupMenu returns only when the menu is closed, so the local pointer keeps the menu
            // alive long enough. The chosen command travels up from this window to the bar, where
            // the constructor bound OnExpandMenu.
            std::unique_ptr<wxMenu> menu = m_pBar->MakeExpandMenu();
            const wxRect button = ExpandButtonRect();
            PopupMenu(menu.get(), button.GetRight(), button.GetTop());
            return;
        }
        const int position = HitTest(event.GetPosition());
        if (position >= 0)
            m_pBar->ClickItem(m_pBar->m_items[position].id);
    }

    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        const ShortcutBarLook& look = m_pBar->GetLook();
        const wxRect all = GetClientRect();
        FillGradient(dc, all, look.rowTop, look.rowBottom);

        // The grip: a line of dots across the top edge.
        const wxRect grip(0, 0, all.width, kGripHeight);
        FillGradient(dc, grip, look.captionTop, look.captionBottom);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(look.grip));
        for (int x = all.width / 2 - 16; x <= all.width / 2 + 16; x += 4)
            dc.DrawRectangle(x, kGripHeight / 2 - 1, 2, 2);
        dc.SetPen(wxPen(look.border));
        dc.DrawLine(0, kGripHeight - 1, all.width, kGripHeight - 1);

        dc.SetFont(GetFont().Bold());
        for (int i = 0; i < Count(); ++i) {
            const auto& item = m_pBar->m_items[i];
            const wxRect rc = ItemRect(i);
            // In a window too short for its rows, those that would cover the grip are left out.
            if (rc.y < kGripHeight)
                continue;
            const bool selected = item.id == m_pBar->m_nSelected;
            const bool hot = i == m_nHot;
            // Selection wins over hover, but a selected row under the mouse starts from the hover
            // colour so that it still reacts. A plain icon gets no fill and shows the window's
            // background.
            if (selected)
                FillGradient(dc, rc, hot ? look.hotBottom : look.selectedTop, look.selectedBottom);
            else if (hot)
                FillGradient(dc, rc, look.hotTop, look.hotBottom);
            else if (i < Expanded())
                FillGradient(dc, rc, look.rowTop, look.rowBottom);
            dc.SetPen(wxPen(look.border));
            if (i < Expanded())
                dc.DrawLine(rc.GetLeft(), rc.GetTop(), rc.GetRight() + 1, rc.GetTop());
            if (item.image.IsOk()) {
                const int size = item.image.GetHeight();
                // Icons are taken as square: the height also serves as the width when centring in
                // the strip.
                const int x = i < Expanded() ? rc.x + 8 : rc.x + (rc.width - size) / 2;
                dc.DrawBitmap(item.image, x, rc.y + (rc.height - size) / 2, true);
            }
            if (i < Expanded()) {
                dc.SetTextForeground(look.text);
                // The text starts 8 pixels after the image, or at the left margin without one: a
                // 24 pixel wide image puts it at 8 + 24 + 8 = 40.
                const int left = rc.x + 8 + (item.image.IsOk() ? item.image.GetWidth() + 8 : 0);
                dc.DrawLabel(item.caption, wxRect(left, rc.y, rc.width - left, rc.height),
                             wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
            }
        }
        if (StripHeight() > 0) {
            const wxRect strip = StripRect();
            dc.SetPen(wxPen(look.border));
            dc.DrawLine(strip.GetLeft(), strip.GetTop(), strip.GetRight() + 1, strip.GetTop());
        }
        if (const wxRect button = ExpandButtonRect(); !button.IsEmpty()) {
            // The button is not an item, so m_nHot cannot name it; the pointer itself is asked
            // while no item is hot.
            if (m_nHot < 0 && button.Contains(ScreenToClient(wxGetMousePosition())))
                FillGradient(dc, button, look.hotTop, look.hotBottom);
            DrawChevron(dc, wxRect(button).Deflate(4), look.text);
        }
    }

    CShortcutBar* m_pBar;
    // A position in the item list, not an item id.
    int m_nHot = -1;
    bool m_bDragging = false;
    int m_nDragStartY = 0;
    int m_nDragStartHeight = 0;
};

CShortcutBar::CShortcutBar(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxCLIP_CHILDREN),
      m_look(LookOfTheme(kThemeLight))
{
    // The caption and the rows keep their own heights, and the pane area has the only stretch. All
    // three children must exist before UpdateLayout, which uses them unchecked; as child windows
    // they are destroyed by wx together with the bar.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pCaption = new Caption(this);
    m_pCaption->SetCaptionFont(wxFont(wxFontInfo(wxSize(0, 20)).Bold().FaceName("Tahoma")));
    m_pPaneArea = new wxPanel(this);
    m_pPaneArea->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_pRows = new ItemRows(this);
    sizer->Add(m_pCaption, 0, wxEXPAND);
    sizer->Add(m_pPaneArea, 1, wxEXPAND);
    sizer->Add(m_pRows, 0, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_MENU, &CShortcutBar::OnExpandMenu, this, ID_SHOW_MORE_BUTTONS);
    Bind(wxEVT_MENU, &CShortcutBar::OnExpandMenu, this, ID_SHOW_FEWER_BUTTONS);
    UpdateLayout();
}

void CShortcutBar::AddItem(int id, const wxString& caption, const wxBitmap& image, wxWindow* pane)
{
    // The pane has to be a child of the window whose sizer lays it out, so it is moved there if
    // needed. It stays hidden until its item is selected.
    if (pane) {
        if (pane->GetParent() != m_pPaneArea)
            pane->Reparent(m_pPaneArea);
        pane->Hide();
        m_pPaneArea->GetSizer()->Add(pane, 1, wxEXPAND);
    }
    m_items.push_back({id, caption, image, pane});
    // Every new item expands all rows and drops a freely dragged height. Restore a line count only
    // after the last item is in.
    m_nExpandedLines = static_cast<int>(m_items.size());
    m_nFreeHeight = -1;
    UpdateLayout();
}

int CShortcutBar::GetItemId(size_t position) const
{
    // 0 also means that nothing is selected, so items need ids other than 0.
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
    // An unknown id leaves selection, panes and caption as they were.
    auto it = std::find_if(m_items.begin(), m_items.end(), [id](const Item& item) { return item.id == id; });
    if (it == m_items.end())
        return false;
    m_nSelected = id;
    // Sizers skip hidden windows, so the one pane shown gets the whole area.
    for (const auto& item : m_items)
        if (item.pane)
            item.pane->Show(item.id == id);
    m_pCaption->SetText(it->caption);
    UpdateLayout();
    return true;
}

bool CShortcutBar::ClickItem(int id)
{
    // Checked first, so the handler is not asked about an id the bar does not have. Without a
    // handler the click is accepted.
    if (std::none_of(m_items.begin(), m_items.end(), [id](const Item& item) { return item.id == id; }))
        return false;
    if (m_onSelecting && !m_onSelecting(id))
        return false;
    return SelectItem(id);
}

void CShortcutBar::SetExpandedLinesCount(int count)
{
    // The menu, LoadState and a drag to whole rows all come through here, so this clamp bounds
    // them: with four items 9 becomes 4 and -1 becomes 0. It also ends a free height.
    m_nExpandedLines = std::clamp(count, 0, static_cast<int>(m_items.size()));
    m_nFreeHeight = -1;
    UpdateLayout();
}

void CShortcutBar::SetPaneCaptionFont(const wxFont& font)
{
    m_pCaption->SetCaptionFont(font);
    UpdateLayout();
}

wxFont CShortcutBar::GetPaneCaptionFont() const
{
    return m_pCaption->GetFont();
}

void CShortcutBar::SetTheme(int theme)
{
    m_nTheme = theme == kThemeClassic ? kThemeClassic : kThemeLight;
    // Caption and rows read the look through GetLook when they paint, so they need no copy; only
    // the pane area's background is set by hand.
    m_look = LookOfTheme(m_nTheme);
    m_pPaneArea->SetBackgroundColour(m_look.rowTop);
    Refresh();
}

void CShortcutBar::ShowExpandButton(bool show)
{
    m_bShowExpandButton = show;
    UpdateLayout();
}

std::unique_ptr<wxMenu> CShortcutBar::MakeExpandMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    menu->Append(ID_SHOW_MORE_BUTTONS, "Show More Buttons")
        ->Enable(m_nExpandedLines < static_cast<int>(m_items.size()));
    menu->Append(ID_SHOW_FEWER_BUTTONS, "Show Fewer Buttons")->Enable(m_nExpandedLines > 0);
    return menu;
}

wxRect CShortcutBar::GetExpandButtonRect() const
{
    return m_pRows->ExpandButtonRect();
}

void CShortcutBar::OnExpandMenu(wxCommandEvent& event)
{
    // Stepping past either end is harmless, as SetExpandedLinesCount clamps the result.
    SetExpandedLinesCount(m_nExpandedLines + (event.GetId() == ID_SHOW_MORE_BUTTONS ? 1 : -1));
}

void CShortcutBar::AllowFreeResize(bool allow)
{
    m_bAllowFreeResize = allow;
    // A free height may lie between two row boundaries; setting the same count again drops it.
    if (!allow && m_nFreeHeight >= 0)
        SetExpandedLinesCount(m_nExpandedLines); // back to whole rows
}

wxWindow* CShortcutBar::GetRowsWindow() const
{
    return m_pRows;
}

int CShortcutBar::GetRowsHeight() const
{
    return m_pRows->GetSize().y;
}

bool CShortcutBar::HasStrip() const
{
    return m_bShowExpandButton || m_nExpandedLines < static_cast<int>(m_items.size());
}

int CShortcutBar::HeightOfLines(int lines) const
{
    // Asks about a line count that may not be the current one, unlike HasStrip. The strip vanishes
    // when the last row expands: with four items and no button, three lines take 7 + 96 + 28 = 131
    // pixels and four take 7 + 128 = 135.
    const bool strip = m_bShowExpandButton || lines < static_cast<int>(m_items.size());
    return kGripHeight + lines * kRowHeight + (strip ? kStripHeight : 0);
}

void CShortcutBar::ResizeRows(int height)
{
    const int count = static_cast<int>(m_items.size());
    // Never taller than all rows, never shorter than the grip and the strip,
    // never so tall that the pane above loses its last pixels.
    const int limit = std::max(HeightOfLines(0), GetClientSize().y - m_pCaption->GetSize().y - 40);
    // std::clamp needs its lower bound not above the upper one. That holds because limit is at
    // least HeightOfLines(0), and a row (32) is taller than the strip (28) it may replace.
    height = std::clamp(height, HeightOfLines(0), std::min(HeightOfLines(count), limit));
    int lines = 0;
    if (m_bAllowFreeResize) {
        // Counts the rows that fit whole. With four items and the button, 110 pixels hold two rows
        // (99) but not three (131), and the 11 pixels left over appear under the grip.
        while (lines < count && HeightOfLines(lines + 1) <= height)
            ++lines;
        m_nExpandedLines = lines;
        m_nFreeHeight = height;
        UpdateLayout();
        return;
    }
    // Whole rows: the nearest row boundary.
    int best = 0;
    // The strict comparison gives a tie to the smaller count: 133 pixels lie midway between 131
    // and 135 of the example in HeightOfLines, so three lines are kept.
    for (lines = 0; lines <= count; ++lines)
        if (std::abs(HeightOfLines(lines) - height) < std::abs(HeightOfLines(best) - height))
            best = lines;
    SetExpandedLinesCount(best);
}

void CShortcutBar::SaveState(wxConfigBase* config, const wxString& key) const
{
    // Only the line count is stored; after a free resize the bar comes back at whole rows.
    if (config)
        config->Write(key + "/ExpandedLinesCount", m_nExpandedLines);
}

bool CShortcutBar::LoadState(wxConfigBase* config, const wxString& key)
{
    long count = 0;
    // A missing entry returns false and leaves the bar as it is. A stored count beyond the present
    // items is clamped.
    if (!config || !config->Read(key + "/ExpandedLinesCount", &count))
        return false;
    SetExpandedLinesCount(static_cast<int>(count));
    return true;
}

void CShortcutBar::UpdateLayout()
{
    m_pCaption->Show(m_nSelected != 0);
    // A free height wins over the one computed from the lines. The minimum size carries it to the
    // sizer, which gives the rows no stretch.
    const int height = m_nFreeHeight >= 0 ? m_nFreeHeight : HeightOfLines(m_pRows->Expanded());
    m_pRows->SetMinSize(wxSize(-1, height));
    Layout();
    // Switching panes need not change the area's size, and then no size event would lay out the
    // newly shown pane; hence the explicit call.
    m_pPaneArea->Layout();
    m_pCaption->Refresh();
    m_pRows->Refresh();
}
