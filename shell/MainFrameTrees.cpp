// The main frame's tree lists: loading them through the libraries, rebuilding
// a mode's tree from them, and the lookups by id and type code.

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/records/RecordText.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/TimecardOps.h"
#include "app/records/ops/WardenOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameRights.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

using namespace ostrel::shell;

namespace {

// The tree-rebuilding flag, set for the whole of a rebuild.
class TreeReloadScope {
public:
    // The previous value is kept and restored, so a scope inside another does not lower the flag
    // early, and each way out of ReloadTree resets it.
    TreeReloadScope() : m_previous(TheApp().m_bTreeReload) { TheApp().m_bTreeReload = 1; }
    ~TreeReloadScope() { TheApp().m_bTreeReload = m_previous; }

private:
    int m_previous;
};

// Refills `list` through a library's tree-list operation. A failure says so in
// a box of `errorText` and leaves the list empty, whatever the library had
// put in it.
template <class Load>
bool LoadTreeList(CObLinkedList& list, const Load& load, const char* errorText)
{
    // Callers must not keep pointers to this list's records across a reload.
    list.RemoveAll();
    // Only a negative result is an error; 0 passes, so an empty list can be a successful load.
    if (load(&list) >= 0)
        return true;
    list.RemoveAll();
    ostrel::ui::MessageBox(errorText);
    return false;
}

// Camera records (312 bytes): id at offset 0, kind at 304, status at 308.
constexpr size_t kCameraRecordSize = 312;
constexpr size_t kCameraKindOffset = 304;
// The status is the last field: 308 plus its 4 bytes ends exactly at the record size of 312.
constexpr size_t kCameraStatusOffset = 308;

} // namespace

namespace {

// The user tree's records: departments and users as the administrator may see them.
bool LoadUserTreeList(CObLinkedList& list)
{
    if (!LoadTreeList(
            list, [](CObLinkedList* records) { return OSTREL_CALL(Roster, SelectUserTreeList, 0, 1, records); },
            "SelectUserTreeList() Error"))
        return false;
    const AdminPrivilegeList& admin = *TheApp().m_pAdminPrivilegeList;
    if (admin.nLevel != ADMIN_LEVEL_USER)
        return true;
    // A User-level administrator sees only their own user.
    int userIndex = 0;
    // A failed lookup falls back to index 0 and the filter below still runs, so an error does not
    // show this administrator the other users.
    if (OSTREL_CALL(Roster, SelectUserIndex, admin.szAdminID, &userIndex) < 0)
        userIndex = 0;
    for (ObNode* node = list.GetHead(); node;) {
        // Read before the node may be removed, since a removed node can no longer lead to the next
        // one.
        ObNode* next = node->pNext;
        const auto* record = static_cast<const TreeItemData*>(node->pItem);
        // Departments go as well as other users, which leaves the one user without a group above
        // it.
        if (!record || record->nType == TREE_DEPARTMENT ||
            (record->nType == TREE_USER && static_cast<int>(record->nItemID) != userIndex))
            list.RemoveNode(node);
        node = next;
    }
    return true;
}

// Replaces the records of `list` with those of `from`, which is left empty.
void TakeRecords(CObLinkedList& list, CObLinkedList& from)
{
    list.RemoveAll();
    // The record itself changes lists and is not copied. If it cannot be added, no list would own
    // it any longer, so it is freed at once.
    for (ObNode* node = from.GetHead(); node; node = node->pNext)
        if (!list.AddTail(node->pItem))
            FreeRecord(node->pItem);
    // Ownership is off while the nodes go, or RemoveNodes would free the records that `list` has
    // just taken. It is switched on again so that `from` cleans up whatever it is given later.
    from.SetOwnsItems(false);
    from.RemoveNodes();
    from.SetOwnsItems(true);
}

} // namespace

bool CMainFrame::SelectUserTreeList()
{
    return LoadUserTreeList(m_listUsers);
}

