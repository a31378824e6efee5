/*
 * Runs the user list: rows come from the database into m_listRows, which owns them, m_records
 * points to them by the index the report grid uses, and the grid pulls its cells back through
 * CellText and CellNumber. A load of department 0 also rebuilds the user cache that the
 * application object points to. LoadUserList empties m_records, so RefillReport has to follow
 * before rows show again. Changes to a user go to both the row and the cache, which hold separate
 * copies. Deletion goes through the database first, then the row, cache and history, and last the
 * readers when automatic transfer is on.
 */
#include "users/UserListView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "app/AccessLog.h"
#include "users/transfer/TaskTransmitUserData.h"
#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/VigilOps.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "users/ExportWizard.h"
#include "users/ImportWizard.h"
#include "users/UserCommonWizard.h"
#include "shell/ShortcutPanes.h"
#include "users/UserCustomField.h"
#include "users/UserInfoBasic.h"
#include "users/TaskReceiveUserData.h"
#include "users/UserListText.h"

using ostrel::ui::CReportGrid;
using ostrel::ui::LoadString;
using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;
using ostrel::ui::ReportColumn;

namespace {

constexpr int IDS_NO_SELECTED_DATA = 10542;
constexpr int IDS_ADMIN_USER = 10618;
constexpr int IDS_NORMAL_USER = 10619;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_FAIL_TO_DELETE = 10774;
constexpr int IDS_COLUMNS = 11585;
constexpr int IDS_ARRANGE_BY = 14013;
constexpr int IDS_ALIGNMENT = 14018;
constexpr int IDS_SHOW_IN_GROUPS = 14019;

// Template-log entries older than ten days are dropped when the view opens.
constexpr int32_t kTemplateLogAge = 864000;

// The starting look of one column. A layout stored in the profile is applied on top of it by
// LoadReportLayout, so a change here may not show for someone who already has a saved layout.
struct ColumnEntry {
    int captionId;
    int width;
    bool visible;
    int alignment;
};
constexpr int kCenter = ostrel::ui::kAlignCenter;
constexpr int kLeft = ostrel::ui::kAlignLeft;
// The 27 columns: 0 to 10 fixed, 11 to 26 the custom fields ("Custom Str").
constexpr ColumnEntry kColumnTable[CUserListView::kColumnCount] = {
    {10177, 50, true, kCenter},  {10167, 80, true, kCenter},  {10203, 80, true, kLeft},
    {10164, 100, true, kCenter}, {10163, 50, true, kCenter},  {10213, 80, true, kCenter},
    {10214, 80, true, kCenter},  {10185, 100, true, kCenter}, {10818, 80, false, kCenter},
    {10819, 50, false, kCenter}, {10178, 100, false, kCenter}, {10822, 100, false, kCenter},
    {10822, 100, false, kCenter}, {10822, 100, false, kCenter}, {10822, 100, false, kCenter},
    {10822, 100, false, kCenter}, {10822, 100, false, kCenter}, {10822, 100, false, kCenter},
    {10822, 100, false, kCenter}, {10822, 100, false, kCenter}, {10822, 100, false, kCenter},
    {10822, 100, false, kCenter}, {10822, 100, false, kCenter}, {10822, 100, false, kCenter},
    {10822, 100, false, kCenter}, {10822, 100, false, kCenter}, {10822, 100, false, kCenter},
};

// Record texts are UTF-8 and may fill their array without a terminator, hence the bounded length.
template <size_t N>
wxString RecordText(const char (&field)[N])
{
    return wxString::FromUTF8(field, strnlen(field, N));
}

// Unlinks every node of a list that does not own its items.
void UnlinkAll(CObLinkedList& list)
{
    while (list.GetHead())
        list.RemoveNode(list.GetHead());
}

// What a device user deletion heard from the readers that failed.
std::vector<UserDeviceProgress> g_deviceFailures;

// The deletion call takes a bare function pointer that receives only the progress record, so
// failures are gathered in g_deviceFailures. DeleteSelectedUsers clears that vector before and
// after the call.
int CollectDeviceFailures(UserDeviceProgress* pProgress)
{
    // Negative results are failures; successful readers leave no entry.
    if (pProgress && pProgress->nResult < 0)
        g_deviceFailures.push_back(*pProgress);
    return 0;
}

// Null when there is no main frame, so callers test the result.
CPSMainTreeCtrl* ActiveTree()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetActiveTreeCtrl() : nullptr;
}

} // namespace

