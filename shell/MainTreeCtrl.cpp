/*
 * Fills the navigation trees from record lists and turns what the user does in them into
 * selections, renames and commands. The fill methods insert one item per placed record and write
 * the item's handle back into the record, which later lookups, renames and refreshes rely on. Each
 * override that alters items raises one change counter, so a reload bringing equal records can
 * keep the items instead of building them again. Selections reach the main frame through its
 * m_hSelectedItem and ShowSelection, while a right click only sets m_hCurrentItem, which most
 * context commands and their update handlers read. Since a rebuild invalidates handles, code that
 * must find a record again keeps its id and type, and deletions clear the handles held here.
 */
#include "shell/MainTreeCtrl.h"

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <wx/textctrl.h>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/records/RecordText.h"
#include "platform/ui/MessageBox.h"
#include "shell/Commands.h"
#include "shell/FrameRights.h"
#include "shell/MainFrame.h"

using namespace ostrel::shell;

// The update handlers in this table serve the context menu as well: MakeContextMenu sends one
// update event per entry, and an entry that no handler answers comes out disabled.
wxIMPLEMENT_DYNAMIC_CLASS(CPSMainTreeCtrl, CPSTreeCtrl);

// clang-format off
wxBEGIN_EVENT_TABLE(CPSMainTreeCtrl, CPSTreeCtrl)
    EVT_TREE_SEL_CHANGED(wxID_ANY, CPSMainTreeCtrl::OnTvnSelchanged)
    EVT_TREE_BEGIN_LABEL_EDIT(wxID_ANY, CPSMainTreeCtrl::OnTvnBeginlabeledit)
    EVT_TREE_END_LABEL_EDIT(wxID_ANY, CPSMainTreeCtrl::OnTvnEndlabeledit)
    EVT_TREE_DELETE_ITEM(wxID_ANY, CPSMainTreeCtrl::OnDeleteItem)
    EVT_MENU(ID_USERTREE_REFRESH, CPSMainTreeCtrl::OnRefresh)
    EVT_MENU(ID_DEVICETREE_REFRESH, CPSMainTreeCtrl::OnRefresh)
    EVT_UPDATE_UI(ID_USERTREE_REFRESH, CPSMainTreeCtrl::OnUpdateRefresh)
    EVT_UPDATE_UI(ID_DEVICETREE_REFRESH, CPSMainTreeCtrl::OnUpdateRefresh)
    EVT_UPDATE_UI(ID_MONITORTREE_REFRESH, CPSMainTreeCtrl::OnUpdateRefresh)
    EVT_MENU(ID_DEVICETREE_ADD_DEVICE, CPSMainTreeCtrl::OnAddDevice)
    EVT_MENU(ID_DEVICETREE_ADD_DEVICE_SERIAL, CPSMainTreeCtrl::OnAddDeviceSerial)
    EVT_UPDATE_UI(ID_DEVICETREE_ADD_DEVICE, CPSMainTreeCtrl::OnUpdateAddDevice)
    EVT_UPDATE_UI(ID_DEVICETREE_ADD_DEVICE_SERIAL, CPSMainTreeCtrl::OnUpdateAddDeviceSerial)
    EVT_MENU(ID_USERTREE_TRANSFER_USERS, CPSMainTreeCtrl::OnTransferUsersToDevice)
    EVT_UPDATE_UI(ID_USERTREE_TRANSFER_USERS, CPSMainTreeCtrl::OnUpdateTransferUsersToDevice)
    EVT_TREE_BEGIN_DRAG(wxID_ANY, CPSMainTreeCtrl::OnTvnBegindrag)
    EVT_TREE_END_DRAG(wxID_ANY, CPSMainTreeCtrl::OnTvnEnddrag)
    EVT_MENU(ID_USERTREE_ADD_DEPARTMENT, CPSMainTreeCtrl::OnAddDepartment)
    EVT_MENU(ID_USERTREE_ADD_USER, CPSMainTreeCtrl::OnAddUser)
    EVT_MENU(ID_USERTREE_DELETE_DEPARTMENT, CPSMainTreeCtrl::OnDeleteDepartment)
    EVT_MENU(ID_USERTREE_DELETE_USER, CPSMainTreeCtrl::OnDeleteUser)
    EVT_MENU(ID_USERTREE_RENAME, CPSMainTreeCtrl::OnRename)
    EVT_MENU(ID_DEVICETREE_RENAME, CPSMainTreeCtrl::OnRename)
    EVT_MENU(ID_DEVICETREE_REMOVE_DEVICE, CPSMainTreeCtrl::OnRemoveDevice)
    EVT_MENU(ID_TATREE_DELETE, CPSMainTreeCtrl::OnDeleteTAItem)
    EVT_UPDATE_UI(ID_TATREE_DELETE, CPSMainTreeCtrl::OnUpdateDeleteTAItem)
    EVT_MENU(ID_DEVICETREE_RECONNECT, CPSMainTreeCtrl::OnDeviceReconnect)
    EVT_MENU(ID_DEVICETREE_RESET, CPSMainTreeCtrl::OnDeviceReset)
    EVT_UPDATE_UI(ID_USERTREE_ADD_DEPARTMENT, CPSMainTreeCtrl::OnUpdateAddDepartment)
    EVT_UPDATE_UI(ID_USERTREE_ADD_USER, CPSMainTreeCtrl::OnUpdateAddUser)
    EVT_UPDATE_UI(ID_USERTREE_DELETE_DEPARTMENT, CPSMainTreeCtrl::OnUpdateDeleteDepartment)
    EVT_UPDATE_UI(ID_USERTREE_DELETE_USER, CPSMainTreeCtrl::OnUpdateDeleteUser)
    EVT_UPDATE_UI(ID_USERTREE_RENAME, CPSMainTreeCtrl::OnUpdateUserRename)
    EVT_UPDATE_UI(ID_DEVICETREE_REMOVE_DEVICE, CPSMainTreeCtrl::OnUpdateRemoveDevice)
    EVT_UPDATE_UI(ID_DEVICETREE_RECONNECT, CPSMainTreeCtrl::OnUpdateDeviceReconnect)
    EVT_UPDATE_UI(ID_DEVICETREE_RESET, CPSMainTreeCtrl::OnUpdateDeviceReset)
    EVT_UPDATE_UI(ID_DEVICETREE_RENAME, CPSMainTreeCtrl::OnUpdateDeviceRename)
    EVT_MENU(ID_USERTREE_COMMON_SETTING, CPSMainTreeCtrl::OnCommonSetting)
    EVT_MENU(ID_USERTREE_EXPORT_USER, CPSMainTreeCtrl::OnExportUsers)
    EVT_UPDATE_UI(ID_USERTREE_EXPORT_USER, CPSMainTreeCtrl::OnUpdateExportUsers)
    EVT_UPDATE_UI(ID_USERTREE_COMMON_SETTING, CPSMainTreeCtrl::OnUpdateCommonSetting)
    EVT_MENU(ID_USERTREE_MANAGE_USERS, CPSMainTreeCtrl::OnManageUsersInDevice)
    EVT_UPDATE_UI(ID_USERTREE_MANAGE_USERS, CPSMainTreeCtrl::OnUpdateManageUsersInDevice)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// The rights feature of a mode: User 1, Monitoring 4, Device 5, T&A 6.
