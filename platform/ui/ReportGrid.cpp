/*
 * Shows numbered records as a table that can be sorted, grouped, selected and edited in place,
 * taking cell texts, numbers and styles from callbacks. Populate sorts the record numbers into
 * m_sorted, BuildRows turns them into m_rows, a mix of group and record rows, and the body paints
 * from there. m_columns holds the columns in display order for both header and body; events of
 * these two child windows come back to the grid, which changes its state and refreshes them. A new
 * record count, sort column or grouping reaches the rows with the next Populate.
 */
#include "platform/ui/ReportGrid.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <sstream>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/headerctrl.h>
#include <wx/imaglist.h>
#include <wx/scrolwin.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace ostrel::ui {

namespace {

constexpr int kCellPadding = 4;
// Serves both as the indent of a group caption and as the width of the zone where a click toggles
// the group, so the two stay in step.
constexpr int kGlyphWidth = 18;
// First line of a saved layout. LoadLayout refuses bytes that start with anything else, so
// changing this text makes layouts saved earlier unreadable.
constexpr char kLayoutMagic[] = "ostrel-report-layout 1";
// Ends each part of a group key, so that the texts "ab" and "c" do not give the same key as "a"
// and "bc".
constexpr wxChar kKeySeparator = wxChar(0x1F);

enum BodyAction { kLeftDown, kRightClick, kDoubleClick };

// Any value other than centre or right, also an unknown one, aligns left.
wxAlignment TextAlignment(int alignment)
{
    switch (alignment) {
    case kAlignCenter: return wxALIGN_CENTER;
    case kAlignRight: return wxALIGN_RIGHT;
    default: return wxALIGN_LEFT;
    }
}

} // namespace

// ---- The header: one wx column per grid column, in the grid's order ----

class CReportHeader : public wxHeaderCtrl {
public:
    // The events carry a column index, which the grid reads as a position in its own m_columns.
    // That works because SetColumns hands wx the columns in the grid's order, hidden ones
    // included, and resets the display order.
    CReportHeader(CReportGrid* grid) : wxHeaderCtrl(grid, wxID_ANY), m_grid(grid)
    {
        Bind(wxEVT_HEADER_CLICK, [this](wxHeaderCtrlEvent& e) { m_grid->OnHeaderClick(e.GetColumn()); });
        Bind(wxEVT_HEADER_RIGHT_CLICK, [this](wxHeaderCtrlEvent& e) {
            // Takes the pointer's position on the screen and converts it, because the grid's
            // callbacks expect points in the grid's client coordinates.
            const wxPoint point = m_grid->ScreenToClient(wxGetMousePosition());
            m_grid->OnHeaderRightClick(e.GetColumn(), point);
        });
        // Handling the resizing event as well as its end makes the body's columns follow the drag
        // while it is going on.
        Bind(wxEVT_HEADER_RESIZING, [this](wxHeaderCtrlEvent& e) { m_grid->OnHeaderResize(e.GetColumn(), e.GetWidth()); });
        Bind(wxEVT_HEADER_END_RESIZE, [this](wxHeaderCtrlEvent& e) { m_grid->OnHeaderResize(e.GetColumn(), e.GetWidth()); });
        // BestFit wants a column's item number, not its position, so the index is checked and
        // translated first.
        Bind(wxEVT_HEADER_SEPARATOR_DCLICK, [this](wxHeaderCtrlEvent& e) {
            if (e.GetColumn() >= 0 && static_cast<size_t>(e.GetColumn()) < m_grid->m_columns.size())
                m_grid->BestFit(m_grid->m_columns[static_cast<size_t>(e.GetColumn())].item);
        });
        Bind(wxEVT_HEADER_END_REORDER, [this](wxHeaderCtrlEvent& e) {
            // The header moves the column itself; the grid takes its order after.
            e.Allow();
            // Copied out of the event, which no longer exists when the posted call runs.
            const int index = e.GetColumn();
            const unsigned position = e.GetNewOrder();
            CallAfter([this, index, position] { m_grid->OnHeaderReorder(index, position); });
        });
    }

    void SetColumns(std::vector<wxHeaderColumnSimple> columns)
    {
        // GetColumn reads this vector, so it must be filled before the new count lets the base
        // class ask for those indices.
        m_columns = std::move(columns);
        SetColumnCount(static_cast<unsigned>(m_columns.size()));
        wxArrayInt order;
        // The columns arrive in display order already. An order left over from an earlier drag
        // would shuffle them a second time, so it is reset to 0, 1, 2 and so on.
        for (size_t i = 0; i < m_columns.size(); ++i)
            order.push_back(static_cast<int>(i));
        SetColumnsOrder(order);
        Refresh();
    }
    void UpdateWidth(unsigned index, int width)
    {
        if (index < m_columns.size()) {
            m_columns[index].SetWidth(width);
            UpdateColumn(index);
        }
    }

protected:
    // There is no range check: the index must be below the count given to SetColumnCount, which
    // SetColumns keeps equal to the vector's size.
    const wxHeaderColumn& GetColumn(unsigned int idx) const override { return m_columns[idx]; }

private:
    CReportGrid* m_grid;
    std::vector<wxHeaderColumnSimple> m_columns;
};

// ---- The body: draws only the rows on screen ----

