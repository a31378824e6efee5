/*
 * Hosts the realtime page and the log page in one notebook and keeps the door and zone records
 * they work from. Pages are known by a fixed index, while the notebook knows only tab positions,
 * so TabOfPage translates between the two on every selection. A tab change runs OnTabChanged, then
 * OnSelChangeTab, which records the page in the frame, refreshes it and adds history. The door
 * records are owned by m_listDoors, and m_arrMonitoredDoors merely points into them, so the
 * pointers must be cleared before the records are replaced.
 */
#include "monitoring/Monitoring.h"

#include <iterator>

#include <wx/notebook.h>
#include <wx/sizer.h>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "monitoring/MonitoringLog.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/TabViews.h"

namespace {

constexpr int IDS_REALTIME_MONITORING = 16;
constexpr int IDS_LOG_LIST = 17;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;

} // namespace

// With no administrator logged in the answer is no. Levels from ADMIN_LEVEL_ADMINISTRATOR to
// ADMIN_LEVEL_MANAGER pass outright, ADMIN_LEVEL_USER and anything below the range fail, and only
// the remaining levels are decided by their FEATURE_MONITORING authority.
bool CMonitoring::MayMonitor()
{
    const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
    if (!admin)
        return false;
    const int level = admin->nLevel;
    if (level >= ADMIN_LEVEL_ADMINISTRATOR && level <= ADMIN_LEVEL_MANAGER)
        return true;
    if (level == ADMIN_LEVEL_USER || level < ADMIN_LEVEL_ADMINISTRATOR)
        return false;
    return GetAuthority(admin, FEATURE_MONITORING) != 0;
}

CMonitoring::CMonitoring(wxWindow* parent) : wxPanel(parent, IDD)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    // The doors are loaded before the rights are checked, so the list is filled even for a view
    // that gets no pages.
    RefreshDoorStatusList();
    if (!MayMonitor())
        return;
    m_tabControl = new wxNotebook(this, IDC_TAB, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN);
    if (const auto* factory = ostrel::monitoring::FindRealtimePage())
        if (ostrel::monitoring::CMonitoringTab* realtime = (*factory)(m_tabControl, m_arrMonitoredDoors))
            if (ostrel::shell::AddTabView(m_tabControl, realtime, ostrel::ui::LoadString(IDS_REALTIME_MONITORING)))
                m_pages[kPageRealtime] = realtime;
    auto* log = new CMonitoringLog(m_tabControl);
    if (ostrel::shell::AddTabView(m_tabControl, log, ostrel::ui::LoadString(IDS_LOG_LIST)))
        m_pages[kPageLog] = log;
    // Without a realtime page the log takes tab 0 although its page index is 1, so the current
    // page is set apart from the selected tab.
    m_nCurrentPage = m_pages[kPageRealtime] ? kPageRealtime : kPageLog;
    m_tabControl->ChangeSelection(0);
    sizer->Add(m_tabControl, 1, wxEXPAND);
    m_tabControl->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CMonitoring::OnTabChanged, this);
    // Monitoring starts last, once the notebook, the page table and the current page are all in
    // place.
    if (m_pages[kPageRealtime])
        m_pages[kPageRealtime]->StartMonitoring();
}

CMonitoring::~CMonitoring()
{
    m_arrMonitoredDoors.clear();
    m_listDoors.RemoveAll();
}

// Gives -1 for an index out of range, a missing page or a view without a notebook. When only the
// log exists, TabOfPage(kPageLog) is 0, not 1.
int CMonitoring::TabOfPage(int index) const
{
    if (index < 0 || index > kPageLog || !m_pages[index] || !m_tabControl)
        return -1;
    return m_tabControl->FindPage(m_pages[index]);
}

CMonitoringLog* CMonitoring::GetLogPage() const
{
    return static_cast<CMonitoringLog*>(m_pages[kPageLog]);
}

void CMonitoring::OnTabChanged(wxBookCtrlEvent& event)
{
    OnSelChangeTab(event.GetSelection());
    event.Skip();
}

void CMonitoring::OnSelChangeTab(int position)
{
    // Searches the pages for the one sitting at this position; a position that matches none
    // changes nothing.
    int index = -1;
    for (int page = kPageRealtime; page <= kPageLog; ++page)
        if (TabOfPage(page) == position)
            index = page;
    if (index < 0)
        return;
    m_nCurrentPage = index;
    CMainFrame* frame = GetMainFrame();
    if (frame)
        frame->m_nTabIndex = index;
    RefreshCurrentPage();
    if (frame) {
        frame->Layout();
        frame->AddHistory(index);
    }
}

void CMonitoring::RefreshCurrentPage()
{
    if (ostrel::monitoring::CMonitoringTab* page = m_pages[m_nCurrentPage])
        page->RefreshPage();
    if (CMainFrame* frame = GetMainFrame())
        frame->UpdateCaptionBar();
}