int FeatureOfMode(int mode)
{
    // EndLabelEdit checks the rename right against this feature. The user mode and every mode
    // without a case of its own take the default.
    switch (mode) {
    case kModeMonitoring: return FEATURE_MONITORING;
    case kModeDevice: return FEATURE_DEVICE;
    case kModeTA: return FEATURE_TA;
    case kModeDoors: return FEATURE_DOORS;
    case kModeLift: return FEATURE_LIFT;
    default: return FEATURE_USER;
    }
}

// One line of a context menu; an id of 0 stands for a separator and has no text.
struct MenuEntry {
    int id;
    const char* text;
};

} // namespace

CPSMainTreeCtrl::CPSMainTreeCtrl(wxWindow* parent, long style) : CPSTreeCtrl(parent, wxID_ANY, style)
{
    // A right click picks the item the context commands act on; it neither
    // selects nor changes the selection.
    Bind(wxEVT_RIGHT_DOWN, [](wxMouseEvent&) {});
    // The menu opens on the button's release. The press handler above does not skip its event, so
    // the control's own handling of a right press does not run.
    Bind(wxEVT_RIGHT_UP, &CPSMainTreeCtrl::OnNMRclick, this);
    BindZoneCommands();
}

// Places the top level under parent and lets FillChildren add the rest depth first. At admin level
// 4 a user record is a root whatever its parent is: a TREE_USER record with nParentID 12 is placed
// here at level 4, but at other levels only as a child of its parent.
int CPSMainTreeCtrl::FillRoots(CObLinkedList* pRecords, const wxTreeItemId& parent)
{
    FillScope scope(*this, pRecords);
    const bool usersAreRoots = AdminLevel() == 4;
    std::vector<TreeItemData*> roots;
    for (TreeItemData* record : pRecords->Items<TreeItemData>())
        if (record->nParentID == 0 || (usersAreRoots && record->nType == TREE_USER))
            roots.push_back(record);
    // Exactly one of two sorts runs: either the records are sorted first and inserted in their
    // final order, or they go in as the list has them and the control sorts the items afterwards.
    const bool inOrder = FillsInOrder(parent);
    if (inOrder)
        SortAsItems(roots);
    for (TreeItemData* record : roots) {
        wxTreeItemId item = InsertRecordItem(parent, record, GetImageIndex(record->nType, record->nModel, 0));
        // The handle kept in the record is how RenameTreeItem, SelectTreeItemData and
        // TakeRecordsIfUnchanged get from a record to its item.
        record->hTreeItem = item.GetID();
        if (CanHaveChildren(record->nType))
            FillChildren(pRecords, record, item);
    }
    if (!inOrder)
        SortChildren(parent);
    return 1;
}

// Adds one level and calls itself for each child that can have children, so a whole branch is
// complete before the next sibling is inserted. ChildRecords only proposes candidates;
// IsChildRecord decides. The sorting follows the same either-or rule as in FillRoots, chosen anew
// for each parent.
int CPSMainTreeCtrl::FillChildren(CObLinkedList* pRecords, TreeItemData* pParentRecord, const wxTreeItemId& parentItem)
{
    FillScope scope(*this, pRecords);
    std::vector<TreeItemData*> children;
    for (TreeItemData* record : ChildRecords(*pParentRecord))
        if (IsChildRecord(*pParentRecord, *record))
            children.push_back(record);
    const bool inOrder = FillsInOrder(parentItem);
    if (inOrder)
        SortAsItems(children);
    for (TreeItemData* record : children) {
        wxTreeItemId item = InsertRecordItem(parentItem, record, GetImageIndex(record->nType, record->nModel, 0));
        record->hTreeItem = item.GetID();
        if (CanHaveChildren(record->nType))
            FillChildren(pRecords, record, item);
    }
    if (!inOrder)
        SortChildren(parentItem);
    return 1;
}