class CReportBody : public wxScrolled<wxWindow> {
public:
    explicit CReportBody(CReportGrid* grid)
        : wxScrolled<wxWindow>(grid, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxWANTS_CHARS | wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE),
          m_grid(grid)
    {
        // The buffered paint DC in OnPaint needs this style. The system then erases nothing, so
        // OnPaint has to fill the whole background itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
        Bind(wxEVT_PAINT, &CReportBody::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { Mouse(e, kLeftDown); });
        Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { Mouse(e, kRightClick); });
        Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) { Mouse(e, kDoubleClick); });
        // Navigation keys are not skipped, so they move the focus row and do not scroll the window
        // as well. Other keys go on to the default handling.
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            const int key = e.GetKeyCode();
            switch (key) {
            case WXK_UP: case WXK_DOWN: case WXK_PAGEUP: case WXK_PAGEDOWN: case WXK_HOME: case WXK_END:
            case WXK_LEFT: case WXK_RIGHT:
                m_grid->OnBodyKey(key, e.ControlDown(), e.ShiftDown());
                return;
            default:
                if (e.ControlDown() && (key == 'A' || key == 'a')) {
                    m_grid->OnBodyKey('A', true, false);
                    return;
                }
                e.Skip();
            }
        });
    }

    // The header follows the body's horizontal scrolling.
    void ScrollWindow(int dx, int dy, const wxRect* rect) override
    {
        // Only the horizontal part is passed on; vertical scrolling must leave the header where it
        // is.
        wxScrolled<wxWindow>::ScrollWindow(dx, dy, rect);
        if (dx != 0)
            m_grid->m_header->ScrollWindow(dx, 0);
    }

    // The row under a point of the body's window.
    long RowAt(const wxPoint& point) const
    {
        // Adds the scroll offset before dividing: with rows 24 high, y = 50 lies in row 2. A point
        // below the last row gives -1.
        const wxPoint logical = CalcUnscrolledPosition(point);
        // Tested before the division, because -5 / 24 truncates to 0 and would pass for the first
        // row.
        if (logical.y < 0)
            return -1;
        const long row = logical.y / m_grid->m_rowHeight;
        return row < m_grid->GetRowCount() ? row : -1;
    }

private:
    void Mouse(wxMouseEvent& e, int action)
    {
        // The mouse events are not skipped, so the body has to take the keyboard focus itself for
        // the arrow keys to work after a click.
        SetFocus();
        const long row = RowAt(e.GetPosition());
        const wxPoint point = m_grid->ScreenToClient(ClientToScreen(e.GetPosition()));
        const wxPoint logical = CalcUnscrolledPosition(e.GetPosition());
        // The glyph zone is tested in content coordinates, so it scrolls away with the left edge.
        // A press there toggles the group and changes no selection; a press elsewhere on the group
        // row goes to the grid as usual.
        if (action == kLeftDown && row >= 0 && m_grid->IsGroupRow(row) && logical.x < kGlyphWidth) {
            m_grid->ToggleGroup(row);
            return;
        }
        m_grid->OnBodyMouse(row, point, action, e.ControlDown(), e.ShiftDown());
    }

    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        // From here on the drawing coordinates are those of the whole scrolled content, so a row
        // starts at row * h wherever the view stands.
        DoPrepareDC(dc);
        dc.SetFont(GetFont());

        const int h = m_grid->m_rowHeight;
        const wxPoint start = CalcUnscrolledPosition(wxPoint(0, 0));
        const wxSize client = GetClientSize();
        int totalWidth = 0;
        for (const ReportColumn& column : m_grid->m_columns)
            totalWidth += column.visible ? column.width : 0;
        // Bars and lines reach at least the right edge of the window: columns 300 wide in an
        // unscrolled client area of 500 give 500.
        const int width = std::max(totalWidth, start.x + client.x);

        // The range excludes last; the added one takes in a row that is cut off at the bottom.
        // With rows 20 high, a start of 40 and a client height of 110, first is 2 and last is 150
        // / 20 + 1 = 8, so rows 2 to 7 are drawn.
        const long first = std::max(0L, static_cast<long>(start.y / h));
        const long last = std::min(m_grid->GetRowCount(), static_cast<long>((start.y + client.y) / h) + 1);
        const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
        const wxColour selectedBack = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        const wxColour selectedText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
        const wxColour groupBack = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        const wxColour line = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
        const bool focused = HasFocus();

        for (long row = first; row < last; ++row) {
            const int y = static_cast<int>(row) * h;
            const CReportGrid::Row& r = m_grid->m_rows[static_cast<size_t>(row)];
            if (r.group) {
                // For a group row the index points into m_groups; for the others it is the record
                // number given to the callbacks.
                const CReportGrid::Group& group = m_grid->m_groups[r.index];
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(groupBack));
                dc.DrawRectangle(0, y, width, h);
                // The collapse glyph: a small box with a minus (expanded) or a plus.
                const wxRect box(4, y + (h - 9) / 2, 9, 9);
                dc.SetPen(wxPen(text));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(box);
                dc.DrawLine(box.x + 2, box.y + 4, box.x + 7, box.y + 4);
                // The vertical stroke turns the minus into a plus.
                if (m_grid->m_collapsed.count(group.key))
                    dc.DrawLine(box.x + 4, box.y + 2, box.x + 4, box.y + 7);
                wxFont bold = GetFont();
                bold.MakeBold();
                dc.SetFont(bold);
                dc.SetTextForeground(text);
                dc.DrawLabel(group.caption, wxRect(kGlyphWidth, y, width - kGlyphWidth, h),
                             wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
                // The record rows that follow draw with this font, so bold must not stay set.
                dc.SetFont(GetFont());
                // The brush is still transparent from the glyph, so this draws an outline and does
                // not cover the caption.
                if (row == m_grid->m_focusRow && focused) {
                    dc.SetPen(wxPen(text, 1, wxPENSTYLE_DOT));
                    dc.DrawRectangle(0, y, width, h);
                }
                continue;
            }
            const bool selected = m_grid->m_selected[static_cast<size_t>(row)] != 0;
            if (selected) {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(selectedBack));
                dc.DrawRectangle(0, y, width, h);
            }
            // Advances past columns outside the view too, since their widths place the later ones.
            // Hidden columns take no room.
            int x = 0;
            for (const ReportColumn& column : m_grid->m_columns) {
                if (!column.visible)
                    continue;
                // Columns scrolled out of view are passed over before the style and text callbacks
                // are asked, which keeps painting cheap with many columns.
                if (x + column.width >= start.x && x <= start.x + client.x) {
                    ReportCellStyle style;
                    if (m_grid->m_cellStyle)
                        m_grid->m_cellStyle(r.index, column.item, style);
                    // Selection wins over the cell's own colours, for the background here and for
                    // the text below.
                    if (!selected && style.background.IsOk()) {
                        dc.SetPen(*wxTRANSPARENT_PEN);
                        dc.SetBrush(wxBrush(style.background));
                        dc.DrawRectangle(x, y, column.width, h - 1);
                    }
                    dc.SetTextForeground(selected ? selectedText : style.text.IsOk() ? style.text : text);
                    wxRect cell(x + kCellPadding, y, std::max(0, column.width - 2 * kCellPadding), h);
                    if (style.icon >= 0 && m_grid->m_images && style.icon < m_grid->m_images->GetImageCount()) {
                        int iconWidth = 0, iconHeight = 0;
                        m_grid->m_images->GetSize(style.icon, iconWidth, iconHeight);
                        // Keeps a large icon inside its cell. The clip ends with this block,
                        // before the text sets one of its own on the narrowed cell.
                        wxDCClipper clip(dc, cell);
                        m_grid->m_images->Draw(style.icon, dc, cell.x, y + (h - iconHeight) / 2,
                                               wxIMAGELIST_DRAW_TRANSPARENT);
                        cell.x += iconWidth + 2;
                        cell.width = std::max(0, cell.width - iconWidth - 2);
                    }
                    // The focus row shows the drop button of its choice cells.
                    if (row == m_grid->m_focusRow && m_grid->EditorOf(r.index, column.item).kind == kEditChoice) {
                        // The button is at most 12 pixels and leaves 3 above and below in low
                        // rows: h = 24 gives 12, h = 16 would give 10. The text then gets the room
                        // left beside it.
                        const int glyph = std::min(h - 6, 12);
                        const wxRect button(x + column.width - glyph - 3, y + (h - glyph) / 2, glyph, glyph);
                        wxRendererNative::Get().DrawComboBoxDropButton(this, dc, button);
                        cell.width = std::max(0, cell.width - glyph - 2);
                    }
                    wxString value = m_grid->CellTextOf(r.index, column.item);
                    int alignment = TextAlignment(column.alignment);
                    // A text wider than its cell ends in an ellipsis from the left edge.
                    if (dc.GetTextExtent(value).x > cell.width) {
                        value = wxControl::Ellipsize(value, dc, wxELLIPSIZE_END, cell.width);
                        alignment = wxALIGN_LEFT;
                    }
                    wxDCClipper clip(dc, cell);
                    dc.DrawLabel(value, cell, alignment | wxALIGN_CENTER_VERTICAL);
                }
                x += column.width;
            }
            // Drawn after the cells, whose backgrounds would otherwise cover it, and before the
            // focus outline.
            dc.SetPen(wxPen(line));
            dc.DrawLine(0, y + h - 1, width, y + h - 1);
            if (row == m_grid->m_focusRow && focused) {
                dc.SetPen(wxPen(selected ? selectedText : text, 1, wxPENSTYLE_DOT));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(0, y, width, h);
            }
        }
    }

    CReportGrid* m_grid;
};

