// The main frame's modes, the view shown for the selected tree item, the
// navigation history walked by Back and Forward, and the timers of the trees.

#include <algorithm>
#include <memory>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameRights.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/PSSplitterWnd.h"
#include "shell/ShortcutBar.h"
#include "shell/ShortcutPanes.h"

using namespace ostrel::shell;

namespace {

// Turns a choice of the operator, be it a bar item, a tree item or a step through the history,
// into a loaded page and a matching caption. The shared state is the mode, the selected item, the
// tab and the page index: a move sets the first three, then ShowSelection hands over to the mode's
// own method, which loads a view and picks the page. The selection is saved under the mode being
// left, so saving has to come before the mode changes. m_bNavigating marks moves that have set
// this state themselves, which must be neither overwritten nor recorded in the history.
struct ModeItem {
    int item;
    int mode;
    // IsModeOffered judges this code when the mode is entered, so the rights decide even if the
    // bar shows the item.
    int feature;
    // Counted from 1; GetShortcutItemOfMode subtracts 1 to index the bar, and 0 is left free to
    // mean that there is no position.
    int position; // in the order the bar creates its items
};

// A new mode needs a row here, or OnShortcutBarNotify accepts its item without doing anything. It
// also needs its case in CreateModePane, SavedSelectionOf and GetActiveTreeCtrl.
constexpr ModeItem kModeItems[] = {
    {kItemUser, kModeUser, FEATURE_USER, 1},
    {kItemDoors, kModeDoors, FEATURE_DOORS, 2},
    {kItemDevice, kModeDevice, FEATURE_DEVICE, 3},
    {kItemMonitoring, kModeMonitoring, FEATURE_MONITORING, 4},
    {kItemTA, kModeTA, FEATURE_TA, 5},
    {kItemLift, kModeLift, FEATURE_LIFT, 6},
};

// The result points into the constant table and stays valid; null means that the bar item stands
// for no mode.
const ModeItem* ModeItemOfItem(int item)
{
    for (const ModeItem& entry : kModeItems)
        if (entry.item == item)
            return &entry;
    return nullptr;
}

const ModeItem* ModeItemOfMode(int mode)
{
    for (const ModeItem& entry : kModeItems)
        if (entry.mode == mode)
            return &entry;
    return nullptr;
}

// The page of a reader's container page by its model; -1 for models without one.
int ReaderPageOfModel(int model)
{
    // Each model leads to a page slot of its own. ShowDeviceSelection tests for -1 before it
    // indexes m_pViews with the result.
    switch (model) {
    case MODEL_KAVIO: return kPageKavio;
    case MODEL_ORVEX: return kPageOrvex;
    case MODEL_SELKA: return kPageSelka;
    case MODEL_WENLO: return kPageWenlo;
    case MODEL_TARVO: return kPageTarvo;
    case MODEL_ULVAN: return kPageUlvan;
    case MODEL_LUNET: return kPageLunet;
    case MODEL_YARROW: return kPageYarrow;
    case MODEL_VIMRA: return kPageVimra;
    case MODEL_RUNDO: return kPageRundo;
    case MODEL_RF_READER: return kPageRfReader;
    default: return -1;
    }
}

// Picture indexes of a monitored item. The blinking replaces just these two, so an item that was
// given another picture meanwhile keeps it.
constexpr int kBlinkImageAlarm = 22;
constexpr int kBlinkImageDoor = 3;

} // namespace

