/*
 * Assigns lift floors to users and sends a lift's users to its device. In the dialog, choosing a
 * user ticks the floors that the user's entries name, clicks change the ticks, and Apply compares
 * them with the floors of each lift and replaces the floors' entry lists. TransferLiftUsers is a
 * separate path that needs no dialog: it collects the lift's entries, loads the users' data into a
 * work area and sends it in batches with a floor mask per user. The trees point at copies of the
 * main frame's records, so those copies must outlive the tree items. RegisterLiftWindows ties both
 * paths to shell commands.
 */
#include "access/LiftManageUserDlg.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "access/LiftTransfer.h"
#include "access/SelectLiftTreeDlg.h"
#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/core/UserCache.h"
#include "app/records/RecordText.h"
#include "app/records/UserRecords.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameViews.h"
#include "shell/LiftTransferWorkArea.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutPanes.h"
#include "shell/StatusPopups.h"
#include "users/transfer/TransferResultDialogs.h"

using namespace ostrel::access;
using ostrel::ui::LoadString;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_USER = 18;
constexpr int IDS_FLOOR = 14310;
constexpr int IDS_NO_USER_SELECTED = 14342;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_SELECT_DEVICE_FIRST = 10543;
constexpr int IDS_NO_SELECTED_DATA = 10542;
constexpr int IDS_TRANSFERING_TO_DEVICES = 10545;
constexpr int IDS_TRANSFERING_SUCCESS = 10547;
constexpr int IDS_LOADING_USER_DATA = 10837;
constexpr int IDS_LOADING_SUCCESS = 10838;
constexpr int IDS_TRANSFER_RESULT_LINE = 10851;
constexpr int IDS_OUT_OF_MEMORY = 12050;
constexpr int kFloorRootImage = 63;

constexpr size_t kHeaderBytes = sizeof(UserHeaderInfo);
constexpr size_t kTemplateBytes = 384;
constexpr int kMaxTemplatesPerUser = 20; // ten fingers of two templates
constexpr size_t kFaceRecordBytes = sizeof(UserFaceInfo);
constexpr int kMaxFacesPerUser = 5;
// The most face data one user can have (5 faces of 25 templates of 2000
// bytes and a still-cut image of 8192 bytes each): what one read may write.
constexpr size_t kFaceDataPerUser = 290960;
// Entries read in one call. It also caps the face data buffer, which holds one read at a time.
constexpr int kLoadChunk = 100;
constexpr int kBatchUsers = 10;
constexpr int kInvalidParam = -307; // "Invalid parameter": a batch beyond its buffers is not sent

// Whether an item of the list answers the test.
template <class T, class Test>
bool AnyItem(const CObLinkedList& list, const Test& test)
{
    // Stops at the first match; an empty list gives false.
    for (const T* item : list.Items<T>())
        if (test(item))
            return true;
    return false;
}

// The number a user ID text stands for; 0 for none.
uint32_t IDNumber(const char (&text)[32])
{
    return UserIDNumberOf(text).value_or(0);
}

// Copies the text into a zeroed field of the record's size first, so a string and a record field
// are turned into a number by the same rule.
uint32_t IDNumber(const std::string& text)
{
    char field[32] = {};
    CopyRecordText(field, text);
    return IDNumber(field);
}

void ShowProgress(const wxString& text, int percent)
{
    if (CLiftManageUserDlg::s_showProgress)
        CLiftManageUserDlg::s_showProgress(text, percent);
    else
        ShowProgressDlg(text, percent);
}

void Pause(int ms)
{
    // The setting is a percentage: at 50, a pause of 100 ms lasts 50 ms. Zero or less skips the
    // wait.
    if (CLiftManageUserDlg::s_nPausePercent > 0)
        wxMilliSleep(static_cast<unsigned long>(ms * CLiftManageUserDlg::s_nPausePercent / 100));
}

// Copies of the main frame's lift items, without the kinds `skipType` (the
// floors for the picker, the readers for the floor tree).
void CopyFrameLiftItems(CObLinkedList& list, int skipType)
{
    // Emptied before the frame is looked up, so without a main frame the caller gets an empty list
    // and not the old items.
    list.RemoveAll();
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    for (const TreeItemData* record : frame->m_listLifts.Items<TreeItemData>())
        if (record->nType != skipType) {
            TreeItemData copy = *record;
            // The handle refers to an item of the main frame's tree and means nothing in another
            // one. OnSelChangedUser skips floors whose handle is still null.
            copy.hTreeItem = nullptr;
            AddRecordCopy(list, copy);
        }
}