// Builds the grid and connects it before anything is loaded, because loading already makes the
// grid draw cells through the callbacks. The selection list is created as non-owning, since its
// items belong to m_listRows.
CUserListView::CUserListView(wxWindow* parent)
    : wxPanel(parent, wxID_ANY), m_listSelection(false), m_pSelection(&m_listSelection)
{
    m_wndReport = new CReportGrid(this, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_wndReport, 1, wxEXPAND);
    SetSizer(sizer);
    // The grid holds no cell data of its own from here: a record number is an index into
    // m_records, checked again on each request.
    m_wndReport->SetCellSource([this](size_t record, int item) { return CellText(record, item); },
                               [this](size_t record, int item) { return CellNumber(record, item); });
    m_wndReport->SetRowRightClickHandler([this](long row, const wxPoint& point) { OnReportRowRClick(row, point); });
    m_wndReport->SetRowDoubleClickHandler([this](long row, const wxPoint&) { OnReportRowDblClick(row); });
    m_wndReport->SetHeaderRightClickHandler(
        [this](int item, const wxPoint& point) { OnReportHeaderRClick(item, point); });
    // Published before the first load, which fills the cache when it reads department 0.
    TheApp().m_pUserCache = &m_listUserCache;

    // OnCreate.
    CreateColumns();
    // Without any right to the user feature the view opens with its columns but no rows, and
    // nothing is read.
    if (GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_USER) != 0) {
        LoadUserList(0);
        RefillReport();
    }
    // The cut-off is taken in local time: now minus 864000 seconds, which is 10 times 86400. A
    // failed clean-up shows a message and the view stays usable.
    const int32_t tenDaysAgo = UtcToLocalTime(static_cast<int32_t>(std::time(nullptr))) - kTemplateLogAge;
    if (OSTREL_CALL(Vigil, DeleteTPLLogList, tenDaysAgo) < 0)
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
}

CUserListView::~CUserListView()
{
    // OnDestroy.
    SaveReportLayout();
    // The grid is a child window and is destroyed by the base class after the members are gone, so
    // its records are dropped here, while m_records and the rows still exist.
    m_records.clear();
    m_wndReport->RemoveAllRecords();
    UnlinkAll(m_listSelection);
    // Another view may have published its own cache since, and that pointer must stay.
    if (TheApp().m_pUserCache == &m_listUserCache)
        TheApp().m_pUserCache = nullptr;
}

// ---- Columns and layout ----

void CUserListView::AddColumnOfTable(int item, const wxString& caption)
{
    // item is both the index into the table and the column's lasting identity. The scale below
    // never shrinks a width: 80 becomes 106 when a character is 8 pixels wide (80 * 8 / 6) and
    // stays 80 when it is 5.
    const ColumnEntry& entry = kColumnTable[item];
    ReportColumn column;
    column.item = item;
    column.caption = caption;
    // The table's widths are for the 8-point dialog font (6 pixels a
    // character); they keep their width in characters in the font in use.
    column.width = entry.width * std::max(6, m_wndReport->GetCharWidth()) / 6;
    column.visible = entry.visible;
    column.alignment = entry.alignment;
    // The user ID is the one column flagged as numeric, matching CellNumber, which answers a
    // number for that column alone.
    column.numeric = item == kColUserID;
    m_wndReport->AddColumn(column);
}

void CUserListView::CreateColumns()
{
    // When the names cannot be read, each custom column is still added under the table's general
    // caption; otherwise only fields with a name get a column.
    const bool named = LoadCustomFieldNames();
    for (int item = 0; item < kColumnCount; ++item) {
        if (item < kColCustomFirst || !named)
            AddColumnOfTable(item, LoadString(kColumnTable[item].captionId));
        else if (m_szCustomNames[item - kColCustomFirst][0] != '\0')
            AddColumnOfTable(item, RecordText(m_szCustomNames[item - kColCustomFirst]));
    }
    // Comes last, since the stored layout applies to columns that already exist.
    LoadReportLayout();
}

// Reads the custom-field definitions into m_listCustomFields and their names, in the same order,
// into m_szCustomNames. On failure the definitions are emptied but the old names stay, because
// they are cleared only after a successful read.
bool CUserListView::LoadCustomFieldNames()
{
    m_listCustomFields.RemoveAll();
    if (OSTREL_CALL(Roster, SelectUserCustomFieldInfo, &m_listCustomFields) < 0) {
        m_listCustomFields.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return false;
    }
    std::memset(m_szCustomNames, 0, sizeof m_szCustomNames);
    int slot = 0;
    for (const UserCustomFieldInfo* field : m_listCustomFields.Items<UserCustomFieldInfo>()) {
        // m_szCustomNames has 16 entries, one for each custom column; further definitions are
        // ignored.
        if (slot == 16)
            break;
        CopyRecordText(m_szCustomNames[slot++], std::string_view(field->szName, strnlen(field->szName, 64)));
    }
    return true;
}

// Rebuilds the custom columns after the definitions may have changed. The layout is saved first
// and loaded last, so that widths, order and visibility survive the removal of the columns in
// between.
void CUserListView::RefreshCustomColumns()
{
    SaveReportLayout();
    // The existing columns are kept when the definitions cannot be read.
    if (!LoadCustomFieldNames())
        return;
    m_wndReport->RemoveColumns(kColCustomFirst, kColCustomLast);
    // Index k is the definition's position, so a nameless definition leaves a gap in the item
    // numbers. CellText relies on this and counts positions the same way.
    for (int k = 0; k < 16; ++k)
        if (m_szCustomNames[k][0] != '\0')
            AddColumnOfTable(kColCustomFirst + k, RecordText(m_szCustomNames[k]));
    m_wndReport->Populate();
    LoadReportLayout();
}