// Each case holds its pane in a unique_ptr until the creation has succeeded: a failure destroys
// the pane and leaves the members as they were. After release() the parent window deletes the
// pane, as wxWidgets does with child windows, and the frame keeps plain pointers to the pane and
// its tree.
wxWindow* CMainFrame::CreateModePane(int itemId, wxWindow* parent)
{
    switch (itemId) {
    case kItemUser: {
        auto pane = std::make_unique<CShortcutPaneUser>();
        // The bar must exist before this pane is made. The size is in pixels, and a width of 0
        // leaves the width to the font.
        m_wndShortcutBar->SetPaneCaptionFont(wxFont(wxFontInfo(wxSize(0, 20)).Bold().FaceName("Tahoma")));
        if (!pane->CreatePane(parent, ostrel::ui::LoadString(kItemUser)))
            return nullptr;
        m_pPaneUser = pane.release();
        m_pUserTree = m_pPaneUser->GetTree();
        return m_pPaneUser;
    }
    case kItemDevice: {
        auto pane = std::make_unique<CShortcutPaneDevice>();
        if (!pane->CreateItems(parent))
            return nullptr;
        m_pPaneDevice = pane.release();
        m_pDeviceTree = m_pPaneDevice->GetTree();
        return m_pPaneDevice;
    }
    case kItemMonitoring: {
        auto pane = std::make_unique<CShortcutPaneMonitoring>();
        if (!pane->CreateItems(parent))
            return nullptr;
        m_pPaneMonitoring = pane.release();
        m_pMonitoringTree = m_pPaneMonitoring->GetTree();
        return m_pPaneMonitoring;
    }
    case kItemTA: {
        auto pane = std::make_unique<CShortcutPaneTA>();
        if (!pane->CreateItems(parent))
            return nullptr;
        m_pPaneTA = pane.release();
        m_pTATree = m_pPaneTA->GetTree();
        return m_pPaneTA;
    }
    case kItemDoors: {
        auto pane = std::make_unique<CShortcutPaneDoors>();
        if (!pane->CreateItems(parent))
            return nullptr;
        m_pPaneDoors = pane.release();
        m_pDoorsTree = m_pPaneDoors->GetTree();
        return m_pPaneDoors;
    }
    case kItemLift: {
        auto pane = std::make_unique<CShortcutPaneLift>();
        if (!pane->CreateItems(parent))
            return nullptr;
        m_pPaneLift = pane.release();
        m_pLiftTree = m_pPaneLift->GetTree();
        return m_pPaneLift;
    }
    // Null stands for an unknown item as well as for a pane that could not be created.
    default: return nullptr;
    }
}

void CMainFrame::BindNavigationCommands()
{
    Bind(wxEVT_MENU, &CMainFrame::OnNavigateBack, this, ID_NAVIGATE_BACK);
    Bind(wxEVT_MENU, &CMainFrame::OnNavigateForward, this, ID_NAVIGATE_FORWARD);
    Bind(wxEVT_MENU, &CMainFrame::OnRefresh, this, ID_REFRESH);
    Bind(wxEVT_MENU, &CMainFrame::OnFindUser, this, ID_FIND_USER);
    // wxWidgets sends update events again and again while idle, so these handlers only compare
    // members and rights. Refresh has no such handler and is not disabled here.
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateNavigateBack, this, ID_NAVIGATE_BACK);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateNavigateForward, this, ID_NAVIGATE_FORWARD);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateFindUser, this, ID_FIND_USER);
}

// Returns a reference, so the same lookup serves to read, store and clear a selection. The User
// mode has no case of its own and uses slot 0 through the default.
wxTreeItemId& CMainFrame::SavedSelectionOf(int mode)
{
    switch (mode) {
    case kModeMonitoring: return m_hSavedSelection[1];
    case kModeDevice: return m_hSavedSelection[2];
    case kModeTA: return m_hSavedSelection[3];
    case kModeDoors: return m_hSavedSelection[4];
    case kModeLift: return m_hSavedSelection[5];
    default: return m_hSavedSelection[0];
    }
}

// Enters the mode of a bar item. 1 accepts the item and 0 refuses it; SelectShortcutItemOfMode
// marks the item on the bar only after a 1.
int CMainFrame::OnShortcutBarNotify(int itemId)
{
    const ModeItem* entry = ModeItemOfItem(itemId);
    if (!entry)
        return 1;
    // Has to precede the change of m_nMode, because SaveSelection files the item under the current
    // mode. History steps have set the new mode already and have saved by themselves, so they pass
    // by here.
    if (entry->mode != m_nMode)
        SaveSelection();

    // The same rights that offer the mode's item let the operator enter it.
    if (!IsModeOffered(entry->feature))
        return 0;

    // While navigating, the mode, item and tab are those of the target; taking the saved selection
    // here would lead somewhere else.
    if (!m_bNavigating) {
        m_nMode = entry->mode;
        m_hSelectedItem = SavedSelectionOf(entry->mode);
        // Monitoring keeps the tab it finds, so that ShowMonitoringPage can choose one before it
        // enters the mode.
        if (entry->item != kItemMonitoring)
            m_nTabIndex = 0;
    }
    if (entry->item == kItemMonitoring) {
        // Devices without T&A event keys get theirs, then the keys are read
        // as the monitoring shows them.
        SyncDeviceEventKeys();
        TheApp().ReloadTAEventConfigList();
    }
    // Recorded before ShowSelection, which may replace a module's item by its host device; the
    // history then holds the item as it was chosen. While navigating this adds nothing.
    AddHistory(0);
    ShowSelection();
    return 1;
}