// Where each lift-user entry's part of the loaded data starts.
struct DataLayout {
    // The starts follow what each user really has, two templates a finger. Entries with 1 and 2
    // fingers start at 0 and 2, and one extra value at the end, here 6, holds the total. faceStart
    // is built the same way.
    std::vector<size_t> templateStart; // in 384-byte templates
    std::vector<size_t> faceStart;     // in face records
};

// Reads the users' data of every entry into the work area's buffers, 100
// entries a read. False after telling the operator what failed.
bool LoadLiftUserData(LiftTransferWorkArea& work, DataLayout& layout, wxWindow* pParent)
{
    CPalisarApp& app = TheApp();
    const size_t n = static_cast<size_t>(work.nLiftUserCount);
    // Cleared first and set again only at the end, so an early return leaves the work area marked
    // as not loaded.
    work.bLoaded = 0;
    work.decipheredTemplates.Wipe();
    // Sized for the most each entry may have, since the real counts are known only after a read.
    // For 250 entries the templates take 250 x 20 x 384 = 1,920,000 bytes, but the face data only
    // 100 x 290,960, because each read reuses that buffer.
    const bool allocated =
        work.headers.Allocate(n * kHeaderBytes) && work.templates.Allocate(n * kMaxTemplatesPerUser * kTemplateBytes) &&
        (!app.m_bTemplateEncryption || work.decipheredTemplates.Allocate(n * kMaxTemplatesPerUser * kTemplateBytes)) &&
        work.faces.Allocate(n * kMaxFacesPerUser * kFaceRecordBytes) &&
        work.faceTemplates.Allocate(std::min<size_t>(n, kLoadChunk) * kFaceDataPerUser);
    if (!allocated) {
        MessageBoxId(IDS_OUT_OF_MEMORY, wxOK | wxICON_EXCLAMATION, pParent);
        return false;
    }

    // The user index of each entry: the user list's row with the entry's ID
    // text and name (0 when none has both).
    std::unordered_map<std::string, uint32_t> rows;
    // The line break keeps the two parts apart: without it, ID "1" with name "2A" and ID "12" with
    // name "A" would both give the key "12A". When two rows share a key, emplace keeps the first.
    if (app.m_pUserCache)
        for (const UserCacheEntry* row : app.m_pUserCache->List().Items<UserCacheEntry>())
            rows.emplace(std::string(RecordTextOf(row->szUserID)) + '\n' + std::string(RecordTextOf(row->szName)),
                         row->nUserIdn);
    // One index per entry in list order, with repeats kept: a user entitled to three floors is
    // read three times. Headers, layout and send batches can therefore all be addressed by the
    // entry's position.
    std::vector<int> indexes;
    indexes.reserve(n);
    for (const LiftUserInfo* entry : work.liftUsers.Items<LiftUserInfo>()) {
        auto row = rows.find(std::string(RecordTextOf(entry->szUserID)) + '\n' + std::string(RecordTextOf(entry->szName)));
        indexes.push_back(row == rows.end() ? 0 : static_cast<int>(row->second));
    }

    layout.templateStart.assign(n + 1, 0);
    layout.faceStart.assign(n + 1, 0);
    size_t templates = 0, faces = 0;
    for (size_t first = 0; first < n; first += kLoadChunk) {
        // 250 entries are read as 100, 100 and 50.
        const size_t count = std::min<size_t>(kLoadChunk, n - first);
        // Every read is checked to fit before it is made: a read writes at
        // most 20 templates and 5 face records an entry.
        if (!work.templates.Holds(templates * kTemplateBytes, count * kMaxTemplatesPerUser * kTemplateBytes) ||
            !work.faces.Holds(faces * kFaceRecordBytes, count * kMaxFacesPerUser * kFaceRecordBytes) ||
            !work.faceTemplates.Holds(0, count * kFaceDataPerUser)) {
            MessageBoxId(IDS_OUT_OF_MEMORY, wxOK | wxICON_EXCLAMATION, pParent);
            return false;
        }
        // Headers have a fixed place per entry. Templates and face records are packed without gaps
        // behind those of the earlier reads, which is why the layout is needed to find them again.
        auto* headers = reinterpret_cast<UserHeaderInfo*>(work.headers.Data() + first * kHeaderBytes);
        int templateCount = 0, faceCount = 0, unused = 0, faceBytes = 0;
        // The face data goes to the start of its buffer on each read and overwrites what the read
        // before left there.
        const int result = OSTREL_CALL(Roster, SelectUsersDataInfo, &indexes[first], static_cast<int>(count), headers,
                                       work.templates.Data() + templates * kTemplateBytes, &templateCount,
                                       work.faces.Data() + faces * kFaceRecordBytes, &faceCount,
                                       work.faceTemplates.Data(), &unused, &faceBytes);
        // Each entry's part follows from its header; the parts must add up to
        // what the read says it wrote.
        size_t sumTemplates = 0, sumFaces = 0;
        // After a failed read the loop does not run, so headers that may not have been filled are
        // not used.
        for (size_t i = 0; result >= 0 && i < count; ++i) {
            layout.templateStart[first + i] = templates + sumTemplates;
            layout.faceStart[first + i] = faces + sumFaces;
            // The clamp keeps an odd header value from pushing the starts outside the buffers. If
            // the read counted differently, the sums no longer match and the load fails below.
            sumTemplates += static_cast<size_t>(std::clamp(headers[i].nFingerCount, 0, 10)) * 2;
            sumFaces += static_cast<size_t>(std::clamp(headers[i].nFaceCount, 0, kMaxFacesPerUser));
        }
        // The tests for negative counts must come before the casts, because a negative number cast
        // to size_t becomes a huge one.
        if (result < 0 || templateCount < 0 || faceCount < 0 || sumTemplates != static_cast<size_t>(templateCount) ||
            sumFaces != static_cast<size_t>(faceCount)) {
            MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, pParent);
            return false;
        }
        templates += sumTemplates;
        faces += sumFaces;
        // For 250 entries the steps are 40, 80 and 100 percent. With no entries the loop does not
        // run, so n is never 0 in this division.
        ShowProgress(LoadString(IDS_LOADING_USER_DATA), static_cast<int>((first + count) * 100 / n));
    }
    layout.templateStart[n] = templates;
    layout.faceStart[n] = faces;
    // The face data is not sent to lifts.
    work.faceTemplates.Release();

    if (app.m_bTemplateEncryption) {
        // The key has to be set before the first SetDecryptTemplate call below.
        OSTREL_CALL(Bastion, SetKey, app.m_WorkKeyA);
        // Deciphering changes the bytes in place, so it works on a copy. The templates as read are
        // still needed, because TransferLiftUsers sends those to a kLiftGroupA device.
        std::memcpy(work.decipheredTemplates.Data(), work.templates.Data(), templates * kTemplateBytes);
        for (size_t t = 0; t < templates; ++t)
            OSTREL_CALL(Bastion, SetDecryptTemplate, work.decipheredTemplates.Data() + t * kTemplateBytes);
    }
    ShowProgress(LoadString(IDS_LOADING_SUCCESS), 100);
    Pause(100);
    work.bLoaded = 1;
    return true;
}

