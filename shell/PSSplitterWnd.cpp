/*
 * Manages a splitter of two fixed panes and a set of views that take turns in one of them. Panes
 * wait in m_pPanes until both slots are filled, and SplitWhenReady then makes the split. Views are
 * kept by id in maps; AddView and ShowView hide the shown view and go through ShowViewAt and
 * PlacePane to put another in its place. CreateStatic has to come before SetPane, because the row
 * count decides which slot a position means.
 */
#include "shell/PSSplitterWnd.h"

#include <wx/panel.h>

CPSSplitterWnd::CPSSplitterWnd(wxWindow* parent, wxWindowID id)
    : wxSplitterWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_NOBORDER)
{
    // With gravity 0 a resize of the splitter goes wholly to the second pane.
    SetSashGravity(0.0);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, &CPSSplitterWnd::OnSashChanging, this);
    Bind(wxEVT_SPLITTER_DOUBLECLICKED, [](wxSplitterEvent& event) { event.Veto(); }); // never unsplit
}

bool CPSSplitterWnd::CreateStatic(int rows, int cols)
{
    if (!((rows == 1 && cols == 2) || (rows == 2 && cols == 1)))
        return false;
    m_nRows = rows;
    m_nCols = cols;
    SetSplitMode(rows == 1 ? wxSPLIT_VERTICAL : wxSPLIT_HORIZONTAL);
    return true;
}

bool CPSSplitterWnd::IsSecondPane(int row, int col) const
{
    return m_nRows == 1 ? col == 1 : row == 1;
}

void CPSSplitterWnd::SetPane(int row, int col, wxWindow* window)
{
    PlacePane(row, col, window);
}

wxWindow* CPSSplitterWnd::GetPane(int row, int col) const
{
    return m_pPanes[IsSecondPane(row, col) ? 1 : 0];
}

void CPSSplitterWnd::PlacePane(int row, int col, wxWindow* window)
{
    const int slot = IsSecondPane(row, col) ? 1 : 0;
    wxWindow* old = m_pPanes[slot];
    if (old == window)
        return;
    m_pPanes[slot] = window;
    if (IsSplit() && old && window) {
        // ReplaceWindow keeps the sash but does not hide the old window.
        ReplaceWindow(old, window);
        window->Show();
        old->Hide();
        return;
    }
    SplitWhenReady();
}

void CPSSplitterWnd::SplitWhenReady()
{
    if (IsSplit() || !m_pPanes[0] || !m_pPanes[1])
        return;
    // A first size of 0 lets wxSplitterWindow split in the middle.
    if (m_nRows == 1)
        SplitVertically(m_pPanes[0], m_pPanes[1], m_nFirstPaneSize);
    else
        SplitHorizontally(m_pPanes[0], m_pPanes[1], m_nFirstPaneSize);
}

void CPSSplitterWnd::SetFirstPaneSize(int ideal, int minimum)
{
    m_nFirstPaneSize = ideal;
    m_nFirstPaneMin = minimum;
    if (IsSplit())
        SetSashPosition(ideal);
}

int CPSSplitterWnd::GetFirstPaneSize() const
{
    return IsSplit() ? GetSashPosition() : m_nFirstPaneSize;
}

void CPSSplitterWnd::OnSashChanging(wxSplitterEvent& event)
{
    if (event.GetSashPosition() < m_nFirstPaneMin)
        event.SetSashPosition(m_nFirstPaneMin);
}

int CPSSplitterWnd::AddView(const ViewFactory& factory)
{
    int shownId = 0;
    wxWindow* shown = GetViewAt(1, 0, shownId);
    if (shown)
        shown->Hide();

    wxWindow* view = factory ? factory(this) : nullptr;
    if (!view) {
        // A failed factory uses up no id, and the view hidden above comes back.
        if (shown)
            ShowViewAt(1, 0, shownId);
        return -1;
    }
    const int id = m_nNextViewId;
    m_mapViewPos.emplace(id, PackPos(1, 0));
    m_mapViews.emplace(id, view);
    ShowViewAt(1, 0, id);
    Refresh();
    Update();
    ++m_nNextViewId;
    return id;
}

void CPSSplitterWnd::ShowView(int id)
{
    if (!GetView(id))
        return;
    int row = 0, col = 0;
    GetViewPos(id, row, col);
    int shownId = 0;
    // When id is already the one shown, it is hidden here and shown again by ShowViewAt.
    if (wxWindow* shown = GetViewAt(row, col, shownId))
        shown->Hide();
    ShowViewAt(row, col, id);
    UpdateSize();
}

wxWindow* CPSSplitterWnd::GetView(int id) const
{
    auto it = m_mapViews.find(id);
    return it == m_mapViews.end() ? nullptr : it->second;
}

wxWindow* CPSSplitterWnd::GetViewAt(int row, int col, int& id) const
{
    auto it = m_mapPaneView.find(PackPos(row, col));
    if (it == m_mapPaneView.end())
        return nullptr;
    id = it->second;
    return GetView(id);
}

void CPSSplitterWnd::ShowViewAt(int row, int col, int id)
{
    wxWindow* view = GetView(id);
    if (!view)
        return;
    m_mapPaneView[PackPos(row, col)] = id;
    PlacePane(row, col, view);
    // PlacePane shows a window only when it replaces another, so this covers the first view and a
    // repeated one.
    view->Show();
}

void CPSSplitterWnd::GetViewPos(int id, int& row, int& col) const
{
    auto it = m_mapViewPos.find(id);
    if (it == m_mapViewPos.end())
        return;
    // Undoes PackPos: pane (1, 0) is kept as 1, pane (0, 1) as 65536.
    row = it->second & 0xFFFF;
    col = it->second >> 16;
}