// Keeps the selected item as the place to return to in the current mode. Call it before m_nMode
// changes, as both the tree and the slot are found through it. Without a valid selection the slot
// keeps what it had.
void CMainFrame::SaveSelection()
{
    if (!m_hSelectedItem.IsOk())
        return;
    CPSMainTreeCtrl* tree = GetActiveTreeCtrl();
    // An item without a record gives way to the root. The root of the T&A tree has no record
    // either and simply stays the root.
    if (tree && !tree->GetItemRecord(m_hSelectedItem))
        m_hSelectedItem = tree->GetRootItem();
    SavedSelectionOf(m_nMode) = m_hSelectedItem;
}

int CMainFrame::GetShortcutPosOfMode(int mode)
{
    const ModeItem* entry = ModeItemOfMode(mode);
    return entry ? entry->position : 0;
}

// Finds a mode's item by its position for the levels 1 to 4, and by its caption for other levels
// or when the position holds something else. 0 means that the bar does not offer the mode.
int CMainFrame::GetShortcutItemOfMode(int mode)
{
    const ModeItem* entry = ModeItemOfMode(mode);
    if (!entry || !m_wndShortcutBar)
        return 0;
    const int level = TheApp().m_pAdminPrivilegeList->nLevel;
    if (level >= 1 && level <= 4) {
        // A User-level administrator's bar lacks modes before T&A: then the
        // item is found by its caption as for a custom level.
        const size_t position = static_cast<size_t>(entry->position - 1);
        // The count is tested first because a bar with fewer items has nothing at that index.
        // kModeDevice has position 3, so index 2 must hold kItemDevice; if an earlier mode is left
        // out, another item stands there and the captions are searched.
        if (position < m_wndShortcutBar->GetItemCount() && m_wndShortcutBar->GetItemId(position) == entry->item)
            return entry->item;
    }
    // An item's id is also the id of its caption string, so this works as long as the bar takes
    // its captions from the same strings.
    const wxString caption = ostrel::ui::LoadString(entry->item);
    for (size_t i = 0; i < m_wndShortcutBar->GetItemCount(); ++i)
        if (m_wndShortcutBar->GetItemCaption(i) == caption)
            return m_wndShortcutBar->GetItemId(i);
    return 0;
}

void CMainFrame::SelectShortcutItemOfMode(int mode)
{
    // The bar's notification shows the mode, as an operator's click would.
    const int item = GetShortcutItemOfMode(mode);
    // The notification runs first and its answer decides: a refused mode leaves the bar's mark
    // where it was.
    if (item && m_wndShortcutBar && OnShortcutBarNotify(item))
        m_wndShortcutBar->SelectItem(item);
}

// The mode's method sets m_nPageIndex. If it returns early the index stays, so the page shown
// before remains and only the caption follows the selection.
void CMainFrame::ShowSelection()
{
    if (!m_hSelectedItem.IsOk())
        return;
    switch (m_nMode) {
    case kModeUser: ShowUserSelection(); break;
    case kModeMonitoring: ShowMonitoringSelection(); break;
    case kModeDevice: ShowDeviceSelection(); break;
    case kModeTA: ShowTASelection(); break;
    case kModeDoors: ShowDoorsSelection(); break;
    // The Lift mode ends here, keeping the page that is shown.
    default: break;
    }
    // The page on screen changes only here; until then a new m_nPageIndex is just a number.
    if (m_wndSplitter2)
        m_wndSplitter2->ShowView(m_nViewIds[m_nPageIndex]);
    UpdateCaptionBar();
    UpdateCaptionTitle();
}

// Only records the page, which ShowSelection then brings up. The range is tested before m_pViews
// is indexed.
bool CMainFrame::ShowPage(int page)
{
    // A page whose view is not built keeps the view that is shown.
    if (page < 0 || page >= kFramePageSlots || !m_pViews[page])
        return false;
    m_nPageIndex = page;
    return true;
}

void CMainFrame::ShowUserSelection()
{
    const TreeItemData* record = GetTreeItemData(m_hSelectedItem);
    if (!record)
        return;
    // The root has id 0 and loads the list with department 0; a department loads it with its own
    // id. Other records are taken as users.
    if (record->nItemID == 0 || record->nType == TREE_DEPARTMENT) {
        if (auto* list = dynamic_cast<CUserListPage*>(m_pViews[kPageUserList])) {
            list->LoadUserList(static_cast<int>(record->nItemID));
            list->RefillReport();
        }
        ShowPage(kPageUserList);
        // Only ReloadSelection raises this flag. It is cleared before the tree is told to select,
        // so that a ShowSelection set off by that does not enter this block again.
        if (record->nItemID == 0 && TheApp().m_bSelectionLoading) {
            TheApp().m_bSelectionLoading = 0;
            // A copy stays valid even if the selection leads to the records being replaced.
            const TreeItemData copy = *record;
            if (m_pUserTree)
                m_pUserTree->SelectTreeItemData(&copy);
        }
        return;
    }
    if (auto* basic = dynamic_cast<CUserBasicPage*>(m_pViews[kPageUserBasic])) {
        basic->LoadUser(static_cast<int>(record->nItemID));
        // std::clamp needs an upper bound that is not below the lower one, hence the test for
        // tabs. With 3 tabs a remembered tab 5 opens tab 2.
        if (basic->GetTabCount() > 0) {
            m_nTabIndex = std::clamp(m_nTabIndex, 0, basic->GetTabCount() - 1);
            basic->SelectTab(m_nTabIndex);
        }
    }
    ShowPage(kPageUserBasic);
}

