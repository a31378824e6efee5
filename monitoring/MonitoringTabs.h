#pragma once

// What the monitoring view and its two pages know of each other: the door
// records the view keeps for the realtime page's door-group filter, the page
// interface the view drives on a tab switch, and the registrations through
// which the realtime page reaches the view and the alarm settings reach the
// realtime page.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/panel.h>

// One door of the Monitoring tree with the device IDs of its two readers.
struct DoorStatusInfo {
    uint32_t nReader1; // first word of the door's first reader block
    uint32_t nReader2; // first word of its second reader block
    int32_t nDoorID;   // the door item's id (type 2000)
    char szName[65];
};

// One zone of the Monitoring tree with the device IDs of its readers.
struct ZoneStatusInfo {
    int32_t nZoneID; // the zone item's id (type 2200)
    char szName[65];
    int32_t nReaderCount;
    uint32_t nReaders[64];
};

namespace ostrel::monitoring {

// The doors under the current Monitoring tree selection; they point into the
// view's door list.
using MonitoredDoorList = std::vector<const DoorStatusInfo*>;

// A tab of the monitoring view.
class CMonitoringTab : public wxPanel {
public:
    using wxPanel::wxPanel;
    // The tab became the current one.
    virtual void RefreshPage() = 0;
    // Run once by the view right after it made its tabs.
    virtual void StartMonitoring() {}
};

// Makes the realtime page as the view's first tab; `doors` lives as long as
// the view. The realtime page's module registers it before the frame exists.
using RealtimePageFactory = std::function<CMonitoringTab*(wxWindow* parent, const MonitoredDoorList& doors)>;
void RegisterRealtimePage(RealtimePageFactory factory);
// Null while none is registered.
const RealtimePageFactory* FindRealtimePage();

// The live realtime page reloads its alarm settings through this after the
// alarm setting dialog saved them; nothing happens while no page listens.
void SetEventSettingsListener(std::function<void()> listener);
void NotifyEventSettingsSaved();

} // namespace ostrel::monitoring
