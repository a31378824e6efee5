/*
 * Sends the users listed in a dialog to the checked readers, or deletes them there. The list rows
 * lead to LoadSelectedUsersData, which reads the users' headers, fingerprints and faces from the
 * server into packed buffers. OverwriteToDevice and TransferDevices then read what a reader holds
 * where they need it, choose the users and pass them in batches to SendBatch. Both rely on the
 * loaded data, on m_nChosenCount and on the list from RebuildCheckedDevices, so these must be set
 * first. Failures gather in m_failures and successes in m_strResult until ShowResults shows and
 * clears them.
 */
#include "users/transfer/TaskTransmitUserData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/FaceTemplates.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/core/UserCompare.h"
#include "app/core/UserWriteBatch.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/StatusPopups.h"
#include "users/transfer/TransferResultDialogs.h"

using ostrel::ui::LoadString;
using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_USER = 18;
constexpr int IDS_NO_SELECTED_DATA = 10542;
constexpr int IDS_SELECT_DEVICE_FIRST = 10543;
constexpr int IDS_TRANSFERING_TO_DEVICE = 10544;
constexpr int IDS_TRANSFERING_TO_DEVICES = 10545;
constexpr int IDS_TRANSFERING_SUCCESS = 10547;
constexpr int IDS_DELETING_FROM_DEVICE = 10556;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_LOADING_USER_DATA = 10837;
constexpr int IDS_LOADING_SUCCESS = 10838;
constexpr int IDS_TRANSFER_RESULT_LINE = 10851;
constexpr int IDS_FAIL_TO_READ_DEVICE_USERS = 10858;
constexpr int IDS_OUT_OF_MEMORY = 12036;
constexpr char kCannotDelete[] = "Cannot delete selected user. (ID : %u)";
constexpr char kDeviceTimeSection[] = "DeviceTime";

constexpr size_t kTemplateBytes = 384;
// One finger takes two templates of 384 bytes. The load counts templates while the headers and
// SendBatch count fingers, so the two sizes must not be mixed up.
constexpr size_t kFingerBytes = 768;
constexpr size_t kFingerBytesPerUser = 10 * kFingerBytes;
constexpr size_t kFaceRecordBytes = sizeof(UserFaceInfo);
constexpr size_t kFaceRecordsPerUser = 5 * kFaceRecordBytes;
// ReadBatchFaceData copies everything from this field to the end of the header. A field added to
// UserHeaderInfo after nVimraFaceCount therefore becomes part of what is copied back.
constexpr size_t kFacePartOffset = offsetof(UserHeaderInfo, nVimraFaceCount);

// The result of writes the server's database could not keep ("DB initialize error").
constexpr int kWritesNotKept = -502;
constexpr int kOriginOverwrite = 1300;
constexpr int kOriginTransfer = 1400;
constexpr int kOriginSynchronise = 1500;

// The overwrite mode's model groups: {0}, {1, 2, 3, 7, 11}, {4}, {5}, {6}, {10}.
constexpr int kGroupCount = 6;
constexpr int kVimraGroup = 5;
// A model without a group gives -1, and OverwriteToDevice then leaves the device out.
int GroupOfModel(uint32_t model)
{
    switch (model) {
    case MODEL_KAVIO: return 0;
    case MODEL_ORVEX:
    case MODEL_SELKA:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO: return 1;
    case MODEL_TARVO: return 2;
    case MODEL_ULVAN: return 3;
    case MODEL_LUNET: return 4;
    case MODEL_VIMRA: return kVimraGroup;
    default: return -1;
    }
}
// The order the groups are sent in, and the order of their success lines.
constexpr int kSendOrder[kGroupCount] = {0, 3, 2, 4, 5, 1};
// Both orders must name each group exactly once. A group missing from the first would not be sent,
// and one missing here would get no success line.
constexpr int kLineOrder[kGroupCount] = {0, 1, 3, 4, 5, 2};

// Plain sends headers and fingerprints, WithFaces adds face records to them, and Vimra sends
// headers with face data and no fingerprints. SendBatch builds its arrays and picks its call by
// this value.
enum class BatchOperation { Plain, WithFaces, Vimra };
BatchOperation OperationOfModel(uint32_t model)
{
    switch (model) {
    case MODEL_TARVO:
    case MODEL_ULVAN:
    case MODEL_LUNET: return BatchOperation::WithFaces;
    case MODEL_VIMRA: return BatchOperation::Vimra;
    default: return BatchOperation::Plain;
    }
}

// Whether a reader of the model takes the templates deciphered when the
// server keeps them enciphered.
bool IsDecipheredTemplateModel(uint32_t model, bool bOverwrite)
{
    // This is a range over the model numbers, so a new model numbered between MODEL_ORVEX and
    // MODEL_YARROW falls into it. The set for a transfer without overwriting is listed model by
    // model below and must be kept up separately.
    if (bOverwrite)
        return model >= MODEL_ORVEX && model <= MODEL_YARROW ? true : model == MODEL_RUNDO;
    return model == MODEL_ORVEX || model == MODEL_SELKA || model == MODEL_TARVO || model == MODEL_RUNDO;
}

// Reads a fixed-size field up to its terminator, or to its end when the text fills it. The result
// is a view into the field, so it is valid only while the record stays in place.
template <size_t N>
std::string_view Text(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// Whether the Vimra faces of the two copies agree: their count and every
// face's value.
bool SameVimraFaces(const UserHeaderInfo& server, const UserHeaderInfo& device)
{
    if (server.nVimraFaceCount != device.nVimraFaceCount)
        return false;
    // The limit of 5 holds whatever count the two records carry.
    for (int face = 0; face < server.nVimraFaceCount && face < 5; ++face)
        if (server.nVimraFaceValue[face] != device.nVimraFaceValue[face])
            return false;
    return true;
}

// Keeps the low 24 bits for messages: 0x01000005 is shown as 5. Lookups and stored failures go on
// using the full number.
uint32_t ShownID(uint32_t nDeviceID)
{
    return nDeviceID & 0xFFFFFF;
}

// The copy into a string supplies the terminator that strtoul needs. Text that doesn't start with
// a number gives 0.
uint32_t NumericUserID(std::string_view text)
{
    return static_cast<uint32_t>(std::strtoul(std::string(text).c_str(), nullptr, 10));
}

wxString DeviceUsersReadError(uint32_t nDeviceID, int nCode)
{
    return wxString::Format("%s\r\n%s", wxString::Format(LoadString(IDS_FAIL_TO_READ_DEVICE_USERS), ShownID(nDeviceID)),
                            LoadString(GetErrorMessageID(nCode)));
}

} // namespace

// The scale that Pause applies to its waits: 100 waits the full time, 0 not at all.
int CTaskTransmitUserData::s_nPausePercent = 100;

// Asks for at least one byte, so a null pointer means out of memory even when nothing is needed,
// while size stays 0. The memory is zeroed, and an earlier block is freed first.
bool CTaskTransmitUserData::Buffer::Allocate(size_t bytes)
{
    Release();
    p = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    size = p ? bytes : 0;
    return p != nullptr;
}

void CTaskTransmitUserData::Buffer::Release()
{
    std::free(p);
    p = nullptr;
    size = 0;
}