// ---- The grid ----

CReportGrid::CReportGrid(wxWindow* parent, wxWindowID id) : wxPanel(parent, id)
{
    m_sizer = new wxBoxSizer(wxVERTICAL);
    m_groupBox = new wxPanel(this, wxID_ANY);
    m_groupBox->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    m_header = new CReportHeader(this);
    m_body = new CReportBody(this);
    // Fixed here from the font: a character height of 16 gives rows of 24 pixels, and 9 gives the
    // minimum of 18. Painting, hit testing and scrolling all share this one height.
    m_rowHeight = std::max(18, GetCharHeight() + 8);
    // One vertical scroll unit is one row. GetTopRow and SetTopRow rely on it, using scroll
    // positions as row numbers without converting.
    m_body->SetScrollRate(10, m_rowHeight);
    m_sizer->Add(m_groupBox, 0, wxEXPAND);
    m_sizer->Add(m_header, 0, wxEXPAND);
    m_sizer->Add(m_body, 1, wxEXPAND);
    SetSizer(m_sizer);
    m_sizer->Show(m_groupBox, false);
    // Must come after SetSizer, since it ends by laying out the grid.
    RebuildGroupBox();
}

CReportGrid::~CReportGrid() = default;

wxHeaderCtrl* CReportGrid::GetHeader() const
{
    return m_header;
}

wxWindow* CReportGrid::GetBody() const
{
    return m_body;
}

// Only stores the callbacks. Without a number callback, numeric columns sort and group by their
// texts.
void CReportGrid::SetCellSource(CellText text, CellNumber number)
{
    m_cellText = std::move(text);
    m_cellNumber = std::move(number);
}

wxString CReportGrid::CellTextOf(size_t record, int item) const
{
    return m_cellText ? m_cellText(record, item) : wxString();
}

// Finds the position of a column by its item number, or gives -1. The position holds only until
// columns are added, removed or moved.
int CReportGrid::ColumnIndex(int item) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].item == item)
            return static_cast<int>(i);
    return -1;
}

// The pointer leads into m_columns, so it must not be kept across a call that changes that vector.
const ReportColumn* CReportGrid::FindColumn(int item) const
{
    const int index = ColumnIndex(item);
    return index < 0 ? nullptr : &m_columns[static_cast<size_t>(index)];
}

// Counts visible columns only: the position goes down just when the column is visible. With A, a
// hidden B and C, position 1 gives C.
int CReportGrid::GetVisibleItemAt(size_t position) const
{
    for (const ReportColumn& column : m_columns)
        if (column.visible && position-- == 0)
            return column.item;
    return -1;
}

void CReportGrid::AddColumn(const ReportColumn& column)
{
    // The minimum applies when a column is added; SetColumnWidth and a saved layout may go below
    // it. At normal scale, a caption 60 wide turns a width of 50 into 60 + 28 = 88.
    m_columns.push_back(column);
    // Never narrower than its caption (with the sort arrow) in the font in use.
    m_columns.back().width = std::max(column.width, m_header->GetTextExtent(column.caption).GetWidth() + FromDIP(28));
    RebuildHeader();
}

// Both ends of the range are included. Sorting and grouping by a removed column end as well, so
// that neither names a column that is gone.
void CReportGrid::RemoveColumns(int firstItem, int lastItem)
{
    std::erase_if(m_columns, [&](const ReportColumn& c) { return c.item >= firstItem && c.item <= lastItem; });
    std::erase_if(m_groupItems, [&](int item) { return item >= firstItem && item <= lastItem; });
    if (m_sortItem >= firstItem && m_sortItem <= lastItem)
        m_sortItem = -1;
    RebuildHeader();
    RebuildGroupBox();
}