void CMainFrame::ShowMonitoringSelection()
{
    const TreeItemData* record = GetTreeItemData(m_hSelectedItem);
    if (!record)
        return;
    if (auto* view = dynamic_cast<CMonitoringPage*>(m_pViews[kPageMonitoring])) {
        // While an alarmed item blinks, the monitored doors stay those of the alarm.
        const bool blinking = m_hBlinkItem.IsOk() && m_bKeepBlinking;
        // Items of other types leave the collected doors as they are and only choose the tab.
        if (!blinking && (record->nType == TREE_MONITORING_ROOT || record->nType == TREE_DOOR))
            view->CollectMonitoredDoors();
        view->SelectPage(m_nTabIndex);
    }
    ShowPage(kPageMonitoring);
}

// The record decides between three results: id 0 lists the devices, a reader or device opens the
// container page of its model, and a module or lift board hands the selection to its parent item.
void CMainFrame::ShowDeviceSelection()
{
    const TreeItemData* record = GetTreeItemData(m_hSelectedItem);
    if (!record)
        return;
    if (record->nItemID == 0) {
        // The device root or the server item: the list read again each time.
        if (auto* list = dynamic_cast<CDeviceListPage*>(m_pViews[kPageDeviceList])) {
            list->GetDeviceList();
            // The root and the server item both have id 0, so the type tells the report which of
            // them was chosen.
            list->FillReport(record->nType);
        }
        ShowPage(kPageDeviceList);
        if (TheApp().m_bSelectionLoading) {
            // Cleared before the selection for the same reason as in ShowUserSelection: the tree
            // may call back into this method.
            TheApp().m_bSelectionLoading = 0;
            const TreeItemData copy = *record;
            if (m_pDeviceTree)
                m_pDeviceTree->SelectTreeItemData(&copy);
        }
        return;
    }
    if (record->nType == TREE_READER || record->nType == TREE_DEVICE) {
        const DeviceListItem* device = TheApp().FindDevice(record->nItemID);
        // The model in the application's device list takes precedence; the tree record's model
        // serves when that list does not know the device.
        const int page = ReaderPageOfModel(device ? static_cast<int>(device->nModel) : record->nModel);
        if (page < 0 || !m_pViews[page])
            return;
        // A container without tabs would give an upper bound of -1, which std::clamp does not
        // accept; the max raises it to 0. With 4 tabs a remembered tab 6 becomes 3.
        if (auto* container = dynamic_cast<CReaderContainerPage*>(m_pViews[page])) {
            // One remembered tab for every container, clamped to this one's tabs.
            m_nTabIndex = std::clamp(m_nTabIndex, 0, std::max(0, container->GetTabCount() - 1));
            container->LoadDevice(record->nItemID);
            container->SelectTab(m_nTabIndex);
        }
        // Set without ShowPage, since the view in this slot was tested above.
        m_nPageIndex = page;
        return;
    }
    if (record->nType == TREE_ZELK_IO || record->nType == TREE_LIFT_BOARD) {
        // A module shows its host device.
        const wxTreeItemId host = m_pDeviceTree ? m_pDeviceTree->GetItemParent(m_hSelectedItem) : wxTreeItemId();
        if (host.IsOk()) {
            // Set before SelectItem, which makes wxWidgets send a selection event: its handler
            // then finds the host as the selected item.
            m_hSelectedItem = host;
            m_pDeviceTree->SelectItem(host);
        }
    }
}

// The page is loaded by kind, not by item: a single shift and the group "Shift" carry the same
// type and lead to the same list.
void CMainFrame::ShowTASelection()
{
    const TreeItemData* record = GetTreeItemData(m_hSelectedItem);
    // The root (no record) lists every kind.
    if (auto* view = dynamic_cast<CTAItemPage*>(m_pViews[kPageTAItems]))
        view->LoadItems(record ? record->nType : 0);
    ShowPage(kPageTAItems);
}