// Builds the controls and their handlers only. Rows, rights and the device tree are filled in by
// OnInitDialog, so the caller can still choose the rows between construction and showing.
CTaskTransmitUserData::CTaskTransmitUserData(wxWindow* pParent)
    : CDeviceTreeDialog(pParent, "Select a Device", wxSize(440, 250)),
      m_ownUserRows(true),
      m_pUserRows(&m_ownUserRows)
{
    auto* selected = new wxStaticBoxSizer(wxVERTICAL, this, "Selected Users");
    m_groupSelected = selected->GetStaticBox();
    m_groupSelected->SetId(IDC_GROUP_SELECTED);
    auto* all = new wxStaticBoxSizer(wxHORIZONTAL, this, "All users");
    wxStaticBox* allBox = all->GetStaticBox();

    m_listUsers = new wxListCtrl(m_groupSelected, IDC_LIST_USERS, wxDefaultPosition, wxSize(520, 240),
                                 wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_THEME);
    m_checkOverwrite = new wxCheckBox(m_groupSelected, IDC_CHECK_OVERWRITE, "Overwrite users with different information.");
    m_btnTransfer = new wxButton(m_groupSelected, IDC_BUTTON_TRANSFER, "Transfer  to device");
    m_btnDeleteUsers = new wxButton(m_groupSelected, IDC_BUTTON_DELETE_USERS, "Delete Users");
    m_btnSyncAll = new wxButton(allBox, IDC_BUTTON_SYNC_ALL, "Synchronize All Users");

    selected->Add(m_listUsers, 1, wxEXPAND | wxALL, 5);
    auto* transferRow = new wxBoxSizer(wxHORIZONTAL);
    transferRow->Add(m_checkOverwrite, 1, wxALIGN_CENTER_VERTICAL);
    transferRow->Add(m_btnTransfer, 0, wxLEFT, 10);
    selected->Add(transferRow, 0, wxEXPAND | wxALL, 5);
    auto* deleteRow = new wxBoxSizer(wxHORIZONTAL);
    deleteRow->Add(new wxStaticText(m_groupSelected, wxID_ANY,
                                    "Caution: Delete selected users in the list above from the devices."),
                   1, wxALIGN_CENTER_VERTICAL);
    deleteRow->Add(m_btnDeleteUsers, 0, wxLEFT, 10);
    selected->Add(deleteRow, 0, wxEXPAND | wxALL, 5);

    all->Add(new wxStaticText(allBox, wxID_ANY, "Transfer all users to device and delete redundant users in device only."),
             1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    all->Add(m_btnSyncAll, 0, wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(selected, 1, wxEXPAND);
    right->Add(all, 0, wxEXPAND | wxTOP, 8);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(m_treeDevice, 0, wxEXPAND | wxRIGHT, 10);
    body->Add(right, 1, wxEXPAND);
    m_treeDevice->SetMinSize(wxSize(220, -1));

    LayOutWithCloseRow(this, body);

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedTransfer(); }, IDC_BUTTON_TRANSFER);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSyncAllUsers(); }, IDC_BUTTON_SYNC_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDeleteUsers(); }, IDC_BUTTON_DELETE_USERS);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_bOverwrite = m_checkOverwrite->GetValue() ? 1 : 0; },
         IDC_CHECK_OVERWRITE);
}

CTaskTransmitUserData::~CTaskTransmitUserData()
{
    // The progress window goes 2000 ms after the dialog.
    CMainFrame* frame = GetMainFrame();
    // With m_showProgress set, the progress went to that hook and not to the frame's window, so
    // there is nothing to finish here.
    if (frame && frame->m_bProgressShown && !m_showProgress)
        frame->ShowProgressDlg(m_strLastProgress, 100);
}

// ---- Filling ----

int CTaskTransmitUserData::LoadUsersFromTreeItem(const TreeItemData* pItem)
{
    // Returns 0 only when the server could not list a department. No item, or a user the cache
    // doesn't know, gives 1 with an empty list.
    m_ownUserRows.RemoveAll();
    m_pUserRows = &m_ownUserRows;
    if (!pItem)
        return 1;
    if (pItem->nType == TREE_DEPARTMENT) {
        const int result = OSTREL_CALL(Roster, SelectUserList, static_cast<int>(pItem->nItemID), 1, &m_ownUserRows, 0);
        if (result < 0) {
            m_ownUserRows.RemoveAll();
            MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, GetParent());
            return 0;
        }
        // A custom level sees only the users its user tree shows.
        const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
        CMainFrame* frame = GetMainFrame();
        if (admin && admin->nLevel >= ADMIN_LEVEL_CUSTOM_FIRST && pItem->nItemID > 0 && frame) {
            for (ObNode* node = m_ownUserRows.GetHead(); node;) {
                // Taken before the node may be removed, since its link can't be relied on
                // afterwards.
                ObNode* next = node->pNext;
                const auto* row = static_cast<const UserCacheEntry*>(node->pItem);
                if (!row || !frame->FindTreeItemData(TREE_USER, row->nUserIdn))
                    m_ownUserRows.RemoveNode(node);
                node = next;
            }
        }
        return 1;
    }
    if (const CUserCache* cache = TheApp().m_pUserCache)
        if (const UserCacheEntry* entry = cache->FindByIndex(pItem->nItemID))
            AddRecordCopy(m_ownUserRows, *entry);
    return 1;
}

bool CTaskTransmitUserData::OnInitDialog()
{
    const int right = GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_USER);
    // Deleting and synchronising need the full right, a transfer anything above reading.
    // Synchronising also needs m_bAllUsers, because it deletes from the reader whoever is not in
    // the list; with only some of the users listed, the others would be lost there.
    m_btnDeleteUsers->Enable(right == PERMISSION_ALL);
    m_btnSyncAll->Enable(right == PERMISSION_ALL && m_bAllUsers);
    m_btnTransfer->Enable(right > PERMISSION_READ);

    // Shown again (a modeless show initialises a dialog too), it starts afresh.
    m_treeDevice->DeleteAllItems();
    const wxTreeItemId root = InsertRootItem(DEVICE_FILTER_NOT_RF);
    if (CMainFrame* frame = GetMainFrame()) {
        // The frame's device list may not have been read yet, and the tree is filled from it.
        if (frame->m_listDevices.GetCount() == 0)
            frame->SelectDeviceTreeList();
        m_treeDevice->FillRoots(&frame->m_listDevices, root);
    }
    ShowRoot(root);

    m_listUsers->ClearAll();
    m_listUsers->AppendColumn("User ID", wxLIST_FORMAT_LEFT, 80);
    m_listUsers->AppendColumn("User", wxLIST_FORMAT_LEFT, 100);
    m_listUsers->AppendColumn("Department", wxLIST_FORMAT_LEFT, 120);
    m_listUsers->AppendColumn("Telephone", wxLIST_FORMAT_LEFT, 120);
    m_listUsers->AppendColumn("Email", wxLIST_FORMAT_LEFT, 100);
    FillUserList();

    // This list is global, so entries from an earlier dialog would otherwise be shown after the
    // next transfer.
    g_DetailErrorList.clear();
    m_bOverwrite = 1;
    m_checkOverwrite->SetValue(true);
    return true;
}