bool CMainFrame::SelectZoneTreeList()
{
    if (!LoadTreeList(
            m_listZones, [](CObLinkedList* list) { return OSTREL_CALL(Fleet, SelectZoneTreeList, list); },
            "SelectZoneTreeList() Error"))
        return false;
    // Done only after a successful load; a failed one has left nothing to filter.
    DropItemsWithHiddenReaders(m_listZones, TREE_ZONE);
    return true;
}

bool CMainFrame::SelectDoorTreeList()
{
    if (!LoadTreeList(
            m_listDoors, [](CObLinkedList* list) { return OSTREL_CALL(Fleet, SelectDoorTreeList, list); },
            "SelectDoorTreeList() Error"))
        return false;
    DropItemsWithHiddenReaders(m_listDoors, TREE_DOOR);
    return true;
}

// One hidden reader is enough to drop its zone or door. nParentType tells which of the two the
// readers in this list belong to.
void CMainFrame::DropItemsWithHiddenReaders(CObLinkedList& list, int nParentType)
{
    // The levels below the custom ones see the list unfiltered.
    if (TheApp().m_pAdminPrivilegeList->nLevel < ADMIN_LEVEL_CUSTOM_FIRST)
        return;
    // A custom level sees a zone or door only when it may see every reader of it.
    if (m_listDevices.GetCount() == 0)
        SelectDeviceTreeList();
    for (ObNode* node = list.GetHead(); node;) {
        ObNode* next = node->pNext;
        const auto* record = static_cast<const TreeItemData*>(node->pItem);
        // Visibility is judged by the device list, which is why an empty one is loaded first;
        // otherwise each reader would count as hidden.
        if (record && record->nType == TREE_READER && !HasDeviceItem(record->nItemID)) {
            // Read before the node is removed, because the record may go with it.
            const uint32_t parent = record->nParentID;
            list.RemoveNode(node);
            for (ObNode* p = list.GetHead(); p; p = p->pNext) {
                const auto* candidate = static_cast<const TreeItemData*>(p->pItem);
                if (candidate && candidate->nType == nParentType && candidate->nItemID == parent) {
                    // The parent may be the very node that the outer walk visits next. With a
                    // reader followed directly by its zone, `next` is the zone, so it has to move
                    // on before the zone is removed.
                    if (p == next)
                        next = p->pNext;
                    list.RemoveNode(p);
                    break;
                }
            }
        }
        node = next;
    }
}

bool CMainFrame::SelectAccessGroupTreeList()
{
    return LoadTreeList(
        m_listAccessGroups, [](CObLinkedList* list) { return OSTREL_CALL(Warden, SelectAccessGroupTreeList, list); },
        "SelectAccessGroupTreeList() Error");
}

bool CMainFrame::SelectTimezoneTreeList()
{
    return LoadTreeList(
        m_listTimezones, [](CObLinkedList* list) { return OSTREL_CALL(Warden, SelectTimezoneTreeList, list); },
        "SelectTimezoneTreeList() Error");
}

bool CMainFrame::SelectHolidayTreeList()
{
    return LoadTreeList(
        m_listHolidays, [](CObLinkedList* list) { return OSTREL_CALL(Warden, SelectHolidayTreeList, list); },
        "SelectHolidayTreeList() Error ");
}

bool CMainFrame::SelectDeviceTreeList()
{
    return LoadTreeList(
        m_listDevices, [](CObLinkedList* list) { return OSTREL_CALL(Deploy, SelectDeviceTreeList, list); },
        "SelectDeviceTreeList() Error");
}

// The results are kept apart and joined at the end: calls chained with && would skip the lists
// after a failure and leave their old records in place.
bool CMainFrame::SelectTATreeLists()
{
    const bool categories = LoadTreeList(
        m_listTimeCategories,
        [](CObLinkedList* list) { return OSTREL_CALL(Timecard, SelectTimeCategoryTreeList, list); },
        "SelectTimeCategoryTreeList() Error");
    const bool schedules = LoadTreeList(
        m_listDailySchedules,
        [](CObLinkedList* list) { return OSTREL_CALL(Timecard, SelectDailyScheduleTreeList, list); },
        "SelectDailyScheduleTreeList() Error");
    const bool shifts = LoadTreeList(
        m_listShifts, [](CObLinkedList* list) { return OSTREL_CALL(Timecard, SelectShiftTreeList, list); },
        "SelectShiftTreeList() Error");
    return categories && schedules && shifts;
}