// Splits the top level over two parents: local readers go under deviceRoot, and top-level records
// of types other than TREE_DEVICE go under serverItem. A top-level device that is not a local
// reader is left out together with everything below it, because its children are only reached
// through it.
int CPSMainTreeCtrl::FillDeviceTree(CObLinkedList* pRecords, const wxTreeItemId& deviceRoot,
                                    const wxTreeItemId& serverItem)
{
    FillScope scope(*this, pRecords);
    for (TreeItemData* record : pRecords->Items<TreeItemData>()) {
        // Records with a parent are not lost here: FillChildren inserts them when their parent's
        // turn comes.
        if (record->nParentID != 0)
            continue;
        wxTreeItemId parent = serverItem;
        if (record->nType == TREE_DEVICE) {
            if (!IsLocalReader(record->nItemID))
                continue;
            parent = deviceRoot;
        }
        wxTreeItemId item = InsertRecordItem(parent, record, GetImageIndex(record->nType, record->nModel, 0));
        record->hTreeItem = item.GetID();
        FillChildren(pRecords, record, item);
    }
    // The top-level items went in as the list had them, so both parents are sorted once at the
    // end. The deeper levels were already sorted by FillChildren.
    SortChildren(deviceRoot);
    SortChildren(serverItem);
    return 1;
}

// Unlike FillRoots, keeps the first two levels in list order and leaves sorting to FillChildren
// from the third level down.
int CPSMainTreeCtrl::FillLiftTree(CObLinkedList* pRecords, const wxTreeItemId& parent)
{
    FillScope scope(*this, pRecords);
    // A lift stands under its lift group when the list holds the group, and
    // at the top otherwise: never twice.
    const auto hasGroup = [pRecords](const TreeItemData& lift) {
        // This walks the whole list for each lift that has a parent, so the cost grows with lifts
        // times records.
        for (const TreeItemData* record : pRecords->Items<TreeItemData>())
            if (record->nType == TREE_LIFT_GROUP && IsChildRecord(*record, lift))
                return true;
        return false;
    };
    for (TreeItemData* record : pRecords->Items<TreeItemData>()) {
        // A lift with nParentID 3 is skipped if a matching lift group is in the list, since the
        // inner loop inserts it there, and stands at the top if none is. Any other type with a
        // parent is skipped here in either case.
        if (record->nParentID != 0 && (record->nType != TREE_LIFT || hasGroup(*record)))
            continue;
        wxTreeItemId item = InsertRecordItem(parent, record, GetImageIndex(record->nType, record->nModel, 0));
        record->hTreeItem = item.GetID();
        if (!CanHaveChildren(record->nType))
            continue;
        // The first level in list order; deeper levels sorted.
        for (TreeItemData* child : pRecords->Items<TreeItemData>()) {
            // The children are picked from the full list by hand because FillChildren would sort
            // this level too.
            if (!IsChildRecord(*record, *child))
                continue;
            wxTreeItemId childItem = InsertRecordItem(item, child, GetImageIndex(child->nType, child->nModel, 0));
            child->hTreeItem = childItem.GetID();
            if (CanHaveChildren(child->nType))
                FillChildren(pRecords, child, childItem);
        }
    }
    return 1;
}

namespace {

// Whether two records show the same thing the same way (their items aside).
bool SameRecord(const TreeItemData& a, const TreeItemData& b)
{
    // The handles are left out on purpose, as a freshly loaded record has no item yet. A new field
    // that changes how an item looks or where it stands has to be compared here as well, or
    // TakeRecordsIfUnchanged would keep an outdated item. The name comparison is bounded by the
    // array, so it ends even without a terminator.
    return a.nItemID == b.nItemID && a.nParentID == b.nParentID && a.nType == b.nType && a.nDepth == b.nDepth &&
           a.nModel == b.nModel && std::strncmp(a.szName, b.szName, sizeof a.szName) == 0;
}

} // namespace

// Takes a snapshot by value, handles included, to compare the next load with. It belongs after the
// fill has finished: if the counter stands at 40 then, 40 is remembered, and one later SetItemText
// makes it 41 and voids the snapshot. Called before the fill, it would be void at the first insert
// and would hold no new handles.
void CPSMainTreeCtrl::RememberFill(const CObLinkedList& records)
{
    m_filled.clear();
    m_filled.reserve(static_cast<size_t>(records.GetCount()));
    for (const TreeItemData* record : records.Items<TreeItemData>())
        m_filled.push_back(*record);
    // The level is part of the snapshot because FillRoots places users differently at level 4, so
    // equal records can still give a different tree.
    m_nFilledLevel = AdminLevel();
    m_nFilledAt = m_nItemChanges;
    m_bFillRemembered = true;
}

// Returns true when the present items already show pRecords, and then ties the new records to
// them. On false neither the records nor the items have been touched, and the tree has to be
// filled again. The cheap tests come first, so the record by record comparison runs only when the
// counter, the level and the count all match.
bool CPSMainTreeCtrl::TakeRecordsIfUnchanged(CObLinkedList* pRecords)
{
    // The items are what the remembered records filled in when nothing has
    // touched them since; the same records fill in the same items.
    if (!pRecords || !m_bFillRemembered || m_nItemChanges != m_nFilledAt || m_nFilledLevel != AdminLevel() ||
        static_cast<size_t>(pRecords->GetCount()) != m_filled.size())
        return false;
    size_t i = 0;
    // Records are compared position by position, so the same records in another order count as a
    // change. The index test comes before the access that also advances i.
    for (const TreeItemData* record : pRecords->Items<TreeItemData>())
        if (i >= m_filled.size() || !SameRecord(*record, m_filled[i++]))
            return false;
    if (i != m_filled.size())
        return false;
    // The handles are handed over in a second pass so that a difference in the very last record
    // cannot leave half of the list tied to the items.
    i = 0;
    for (TreeItemData* record : pRecords->Items<TreeItemData>()) {
        record->hTreeItem = m_filled[i++].hTreeItem;
        // The items still refer to the records of the earlier fill, so each one is given its
        // counterpart in the new list. A record that was never placed has no valid handle and is
        // passed by.
        if (const wxTreeItemId item(record->hTreeItem); item.IsOk())
            SetItemRecord(item, record);
    }
    return true;
}