void CUserListView::SaveReportLayout()
{
    WriteProfileBinary(kLayoutSection, kLayoutEntry, m_wndReport->SaveLayout());
}

void CUserListView::LoadReportLayout()
{
    std::vector<unsigned char> bytes;
    // A missing or damaged value leaves the layout as it is.
    if (GetProfileBinary(kLayoutSection, kLayoutEntry, bytes))
        m_wndReport->LoadLayout(bytes);
}

// ---- Rows, cache and report ----

int CUserListView::LoadUserList(int nDepartmentIdn)
{
    CPalisarApp& app = TheApp();
    // Selecting the same department again costs nothing. A forced reload needs m_bSelectionLoading
    // set, as the end of DeleteSelectedUsers does.
    if (!app.m_bSelectionLoading && nDepartmentIdn == m_nCurrentDepartment)
        return 1;
    // The report's records and the selection show rows: they go with them.
    m_records.clear();
    m_wndReport->RemoveAllRecords();
    UnlinkAll(m_listSelection);
    m_listRows.RemoveAll();
    m_nCurrentDepartment = nDepartmentIdn;
    // Runs while the report has no records, so populating the grid here cannot reach a freed row.
    RefreshCustomColumns();

    if (OSTREL_CALL(Roster, SelectUserList, nDepartmentIdn, 1, &m_listRows, 1) < 0) {
        m_listRows.RemoveAll();
        m_nRowCount = 0;
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return 0;
    }

    // Rights: a user-level administrator sees himself only; a custom level in
    // a department the users of its own user tree.
    const AdminPrivilegeList* admin = app.m_pAdminPrivilegeList.get();
    // Without a privilege list the level is -1, and the lambda below reads admin only after the
    // level has matched ADMIN_LEVEL_USER.
    const int level = admin ? admin->nLevel : -1;
    CMainFrame* frame = GetMainFrame();
    auto hidden = [&](const UserListItem* row) {
        if (level == ADMIN_LEVEL_USER)
            return std::strncmp(row->basic.szUserID, admin->szAdminID, sizeof row->basic.szUserID) != 0;
        // A custom-level administrator loses the row when the user is not in the tree, and also
        // when there is no frame whose tree could be asked.
        if (level >= ADMIN_LEVEL_CUSTOM_FIRST && nDepartmentIdn > 0)
            return !frame || !frame->FindTreeItemData(TREE_USER, row->basic.nUserIdn);
        return false;
    };
    for (ObNode* node = m_listRows.GetHead(); node;) {
        // RemoveNode frees the node, so its successor is read first.
        ObNode* next = node->pNext;
        if (hidden(static_cast<const UserListItem*>(node->pItem)))
            m_listRows.RemoveNode(node);
        node = next;
    }

    // Only department 0 covers users of all departments, so other loads leave the cache and the
    // total untouched. The copy is made after the filter above and holds just the rows that passed
    // it.
    if (nDepartmentIdn == 0) {
        m_listUserCache.RemoveAll();
        for (const UserListItem* row : m_listRows.Items<UserListItem>())
            m_listUserCache.Add(row->basic);
    }
    m_nRowCount = m_listRows.GetCount();
    if (nDepartmentIdn == 0)
        m_nTotalUsers = m_nRowCount;
    return 1;
}

// Rebuilds the pointers that the grid indexes. It must run after each load, and it also brings in
// rows that AddUser appended, since AddUser leaves m_records alone.
void CUserListView::RefillReport()
{
    m_records.clear();
    m_records.reserve(static_cast<size_t>(m_listRows.GetCount()));
    for (UserListItem* row : m_listRows.Items<UserListItem>()) {
        // Names and card texts are tidied in the rows themselves, so later users of the rows, such
        // as the export, get the shortened name and the emptied card text too.
        CutRowName(*row);
        ClearEmptyCard(*row);
        m_records.push_back(row);
    }
    m_wndReport->SetRecordCount(m_records.size());
    m_wndReport->Populate();
}

// Adds the user to the rows and the cache, but not to m_records: the new row shows after the next
// RefillReport.
void CUserListView::AddUser(const UserListItem& item)
{
    AddRecordCopy(m_listRows, item);
    m_listUserCache.Add(item.basic);
    ++m_nTotalUsers;
    UpdateCaption();
}

// Updates the row if the department on show contains the user, then the cache in either case. The
// result is the cache's answer, so it says nothing about whether a row was found.
int CUserListView::UpdateUser(uint32_t nUserIdn, int bCardChanged, const UserListItem& item)
{
    for (UserListItem* row : m_listRows.Items<UserListItem>()) {
        if (row->basic.nUserIdn != nUserIdn)
            continue;
        std::memcpy(&row->basic, &item.basic, sizeof row->basic);
        // Copies kUserListCardBytes bytes starting at szCardID, so that constant and the layout of
        // UserListItem from this field on must change together.
        if (bCardChanged)
            std::memcpy(row->szCardID, item.szCardID, kUserListCardBytes);
        m_wndReport->RedrawRows();
        break;
    }
    return m_listUserCache.Update(nUserIdn, item.basic);
}