bool CMainFrame::SelectLiftTreeList()
{
    return LoadTreeList(
        m_listLifts, [](CObLinkedList* list) { return OSTREL_CALL(Fleet, SelectLiftTreeList, list); },
        "SelectLiftTreeList() Error");
}

// Keeps one root record per type in m_listRoots, replacing the one of the tree before. The list
// owns the record returned; null means that it could not be made or stored.
TreeItemData* CMainFrame::AddRootItem(int nType, const wxTreeItemId& item)
{
    for (ObNode* node = m_listRoots.GetHead(); node; node = node->pNext) {
        const auto* record = static_cast<const TreeItemData*>(node->pItem);
        if (record && record->nType == nType) {
            // The loop has to end here, since `node` is gone and must not be used to step on.
            m_listRoots.RemoveNode(node);
            break;
        }
    }
    TreeItemData* root = NewRecord<TreeItemData>();
    if (!root)
        return nullptr;
    if (nType == TREE_SERVER) {
        CopyRecordText(root->szName, "Server");
        // The server item hangs one level below the device root.
        root->nDepth = 1;
    }
    // nItemID is not set here: FindTreeItemData looks for roots under id 0 and relies on a new
    // record having it.
    root->nType = nType;
    // The raw handle is stored; users turn it back into an item with
    // wxTreeItemId(record->hTreeItem).
    root->hTreeItem = item.GetID();
    // A record that the list did not take has no owner and is freed here.
    if (!m_listRoots.AddTail(root)) {
        FreeRecord(root);
        return nullptr;
    }
    return root;
}

// A record has room for one tree handle only. The Monitoring tree gets copies, so that its items
// and those of another tree built from the doors do not overwrite each other's handles.
void CMainFrame::CopyDoorListForMonitoring()
{
    m_listMonitoring.RemoveAll();
    for (const TreeItemData* record : m_listDoors.Items<TreeItemData>())
        AddRecordCopy(m_listMonitoring, *record);
}

