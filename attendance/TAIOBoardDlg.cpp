/*
 * Shows the latest T&A events of the users under a tree selection in a grid and exports that grid
 * as CSV. A selection change stores its id and type, CollectUsers turns them into m_users, and
 * LoadLatestEvents joins the query's result with m_users into m_rows. The grid asks CellText and a
 * style callback for its cells by record index, so m_rows and the grid's record count have to
 * change together. OnInitDialog must follow the constructor to fill the controls, and closing
 * empties the rows before the window is destroyed.
 */
#include "attendance/TAIOBoardDlg.h"

#include <cstring>

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/CsvWrite.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/TARecords.h"
#include "app/records/ops/TimecardOps.h"
#include "attendance/TAHolidayRulesDlg.h"
#include "attendance/TAItemView.h"
#include "platform/ui/ExportFile.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/ShortcutPanes.h"
#include "shell/StatusPopups.h"
#include "shell/TreeCtrls.h"

using ostrel::ui::CReportGrid;
using ostrel::ui::ReportColumn;

namespace {

constexpr int IDS_USER = 18;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_NO_DATA_TO_EXPORT = 10787;
// Counted back from today, whose whole day is included as well: on the 10th the range runs from
// the 3rd at 00:00:00 to the 10th at 23:59:59.
constexpr int kDaysShown = 7;

const wxColour kLightBackground(240, 245, 245);

// Closing and the destructor clear it only while it still names the same dialog, so a board that
// is deleted late cannot wipe the pointer of a newer one.
CTAIOBoardDlg* g_pCurrentBoard = nullptr;

// The status icons: an arrow into a door (in), and out of it.
wxBitmap StatusIcon(bool in)
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    // Magenta is the key colour: what is still magenta after drawing becomes transparent through
    // the mask below, so the door and the arrow must not use it.
    dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
    dc.Clear();
    const wxColour colour = in ? wxColour(30, 150, 60) : wxColour(200, 50, 40);
    dc.SetPen(wxPen(wxColour(90, 90, 90)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(9, 2, 5, 12); // the door
    dc.SetPen(wxPen(colour, 2));
    dc.SetBrush(wxBrush(colour));
    if (in) {
        dc.DrawLine(1, 8, 7, 8);
        const wxPoint head[] = {{6, 4}, {10, 8}, {6, 12}};
        dc.DrawPolygon(3, head);
    } else {
        dc.DrawLine(12, 8, 5, 8);
        const wxPoint head[] = {{5, 4}, {1, 8}, {5, 12}};
        dc.DrawPolygon(3, head);
    }
    // The bitmap has to leave the device context before wxMask reads it. SetMask then takes
    // ownership of the mask, so nothing here deletes it.
    dc.SelectObject(wxNullBitmap);
    bitmap.SetMask(new wxMask(bitmap, wxColour(255, 0, 255)));
    return bitmap;
}

// Wall-clock seconds of a date at a time of day.
int32_t WallClockOf(const wxDateTime& date, int hour, int minute, int second)
{
    wxDateTime at = date;
    at.SetHour(static_cast<wxDateTime::wxDateTime_t>(hour));
    at.SetMinute(static_cast<wxDateTime::wxDateTime_t>(minute));
    at.SetSecond(static_cast<wxDateTime::wxDateTime_t>(second));
    return UtcToLocalTime(DateTimeToTime(at));
}

// Turns a user ID field into the number that log entries carry, or 0 when the text is empty,
// longer than ten characters, holds a non-digit or exceeds 4294967295. "0042" gives 42 and
// "4294967296" gives 0. strnlen stops at the field's size, so a field filled to its last byte
// needs no terminator.
uint32_t NumericUserID(const char* text, size_t size)
{
    const std::string digits(text, strnlen(text, size));
    // These checks have to come before std::stoull, which throws on text without digits and on
    // values out of its range; ten digits always fit.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long long value = std::stoull(digits);
    return value <= 0xFFFFFFFFull ? static_cast<uint32_t>(value) : 0;
}

// A CSV field: commas become "_", and a spreadsheet reads it back as text.
std::string CsvText(const wxString& text)
{
    wxString field = text;
    field.Replace(",", "_");
    return ostrel::csv::CsvField(field.utf8_string());
}

} // namespace

CTAIOBoardDlg* CTAIOBoardDlg::Current()
{
    return g_pCurrentBoard;
}

CTAIOBoardDlg::CTAIOBoardDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "IO Board", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX)
{
    g_pCurrentBoard = this;
    // Id 0 with the department type stands for all cached users in CollectUsers. It also equals
    // the initial m_nSelectedId and m_nSelectedType, so selecting the root right after opening
    // counts as no change.
    m_rootRecord.nItemID = 0;
    CopyRecordText(m_rootRecord.szName, "All");
    m_rootRecord.nType = TREE_DEPARTMENT;
    m_rootRecord.nDepth = 0;

    SetBackgroundColour(kLightBackground);
    m_tree = new CPSTreeCtrl(this, IDC_TREE, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    m_tree->SetMinSize(FromDIP(wxSize(200, 360)));
    m_wndReport = new CReportGrid(this, IDC_GRID);
    m_wndReport->SetMinSize(FromDIP(wxSize(480, 360)));
    m_buttonExport = new wxButton(this, IDC_BUTTON_EXPORT_CSV, "Export CSV");
    m_buttonClose = new wxButton(this, wxID_CLOSE, "Close");

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(m_tree, 0, wxEXPAND | wxRIGHT, 8);
    body->Add(m_wndReport, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_buttonExport, 0, wxRIGHT, 6);
    buttons->Add(m_buttonClose, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(body, 1, wxEXPAND | wxALL, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);

    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, &CTAIOBoardDlg::OnCharHook, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) { OnTvnSelchangedTree(event.GetItem()); });
    m_buttonExport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedExportCsv(); });
    m_buttonClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedClose(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnBnClickedClose(); });
}