void CUserListView::RemoveUser(uint32_t nUserIdn)
{
    for (ObNode* node = m_listRows.GetHead(); node; node = node->pNext) {
        auto* row = static_cast<UserListItem*>(node->pItem);
        if (!row || row->basic.nUserIdn != nUserIdn)
            continue;
        // Nothing may show or hand out the row once it is freed.
        for (UserListItem*& record : m_records)
            if (record == row)
                record = nullptr;
        for (ObNode* selected = m_listSelection.GetHead(); selected;) {
            ObNode* next = selected->pNext;
            if (selected->pItem == row)
                m_listSelection.RemoveNode(selected);
            selected = next;
        }
        // The node is gone after this call; the break below keeps the loop from reading its pNext.
        m_listRows.RemoveNode(node);
        m_wndReport->RedrawRows();
        break;
    }
    // The total follows the cache, not the visible rows, so a user outside the current department
    // is still counted out, and a second call for the same user changes nothing.
    if (m_listUserCache.Remove(nUserIdn)) {
        --m_nTotalUsers;
        UpdateCaption();
    }
}

void CUserListView::RenameUser(const char* szName, uint32_t nUserIdn)
{
    // A null name is stored as an empty one.
    const std::string_view name = szName ? szName : "";
    for (UserListItem* row : m_listRows.Items<UserListItem>())
        if (row->basic.nUserIdn == nUserIdn) {
            CopyRecordText(row->basic.szName, name);
            m_wndReport->RedrawRows();
            break;
        }
    if (UserCacheEntry* entry = m_listUserCache.FindByIndex(nUserIdn))
        CopyRecordText(entry->szName, name);
}

void CUserListView::SetUserDepartment(const char* szDepartment, int nDepartmentIdn, uint32_t nUserIdn)
{
    std::string_view name = szDepartment ? szDepartment : "";
    if (name == "All") // the root of the user tree
        name = {};
    // A user moved to another department stays in the current list until the next load; only the
    // stored department changes here.
    for (UserListItem* row : m_listRows.Items<UserListItem>())
        if (row->basic.nUserIdn == nUserIdn) {
            row->basic.nDepartmentIdn = nDepartmentIdn;
            CopyRecordText(row->basic.szDepartment, name);
            m_wndReport->RedrawRows();
            break;
        }
    if (UserCacheEntry* entry = m_listUserCache.FindByIndex(nUserIdn)) {
        entry->nDepartmentIdn = nDepartmentIdn;
        CopyRecordText(entry->szDepartment, name);
    }
}

// Refills the view's single selection list with pointers to the rows. The list does not own them:
// it is valid until the next call, and a reload empties it.
CObLinkedList* CUserListView::GetSelectedUsers()
{
    UnlinkAll(m_listSelection);
    for (size_t record : m_wndReport->GetSelectedRecords())
        if (record < m_records.size() && m_records[record])
            m_listSelection.AddTail(m_records[record]);
    return m_pSelection;
}

// Builds export copies of the rows in m_records, not of the selection. The view owns the returned
// list and rebuilds it on the next call, so a caller must not free it or keep it.
CObLinkedList* CUserListView::GetExportList()
{
    const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
    const int level = admin ? admin->nLevel : -1;
    // For these administrators the export covers department 0. If it is already on show,
    // LoadUserList returns at once and only RefillReport does work. Otherwise the rows currently
    // in the report are exported.
    if ((level >= ADMIN_LEVEL_ADMINISTRATOR && level <= ADMIN_LEVEL_USER) ||
        GetAuthority(admin, FEATURE_USER) != 0) {
        LoadUserList(0);
        RefillReport();
    }
    m_listExport.RemoveAll();
    for (const UserListItem* row : m_records) {
        if (!row)
            continue;
        UserExchangeRecord* record = NewRecord<UserExchangeRecord>();
        if (!record)
            break;
        FillExportRecord(*row, *record);
        // A record belongs to the list only once it has been added; until then it must be freed
        // here. The records added so far are still returned.
        if (!m_listExport.AddTail(record)) {
            FreeRecord(record);
            break;
        }
    }
    return &m_listExport;
}