// Rebuilds the tree of one mode: it remembers the selected item by id and type, empties the tree,
// loads the lists, fills the tree and looks the item up again. The result is 1 in all cases, also
// when the mode has no tree yet.
int CMainFrame::ReloadTree(int mode)
{
    TreeReloadScope reloading;
    uint32_t rememberedId = 0;
    int rememberedType = 0;
    // Must come before the items are deleted. The id and type outlast the rebuild, while the
    // handle and the record pointer do not; another mode than the current one simply starts at its
    // root.
    if (mode == m_nMode && m_hSelectedItem.IsOk())
        if (const TreeItemData* record = GetTreeItemData(m_hSelectedItem)) {
            rememberedId = record->nItemID;
            rememberedType = record->nType;
        }

    CPSMainTreeCtrl* tree = nullptr;
    wxTreeItemId root;
    if (mode == kModeUser && m_pUserTree) {
        tree = m_pUserTree;
        // Each branch freezes its tree, and the one Thaw at the end matches it. A return in
        // between would leave the tree without repainting.
        tree->Freeze();
        // Loaded into a list of its own, so that the old records are still there while the tree
        // compares them with the new ones.
        CObLinkedList fresh;
        LoadUserTreeList(fresh);
        root = tree->GetRootItem();
        if (root.IsOk() && tree->TakeRecordsIfUnchanged(&fresh)) {
            // Nothing changed: the items stay, showing the new records, and
            // end as a rebuilt tree would (its handles forgotten, folded).
            TakeRecords(m_listUsers, fresh);
            ForgetModeItems(mode);
            tree->ForgetItemHandles();
            for (const TreeItemData* record : m_listUsers.Items<TreeItemData>())
                if (const wxTreeItemId item(record->hTreeItem); item.IsOk() && tree->IsExpanded(item))
                    tree->Collapse(item);
        } else {
            tree->DeleteAllItems();
            root = tree->AddRoot(ostrel::ui::LoadString(18), 0, 0);
            tree->SetItemRecord(root, AddRootItem(TREE_DEPARTMENT, root));
            // The records move before the tree is filled, because the items must refer to the
            // records in m_listUsers; `fresh` ends with this branch.
            TakeRecords(m_listUsers, fresh);
            tree->FillRoots(&m_listUsers, root);
        }
        // Done after both paths, so that the next reload compares against what the tree shows now.
        tree->RememberFill(m_listUsers);
    } else if (mode == kModeMonitoring && m_pMonitoringTree) {
        tree = m_pMonitoringTree;
        tree->Freeze();
        // The items go before the doors are loaded and copied again, since that replaces the
        // records they refer to.
        tree->DeleteAllItems();
        root = tree->AddRoot(ostrel::ui::LoadString(25), 8, 8);
        tree->SetItemRecord(root, AddRootItem(TREE_MONITORING_ROOT, root));
        SelectDoorTreeList();
        CopyDoorListForMonitoring();
        tree->FillRoots(&m_listMonitoring, root);
        if (auto* view = dynamic_cast<ostrel::shell::CMonitoringPage*>(m_pViews[ostrel::shell::kPageMonitoring]))
            view->RefreshDoorStatusList();
    } else if (mode == kModeDevice && m_pDeviceTree) {
        tree = m_pDeviceTree;
        tree->Freeze();
        tree->DeleteAllItems();
        root = tree->AddRoot(ostrel::ui::LoadString(25), 8, 8);
        tree->SetItemRecord(root, AddRootItem(TREE_DEVICE_ROOT, root));
        // The server item is made before the devices are loaded, because FillDeviceTree takes both
        // it and the root as places for them.
        wxTreeItemId server = tree->AppendItem(root, ostrel::ui::LoadString(55), 9, 9);
        tree->SetItemRecord(server, AddRootItem(TREE_SERVER, server));
        SelectDeviceTreeList();
        tree->FillDeviceTree(&m_listDevices, root, server);
        tree->Expand(server);
    } else if (mode == kModeDoors && m_pDoorsTree) {
        // Doors and door groups, then the zones with their readers.
        tree = m_pDoorsTree;
        tree->Freeze();
        tree->DeleteAllItems();
        root = tree->AddRoot(ostrel::ui::LoadString(19), 2, 2);
        tree->SetItemRecord(root, AddRootItem(TREE_DOOR_GROUP, root));
        // The Monitoring tree reads the door list again when it is rebuilt:
        // this tree keeps copies.
        SelectDoorTreeList();
        m_listDoorsMode.RemoveAll();
        for (const TreeItemData* record : m_listDoors.Items<TreeItemData>())
            AddRecordCopy(m_listDoorsMode, *record);
        SelectZoneTreeList();
        // Both lists are filled under the same root, so the order of these two calls is the order
        // on screen.
        tree->FillRoots(&m_listDoorsMode, root);
        tree->FillRoots(&m_listZones, root);
    } else if (mode == kModeTA && m_pTATree) {
        // A root without a record over one item per kind, each holding its items.
        tree = m_pTATree;
        tree->Freeze();
        tree->DeleteAllItems();
        root = tree->AddRoot(ostrel::ui::LoadString(26), 0, 0);
        // The result is not needed: a kind that failed to load has an empty list and shows a group
        // without items.
        SelectTATreeLists();
        // A row ties a group's caption and type to the list that fills it. Another kind would also
        // need its case in GetTreeItemList, or its items could not be found by type.
        const struct {
            const char* text;
            int type;
            CObLinkedList* list;
        } kinds[] = {{"Time Category", TREE_TIME_CATEGORY, &m_listTimeCategories},
                     {"Daily Schedule", TREE_DAILY_SCHEDULE, &m_listDailySchedules},
                     {"Shift", TREE_SHIFT, &m_listShifts}};
        for (const auto& kind : kinds) {
            const int image = CPSTreeCtrl::GetImageIndex(kind.type, 0, 0);
            const wxTreeItemId group = tree->AppendItem(root, kind.text, image, image);
            // The group's record has the kind's type, which makes ShowTASelection load exactly
            // that kind when the group is selected.
            tree->SetItemRecord(group, AddRootItem(kind.type, group));
            tree->FillRoots(kind.list, group);
            tree->Expand(group);
        }
    } else if (mode == kModeLift && m_pLiftTree) {
        // The fixed node "Lift" over the lift groups and their lifts, floors and readers.
        tree = m_pLiftTree;
        tree->Freeze();
        tree->DeleteAllItems();
        const int image = CPSTreeCtrl::GetImageIndex(TREE_LIFT_NODE, 0, 0);
        root = tree->AddRoot(ostrel::ui::LoadString(kItemLift), image, image);
        tree->SetItemRecord(root, AddRootItem(TREE_LIFT_NODE, root));
        SelectLiftTreeList();
        tree->FillLiftTree(&m_listLifts, root);
    }
    // The mode is unknown or its pane has not been created. No tree was frozen, so leaving here is
    // in order.
    if (!tree)
        return 1;
    // The saved handle belonged to the old items, so the mode starts again at its root.
    SavedSelectionOf(mode) = root;
    // SetImageList does not hand over the images: wxWidgets leaves them with the caller, so
    // several trees can share them.
    tree->SetImageList(GetTreeImageList());
    tree->Expand(root);
    // This selection can notify the frame, so the remembered item is put back only after it, and
    // quietly.
    tree->SelectItem(root);
    if (mode == m_nMode) {
        // The item shown before, in the new tree; the root when it is gone.
        // The tree marks it too, so that it shows what the view and the pane show.
        TreeItemData* again = rememberedType > 0 ? FindTreeItemData(rememberedType, rememberedId) : nullptr;
        // The Doors tree's handles are in its own copies. Its root is in neither of the lists
        // searched, so it comes back as null and the fallback below picks the new root, which is
        // the same place.
        if (mode == kModeDoors)
            again = FindDoorsTreeRecord(rememberedType, rememberedId);
        m_hSelectedItem = again && again->hTreeItem ? wxTreeItemId(again->hTreeItem) : root;
        tree->SelectItemQuietly(m_hSelectedItem);
    }
    tree->Thaw();

    // The history's places of the mode get their items in the new tree,
    // whichever rebuild this was.
    RebindHistoryItems(mode);
    return 1;
}

