// What the navigation trees change: adding departments and users, deleting
// them, removing devices, renaming items, dragging users and departments,
// and the device commands of the Device tree. The server is changed first;
// the frame's lists, the views and the tree follow only once it accepted.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/utils.h>

#include "app/AccessLog.h"
#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/UserCacheEntry.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameRights.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

using namespace ostrel::shell;
using ostrel::ui::LoadString;
using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_NEW_DEPARTMENT = 10029;
constexpr int IDS_NEW_USER = 10030;
constexpr int IDS_DELETE_CHILDREN_FIRST = 10396;
// IDS_CONFIRM_DELETE is a format string that receives the item's text, and IDS_CONFIRM_MOVE
// receives the source's text and then the target's, so a changed wording has to keep its
// placeholders in that order.
constexpr int IDS_CONFIRM_DELETE = 10397;
constexpr int IDS_SAME_DESTINATION = 10399;
constexpr int IDS_FOUR_DEPTHS = 10401;
constexpr int IDS_CONFIRM_MOVE = 10403;
constexpr int IDS_RESET_CONTINUE = 10568;
constexpr int IDS_RESET_SUCCESS = 10569;
constexpr int IDS_RESET_FAILED = 10570;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_FAIL_TO_DELETE = 10774;

// Departments go at most four deep: depths 0 to 3.
constexpr int kDeepestDepartment = 3;
// ReconnectDevice waits the first time after closing the socket and the second time after asking
// for the new connection, so one reconnect takes at least 2500 ms with the plain sleep.
constexpr int kReconnectCloseWaitMs = 500;
constexpr int kReconnectOpenWaitMs = 2000;
constexpr int kResetMessageMs = 2000;

// The audit target of department changes (the audit trail files it under no category).
constexpr char kAuditDepartment[] = "department";

const AdminPrivilegeList* Admin()
{
    return TheApp().m_pAdminPrivilegeList.get();
}

// The rule of departments and the root on the User feature, by depth: the
// item's own right at depth 0, its own or its parent's at depth 1, the
// feature's right deeper.
int DepartmentRight(const TreeItemData& record)
{
    // Depth 0 covers both the root and the top-level departments, because AppendUserRecord gives
    // the latter the root's depth. Depth 1 is therefore the first level nested inside a
    // department.
    if (record.nDepth == 0)
        return GetItemAuthority(Admin(), FEATURE_USER, record.nItemID);
    if (record.nDepth == 1)
        return std::max(GetItemAuthority(Admin(), FEATURE_USER, record.nItemID),
                        GetItemAuthority(Admin(), FEATURE_USER, record.nParentID));
    return GetAuthority(Admin(), FEATURE_USER);
}

// Only these two types count as devices for renaming, reconnecting and resetting.
// OnUpdateRemoveDevice accepts further types and names them itself.
bool IsDeviceShown(int type)
{
    return type == TREE_READER || type == TREE_DEVICE;
}

// The user's part of an audit entry without a user record: index and name.
AccessLogInfo AuditOfNamed(uint32_t id, const char* name)
{
    AccessLogInfo info{};
    std::memcpy(info.abUserInfo + kAccessLogUserIndexOffset, &id, sizeof id);
    // The entry was zeroed above and at most size - 1 bytes are copied, so a longer name is cut
    // and the field still ends in a zero byte.
    std::strncpy(reinterpret_cast<char*>(info.abUserInfo + kAccessLogUserNameOffset), name,
                 kAccessLogUserNameSize - 1);
    return info;
}

// Serves as the progress callback of DelUserFromDevice when a user is deleted: the reports are
// dropped and 0 is returned each time.
int IgnoreProgress(UserDeviceProgress*)
{
    return 0;
}

// Gives null when there is no frame, when the view does not exist, or when it is of another class.
// Callers take null to mean that there is no page to update, not that something failed.
CUserListPage* UserListPage(CMainFrame* frame)
{
    return frame ? dynamic_cast<CUserListPage*>(frame->GetView(kPageUserList)) : nullptr;
}

CUserBasicPage* UserBasicPage(CMainFrame* frame)
{
    return frame ? dynamic_cast<CUserBasicPage*>(frame->GetView(kPageUserBasic)) : nullptr;
}

CDeviceListPage* DeviceListPage(CMainFrame* frame)
{
    return frame ? dynamic_cast<CDeviceListPage*>(frame->GetView(kPageDeviceList)) : nullptr;
}

// Drops the first record of the list with that id and type.
void RemoveFirstRecord(CObLinkedList& list, uint32_t id, int type)
{
    // Id and type are compared together because the user list holds departments as well as users,
    // and the two kinds can carry the same number. The search must end with the removal, since the
    // loop would otherwise step on from a removed node.
    for (ObNode* node = list.GetHead(); node; node = node->pNext) {
        const auto* record = static_cast<const TreeItemData*>(node->pItem);
        if (record && record->nItemID == id && record->nType == type) {
            list.RemoveNode(node);
            return;
        }
    }
}