// Every change of the items counts, whoever makes it.
wxTreeItemId CPSMainTreeCtrl::AddRoot(const wxString& text, int image, int selectedImage, wxTreeItemData* data)
{
    ++m_nItemChanges;
    return CPSTreeCtrl::AddRoot(text, image, selectedImage, data);
}

// The control's AppendItem, PrependItem and InsertItem are not virtual and end up here or in
// DoInsertAfter, so these two overrides count them all. Counting one insertion twice would do no
// harm, since the counter is only tested for equality with the remembered value.
wxTreeItemId CPSMainTreeCtrl::DoInsertItem(const wxTreeItemId& parent, size_t previous, const wxString& text,
                                           int image, int selectedImage, wxTreeItemData* data)
{
    ++m_nItemChanges;
    return CPSTreeCtrl::DoInsertItem(parent, previous, text, image, selectedImage, data);
}

wxTreeItemId CPSMainTreeCtrl::DoInsertAfter(const wxTreeItemId& parent, const wxTreeItemId& idPrevious,
                                            const wxString& text, int image, int selImage, wxTreeItemData* data)
{
    ++m_nItemChanges;
    return CPSTreeCtrl::DoInsertAfter(parent, idPrevious, text, image, selImage, data);
}

void CPSMainTreeCtrl::Delete(const wxTreeItemId& item)
{
    ++m_nItemChanges;
    CPSTreeCtrl::Delete(item);
}

void CPSMainTreeCtrl::DeleteChildren(const wxTreeItemId& item)
{
    ++m_nItemChanges;
    CPSTreeCtrl::DeleteChildren(item);
}

void CPSMainTreeCtrl::DeleteAllItems()
{
    ++m_nItemChanges;
    CPSTreeCtrl::DeleteAllItems();
}

// Counted even when the text stays the same; the price is one rebuild that could have been spared,
// never an outdated tree.
void CPSMainTreeCtrl::SetItemText(const wxTreeItemId& item, const wxString& text)
{
    ++m_nItemChanges;
    CPSTreeCtrl::SetItemText(item, text);
}

void CPSMainTreeCtrl::SetItemImage(const wxTreeItemId& item, int image, wxTreeItemIcon which)
{
    ++m_nItemChanges;
    CPSTreeCtrl::SetItemImage(item, image, which);
}

void CPSMainTreeCtrl::SetItemData(const wxTreeItemId& item, wxTreeItemData* data)
{
    ++m_nItemChanges;
    CPSTreeCtrl::SetItemData(item, data);
}

void CPSMainTreeCtrl::SetItemHasChildren(const wxTreeItemId& item, bool has)
{
    ++m_nItemChanges;
    CPSTreeCtrl::SetItemHasChildren(item, has);
}

void CPSMainTreeCtrl::SetItemBold(const wxTreeItemId& item, bool bold)
{
    ++m_nItemChanges;
    CPSTreeCtrl::SetItemBold(item, bold);
}

void CPSMainTreeCtrl::SetItemTextColour(const wxTreeItemId& item, const wxColour& colour)
{
    ++m_nItemChanges;
    CPSTreeCtrl::SetItemTextColour(item, colour);
}

void CPSMainTreeCtrl::SetItemBackgroundColour(const wxTreeItemId& item, const wxColour& colour)
{
    ++m_nItemChanges;
    CPSTreeCtrl::SetItemBackgroundColour(item, colour);
}

void CPSMainTreeCtrl::SetItemFont(const wxTreeItemId& item, const wxFont& font)
{
    ++m_nItemChanges;
    CPSTreeCtrl::SetItemFont(item, font);
}

// The order is part of what a fill produces, so sorting counts too. The fills sort as they go,
// which is one more reason to call RememberFill only after them.
void CPSMainTreeCtrl::SortChildren(const wxTreeItemId& item)
{
    ++m_nItemChanges;
    CPSTreeCtrl::SortChildren(item);
}

// Queued edits are blanked, not removed. Each entry has a posted call that will take one from the
// front, and removing entries would pair a later text with the wrong item.
void CPSMainTreeCtrl::ForgetItemHandles()
{
    m_hCurrentItem = wxTreeItemId();
    for (wxTreeItemId& edited : m_pendingEdits)
        edited = wxTreeItemId();
}

// Makes item the frame's selection and shows it even if it was selected before. An invalid item
// leaves the control's own selection alone but still clears the frame's, and the view is shown for
// that.
void CPSMainTreeCtrl::SelectTreeItem(const wxTreeItemId& item)
{
    CMainFrame* frame = GetMainFrame();
    wxCHECK_RET(frame, "the navigation tree lives in the main frame");
    if (item.IsOk()) {
        SelectItem(item);
        Expand(item);
    }
    Refresh();
    Update();
    // The frame's item is set before ShowSelection and not left to OnTvnSelchanged, which may not
    // have run: selecting an item that is already selected brings no change event.
    frame->m_hSelectedItem = item;
    frame->ShowSelection();
    // The context item is dropped here, so context commands find no record until the next right
    // click.
    m_hCurrentItem = wxTreeItemId();
}

// Moves the mark in the tree without telling the frame: while the flag is up, OnTvnSelchanged
// returns at once. This works because the control sends its selection event from within
// SelectItem, before the flag is lowered.
void CPSMainTreeCtrl::SelectItemQuietly(const wxTreeItemId& item)
{
    if (!item.IsOk() || GetSelection() == item)
        return;
    m_bSelectingQuietly = true;
    SelectItem(item);
    m_bSelectingQuietly = false;
    EnsureVisible(item);
}