CTAIOBoardDlg::~CTAIOBoardDlg()
{
    if (g_pCurrentBoard == this)
        g_pCurrentBoard = nullptr;
    // Repeated from OnBnClickedClose for a board that is deleted without being closed, for example
    // together with its parent window.
    TheApp().m_bInOutBoardOpen = 0;
    // The tree is a child window and is deleted after this class's members, so its items go before
    // the records they were given.
    m_tree->DeleteAllItems();
    m_listTreeItems.RemoveAll();
}

void CTAIOBoardDlg::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Returning without Skip ends the key here; other keys go on to the focused control.
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE)
        return;
    event.Skip();
}

bool CTAIOBoardDlg::OnInitDialog()
{
    // A second run would add another root and a second set of columns.
    if (m_bInitialised)
        return true;
    m_bInitialised = true;
    CMainFrame* frame = GetMainFrame();

    // The tree: the root "User" over the main frame's departments and users.
    const wxTreeItemId root = m_tree->AddRoot(ostrel::ui::LoadString(IDS_USER), 0, 0);
    m_tree->SetItemRecord(root, &m_rootRecord);
    m_listTreeItems.RemoveAll();
    if (frame)
        for (const TreeItemData* record : frame->m_listUsers.Items<TreeItemData>())
            AddRecordCopy(m_listTreeItems, *record);
    m_tree->FillRoots(&m_listTreeItems, root);
    if (frame)
        m_tree->SetImageList(frame->GetTreeImageList());
    m_tree->Expand(root);

    // The grid: the status icon, then the name, the time and the key's label.
    m_images = std::make_unique<wxImageList>(16, 16, true, 2);
    // The order of the two Add calls fixes the indexes: the first icon becomes 0, kIconIn, the
    // second 1, kIconOut.
    m_images->Add(StatusIcon(true));
    m_images->Add(StatusIcon(false));
    m_wndReport->SetImageList(m_images.get());
    const struct {
        int item;
        const char* caption;
        int width;
    } columns[] = {{kColStatus, "Status", 32}, {kColName, "Name", 100}, {kColTime, "Event time", 120},
                   {kColEvent, "Event", 200}};
    for (const auto& c : columns) {
        ReportColumn column;
        column.item = c.item;
        column.caption = c.caption;
        column.width = FromDIP(c.width);
        m_wndReport->AddColumn(column);
    }
    // The columns share the grid's width in the proportions of their widths.
    m_wndReport->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FitColumns();
    });
    m_wndReport->SetCellSource([this](size_t record, int item) { return CellText(record, item); });
    m_wndReport->SetCellStyleSource([this](size_t record, int item, ostrel::ui::ReportCellStyle& style) {
        if (item == kColStatus && record < m_rows.size())
            style.icon = m_rows[record].icon;
    });

    // The readers' keys are read again: their labels and kinds may have changed.
    TheApp().ReloadTAEventConfigList();

    // A User-level administrator never has the root: his own user instead,
    // whose selection collects the users and reads their latest events.
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = m_tree->GetFirstChild(root, cookie);
    if (TheApp().m_pAdminPrivilegeList->nLevel == ADMIN_LEVEL_USER && first.IsOk()) {
        m_tree->SelectItem(first);
    } else {
        // The root matches the selection the dialog starts with, so OnTvnSelchangedTree returns
        // without loading; hence the two explicit calls below.
        m_tree->SelectItem(root);
        CollectUsers();
        LoadLatestEvents();
    }
    SetIcons(ostrel::ui::ApplicationIcons());
    Layout();
    return true;
}