// The deciphered templates never outlive the transfer that needed them.
class WipeDeciphered {
public:
    // Keeps a reference, so the work area must outlive this object. The destructor does the work
    // on whichever path the scope is left.
    explicit WipeDeciphered(LiftTransferWorkArea& work) : m_work(work) {}
    ~WipeDeciphered()
    {
        m_work.decipheredTemplates.Wipe();
        m_work.faceTemplates.Release();
    }

private:
    LiftTransferWorkArea& m_work;
};

} // namespace

// Empty by default, in which case ShowProgress uses the popup. Both static members act on the
// whole class, since a transfer runs without a dialog object.
std::function<void(const wxString& text, int percent)> CLiftManageUserDlg::s_showProgress;
int CLiftManageUserDlg::s_nPausePercent = 100;

CLiftManageUserDlg::CLiftManageUserDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Lift Manage User", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_timerUntick(this, kTimerUntick)
{
    m_treeUser = new CPSTreeCtrl(this, IDC_TREE_USER,
                                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    m_treeFloor = new CPSMainTreeCtrl(this, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    m_treeFloor->SetId(IDC_TREE_FLOOR);
    // The floor tree is no navigation tree: no context menu.
    m_treeFloor->Bind(wxEVT_RIGHT_UP, [](wxMouseEvent&) {});
    // Bound on the tree itself, so the handler sees the click before the tree does and can hold it
    // back by not skipping it.
    m_treeFloor->Bind(wxEVT_LEFT_DOWN, &CLiftManageUserDlg::OnTreeFloorLeftDown, this);
    m_btnApply = new wxButton(this, IDC_BUTTON_APPLY, "Apply");

    const wxSize treeSize = ConvertDialogToPixels(wxSize(130, 180));
    m_treeUser->SetMinSize(treeSize);
    m_treeFloor->SetMinSize(treeSize);
    auto* users = new wxBoxSizer(wxVERTICAL);
    users->Add(new wxStaticText(this, wxID_ANY, LoadString(IDS_USER)), 0, wxBOTTOM, 4);
    users->Add(m_treeUser, 1, wxEXPAND);
    auto* floors = new wxBoxSizer(wxVERTICAL);
    floors->Add(new wxStaticText(this, wxID_ANY, LoadString(IDS_FLOOR)), 0, wxBOTTOM, 4);
    floors->Add(m_treeFloor, 1, wxEXPAND);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(users, 1, wxEXPAND | wxRIGHT, 10);
    body->Add(floors, 1, wxEXPAND);
    LayOutWithCloseRow(this, body, m_btnApply);

    // The two root records belong to the dialog and not to the copied lists. They are filled here,
    // before OnInitDialog hands their addresses to the trees.
    m_rootRecord.nType = TREE_DEPARTMENT;
    CopyRecordText(m_rootRecord.szName, "All");
    m_floorRootRecord.nType = TREE_LIFT_NODE;

    // The trees are filled when the dialog is shown, not when it is constructed. Until then the
    // floor tree has no root, which ClearFloorTicks allows for.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedApply(); }, IDC_BUTTON_APPLY);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { UntickNonFloors(); }, kTimerUntick);
    // Bound to the user tree, not to the dialog: tree events travel up to the parent, so a handler
    // there would also get the floor tree's selections.
    m_treeUser->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) { OnSelChangedUser(event.GetItem()); });
}