// A new record of the frame's user list for an item just made.
TreeItemData* AppendUserRecord(CMainFrame* frame, uint32_t id, const wxString& name, const TreeItemData& parent,
                               int type, const wxTreeItemId& item)
{
    // The depth follows the parent: with a root of depth 0 a new department gets depth 0, while
    // below a department of depth 2 it gets depth 3.
    TreeItemData record{};
    record.nItemID = id;
    CopyRecordText(record.szName, name.utf8_string());
    record.nParentID = parent.nItemID;
    record.nType = type;
    // Top-level departments share the root's depth.
    record.nDepth = parent.nItemID == 0 ? parent.nDepth : parent.nDepth + 1;
    record.hTreeItem = item.GetID();
    if (!AddRecordCopy(frame->m_listUsers, record))
        return nullptr;
    // The caller attaches the list's own copy to the tree item, not the local record, which is
    // gone on return. This relies on AddRecordCopy appending at the tail.
    return static_cast<TreeItemData*>(frame->m_listUsers.GetTail()->pItem);
}

} // namespace

// ---------------------------------------------------------------------------
// Adding

int CPSMainTreeCtrl::NextNewUserNumber()
{
    // Returns the highest number already in use, not the next one; MakeNewItemName adds the 1.
    // Names without the base text are ignored, and 0 comes back when no numbered name exists.
    const std::string base = LoadString(IDS_NEW_USER).utf8_string();
    int highest = 0;
    auto consider = [&](std::string name) {
        if (name.find(base) == std::string::npos)
            return;
        // Strips each occurrence of the base text and then the brackets, leaving the number for
        // atoi: the base followed by "(12)" leaves "12". The bare base leaves an empty text, which
        // atoi reads as 0, as it does a rest that does not begin with a number.
        for (size_t at; (at = name.find(base)) != std::string::npos;)
            name.erase(at, base.size());
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '(' || c == ')'; }),
                   name.end());
        highest = std::max(highest, std::atoi(name.c_str()));
    };
    CMainFrame* frame = GetMainFrame();
    if (const CUserListPage* list = UserListPage(frame)) {
        // The cached name is a fixed-size field that may be filled to its last byte, so strnlen
        // bounds the read instead of trusting a terminator.
        for (const UserCacheEntry* user : list->GetUserCache().Items<UserCacheEntry>())
            consider(std::string(user->szName, strnlen(user->szName, sizeof user->szName)));
    } else if (frame) {
        // Without the user list, the users of the tree.
        for (const TreeItemData* record : frame->m_listUsers.Items<TreeItemData>())
            if (record->nType == TREE_USER)
                consider(record->szName);
    }
    return highest;
}

// Names are chosen in two ways. A user's number is one above the highest among all known users,
// whatever their department; a department's name only has to be free among the children of its
// parent. An empty string means that the parent has no record.
wxString CPSMainTreeCtrl::MakeNewItemName(int nStringId, const wxTreeItemId& parent)
{
    const wxString base = LoadString(nStringId);
    if (nStringId == IDS_NEW_USER)
        return wxString::Format("%s(%d)", base, 1 + NextNewUserNumber());
    if (!GetItemRecord(parent))
        return wxString();
    SelectItem(parent);
    if (!FindChildByText(parent, base).IsOk())
        return base;
    // Takes the first free number, so gaps are filled: if the bare name, (1) and (3) exist, the
    // result is (2). For users the same gap would stay open and (4) would follow.
    for (int n = 1;; ++n) {
        const wxString candidate = wxString::Format("%s(%d)", base, n);
        if (!FindChildByText(parent, candidate).IsOk())
            return candidate;
    }
}