void CMainFrame::ShowDoorsSelection()
{
    const TreeItemData* record = GetTreeItemData(m_hSelectedItem);
    // A zone, or a zone's reader, shows the zone; doors have no view yet.
    uint32_t zone = 0;
    if (record && record->nType == TREE_ZONE)
        zone = record->nItemID;
    else if (record && record->nType == TREE_READER && m_pDoorsTree)
        if (const TreeItemData* parent = m_pDoorsTree->GetItemRecord(m_pDoorsTree->GetItemParent(m_hSelectedItem));
            parent && parent->nType == TREE_ZONE)
            zone = parent->nItemID;
    // 0 stands for no zone, so a door, a door group or the root leaves the page as it is.
    if (zone == 0)
        return;
    if (auto* view = dynamic_cast<CZoneConfigPage*>(m_pViews[kPageZoneConfig]))
        view->LoadZone(zone);
    ShowPage(kPageZoneConfig);
}

// Writes a count and the selected item's name below the pane's caption. Where a list mixes record
// types, only the type that the line speaks of is counted.
void CMainFrame::UpdateCaptionBar()
{
    CShortcutPane* pane = nullptr;
    wxString line1;
    int count = 0;
    // Not 0 but -1 means that no list is shown, because an empty list has a genuine count of 0.
    int shownCount = -1; // users the list shows, when it is shown
    switch (m_nMode) {
    case kModeUser:
        pane = m_pPaneUser;
        if (const auto* list = dynamic_cast<const CUserListPage*>(m_pViews[kPageUserList])) {
            // The list page knows its total. Without that page the user records of the tree list
            // are counted, leaving out the departments.
            count = list->GetTotalUsers();
            if (m_nPageIndex == kPageUserList)
                shownCount = list->GetRowCount();
        } else {
            for (const TreeItemData* record : m_listUsers.Items<TreeItemData>())
                count += record->nType == TREE_USER ? 1 : 0;
        }
        line1 = wxString::Format("Total : %d", count);
        break;
    case kModeDevice:
        pane = m_pPaneDevice;
        // Modules and lift boards stand in the same list and are not counted as devices.
        for (const TreeItemData* record : m_listDevices.Items<TreeItemData>())
            count += record->nType == TREE_READER || record->nType == TREE_DEVICE ? 1 : 0;
        line1 = wxString::Format("Total : %d", count);
        break;
    case kModeMonitoring:
        pane = m_pPaneMonitoring;
        // Without the monitoring view the first line stays empty.
        if (const auto* view = dynamic_cast<const CMonitoringPage*>(m_pViews[kPageMonitoring]))
            line1 = wxString::Format("Log Count : %d", view->GetLogCount());
        break;
    case kModeDoors:
        pane = m_pPaneDoors;
        // The readers of the zones share this list, so the type has to be checked.
        for (const TreeItemData* record : m_listZones.Items<TreeItemData>())
            count += record->nType == TREE_ZONE ? 1 : 0;
        line1 = wxString::Format("Zones : %d", count);
        break;
    case kModeTA:
        pane = m_pPaneTA;
        count = m_listTimeCategories.GetCount() + m_listDailySchedules.GetCount() + m_listShifts.GetCount();
        line1 = wxString::Format("Total : %d", count);
        break;
    case kModeLift:
        pane = m_pPaneLift;
        for (const TreeItemData* record : m_listLifts.Items<TreeItemData>())
            count += record->nType == TREE_LIFT ? 1 : 0;
        line1 = wxString::Format("Total : %d", count);
        break;
    default: return;
    }
    // The mode's pane may not have been created, and then there is nowhere to write.
    if (!pane)
        return;
    CPSMainTreeCtrl* tree = GetActiveTreeCtrl();
    const wxString selected = tree && m_hSelectedItem.IsOk() ? tree->GetItemText(m_hSelectedItem) : wxString();
    // With the user list on screen and 12 rows in it the line ends in "(12)"; otherwise the number
    // is left out.
    pane->SetDetailsLines(line1, shownCount >= 0 ? wxString::Format("Selected : %s (%d)", selected, shownCount)
                                                 : wxString::Format("Selected : %s", selected));
}

// Shows the selection once more with m_bSelectionLoading raised, which makes the root cases of the
// User and Device modes select their item in the tree anew.
void CMainFrame::ReloadSelection()
{
    TheApp().m_bSelectionLoading = 1;
    ShowSelection();
    // The root cases have cleared the flag themselves; this covers the other paths, so that it
    // does not leak into an ordinary selection.
    TheApp().m_bSelectionLoading = 0;
}