// Rebuilds the tree of the current mode and selects the same record in it again, found by type and
// id. If the record has gone, the tree is still rebuilt but nothing is selected. The result is 0
// on every path, so it tells the caller nothing.
int CPSMainTreeCtrl::SelectTreeItemData(const TreeItemData* pRecord)
{
    CMainFrame* frame = GetMainFrame();
    wxCHECK_MSG(frame && pRecord, 0, "a record of the main frame's tree");
    // The tree is rebuilt below: keep what identifies the record.
    const uint32_t id = pRecord->nItemID;
    const int type = pRecord->nType;
    const int mode = frame->m_nMode;
    frame->ReloadTree(mode);
    // The history holds items of the tree just rebuilt, so it is bound again before anything below
    // can add to it.
    frame->RebindHistoryItems(mode);
    TreeItemData* found = frame->FindTreeItemData(type, id);
    if (!found)
        return 0;
    wxTreeItemId item(found->hTreeItem);
    CPSMainTreeCtrl* tree = frame->GetActiveTreeCtrl();
    // A record with an id is selected as a click would do it, and OnTvnSelchanged updates the
    // frame. A record with id 0 updates the frame directly and is then marked quietly, so the
    // selection event does not show it a second time.
    if (id != 0) {
        if (item.IsOk() && tree) {
            // The rebuild may have kept the item selected: it is shown again
            // all the same, as a new selection would be.
            if (tree->GetSelection() == item)
                frame->ShowSelection();
            else
                tree->SelectItem(item);
            tree->Expand(item);
        }
        return 0;
    }
    // Refreshing the item that is already selected adds no history entry.
    if (item != frame->m_hSelectedItem) {
        frame->m_hSelectedItem = item;
        if (frame->GetTreeItemData(item))
            frame->AddHistory(frame->m_nTabIndex);
    }
    // The tree marks what the view and the pane show.
    if (tree)
        tree->SelectItemQuietly(item);
    frame->ShowSelection();
    return 0;
}

void CPSMainTreeCtrl::ReloadSelection()
{
    if (CMainFrame* frame = GetMainFrame())
        frame->ReloadSelection();
}

// Carries a new name into the frame's list and the visible tree; the server is not asked here.
// pRecord may be a copy, as in EndLabelEdit, so the list's own record is looked up. Types without
// a list below are left alone, and the result is 1 in every case.
int CPSMainTreeCtrl::RenameTreeItem(TreeItemData* pRecord, const wxString& name)
{
    wxCHECK_MSG(pRecord, 1, "a record of the tree");
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return 1;
    CObLinkedList* list = nullptr;
    switch (pRecord->nType) {
    case TREE_USER:
    case TREE_DEPARTMENT: list = &frame->m_listUsers; break;
    // A reader's record of the Device tree; the readers of doors and zones
    // keep theirs until their tree is built again.
    case TREE_READER: list = frame->m_nMode == kModeDevice ? &frame->m_listDevices : nullptr; break;
    case TREE_DEVICE: list = &frame->m_listDevices; break;
    default: break;
    }
    if (!list)
        return 1;
    const uint32_t id = pRecord->nItemID;
    const int type = pRecord->nType;
    for (TreeItemData* record : list->Items<TreeItemData>()) {
        // The id alone is not enough, because m_listUsers holds both users and departments:
        // renaming department 7 must not touch user 7.
        if (record->nItemID != id || record->nType != type)
            continue;
        CopyRecordText(record->szName, name.utf8_string());
        const wxTreeItemId item(record->hTreeItem);
        CPSMainTreeCtrl* tree = frame->GetActiveTreeCtrl();
        // The label is read back from the record, so the tree shows exactly what the record now
        // holds.
        if (item.IsOk() && tree)
            tree->SetItemText(item, wxString::FromUTF8(record->szName));
        break;
    }
    return 1;
}

// Rebuilds the monitoring tree while keeping track of the door whose item is m_hBlinkItem. The
// door's id is read before the reload because the handle does not outlive it.
void CPSMainTreeCtrl::RefreshAlarmZones()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    if (!IsModeOffered(FEATURE_MONITORING))
        return;
    uint32_t doorId = 0;
    const TreeItemData* watched =
        frame->m_pMonitoringTree ? frame->m_pMonitoringTree->GetItemRecord(frame->m_hBlinkItem) : nullptr;
    if (watched && watched->nType == TREE_DOOR)
        doorId = watched->nItemID;
    frame->ReloadTree(kModeMonitoring);
    // Cleared first, so that a door missing from the new list leaves no stale handle behind. A
    // doorId of 0 means no door was being watched.
    frame->m_hBlinkItem = wxTreeItemId();
    if (doorId != 0)
        for (const TreeItemData* record : frame->m_listMonitoring.Items<TreeItemData>())
            if (record->nType == TREE_DOOR && record->nItemID == doorId) {
                frame->m_hBlinkItem = wxTreeItemId(record->hTreeItem);
                break;
            }
    // The monitoring view's zone and door status lists, zones first.
    if (auto* view = dynamic_cast<ostrel::shell::CMonitoringPage*>(frame->GetView(ostrel::shell::kPageMonitoring))) {
        view->RefreshZoneStatusList();
        view->RefreshDoorStatusList();
    }
}

// Looks at direct children only and returns the first one whose text matches exactly, case
// included, or an invalid id if there is none.
wxTreeItemId CPSMainTreeCtrl::FindChildByText(const wxTreeItemId& parent, const wxString& text) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie))
        if (GetItemText(child) == text)
            return child;
    return wxTreeItemId();
}

