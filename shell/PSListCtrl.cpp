/*
 * Sorts the rows of a report list in place and draws the rows of a list box. The list control
 * itself holds the report rows, so the quicksort in SortTextItems reads texts back from it and
 * moves whole rows through SwapRows. The list box keeps its rows in m_rows and tells wxVListBox
 * just their number; the base class then calls back for height, background and content.
 */
#include "shell/PSListCtrl.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

CPSListCtrl::CPSListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style)
{
}

void CPSListCtrl::SwapRows(long a, long b)
{
    const int columns = GetColumnCount();
    std::vector<wxString> texts(columns);
    for (int c = 0; c < columns; ++c)
        texts[c] = GetItemText(a, c);

    // GetItem reports just the state bits named in this mask, and the same mask in SetItemState
    // also clears the bits the other row did not have.
    const long stateMask = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED | wxLIST_STATE_DROPHILITED | wxLIST_STATE_CUT;
    wxListItem itemA, itemB;
    for (auto [item, row] : {std::pair<wxListItem*, long>{&itemA, a}, {&itemB, b}}) {
        item->SetId(row);
        item->SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_STATE | wxLIST_MASK_DATA);
        item->SetStateMask(stateMask);
        GetItem(*item);
    }
    for (int c = 0; c < columns; ++c)
        SetItem(a, c, GetItemText(b, c));
    for (int c = 0; c < columns; ++c)
        SetItem(b, c, texts[c]);
    auto put = [&](long row, const wxListItem& from) {
        SetItemImage(row, from.GetImage());
        SetItemState(row, from.GetState(), stateMask);
        SetItemPtrData(row, from.GetData());
    };
    put(a, itemB);
    put(b, itemA);
    // A check box goes with its row.
    if (HasCheckBoxes()) {
        const bool checkedA = IsItemChecked(a);
        CheckItem(a, IsItemChecked(b));
        CheckItem(b, checkedA);
    }
}

bool CPSListCtrl::SortTextItems(int column, bool ascending, int low, int high)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    // An empty list makes this -1, which the next test turns away.
    if (high == -1)
        high = GetItemCount() - 1;
    if (high <= low)
        return false;

    // The pivot is a copy of the text, since its row may move. Ascending, with rows C, A, B: the
    // pivot is A, the first pass swaps rows 0 and 1 to A, C, B and ends with lo 1 and hi 0; the
    // call for rows 1..2 then gives A, B, C.
    const wxString pivot = GetItemText((low + high) / 2, column);
    int lo = low, hi = high;
    while (lo <= hi) {
        if (ascending) {
            while (lo < high && GetItemText(lo, column).Cmp(pivot) < 0)
                ++lo;
            while (hi > low && GetItemText(hi, column).Cmp(pivot) > 0)
                --hi;
        } else {
            while (lo < high && GetItemText(lo, column).Cmp(pivot) > 0)
                ++lo;
            while (hi > low && GetItemText(hi, column).Cmp(pivot) < 0)
                --hi;
        }
        if (lo <= hi) {
            // Rows with equal texts stay where they are, but both indexes still step, or the loop
            // would not end.
            if (GetItemText(lo, column) != GetItemText(hi, column))
                SwapRows(lo, hi);
            ++lo;
            --hi;
        }
    }
    if (low < hi)
        SortTextItems(column, ascending, low, hi);
    if (lo < high)
        SortTextItems(column, ascending, lo, high);
    return true;
}

CPSListBox::CPSListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxVListBox(parent, id, pos, size, style)
{
}

int CPSListBox::Append(const wxString& text, int image)
{
    m_rows.push_back({text, image});
    SetItemCount(m_rows.size());
    RefreshAll();
    return static_cast<int>(m_rows.size()) - 1;
}

void CPSListBox::Clear()
{
    m_rows.clear();
    SetItemCount(0);
    RefreshAll();
}

void CPSListBox::SetItemData(size_t row, int image)
{
    m_rows[row].image = image;
    RefreshRow(row);
}

wxCoord CPSListBox::OnMeasureItem(size_t) const
{
    return kRowHeight;
}

wxRect CPSListBox::TextRect(const wxRect& rowRect) const
{
    wxRect text = rowRect;
    // The indent depends on the image list, not on the row's own image, so the texts line up. With
    // a list set, a 200 x 34 row at (0, 0) gives a text rectangle at (30, 5) of 170 x 29.
    const int indent = m_pImageList ? 30 : 0;
    text.x += indent;
    text.width -= indent;
    text.y += 5;
    text.height -= 5;
    return text;
}

void CPSListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    const bool selected = IsSelected(n);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(rect);
    // DrawFocusRect takes a non-const window, hence the cast.
    if (IsCurrent(n) && HasFocus())
        wxRendererNative::Get().DrawFocusRect(const_cast<CPSListBox*>(this), dc, rect);
}

void CPSListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    DrawRow(dc, rect, n);
}

void CPSListBox::DrawRow(wxDC& dc, const wxRect& rect, size_t row) const
{
    if (row >= m_rows.size())
        return;
    wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    if (IsSelected(row))
        text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    else if (!IsEnabled())
        text = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    // The changer puts the old text colour back when the function ends.
    wxDCTextColourChanger colour(dc, text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(GetFont());
    // A row whose image the list does not have (-1 and every other index
    // outside it) shows none.
    const int image = m_rows[row].image;
    if (m_pImageList && image >= 0 && image < m_pImageList->GetImageCount())
        m_pImageList->Draw(image, dc, rect.x + 8, rect.y + 8, wxIMAGELIST_DRAW_TRANSPARENT);
    // One line, vertically centred.
    dc.DrawLabel(m_rows[row].text.BeforeFirst('\n'), TextRect(rect), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}