// Creates the item under a generated name and ends by opening its label for editing, so the user
// can type the real name over it. Until the server has returned an id, no tree item, list record
// or audit entry is made.
void CPSMainTreeCtrl::AddUserOrDepartment(const wxTreeItemId& parent, bool bDepartment)
{
    CMainFrame* frame = GetMainFrame();
    const TreeItemData* parentRecord = GetItemRecord(parent);
    if (!frame || !parentRecord)
        return;
    // A copy keeps the parent's values usable below whatever happens to its record while items are
    // selected and records are added.
    const TreeItemData owner = *parentRecord;

    if (bDepartment) {
        const wxString name = MakeNewItemName(IDS_NEW_DEPARTMENT, parent);
        const int id = OSTREL_CALL(Roster, InsertDepartment, static_cast<int>(owner.nItemID), name.utf8_str());
        if (id < 0) {
            MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
            return;
        }
        // The item has to exist before its record, because the record stores the item's handle.
        // SetItemRecord then closes the link in the other direction.
        const wxTreeItemId item = AppendItem(parent, name, 0, 0);
        TreeItemData* record = AppendUserRecord(frame, static_cast<uint32_t>(id), name, owner, TREE_DEPARTMENT, item);
        SetItemRecord(item, record);
        WriteAccessLog(AuditOfNamed(static_cast<uint32_t>(id), name.utf8_str()), kAuditDepartment, "insert");
        SelectTreeItem(item);
        EnsureVisible(item);
        EditLabel(item);
        return;
    }

    const wxString name = MakeNewItemName(IDS_NEW_USER, parent);
    // The user basic page's record becomes the new user's once the server
    // took it; a failure leaves the page's user as it was.
    CUserBasicPage* page = UserBasicPage(frame);
    // Fields not set here go to the server as zero. The user ID is among them: on the first try it
    // stays empty and the server picks one.
    UserBasicInfo user{};
    CopyRecordText(user.szName, name.utf8_string());
    user.nDepartmentIdn = static_cast<int32_t>(owner.nItemID);
    user.nLevel = USER_LEVEL_NORMAL;
    user.nStartTime = kDefaultUserStartTime;
    user.nExpiryTime = kDefaultUserExpiryTime;

    int index = OSTREL_CALL(Roster, InsertUserBasicInfo, &user);
    bool retried = false;
    // At most two inserts are made. If the first returns kUserIDTakenOnInsert, a candidate ID is
    // fetched and the insert repeated; a second failure of whatever kind ends in the message,
    // because retried is set by then.
    while (index < 0) {
        // The ID the server picked is taken: once, with a free one.
        if (index != kUserIDTakenOnInsert || retried) {
            MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
            return;
        }
        uint32_t candidate = 0;
        if (OSTREL_CALL(Roster, SelectUserIDCandidate, &candidate) < 0) {
            MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
            return;
        }
        CopyRecordText(user.szUserID, std::to_string(candidate));
        retried = true;
        index = OSTREL_CALL(Roster, InsertUserBasicInfo, &user);
    }
    char userID[32] = {};
    // The ID is read back because the record sent on the first try carried none. The later copies
    // of the record, for the page, the list and the audit entry, need the ID the server holds.
    OSTREL_CALL(Roster, SelectUserID, index, userID);
    // The insert's non-negative result is the new user's index. It identifies the user from here
    // on in the list page, the tree record and the audit entry.
    user.nUserIdn = static_cast<uint32_t>(index);
    std::memcpy(user.szUserID, userID, sizeof user.szUserID);
    if (page)
        page->GetUserRecord() = user;

    UserListItem row{};
    // A user placed directly under the root keeps an empty department name, since user was zeroed
    // and the name is only copied for a parent with a non-zero id.
    std::memcpy(&row.basic, &user, sizeof row.basic);
    // The list and the user cache name the department the user went to.
    if (owner.nItemID != 0)
        std::memcpy(row.basic.szDepartment, owner.szName, sizeof row.basic.szDepartment);
    // This works on row and so has to come before AddUser, which hands the row to the list page.
    if (page)
        page->SetUserAccessGroup(row);
    if (CUserListPage* list = UserListPage(frame))
        list->AddUser(row);

    // Image 1 marks users and image 0 departments. MoveTreeItem carries the image over from the
    // old item instead of choosing it again.
    const wxTreeItemId item = AppendItem(parent, name, 1, 1);
    AccessLogInfo audit{};
    // The audit entry takes the first bytes of the user record as they lie in memory, so the start
    // of UserBasicInfo must match the layout whose index and name offsets AuditOfNamed uses. The
    // copy comes after the index and ID were filled in.
    std::memcpy(audit.abUserInfo, &user, sizeof audit.abUserInfo);
    WriteAccessLog(audit, "user", "insert");

    TreeItemData* record = AppendUserRecord(frame, user.nUserIdn, name, owner, TREE_USER, item);
    SetItemRecord(item, record);
    SelectTreeItem(item);
    EnsureVisible(item);
    EditLabel(item);
}

// The variant for callers that already have a name: it is sent as given, without a search for a
// free one. The new item is made visible but neither selected nor opened for editing, and an
// invalid item id reports that nothing was added.
wxTreeItemId CPSMainTreeCtrl::AddDepartment(const wxTreeItemId& parent, const wxString& name)
{
    CMainFrame* frame = GetMainFrame();
    const TreeItemData* parentRecord = GetItemRecord(parent);
    if (!frame || !parentRecord)
        return wxTreeItemId();
    const TreeItemData owner = *parentRecord;
    const int id = OSTREL_CALL(Roster, InsertDepartment, static_cast<int>(owner.nItemID), name.utf8_str());
    if (id < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
        return wxTreeItemId();
    }
    const wxTreeItemId item = AppendItem(parent, name, 0, 0);
    SetItemRecord(item, AppendUserRecord(frame, static_cast<uint32_t>(id), name, owner, TREE_DEPARTMENT, item));
    WriteAccessLog(AuditOfNamed(static_cast<uint32_t>(id), name.utf8_str()), kAuditDepartment, "insert");
    EnsureVisible(item);
    return item;
}

// ---------------------------------------------------------------------------
// Deleting