// The members, the copied lists among them, are destroyed before the base class destroys the child
// windows. The trees must therefore be emptied here, while the records their items point at still
// exist.
CLiftManageUserDlg::~CLiftManageUserDlg()
{
    m_timerUntick.Stop();
    // The items point at the copies: they go first.
    m_treeUser->DeleteAllItems();
    m_treeFloor->DeleteAllItems();
}

bool CLiftManageUserDlg::OnInitDialog()
{
    CMainFrame* frame = GetMainFrame();
    wxImageList* images = frame ? frame->GetTreeImageList() : nullptr;

    // The users: a copy of the main frame's user and department items.
    m_listUserItems.RemoveAll();
    if (frame)
        for (const TreeItemData* record : frame->m_listUsers.Items<TreeItemData>()) {
            TreeItemData copy = *record;
            copy.hTreeItem = nullptr;
            AddRecordCopy(m_listUserItems, copy);
        }
    m_treeUser->DeleteAllItems();
    m_treeUser->SetImageList(images);
    const wxTreeItemId userRoot = m_treeUser->AddRoot(LoadString(IDS_USER), 0, 0);
    m_treeUser->SetItemRecord(userRoot, &m_rootRecord);
    m_treeUser->FillRoots(&m_listUserItems, userRoot);
    m_treeUser->Expand(userRoot);
    // This can raise the selection event, but OnSelChangedUser does nothing more than note the
    // item when it is the root.
    m_treeUser->SelectItem(userRoot);

    // The floors: lift groups, lifts and floors, with boxes.
    CopyFrameLiftItems(m_listFloorItems, TREE_READER);
    m_treeFloor->DeleteAllItems();
    m_treeFloor->EnableCheckBoxes(false);
    m_treeFloor->EnableCheckBoxes(true);
    m_treeFloor->SetImageList(images);
    const wxTreeItemId floorRoot = m_treeFloor->AddRoot(LoadString(IDS_FLOOR), kFloorRootImage, kFloorRootImage);
    m_treeFloor->SetItemRecord(floorRoot, &m_floorRootRecord);
    m_treeFloor->FillLiftTree(&m_listFloorItems, floorRoot);
    // Gives the boxes of the whole tree a known, unticked state; ticks appear once a user is
    // chosen.
    m_treeFloor->SetSubtreeCheck(floorRoot, false);
    m_treeFloor->Expand(floorRoot);
    m_treeFloor->SelectItem(floorRoot);
    return true;
}

void CLiftManageUserDlg::ClearFloorTicks()
{
    const wxTreeItemId root = m_treeFloor->GetRootItem();
    if (root.IsOk())
        m_treeFloor->SetSubtreeCheck(root, false);
}