// Copies are sized by the target fields, so the source fields in UserListItem must be at least as
// long.
void CUserListView::FillExportRecord(const UserListItem& row, UserExchangeRecord& record)
{
    UserHeaderInfo& header = record.header;
    std::memcpy(header.szUserID, row.basic.szUserID, sizeof header.szUserID);
    std::memcpy(header.szName, row.basic.szName, sizeof header.szName);
    std::memcpy(header.szDepartment, row.basic.szDepartment, sizeof header.szDepartment);
    header.nStartTime = row.basic.nStartTime;
    header.nExpiryTime = row.basic.nExpiryTime;
    header.nLevel = row.basic.nLevel;
    header.nAuthMode = row.basic.nAuthMode;
    header.nReserved[0] = row.basic.nReserved[0];
    header.nReserved[1] = row.basic.nReserved[1];
    header.nFingerCount = row.nTemplateCount;
    std::memcpy(record.szEmail, row.basic.szEmail, sizeof record.szEmail);
    std::memcpy(record.szTelephone, row.basic.szTelephone, sizeof record.szTelephone);
    header.bBypass = row.bBypass;
    std::memcpy(header.szCardID, row.szCardID, sizeof header.szCardID);
    std::memcpy(header.szCustomID, row.szCustomID, sizeof header.szCustomID);
    header.nCardType = row.nCardType;
    // Each access group is narrowed to its low byte, so -1 becomes 255.
    for (int i = 0; i < 4; ++i)
        header.bAccessGroup[i] = static_cast<uint8_t>(row.nAccessGroup[i] & 0xFF);
    record.subInfo = row.subInfo;
}

// Gives an invalid item when there is no frame or the user is not in its tree; the caller has to
// test it with IsOk.
wxTreeItemId CUserListView::FindUserTreeItem(uint32_t nUserIdn)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return {};
    for (const TreeItemData* record : frame->m_listUsers.Items<TreeItemData>())
        if (record->nType == TREE_USER && record->nItemID == nUserIdn)
            return wxTreeItemId(record->hTreeItem);
    return {};
}

void CUserListView::UpdateCaption()
{
    if (CMainFrame* frame = GetMainFrame())
        frame->UpdateCaptionBar();
}

// ---- Cells ----

wxString CUserListView::CellText(size_t record, int item) const
{
    // Both a record number past the end and a row removed by RemoveUser give an empty cell.
    const UserListItem* row = record < m_records.size() ? m_records[record] : nullptr;
    if (!row)
        return {};
    const UserCacheEntry& basic = row->basic;
    switch (item) {
    case kColUserID:
        // Shown as the parsed number, so an ID stored as "007" appears as 7, the same value that
        // CellNumber gives.
        return wxString::Format("%u", UserIDNumber(std::string_view(basic.szUserID, strnlen(basic.szUserID, 32))));
    case kColName: return RecordText(basic.szName);
    // Department 0 and below stand for no department, and the cell stays blank whatever text is
    // stored.
    case kColDepartment: return basic.nDepartmentIdn >= 1 ? RecordText(basic.szDepartment) : wxString();
    case kColEmail: return RecordText(basic.szEmail);
    case kColTelephone: return RecordText(basic.szTelephone);
    case kColStartDate: return wxString::FromUTF8(FormatDate(false, LocalToUtcTime(basic.nStartTime)));
    case kColExpireDate: return wxString::FromUTF8(FormatDate(true, LocalToUtcTime(basic.nExpiryTime)));
    case kColAdminLevel: return LoadString(basic.nLevel == USER_LEVEL_ADMIN ? IDS_ADMIN_USER : IDS_NORMAL_USER);
    case kColCardNo: return wxString::FromUTF8(UserListCardText(*row));
    case kColBypass: return row->bBypass ? "Enable" : "Disable";
    case kColTemplateNum: return wxString::Format("%d", row->nTemplateCount);
    default: break;
    }
    if (item < kColCustomFirst || item > kColCustomLast)
        return {};
    // The definition at the column's position names the slot of its value.
    int position = item - kColCustomFirst;
    // Column 13 gives position 2 and so the third definition; if that one has nSlot 5, the value
    // comes from szField[5]. Position and slot are independent numbers.
    for (const UserCustomFieldInfo* field : m_listCustomFields.Items<UserCustomFieldInfo>()) {
        if (position-- != 0)
            continue;
        // The slot number comes from the database and is checked before it indexes the row's
        // values.
        if (field->nSlot < 0 || field->nSlot >= kUserSubInfoSlots)
            return {};
        const char* slot = row->subInfo.szField[field->nSlot];
        return wxString::FromUTF8(CustomValueText(*field, std::string_view(slot, strnlen(slot, 64))));
    }
    return {};
}

double CUserListView::CellNumber(size_t record, int item) const
{
    const UserListItem* row = record < m_records.size() ? m_records[record] : nullptr;
    if (!row || item != kColUserID)
        return 0;
    return UserIDNumber(std::string_view(row->basic.szUserID, strnlen(row->basic.szUserID, 32)));
}

// ---- Menus ----

int CUserListView::ChooseFromMenu(wxMenu& menu, const wxPoint& point)
{
    // When m_chooseFromMenu is set it answers in place of the popup.
    if (m_chooseFromMenu)
        return m_chooseFromMenu(menu, point);
    // The point is relative to the grid, while the popup call expects coordinates of this panel,
    // hence the way through screen coordinates. A dismissed menu gives wxID_NONE, which matches no
    // command.
    return GetPopupMenuSelectionFromUser(menu, ScreenToClient(m_wndReport->ClientToScreen(point)));
}