void CPSMainTreeCtrl::DeleteUserOrDepartment(const wxTreeItemId& item, bool bDepartment)
{
    CMainFrame* frame = GetMainFrame();
    const TreeItemData* found = GetItemRecord(item);
    // The command and the item's type must agree: the department command on a user, or the
    // reverse, does nothing.
    if (!frame || !found || found->nType != (bDepartment ? TREE_DEPARTMENT : TREE_USER))
        return;
    // Only an item without children is deleted, so the steps below have a single record and a
    // single tree item to remove.
    if (ItemHasChildren(item)) {
        MessageBoxId(IDS_DELETE_CHILDREN_FIRST, wxOK | wxICON_WARNING);
        return;
    }
    if (MessageBox(wxString::Format(LoadString(IDS_CONFIRM_DELETE), GetItemText(item)), wxYES_NO) != wxID_YES)
        return;
    // Copied because the id, type and name are still needed after the tree item and its list
    // record are gone.
    const TreeItemData record = *found;
    const int id = static_cast<int>(record.nItemID);

    if (!bDepartment) {
        // With TransferMode 1 the devices are asked first, and a failure there ends the command
        // before the server is asked to delete the user. With other values the server's delete
        // comes directly.
        if (IniTextToInt(ReadIniString(ini::kOption, "TransferMode")) == 1) {
            // The readers delete the user inside the control gate.
            CObLinkedList noDevices(false);
            // The empty local list stands in when the application has no device list, so the calls
            // below always receive a list.
            CObLinkedList* devices = TheApp().m_pDeviceList ? TheApp().m_pDeviceList : &noDevices;
            int result;
            {
                wxBusyCursor busy;
                // Control is switched back on before the result is looked at, so a failed deletion
                // does not leave the devices disabled. The inner block also ends the busy cursor
                // before a message box can appear.
                EnableDeviceListControl(devices, 0);
                result = OSTREL_CALL(Roster, DelUserFromDevice, id, devices, &IgnoreProgress);
                EnableDeviceListControl(devices, 1);
            }
            if (result < 0) {
                MessageBoxId(IDS_FAIL_TO_DELETE, wxOK | wxICON_ERROR);
                return;
            }
        }
        // The page's record describes the user when it holds this one.
        AccessLogInfo audit = AuditOfNamed(record.nItemID, record.szName);
        // The page's record gives a fuller audit entry than index and name alone, but only if it
        // belongs to this very user. The entry is put together before the deletion, while the data
        // is still at hand.
        if (CUserBasicPage* page = UserBasicPage(frame); page && page->GetUserRecord().nUserIdn == record.nItemID) {
            audit = AccessLogInfo{};
            std::memcpy(audit.abUserInfo, &page->GetUserRecord(), sizeof audit.abUserInfo);
        }
        if (OSTREL_CALL(Roster, DeleteUserInfo, id) < 0) {
            MessageBoxId(IDS_FAIL_TO_DELETE, wxOK | wxICON_ERROR);
            return;
        }
        if (CUserListPage* list = UserListPage(frame))
            list->RemoveUser(record.nItemID);
        WriteAccessLog(audit, "user", "delete");
    } else {
        if (OSTREL_CALL(Roster, DeleteDepartment, id) < 0) {
            MessageBoxId(IDS_FAIL_TO_DELETE, wxOK | wxICON_ERROR);
            return;
        }
        WriteAccessLog(AuditOfNamed(record.nItemID, record.szName), kAuditDepartment, "delete");
    }

    // No place of the history may lead to the item once it is gone.
    const wxTreeItemId parent = GetItemParent(item);
    // The parent was read beforehand because the item's handle is of no use after Delete. The tree
    // item goes before its list record, so that it does not point to a record already removed.
    frame->RemoveHistoryItem(item);
    Delete(item);
    RemoveFirstRecord(frame->m_listUsers, record.nItemID, record.nType);
    // The tree picks no new selection the frame would hear of: the parent is
    // selected here.
    if (parent.IsOk())
        SelectTreeItem(parent);
}

// Takes a device off the server and then cuts its link. pDevice may be null for a device that is
// not in the list; then only the server is told. A false result means the server refused, a
// message was shown, and the caller must keep its own lists as they are.
bool UnregisterDevice(const DeviceListItem* pDevice, uint32_t nDeviceID, int nType, wxWindow* parent)
{
    const bool isListed = pDevice != nullptr;
    // The copy keeps the model and parent for the steps after the deletion, without relying on the
    // listed entry still being there.
    DeviceListItem gone = isListed ? *pDevice : DeviceListItem{};
    // The server first: a device it keeps stays connected and attached.
    if (OSTREL_CALL(Deploy, DeleteDeviceInfo, nDeviceID, nType) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, parent);
        return false;
    }
    if (!isListed)
        return true;
    // An RF reader is detached by setting its host's reader ID to 0, which is skipped if the host
    // is not listed. Another device has its socket closed only when it has no parent. The results
    // are not looked at, since the server has already accepted the removal.
    if (gone.nModel == MODEL_RF_READER) {
        if (DeviceListItem* host = TheApp().FindDevice(gone.nParentID))
            OSTREL_CALL(Fleet, SetRFReaderID, host, 0u);
    } else if (gone.nParentID == 0) {
        OSTREL_CALL(Deploy, CloseFromDeviceSocket, &gone);
    }
    return true;
}