void CMonitoring::SelectPage(int index)
{
    if (!m_tabControl)
        return;
    // A page the view lacks: the one it has stays current.
    if (TabOfPage(index) < 0)
        index = m_nCurrentPage;
    const int position = TabOfPage(index);
    if (position < 0)
        return;
    // SetSelection sends the page-changed event, which does the refresh and the history entry.
    // When the tab is already in front no event would come, so only the indexes are recorded below
    // and nothing is refreshed.
    if (m_tabControl->GetSelection() != position) {
        m_tabControl->SetSelection(position); // the change runs OnSelChangeTab
        return;
    }
    m_nCurrentPage = index;
    if (CMainFrame* frame = GetMainFrame())
        frame->m_nTabIndex = index;
}

// Builds the new list aside and swaps it in only when every door has been read. A failed
// allocation or device query returns early, leaving the old records and the monitored pointers as
// they were.
void CMonitoring::RefreshDoorStatusList()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    CObLinkedList fresh;
    for (const TreeItemData* record : frame->m_listDoors.Items<TreeItemData>()) {
        if (record->nType != TREE_DOOR)
            continue;
        auto* door = NewRecord<DoorStatusInfo>();
        if (!door)
            return;
        door->nDoorID = static_cast<int32_t>(record->nItemID);
        CopyRecordText(door->szName, RecordTextOf(record->szName));
        fresh.AddTail(door);
        DoorSubInfo info{};
        if (OSTREL_CALL(Fleet, SelectDoorSubInfo, door->nDoorID, &info) < 0) {
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
            return;
        }
        door->nReader1 = info.reader1.nDeviceID;
        door->nReader2 = info.reader2.nDeviceID;
    }
    // The monitored doors point into the old list.
    m_arrMonitoredDoors.clear();
    m_listDoors.RemoveAll();
    // Moves each record over by clearing the node's pointer before the node is removed, so that
    // the removal cannot take the record now held by m_listDoors with it.
    while (ObNode* node = fresh.GetHead()) {
        m_listDoors.AddTail(node->pItem);
        node->pItem = nullptr;
        fresh.RemoveNode(node);
    }
}

// Unlike the door list, this one is emptied first and refilled in place, so a failed allocation
// leaves only the zones added so far.
void CMonitoring::RefreshZoneStatusList()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    m_listZones.RemoveAll();
    for (const TreeItemData* record : frame->m_listZones.Items<TreeItemData>()) {
        if (record->nType != TREE_ZONE)
            continue;
        auto* zone = NewRecord<ZoneStatusInfo>();
        if (!zone || !m_listZones.AddTail(zone)) {
            FreeRecord(zone);
            return;
        }
        zone->nZoneID = static_cast<int32_t>(record->nItemID);
        CopyRecordText(zone->szName, RecordTextOf(record->szName));
        // Readers sit in the same flat list as the zones and are matched by parent ID. Those
        // beyond the capacity of nReaders are left out.
        for (const TreeItemData* reader : frame->m_listZones.Items<TreeItemData>())
            if (reader->nType == TREE_READER && reader->nParentID == record->nItemID &&
                zone->nReaderCount < static_cast<int32_t>(std::size(zone->nReaders)))
                zone->nReaders[zone->nReaderCount++] = reader->nItemID;
    }
}

// Translates the tree selection into pointers to the view's own door records. The result is
// emptied first, so outside monitoring mode, or with no item selected, nothing is monitored. It
// has to run again after RefreshDoorStatusList, which clears it.
void CMonitoring::CollectMonitoredDoors()
{
    m_arrMonitoredDoors.clear();
    CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->m_pMonitoringTree || frame->m_nMode != kModeMonitoring)
        return;
    const TreeItemData* item = frame->m_pMonitoringTree->GetItemRecord(frame->m_hSelectedItem);
    if (!item)
        return;
    // A door in the tree that has no record in m_listDoors is passed over silently.
    auto addDoor = [this](uint32_t doorId) {
        for (const DoorStatusInfo* door : m_listDoors.Items<DoorStatusInfo>())
            if (door->nDoorID == static_cast<int32_t>(doorId)) {
                m_arrMonitoredDoors.push_back(door);
                return;
            }
    };
    if (item->nType == TREE_DOOR) {
        addDoor(item->nItemID);
        return;
    }
    // This list only borrows the tree's door records, hence the false here and RemoveNodes at the
    // end.
    CObLinkedList below(false);
    frame->CollectGroupDoors(item->nItemID, &below);
    for (const TreeItemData* door : below.Items<TreeItemData>())
        addDoor(door->nItemID);
    below.RemoveNodes();
}

void CMonitoring::ExportLogs()
{
    // Without a log page the log commands do nothing, and GetLogCount reports 0.
    if (CMonitoringLog* log = GetLogPage())
        log->ExportLogs();
}

void CMonitoring::UploadLogsFromDevices()
{
    if (CMonitoringLog* log = GetLogPage())
        log->UploadLogsFromDevices();
}

void CMonitoring::DeleteSelectedLogs()
{
    if (CMonitoringLog* log = GetLogPage())
        log->DeleteSelectedLogs();
}

int CMonitoring::GetLogCount() const
{
    const CMonitoringLog* log = GetLogPage();
    return log ? log->GetRowCount() : 0;
}

void RegisterMonitoringViews()
{
    ostrel::shell::RegisterFrameView(ostrel::shell::kPageMonitoring,
                                     [](wxWindow* parent) -> wxWindow* { return new CMonitoring(parent); });
}
