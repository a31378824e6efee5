#pragma once

// A monitoring page that owns the event photo panel and its real-size window:
// shows and hides them, docks the panel under the page's list or keeps it
// floating over the page, and answers the panel's calls. The realtime page and
// the event log page are such pages; each names its list and whether it shows
// images.

#include "monitoring/MonitoringPhoto.h"
#include "monitoring/MonitoringTabs.h"

class CPhotoPanelPage : public ostrel::monitoring::CMonitoringTab, public CMonitoringPhotoOwner {
public:
    // nPageIndex: what the real-size window is told of its page (0 realtime, 1 event log).
    CPhotoPanelPage(wxWindow* parent, int id, int nPageIndex);

    // The photo panel: mode 1 wanted, 0 not; shown only while the page shows images.
    void ShowPhotoPanel(int nMode);
    // Shows (flag and images on, in the Monitoring mode) or hides the real-size window.
    void ShowRealSizeWindow(bool bShow);
    // Places the list and the docked panel, or keeps the floating panel on the page.
    void LayoutPhotoPanel();
    // Whether the panel is on the screen, docked or floating.
    bool IsPhotoPanelVisible() const;
    // The panel's repaint step (timer 100): only while the list's top edge
    // lies below the panel's.
    void RepaintPhotoPanel();

    // What the photo panel and the real-size window ask of the page.
    void OnPhotoPanelClose() override;
    void OnPhotoPanelFloating(bool bFloating) override;
    void OnPhotoRealSize(bool bShow) override;
    void OnRealSizeWindowClosed() override;

    int m_nPhotoPanelMode = 0;
    bool m_bPhotoPanelFloating = false;
    CMonitoringPhoto* m_pPhoto = nullptr;         // made on first use
    CMonitoringPhotoReal* m_pPhotoReal = nullptr; // made on first use

protected:
    // The page's list: it keeps the focus while the page is on the screen.
    virtual wxWindow* PhotoPageList() const = 0;
    // The page's "Show Image" state.
    virtual bool ShowsImages() const = 0;

private:
    int m_nPhotoPageIndex;
};