// Stretches the visible columns over the grid's width and leaves their widths alone when the grid
// is not wider than the base sum. With four columns at 100% scaling the base is 452, so a room of
// 904 gives 64, 200, 240 and 400.
void CTAIOBoardDlg::FitColumns()
{
    // Indexed by column item and equal to the widths OnInitDialog sets; the two tables have to
    // stay in step.
    static constexpr int kBaseWidths[] = {32, 100, 120, 200};
    int base = 0;
    for (const ReportColumn& column : m_wndReport->GetColumns())
        if (column.visible && column.item >= 0 && column.item < 4)
            base += kBaseWidths[column.item];
    // Room for a vertical scroll bar.
    const int room = m_wndReport->GetClientSize().GetWidth() - FromDIP(20);
    if (base <= 0 || room <= FromDIP(base))
        return;
    // Zero marks a hidden column, which the steps below then leave alone.
    int widths[4] = {};
    for (const ReportColumn& column : m_wndReport->GetColumns())
        if (column.visible && column.item >= 0 && column.item < 4)
            widths[column.item] = kBaseWidths[column.item] * room / base;
    // A whole date and time fits; the event's label gives up the room.
    const int timeWidth = m_wndReport->GetTextExtent("0000-00-00 00:00:00").GetWidth() + FromDIP(16);
    // What the time column gains, the event column loses, so the sum stays the same. With a room
    // of 500 they get 132 and 221; if the time needs 150, they end at 150 and 203. A hidden or too
    // narrow event column gives nothing.
    if (widths[kColTime] && widths[kColTime] < timeWidth && widths[kColEvent] > timeWidth - widths[kColTime]) {
        widths[kColEvent] -= timeWidth - widths[kColTime];
        widths[kColTime] = timeWidth;
    }
    for (int item = 0; item < 4; ++item)
        if (widths[item])
            m_wndReport->SetColumnWidth(item, widths[item]);
}

wxString CTAIOBoardDlg::CellText(size_t record, int item) const
{
    if (record >= m_rows.size())
        return wxString();
    const Row& row = m_rows[record];
    switch (item) {
    case kColName: return row.name;
    case kColTime: return row.time;
    case kColEvent: return row.event;
    default: return wxString();
    }
}