void CPSMainTreeCtrl::OnTvnSelchanged(wxTreeEvent& event)
{
    // The first selection while the tree is filled changes nothing, nor does
    // a quiet selection, nor the root's selection while a refresh keeps the
    // items.
    if (!event.GetOldItem().IsOk() || m_bSelectingQuietly || TheApp().m_bTreeReload)
        return;
    CMainFrame* frame = GetMainFrame();
    // The frame's selected item belongs to the active tree, so a change in another tree must not
    // replace it.
    if (!frame || frame->GetActiveTreeCtrl() != this)
        return;
    const wxTreeItemId item = event.GetItem();
    // History grows only when the item really changes and has a record, while the view is shown in
    // either case.
    if (item != frame->m_hSelectedItem) {
        frame->m_hSelectedItem = item;
        if (frame->GetTreeItemData(item))
            frame->AddHistory(frame->m_nTabIndex);
    }
    frame->ShowSelection();
}

void CPSMainTreeCtrl::OnTvnBeginlabeledit(wxTreeEvent& event)
{
    // The root keeps its name: a click on it when it is selected opens no editor.
    if (event.GetItem() == GetRootItem()) {
        event.Veto();
        return;
    }
    // The edit control exists once this notification returns.
    CallAfter([this] {
        // The editor may have closed again before this posted call runs, so its absence is normal.
        if (wxTextCtrl* edit = GetEditControl())
            edit->SetMaxLength(kTreeNameMaxLength);
    });
    event.Skip();
}

void CPSMainTreeCtrl::OnTvnEndlabeledit(wxTreeEvent& event)
{
    // The control never takes the text itself: it is set once the rename
    // succeeded. The checks run after the edit control has gone, so that their
    // messages do not meet a closing editor.
    event.Veto();
    if (event.IsEditCancelled())
        return;
    // The item may be deleted before the checks run (a rebuild in between):
    // its handle is kept where a deletion can clear it.
    m_pendingEdits.push_back(event.GetItem());
    const wxString text = event.GetLabel();
    // Posted calls run in the order they were posted and a cancelled edit adds neither an entry
    // nor a call, so the front entry always belongs to this text. If the item was deleted
    // meanwhile, the entry is invalid and EndLabelEdit stops.
    CallAfter([this, text] {
        if (m_pendingEdits.empty())
            return;
        const wxTreeItemId item = m_pendingEdits.front();
        m_pendingEdits.pop_front();
        EndLabelEdit(item, text);
    });
}

// Runs the checks from cheap to costly and gives up at the first that fails. A forbidden character
// or a duplicate department name brings a message; an unchanged text, a root item, a running tree
// reload or a missing right ends the rename silently.
void CPSMainTreeCtrl::EndLabelEdit(const wxTreeItemId& item, const wxString& text)
{
    if (text.find_first_of(",/") != wxString::npos) {
        ostrel::ui::MessageBoxId(11793, wxOK | wxICON_WARNING);
        return;
    }
    if (!item.IsOk() || text == GetItemText(item))
        return;
    if (item == GetFirstRootItem())
        return; // root items keep their names
    CMainFrame* frame = GetMainFrame();
    if (!frame || TheApp().m_bTreeReload)
        return;
    if (GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FeatureOfMode(frame->m_nMode)) < 2)
        return;
    const TreeItemData* record = GetItemRecord(item);
    if (!record)
        return;
    if (record->nType == TREE_DEPARTMENT) {
        const std::string name = text.utf8_string();
        // Only departments with the same parent and depth compete for a name. A second "Sales"
        // under department 3 is refused, while one under department 5 at the same depth is
        // accepted. The comparison is exact, so "sales" counts as a different name.
        for (const TreeItemData* other : frame->m_listUsers.Items<TreeItemData>())
            if (other != record && other->nType == TREE_DEPARTMENT && other->nParentID == record->nParentID &&
                other->nDepth == record->nDepth && name == other->szName) {
                ostrel::ui::MessageBoxId(11633, wxOK | wxICON_ERROR);
                return;
            }
    }
    // The server first; the lists, the views and the text only once it took the name.
    TreeItemData copy = *record;
    if (!RenameOnServer(&copy, text))
        return;
    RenameTreeItem(&copy, text);
    RenameInViews(text, &copy);
    // RenameTreeItem sets the text only for the types it has a list for; this line covers the
    // others.
    SetItemText(item, text);
    SelectTreeItem(item);
}

