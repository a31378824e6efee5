#pragma once

// The console's report grid: a header of columns (reorderable, resizable,
// hideable, sortable, with an alignment each), rows produced on demand from
// the owner's records (only the rows on screen are ever turned into text, so a
// hundred thousand records load and scroll at once), grouping of the records
// by the texts of chosen columns with collapsible group rows, an optional
// group-by box, and a layout that the owner saves and loads as bytes. Cells
// may have their own text colour, background and icon, and an editor (typed
// text or a list of choices) that the owner answers for.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/string.h>

class wxHeaderCtrl;
class wxImageList;
class wxHeaderCtrlEvent;
class wxBoxSizer;

namespace ostrel::ui {

class CReportHeader;
class CReportBody;

enum ReportAlignment { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

struct ReportColumn {
    int item = 0;          // the column's identity, given by the owner
    wxString caption;
    int width = 80;
    bool visible = true;
    int alignment = kAlignLeft;
    bool sortable = true;
    bool numeric = false;  // sorts by the record's number instead of its text
};

// How a cell looks besides its text; a colour that is not set (not IsOk) leaves
// the grid's own.
struct ReportCellStyle {
    wxColour text;
    wxColour background;
    int icon = -1; // index into the grid's image list, -1 for none
};

// The editor of a cell: none, typed text, or a choice among texts (no typing).
enum ReportEditorKind { kEditNone = 0, kEditText = 1, kEditChoice = 2 };
struct ReportCellEditor {
    int kind = kEditNone;
    std::vector<wxString> choices;
};

class CReportGrid : public wxPanel {
public:
    // The text of a record's cell, and for numeric columns its number.
    using CellText = std::function<wxString(size_t record, int item)>;
    using CellNumber = std::function<double(size_t record, int item)>;
    // A click on a record row or a group row (row of the display), with the
    // position in the grid's coordinates.
    using RowHandler = std::function<void(long row, const wxPoint& point)>;
    using HeaderHandler = std::function<void(int item, const wxPoint& point)>;
    using CellStyleSource = std::function<void(size_t record, int item, ReportCellStyle& style)>;
    using CellEditorSource = std::function<ReportCellEditor(size_t record, int item)>;
    // An edit was accepted: the typed text, or the chosen text and its position.
    using CellEdited = std::function<void(size_t record, int item, const wxString& text, int choice)>;

    CReportGrid(wxWindow* parent, wxWindowID id);
    ~CReportGrid() override;

    void SetCellSource(CellText text, CellNumber number = {});
    void SetRowRightClickHandler(RowHandler handler) { m_onRowRightClick = std::move(handler); }
    void SetRowDoubleClickHandler(RowHandler handler) { m_onRowDoubleClick = std::move(handler); }
    // The operator changed the selection (a click, a key, Ctrl+A); SelectRow
    // and ClearSelection from code do not call it.
    void SetSelectionChangedHandler(std::function<void()> handler) { m_onSelectionChanged = std::move(handler); }
    void SetHeaderRightClickHandler(HeaderHandler handler) { m_onHeaderRightClick = std::move(handler); }
    // The cells' colours and icons (icons from `images`, which the owner keeps).
    void SetCellStyleSource(CellStyleSource style) { m_cellStyle = std::move(style); }
    void SetImageList(wxImageList* images) { m_images = images; }
    // The cells' editors and what an accepted edit does.
    void SetCellEditorSource(CellEditorSource editors, CellEdited edited);

    // ---- Columns (in display order) ----
    void AddColumn(const ReportColumn& column);
    // Removes the columns whose item lies in [firstItem, lastItem].
    void RemoveColumns(int firstItem, int lastItem);
    size_t GetColumnCount() const { return m_columns.size(); }
    // The columns in display order.
    const std::vector<ReportColumn>& GetColumns() const { return m_columns; }
    const ReportColumn* FindColumn(int item) const;
    // The item shown at a position of the display (visible columns only), -1 past them.
    int GetVisibleItemAt(size_t position) const;
    void SetColumnVisible(int item, bool visible);
    void SetColumnWidth(int item, int width);
    void SetColumnAlignment(int item, int alignment);
    // Moves a column to a position of the display order (the end when beyond it).
    void MoveColumn(int item, size_t position);
    // Sizes the column to its caption and the widest of its texts.
    void BestFit(int item);

    // ---- Records and rows ----
    // The records are 0 .. count - 1; Populate shows them.
    void SetRecordCount(size_t count);
    size_t GetRecordCount() const { return m_recordCount; }
    void RemoveAllRecords() { SetRecordCount(0); }
    // Sorts and groups the records into the rows shown, and redraws. The
    // selection is dropped; the top row stays where it was when it still exists.
    void Populate();
    // Redraws the rows on screen (their texts are asked again).
    void RedrawRows();
    long GetRowCount() const { return static_cast<long>(m_rows.size()); }
    bool IsGroupRow(long row) const;
    // The record of a row; false for a group row or a row that does not exist.
    bool GetRowRecord(long row, size_t& record) const;
    // The text a row shows in a column (a group row: its caption in every column).
    wxString GetRowText(long row, int item) const;