// A hidden column keeps its place, and sorting or grouping by it goes on.
void CReportGrid::SetColumnVisible(int item, bool visible)
{
    const int index = ColumnIndex(item);
    if (index < 0)
        return;
    m_columns[static_cast<size_t>(index)].visible = visible;
    RebuildHeader();
}

void CReportGrid::SetColumnWidth(int item, int width)
{
    const int index = ColumnIndex(item);
    if (index < 0)
        return;
    m_columns[static_cast<size_t>(index)].width = std::max(0, width);
    // Updates this one header column instead of rebuilding them all, as this also runs repeatedly
    // while the user drags a separator.
    m_header->UpdateWidth(static_cast<unsigned>(index), m_columns[static_cast<size_t>(index)].width);
    UpdateBodyExtent();
}

void CReportGrid::SetColumnAlignment(int item, int alignment)
{
    const int index = ColumnIndex(item);
    if (index < 0)
        return;
    m_columns[static_cast<size_t>(index)].alignment = alignment;
    RebuildHeader();
}

void CReportGrid::MoveColumn(int item, size_t position)
{
    // Takes over the header's order first; the index is looked up afterwards because that step can
    // move the column.
    SyncOrderFromHeader();
    const int index = ColumnIndex(item);
    if (index < 0)
        return;
    ReportColumn column = m_columns[static_cast<size_t>(index)];
    m_columns.erase(m_columns.begin() + index);
    // The position counts hidden columns and applies to the list without the moved column: A moved
    // to 2 in A, B, C, D gives B, C, A, D. One past the end appends.
    m_columns.insert(m_columns.begin() + static_cast<std::ptrdiff_t>(std::min(position, m_columns.size())), column);
    RebuildHeader();
}

void CReportGrid::BestFit(int item)
{
    const int index = ColumnIndex(item);
    if (index < 0)
        return;
    // Measures each record row, also those off screen, so the time grows with the table. Records
    // of collapsed groups have no row and do not count.
    wxClientDC dc(m_body);
    dc.SetFont(m_body->GetFont());
    int widest = dc.GetTextExtent(m_columns[static_cast<size_t>(index)].caption).x + 2 * kCellPadding + 16;
    for (const Row& row : m_rows)
        if (!row.group)
            widest = std::max(widest, dc.GetTextExtent(CellTextOf(row.index, item)).x + 2 * kCellPadding + 2);
    SetColumnWidth(item, widest);
}

// Derives the header anew from m_columns and the sort state. Hidden columns are passed along
// marked as hidden and not left out, as otherwise the header's indices would no longer match
// m_columns.
void CReportGrid::RebuildHeader()
{
    std::vector<wxHeaderColumnSimple> columns;
    columns.reserve(m_columns.size());
    for (const ReportColumn& column : m_columns) {
        wxHeaderColumnSimple header(column.caption, column.width, TextAlignment(column.alignment),
                                    wxCOL_RESIZABLE | wxCOL_REORDERABLE | (column.sortable ? wxCOL_SORTABLE : 0));
        header.SetHidden(!column.visible);
        if (column.item == m_sortItem) {
            header.SetSortOrder(m_sortAscending);
        }
        columns.push_back(header);
    }
    m_header->SetColumns(std::move(columns));
    UpdateBodyExtent();
}

// Gives the scroll bars their range, so it must follow each change of the rows, the widths or the
// visibility.
void CReportGrid::UpdateBodyExtent()
{
    int width = 0;
    for (const ReportColumn& column : m_columns)
        width += column.visible ? column.width : 0;
    m_body->SetVirtualSize(width, static_cast<int>(m_rows.size()) * m_rowHeight);
    m_body->Refresh();
}

// Replaces all buttons, which is why a button's own handler may not call it directly but posts the
// call. The final Layout of the grid makes room for a box whose height has changed.
void CReportGrid::RebuildGroupBox()
{
    m_groupBox->DestroyChildren();
    wxSizer* sizer = m_groupBox->GetSizer();
    sizer->Clear();
    if (m_groupItems.empty()) {
        sizer->Add(new wxStaticText(m_groupBox, wxID_ANY, "Grouped columns show here."), 0,
                   wxALIGN_CENTER_VERTICAL | wxALL, 8);
    } else {
        for (int item : m_groupItems) {
            const ReportColumn* column = FindColumn(item);
            auto* button = new wxButton(m_groupBox, wxID_ANY, column ? column->caption : wxString(), wxDefaultPosition,
                                        wxDefaultSize, wxBU_EXACTFIT);
            button->SetToolTip("Click to stop grouping by this column");
            button->Bind(wxEVT_BUTTON, [this, item](wxCommandEvent&) {
                // Called from the button's own handler: destroy it afterwards.
                CallAfter([this, item] {
                    RemoveGroupItem(item);
                    Populate();
                });
            });
            sizer->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        }
    }
    m_groupBox->Layout();
    Layout();
}

void CReportGrid::SetRecordCount(size_t count)
{
    // The editor goes first, as it belongs to a record of the old set.
    EndEdit(false);
    m_recordCount = count;
    // Everything that holds record or row numbers is emptied with the count, so no stale number
    // reaches the callbacks. The body stays empty until Populate builds rows again.
    m_rows.clear();
    m_groups.clear();
    m_sorted.clear();
    m_selected.clear();
    m_anchorRow = m_focusRow = -1;
    UpdateBodyExtent();
}

// Changes the sort state and the header's arrow; the rows keep their order until Populate. An
// unknown or unsortable column leaves the present sorting in place.
void CReportGrid::SetSortOrder(int item, bool ascending)
{
    const ReportColumn* column = FindColumn(item);
    if (!column || !column->sortable)
        return;
    m_sortItem = item;
    m_sortAscending = ascending;
    RebuildHeader();
}

// The next Populate then lists the records in their own order, from 0 up.
void CReportGrid::ClearSortOrder()
{
    m_sortItem = -1;
    RebuildHeader();
}

void CReportGrid::AddGroupItem(int item)
{
    // A column can group only once. A new one goes last and so divides the groups of those before
    // it.
    if (!FindColumn(item) || std::find(m_groupItems.begin(), m_groupItems.end(), item) != m_groupItems.end())
        return;
    m_groupItems.push_back(item);
    RebuildGroupBox();
}