void CUserListView::OnReportRowRClick(long row, const wxPoint& point)
{
    if (row < 0 || row >= m_wndReport->GetRowCount())
        return;
    // Group rows get their own menu before the rights are checked, as folding groups changes no
    // user data.
    if (m_wndReport->IsGroupRow(row)) {
        wxMenu menu;
        menu.Append(ID_COLLAPSE_ALL_GROUPS, "Collapse &All Groups");
        menu.Append(ID_EXPAND_ALL_GROUPS, "E&xpand All Groups");
        switch (ChooseFromMenu(menu, point)) {
        case ID_COLLAPSE_ALL_GROUPS: m_wndReport->CollapseAllGroups(); break;
        case ID_EXPAND_ALL_GROUPS: m_wndReport->ExpandAllGroups(); break;
        default: break;
        }
        return;
    }
    // The whole user menu needs the full right, including its export and transfer entries.
    if (GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_USER) < PERMISSION_ALL)
        return;
    wxMenu menu;
    menu.Append(ID_DELETE_USER, "Delete User");
    menu.Append(ID_EXPORT_USER, "Export User");
    menu.AppendSeparator();
    menu.Append(ID_COMMON_SETTING, "Common Setting");
    menu.Append(ID_TRANSFER_USERS, "Transfer users to device");
    switch (ChooseFromMenu(menu, point)) {
    case ID_DELETE_USER: DeleteSelectedUsers(); break;
    case ID_TRANSFER_USERS: TransferSelectedUsers(); break;
    case ID_COMMON_SETTING: RunUserCommonWizard(this, GetSelectedUsers(), 0); break;
    case ID_EXPORT_USER: RunUserExportWizard(this, GetExportList(), nullptr); break;
    default: break;
    }
}

void CUserListView::OnReportRowDblClick(long row)
{
    size_t record = 0;
    // Rows without a record, and records emptied by RemoveUser, are ignored.
    if (!m_wndReport->GetRowRecord(row, record) || record >= m_records.size() || !m_records[record])
        return;
    const wxTreeItemId item = FindUserTreeItem(m_records[record]->basic.nUserIdn);
    CPSMainTreeCtrl* tree = ActiveTree();
    if (item.IsOk() && tree)
        tree->SelectTreeItem(item);
}

void CUserListView::OnReportHeaderRClick(int item, const wxPoint& point)
{
    const ReportColumn* clicked = m_wndReport->FindColumn(item);
    if (!clicked)
        return;
    const std::vector<ReportColumn>& columns = m_wndReport->GetColumns();

    wxMenu menu;
    auto* columnsMenu = new wxMenu;
    // These commands count by position in the grid's column list, whereas the arrange commands
    // below count by column item. The two differ once a custom column is missing, and
    // RunHeaderCommand decodes each in its own way.
    for (size_t i = 0; i < columns.size(); ++i)
        columnsMenu->AppendCheckItem(ID_COLUMNS_FIRST + static_cast<int>(i), columns[i].caption)
            ->Check(columns[i].visible);
    menu.AppendSubMenu(columnsMenu, LoadString(IDS_COLUMNS));

    auto* arrangeMenu = new wxMenu;
    for (const ReportColumn& column : columns)
        if (column.visible && !column.caption.empty())
            arrangeMenu->Append(ID_ARRANGE_FIRST + column.item, column.caption);
    arrangeMenu->AppendSeparator();
    arrangeMenu->AppendCheckItem(ID_SHOW_IN_GROUPS, LoadString(IDS_SHOW_IN_GROUPS))
        ->Check(m_wndReport->IsShowingGroups());
    menu.AppendSubMenu(arrangeMenu, LoadString(IDS_ARRANGE_BY));

    menu.Append(ID_SORT_ASCENDING, "Sort &Ascending")->Enable(clicked->sortable);
    menu.Append(ID_SORT_DESCENDING, "Sort Des&cending")->Enable(clicked->sortable);
    menu.AppendSeparator();
    menu.Append(ID_GROUP_BY_FIELD, "&Group by this field")->Enable(!m_wndReport->IsShowingGroups());
    menu.AppendCheckItem(ID_GROUP_BY_BOX, "Group &by box")->Check(m_wndReport->IsGroupBoxShown());
    menu.AppendSeparator();
    menu.Append(ID_REMOVE_COLUMN, "&Remove column");
    menu.AppendSeparator();
    menu.Append(ID_BEST_FIT, "Best &Fit");

    auto* alignMenu = new wxMenu;
    alignMenu->AppendCheckItem(ID_ALIGN_LEFT, "Align Left")->Check(clicked->alignment == ostrel::ui::kAlignLeft);
    alignMenu->AppendCheckItem(ID_ALIGN_RIGHT, "Align Right")->Check(clicked->alignment == ostrel::ui::kAlignRight);
    alignMenu->AppendCheckItem(ID_ALIGN_CENTER, "Center")->Check(clicked->alignment == ostrel::ui::kAlignCenter);
    menu.AppendSubMenu(alignMenu, LoadString(IDS_ALIGNMENT));

    RunHeaderCommand(ChooseFromMenu(menu, point), item);
}