// Modes that the rights do not offer are not loaded at all, which spares their library calls.
int CMainFrame::ReloadAllTrees()
{
    // Every mode whose item the rights offer.
    if (IsModeOffered(FEATURE_USER))
        ReloadTree(kModeUser);
    if (IsModeOffered(FEATURE_MONITORING))
        ReloadTree(kModeMonitoring);
    if (IsModeOffered(FEATURE_DEVICE))
        ReloadTree(kModeDevice);
    if (IsModeOffered(FEATURE_TA))
        ReloadTree(kModeTA);
    if (IsModeOffered(FEATURE_DOORS))
        ReloadTree(kModeDoors);
    if (IsModeOffered(FEATURE_LIFT))
        ReloadTree(kModeLift);
    return 1;
}

// Several types can share one list, so a caller has to compare the type of each record as well as
// the id. Null means that the type has no list.
CObLinkedList* CMainFrame::GetTreeItemList(int nType)
{
    switch (nType) {
    case TREE_USER:
    case TREE_DEPARTMENT: return &m_listUsers;
    case TREE_DOOR:
    case TREE_DOOR_GROUP:
    // Readers stand in the zone and device lists too. This picks the door list, and
    // FindTreeItemData goes on to the devices when that finds nothing.
    case TREE_READER: return &m_listDoors;
    case TREE_ZONE: return &m_listZones;
    case TREE_DEVICE:
    case TREE_ZELK_IO:
    case TREE_SERVER:
    case TREE_LIFT_BOARD:
    case TREE_DEVICE_ROOT: return &m_listDevices;
    case TREE_LIFT:
    case TREE_LIFT_NODE:
    case TREE_LIFT_FLOOR:
    case TREE_LIFT_GROUP: return &m_listLifts;
    case TREE_ACCESS_GROUP: return &m_listAccessGroups;
    case TREE_TIMEZONE: return &m_listTimezones;
    case TREE_HOLIDAY: return &m_listHolidays;
    case TREE_TIME_CATEGORY: return &m_listTimeCategories;
    case TREE_DAILY_SCHEDULE: return &m_listDailySchedules;
    case TREE_SHIFT: return &m_listShifts;
    case TREE_VISUAL_MAP: return &m_listVisualMaps;
    case TREE_CAMERA:
    case TREE_CAMERA_SERVER:
    case TREE_SERVER_CAMERA:
    case TREE_CAMERA_GROUP: return &m_listCameras;
    default: return nullptr;
    }
}