void CMainFrame::OnRefresh(wxCommandEvent&)
{
    ReloadSelection();
}

// Records the current place and returns its entry, or null while navigating or when the item has
// no record, as with the T&A root. The pointer leads into a vector and is good only until the
// history changes.
CMainFrame::NavigationEntry* CMainFrame::AddHistory(int tab)
{
    if (m_bNavigating || !m_hSelectedItem.IsOk())
        return nullptr;
    const TreeItemData* record = GetTreeItemData(m_hSelectedItem);
    if (!record)
        return nullptr;
    // The id and type go along with the handle, so that RebindHistoryItems can find the item again
    // after a rebuild.
    NavigationEntry entry{m_nMode, m_hSelectedItem, tab, record->nItemID, record->nType};
    if (!m_arrHistory.empty()) {
        const NavigationEntry& last = m_arrHistory.back();
        // Showing the latest place again adds no second entry but moves the index back to the end.
        // Only the last entry is compared, so A, B, A makes three entries.
        if (last.nMode == entry.nMode && last.hItem == entry.hItem && last.nTab == entry.nTab) {
            m_nHistoryIndex = static_cast<int>(m_arrHistory.size()) - 1;
            return &m_arrHistory.back();
        }
    }
    // The oldest entry makes room before the new one is added, which keeps the size within
    // kHistoryMax.
    if (m_arrHistory.size() >= kHistoryMax)
        m_arrHistory.erase(m_arrHistory.begin());
    m_arrHistory.push_back(entry);
    // Entries after the old index are not cut off. After A, B, C and two steps back to A, a visit
    // to D gives A, B, C, D with index 3, and Back then leads to C.
    m_nHistoryIndex = static_cast<int>(m_arrHistory.size()) - 1;
    return &m_arrHistory.back();
}

void CMainFrame::OnNavigateBack(wxCommandEvent&)
{
    // After a removal the index equals the number of entries, one past the end. With 3 entries it
    // steps from 3 to 2, which is the last one.
    if (m_nHistoryIndex > 0) {
        --m_nHistoryIndex;
        NavigateHistory();
    }
}

void CMainFrame::OnNavigateForward(wxCommandEvent&)
{
    if (m_nHistoryIndex < static_cast<int>(m_arrHistory.size()) - 1) {
        ++m_nHistoryIndex;
        NavigateHistory();
    }
}

void CMainFrame::OnUpdateNavigateBack(wxUpdateUIEvent& event)
{
    event.Enable(m_nHistoryIndex != 0 && !m_arrHistory.empty());
}

void CMainFrame::OnUpdateNavigateForward(wxUpdateUIEvent& event)
{
    event.Enable(m_nHistoryIndex < static_cast<int>(m_arrHistory.size()) - 1);
}

// Goes to the entry at m_nHistoryIndex. Another tab of the same item, another item of the mode and
// another mode are handled apart, since each needs a different part of the frame to move.
void CMainFrame::NavigateHistory()
{
    if (m_nHistoryIndex < 0 || m_nHistoryIndex >= static_cast<int>(m_arrHistory.size()))
        return;
    m_bNavigating = true;
    // A copy, because the handlers that run below may change m_arrHistory and leave a reference
    // dangling.
    const NavigationEntry entry = m_arrHistory[static_cast<size_t>(m_nHistoryIndex)];
    // Within the mode, an entry whose item was forgotten and not found again changes nothing on
    // screen.
    if (entry.nMode == m_nMode) {
        if (entry.hItem == m_hSelectedItem) {
            m_nTabIndex = entry.nTab;
            ShowSelection();
        } else if (entry.hItem.IsOk()) {
            m_hSelectedItem = entry.hItem;
            m_nTabIndex = entry.nTab;
            // The tree's selection handler shows it; an item the tree has
            // selected already sends no notification.
            CPSMainTreeCtrl* tree = GetActiveTreeCtrl();
            if (tree && tree->GetSelection() != entry.hItem)
                tree->SelectItem(entry.hItem);
            else
                ShowSelection();
        }
    } else {
        // Saved while m_nMode is still the old mode. OnShortcutBarNotify then sees the mode
        // already set and does not save the new item in its place.
        SaveSelection();
        m_nMode = entry.nMode;
        m_hSelectedItem = entry.hItem;
        m_nTabIndex = entry.nTab;
        SelectShortcutItemOfMode(entry.nMode);
    }
    // Cleared by hand: a return added above this line has to clear it as well, or later visits
    // would not be recorded.
    m_bNavigating = false;
}