    // ---- Sorting and grouping ----
    // Sorts by one column (ignored when it is not sortable); Populate applies it.
    void SetSortOrder(int item, bool ascending);
    // No sorting: the records in their own order.
    void ClearSortOrder();
    int GetSortItem() const { return m_sortItem; }
    bool IsSortAscending() const { return m_sortAscending; }
    // Adds a column to the grouping order unless it is there. Rows are grouped
    // by the grouping columns, or by the sorted column while "show in groups" is on.
    void AddGroupItem(int item);
    void RemoveGroupItem(int item);
    const std::vector<int>& GetGroupItems() const { return m_groupItems; }
    void SetShowGroups(bool show) { m_showGroups = show; }
    bool IsShowingGroups() const { return m_showGroups; }
    void ShowGroupBox(bool show);
    bool IsGroupBoxShown() const { return m_groupBoxShown; }
    void CollapseAllGroups();
    void ExpandAllGroups();
    void ToggleGroup(long row);

    // ---- Selection and scrolling ----
    void SelectRow(long row, bool select = true);
    void SelectAll();
    void ClearSelection();
    bool IsRowSelected(long row) const;
    // The records of the selected rows, in row order.
    std::vector<size_t> GetSelectedRecords() const;
    long GetTopRow() const;
    void SetTopRow(long row);
    // The row under a point of the grid's coordinates, -1 for none.
    long HitTestRow(const wxPoint& point) const;
    // The column under a point of the grid's coordinates: its item, -1 for none.
    int HitTestItem(const wxPoint& point) const;

    // ---- Editing ----
    // Opens the editor of a record row's cell over it; false when the cell has none.
    bool BeginEdit(long row, int item);
    // Closes the open editor, handing its value to the owner when `accept`.
    void EndEdit(bool accept);
    bool IsEditing() const { return m_editor != nullptr; }
    // The open editor (a wxTextCtrl or a wxChoice), null when none is open.
    wxWindow* GetEditor() const { return m_editor; }
    int GetRowHeight() const { return m_rowHeight; }

    // ---- Layout ----
    // The order, widths, visibility and alignment of the columns, the sort, the
    // grouping and the group-by box, as bytes.
    std::vector<unsigned char> SaveLayout();
    // Applies a saved layout to the columns there are now (columns it does not
    // name keep theirs); false and nothing changed when the bytes are no layout.
    bool LoadLayout(const std::vector<unsigned char>& bytes);

    // The header and body windows (for tests and the owner's sizers).
    wxHeaderCtrl* GetHeader() const;
    wxWindow* GetBody() const;

    // Handlers of the windows inside.
    void OnHeaderClick(int index);
    void OnHeaderRightClick(int index, const wxPoint& point);
    void OnHeaderResize(int index, int width);
    void OnHeaderReorder(int index, unsigned position);
    void OnBodyMouse(long row, const wxPoint& point, int action, bool control, bool shift);
    void OnBodyKey(int key, bool control, bool shift);

private:
    friend class CReportHeader;
    friend class CReportBody;

    struct Row {
        bool group;
        size_t index;     // the record, or the group's position in m_groups
    };
    struct Group {
        wxString key;
        wxString caption; // "Department: Sales (12 items)"
        size_t count;
    };

    wxString CellTextOf(size_t record, int item) const;
    // Columns in header order: the header's indices are positions in m_columns.
    int ColumnIndex(int item) const;
    void RebuildHeader();
    void UpdateBodyExtent();
    void RebuildGroupBox();
    void BuildRows(const std::vector<size_t>& sorted);
    void SetFocusRow(long row, bool extend, bool control);
    // Keeps the model in the header's column order.
    void SyncOrderFromHeader();

    // The cell's rectangle in the body's unscrolled coordinates; empty for a hidden column.
    wxRect CellRect(long row, int item) const;
    ReportCellEditor EditorOf(size_t record, int item) const;

    CellText m_cellText;
    CellNumber m_cellNumber;
    CellStyleSource m_cellStyle;
    CellEditorSource m_cellEditor;
    CellEdited m_onCellEdited;
    wxImageList* m_images = nullptr;
    wxWindow* m_editor = nullptr;
    size_t m_editRecord = 0;
    int m_editItem = -1;
    RowHandler m_onRowRightClick;
    RowHandler m_onRowDoubleClick;
    std::function<void()> m_onSelectionChanged;
    HeaderHandler m_onHeaderRightClick;

    std::vector<ReportColumn> m_columns;
    size_t m_recordCount = 0;
    std::vector<Row> m_rows;
    std::vector<Group> m_groups;
    std::vector<size_t> m_sorted; // the records in sort order, kept for group toggles
    std::set<wxString> m_collapsed;
    std::vector<unsigned char> m_selected; // per row
    long m_anchorRow = -1;
    long m_focusRow = -1;

    int m_sortItem = -1;
    bool m_sortAscending = true;
    std::vector<int> m_groupItems;
    bool m_showGroups = false;
    bool m_groupBoxShown = false;
    int m_rowHeight = 22;

    wxBoxSizer* m_sizer = nullptr;
    wxPanel* m_groupBox = nullptr;
    CReportHeader* m_header = nullptr;
    CReportBody* m_body = nullptr;
};

} // namespace ostrel::ui