void CReportGrid::RemoveGroupItem(int item)
{
    std::erase(m_groupItems, item);
    RebuildGroupBox();
}

void CReportGrid::ShowGroupBox(bool show)
{
    m_groupBoxShown = show;
    m_sizer->Show(m_groupBox, show);
    Layout();
}

void CReportGrid::Populate()
{
    EndEdit(false);
    // Read before the rows are rebuilt, so that the view returns to the same row number
    // afterwards.
    const long top = GetTopRow();
    std::vector<size_t> records(m_recordCount);
    // Sorting permutes these record numbers; the records themselves stay with the caller.
    std::iota(records.begin(), records.end(), size_t{0});

    const ReportColumn* sortColumn = FindColumn(m_sortItem);
    if (sortColumn && sortColumn->sortable && m_recordCount > 1) {
        const bool ascending = m_sortAscending;
        if (sortColumn->numeric && m_cellNumber) {
            // The keys are fetched once per record, so that the callback does not run again in
            // each comparison.
            std::vector<double> keys(m_recordCount);
            for (size_t i = 0; i < m_recordCount; ++i)
                keys[i] = m_cellNumber(i, m_sortItem);
            // Descending swaps the comparison and does not reverse the result, so equal keys keep
            // their record order both ways: 5, 3, 5 gives records 1, 0, 2 ascending and 0, 2, 1
            // descending.
            std::stable_sort(records.begin(), records.end(), [&](size_t a, size_t b) {
                return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
            });
        } else {
            std::vector<wxString> keys(m_recordCount);
            for (size_t i = 0; i < m_recordCount; ++i)
                keys[i] = CellTextOf(i, m_sortItem);
            std::stable_sort(records.begin(), records.end(), [&](size_t a, size_t b) {
                const int order = keys[a].CmpNoCase(keys[b]);
                return ascending ? order < 0 : order > 0;
            });
        }
    }
    m_sorted = std::move(records);
    BuildRows(m_sorted);
    // Without rows this passes -1, which SetTopRow raises to 0.
    SetTopRow(std::min(top, GetRowCount() - 1));
}

// Turns the sorted record numbers into rows, with group rows in between when grouping is on.
// Collapsing and expanding call it with m_sorted again, which avoids a new sort.
void CReportGrid::BuildRows(const std::vector<size_t>& sorted)
{
    m_rows.clear();
    m_groups.clear();
    // The grouping columns group the rows; without them "show in groups"
    // groups by the sorted column.
    std::vector<int> groupItems;
    // Unknown items are dropped here; the caption lookup below uses FindColumn's result without a
    // test and depends on it.
    for (int item : m_groupItems)
        if (FindColumn(item))
            groupItems.push_back(item);
    if (groupItems.empty() && m_showGroups && FindColumn(m_sortItem))
        groupItems.push_back(m_sortItem);
    if (groupItems.empty()) {
        m_rows.reserve(sorted.size());
        for (size_t record : sorted)
            m_rows.push_back({false, record});
    } else {
        // Records keep their sorted order inside their group; groups follow
        // the order of their texts.
        std::map<wxString, std::vector<size_t>> byKey;
        std::map<wxString, wxString> values;
        for (size_t record : sorted) {
            // The key identifies a group and the shown text becomes its caption. Grouping by two
            // columns captioned City and State gives, for instance, "City: Oslo, State: Open".
            wxString key;
            wxString shown;
            for (int item : groupItems) {
                const wxString text = CellTextOf(record, item);
                key += text + kKeySeparator;
                if (!shown.empty())
                    shown += ", ";
                shown += FindColumn(item)->caption + ": " + text;
            }
            // Inserts an empty list only for a new key, so the caption text is stored with the
            // first record of each group.
            auto [it, added] = byKey.try_emplace(key);
            it->second.push_back(record);
            if (added)
                values[key] = shown;
        }
        // Groups of a numeric column follow its numbers, others their texts.
        std::vector<std::pair<const wxString*, std::vector<size_t>*>> ordered;
        // Pointers are sorted instead of the lists. They stay valid because map entries do not
        // move.
        for (auto& [key, members] : byKey)
            ordered.emplace_back(&key, &members);
        const ReportColumn* first = FindColumn(groupItems.front());
        if (first && first->numeric && m_cellNumber) {
            const int item = groupItems.front();
            // The first record's number stands for its whole group. The order is ascending
            // whatever the sort direction, and groups with equal numbers stay in the order of
            // their texts.
            std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
                return m_cellNumber(a.second->front(), item) < m_cellNumber(b.second->front(), item);
            });
        }
        for (auto& [key, members] : ordered) {
            // The group is stored before its row, so the row's index is the new size less one.
            m_groups.push_back({*key, wxString::Format("%s (%zu items)", values[*key], members->size()), members->size()});
            m_rows.push_back({true, m_groups.size() - 1});
            // The state hangs on the key, not on the row, so it survives sorting and a new
            // Populate. The group row itself stays; only its members are left out.
            if (m_collapsed.count(*key))
                continue;
            for (size_t record : *members)
                m_rows.push_back({false, record});
        }
    }
    // m_selected runs parallel to m_rows and must have its size. The old marks go because the same
    // row number may now mean another record.
    m_selected.assign(m_rows.size(), 0);
    m_anchorRow = m_focusRow = -1;
    UpdateBodyExtent();
}

// Enough when only texts or styles changed, since painting asks the callbacks anew. Sorting and
// grouping need Populate.
void CReportGrid::RedrawRows()
{
    m_body->Refresh();
}

bool CReportGrid::IsGroupRow(long row) const
{
    return row >= 0 && row < GetRowCount() && m_rows[static_cast<size_t>(row)].group;
}

// Gives false for a group row or a row out of range, and leaves the record untouched then.
bool CReportGrid::GetRowRecord(long row, size_t& record) const
{
    if (row < 0 || row >= GetRowCount() || m_rows[static_cast<size_t>(row)].group)
        return false;
    record = m_rows[static_cast<size_t>(row)].index;
    return true;
}

wxString CReportGrid::GetRowText(long row, int item) const
{
    if (row < 0 || row >= GetRowCount())
        return {};
    const Row& r = m_rows[static_cast<size_t>(row)];
    // A group row answers with its caption whatever the item.
    return r.group ? m_groups[r.index].caption : CellTextOf(r.index, item);
}