namespace {

// Device ids name one device whatever its item shows it as.
bool IsDeviceItemType(int nType)
{
    return nType == TREE_READER || nType == TREE_DEVICE || nType == TREE_ZELK_IO || nType == TREE_LIFT_BOARD;
}

// The ids have to be compared by the caller. A device stored as TREE_READER then also matches a
// request that names it TREE_DEVICE, while a user and a department with the same id stay apart.
bool IsSameThing(int nType, int nOtherType)
{
    return nType == nOtherType || (IsDeviceItemType(nType) && IsDeviceItemType(nOtherType));
}

} // namespace

// Removes the places of an item from the current mode's history, by handle or by id and type. The
// index returned is one past the last entry left, so the next Back opens that entry.
int CMainFrame::RemoveHistoryItem(const wxTreeItemId& item)
{
    // The places of the item's record go too: a rebuild or a deletion may have
    // taken their handle already.
    const TreeItemData* record = GetTreeItemData(item);
    // Keeps the 0 values below, which only fill in for a missing record, from being compared with
    // real entries.
    const bool byRecord = record != nullptr;
    const uint32_t id = record ? record->nItemID : 0;
    const int type = record ? record->nType : 0;
    m_arrHistory.erase(std::remove_if(m_arrHistory.begin(), m_arrHistory.end(),
                                      [&](const NavigationEntry& e) {
                                          return e.nMode == m_nMode &&
                                                 ((item.IsOk() && e.hItem == item) ||
                                                  (byRecord && e.nItemID == id && IsSameThing(e.nType, type)));
                                      }),
                       m_arrHistory.end());
    m_nHistoryIndex = static_cast<int>(m_arrHistory.size());
    return m_nHistoryIndex;
}

// The same removal for a caller that has no tree item, just the id and type.
void CMainFrame::RemoveHistory(uint32_t nItemID, int nType)
{
    m_arrHistory.erase(std::remove_if(m_arrHistory.begin(), m_arrHistory.end(),
                                      [&](const NavigationEntry& e) {
                                          return e.nMode == m_nMode && e.nItemID == nItemID &&
                                                 IsSameThing(e.nType, nType);
                                      }),
                       m_arrHistory.end());
    m_nHistoryIndex = static_cast<int>(m_arrHistory.size());
}

// Gives the entries of a rebuilt tree their new items. It has to run after the tree is filled,
// when the records hold the new handles. An entry whose record is not found is left unchanged.
void CMainFrame::RebindHistoryItems(int mode)
{
    for (NavigationEntry& entry : m_arrHistory) {
        if (entry.nMode != mode)
            continue;
        // The Doors tree is filled from copies in m_listDoorsMode, so the handles are in those;
        // the general lookup would search m_listDoors.
        const TreeItemData* record = mode == kModeDoors ? FindDoorsTreeRecord(entry.nType, entry.nItemID)
                                                        : FindTreeItemData(entry.nType, entry.nItemID);
        if (record && record->hTreeItem)
            entry.hItem = wxTreeItemId(record->hTreeItem);
    }
}

// The handle of a deleted item must not be used again, so it is cleared in the selection, the
// saved selections, the history and the blinking item.
void CMainFrame::ForgetTreeItem(const wxTreeItemId& item)
{
    // Entries of a deleted item keep their record's id and type: a rebuild
    // gives them the new item again.
    if (m_hSelectedItem == item)
        m_hSelectedItem = wxTreeItemId();
    for (wxTreeItemId& saved : m_hSavedSelection)
        if (saved == item)
            saved = wxTreeItemId();
    for (NavigationEntry& entry : m_arrHistory)
        if (entry.hItem == item)
            entry.hItem = wxTreeItemId();
    if (m_hBlinkItem == item)
        m_hBlinkItem = wxTreeItemId();
}

// Forgets the items of a whole mode without touching its tree. m_hSelectedItem belongs to the
// current mode and is cleared only if that is the one meant.
void CMainFrame::ForgetModeItems(int mode)
{
    if (mode == m_nMode)
        m_hSelectedItem = wxTreeItemId();
    SavedSelectionOf(mode) = wxTreeItemId();
    for (NavigationEntry& entry : m_arrHistory)
        if (entry.nMode == mode)
            entry.hItem = wxTreeItemId();
}

