#pragma once

// The right-hand view of the Monitoring mode: a tab control with the
// realtime page ("Realtime Monitoring") and the event log list ("Log List"),
// and the door lists the realtime page's door filter reads.

#include "app/records/ObLinkedList.h"
#include "monitoring/MonitoringTabs.h"
#include "shell/FrameViews.h"

#include <wx/panel.h>

class CMonitoringLog;
class wxBookCtrlEvent;
class wxNotebook;

class CMonitoring : public wxPanel, public ostrel::shell::CMonitoringPage {
public:
    enum { IDD = 184, IDC_FRAME = 1000, IDC_TAB = 100 };
    enum { kPageRealtime = 0, kPageLog = 1 };

    explicit CMonitoring(wxWindow* parent);
    ~CMonitoring() override;

    // Whether the logged-in administrator gets the pages.
    static bool MayMonitor();

    // The tab control's selection changed to the tab at `position`.
    void OnSelChangeTab(int position);
    // The current page's refresh, then the frame's caption.
    void RefreshCurrentPage();

    // What the frame asks.
    void SelectPage(int index) override;
    void RefreshDoorStatusList() override;
    void RefreshZoneStatusList() override;
    void CollectMonitoredDoors() override;
    void ExportLogs() override;
    void UploadLogsFromDevices() override;
    void DeleteSelectedLogs() override;
    int GetLogCount() const override;

    CMonitoringLog* GetLogPage() const;
    // The tab position of a page; -1 when the view does not have it.
    int TabOfPage(int index) const;

    wxNotebook* m_tabControl = nullptr; // null when the rights give no pages
    ostrel::monitoring::CMonitoringTab* m_pages[2] = {};
    int m_nCurrentPage = kPageRealtime;
    // The doors (DoorStatusInfo) and, pointing into them, the monitored ones.
    CObLinkedList m_listDoors;
    ostrel::monitoring::MonitoredDoorList m_arrMonitoredDoors;
    // The zones (ZoneStatusInfo) with their readers.
    CObLinkedList m_listZones;

private:
    void OnTabChanged(wxBookCtrlEvent& event);
};

// Registers the view of the Monitoring mode with the frame.
void RegisterMonitoringViews();
