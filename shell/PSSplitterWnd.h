#pragma once

// The main frame's splitter: a static grid of one row and two columns (the
// shortcut bar beside the right side) or two rows and one column (the caption
// row above the working area). Its lower pane (row 1, column 0) holds a stack
// of views: every right-hand view is created once into that pane, all but one
// stay hidden, and ShowView swaps one in by the id AddView gave it.

#include <functional>
#include <map>

#include <wx/splitter.h>

class CPSSplitterWnd : public wxSplitterWindow {
public:
    // Makes a view as a child of the splitter; null when it cannot be made.
    using ViewFactory = std::function<wxWindow*(wxWindow* parent)>;

    CPSSplitterWnd(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Lays out `rows` x `cols` (1 x 2 or 2 x 1) panes once both are set.
    bool CreateStatic(int rows, int cols);
    // Puts a window in a pane (a child of the splitter).
    void SetPane(int row, int col, wxWindow* window);
    wxWindow* GetPane(int row, int col) const;
    // Size of the first row or column in pixels, and the smallest size the
    // operator may drag it to.
    void SetFirstPaneSize(int ideal, int minimum);
    int GetFirstPaneSize() const;

    // Creates a view into pane (1, 0) and shows it. Answers its id (1, 2, 3 ...
    // in the order of addition) or -1 when the view could not be made; the view
    // shown before then stays.
    int AddView(const ViewFactory& factory);
    // Shows the view of `id` in its pane and hides the one shown there before;
    // an id never handed out changes nothing.
    void ShowView(int id);
    wxWindow* GetView(int id) const;
    // The view shown in a pane and its id; null (and `id` untouched) when none.
    wxWindow* GetViewAt(int row, int col, int& id) const;
    void ShowViewAt(int row, int col, int id);
    // The pane of a view; the outputs stay as they were for an unknown id.
    void GetViewPos(int id, int& row, int& col) const;

private:
    static int PackPos(int row, int col) { return (col << 16) | (row & 0xFFFF); }
    bool IsSecondPane(int row, int col) const;
    void PlacePane(int row, int col, wxWindow* window);
    void SplitWhenReady();
    void OnSashChanging(wxSplitterEvent& event);

    int m_nRows = 0;
    int m_nCols = 0;
    wxWindow* m_pPanes[2] = {nullptr, nullptr};
    int m_nFirstPaneSize = 0;
    int m_nFirstPaneMin = 0;

    std::map<int, int> m_mapViewPos;       // view id -> packed pane
    std::map<int, int> m_mapPaneView;      // packed pane -> id of the view shown there
    std::map<int, wxWindow*> m_mapViews;   // view id -> view (children of the splitter)
    int m_nNextViewId = 1;
};