// Carries out a command of the header menu; item is the clicked column. The two computed ranges
// are tested before the fixed commands, so the ID ranges must not overlap.
void CUserListView::RunHeaderCommand(int command, int item)
{
    CReportGrid& report = *m_wndReport;
    const std::vector<ReportColumn>& columns = report.GetColumns();
    if (command >= ID_COLUMNS_FIRST && command < ID_COLUMNS_FIRST + static_cast<int>(columns.size())) {
        const ReportColumn& column = columns[static_cast<size_t>(command - ID_COLUMNS_FIRST)];
        report.SetColumnVisible(column.item, !column.visible);
        return;
    }
    // The range spans all possible items, also those whose column was not added; FindColumn gives
    // null for these.
    if (command >= ID_ARRANGE_FIRST && command < ID_ARRANGE_FIRST + static_cast<int>(kColumnCount)) {
        const ReportColumn* column = report.FindColumn(command - ID_ARRANGE_FIRST);
        if (column && column->sortable) {
            report.SetSortOrder(column->item, true);
            report.Populate();
        }
        return;
    }
    switch (command) {
    case ID_SHOW_IN_GROUPS:
        report.SetShowGroups(!report.IsShowingGroups());
        report.Populate();
        break;
    case ID_SORT_ASCENDING:
    case ID_SORT_DESCENDING:
        // Looked up again by item, so a missing or unsortable column is left alone even if the
        // command arrives.
        if (const ReportColumn* column = report.FindColumn(item); column && column->sortable) {
            report.SetSortOrder(item, command == ID_SORT_ASCENDING);
            report.Populate();
        }
        break;
    case ID_GROUP_BY_FIELD:
        report.AddGroupItem(item);
        report.ShowGroupBox(true);
        report.Populate();
        break;
    case ID_GROUP_BY_BOX: report.ShowGroupBox(!report.IsGroupBoxShown()); break;
    case ID_REMOVE_COLUMN:
        report.SetColumnVisible(item, false);
        report.Populate();
        break;
    case ID_BEST_FIT: report.BestFit(item); break;
    case ID_ALIGN_LEFT: report.SetColumnAlignment(item, ostrel::ui::kAlignLeft); break;
    case ID_ALIGN_RIGHT: report.SetColumnAlignment(item, ostrel::ui::kAlignRight); break;
    case ID_ALIGN_CENTER: report.SetColumnAlignment(item, ostrel::ui::kAlignCenter); break;
    default: break;
    }
}

// ---- Deleting users ----