void CReportGrid::CollapseAllGroups()
{
    // Adds the groups that exist now; one that first appears with a later Populate starts
    // expanded.
    for (const Group& group : m_groups)
        m_collapsed.insert(group.key);
    BuildRows(m_sorted);
}

void CReportGrid::ExpandAllGroups()
{
    m_collapsed.clear();
    BuildRows(m_sorted);
}

void CReportGrid::ToggleGroup(long row)
{
    if (!IsGroupRow(row))
        return;
    const wxString key = m_groups[m_rows[static_cast<size_t>(row)].index].key;
    // Erase returns how many keys it removed: zero means that the group was expanded, so it is now
    // added as collapsed.
    if (!m_collapsed.erase(key))
        m_collapsed.insert(key);
    const long top = GetTopRow();
    BuildRows(m_sorted);
    SetTopRow(top);
    // BuildRows cleared the focus. The toggled row keeps its number, since only rows below it come
    // or go.
    m_focusRow = row;
}

// Marks or unmarks one record row, leaving focus and anchor alone. Unlike SetFocusRow, it does not
// call the selection callback.
void CReportGrid::SelectRow(long row, bool select)
{
    if (row < 0 || row >= GetRowCount() || m_rows[static_cast<size_t>(row)].group)
        return;
    m_selected[static_cast<size_t>(row)] = select ? 1 : 0;
    m_body->Refresh();
}

void CReportGrid::SelectAll()
{
    // Group rows stay unmarked here as elsewhere, so that only records are selected.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_selected[i] = m_rows[i].group ? 0 : 1;
    m_body->Refresh();
}

void CReportGrid::ClearSelection()
{
    std::fill(m_selected.begin(), m_selected.end(), 0);
    m_body->Refresh();
}

bool CReportGrid::IsRowSelected(long row) const
{
    return row >= 0 && row < GetRowCount() && m_selected[static_cast<size_t>(row)] != 0;
}

// Lists the records in display order, not by number. Those inside collapsed groups have no row and
// are missing.
std::vector<size_t> CReportGrid::GetSelectedRecords() const
{
    std::vector<size_t> records;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_selected[i] && !m_rows[i].group)
            records.push_back(m_rows[i].index);
    return records;
}

long CReportGrid::GetTopRow() const
{
    int x = 0;
    int y = 0;
    m_body->GetViewStart(&x, &y);
    return y;
}

void CReportGrid::SetTopRow(long row)
{
    // The -1 leaves the horizontal position as it is.
    m_body->Scroll(-1, static_cast<int>(std::max(0L, row)));
    m_body->Refresh();
}

// Takes a point in the grid's client coordinates; one over the header, the group box or a scroll
// bar gives -1.
long CReportGrid::HitTestRow(const wxPoint& point) const
{
    const wxPoint inBody = m_body->ScreenToClient(ClientToScreen(point));
    if (!wxRect(m_body->GetClientSize()).Contains(inBody))
        return -1;
    return m_body->RowAt(inBody);
}

void CReportGrid::SetFocusRow(long row, bool extend, bool control)
{
    if (row < 0 || row >= GetRowCount())
        return;
    m_focusRow = row;
    // Extending selects from the anchor to the row and leaves the anchor in place: with the anchor
    // at 2, extending to 5 marks 2 to 5, and then to 1 marks 1 and 2. With control, earlier marks
    // stay. Without an anchor, the call acts as if not extending.
    if (extend && m_anchorRow >= 0) {
        if (!control)
            std::fill(m_selected.begin(), m_selected.end(), 0);
        for (long r = std::min(m_anchorRow, row); r <= std::max(m_anchorRow, row); ++r)
            m_selected[static_cast<size_t>(r)] = m_rows[static_cast<size_t>(r)].group ? 0 : 1;
    } else if (control) {
        // Flips the mark of this row alone. A group row takes focus and anchor but no mark.
        if (!m_rows[static_cast<size_t>(row)].group)
            m_selected[static_cast<size_t>(row)] ^= 1;
        m_anchorRow = row;
    } else {
        std::fill(m_selected.begin(), m_selected.end(), 0);
        if (!m_rows[static_cast<size_t>(row)].group)
            m_selected[static_cast<size_t>(row)] = 1;
        m_anchorRow = row;
    }
    // Keep the focus row on screen.
    const long top = GetTopRow();
    // Whole rows that fit, at least one. With 5 to a page and 10 on top, focus on row 16 scrolls
    // to 16 - 5 + 1 = 12, which makes it the last full row.
    const long perPage = std::max(1, m_body->GetClientSize().y / m_rowHeight);
    if (row < top)
        SetTopRow(row);
    else if (row >= top + perPage)
        SetTopRow(row - perPage + 1);
    m_body->Refresh();
    // Called for each accepted row, even when the marks come out the same.
    if (m_onSelectionChanged)
        m_onSelectionChanged();
}

void CReportGrid::OnBodyMouse(long row, const wxPoint& point, int action, bool control, bool shift)
{
    // A click elsewhere closes an open editor: typed text is kept, an open choice dropped.
    if (m_editor)
        EndEdit(dynamic_cast<wxTextCtrl*>(m_editor) != nullptr);
    switch (action) {
    case kLeftDown: {
        if (row < 0)
            break;
        // A click on a cell of the row that has the focus already opens the cell's editor.
        const bool again = row == m_focusRow && IsRowSelected(row) && !control && !shift;
        // The test above has to come first, because this call makes the clicked row the focus row
        // and selects it.
        SetFocusRow(row, shift, control);
        if (again) {
            const int item = HitTestItem(point);
            // Posted, so that the editor opens after the mouse event is finished. BeginEdit checks
            // the row again, as the rows may have changed by then.
            CallAfter([this, row, item] { BeginEdit(row, item); });
        }
        break;
    }
    case kRightClick:
        if (row < 0)
            return;
        // A right click on a row outside the selection selects that row alone.
        if (!IsRowSelected(row) && !IsGroupRow(row))
            SetFocusRow(row, false, false);
        if (m_onRowRightClick)
            m_onRowRightClick(row, point);
        break;
    case kDoubleClick:
        if (row < 0)
            return;
        if (IsGroupRow(row)) {
            ToggleGroup(row);
            return;
        }
        if (m_onRowDoubleClick)
            m_onRowDoubleClick(row, point);
        break;
    default: break;
    }
}