// Builds the menu for the frame's current mode. The entries' states come from the update handlers,
// which look at m_hCurrentItem, so that has to be set before this is called.
std::unique_ptr<wxMenu> CPSMainTreeCtrl::MakeContextMenu()
{
    static const MenuEntry kUserTree[] = {
        {ID_USERTREE_ADD_DEPARTMENT, "Add Department"},
        {ID_USERTREE_DELETE_DEPARTMENT, "Delete Department"},
        {0, nullptr},
        {ID_USERTREE_ADD_USER, "Add User"},
        {ID_USERTREE_DELETE_USER, "Delete User"},
        {0, nullptr},
        {ID_USERTREE_EXPORT_USER, "Export User"},
        {ID_USERTREE_COMMON_SETTING, "Common Setting"},
        {ID_USERTREE_RENAME, "Rename"},
        {0, nullptr},
        {ID_USERTREE_TRANSFER_USERS, "Transfer Users to Device"},
        {ID_USERTREE_MANAGE_USERS, "Manage Users in Device"},
        {0, nullptr},
        {ID_USERTREE_REFRESH, "Refresh"},
    };
    static const MenuEntry kMonitorTree[] = {
        {ID_MONITORTREE_REFRESH, "Refresh"},
    };
    static const MenuEntry kDeviceTree[] = {
        {ID_DEVICETREE_ADD_DEVICE, "Add Device"},
        {ID_DEVICETREE_ADD_DEVICE_SERIAL, "Add Device(Serial)"},
        {ID_DEVICETREE_REMOVE_DEVICE, "Remove Device"},
        {0, nullptr},
        {ID_DEVICETREE_RECONNECT, "Device Reconnect"},
        {ID_DEVICETREE_RESET, "Device Reset"},
        {ID_DEVICETREE_RENAME, "Rename"},
        {0, nullptr},
        {ID_DEVICETREE_REFRESH, "Refresh"},
    };
    static const MenuEntry kDoorsTree[] = {
        {ID_DOORTREE_ADD_ZONE, "Add Zone"},
        {ID_DOORTREE_DELETE_ZONE, "Delete Zone"},
        {0, nullptr},
        {ID_DOORTREE_ADD_DEVICE, "Add Device"},
        {ID_DOORTREE_DELETE_DEVICE, "Delete Device"},
    };
    static const MenuEntry kTATree[] = {
        {ID_TATREE_DELETE, "Delete"},
    };
    CMainFrame* frame = GetMainFrame();
    const int mode = frame ? frame->m_nMode : kModeUser;
    // The user menu is the starting choice and stays for the user mode, for a mode not named below
    // and when there is no frame.
    const MenuEntry* begin = kUserTree;
    const MenuEntry* end = std::end(kUserTree);
    if (mode == kModeMonitoring) {
        begin = kMonitorTree;
        end = std::end(kMonitorTree);
    } else if (mode == kModeDevice) {
        begin = kDeviceTree;
        end = std::end(kDeviceTree);
    } else if (mode == kModeDoors) {
        begin = kDoorsTree;
        end = std::end(kDoorsTree);
    } else if (mode == kModeLift) {
        // The lift items have no commands of their own.
        begin = end = nullptr;
    } else if (mode == kModeTA) {
        begin = kTATree;
        end = std::end(kTATree);
    }
    auto menu = std::make_unique<wxMenu>();
    for (const MenuEntry* entry = begin; entry != end; ++entry) {
        if (!entry->id) {
            menu->AppendSeparator();
            continue;
        }
        wxMenuItem* menuItem = menu->Append(entry->id, entry->text);
        // The handler is asked now, since the entry's state is needed before the menu opens. Being
        // handled is not enough: a handler that returns without calling Enable, as
        // OnUpdateAddDevice does without a record, leaves GetSetEnabled false and the entry
        // disabled.
        wxUpdateUIEvent update(entry->id);
        update.SetEventObject(this);
        const bool handled = GetEventHandler()->ProcessEvent(update);
        menuItem->Enable(handled && update.GetSetEnabled() ? update.GetEnabled() : false);
    }
    // A command with nothing behind it stays disabled and says why.
    MarkPendingEntries(menu.get());
    return menu;
}

void CPSMainTreeCtrl::OnNMRclick(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // Only the icon, the label or the expand button counts as a hit. A click in the empty space
    // beside an item clears the context item, so no command acts on an item from an earlier click.
    m_hCurrentItem = (flags & (wxTREE_HITTEST_ONITEM | wxTREE_HITTEST_ONITEMBUTTON)) ? item : wxTreeItemId();
    if (!m_hCurrentItem.IsOk() || !GetItemRecord(m_hCurrentItem))
        return;
    // PopupMenu returns only once the menu has closed, so the local pointer keeps it alive long
    // enough. The lift mode gives a menu without entries, which is not shown.
    std::unique_ptr<wxMenu> menu = MakeContextMenu();
    if (menu->GetMenuItemCount() > 0)
        PopupMenu(menu.get(), event.GetPosition());
}

void CPSMainTreeCtrl::OnDeleteItem(wxTreeEvent& event)
{
    // No one keeps a handle of an item that is gone.
    if (event.GetItem() == m_hCurrentItem)
        m_hCurrentItem = wxTreeItemId();
    // Blanked and kept in the queue for the same reason as in ForgetItemHandles: the posted calls
    // still count on one entry each.
    for (wxTreeItemId& edited : m_pendingEdits)
        if (edited == event.GetItem())
            edited = wxTreeItemId();
    if (CMainFrame* frame = GetMainFrame())
        frame->ForgetTreeItem(event.GetItem());
    event.Skip();
}

void CPSMainTreeCtrl::OnRefresh(wxCommandEvent&)
{
    if (const TreeItemData* record = GetItemRecord(m_hCurrentItem)) {
        // The reload inside SelectTreeItemData may replace the list this record lives in, so a
        // copy is passed.
        const TreeItemData copy = *record;
        SelectTreeItemData(&copy);
        // The local readers that went silent are connected again.
        CMainFrame* frame = GetMainFrame();
        if (frame && frame->m_nMode == kModeDevice)
            if (auto* list = dynamic_cast<CDeviceListPage*>(frame->GetView(kPageDeviceList)))
                list->ReconnectDevices();
    }
}

void CPSMainTreeCtrl::OnAddDevice(wxCommandEvent&)
{
    // No device is passed, in contrast to the serial search below, which starts from the clicked
    // one.
    if (const DeviceSearchOpener* open = FindDeviceSearch())
        (*open)(this, nullptr);
}

void CPSMainTreeCtrl::OnAddDeviceSerial(wxCommandEvent&)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    const DeviceSearchOpener* open = FindDeviceSearch();
    if (!record || !open)
        return;
    // The wizard searches the serial line behind this device.
    (*open)(this, TheApp().FindDevice(record->nItemID));
}