// Works in the same order as the deletion of users: server, local lists and page, history, tree
// item, and last the frame's record. If UnregisterDevice returns false, everything on this side
// stays.
void CPSMainTreeCtrl::RemoveDevice(const wxTreeItemId& item)
{
    CMainFrame* frame = GetMainFrame();
    const TreeItemData* found = GetItemRecord(item);
    if (!frame || !found)
        return;
    if (ItemHasChildren(item)) {
        MessageBoxId(IDS_DELETE_CHILDREN_FIRST, wxOK | wxICON_WARNING);
        return;
    }
    const TreeItemData record = *found;
    if (!UnregisterDevice(TheApp().FindDevice(record.nItemID), record.nItemID, static_cast<int>(record.nType)))
        return;
    RemoveLocalReader(record.nItemID);
    if (CDeviceListPage* list = DeviceListPage(frame))
        list->RemoveDeviceItem(record.nItemID, record.nParentID);

    const wxTreeItemId parent = GetItemParent(item);
    frame->RemoveHistoryItem(item);
    Delete(item);
    RemoveFirstRecord(frame->m_listDevices, record.nItemID, record.nType);
    // Without a valid parent the root is selected, so a selection is made in either case.
    SelectTreeItem(parent.IsOk() ? parent : GetRootItem());
}

// ---------------------------------------------------------------------------
// Renaming

int CPSMainTreeCtrl::RenameOnServer(TreeItemData* pRecord, const wxString& name)
{
    // Returns 1 when the new name may stand and 0 when it may not. The record itself is left
    // unchanged, szName included, so taking over the name is up to the caller.
    wxCHECK_MSG(pRecord, 0, "a record of the tree");
    // Starting at 0 lets types with nothing to send pass as accepted, because only a negative
    // result counts as a refusal.
    int result = 0;
    switch (pRecord->nType) {
    case TREE_USER:
        result = OSTREL_CALL(Roster, UpdateUserName, static_cast<int>(pRecord->nItemID), name.utf8_str());
        break;
    case TREE_DEPARTMENT:
        // The server call sets name and parent together, so a rename passes the present parent to
        // keep the department in its place. MoveTreeItem uses the same call the other way round,
        // with the old name and a new parent.
        result = OSTREL_CALL(Roster, UpdateDepartment, static_cast<int>(pRecord->nItemID), name.utf8_str(),
                             static_cast<int>(pRecord->nParentID));
        break;
    case TREE_READER:
    case TREE_DEVICE: {
        // Only the id and the new name are filled in; the other fields of info are zero and do not
        // reflect the device's settings.
        DeviceBasicInfo info{};
        info.nDeviceID = pRecord->nItemID;
        CopyRecordText(info.szName, name.utf8_string());
        result = OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, pRecord->nItemID, 2, &info);
        break;
    }
    default: break; // the tree's own items: nothing to send
    }
    if (result < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
        return 0;
    }
    // The audit entry carries the new name. Renamed devices get no entry here.
    if (pRecord->nType == TREE_USER)
        WriteAccessLog(AuditOfNamed(pRecord->nItemID, name.utf8_str()), "user", "modify");
    else if (pRecord->nType == TREE_DEPARTMENT)
        WriteAccessLog(AuditOfNamed(pRecord->nItemID, name.utf8_str()), kAuditDepartment, "modify");
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowSelection();
    return 1;
}