void CTAIOBoardDlg::OnTvnSelchangedTree(const wxTreeItemId& item)
{
    wxTreeItemId chosen = item;
    const TreeItemData* record = m_tree->GetItemRecord(chosen);
    if (!record)
        return;
    if (TheApp().m_pAdminPrivilegeList->nLevel == ADMIN_LEVEL_USER && record->nItemID == 0) {
        wxTreeItemIdValue cookie;
        chosen = m_tree->GetFirstChild(chosen, cookie);
        if (!chosen.IsOk())
            return;
        m_tree->SelectItem(chosen);
        return; // the selection of the child comes back here
    }
    // Users and departments have ids of their own: an item is the same only
    // with the same id and type.
    if (static_cast<int>(record->nItemID) == m_nSelectedId && record->nType == m_nSelectedType)
        return;
    m_nSelectedId = static_cast<int>(record->nItemID);
    m_nSelectedType = record->nType == TREE_USER ? TREE_USER : TREE_DEPARTMENT;
    CollectUsers();
    LoadLatestEvents();
}

// Resolves the stored selection into pointers to user cache entries. They are not copies, so
// m_users is rebuilt before a load and holds good only while the cache keeps those entries.
// Without a cache it stays empty, and LoadLatestEvents then blanks the grid.
void CTAIOBoardDlg::CollectUsers()
{
    m_users.clear();
    const CUserCache* cache = TheApp().m_pUserCache;
    if (!cache)
        return;
    auto byIndex = [&](uint32_t index) -> const UserCacheEntry* { return cache->FindByIndex(index); };
    if (m_nSelectedType == TREE_USER) {
        if (const UserCacheEntry* entry = byIndex(static_cast<uint32_t>(m_nSelectedId)))
            m_users.push_back(entry);
    } else if (m_nSelectedId == 0) {
        for (const UserCacheEntry* entry : cache->List().Items<UserCacheEntry>())
            m_users.push_back(entry);
    } else if (CMainFrame* frame = GetMainFrame()) {
        CObLinkedList members(false);
        frame->CollectDepartmentUsers(static_cast<uint32_t>(m_nSelectedId), &members);
        for (const TreeItemData* user : members.Items<TreeItemData>())
            if (const UserCacheEntry* entry = byIndex(user->nItemID))
                m_users.push_back(entry);
    }
}