void CReportGrid::OnBodyKey(int key, bool control, bool shift)
{
    if (key == 'A' && control) {
        SelectAll();
        if (m_onSelectionChanged)
            m_onSelectionChanged();
        return;
    }
    if (m_rows.empty())
        return;
    const long last = GetRowCount() - 1;
    // Without a focus row the keys start from the first row; Down then goes to row 0 and not past
    // it.
    const long current = m_focusRow < 0 ? 0 : m_focusRow;
    // One row less than fits, so that a row of the old page stays visible: a height of 110 with
    // rows of 20 moves by 5 - 1 = 4.
    const long page = std::max(1, m_body->GetClientSize().y / m_rowHeight - 1);
    long target = current;
    switch (key) {
    case WXK_UP: target = current - 1; break;
    case WXK_DOWN: target = m_focusRow < 0 ? 0 : current + 1; break;
    case WXK_PAGEUP: target = current - page; break;
    case WXK_PAGEDOWN: target = current + page; break;
    case WXK_HOME: target = 0; break;
    case WXK_END: target = last; break;
    case WXK_LEFT:
    case WXK_RIGHT:
        if (IsGroupRow(current)) {
            const bool collapsed = m_collapsed.count(m_groups[m_rows[static_cast<size_t>(current)].index].key) != 0;
            // Right acts on a collapsed group and Left on an expanded one; the other two cases do
            // nothing.
            if (collapsed == (key == WXK_RIGHT))
                ToggleGroup(current);
        }
        return;
    default: return;
    }
    // Moves past either end stop at the first or last row. Shift takes precedence, so Ctrl+Shift
    // extends the range without keeping other marks.
    SetFocusRow(std::clamp(target, 0L, last), shift, control && !shift);
}

void CReportGrid::OnHeaderClick(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_columns.size())
        return;
    const ReportColumn& column = m_columns[static_cast<size_t>(index)];
    if (!column.sortable)
        return;
    // A second click on the sorted column reverses it; another column starts ascending.
    SetSortOrder(column.item, column.item == m_sortItem ? !m_sortAscending : true);
    Populate();
}

void CReportGrid::OnHeaderRightClick(int index, const wxPoint& point)
{
    if (index < 0 || static_cast<size_t>(index) >= m_columns.size())
        return;
    if (m_onHeaderRightClick)
        m_onHeaderRightClick(m_columns[static_cast<size_t>(index)].item, point);
}

void CReportGrid::OnHeaderResize(int index, int width)
{
    if (index < 0 || static_cast<size_t>(index) >= m_columns.size())
        return;
    SetColumnWidth(m_columns[static_cast<size_t>(index)].item, width);
}

void CReportGrid::SyncOrderFromHeader()
{
    // Each entry is the index of the column shown at that place: 2, 0, 1 turns A, B, C into C, A,
    // B. RebuildHeader then resets the order to 0, 1, 2, after which another call changes nothing.
    const wxArrayInt order = m_header->GetColumnsOrder();
    // The counts must agree, as the indices below are used without a check.
    if (order.size() != m_columns.size())
        return;
    std::vector<ReportColumn> reordered;
    reordered.reserve(m_columns.size());
    for (int index : order)
        reordered.push_back(m_columns[static_cast<size_t>(index)]);
    m_columns = std::move(reordered);
}

void CReportGrid::OnHeaderReorder(int, unsigned)
{
    SyncOrderFromHeader();
    RebuildHeader();
}

int CReportGrid::HitTestItem(const wxPoint& point) const
{
    const wxPoint inBody = m_body->ScreenToClient(ClientToScreen(point));
    const int x = m_body->CalcUnscrolledPosition(inBody).x;
    int left = 0;
    for (const ReportColumn& column : m_columns) {
        if (!column.visible)
            continue;
        // The right edge belongs to the next column: with widths 100 and 50, x = 100 is in the
        // second. Past the last column the result is -1.
        if (x >= left && x < left + column.width)
            return column.item;
        left += column.width;
    }
    return -1;
}

// The rectangle is in content coordinates, before scrolling. It is empty for a hidden or unknown
// column, which BeginEdit takes as a refusal.
wxRect CReportGrid::CellRect(long row, int item) const
{
    int left = 0;
    for (const ReportColumn& column : m_columns) {
        if (!column.visible)
            continue;
        if (column.item == item)
            return wxRect(left, static_cast<int>(row) * m_rowHeight, column.width, m_rowHeight);
        left += column.width;
    }
    return wxRect();
}

ReportCellEditor CReportGrid::EditorOf(size_t record, int item) const
{
    return m_cellEditor ? m_cellEditor(record, item) : ReportCellEditor{};
}

void CReportGrid::SetCellEditorSource(CellEditorSource editors, CellEdited edited)
{
    m_cellEditor = std::move(editors);
    m_onCellEdited = std::move(edited);
}

bool CReportGrid::BeginEdit(long row, int item)
{
    // An editor still open is dropped without saving; a caller that wants its value must end it
    // first.
    EndEdit(false);
    size_t record = 0;
    if (!GetRowRecord(row, record))
        return false;
    const ReportCellEditor editor = EditorOf(record, item);
    wxRect cell = CellRect(row, item);
    if (editor.kind == kEditNone || cell.IsEmpty())
        return false;
    // Child windows are placed in the body's visible coordinates, so the scroll offset is taken
    // off.
    cell.SetPosition(m_body->CalcScrolledPosition(cell.GetPosition()));
    const wxString current = CellTextOf(record, item);
    // Keeps the record and not the row, since row numbers change when groups open or close.
    m_editRecord = record;
    m_editItem = item;
    if (editor.kind == kEditChoice) {
        wxArrayString choices;
        for (const wxString& choice : editor.choices)
            choices.Add(choice);
        auto* choice = new wxChoice(m_body, wxID_ANY, cell.GetPosition(), cell.GetSize(), choices);
        // A current text that is not among the choices leaves nothing selected.
        choice->SetStringSelection(current);
        // Closed by a choice, or dropped by the next click in the grid (its
        // list may take the focus while it is open).
        choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { CallAfter([this] { EndEdit(true); }); });
        m_editor = choice;
    } else {
        auto* text = new wxTextCtrl(m_body, wxID_ANY, current, cell.GetPosition(), cell.GetSize(),
                                    wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
        // Posted, because EndEdit destroys the very control whose handler is running.
        text->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { CallAfter([this] { EndEdit(true); }); });
        text->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE)
                CallAfter([this] { EndEdit(false); });
            else
                event.Skip();
        });
        // Leaving the field accepts its text. After Enter or Escape this may post a second
        // EndEdit, which does nothing once the first has cleared m_editor.
        text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            CallAfter([this] { EndEdit(true); });
            event.Skip();
        });
        text->SelectAll();
        m_editor = text;
    }
    m_editor->SetFocus();
    return true;
}