// The zones come first, so a reader that belongs to both a zone and a door is found as the zone's.
TreeItemData* CMainFrame::FindDoorsTreeRecord(int nType, uint32_t id)
{
    for (CObLinkedList* list : {&m_listZones, &m_listDoorsMode})
        for (TreeItemData* record : list->Items<TreeItemData>())
            if (record->nType == nType && record->nItemID == id)
                return record;
    return nullptr;
}

TreeItemData* CMainFrame::FindTreeItemData(int nType, uint32_t id)
{
    auto find = [&](const CObLinkedList* list) -> TreeItemData* {
        if (list)
            for (TreeItemData* record : list->Items<TreeItemData>())
                if (record->nType == nType && record->nItemID == id)
                    return record;
        return nullptr;
    };
    // Id 0 is kept for the root records, which are told apart by their type; the lists of real
    // items are not searched for it.
    if (id == 0)
        return find(&m_listRoots);
    TreeItemData* found = find(GetTreeItemList(nType));
    // Network devices are readers (2300) too: the Device tree's records of
    // them live in the device list.
    if (!found && nType == TREE_READER)
        found = find(&m_listDevices);
    return found;
}

// The id comes first here and the type second, the reverse of FindTreeItemData; both are integers,
// so a swap would compile. Only the type's own list is searched, and an unknown item gives an
// empty string.
wxString CMainFrame::GetTreeItemName(uint32_t id, int nType)
{
    if (const CObLinkedList* list = GetTreeItemList(nType))
        for (const TreeItemData* record : list->Items<TreeItemData>())
            if (record->nType == nType && record->nItemID == id)
                return wxString::FromUTF8(record->szName);
    return wxString();
}

// The item has to belong to the tree of the current mode, because the handle does not say which
// tree it came from.
TreeItemData* CMainFrame::GetTreeItemData(const wxTreeItemId& item)
{
    CPSMainTreeCtrl* tree = GetActiveTreeCtrl();
    if (!item.IsOk() || !tree)
        return nullptr;
    return tree->GetItemRecord(item);
}

// Follows m_nMode, so it names the new tree as soon as the mode changes. Null is possible as long
// as the mode's pane has not been created.
CPSMainTreeCtrl* CMainFrame::GetActiveTreeCtrl() const
{
    switch (m_nMode) {
    case kModeMonitoring: return m_pMonitoringTree;
    case kModeDevice: return m_pDeviceTree;
    case kModeTA: return m_pTATree;
    case kModeDoors: return m_pDoorsTree;
    case kModeLift: return m_pLiftTree;
    default: return m_pUserTree;
    }
}

// The type is not compared: a module or lift board with this id counts as well.
bool CMainFrame::HasDeviceItem(uint32_t nDeviceID)
{
    for (const TreeItemData* record : m_listDevices.Items<TreeItemData>())
        if (record->nItemID == nDeviceID)
            return true;
    return false;
}

