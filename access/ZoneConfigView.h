#pragma once

// The zone configuration view: the right-hand view of a zone item of the
// Doors mode, one page per zone type with the zone's members; and what
// changes a zone's members: adding devices through the picker of its type,
// and the clean-up of its alarm and input records when devices leave it,
// followed by the pushes to the readers.

#include <cstdint>

#include <wx/panel.h>

#include "app/records/ObLinkedList.h"
#include "app/records/ZoneRecords.h"
#include "shell/FrameViews.h"

class wxButton;
class wxListCtrl;
class wxSimplebook;
class wxStaticText;

// The zone list cache of the main frame: refilled from the library (a custom
// level keeps only the zones of its zone tree). 1, or 0 after a failure (the
// cache then empty).
int LoadZoneList(ZoneListCache& cache);
// The zone's type from the cache (loaded first when empty); 0 when unknown.
int GetZoneType(ZoneListCache& cache, int nZoneID);
// The main frame's cache; null without a main frame.
ZoneListCache* FrameZoneCache();
// The frame's zone tree list read again, with the Doors tree that shows it.
class CMainFrame;
void ReloadZoneTree(CMainFrame& frame);

// One page of the view: the members of a zone of one type.
class CZonePage : public wxPanel {
public:
    enum { IDC_LIST_MEMBERS = 1401 };

    CZonePage(wxWindow* parent, int nPageType);

    const int m_nPageType;
    CObLinkedList m_listMembers; // ZoneMemberInfo
    CObLinkedList m_listRemoved; // ZoneMemberInfo of members removed in this editing pass
    wxListCtrl* m_listCtrl = nullptr;
    bool m_bMasterExists = false;
    // The alarm page's alarm records (ZoneAlarmInfo) and its marker.
    CObLinkedList m_listAlarms;
    int m_nAlarmMarker = 0;
};

class CZoneConfigView : public wxPanel, public ostrel::shell::CZoneConfigPage {
public:
    enum { IDC_BUTTON_ADD = 1410, IDC_BUTTON_APPLY = 1411 };

    explicit CZoneConfigView(wxWindow* parent);

    int LoadZone(uint32_t nZoneID) override;
    // The page of the zone type shown; null for an interlock zone or none.
    CZonePage* GetCurrentPage() const;
    CZonePage* GetPage(int nZoneType) const;
    CZonePage* GetAlarmPage() const { return GetPage(ZONE_ALARM); }

    // "Add Device": AddDeviceToZone on this container.
    void OnBnClickedAdd();
    // "Apply": stores the members and sends the zone to its readers. 1 done.
    int OnBnClickedApply();

    int m_nZoneType = 0;
    int m_nZoneID = 0;

    wxStaticText* m_staticTitle = nullptr;
    wxButton* m_btnAdd = nullptr;
    wxButton* m_btnApply = nullptr;

private:
    wxSimplebook* m_book = nullptr;
    CZonePage* m_pages[ZONE_INTERLOCK + 1] = {};
    wxPanel* m_emptyPage = nullptr;
};

// Runs the member picker of the container's zone type on the page's members:
// 1 when they were saved (the rows then rebuilt), 0 otherwise.
int AddDeviceToZone(CZoneConfigView* pContainer);
// Rebuilds a page's member rows from its member list.
void FillZoneMemberRows(CZonePage* pPage);
// After devices left a zone (nDeviceID 0: the whole zone was deleted): the
// zone's alarm records, then its input records and the readers' zone settings.
// `pDevices` holds the affected devices (DeviceListItem, not owned).
void UpdateZoneAfterDeviceRemoval(int nZoneID, CObLinkedList* pDevices, uint32_t nDeviceID, CZoneConfigView* pView);
void CleanZoneAlarmInfo(int nZoneID, CZonePage* pAlarmPage, uint32_t nDeviceID, CObLinkedList* pDevices);
void CleanZoneInputInfo(CZoneConfigView* pContainer, int nZoneID, uint32_t nDeviceID, CObLinkedList* pDevices);

// Registers the zone configuration view and the Doors tree's zone commands
// with the frame.
void RegisterZoneWindows();