void CUserListView::DeleteSelectedUsers()
{
    if (m_records.empty())
        return;
    // What the deletion needs of each selected row, taken before any row is freed.
    struct Selected {
        uint32_t index;
        AccessLogInfo audit;
    };
    std::vector<Selected> selected;
    for (size_t record : m_wndReport->GetSelectedRecords()) {
        if (record >= m_records.size() || !m_records[record])
            continue;
        Selected user{m_records[record]->basic.nUserIdn, {}};
        // The audit entry keeps the leading bytes of the row as they were before the deletion, so
        // UserListItem must be at least as long as abUserInfo.
        std::memcpy(user.audit.abUserInfo, m_records[record], sizeof user.audit.abUserInfo);
        selected.push_back(user);
    }
    if (selected.empty()) {
        MessageBoxId(IDS_NO_SELECTED_DATA, wxOK | wxICON_ERROR, this);
        return;
    }
    if (MessageBox("Do you want to delete selected user(s)?", wxYES_NO | wxICON_EXCLAMATION, this) != wxID_YES)
        return;

    const bool autoTransfer = IniTextToInt(ReadIniString(ini::kOption, "TransferMode")) != 0;
    std::vector<uint32_t> deletedIDs;
    if (autoTransfer)
        deletedIDs.reserve(selected.size());
    const long topRow = m_wndReport->GetTopRow();
    CMainFrame* frame = GetMainFrame();

    auto busy = std::make_unique<wxBusyCursor>();
    int sum = 0;
    int shownPercent = -1;
    for (size_t i = 0; i < selected.size(); ++i) {
        const uint32_t index = selected[i].index;
        uint32_t userID = 0;
        // The ID must be read before the deletion, as the database no longer knows the user
        // afterwards. If it cannot be read, userID stays 0 and the readers are not asked to delete
        // this user.
        if (autoTransfer) {
            char text[32] = {};
            if (OSTREL_CALL(Roster, SelectUserID, static_cast<int>(index), text) >= 0)
                userID = UserIDNumber(std::string_view(text, strnlen(text, sizeof text)));
        }
        if (OSTREL_CALL(Roster, DeleteUserInfo, static_cast<int>(index)) < 0) {
            // The busy cursor ends before the message box waits for an answer. The loop then
            // stops: earlier deletions stand, later users are not tried.
            busy.reset();
            MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
            break;
        }
        // Only a user gone from the database is deleted on the readers.
        if (autoTransfer && userID != 0)
            deletedIDs.push_back(userID);
        WriteAccessLog(selected[i].audit, "user", "delete");
        // Frees the row, which is why the loop works on the copies in selected and not on
        // m_records.
        RemoveUser(index);
        if (frame)
            frame->RemoveHistory(index, TREE_USER);

        sum += 100;
        // Three users give 33, 66 and 100. With 200 users the steps are 0, 1, 1, 2, and the
        // repeated value does not redraw the dialog.
        const int percent = sum / static_cast<int>(selected.size());
        if ((i == 0 || percent != shownPercent) && frame) {
            frame->ShowProgressDlg("Deleting user data", percent);
            shownPercent = percent;
        }
    }
    busy.reset();

    // The users deleted from the database are deleted on the readers too,
    // also when a later deletion failed.
    if (autoTransfer && !deletedIDs.empty()) {
        // An empty, non-owning list is passed when the application has no device list, so the call
        // always gets a valid pointer.
        CObLinkedList noDevices(false);
        CObLinkedList* devices = TheApp().m_pDeviceList ? TheApp().m_pDeviceList : &noDevices;
        wxBusyCursor deviceBusy;
        // Reader control is switched off for the duration of the deletion and must be switched on
        // again whatever the result, so nothing may return between the two calls.
        EnableDeviceListControl(devices, 0);
        g_deviceFailures.clear();
        const int result = OSTREL_CALL(Roster, DelMultiUsersFromDevice, static_cast<int>(deletedIDs.size()),
                                       deletedIDs.data(), devices, &CollectDeviceFailures);
        EnableDeviceListControl(devices, 1);
        if (result < 0) {
            wxString text;
            for (const UserDeviceProgress& failure : g_deviceFailures)
                text += wxString::Format("Fail to delete user data from Device[ID:%u]\n%s\n",
                                         DisplayDeviceID(failure.nDeviceID),
                                         LoadString(GetErrorMessageID(failure.nResult)));
            // The call can fail without any reader having reported, and then a general message is
            // shown.
            if (text.empty())
                MessageBoxId(IDS_FAIL_TO_DELETE, wxOK | wxICON_ERROR, this);
            else
                MessageBox(text.Trim(), wxOK | wxICON_ERROR, this);
        }
        g_deviceFailures.clear();
    }

    m_wndReport->SetTopRow(topRow);
    if (frame)
        frame->HideMessageDlgs();
    // Selecting the current department in the tree and reloading that selection refreshes the
    // view; item 0 is used when no department is set.
    if (CPSMainTreeCtrl* tree = ActiveTree()) {
        TreeItemData department{};
        department.nItemID = static_cast<uint32_t>(m_nCurrentDepartment > 0 ? m_nCurrentDepartment : 0);
        department.nType = TREE_DEPARTMENT;
        tree->SelectTreeItemData(&department);
        tree->ReloadSelection();
    } else {
        // Without the frame's tree the list reloads itself.
        TheApp().m_bSelectionLoading = 1;
        // The flag set above gets past the early return for an unchanged department and must be
        // cleared again, or each later selection would reload.
        LoadUserList(m_nCurrentDepartment);
        TheApp().m_bSelectionLoading = 0;
        RefillReport();
    }
}

void CUserListView::TransferSelectedUsers()
{
    // The list belongs to this view and is refilled by the next GetSelectedUsers call, so the
    // transfer gets borrowed rows.
    CObLinkedList* selected = GetSelectedUsers();
    OpenUserTransfer(this, selected, selected->GetCount() == GetTotalUsers());
}

// Hands the shell the functions that create the user pages and run the user commands; these
// entries can be used only after this has run. The lambdas capture nothing, so they depend on no
// view being alive.
void RegisterUserViews()
{
    ostrel::shell::RegisterUserTransfer(
        [](wxWindow* owner, const TreeItemData* item) { OpenUserTransfer(owner, item); });
    ostrel::shell::RegisterFrameView(ostrel::shell::kPageUserList,
                                     [](wxWindow* parent) -> wxWindow* { return new CUserListView(parent); });
    RegisterUserBasicView();
    ostrel::shell::RegisterCustomFieldDialog(&RunUserCustomFieldDialog);
    RegisterUserCommands();
    RegisterImportCommands();
    RegisterExportCommands();
    // The two IDs are cast to int because the loop's list needs one common type; both commands
    // open the same dialog.
    for (int command : {static_cast<int>(ID_USERTREE_MANAGE_USERS), static_cast<int>(TASK_MANAGE_USERS_IN_DEVICE)})
        ostrel::shell::RegisterCommandDialog(command, &OpenManageUsersInDevice);
}