bool CMainFrame::HasZone(uint32_t nZoneID)
{
    // Loads the zones on first use. As long as the list stays empty, each call loads it again.
    if (m_listZones.GetCount() == 0)
        SelectZoneTreeList();
    for (const TreeItemData* record : m_listZones.Items<TreeItemData>())
        if (record->nType == TREE_ZONE && record->nItemID == nZoneID)
            return true;
    return false;
}

// A reader has one record per zone, so a reader in two zones gives 2. The list is taken as it
// stands and not loaded here, unlike in HasZone.
int CMainFrame::CountZonesOfReader(uint32_t nDeviceID)
{
    int count = 0;
    for (const TreeItemData* record : m_listZones.Items<TreeItemData>())
        if (record->nType == TREE_READER && record->nItemID == nDeviceID)
            ++count;
    return count;
}

// pRecord needs room for 312 bytes and is written only when the result is true.
bool CMainFrame::GetCameraInfo(uint32_t nCameraID, void* pRecord)
{
    for (ObNode* node = m_listCameraInfo.GetHead(); node; node = node->pNext) {
        const auto* bytes = static_cast<const unsigned char*>(node->pItem);
        if (!bytes)
            continue;
        int32_t kind;
        uint32_t id;
        // The fields are copied out because the record is plain bytes, and reading through a cast
        // pointer would depend on its alignment.
        std::memcpy(&kind, bytes + kCameraKindOffset, sizeof kind);
        std::memcpy(&id, bytes, sizeof id);
        // Records of another kind may carry the same id, so both have to match.
        if (kind == TREE_SERVER_CAMERA && id == nCameraID) {
            std::memcpy(pRecord, bytes, kCameraRecordSize);
            return true;
        }
    }
    return false;
}

namespace {

// Appends every `leafType` record below `parent`, descending through
// `groupType` records; a group already walked is not walked again, so
// parents that point at each other end the walk.
void CollectBelow(const CObLinkedList& records, uint32_t parent, int leafType, int groupType, CObLinkedList* pList,
                  std::vector<uint32_t>& walked)
{
    // Entered before the loop, so that a group naming itself as its parent is caught too.
    walked.push_back(parent);
    for (TreeItemData* record : records.Items<TreeItemData>()) {
        if (record->nParentID != parent)
            continue;
        // The record itself is appended and not a copy. pList must not own its items, or it would
        // free records that still belong to the tree list.
        if (record->nType == leafType)
            pList->AddTail(record);
        else if (record->nType == groupType &&
                 std::find(walked.begin(), walked.end(), record->nItemID) == walked.end())
            CollectBelow(records, record->nItemID, leafType, groupType, pList, walked);
    }
}

} // namespace

// Covers the departments below the given one at any depth, as far as they are in the loaded user
// list.
void CMainFrame::CollectDepartmentUsers(uint32_t nDepartmentID, CObLinkedList* pList)
{
    std::vector<uint32_t> walked;
    CollectBelow(m_listUsers, nDepartmentID, TREE_USER, TREE_DEPARTMENT, pList, walked);
}

void CMainFrame::CollectGroupDoors(uint32_t nGroupID, CObLinkedList* pList)
{
    std::vector<uint32_t> walked;
    CollectBelow(m_listDoors, nGroupID, TREE_DOOR, TREE_DOOR_GROUP, pList, walked);
}