void CPSMainTreeCtrl::OnTransferUsersToDevice(wxCommandEvent&)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    const UserTransferOpener* open = FindUserTransfer();
    if (!record || !open)
        return;
    // The opener gets a copy that stays valid even if the tree is rebuilt while it runs.
    const TreeItemData copy = *record;
    (*open)(this, &copy);
}

void CPSMainTreeCtrl::OnUpdateTransferUsersToDevice(wxUpdateUIEvent& event)
{
    if (!GetItemRecord(m_hCurrentItem))
        return;
    // The right must equal PERMISSION_ALL here, whereas the neighbouring commands are content with
    // a minimum level.
    event.Enable(FindUserTransfer() && FeatureAuthority(FEATURE_USER) == PERMISSION_ALL);
}

// Fills pList with copies of the records below item, each parent before its children; item's own
// record is not included. The list is emptied first, so an invalid item gives an empty list and
// not the earlier contents.
void CPSMainTreeCtrl::CollectSubtree(const wxTreeItemId& item, CObLinkedList* pList)
{
    wxCHECK_RET(pList, "a list to fill");
    pList->RemoveAll();
    if (!item.IsOk())
        return;
    // A named std::function is used because the lambda has to call itself.
    std::function<void(const wxTreeItemId&)> collect = [&](const wxTreeItemId& parent) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie)) {
            if (const TreeItemData* record = GetItemRecord(child)) {
                TreeItemData copy = *record;
                // The copies are no part of the tree, so they carry no handle that could later
                // point to a deleted item.
                copy.hTreeItem = nullptr;
                AddRecordCopy(*pList, copy);
            }
            // Called for children without a record too, so records further down are still found.
            collect(child);
        }
    };
    collect(item);
}

void CPSMainTreeCtrl::OnCommonSetting(wxCommandEvent&)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    const CommandDialogOpener* open = FindCommandDialog(ID_USERTREE_COMMON_SETTING);
    // The update handler applies the same type test, but a command can also arrive without the
    // menu, so it is repeated here.
    if (!record || record->nType == TREE_USER || !open)
        return;
    (*open)(this);
}

void CPSMainTreeCtrl::OnUpdateCommonSetting(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    event.Enable(FindCommandDialog(ID_USERTREE_COMMON_SETTING) && record->nType != TREE_USER &&
                 FeatureAuthority(FEATURE_USER) >= PERMISSION_MODIFY);
}

void CPSMainTreeCtrl::OnExportUsers(wxCommandEvent&)
{
    if (const CommandDialogOpener* open = FindCommandDialog(ID_USERTREE_EXPORT_USER))
        (*open)(this);
}

void CPSMainTreeCtrl::OnUpdateExportUsers(wxUpdateUIEvent& event)
{
    // Reading rights are enough, as for managing users in a device, while the common setting needs
    // the right to modify.
    event.Enable(FindCommandDialog(ID_USERTREE_EXPORT_USER) && GetItemRecord(m_hCurrentItem) &&
                 FeatureAuthority(FEATURE_USER) >= PERMISSION_READ);
}

void CPSMainTreeCtrl::OnManageUsersInDevice(wxCommandEvent&)
{
    if (const CommandDialogOpener* open = FindCommandDialog(ID_USERTREE_MANAGE_USERS))
        (*open)(this);
}

void CPSMainTreeCtrl::OnUpdateManageUsersInDevice(wxUpdateUIEvent& event)
{
    event.Enable(FindCommandDialog(ID_USERTREE_MANAGE_USERS) && FeatureAuthority(FEATURE_USER) >= PERMISSION_READ);
}

void CPSMainTreeCtrl::OnUpdateAddDevice(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    // Offered only on an item with id 0 at depth 0, so not on a device already listed.
    event.Enable(FindDeviceSearch() && record->nItemID == 0 && record->nDepth == 0 &&
                 FeatureAuthority(FEATURE_DEVICE) >= PERMISSION_MODIFY);
}

void CPSMainTreeCtrl::OnUpdateAddDeviceSerial(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    // Id 0 stands for no device, so the lookup is skipped and the entry ends up disabled.
    const DeviceListItem* device = record->nItemID != 0 ? TheApp().FindDevice(record->nItemID) : nullptr;
    // The clicked record must be a known device that is not itself connected over RS485, and it
    // may stand at depth 2 at most: depth 2 passes, depth 3 does not. The three excluded types are
    // refused even when a device with their id is found.
    event.Enable(FindDeviceSearch() && device && device->nConnType != CONN_RS485 && record->nType != TREE_ZELK_IO &&
                 record->nType != TREE_SERVER && record->nType != TREE_LIFT_BOARD && record->nDepth <= 2 &&
                 FeatureAuthority(FEATURE_DEVICE) >= PERMISSION_MODIFY);
}

// The monitoring refresh is always disabled. The other two are enabled on the root record, with id
// 0 and depth 0, or when no item was right-clicked; a reader at depth 1 does not offer them.
void CPSMainTreeCtrl::OnUpdateRefresh(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (event.GetId() == ID_MONITORTREE_REFRESH)
        event.Enable(false);
    else
        event.Enable(!record || (record->nItemID == 0 && record->nDepth == 0));
}

// Changes the name of the first entry with this id in a device list and leaves the tree items
// alone. A null list or an unknown id changes nothing.
void RenameDeviceEntry(const wxString& name, CObLinkedList* pDeviceList, uint32_t nDeviceID)
{
    if (!pDeviceList)
        return;
    for (DeviceListItem* device : pDeviceList->Items<DeviceListItem>())
        if (device->nDeviceID == nDeviceID) {
            CopyRecordText(device->szName, name.utf8_string());
            return;
        }
}