// Handles three cases. The root, or an item without a record, leaves the chosen user and the ticks
// as they are; a department resets both; a user has the entries read and the matching floors
// ticked.
void CLiftManageUserDlg::OnSelChangedUser(const wxTreeItemId& item)
{
    m_hClickedItem = item;
    const TreeItemData* record = m_treeUser->GetItemRecord(item);
    if (!record || item == m_treeUser->GetRootItem())
        return;
    if (record->nType != TREE_USER) {
        // A department: no user, no ticks.
        m_nSelectedUser = 0;
        m_listLiftUsers.RemoveAll();
        OSTREL_CALL(Fleet, SelectLiftUserList, 0, &m_listLiftUsers);
        m_listLiftUsers.RemoveAll();
        ClearFloorTicks();
        return;
    }
    const int user = static_cast<int>(record->nItemID);
    // Choosing the same user again, for example after a click on the root, keeps ticks that have
    // not been applied yet.
    if (user == m_nSelectedUser)
        return;
    m_nSelectedUser = user;
    m_listLiftUsers.RemoveAll();
    if (OSTREL_CALL(Fleet, SelectLiftUserList, 0, &m_listLiftUsers) < 0) {
        m_listLiftUsers.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, this);
    }
    // Drops the entries of other users, so the list holds only this user's. The next node is
    // fetched before the removal, because the removed node must not be used afterwards.
    for (ObNode* node = m_listLiftUsers.GetHead(); node;) {
        ObNode* next = node->pNext;
        const auto* entry = static_cast<const LiftUserInfo*>(node->pItem);
        if (!entry || entry->nLibUserIdn != user)
            m_listLiftUsers.RemoveNode(node);
        node = next;
    }

    ClearFloorTicks();
    for (const TreeItemData* floor : m_listFloorItems.Items<TreeItemData>())
        if (floor->nType == TREE_LIFT_FLOOR && floor->hTreeItem)
            m_treeFloor->Collapse(wxTreeItemId(floor->hTreeItem));
    for (const TreeItemData* floor : m_listFloorItems.Items<TreeItemData>()) {
        // A floor with a null handle has no item in the tree and so no box to tick.
        if (floor->nType != TREE_LIFT_FLOOR || !floor->hTreeItem)
            continue;
        const bool hasRight = AnyItem<LiftUserInfo>(m_listLiftUsers, [floor](const LiftUserInfo* entry) {
            return entry->nFloorID == static_cast<int>(floor->nItemID);
        });
        if (!hasRight)
            continue;
        const wxTreeItemId item(floor->hTreeItem);
        m_treeFloor->SetCheck(item, true);
        // Its lift opens, and the lift's group with it.
        m_treeFloor->EnsureVisible(item);
        m_treeFloor->SetSubtreeCheck(item, true);
    }
}

// Takes the item and whether the box itself was hit, so it does not depend on a mouse event. Only
// a hit on the box flips the tick; without a chosen user nothing changes but the message.
void CLiftManageUserDlg::ClickFloorItem(const wxTreeItemId& item, bool onCheckBox)
{
    if (!item.IsOk())
        return;
    if (m_nSelectedUser == 0) {
        MessageBoxId(IDS_NO_USER_SELECTED, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (onCheckBox)
        m_treeFloor->SetCheck(item, !m_treeFloor->GetCheck(item));
    // UntickNonFloors runs a little later, once the tree has dealt with the click. Starting a
    // running timer begins the delay again, so quick clicks end in one pass.
    m_timerUntick.StartOnce(kUntickDelayMs);
}

void CLiftManageUserDlg::OnTreeFloorLeftDown(wxMouseEvent& event)
{
    bool onCheckBox = false;
    const wxTreeItemId item = m_treeFloor->HitTestClick(event.GetPosition(), onCheckBox);
    ClickFloorItem(item, onCheckBox);
    // Without a user the click has no effect; otherwise the tree selects and
    // expands as it does.
    if (!item.IsOk() || m_nSelectedUser != 0)
        event.Skip();
}

// Takes the ticks off groups, lifts and the root, so that only floors stay ticked.
// CollectTickedFloors depends on this: it does not look below a ticked item, so a ticked lift
// would hide the ticked floors under it.
void CLiftManageUserDlg::UntickNonFloors()
{
    m_timerUntick.Stop();
    std::vector<wxTreeItemId> pending{m_treeFloor->GetRootItem()};
    while (!pending.empty()) {
        // Walks the tree with its own stack instead of recursion; the order does not matter,
        // because each item is judged by itself.
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        if (!item.IsOk())
            continue;
        const TreeItemData* record = m_treeFloor->GetItemRecord(item);
        // The record type alone is not enough: a floor item that has children loses its tick too.
        const bool floorLeaf = record && record->nType == TREE_LIFT_FLOOR && !m_treeFloor->ItemHasChildren(item);
        if (!floorLeaf && m_treeFloor->GetCheck(item))
            m_treeFloor->SetCheck(item, false);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_treeFloor->GetFirstChild(item, cookie); child.IsOk();
             child = m_treeFloor->GetNextChild(item, cookie))
            pending.push_back(child);
    }
}

// Appends to m_tickedFloors without clearing it, so the caller empties it before starting at the
// root. A ticked item ends its branch, and it adds an ID only if it is a floor.
void CLiftManageUserDlg::CollectTickedFloors(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    const TreeItemData* record = m_treeFloor->GetItemRecord(item);
    if (m_treeFloor->GetCheck(item)) {
        if (record && record->nType == TREE_LIFT_FLOOR)
            m_tickedFloors.push_back(static_cast<int>(record->nItemID));
        return;
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_treeFloor->GetFirstChild(item, cookie); child.IsOk();
         child = m_treeFloor->GetNextChild(item, cookie))
        CollectTickedFloors(child);
}

// Builds in m_listWork the entry list that the floor should have after Apply, without writing it.
// False means that the read failed and the list is empty; the caller must then not write it, or
// the floor would lose its entries.
bool CLiftManageUserDlg::UpdateFloorEntries(int nFloorID)
{
    m_listWork.RemoveAll();
    if (OSTREL_CALL(Fleet, SelectLiftUserList, nFloorID, &m_listWork) < 0) {
        m_listWork.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, this);
        return false;
    }
    CPalisarApp& app = TheApp();
    // m_nSelectedUser is the user's index, while the name and department lookups below take the
    // number from the ID text. The two must not be swapped.
    const std::string userIDText = app.GetUserIDText(static_cast<uint32_t>(m_nSelectedUser));
    const uint32_t userID = IDNumber(userIDText);
    const auto isSelectedID = [userID](const LiftUserInfo* entry) {
        // IDNumber gives 0 for a text without a number, so without the zero test a user lacking
        // one would match each entry that lacks one too.
        return userID != 0 && IDNumber(entry->szUserID) == userID;
    };
    const bool has = AnyItem<LiftUserInfo>(m_listWork, isSelectedID);
    const bool ticked = std::find(m_tickedFloors.begin(), m_tickedFloors.end(), nFloorID) != m_tickedFloors.end();
    // Only a difference changes the list: an entry without a tick is removed, and a tick without
    // an entry adds one. When both or neither are there, the list goes back as it was read.
    if (has && !ticked) {
        for (ObNode* node = m_listWork.GetHead(); node;) {
            ObNode* next = node->pNext;
            if (node->pItem && isSelectedID(static_cast<const LiftUserInfo*>(node->pItem)))
                m_listWork.RemoveNode(node);
            node = next;
        }
    } else if (!has && ticked) {
        // Looks once more by index, because an entry of this user may carry an ID text that no
        // longer matches; a second entry must not be added beside it.
        const bool listed = AnyItem<LiftUserInfo>(
            m_listWork, [this](const LiftUserInfo* entry) { return entry->nLibUserIdn == m_nSelectedUser; });
        if (!listed) {
            LiftUserInfo entry{};
            entry.nUserIdn = m_nSelectedUser;
            CopyRecordText(entry.szUserID, userIDText);
            CopyRecordText(entry.szName, app.GetUserNameByID(userID));
            CopyRecordText(entry.szDepartment, app.GetUserDepartmentByID(userID));
            AddRecordCopy(m_listWork, entry);
        }
    }
    return true;
}