// Carries a new name into the local data: users through the list page, readers and devices through
// the application's device list. Departments need nothing here. The result is 1 in every case,
// even without a record or an open page.
int CPSMainTreeCtrl::RenameInViews(const wxString& name, const TreeItemData* pRecord)
{
    wxCHECK_MSG(pRecord, 1, "a record of the tree");
    if (pRecord->nType == TREE_USER) {
        if (CUserListPage* list = UserListPage(GetMainFrame()))
            list->RenameUser(name.utf8_str(), pRecord->nItemID);
    } else if (IsDeviceShown(pRecord->nType)) {
        RenameDeviceEntry(name, TheApp().m_pDeviceList, pRecord->nItemID);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Device commands

void CPSMainTreeCtrl::ReconnectDevice(const wxTreeItemId& item)
{
    const TreeItemData* record = GetItemRecord(item);
    DeviceListItem* device = record ? TheApp().FindDevice(record->nItemID) : nullptr;
    if (!device)
        return;
    // The id is kept because the pointer is not relied on across the pause: the device is looked
    // up again afterwards, and one that has left the list in the meantime is simply not connected.
    const uint32_t id = device->nDeviceID;
    // If m_pause is set it takes over the waiting; otherwise the calling thread sleeps for the
    // whole time.
    auto pause = [this](int ms) {
        if (m_pause)
            m_pause(ms);
        else
            wxMilliSleep(static_cast<unsigned long>(ms));
    };
    OSTREL_CALL(Deploy, CloseFromDeviceSocket, device);
    pause(kReconnectCloseWaitMs);
    // A device reached through the server is reconnected by the server.
    device = TheApp().FindDevice(id);
    if (device && device->bDirect)
        if (CDeviceListPage* list = DeviceListPage(GetMainFrame()))
            list->ConnectDevice(device);
    // Waited for every device, including those the server reconnects, so that the reloaded
    // selection has a chance to show the new state.
    pause(kReconnectOpenWaitMs);
    ReloadSelection();
}

// Asks for confirmation, sends the reset and shows the outcome for a limited time. A device that
// is no longer listed once the question is answered ends the command without a message.
void CPSMainTreeCtrl::ResetDevice(const wxTreeItemId& item)
{
    const TreeItemData* record = GetItemRecord(item);
    if (!record)
        return;
    if (MessageBoxId(IDS_RESET_CONTINUE, wxYES_NO | wxICON_WARNING) != wxID_YES)
        return;
    const DeviceListItem* listed = TheApp().FindDevice(record->nItemID);
    if (!listed)
        return;
    // A slave is reached through its host: its copy takes the host's address
    // and port; the device list keeps every device's own.
    DeviceListItem device = *listed;
    // For example, a device with id 12 and parent 5 is sent to the address and port of device 5
    // but keeps 12 as its own id. If the host is not listed, the device's own address stays in
    // use.
    if (device.nParentID > 0)
        if (const DeviceListItem* host = TheApp().FindDevice(device.nParentID)) {
            std::memcpy(device.szIPAddress, host->szIPAddress, sizeof device.szIPAddress);
            device.nPort = host->nPort;
        }
    const int result = OSTREL_CALL(Fleet, ExecuteResetUDPToDevice, &device);
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowMessageDlgByID(result >= 0 ? IDS_RESET_SUCCESS : IDS_RESET_FAILED, kResetMessageMs);
}

// ---------------------------------------------------------------------------
// Dragging

bool CPSMainTreeCtrl::MayDrag(const wxTreeItemId& item)
{
    // Dragging needs the user mode, at least the modify right on the User feature, and an item
    // with a record, because CheckDrop and MoveTreeItem work from records.
    CMainFrame* frame = GetMainFrame();
    if (!frame || frame->m_nMode != kModeUser || !item.IsOk())
        return false;
    if (FeatureAuthority(FEATURE_USER) < PERMISSION_MODIFY)
        return false;
    // Neither the root nor the item right after it.
    const wxTreeItemId first = GetFirstRootItem();
    if (item == first || item == GetNextSibling(first))
        return false;
    return GetItemRecord(item) != nullptr;
}

// Returns 1 if the move is allowed and 0 if not. It may change target: a user dropped on is
// replaced by its department, so the caller must go on with the changed value. Refusals by rule
// show a message, while missing records end it silently.
int CPSMainTreeCtrl::CheckDrop(const wxTreeItemId& source, wxTreeItemId& target)
{
    const TreeItemData* sourceRecord = GetItemRecord(source);
    const TreeItemData* targetRecord = GetItemRecord(target);
    const wxTreeItemId sourceParent = GetItemParent(source);
    const TreeItemData* sourceParentRecord = GetItemRecord(sourceParent);
    if (!sourceRecord || !targetRecord || !sourceParentRecord)
        return 0;
    auto refuse = [](int stringId) {
        MessageBoxId(stringId, wxOK | wxICON_ERROR);
        return 0;
    };
    // Where it is already.
    if (sourceRecord->nParentID == targetRecord->nItemID && sourceParentRecord->nType == targetRecord->nType)
        return refuse(IDS_SAME_DESTINATION);
    // A user takes the place of its department.
    if (targetRecord->nType == TREE_USER) {
        // Dropping user 7 on user 9 in department 4 makes department 4 the target. The test for
        // the same place has to be repeated, as user 7 may already be in department 4.
        target = GetItemParent(target);
        if (!target.IsOk() || target == source || target == sourceParent)
            return refuse(IDS_SAME_DESTINATION);
        // Read again so that the depth check below uses the department and not the user that was
        // dropped on.
        targetRecord = GetItemRecord(target);
        if (!targetRecord)
            return 0;
    }
    // Not into its own subtree.
    for (wxTreeItemId up = target; up.IsOk(); up = GetItemParent(up)) {
        // Climbs from the target to the root. Besides comparing handles, it looks for a record
        // whose parent is the source; the equal type keeps a user's id from being mistaken for a
        // department's.
        const TreeItemData* record = GetItemRecord(up);
        if (up == source ||
            (record && record->nType == sourceRecord->nType && record->nParentID == sourceRecord->nItemID))
            return refuse(IDS_SAME_DESTINATION);
    }
    // A department moves with the departments below it: none may end deeper
    // than the fourth depth.
    if (sourceRecord->nType == TREE_DEPARTMENT) {
        // ComputeMaxDepth leaves its result in the member m_nMaxDepth, so the member must start at
        // the source's own depth before each call.
        m_nMaxDepth = sourceRecord->nDepth;
        ComputeMaxDepth(source);
        // Height is the number of levels below the source. A department at depth 1 with one child
        // level has height 1: under a target at depth 1 it reaches 2 + 1 = 3 and is allowed, under
        // a target at depth 2 it would reach 4 and is refused.
        const int height = std::max(0, m_nMaxDepth - sourceRecord->nDepth);
        const int newDepth = targetRecord->nItemID == 0 ? targetRecord->nDepth : targetRecord->nDepth + 1;
        if (newDepth + height > kDeepestDepartment)
            return refuse(IDS_FOUR_DEPTHS);
    }
    return 1;
}

// Checks first and asks afterwards, so the question names the department that will really receive
// the item, even if it was dropped on a user.
void CPSMainTreeCtrl::DropItem(const wxTreeItemId& source, const wxTreeItemId& dropped)
{
    wxTreeItemId target = dropped;
    if (!source.IsOk() || !target.IsOk() || target == source || !GetItemRecord(source))
        return;
    if (!CheckDrop(source, target))
        return;
    const wxString question = wxString::Format(LoadString(IDS_CONFIRM_MOVE), GetItemText(source), GetItemText(target));
    if (MessageBox(question, wxYES_NO) != wxID_YES)
        return;
    MoveTreeItem(target, source);
}

// Carries out the move without testing depth or subtree again; a caller has to pass CheckDrop
// first. A refusal by the server returns before the record or the tree is touched.
void CPSMainTreeCtrl::MoveTreeItem(const wxTreeItemId& target, const wxTreeItemId& source)
{
    CMainFrame* frame = GetMainFrame();
    TreeItemData* sourceRecord = GetItemRecord(source);
    const TreeItemData* targetRecord = GetItemRecord(target);
    if (!frame || !sourceRecord || !targetRecord)
        return;
    const TreeItemData to = *targetRecord;
    if (sourceRecord->nType == TREE_DEPARTMENT) {
        if (OSTREL_CALL(Roster, UpdateDepartment, static_cast<int>(sourceRecord->nItemID), sourceRecord->szName,
                        static_cast<int>(to.nItemID)) < 0) {
            MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
            return;
        }
        WriteAccessLog(AuditOfNamed(sourceRecord->nItemID, sourceRecord->szName), kAuditDepartment, "modify");
    } else if (sourceRecord->nType == TREE_USER) {
        // The server call takes a list of changes, so the single user is wrapped in a list of one.
        CObLinkedList changes;
        UserDepartmentChange change{};
        change.nUserIdn = sourceRecord->nItemID;
        change.nDepartmentIdn = to.nItemID;
        AddRecordCopy(changes, change);
        if (OSTREL_CALL(Roster, UpdateUserDepartment, &changes) < 0) {
            MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
            return;
        }
        if (CUserListPage* list = UserListPage(frame))
            list->SetUserDepartment(to.szName, static_cast<int>(to.nItemID), sourceRecord->nItemID);
        WriteAccessLog(AuditOfNamed(sourceRecord->nItemID, sourceRecord->szName), "user", "modify");
    }
    sourceRecord->nParentID = to.nItemID;
    sourceRecord->nDepth = to.nItemID == 0 ? to.nDepth : to.nDepth + 1;
    const int image = GetItemImage(source);
    // The tree item is not moved but made anew under the target and the old one deleted. Its image
    // and text are therefore taken while the source still exists.
    const wxTreeItemId moved = AppendItem(target, wxString::FromUTF8(sourceRecord->szName), image, image);
    sourceRecord->hTreeItem = moved.GetID();
    SetItemRecord(moved, sourceRecord);
    // SelectTreeItemData gets a copy, because the tree is rebuilt during that call and the
    // argument should not depend on the record staying where it is.
    const TreeItemData copy = *sourceRecord;
    Delete(source);
    // The frame must not keep the handle of the deleted source as its selected item.
    frame->m_hSelectedItem = moved;
    // The tree is built again: the moved department's subtree shows in its place.
    SelectTreeItemData(&copy);
}

// ---------------------------------------------------------------------------
// Handlers

void CPSMainTreeCtrl::OnTvnBegindrag(wxTreeEvent& event)
{
    if (!MayDrag(event.GetItem()))
        return;
    // The event that ends the drag only tells where the item was dropped, so the source is
    // remembered here. Without Allow, wxWidgets does not start the drag.
    m_hDragSource = event.GetItem();
    event.Allow();
}

// The source is cleared before DropItem opens its dialogs, so it cannot be used for a second drop.
// A drop outside the items gives an invalid target, which DropItem turns away.
void CPSMainTreeCtrl::OnTvnEnddrag(wxTreeEvent& event)
{
    const wxTreeItemId source = m_hDragSource;
    m_hDragSource = wxTreeItemId();
    DropItem(source, event.GetItem());
}

// The menu commands act on m_hCurrentItem, not on the tree's selection. Whether a command is
// offered is decided by the matching update handler further down, which reads the same item.
void CPSMainTreeCtrl::OnAddDepartment(wxCommandEvent&)
{
    AddUserOrDepartment(m_hCurrentItem, true);
}

void CPSMainTreeCtrl::OnAddUser(wxCommandEvent&)
{
    AddUserOrDepartment(m_hCurrentItem, false);
}

void CPSMainTreeCtrl::OnDeleteDepartment(wxCommandEvent&)
{
    DeleteUserOrDepartment(m_hCurrentItem, true);
}

void CPSMainTreeCtrl::OnDeleteUser(wxCommandEvent&)
{
    DeleteUserOrDepartment(m_hCurrentItem, false);
}

// Only opens the label for editing; nothing is sent from here.
void CPSMainTreeCtrl::OnRename(wxCommandEvent&)
{
    if (GetItemRecord(m_hCurrentItem))
        EditLabel(m_hCurrentItem);
}

void CPSMainTreeCtrl::OnRemoveDevice(wxCommandEvent&)
{
    RemoveDevice(m_hCurrentItem);
}

void CPSMainTreeCtrl::OnDeviceReconnect(wxCommandEvent&)
{
    ReconnectDevice(m_hCurrentItem);
}

void CPSMainTreeCtrl::OnDeviceReset(wxCommandEvent&)
{
    ResetDevice(m_hCurrentItem);
}

// The parent must be above depth 3: below a department of depth 2 the new one gets depth 3, the
// last one allowed. As in the other update handlers, an item without a record leaves the event
// untouched.
void CPSMainTreeCtrl::OnUpdateAddDepartment(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    event.Enable(record->nType != TREE_USER && record->nDepth < kDeepestDepartment &&
                 DepartmentRight(*record) >= PERMISSION_MODIFY);
}

// There is no depth limit for users, so they can also be added to a department at the deepest
// level.
void CPSMainTreeCtrl::OnUpdateAddUser(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    event.Enable(record->nType != TREE_USER && DepartmentRight(*record) >= PERMISSION_MODIFY);
}

void CPSMainTreeCtrl::OnUpdateDeleteDepartment(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    // Down to depth 1 the modify right on the department or its parent is enough. From depth 2 on
    // DepartmentRight returns the feature's right, and the full right is required.
    const int needed = record->nDepth <= 1 ? PERMISSION_MODIFY : PERMISSION_ALL;
    event.Enable(record->nType == TREE_DEPARTMENT && record->nItemID != 0 && DepartmentRight(*record) >= needed);
}

void CPSMainTreeCtrl::OnUpdateDeleteUser(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    event.Enable(record->nType == TREE_USER && FeatureAuthority(FEATURE_USER) == PERMISSION_ALL);
}

// Users are judged by the feature's right, departments by DepartmentRight. The item with id 0, the
// root, cannot be renamed.
void CPSMainTreeCtrl::OnUpdateUserRename(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    const int right = record->nType == TREE_USER ? FeatureAuthority(FEATURE_USER) : DepartmentRight(*record);
    event.Enable(record->nItemID != 0 && right >= PERMISSION_MODIFY);
}

void CPSMainTreeCtrl::OnUpdateRemoveDevice(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    const int type = record->nType;
    event.Enable((IsDeviceShown(type) || type == TREE_ZELK_IO || type == TREE_LIFT_BOARD) &&
                 FeatureAuthority(FEATURE_DEVICE) == PERMISSION_ALL);
}

void CPSMainTreeCtrl::OnUpdateDeviceReconnect(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    // The device must also be in the application's list, since its connection type is read there.
    // RS485 devices are not offered the command.
    const DeviceListItem* device = IsDeviceShown(record->nType) ? TheApp().FindDevice(record->nItemID) : nullptr;
    // Administrator, Operator and Manager, or a custom level with a right on devices.
    event.Enable(device && device->nConnType != CONN_RS485 && IsModeOffered(FEATURE_DEVICE));
}

// Resetting needs the full right on devices, while renaming below is content with the modify
// right.
void CPSMainTreeCtrl::OnUpdateDeviceReset(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    event.Enable(IsDeviceShown(record->nType) && FeatureAuthority(FEATURE_DEVICE) == PERMISSION_ALL);
}

void CPSMainTreeCtrl::OnUpdateDeviceRename(wxUpdateUIEvent& event)
{
    const TreeItemData* record = GetItemRecord(m_hCurrentItem);
    if (!record)
        return;
    event.Enable(IsDeviceShown(record->nType) && FeatureAuthority(FEATURE_DEVICE) >= PERMISSION_MODIFY);
}