void CTAIOBoardDlg::LoadLatestEvents()
{
    // A selection without users shows no rows.
    if (m_users.empty()) {
        m_rows.clear();
        m_wndReport->SetRecordCount(0);
        m_wndReport->Populate();
        return;
    }
    const wxDateTime today = wxDateTime::Today();
    ReportRangeInfo filter{};
    filter.nFrom = WallClockOf(today - wxDateSpan::Days(kDaysShown), 0, 0, 0);
    filter.nTo = WallClockOf(today, 23, 59, 59);
    if (m_nSelectedType == TREE_DEPARTMENT)
        filter.nDepartmentIdn = m_nSelectedId;
    else
        filter.nUserIdn = m_nSelectedId;
    CObLinkedList latest;
    // A failure leaves before m_rows is touched, so the grid keeps the previous selection's rows
    // after the message.
    if (OSTREL_CALL(Timecard, SelectTALatestLogList, &filter, &latest) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    m_rows.clear();
    for (const TALatestLogInfo* entry : latest.Items<TALatestLogInfo>()) {
        const UserCacheEntry* user = nullptr;
        // Entries name a user by the number of the user ID text, not by the cache index the tree
        // uses, so the ID "0042" is found for entry number 42. The first match wins.
        for (const UserCacheEntry* candidate : m_users)
            if (NumericUserID(candidate->szUserID, sizeof candidate->szUserID) == entry->nUserID) {
                user = candidate;
                break;
            }
        if (!user)
            continue;
        int kind = 0;
        const std::string label = TheApp().GetTAEventKeyName(entry->nDeviceID, entry->nTAKey, kind);
        Row row;
        row.name = wxString::FromUTF8(user->szName, strnlen(user->szName, sizeof user->szName));
        row.event = wxString::FromUTF8(label);
        // A key without a label shows no time either; the row keeps its name and icon.
        row.time = label.empty() ? wxString() : wxString::FromUTF8(FormatDateTime(entry->nTime));
        // Kinds 1 and 3 count as in, any other value, such as the initial 0, as out.
        row.icon = kind == 1 || kind == 3 ? kIconIn : kIconOut;
        row.nUserID = entry->nUserID;
        m_rows.push_back(std::move(row));
    }
    m_wndReport->SetRecordCount(m_rows.size());
    m_wndReport->Populate();
    m_wndReport->ExpandAllGroups();
}

void CTAIOBoardDlg::OnBnClickedExportCsv()
{
    bool anyVisible = false;
    for (const ReportColumn& column : m_wndReport->GetColumns())
        anyVisible = anyVisible || column.visible;
    if (!anyVisible || m_wndReport->GetRowCount() == 0) {
        ShowMessageDlg(ostrel::ui::LoadString(IDS_NO_DATA_TO_EXPORT), 2000);
        return;
    }
    wxString path;
    if (m_choosePath) {
        path = m_choosePath();
    } else {
        wxFileDialog save(this, wxFileSelectorPromptStr, wxEmptyString, "*.csv", "Comma separated file(*.csv)|*.csv|",
                          wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        save.SetFilterIndex(0);
        if (save.ShowModal() == wxID_OK)
            path = save.GetPath();
    }
    if (path.empty())
        return;
    // "report" becomes "report.csv", while "report.txt" keeps the ending the user typed.
    if (!path.Lower().EndsWith(".csv") && !path.Contains("."))
        path += ".csv";
    WriteCsvFile(path);
}

bool CTAIOBoardDlg::WriteCsvFile(const wxString& path)
{
    // The visible columns in view order.
    std::vector<int> items;
    for (size_t position = 0;; ++position) {
        const int item = m_wndReport->GetVisibleItemAt(position);
        if (item < 0)
            break;
        items.push_back(item);
    }
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        const ReportColumn* column = m_wndReport->FindColumn(items[i]);
        text += (i ? "," : "") + CsvText(column ? column->caption : wxString());
    }
    // Walks the view rows, so the file keeps the grid's order; GetRowRecord translates a view row
    // into its index in m_rows. Group rows are headings without an event and are left out.
    for (long row = 0; row < m_wndReport->GetRowCount(); ++row) {
        size_t record = 0;
        if (m_wndReport->IsGroupRow(row) || !m_wndReport->GetRowRecord(row, record) || record >= m_rows.size())
            continue;
        // The line end goes in front of a row, so the caption line needs none and the text does
        // not finish with one.
        text += ostrel::csv::kCsvLineEnd;
        for (size_t i = 0; i < items.size(); ++i) {
            // The status goes out as "O" (in) or "X" (out), wherever its column stands.
            const wxString cell = items[i] == kColStatus ? wxString(m_rows[record].icon == kIconIn ? "O" : "X")
                                                         : CellText(record, items[i]);
            text += (i ? "," : "") + CsvText(cell);
        }
    }
    return ostrel::ui::WriteExportFile(path, text, this);
}

// Empties the grid first because Destroy only schedules the deletion of a top-level window, and a
// paint may still arrive before it. The flag and the pointer are released at once, so the board no
// longer counts as open in the meantime.
void CTAIOBoardDlg::OnBnClickedClose()
{
    m_users.clear();
    m_rows.clear();
    m_wndReport->SetRecordCount(0);
    TheApp().m_bInOutBoardOpen = 0;
    if (g_pCurrentBoard == this)
        g_pCurrentBoard = nullptr;
    Destroy();
}

// ---- Opening ----

void RegisterTAItemWindows()
{
    RegisterTAItemView();
    ostrel::shell::RegisterCommandDialog(TASK_HOLIDAY_RULES, [](wxWindow* owner) {
        CTAHolidayRulesDlg dialog(owner);
        dialog.OnInitDialog();
        dialog.ShowModal();
    });
    // The board is modeless and has to outlive this call, so it is created on the heap and deleted
    // through Destroy when it closes; the modal holiday rules dialog above can live on the stack.
    ostrel::shell::RegisterCommandDialog(TASK_INOUT_BOARD, [](wxWindow* owner) {
        auto* board = new CTAIOBoardDlg(owner);
        board->Show();
        board->OnInitDialog();
    });
}