// Goes through all floors of each lift and not just the ticked ones, because a tick that was taken
// off shows only as a floor missing from m_tickedFloors. A failure on one lift or floor is
// reported and the others are still handled.
void CLiftManageUserDlg::OnBnClickedApply()
{
    m_tickedFloors.clear();
    CollectTickedFloors(m_treeFloor->GetRootItem());

    CObLinkedList lifts;
    if (OSTREL_CALL(Fleet, SelectLiftList, 0, &lifts) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_STOP, this);
        return;
    }
    for (const LiftBasicInfo* lift : lifts.Items<LiftBasicInfo>()) {
        CObLinkedList floors;
        if (OSTREL_CALL(Fleet, SelectLiftFloorList, lift->nLiftID, &floors) < 0) {
            MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_STOP, this);
            continue;
        }
        for (const LiftFloorInfo* floor : floors.Items<LiftFloorInfo>()) {
            if (!UpdateFloorEntries(floor->nFloorID))
                continue;
            // An entry that UpdateFloorEntries has just added carries no floor number yet, so the
            // number is set before the write.
            for (LiftUserInfo* entry : m_listWork.Items<LiftUserInfo>())
                entry->nFloorID = floor->nFloorID;
            // The floor's entries are replaced as a whole: all the new ones
            // stand, or the old ones stay.
            if (OSTREL_CALL(Fleet, ReplaceLiftUserList, floor->nFloorID, &m_listWork) < 0)
                MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_STOP, this);
        }
    }
    m_listWork.RemoveAll();
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowSelection();
}

// ---- The transfer to a lift's device ----

