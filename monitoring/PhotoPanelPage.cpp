/*
 * Shows, hides and places a photo panel for a page's list, and a separate real-size window. Both
 * are made on first use, then hidden and shown again. ShowPhotoPanel stores the mode, which
 * LayoutPhotoPanel combines with the floating flag to decide whether the panel belongs in the
 * page's sizer. The handlers at the end lead back into these same methods.
 */
#include "monitoring/PhotoPanelPage.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include "shell/MainFrame.h"

CPhotoPanelPage::CPhotoPanelPage(wxWindow* parent, int id, int nPageIndex)
    : CMonitoringTab(parent, id)
    , m_nPhotoPageIndex(nPageIndex)
{
}

bool CPhotoPanelPage::IsPhotoPanelVisible() const
{
    if (!m_pPhoto || !m_pPhoto->IsShown())
        return false;
    // While floating, the panel's own shown state is not enough: its popup must exist and be shown
    // too.
    return !m_bPhotoPanelFloating || (m_pPhoto->GetPopup() && m_pPhoto->GetPopup()->IsShown());
}

void CPhotoPanelPage::ShowPhotoPanel(int nMode)
{
    m_nPhotoPanelMode = nMode;
    // Mode 0 hides, and so does every mode while ShowsImages is false. A panel already hidden
    // skips the layout, which would also move the focus.
    if (!ShowsImages() || nMode == 0) {
        if (IsPhotoPanelVisible()) {
            m_pPhoto->Hide();
            if (wxFrame* popup = m_pPhoto->GetPopup())
                popup->Hide();
            LayoutPhotoPanel();
        }
        return;
    }
    if (IsPhotoPanelVisible())
        return;
    if (!m_pPhoto)
        m_pPhoto = new CMonitoringPhoto(this, this);
    m_pPhoto->Show();
    if (wxFrame* popup = m_pPhoto->GetPopup())
        popup->Show();
    LayoutPhotoPanel();
}

void CPhotoPanelPage::ShowRealSizeWindow(bool bShow)
{
    // Only in the Monitoring mode (a page shown without a main frame has no mode).
    if (const CMainFrame* frame = GetMainFrame(); frame && frame->m_nMode != kModeMonitoring)
        return;
    if (bShow && ShowsImages()) {
        if (!m_pPhotoReal)
            m_pPhotoReal = new CMonitoringPhotoReal(this, this, m_nPhotoPageIndex);
        m_pPhotoReal->Reload();
        m_pPhotoReal->Show();
    } else if (m_pPhotoReal) {
        m_pPhotoReal->Hide();
    }
    if (PhotoPageList()->IsShownOnScreen())
        PhotoPageList()->SetFocus();
}

void CPhotoPanelPage::LayoutPhotoPanel()
{
    wxSizer* sizer = GetSizer();
    if (m_pPhoto && sizer) {
        // The inSizer test keeps repeated calls from adding the panel twice; Detach later takes it
        // out without destroying the window.
        const bool docked = m_nPhotoPanelMode == 1 && !m_bPhotoPanelFloating && m_pPhoto->IsShown();
        const bool inSizer = sizer->GetItem(m_pPhoto) != nullptr;
        if (docked && !inSizer) {
            m_pPhoto->SetMinSize(wxSize(-1, CMonitoringPhoto::kDockedHeight));
            sizer->Add(m_pPhoto, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
        } else if (!docked && inSizer) {
            sizer->Detach(m_pPhoto);
        }
        // A floating panel stays over the page's lower right part.
        wxFrame* popup = m_pPhoto->GetPopup();
        if (m_nPhotoPanelMode == 1 && m_bPhotoPanelFloating && popup) {
            const wxRect page = GetScreenRect();
            const wxRect panel = popup->GetScreenRect();
            // Moves the popup only when it passes the page's right or bottom edge. On a page 1000
            // wide it goes to x = 580, and its 400 client width ends near 980.
            if (panel.GetRight() > page.GetRight() || panel.GetBottom() > page.GetBottom()) {
                popup->Move(ClientToScreen(wxPoint(page.width - 420, page.height - 170)));
                popup->SetClientSize(400, CMonitoringPhoto::kDockedHeight);
            }
        }
    }
    Layout();
    // The list takes the focus, unless the page is not on the screen (another
    // view or tab is the operator's).
    CallAfter([this] {
        if (PhotoPageList()->IsShownOnScreen())
            PhotoPageList()->SetFocus();
    });
}

void CPhotoPanelPage::RepaintPhotoPanel()
{
    if (!m_pPhoto)
        return;
    // Screen y grows downward: with the list's top at 300, a panel top of 200 is refreshed, one of
    // 500 is not.
    if (PhotoPageList()->GetScreenRect().GetTop() > m_pPhoto->GetScreenRect().GetTop())
        m_pPhoto->Refresh();
}

void CPhotoPanelPage::OnPhotoPanelClose()
{
    ShowPhotoPanel(0);
}

void CPhotoPanelPage::OnPhotoPanelFloating(bool bFloating)
{
    // Must be set before the layout, which reads it to dock or detach the panel.
    m_bPhotoPanelFloating = bFloating;
    LayoutPhotoPanel();
}

void CPhotoPanelPage::OnPhotoRealSize(bool bShow)
{
    ShowRealSizeWindow(bShow);
}

void CPhotoPanelPage::OnRealSizeWindowClosed()
{
    if (m_pPhoto)
        m_pPhoto->RealSizeWindowClosed();
}