// Looks at the tree items around a device, its children and the siblings after it, and reads the
// slot numbers from their captions. Slots are only ever set to 1, so the caller has to clear pUsed
// before.
void CMainFrame::MarkUsedSlots(uint32_t nDeviceID, int nModuleType, int* pUsed, int nSlots)
{
    if (!m_pDeviceTree)
        return;
    const TreeItemData* device = nullptr;
    for (const TreeItemData* record : m_listDevices.Items<TreeItemData>())
        if (record->nItemID == nDeviceID) {
            device = record;
            break;
        }
    // A device without a tree item has no neighbours to look at, and pUsed stays as it was.
    if (!device || !device->hTreeItem)
        return;
    const wxTreeItemId deviceItem(device->hTreeItem);
    auto mark = [&](const wxTreeItemId& item) {
        const TreeItemData* record = m_pDeviceTree->GetItemRecord(item);
        if (!record || record->nType != nModuleType)
            return;
        // The caption is the only source of the slot number, so the naming of the modules and this
        // test have to be kept in step. A module with a 2 in its name sets pUsed[2]; with 4 or 10
        // slots the numbers are single digits.
        const wxString name = m_pDeviceTree->GetItemText(item);
        for (int n = 0; n < nSlots; ++n)
            if (name.Contains(wxString::Format("%d", n)))
                pUsed[n] = 1;
    };
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_pDeviceTree->GetFirstChild(deviceItem, cookie); child.IsOk();
         child = m_pDeviceTree->GetNextChild(deviceItem, cookie))
        mark(child);
    // The walk starts at the device and only goes forward; items above it are not visited.
    for (wxTreeItemId sibling = m_pDeviceTree->GetNextSibling(deviceItem); sibling.IsOk();
         sibling = m_pDeviceTree->GetNextSibling(sibling))
        mark(sibling);
}

void CMainFrame::GetUsedZIOSlots(uint32_t nDeviceID, int used[4])
{
    MarkUsedSlots(nDeviceID, TREE_ZELK_IO, used, 4);
}

void CMainFrame::GetUsedLiftBoardSlots(uint32_t nDeviceID, int used[10])
{
    MarkUsedSlots(nDeviceID, TREE_LIFT_BOARD, used, 10);
}

// Keeps two places in step: the picture in the tree and the status in the application's device
// list.
void CMainFrame::SetDeviceIcon(int nStatus, uint32_t nDeviceID)
{
    if (!m_pDeviceTree)
        return;
    for (const TreeItemData* record : m_listDevices.Items<TreeItemData>()) {
        if (record->nItemID != nDeviceID)
            continue;
        // Modules and lift boards keep their own pictures.
        if (record->hTreeItem && (record->nType == TREE_READER || record->nType == TREE_DEVICE))
            m_pDeviceTree->SetItemImage(wxTreeItemId(record->hTreeItem),
                                        CPSTreeCtrl::GetImageIndex(record->nType, record->nModel, nStatus));
        // The first record with the id settles it, even if it is a module whose picture was left
        // alone.
        break;
    }
    // Reached also when the tree list has no such device, so the status is stored either way.
    if (DeviceListItem* device = TheApp().FindDevice(nDeviceID))
        device->nStatus = nStatus;
}

// Reads the state back from the picture, which works because SetDeviceIcon chooses the picture by
// the status. A change in the order of the pictures has to be made here as well.
int CMainFrame::GetSelectedDeviceState()
{
    if (!m_pDeviceTree)
        return 0;
    const wxTreeItemId item = m_pDeviceTree->GetSelection();
    if (!item.IsOk())
        return 0;
    const int image = m_pDeviceTree->GetItemImage(item);
    // Each base starts a group of pictures for one kind of device. Picture 16 is 14 + 2 and gives
    // DEVICE_STATUS_LOCKED, while 14 itself matches none of the offsets and ends in 0.
    for (int base : {10, 14, 18, 28, 33, 37, 42, 46, 50, 66}) {
        if (image == base + 1)
            return -9998;
        if (image == base + 2)
            return DEVICE_STATUS_LOCKED;
        if (image == base + 3)
            return DEVICE_STATUS_DISABLED;
    }
    return 0;
}

// Changes the first status record with this id in place; an id that is not in the list is passed
// over without a message.
void CMainFrame::SetCameraStatus(uint32_t nCameraID, int nStatus)
{
    for (ObNode* node = m_listCameraStatus.GetHead(); node; node = node->pNext) {
        auto* bytes = static_cast<unsigned char*>(node->pItem);
        uint32_t id;
        if (!bytes)
            continue;
        std::memcpy(&id, bytes, sizeof id);
        if (id == nCameraID) {
            std::memcpy(bytes + kCameraStatusOffset, &nStatus, sizeof nStatus);
            return;
        }
    }
}