void CLiftManageUserDlg::TransferLiftUsers(int nLiftID, LiftTransferWorkArea& work, wxWindow* pParent)
{
    CPalisarApp& app = TheApp();
    if (nLiftID < 1) {
        MessageBoxId(IDS_SELECT_DEVICE_FIRST, wxOK | wxICON_EXCLAMATION, pParent);
        return;
    }
    // Cleared before the read, so nothing from an earlier transfer stays in the reused work area.
    work.device = LiftReaderInfo{};
    if (OSTREL_CALL(Fleet, SelectLiftReaderInfo, nLiftID, &work.device) < 0) {
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, pParent);
        return;
    }
    const uint32_t deviceId = work.device.nDeviceID;
    // The number is unsigned, so only 0, a lift without a device, stops here.
    if (deviceId < 1) {
        MessageBoxId(IDS_SELECT_DEVICE_FIRST, wxOK | wxICON_EXCLAMATION, pParent);
        return;
    }
    work.floors.RemoveAll();
    if (OSTREL_CALL(Fleet, SelectLiftFloorList, nLiftID, &work.floors) < 0) {
        work.floors.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, pParent);
        return;
    }

    // The device starts empty.
    if (DeviceListItem* device = app.FindDevice(deviceId)) {
        wxBusyCursor wait;
        // The device's control is off while its users are deleted. This happens before the entries
        // are read, so a lift that has no entries left ends with an empty device.
        EnableDeviceControl(device, 0);
        OSTREL_CALL(Fleet, DeleteUserAllToDevice, device);
        EnableDeviceControl(device, 1);
    }

    // The entries of the lift's floors.
    work.liftUsers.RemoveAll();
    work.nLiftUserCount = 0;
    if (OSTREL_CALL(Fleet, SelectLiftUserList, 0, &work.liftUsers) < 0) {
        // The run goes on with an empty list and ends at the test for zero entries below.
        work.liftUsers.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, pParent);
    }
    for (ObNode* node = work.liftUsers.GetHead(); node;) {
        ObNode* next = node->pNext;
        const auto* entry = static_cast<const LiftUserInfo*>(node->pItem);
        const bool onLift = entry && AnyItem<LiftFloorInfo>(work.floors, [entry](const LiftFloorInfo* f) {
                                return f->nFloorID == entry->nFloorID;
                            });
        if (!onLift)
            work.liftUsers.RemoveNode(node);
        node = next;
    }
    work.nLiftUserCount = work.liftUsers.GetCount();
    // Returning here also keeps 0 out of the percentage divisions, both in the load and in the
    // send loop.
    if (work.nLiftUserCount == 0) {
        MessageBoxId(IDS_NO_SELECTED_DATA, wxOK | wxICON_EXCLAMATION, pParent);
        return;
    }

    // Created before the load, so a load that fails halfway is wiped as well.
    WipeDeciphered wipe(work);
    DataLayout layout;
    if (!LoadLiftUserData(work, layout, pParent))
        return;

    DeviceListItem* device = app.FindDevice(deviceId);
    if (!device)
        return;
    // With a negative group no batch is sent. groupList and failures then stay empty, and no
    // result dialog appears.
    const int group = LiftSendGroupOfModel(static_cast<int>(device->nModel));
    const int entries = work.nLiftUserCount;
    const int groupsWithDevice = group >= 0 ? 1 : 0;
    const wxString progressText = LoadString(IDS_TRANSFERING_TO_DEVICES);
    ShowProgress(progressText, 0);

    std::vector<TransferResult> failures;
    CObLinkedList groupList(false);
    if (group >= 0) {
        wxBusyCursor wait;
        groupList.AddTail(device);
        EnableDeviceListControl(&groupList, 0);
        const uint8_t* templates = app.m_bTemplateEncryption && group != kLiftGroupA
                                       ? work.decipheredTemplates.Data()
                                       : work.templates.Data();
        // Must use the same condition as the pointer above, because Holds checks the offsets
        // against the buffer that the pointer leads into.
        const LiftDataBuffer& templateBuffer =
            app.m_bTemplateEncryption && group != kLiftGroupA ? work.decipheredTemplates : work.templates;
        int sent = 0;
        int lastPercent = 0;
        // A pair gives the first entry and the one after the last: 10 and 20 send the entries 10
        // to 19.
        for (const auto& [first, last] : LiftBatches(entries, kBatchUsers)) {
            // A device that fails leaves the list, so once it is empty the remaining batches are
            // not tried.
            if (groupList.GetCount() == 0)
                break;
            const int n = last - first;
            auto* headers = reinterpret_cast<UserHeaderInfo*>(work.headers.Data() + first * kHeaderBytes);
            std::vector<uint8_t> masks(static_cast<size_t>(n) * kLiftFloorMaskBytes);
            int fingers = 0, faces = 0;
            for (int i = 0; i < n; ++i) {
                // The mask comes from the user's index and the lift's whole entry list, so a user
                // with several entries gets the same full mask with each of them.
                const FloorMask mask =
                    FloorMaskOfUser(static_cast<int>(headers[i].nUserIdn), work.liftUsers, work.floors);
                std::memcpy(masks.data() + static_cast<size_t>(i) * kLiftFloorMaskBytes, mask.data(), mask.size());
                // The same limits as in LoadLiftUserData, so these counts agree with the starts
                // kept in the layout.
                fingers += std::clamp(headers[i].nFingerCount, 0, 10);
                faces += std::clamp(headers[i].nFaceCount, 0, kMaxFacesPerUser);
            }
            // The batch's templates and face records, checked against their buffers.
            const size_t templateOffset = layout.templateStart[first] * kTemplateBytes;
            const size_t faceOffset = layout.faceStart[first] * kFaceRecordBytes;
            std::vector<TransferResult> results(static_cast<size_t>(groupList.GetCount()));
            // Stands as the result if the batch does not fit its buffers. No call is made then,
            // and the devices in the list count as failed.
            int result = kInvalidParam;
            // Counted in fingers, at two templates each: 7 fingers need 7 x 2 x 384 = 5,376 bytes
            // from the batch's start.
            if (templateBuffer.Holds(templateOffset, static_cast<size_t>(fingers) * 2 * kTemplateBytes) &&
                work.faces.Holds(faceOffset, static_cast<size_t>(faces) * kFaceRecordBytes)) {
                // Only this group's call takes face records; the other one sends templates and
                // masks alone.
                if (group == kLiftGroupC)
                    result = OSTREL_CALL(Roster, SetUserListToDeviceEx_Lift, &groupList, headers, n,
                                         templates + templateOffset, fingers, work.faces.Data() + faceOffset, faces,
                                         masks.data(), results.data());
                else
                    result = OSTREL_CALL(Roster, SetUserListToDevice_Lift, &groupList, headers, n,
                                         templates + templateOffset, fingers, masks.data(), results.data());
            }
            // A call that failed as a whole failed for every device of it.
            if (result != 0)
                for (TransferResult& one : results)
                    one.nResult = result;
            // Moves on for removed devices too, so results[i] stays matched to the device that was
            // in place i when the call was made.
            size_t i = 0;
            for (ObNode* node = groupList.GetHead(); node; ++i) {
                ObNode* next = node->pNext;
                auto* member = static_cast<DeviceListItem*>(node->pItem);
                const int code = i < results.size() ? results[i].nResult : result;
                if (code != 0) {
                    // Its control comes back on here, because EnableDeviceListControl after the
                    // loop reaches only the devices still in the list.
                    EnableDeviceControl(member, 1);
                    failures.push_back(TransferResult{member->nDeviceID, 0, code});
                    groupList.RemoveNode(node);
                }
                node = next;
            }
            // Failed batches count as well, since this measures entries handled. With 25 entries
            // the steps are 40, 80 and 100 percent.
            sent += n;
            const int percent = sent * 100 / (groupsWithDevice * entries);
            // A large transfer can stay on one number for several batches: at 2,000 entries a
            // batch is half a percent, so the display is updated on every second one.
            if (percent != lastPercent) {
                lastPercent = percent;
                ShowProgress(progressText, percent);
            }
        }
        EnableDeviceListControl(&groupList, 1);
    }
    ShowProgress(progressText, 100);
    Pause(100);

    wxString report;
    const auto line = [&report](uint32_t id, const wxString& outcome) {
        // Shows only the low 24 bits of the ID: 0x0100002A is printed as 42.
        report += wxString::Format(LoadString(IDS_TRANSFER_RESULT_LINE), id & 0xFFFFFF, outcome);
    };
    // A device still in the list has taken each batch without an error; the failed ones follow
    // with the message for their code.
    for (const DeviceListItem* member : groupList.Items<DeviceListItem>())
        line(member->nDeviceID, LoadString(IDS_TRANSFERING_SUCCESS));
    for (const TransferResult& failure : failures)
        line(failure.nDeviceID, LoadString(GetErrorMessageID(failure.nResult)));
    if (!report.empty()) {
        CTransferResultDlg dialog(pParent);
        dialog.m_strResult = report;
        dialog.ShowModal();
    }
}

// ---- The Lift pane's windows ----

void RegisterLiftWindows()
{
    // A new dialog for each command, so each opening copies the main frame's current records.
    ostrel::shell::RegisterCommandDialog(TASK_LIFT_MANAGE_USERS, [](wxWindow* owner) {
        CLiftManageUserDlg dialog(owner);
        dialog.ShowModal();
    });
    ostrel::shell::RegisterCommandDialog(TASK_LIFT_TRANSFER, [](wxWindow* owner) {
        CSelectLiftTreeDlg picker(owner);
        if (picker.ShowModal() != wxID_OK)
            return;
        CMainFrame* frame = GetMainFrame();
        if (!frame)
            return;
        // The chosen lifts are handled one after another, which lets them share the main frame's
        // single work area. Each transfer shows its own result before the next one begins.
        for (const LiftBasicInfo* lift : picker.m_listLifts.Items<LiftBasicInfo>())
            CLiftManageUserDlg::TransferLiftUsers(lift->nLiftID, frame->m_liftTransfer, owner);
    });
}