void CReportGrid::EndEdit(bool accept)
{
    wxWindow* editor = m_editor;
    if (!editor)
        return;
    // Cleared before the control is hidden, because losing the focus can ask for EndEdit again,
    // and that call must find nothing to end.
    m_editor = nullptr;
    wxString value;
    int position = -1;
    if (auto* choice = dynamic_cast<wxChoice*>(editor)) {
        position = choice->GetSelection();
        value = position >= 0 ? choice->GetString(static_cast<unsigned>(position)) : wxString();
        // Without a selected choice there is no value to report, so the edit counts as dropped.
        accept = accept && position >= 0;
    } else if (auto* text = dynamic_cast<wxTextCtrl*>(editor)) {
        value = text->GetValue();
    }
    editor->Hide();
    editor->Destroy();
    m_body->SetFocus();
    // The callback runs last, with the editor already detached, so it may repopulate the grid or
    // begin another edit. For a text field the position is -1.
    if (accept && m_onCellEdited && m_editRecord < m_recordCount)
        m_onCellEdited(m_editRecord, m_editItem, value, position);
    m_body->Refresh();
}

// Writes the layout as text lines that LoadLayout reads back, with the columns in display order.
// "column 3 120 1 0" is item 3, 120 wide, visible, with alignment 0. Collapsed groups are not
// saved.
std::vector<unsigned char> CReportGrid::SaveLayout()
{
    SyncOrderFromHeader();
    std::ostringstream out;
    out << kLayoutMagic << '\n';
    for (const ReportColumn& column : m_columns)
        out << "column " << column.item << ' ' << column.width << ' ' << (column.visible ? 1 : 0) << ' '
            << column.alignment << '\n';
    out << "sort " << m_sortItem << ' ' << (m_sortAscending ? 1 : 0) << '\n';
    for (int item : m_groupItems)
        out << "group " << item << '\n';
    out << "showgroups " << (m_showGroups ? 1 : 0) << '\n';
    out << "groupbox " << (m_groupBoxShown ? 1 : 0) << '\n';
    const std::string text = out.str();
    return std::vector<unsigned char>(text.begin(), text.end());
}

bool CReportGrid::LoadLayout(const std::vector<unsigned char>& bytes)
{
    struct Saved {
        int item, width, visible, alignment;
    };
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    if (!std::getline(in, line) || line != kLayoutMagic)
        return false;
    // Everything is parsed into locals first, so a refused layout leaves the grid as it was.
    std::vector<Saved> columns;
    std::vector<int> groups;
    int sortItem = -1, sortAscending = 1, showGroups = 0, groupBox = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        bool ok = true;
        if (word == "column") {
            Saved s{};
            // A missing number, a width outside 0 to 10000 or an unknown alignment refuses the
            // whole layout, not just this column.
            ok = static_cast<bool>(fields >> s.item >> s.width >> s.visible >> s.alignment) && s.width >= 0 &&
                 s.width <= 10000 && s.alignment >= kAlignLeft && s.alignment <= kAlignRight;
            columns.push_back(s);
        } else if (word == "sort") {
            ok = static_cast<bool>(fields >> sortItem >> sortAscending);
        } else if (word == "group") {
            int item = 0;
            ok = static_cast<bool>(fields >> item);
            groups.push_back(item);
        } else if (word == "showgroups") {
            ok = static_cast<bool>(fields >> showGroups);
        } else if (word == "groupbox") {
            ok = static_cast<bool>(fields >> groupBox);
        } else if (!word.empty()) {
            // Blank lines pass, but an unknown word refuses the layout.
            ok = false;
        }
        if (!ok)
            return false;
    }

    // Saved columns first, in their saved order; columns the layout does not
    // name keep their order after them.
    std::vector<ReportColumn> reordered;
    // Marks the columns already placed, so that a repeated item counts once. With A, B, C in the
    // grid and C, A saved, the result is C, A, B.
    std::vector<bool> taken(m_columns.size(), false);
    for (const Saved& s : columns) {
        const int index = ColumnIndex(s.item);
        if (index < 0 || taken[static_cast<size_t>(index)])
            continue;
        taken[static_cast<size_t>(index)] = true;
        // Starts from the grid's own column, so caption, sortable and numeric come from the
        // program and not from the saved bytes.
        ReportColumn column = m_columns[static_cast<size_t>(index)];
        column.width = s.width;
        column.visible = s.visible != 0;
        column.alignment = s.alignment;
        reordered.push_back(column);
    }
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (!taken[i])
            reordered.push_back(m_columns[i]);
    m_columns = std::move(reordered);

    // Sorting is off unless the saved column still exists and can be sorted.
    m_sortItem = -1;
    if (const ReportColumn* column = FindColumn(sortItem); column && column->sortable) {
        m_sortItem = sortItem;
        m_sortAscending = sortAscending != 0;
    }
    m_groupItems.clear();
    for (int item : groups)
        if (FindColumn(item) && std::find(m_groupItems.begin(), m_groupItems.end(), item) == m_groupItems.end())
            m_groupItems.push_back(item);
    m_showGroups = showGroups != 0;
    // Refreshes the header and the group box only; the rows take the loaded sorting and grouping
    // with the next Populate.
    RebuildHeader();
    RebuildGroupBox();
    ShowGroupBox(groupBox != 0);
    return true;
}

} // namespace ostrel::ui