void CTaskTransmitUserData::FillUserList()
{
    m_listUsers->DeleteAllItems();
    long row = 0;
    if (m_pUserRows)
        for (const UserCacheEntry* user : m_pUserRows->Items<UserCacheEntry>()) {
            const long at = m_listUsers->InsertItem(row++, wxString::FromUTF8(std::string(Text(user->szUserID))));
            m_listUsers->SetItem(at, 1, wxString::FromUTF8(std::string(Text(user->szName))));
            if (user->nDepartmentIdn > 0)
                m_listUsers->SetItem(at, 2, wxString::FromUTF8(std::string(Text(user->szDepartment))));
            m_listUsers->SetItem(at, 3, wxString::FromUTF8(std::string(Text(user->szTelephone))));
            m_listUsers->SetItem(at, 4, wxString::FromUTF8(std::string(Text(user->szEmail))));
            // The row keeps a pointer to the user's record, and the load reads nUserIdn through it
            // later. The records in m_pUserRows must therefore stay in place as long as the rows
            // do.
            m_listUsers->SetItemPtrData(at, reinterpret_cast<wxUIntPtr>(user));
        }
    m_groupSelected->SetLabel(wxString::Format("%s ( %ld )", "Selected Users", row));
}

// ---- The device tree ----

void CTaskTransmitUserData::OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox)
{
    if (!item.IsOk())
        return;
    m_treeDevice->SelectItem(item);
    // The root's box takes every item below it along; the tree toggles the
    // clicked box itself.
    if (onCheckBox && item == m_treeDevice->GetRootItem())
        m_treeDevice->SetSubtreeCheck(item, !m_treeDevice->GetCheck(item));
}

// Goes down through unchecked items too, so a checked reader counts even when the item above it is
// not checked. Children are collected before their parent, and items other than readers and
// devices are passed over.
void CTaskTransmitUserData::CollectCheckedItems(const wxTreeItemId& item)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_treeDevice->GetFirstChild(item, cookie); child.IsOk();
         child = m_treeDevice->GetNextChild(item, cookie))
        CollectCheckedItems(child);
    const TreeItemData* record = m_treeDevice->GetItemRecord(item);
    if (record && m_treeDevice->GetCheck(item) && (record->nType == TREE_READER || record->nType == TREE_DEVICE))
        m_checkedDevices.push_back(record->nItemID);
}

// Run anew for each operation, so changes in the tree between two clicks are picked up. With
// nothing checked it tells the user and returns false, and the caller stops.
bool CTaskTransmitUserData::RebuildCheckedDevices()
{
    m_checkedDevices.clear();
    if (m_treeDevice->GetRootItem().IsOk())
        CollectCheckedItems(m_treeDevice->GetRootItem());
    if (!m_checkedDevices.empty())
        return true;
    MessageBoxId(IDS_SELECT_DEVICE_FIRST, wxOK | wxICON_EXCLAMATION, this);
    return false;
}

void CTaskTransmitUserData::ShowProgress(const wxString& text, int percent)
{
    // Remembered for the destructor, which repeats this text when it finishes the progress window.
    m_strLastProgress = text;
    if (m_showProgress)
        m_showProgress(text, percent);
    else
        ShowProgressDlg(text, percent);
}

void CTaskTransmitUserData::Pause(int ms) const
{
    // A wait of 100 ms at a setting of 50 lasts 50 ms.
    if (s_nPausePercent > 0)
        wxMilliSleep(static_cast<unsigned long>(ms) * static_cast<unsigned long>(s_nPausePercent) / 100);
}

// ---- The chosen users' data ----

int CTaskTransmitUserData::GetFaceDataSize()
{
    std::vector<int> indexes;
    for (long row = 0; row < m_listUsers->GetItemCount(); ++row)
        if (const auto* user = reinterpret_cast<const UserCacheEntry*>(m_listUsers->GetItemData(row)))
            indexes.push_back(static_cast<int>(user->nUserIdn));
    FaceSizeInfo templates{}, stillCuts{};
    // The total is made of two parts, face templates and still pictures. A negative code from
    // either query is handed back instead of a size, so the caller must test the sign before using
    // it.
    int result = OSTREL_CALL(Roster, SelectFaceTemplateSizeInfo, indexes.data(), static_cast<int>(indexes.size()),
                             &templates);
    if (result < 0)
        return result;
    result = OSTREL_CALL(Roster, SelectFaceStillCutSizeInfo, indexes.data(), static_cast<int>(indexes.size()),
                         &stillCuts);
    if (result < 0)
        return result;
    return templates.nTotalBytes + stillCuts.nTotalBytes;
}

void CTaskTransmitUserData::ScanFaceDataMarkers(const UserHeaderInfo* pHeaders, int nCount)
{
    static const uint16_t kMarker[4] = {'F', 'F', 'T', 'D'};
    for (int i = 0; i < nCount; ++i) {
        const UserHeaderInfo& header = pHeaders[i];
        // A header is reported when it has no Vimra faces and its marker holds F, F, T, D as four
        // 16-bit units. The sub ID and index beside the marker go into g_DetailErrorList, which
        // the button handlers show after the run.
        if (header.nVimraFaceCount != 0 || std::memcmp(header.wProblemMarker, kMarker, sizeof kMarker) != 0)
            continue;
        DetailErrorRecord record{};
        record.nUserIdn = static_cast<int32_t>(header.nUserIdn);
        record.nSubID = header.nProblemSubID;
        record.nIndex = header.nProblemIndex;
        g_DetailErrorList.push_back(record);
    }
}

void CTaskTransmitUserData::ReleaseBuffers()
{
    // The headers and the start offsets stay. After this call they must not be used to reach into
    // the buffers.
    m_fingers.Release();
    m_decipheredFingers.Release();
    m_faceRecords.Release();
    m_faceData.Release();
}

