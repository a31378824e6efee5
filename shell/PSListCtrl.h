#pragma once

// Two small list controls that several windows share: the report-style list
// of the device search results with its text sort by one column, and the list
// box with 34-pixel rows and an optional image before each row's text (the
// fingers of a user's fingerprint page).

#include <vector>

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/vlbox.h>

class CPSListCtrl : public wxListCtrl {
public:
    CPSListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

    // Sorts rows low..high (high -1: the last row) by the text of one column,
    // case-sensitively; every row keeps its texts, image, state and item data
    // together. False when the column does not exist or fewer than two rows are given.
    bool SortTextItems(int column, bool ascending = true, int low = 0, int high = -1);

private:
    void SwapRows(long a, long b);
};

class CPSListBox : public wxVListBox {
public:
    static constexpr int kRowHeight = 34;

    CPSListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0);

    // Rows: a text and the index of its image in the image list (-1, or any
    // index the list does not have: none).
    int Append(const wxString& text, int image = -1);
    void Clear();
    wxString GetString(size_t row) const { return m_rows[row].text; }
    int GetItemData(size_t row) const { return m_rows[row].image; }
    void SetItemData(size_t row, int image);
    // The images of the rows; not owned.
    wxImageList* m_pImageList = nullptr;

    // Draws one row into `rect` of `dc` (the paint handler's work; public for tests).
    void DrawRow(wxDC& dc, const wxRect& rect, size_t row) const;
    // Where a row's text goes.
    wxRect TextRect(const wxRect& rowRect) const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;

private:
    struct Row {
        wxString text;
        int image;
    };
    std::vector<Row> m_rows;
};