// Goes to the root of the User tree and then opens the window registered for the command. The move
// is made under m_bNavigating, so it leaves no entry in the history.
void CMainFrame::OnFindUser(wxCommandEvent&)
{
    m_bNavigating = true;
    if (m_nMode == kModeUser) {
        if (m_pUserTree && m_pUserTree->GetRootItem() != m_hSelectedItem) {
            m_nTabIndex = 0;
            m_pUserTree->SelectItem(m_pUserTree->GetRootItem());
        }
    } else if (m_pUserTree) {
        SaveSelection();
        m_nMode = kModeUser;
        m_hSelectedItem = m_pUserTree->GetRootItem();
        m_nTabIndex = 0;
        SelectShortcutItemOfMode(kModeUser);
    }
    // Lowered before the window opens, so that places reached from there can be recorded again.
    m_bNavigating = false;
    if (const CommandDialogOpener* open = FindCommandDialog(ID_FIND_USER))
        (*open)(this);
}

void CMainFrame::OnUpdateFindUser(wxUpdateUIEvent& event)
{
    const AdminPrivilegeList& admin = *TheApp().m_pAdminPrivilegeList;
    // The levels 1 to 4 may search without further checks. A custom level needs some authority
    // over users, and other levels find the command disabled.
    event.Enable((admin.nLevel >= 1 && admin.nLevel <= 4) ||
                 (admin.nLevel >= ADMIN_LEVEL_CUSTOM_FIRST && GetAuthority(&admin, FEATURE_USER) != 0));
}

void CMainFrame::ShowMonitoringPage(int tab)
{
    if (m_nMode != kModeMonitoring) {
        SaveSelection();
        m_nMode = kModeMonitoring;
        m_hSelectedItem = m_hBlinkItem;
        m_nTabIndex = tab;
        SelectShortcutItemOfMode(kModeMonitoring);
    } else if (m_nTabIndex != tab) {
        m_nTabIndex = tab;
    }
    // Needed when the mode was already Monitoring, because that path does not go through
    // ShowSelection.
    if (auto* view = dynamic_cast<CMonitoringPage*>(m_pViews[kPageMonitoring]))
        view->SelectPage(tab);
}

// One item blinks at a time. The previous one gets the door picture back if it was caught in its
// alarm phase, since the timer will not touch it again.
void CMainFrame::BlinkTreeItem(const wxTreeItemId& item)
{
    m_bKeepBlinking = true;
    if (m_hBlinkItem.IsOk() && m_hBlinkItem != item && m_pMonitoringTree &&
        m_pMonitoringTree->GetItemImage(m_hBlinkItem) == kBlinkImageAlarm)
        m_pMonitoringTree->SetItemImage(m_hBlinkItem, kBlinkImageDoor);
    m_hBlinkItem = item;
    // The first change comes after half a second; from then on OnNavigationTimer sets the timer
    // again with 1000 ms.
    SetTimer(kTimerBlink, 500);
}

// True means that the timer was one of these two, even if there was nothing to do; false leaves
// the id to the caller.
bool CMainFrame::OnNavigationTimer(int id)
{
    if (id == kTimerReselect) {
        // Stopped at the first tick, so each request selects the item just once.
        KillTimer(kTimerReselect);
        CPSMainTreeCtrl* tree = GetActiveTreeCtrl();
        if (const TreeItemData* record = GetTreeItemData(m_hSelectedItem); record && tree) {
            const TreeItemData copy = *record;
            tree->SelectTreeItemData(&copy);
        }
        return true;
    }
    if (id == kTimerBlink) {
        // Outside the Monitoring mode the timer keeps running and changes nothing.
        if (m_nMode != kModeMonitoring)
            return true;
        KillTimer(kTimerBlink);
        // A rebuild or deletion may have cleared the item. The timer is already stopped here, so
        // the blinking ends.
        if (!m_hBlinkItem.IsOk() || !m_pMonitoringTree)
            return true;
        int image;
        // The phase flips with each tick: true shows the alarm and turns false, the next tick
        // shows the door and turns true. Once m_bKeepBlinking is off the door picture is chosen in
        // either phase, so the item does not stay in alarm.
        if (m_bBlinkPhase && m_bKeepBlinking) {
            m_bBlinkPhase = false;
            image = kBlinkImageAlarm;
        } else {
            m_bBlinkPhase = true;
            image = kBlinkImageDoor;
        }
        const int current = m_pMonitoringTree->GetItemImage(m_hBlinkItem);
        if (current == kBlinkImageAlarm || current == kBlinkImageDoor)
            m_pMonitoringTree->SetItemImage(m_hBlinkItem, image);
        // When the blinking is called off, this last pass forgets the item and leaves the timer
        // stopped.
        if (m_bKeepBlinking)
            SetTimer(kTimerBlink, 1000);
        else
            m_hBlinkItem = wxTreeItemId();
        return true;
    }
    return false;
}