bool CTaskTransmitUserData::LoadSelectedUsersData()
{
    // Loads all listed users in chunks, so that entry i of m_headers and of the start arrays
    // belongs to list row i. m_bLoaded is set only at the very end: after a failure the next click
    // loads again, and after a success later clicks reuse the data.
    CPalisarApp& app = TheApp();
    const int n = m_listUsers->GetItemCount();
    const size_t users = static_cast<size_t>(n);
    m_chosenPositions.clear();
    try {
        m_headers.assign(users, UserHeaderInfo{});
    } catch (const std::bad_alloc&) {
        MessageBoxId(IDS_OUT_OF_MEMORY, wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    // Sized for the most a user can have, ten fingers and five face records, so the chunks below
    // can be appended without growing a buffer. The second fingerprint buffer is needed only when
    // the server keeps templates enciphered.
    if (!m_fingers.Allocate(users * kFingerBytesPerUser) ||
        (app.m_bTemplateEncryption && !m_decipheredFingers.Allocate(users * kFingerBytesPerUser)) ||
        !m_faceRecords.Allocate(users * kFaceRecordsPerUser)) {
        ReleaseBuffers();
        MessageBoxId(IDS_OUT_OF_MEMORY, wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    // Above this number of users the face data is not held in memory at once. ReadBatchFaceData
    // then fetches it for each batch just before sending.
    const bool withFaceData = n <= kFaceDataLoadLimit;
    if (withFaceData) {
        int64_t size = GetFaceDataSize();
        if (size < 0) {
            ReleaseBuffers();
            MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, this);
            return false;
        }
        // The reported total is used only when it lies between 0 and the largest expected size.
        // Otherwise the buffer gets that largest size.
        const int64_t most = static_cast<int64_t>(users * kFaceDataPerUser);
        if (size <= 0 || size >= most)
            size = most;
        if (!m_faceData.Allocate(static_cast<size_t>(size))) {
            ReleaseBuffers();
            MessageBoxId(IDS_OUT_OF_MEMORY, wxOK | wxICON_EXCLAMATION, this);
            return false;
        }
    }

    size_t fingerAt = 0, recordAt = 0, dataAt = 0;
    int templates = 0;
    for (int start = 0; start < n; start += kLoadChunk) {
        const int end = std::min(n, start + kLoadChunk);
        std::vector<int> indexes;
        for (int row = start; row < end; ++row)
            if (const auto* user = reinterpret_cast<const UserCacheEntry*>(m_listUsers->GetItemData(row)))
                indexes.push_back(static_cast<int>(user->nUserIdn));
        const int count = static_cast<int>(indexes.size());
        int templateCount = 0, recordCount = 0, dataBytes = 0, unused = 0;
        int result;
        if (withFaceData)
            result = OSTREL_CALL(Roster, SelectUsersDataInfo, indexes.data(), count, &m_headers[start],
                                 m_fingers.p + fingerAt, &templateCount, m_faceRecords.p + recordAt, &recordCount,
                                 m_faceData.p + dataAt, &unused, &dataBytes);
        else
            result = OSTREL_CALL(Roster, SelectUsersFingerDataInfo, indexes.data(), count, &m_headers[start],
                                 m_fingers.p + fingerAt, &templateCount, m_faceRecords.p + recordAt, &recordCount);
        if (result < 0) {
            ReleaseBuffers();
            MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, this);
            return false;
        }
        if (withFaceData)
            ScanFaceDataMarkers(&m_headers[start], count);
        // The positions move by what the call returned and not by the room reserved, so the next
        // chunk lands directly behind this one. The start offsets computed below depend on this
        // packing without gaps.
        fingerAt += static_cast<size_t>(templateCount) * kTemplateBytes;
        recordAt += static_cast<size_t>(recordCount) * kFaceRecordBytes;
        dataAt += static_cast<size_t>(dataBytes);
        templates += templateCount;
        ShowProgress(LoadString(IDS_LOADING_USER_DATA), start * 100 / n);
    }

    // The enciphered templates stay in m_fingers and a copy is deciphered, because SendBatch needs
    // one form or the other depending on the model. The key has to be set before the first
    // template, and the loop counts templates, two to a finger.
    if (app.m_bTemplateEncryption) {
        OSTREL_CALL(Bastion, SetKey, app.m_WorkKeyA);
        std::memcpy(m_decipheredFingers.p, m_fingers.p, users * kFingerBytesPerUser);
        for (int t = 0; t < templates; ++t)
            OSTREL_CALL(Bastion, SetDecryptTemplate, m_decipheredFingers.p + static_cast<size_t>(t) * kTemplateBytes);
    }

    // Where each user's part of the packed buffers starts.
    m_fingerStart.assign(users + 1, 0);
    m_faceRecordStart.assign(users + 1, 0);
    m_faceDataStart.assign(users + 1, 0);
    // Running sums: users with 2, 0 and 1 fingers start at 0, 1536 and 1536, and the extra last
    // entry is 2304. User i's part thus runs from entry i to entry i + 1 and may be empty. The
    // clamps keep a header's count within the room reserved for it.
    for (size_t i = 0; i < users; ++i) {
        m_fingerStart[i + 1] = m_fingerStart[i] + static_cast<size_t>(std::clamp(m_headers[i].nFingerCount, 0, 10)) * kFingerBytes;
        m_faceRecordStart[i + 1] = m_faceRecordStart[i] + static_cast<size_t>(std::clamp(m_headers[i].nFaceCount, 0, 5)) * kFaceRecordBytes;
        m_faceDataStart[i + 1] = m_faceDataStart[i] + (withFaceData ? static_cast<size_t>(VimraFaceDataLength(m_headers[i])) : 0);
    }
    m_chosenPositions.clear();
    // Users without an ID text can't be matched with a reader's users and are left out. If an ID
    // occurs twice, the first position is kept.
    for (size_t i = 0; i < users; ++i)
        if (const std::string_view id = Text(m_headers[i].szUserID); !id.empty())
            m_chosenPositions.emplace(id, static_cast<int>(i));
    ShowProgress(LoadString(IDS_LOADING_SUCCESS), 100);
    Pause(100);
    m_bLoaded = 1;
    return true;
}

// ---- One reader ----

bool CTaskTransmitUserData::ReadDeviceUsers(DeviceListItem* pDevice)
{
    // No message is shown here. The callers skip a device for which this method returns false, and
    // in the other failing cases the user has already been told.
    if (pDevice->nModel == MODEL_RF_READER)
        return false;
    ReleaseDeviceUsers();
    // Held by pointer so that the busy cursor can be taken away before a message box opens.
    auto busy = std::make_unique<wxBusyCursor>();
    // The reader's control stays off while its users are read, so each way out of this method
    // after this point has to switch it on again.
    EnableDeviceControl(pDevice, 0);
    int count = 0, unused1 = 0, unused2 = 0;
    int result = OSTREL_CALL(Fleet, GetUserDBInfoFromDevice, pDevice, &count, &unused1, &unused2);
    if (result < 0) {
        EnableDeviceControl(pDevice, 1);
        busy.reset();
        MessageBox(DeviceUsersReadError(pDevice->nDeviceID, result), wxOK | wxICON_STOP, this);
        return false;
    }
    // A reader without users is a success: the lists stay empty and the transfer goes on.
    if (count <= 0) {
        m_nDeviceUserCount = count;
        m_deviceUserIDs.clear();
        EnableDeviceControl(pDevice, 1);
        return true;
    }
    try {
        // Room for at least 2048 headers is made, even when the reader reports fewer users.
        m_deviceHeaders.assign(static_cast<size_t>(std::max(count, 2048)), UserHeaderInfo{});
    } catch (const std::bad_alloc&) {
        EnableDeviceControl(pDevice, 1);
        busy.reset();
        MessageBoxId(IDS_OUT_OF_MEMORY, wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    int read = count;
    result = OSTREL_CALL(Roster, GetUserInfoFromDevice, pDevice, 0u, m_deviceHeaders.data(), &read, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr);
    EnableDeviceControl(pDevice, 1);
    if (result < 0) {
        busy.reset();
        ReleaseDeviceUsers();
        MessageBox(DeviceUsersReadError(pDevice->nDeviceID, result), wxOK | wxICON_STOP, this);
        return false;
    }
    // The number the second call gave back replaces the first count, and the later loops over
    // m_deviceHeaders run up to it.
    m_nDeviceUserCount = read;
    IndexDeviceUsers();
    return true;
}

// Tells whether the ID is among those IndexDeviceUsers gathered from the reader read last. An ID
// text of 32 characters without a terminator is accepted, and an empty one is never found.
bool CTaskTransmitUserData::IsUserOnDevice(const char* szUserID) const
{
    const std::string_view id(szUserID, strnlen(szUserID, 32));
    return !id.empty() && m_deviceUserIDs.count(id) != 0;
}

// Gives the user's position in m_headers, or -1 when the ID is empty or not among the chosen
// users. Callers must test for -1 before using it as an index.
int CTaskTransmitUserData::FindSelectedUser(const char* szUserID) const
{
    const std::string_view id(szUserID, strnlen(szUserID, 32));
    if (id.empty())
        return -1;
    auto found = m_chosenPositions.find(id);
    return found == m_chosenPositions.end() ? -1 : found->second;
}

// Frees one reader's users before the next reader is read, so IDs from one are not looked up for
// another.
void CTaskTransmitUserData::ReleaseDeviceUsers()
{
    m_deviceUserIDs.clear();
    m_deviceHeaders.clear();
    m_nDeviceUserCount = 0;
}

// Needs m_deviceHeaders and m_nDeviceUserCount to be set already. Users without an ID text are
// skipped.
void CTaskTransmitUserData::IndexDeviceUsers()
{
    m_deviceUserIDs.clear();
    for (int i = 0; i < m_nDeviceUserCount; ++i)
        if (const std::string_view id = Text(m_deviceHeaders[static_cast<size_t>(i)].szUserID); !id.empty())
            m_deviceUserIDs.insert(id);
}

bool CTaskTransmitUserData::IsFaceOneToNMode(DeviceListItem* pDevice)
{
    uint32_t record[OPModeInfoSize(MODEL_VIMRA) / 4] = {};
    // A reader that can't be asked is taken to be in this mode, which has the lower of the two
    // limits in CheckFaceCapacity.
    if (OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, pDevice, record, nullptr) < 0)
        return true;
    // The answer is false only when all six words from 9 to 14 are 253. One other value is enough
    // for true.
    for (int i = 9; i < 15; ++i)
        if (record[i] != 253)
            return true;
    return false;
}

bool CTaskTransmitUserData::CheckFaceCapacity(DeviceListItem* pDevice, int64_t nFaces)
{
    // The limit applies to Vimra readers alone: 1000 faces in the one-to-N mode, 10000 otherwise.
    // With 1500 faces a reader passes or fails by its mode. A refusal is recorded here for the
    // result window, so the caller only has to skip the device.
    if (pDevice->nModel != MODEL_VIMRA)
        return true;
    if (IsFaceOneToNMode(pDevice)) {
        if (nFaces <= 1000)
            return true;
        AddFailure(pDevice->nDeviceID, -791);
        return false;
    }
    if (nFaces <= 10000)
        return true;
    AddFailure(pDevice->nDeviceID, -792);
    return false;
}

void CTaskTransmitUserData::SaveDeviceTimeToIni(DeviceListItem* pDevice)
{
    int clock = 0;
    // A clock that can't be read is stored as 0, and the transfer goes on.
    if (OSTREL_CALL(Fleet, SelectTimeFromDevice, pDevice, &clock) < 0)
        clock = 0;
    // The key is the full device number as a signed value, so 0xFF000001 is written as -16777215.
    // Code that looks it up has to form the key in the same way.
    const wxString key = wxString::Format("%ld", static_cast<long>(static_cast<int32_t>(pDevice->nDeviceID)));
    const wxString value = wxString::Format("%ld", static_cast<long>(clock));
    WriteIniString(value.utf8_str(), kDeviceTimeSection, key.utf8_str());
}

bool CTaskTransmitUserData::IsSameOnDevice(uint32_t model, const UserHeaderInfo& server,
                                           const UserHeaderInfo& device) const
{
    // One difference in any of the tests is enough for the user to be sent again. The tests run
    // from the common fields to those that matter to one model only.
    const int nModel = static_cast<int>(model);
    if (CompareUserBasicWithDevice(nModel, &server, &device) != kCopiesSame)
        return false;
    if (std::memcmp(server.bAccessGroup, device.bAccessGroup, sizeof server.bAccessGroup) != 0)
        return false;
    if (CompareUserCardWithDevice(&server, &device) != kCopiesSame)
        return false;
    // For MODEL_WENLO this comparison is left out, though its access groups were already compared
    // byte by byte above.
    if (model != MODEL_WENLO && CompareUserAccessWithDevice(&server, &device, nModel) != kCopiesSame)
        return false;
    // Only the face count and the first face value are compared for this model, and two copies
    // without faces agree.
    if (model == MODEL_TARVO && (server.nFaceCount != 0 || device.nFaceCount != 0) &&
        (server.nFaceCount != device.nFaceCount || server.nFaceValue[0] != device.nFaceValue[0]))
        return false;
    if (model == MODEL_VIMRA && !SameVimraFaces(server, device))
        return false;
    return true;
}

std::optional<std::vector<char>> CTaskTransmitUserData::BuildSyncPlan(DeviceListItem* pDevice)
{
    // Starts with every chosen user marked for sending and clears the mark where the reader's copy
    // is the same. With A, B and C chosen and a reader holding the same B, a different C and an
    // extra D, the plan sends A and C, and D is deleted.
    std::vector<char> send(m_headers.size(), 1);
    std::vector<uint32_t> remove;
    for (int i = 0; i < m_nDeviceUserCount; ++i) {
        const UserHeaderInfo& held = m_deviceHeaders[static_cast<size_t>(i)];
        const int chosen = FindSelectedUser(held.szUserID);
        if (chosen < 0)
            remove.push_back(NumericUserID(Text(held.szUserID)));
        else if (IsSameOnDevice(pDevice->nModel, m_headers[static_cast<size_t>(chosen)], held))
            send[static_cast<size_t>(chosen)] = 0;
    }
    // A delete is a write: the reader's control is off around it.
    EnableDeviceControl(pDevice, 0);
    const int result = OSTREL_CALL(Fleet, DeleteMultipleUsersToDevice, pDevice, static_cast<int>(remove.size()),
                                   remove.data());
    EnableDeviceControl(pDevice, 1);
    if (result < 0) {
        MessageBox(wxString::Format(kCannotDelete, ShownID(pDevice->nDeviceID)), wxOK | wxICON_EXCLAMATION, this);
        // Without a successful delete there is no plan, and TransferDevices goes on to the next
        // reader.
        return std::nullopt;
    }
    return send;
}

// ---- Batches ----

bool CTaskTransmitUserData::ReadBatchFaceData(const std::vector<int>& users, Buffer& data,
                                              std::vector<size_t>& offsets)
{
    // When no user of the batch has faces, the method succeeds with an empty buffer and offsets of
    // 0. SendBatch must therefore test the data pointer before using the offsets.
    data.Release();
    offsets.assign(users.size() + 1, 0);
    bool anyFaces = false;
    std::vector<UserHeaderInfo> copies;
    std::vector<int> indexes;
    for (int at : users) {
        // The query is given copies of the headers, so if it fails the loaded headers are
        // unchanged.
        copies.push_back(m_headers[static_cast<size_t>(at)]);
        indexes.push_back(static_cast<int>(m_headers[static_cast<size_t>(at)].nUserIdn));
        anyFaces = anyFaces || copies.back().nVimraFaceCount > 0;
    }
    if (!anyFaces)
        return true;
    if (!data.Allocate(users.size() * kFaceDataPerUser)) {
        MessageBoxId(IDS_OUT_OF_MEMORY, wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    int unused = 0, bytes = 0;
    const int result = OSTREL_CALL(Roster, SelectUsersFaceDataInfo, indexes.data(), static_cast<int>(indexes.size()),
                                   copies.data(), data.p, &unused, &bytes);
    if (result < 0) {
        data.Release();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_STOP, this);
        return false;
    }
    ScanFaceDataMarkers(copies.data(), static_cast<int>(copies.size()));
    for (size_t i = 0; i < users.size(); ++i) {
        // The face part of each copy goes back into the chosen user's header.
        auto* header = reinterpret_cast<uint8_t*>(&m_headers[static_cast<size_t>(users[i])]);
        // Only the face part is taken over, and the rest of the header stays as
        // LoadSelectedUsersData read it. SendBatch copies its headers from m_headers, so this has
        // to happen before the batch is sent.
        std::memcpy(header + kFacePartOffset, reinterpret_cast<const uint8_t*>(&copies[i]) + kFacePartOffset,
                    sizeof(UserHeaderInfo) - kFacePartOffset);
        // The offsets follow the order of the batch, not the positions in m_headers. This is why
        // SendBatch indexes them with i and the loaded buffers with at.
        offsets[i + 1] = offsets[i] + static_cast<size_t>(VimraFaceDataLength(copies[i]));
    }
    return true;
}

int CTaskTransmitUserData::SendBatch(CObLinkedList& devices, uint32_t model, const std::vector<int>& users,
                                     bool bOverwrite, const Buffer* pBatchFaceData,
                                     const std::vector<size_t>* pBatchFaceOffsets, std::vector<TransferResult>& results)
{
    // Gathers the batch's users from the packed buffers into arrays without gaps and makes one
    // call for all devices in the list. The single model decides the layout, so the listed devices
    // must take the same kind of data. The return value speaks for the whole call, and results for
    // the devices one by one.
    const BatchOperation operation = OperationOfModel(model);
    const Buffer& fingerSource =
        TheApp().m_bTemplateEncryption && IsDecipheredTemplateModel(model, bOverwrite) ? m_decipheredFingers : m_fingers;
    // Without overwriting, WithFaces models other than MODEL_TARVO get zeroed face records in the
    // number the header states, so the count sent still agrees with the header.
    const FaceRecords faceRecords = operation != BatchOperation::WithFaces ? FaceRecords::None
                                    : bOverwrite || model == MODEL_TARVO   ? FaceRecords::Users
                                                                           : FaceRecords::ZeroFilled;

    std::vector<UserHeaderInfo> headers;
    std::vector<uint8_t> fingers, faces, faceData;
    int fingerCount = 0, faceCount = 0;
    for (size_t i = 0; i < users.size(); ++i) {
        const size_t at = static_cast<size_t>(users[i]);
        headers.push_back(m_headers[at]);
        if (operation != BatchOperation::Vimra) {
            fingers.insert(fingers.end(), fingerSource.p + m_fingerStart[at], fingerSource.p + m_fingerStart[at + 1]);
            // Counts fingers of 768 bytes, not single templates.
            fingerCount += static_cast<int>((m_fingerStart[at + 1] - m_fingerStart[at]) / kFingerBytes);
        }
        if (faceRecords != FaceRecords::None) {
            const size_t bytes = m_faceRecordStart[at + 1] - m_faceRecordStart[at];
            if (faceRecords == FaceRecords::Users)
                faces.insert(faces.end(), m_faceRecords.p + m_faceRecordStart[at],
                             m_faceRecords.p + m_faceRecordStart[at + 1]);
            else
                faces.insert(faces.end(), bytes, 0);
            faceCount += static_cast<int>(bytes / kFaceRecordBytes);
        }
        if (operation == BatchOperation::Vimra) {
            // Once batch data was passed, the loaded buffer is not consulted, even if the batch
            // has no faces. The loaded face data is absent for the long lists that are read batch
            // by batch.
            if (pBatchFaceData && pBatchFaceOffsets) {
                if (pBatchFaceData->p)
                    faceData.insert(faceData.end(), pBatchFaceData->p + (*pBatchFaceOffsets)[i],
                                    pBatchFaceData->p + (*pBatchFaceOffsets)[i + 1]);
            } else if (m_faceData.p) {
                faceData.insert(faceData.end(), m_faceData.p + m_faceDataStart[at], m_faceData.p + m_faceDataStart[at + 1]);
            }
        }
    }
    // One entry for each device in the list, in list order, preset to zero. The callers match
    // entries to devices by position.
    results.assign(static_cast<size_t>(devices.GetCount()), TransferResult{});
    const int count = static_cast<int>(headers.size());
    switch (operation) {
    case BatchOperation::Plain:
        return OSTREL_CALL(Roster, SetUserListToDevice, &devices, headers.data(), count, fingers.data(), fingerCount,
                           results.data());
    case BatchOperation::WithFaces:
        return OSTREL_CALL(Roster, SetUserListToDeviceEx, &devices, headers.data(), count, fingers.data(), fingerCount,
                           faces.data(), faceCount, results.data());
    case BatchOperation::Vimra:
        return OSTREL_CALL(Roster, SetUserListToDeviceVM, &devices, headers.data(), count, nullptr, 0, faceData.data(),
                           static_cast<int>(faceData.size()), results.data());
    }
    return 0;
}

void CTaskTransmitUserData::AddFailure(uint32_t nDeviceID, int nCode)
{
    // Kept apart from m_strResult, so that the failures are listed after the successes.
    m_failures.push_back(TransferResult{nDeviceID, 0, nCode});
}

void CTaskTransmitUserData::AddResultLine(uint32_t nDeviceID, int nCode)
{
    // Code 0 is the success text, and other codes are looked up as error messages.
    const wxString outcome = nCode == 0 ? LoadString(IDS_TRANSFERING_SUCCESS) : LoadString(GetErrorMessageID(nCode));
    m_strResult += wxString::Format(LoadString(IDS_TRANSFER_RESULT_LINE), ShownID(nDeviceID), outcome);
}

void CTaskTransmitUserData::ShowResults()
{
    // The success lines are already in m_strResult, so the failures follow them. Both are emptied
    // here, so the next run starts with nothing, and no window opens when there is nothing to
    // tell.
    for (const TransferResult& failure : m_failures)
        AddResultLine(failure.nDeviceID, failure.nResult);
    m_failures.clear();
    if (!m_strResult.empty()) {
        CTransferResultDlg result(this);
        result.m_strResult = m_strResult;
        result.ShowModal();
    }
    m_strResult.clear();
}

// ---- The operations ----

void CTaskTransmitUserData::OverwriteToDevice()
{
    WriteIniString(nullptr, kDeviceTimeSection, nullptr);
    // Sends every chosen user, whatever the readers already hold, to one model group after
    // another. Within a group, each call serves the group's devices together. A device that fails
    // drops out of its group, and those still in it at the end get the success lines.
    const int n = m_nChosenCount;
    std::vector<DeviceListItem*> groups[kGroupCount];
    for (uint32_t id : m_checkedDevices)
        if (DeviceListItem* device = TheApp().FindDevice(id))
            if (const int group = GroupOfModel(device->nModel); group >= 0)
                groups[group].push_back(device);
    // The number of groups with devices. Together with n it forms the total for the progress,
    // since each group is sent all n users.
    const int used = static_cast<int>(std::count_if(std::begin(groups), std::end(groups),
                                                    [](const auto& group) { return !group.empty(); }));
    const wxString progressText = LoadString(IDS_TRANSFERING_TO_DEVICES);
    if (used > 0)
        ShowProgress(progressText, 0);

    int sent = 0, shown = 0;
    for (int g : kSendOrder) {
        std::vector<DeviceListItem*>& group = groups[g];
        if (group.empty())
            continue;
        if (g == kVimraGroup) {
            std::vector<DeviceListItem*> kept;
            for (DeviceListItem* device : group) {
                if (!ReadDeviceUsers(device))
                    continue;
                // The faces the reader would hold afterwards: those of all chosen users, plus
                // those of its other users. A user who is both chosen and on the reader is
                // replaced and counts once. With 3 chosen faces and 2 belonging to others the
                // result is 5.
                int64_t faces = 0;
                for (const UserHeaderInfo& chosen : m_headers)
                    faces += chosen.nVimraFaceCount;
                for (int i = 0; i < m_nDeviceUserCount; ++i)
                    if (FindSelectedUser(m_deviceHeaders[static_cast<size_t>(i)].szUserID) < 0)
                        faces += m_deviceHeaders[static_cast<size_t>(i)].nVimraFaceCount;
                if (CheckFaceCapacity(device, faces)) {
                    SaveDeviceTimeToIni(device);
                    kept.push_back(device);
                }
            }
            ReleaseDeviceUsers();
            group = kept;
        }
        CObLinkedList list(false);
        for (DeviceListItem* device : group)
            list.AddTail(device);
        auto busy = std::make_unique<wxBusyCursor>();
        // The controls go off for the whole group. A device that fails gets its control back when
        // it is dropped, and the remaining ones after the last batch.
        EnableDeviceListControl(&list, 0);
        // The readers' writes are kept kCallsPerCommit calls at a time; when
        // keeping them fails, the devices of the list failed.
        CUserWriteBatch writes;
        int calls = 0;
        const auto keepWrites = [&] {
            if (writes.Commit())
                return;
            for (DeviceListItem* device : list.Items<DeviceListItem>()) {
                EnableDeviceControl(device, 1);
                AddFailure(device->nDeviceID, kWritesNotKept);
            }
            list.RemoveNodes();
        };
        // The test of the list ends the loop early once no device is left, and it also protects
        // the use of the list's head below.
        for (int start = 0; start < n && list.GetCount() > 0; start += kBatchUsers) {
            std::vector<int> users;
            for (int i = start; i < std::min(n, start + kBatchUsers); ++i)
                users.push_back(i);
            Buffer batchFaces;
            std::vector<size_t> batchOffsets;
            const bool perBatch = g == kVimraGroup && n > kFaceDataLoadLimit;
            if (perBatch && !ReadBatchFaceData(users, batchFaces, batchOffsets)) {
                // The whole operation ends here, without a result.
                EnableDeviceListControl(&list, 1);
                m_failures.clear();
                m_strResult.clear();
                return;
            }
            std::vector<TransferResult> results;
            // The first device's model stands for the whole list. Models that share a group must
            // therefore need the same operation and the same form of templates.
            const uint32_t model = static_cast<const DeviceListItem*>(list.GetHead()->pItem)->nModel;
            writes.Begin();
            const int result = SendBatch(list, model, users, true, perBatch ? &batchFaces : nullptr,
                                         perBatch ? &batchOffsets : nullptr, results);
            // A failed call fails every device it named; a call that went
            // through fails the devices whose result says so.
            size_t k = 0;
            for (ObNode* node = list.GetHead(); node; ++k) {
                ObNode* next = node->pNext;
                auto* device = static_cast<DeviceListItem*>(node->pItem);
                const int code = result < 0 ? result : (k < results.size() ? results[k].nResult : 0);
                if (code != 0) {
                    EnableDeviceControl(device, 1);
                    AddFailure(device->nDeviceID, code);
                    // A dropped device gets none of the later batches. The next node was read
                    // beforehand, and k moves on for dropped devices too, so it stays in step with
                    // results.
                    list.RemoveNode(node);
                }
                node = next;
            }
            if (++calls % kCallsPerCommit == 0)
                keepWrites();
            sent += static_cast<int>(users.size());
            // Counted over all groups: after 100 users with n = 200 and 2 groups in use this is
            // 100 * 100 / 400 = 25. The 64-bit product avoids an overflow with many users.
            const int percent = static_cast<int>(static_cast<int64_t>(sent) * 100 / (static_cast<int64_t>(n) * used));
            if (percent != shown) {
                shown = percent;
                ShowProgress(progressText, percent);
            }
        }
        // Keeps the calls made since the last full round. It has to come before the group is
        // rebuilt, because a failure here empties the list and so takes away the success lines.
        keepWrites();
        EnableDeviceListControl(&list, 1);
        group.clear();
        for (DeviceListItem* device : list.Items<DeviceListItem>())
            group.push_back(device);
    }
    ShowProgress(progressText, 100);
    Pause(100);
    for (int g : kLineOrder)
        for (const DeviceListItem* device : groups[g])
            AddResultLine(device->nDeviceID, 0);
    ShowResults();
}

void CTaskTransmitUserData::TransferDevices(bool bSynchronise)
{
    WriteIniString(nullptr, kDeviceTimeSection, nullptr);
    // Serves the readers one by one, since the users to send differ from reader to reader. When
    // synchronising, a plan decides and the redundant users are deleted first; otherwise the users
    // missing on the reader are sent and those it holds are left alone.
    const int n = m_nChosenCount;
    std::vector<DeviceListItem*> devices;
    for (uint32_t id : m_checkedDevices)
        if (DeviceListItem* device = TheApp().FindDevice(id))
            devices.push_back(device);

    for (DeviceListItem* device : devices) {
        // A reader whose users can't be read is passed over, because without them nothing tells
        // whom to send.
        if (!ReadDeviceUsers(device))
            continue;
        std::optional<std::vector<char>> plan;
        if (bSynchronise) {
            plan = BuildSyncPlan(device);
            if (!plan)
                continue;
        }
        // Answers for position i in m_headers. The face count and the batches both use it, so they
        // agree on who is sent.
        const auto toSend = [&](int i) {
            return plan ? (*plan)[static_cast<size_t>(i)] != 0
                        : !IsUserOnDevice(m_headers[static_cast<size_t>(i)].szUserID);
        };
        if (device->nModel == MODEL_VIMRA) {
            int64_t faces = 0;
            for (int i = 0; i < n; ++i)
                if (toSend(i))
                    faces += m_headers[static_cast<size_t>(i)].nVimraFaceCount;
            // Without synchronising the reader keeps all its users, so their faces are added. None
            // counts twice, as only users missing on the reader are sent.
            if (!bSynchronise)
                for (int i = 0; i < m_nDeviceUserCount; ++i)
                    faces += m_deviceHeaders[static_cast<size_t>(i)].nVimraFaceCount;
            if (!CheckFaceCapacity(device, faces))
                continue;
            if (bSynchronise)
                SaveDeviceTimeToIni(device);
        }
        if (!bSynchronise)
            SaveDeviceTimeToIni(device);

        const wxString progressText = wxString::Format(LoadString(IDS_TRANSFERING_TO_DEVICE),
                                                       static_cast<int>(ShownID(device->nDeviceID)));
        ShowProgress(progressText, 0);
        auto busy = std::make_unique<wxBusyCursor>();
        EnableDeviceControl(device, 0);
        CObLinkedList list(false);
        list.AddTail(device);
        bool failed = false;
        int position = 0, shown = 0;
        const bool perBatch = device->nModel == MODEL_VIMRA && n > kFaceDataLoadLimit;
        // The reader's writes are kept kCallsPerCommit calls at a time; when
        // keeping them fails, the reader failed.
        CUserWriteBatch writes;
        int calls = 0;
        const auto keepWrites = [&] {
            // The commit is tried even after a failed call. If the reader has already failed, its
            // failure is recorded and its control is on again, so a second entry is avoided.
            if (writes.Commit() || failed)
                return;
            EnableDeviceControl(device, 1);
            AddFailure(device->nDeviceID, kWritesNotKept);
            failed = true;
        };
        while (position < n && !failed) {
            std::vector<int> users;
            int next = position;
            // Looks ahead until the batch is full or the list ends, passing over users who need no
            // sending. Position then jumps behind the last one looked at, so skipped users count
            // as progress. A batch can be empty only when the end was reached, and then no call is
            // made.
            while (next < n && static_cast<int>(users.size()) < kBatchUsers) {
                if (toSend(next))
                    users.push_back(next);
                ++next;
            }
            Buffer batchFaces;
            std::vector<size_t> batchOffsets;
            // If the faces of a batch can't be read, the whole operation stops, including the
            // readers still to come. The results gathered so far are dropped, and the message from
            // ReadBatchFaceData is what the user sees.
            if (perBatch && !users.empty() && !ReadBatchFaceData(users, batchFaces, batchOffsets)) {
                EnableDeviceControl(device, 1);
                busy.reset();
                ShowProgress(progressText, 100);
                m_failures.clear();
                m_strResult.clear();
                return;
            }
            position = next;
            if (!users.empty()) {
                std::vector<TransferResult> results;
                writes.Begin();
                const int result = SendBatch(list, device->nModel, users, false, perBatch ? &batchFaces : nullptr,
                                             perBatch ? &batchOffsets : nullptr, results);
                // The list holds a single device, so its result is the first entry. A negative
                // return of the call itself takes precedence.
                const int code = result < 0 ? result : results.empty() ? 0 : results[0].nResult;
                if (code < 0) {
                    EnableDeviceControl(device, 1);
                    AddFailure(device->nDeviceID, code);
                    failed = true;
                }
                if (++calls % kCallsPerCommit == 0)
                    keepWrites();
            }
            const int percent = static_cast<int>(static_cast<int64_t>(position) * 100 / n);
            if (percent != shown) {
                shown = percent;
                ShowProgress(progressText, percent);
            }
        }
        // Must run before the success line, because keeping the last writes can still turn the
        // reader into a failed one.
        keepWrites();
        // A failed reader got its control back at the moment of the failure.
        if (!failed)
            EnableDeviceControl(device, 1);
        busy.reset();
        ShowProgress(progressText, 100);
        if (!failed)
            AddResultLine(device->nDeviceID, 0);
        ReleaseDeviceUsers();
    }
    ShowResults();
}

void CTaskTransmitUserData::OnBnClickedTransfer()
{
    // Keeps a second click from starting another transfer over the same buffers and lists.
    if (m_bBusy)
        return;
    m_bBusy = 1;
    m_bOverwrite = m_checkOverwrite->GetValue() ? 1 : 0;
    WriteTPLLog(" ", m_bOverwrite ? kOriginOverwrite : kOriginTransfer);
    m_nDeviceUserCount = 0;
    // Both transfer methods take the number of users from here and index m_headers with it, so it
    // must match the rows that were loaded.
    m_nChosenCount = m_listUsers->GetItemCount();
    if (m_nChosenCount == 0)
        MessageBoxId(IDS_NO_SELECTED_DATA, wxOK | wxICON_EXCLAMATION, this);
    else if (RebuildCheckedDevices() && (m_bLoaded || LoadSelectedUsersData())) {
        // With the box ticked, users already on a reader are written again. Without it they are
        // left as they are.
        if (m_bOverwrite)
            OverwriteToDevice();
        else
            TransferDevices(false);
        // The entries come from ScanFaceDataMarkers, which ran while the face data was read.
        if (!g_DetailErrorList.empty()) {
            CTaskDetailData detail(this);
            detail.ShowModal();
        }
    }
    m_bBusy = 0;
}

void CTaskTransmitUserData::OnBnClickedSyncAllUsers()
{
    // Works from a plan for each reader, so the overwrite box has no influence here.
    WriteTPLLog(" ", kOriginSynchronise);
    m_nChosenCount = m_listUsers->GetItemCount();
    if (!m_bLoaded && !LoadSelectedUsersData())
        return;
    if (!RebuildCheckedDevices())
        return;
    TransferDevices(true);
    if (!g_DetailErrorList.empty()) {
        CTaskDetailData detail(this);
        detail.ShowModal();
    }
}

void CTaskTransmitUserData::OnBnClickedDeleteUsers()
{
    // Takes the highlighted rows, not the whole list, and needs only their ID texts. The users'
    // data is therefore not loaded for a delete.
    std::vector<uint32_t> ids;
    for (long row = m_listUsers->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_listUsers->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        ids.push_back(NumericUserID(m_listUsers->GetItemText(row).utf8_string()));
    if (ids.empty()) {
        MessageBoxId(IDS_NO_SELECTED_DATA, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (!RebuildCheckedDevices())
        return;
    const int checked = static_cast<int>(m_checkedDevices.size());
    int k = 0;
    for (uint32_t id : m_checkedDevices) {
        DeviceListItem* device = TheApp().FindDevice(id);
        if (!device)
            continue;
        ++k;
        auto busy = std::make_unique<wxBusyCursor>();
        EnableDeviceControl(device, 0);
        const int result = OSTREL_CALL(Fleet, DeleteMultipleUsersToDevice, device, static_cast<int>(ids.size()),
                                       ids.data());
        EnableDeviceControl(device, 1);
        busy.reset();
        // The second of four checked readers gives 50. The divisor can't be 0, since
        // RebuildCheckedDevices has refused an empty list.
        const int percent = k * 100 / checked;
        if (result < 0) {
            // A failure doesn't stop the loop. It is shown as progress text for a second, and the
            // next reader follows.
            ShowProgress(wxString::Format(kCannotDelete, ShownID(id)), percent);
            Pause(1000);
        } else {
            ShowProgress(wxString::Format(LoadString(IDS_DELETING_FROM_DEVICE), static_cast<int>(ShownID(id))), percent);
        }
    }
    Pause(100);
}

// ---- Opening ----

void OpenUserTransfer(wxWindow* pOwner, const TreeItemData* pItem)
{
    if (!pItem)
        return;
    CTaskTransmitUserData dialog(pOwner);
    // The rows must be in place before ShowModal, because OnInitDialog fills the list from them.
    // If loading failed, the user has been told and the dialog opens with an empty list.
    dialog.LoadUsersFromTreeItem(pItem);
    // Item 0 stands for all users and so permits synchronising. A single department or user does
    // not.
    dialog.m_bAllUsers = pItem->nItemID == 0 ? 1 : 0;
    dialog.ShowModal();
}

void OpenUserTransfer(wxWindow* pOwner, CObLinkedList* pRows, bool bAllUsers)
{
    CTaskTransmitUserData dialog(pOwner);
    dialog.SetUserRows(pRows);
    // Pass true only when the rows hold every user: it opens the synchronise button, which deletes
    // from the readers whoever is not among them.
    dialog.m_bAllUsers = bAllUsers ? 1 : 0;
    dialog.ShowModal();
}
