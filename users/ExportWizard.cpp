/*
 * Exports users, or event log entries, to a CSV file through a wizard of three pages. The pages
 * share their state through the sheet: the first flips the column flags, the second sets the file
 * path, the last reads both and writes. Before showing the wizard, the opening function checks the
 * user right, fills the captions and points the sheet at the records, either the caller's list or
 * the last page's own list filled from a tree item. The main frame's mode at the moment of export
 * decides which kind is written. A finished user export empties its record list.
 */
#include "users/ExportWizard.h"

#include <cstring>
#include <functional>

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameRights.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ProgressCtrlX.h"
#include "shell/ShortcutPanes.h"
#include "users/UserListView.h"
#include "users/io/LogExport.h"
#include "users/io/UserExport.h"
#include "users/io/UserImportCells.h"

using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;
namespace userio = ostrel::userio;

namespace {

using ostrel::ui::TitledPage;

constexpr int IDS_NO_SELECTED_DATA = 10542;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr char kTitle[] = "Export Log Data";
constexpr char kNoRightToReadUsers[] = "You have no right to see users.";

// Valid only because the pages here are constructed with an export sheet; on another kind of sheet
// the cast would be undefined.
CExportWizard* SheetOf(const ostrel::ui::CWizardPage* page)
{
    return static_cast<CExportWizard*>(page->GetSheet());
}

// The column number itself travels in the pointer; column 0 is a null pointer, which DataColumn
// turns back into 0.
void* ColumnData(size_t column)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(column));
}

size_t DataColumn(void* data)
{
    return static_cast<size_t>(reinterpret_cast<intptr_t>(data));
}

} // namespace

// ---- The sheet ----

CExportWizard::CExportWizard(wxWindow* parent) : CWizardSheet(parent, kTitle)
{
    m_page1 = new CExportWizardPage1(this);
    m_page2 = new CExportWizardPage2(this);
    m_pageEnd = new CExportWizardPageEnd(this);
    AddPage(m_page1);
    AddPage(m_page2);
    AddPage(m_pageEnd);
    FitPages();
}

void CExportWizard::SetExportData(const std::vector<std::string>& captions, const std::vector<int>& selected)
{
    m_captions = captions;
    m_selected = selected;
    // Keeps one flag per caption, which the pages rely on when they index both by column. Missing
    // flags are added as 0 and surplus ones dropped: 20 captions with 18 flags get two more zeros.
    m_selected.resize(m_captions.size(), 0);
}

// ---- Page 1: the columns ----

CExportWizardPage1::CExportWizardPage1(CExportWizard* sheet) : CWizardPage(sheet, IDD)
{
    wxBoxSizer* sizer = TitledPage(this, kTitle);
    m_listUnselected = new wxListBox(this, IDC_LIST_UNSELECTED, wxDefaultPosition, wxSize(200, 220));
    m_listSelected = new wxListBox(this, IDC_LIST_SELECTED, wxDefaultPosition, wxSize(200, 220));
    auto* moves = new wxBoxSizer(wxVERTICAL);
    moves->AddStretchSpacer();
    // The four buttons share one way of getting their smallest width, the extent of a double arrow
    // plus 30 pixels, so they line up. The click handler copies the member pointer, so it does not
    // depend on this local function after the constructor ends.
    auto addButton = [this, moves](int id, const char* text, void (CExportWizardPage1::*handler)()) {
        auto* button = new wxButton(this, id, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        button->SetMinSize(wxSize(button->GetTextExtent("<<").x + 30, -1));
        button->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) { (this->*handler)(); });
        moves->Add(button, 0, wxEXPAND | wxTOP, 4);
        return button;
    };
    m_btnAdd = addButton(IDC_ADD, ">", &CExportWizardPage1::OnBnClickedAdd);
    m_btnAddAll = addButton(IDC_ADD_ALL, ">>", &CExportWizardPage1::OnBnClickedAddAll);
    m_btnRemove = addButton(IDC_REMOVE, "<", &CExportWizardPage1::OnBnClickedRemove);
    m_btnRemoveAll = addButton(IDC_REMOVE_ALL, "<<", &CExportWizardPage1::OnBnClickedRemoveAll);
    moves->AddStretchSpacer();
    auto column = [this](const wxString& caption, wxListBox* list) {
        auto* box = new wxBoxSizer(wxVERTICAL);
        box->Add(new wxStaticText(this, wxID_ANY, caption), 0, wxBOTTOM, 4);
        box->Add(list, 1, wxEXPAND);
        return box;
    };
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(column("[Unselected Field list]", m_listUnselected), 1, wxEXPAND);
    lists->Add(moves, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    lists->Add(column("[Selected Field list]", m_listSelected), 1, wxEXPAND);
    sizer->Add(lists, 1, wxEXPAND);
    m_listUnselected->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnBnClickedAdd(); });
    m_listSelected->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnBnClickedRemove(); });
    m_listUnselected->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_listSelected->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
}

void CExportWizardPage1::OnSetActive()
{
    // Rebuilt from the sheet's flags on each visit, so a choice made earlier is still there after
    // coming back.
    FillLists();
}

void CExportWizardPage1::FillLists()
{
    CExportWizard* sheet = SheetOf(this);
    m_listUnselected->Clear();
    m_listSelected->Clear();
    for (size_t column = 0; column < sheet->m_captions.size(); ++column) {
        // Columns without a caption are left out, so a row's position is not its column number.
        // With captions ID, empty, Name, the row of Name is 1 but its data says 2.
        if (sheet->m_captions[column].empty())
            continue;
        wxListBox* target = sheet->m_selected[column] ? m_listSelected : m_listUnselected;
        target->Append(wxString::FromUTF8(sheet->m_captions[column]), ColumnData(column));
    }
    UpdateButtons();
}

void CExportWizardPage1::UpdateButtons()
{
    m_btnAdd->Enable(m_listUnselected->GetSelection() != wxNOT_FOUND);
    m_btnRemove->Enable(m_listSelected->GetSelection() != wxNOT_FOUND);
    m_btnAddAll->Enable(m_listUnselected->GetCount() > 0);
    m_btnRemoveAll->Enable(m_listSelected->GetCount() > 0);
    // Next needs at least one selected field, so the wizard does not go on with no column to
    // write.
    GetSheet()->SetWizardButtons(m_listSelected->GetCount() > 0 ? ostrel::ui::CWizardSheet::PSWIZB_NEXT : 0);
}

// Moves entries by toggling their flags and refilling both lists. Entries of one list share the
// same state, so toggling sends them to the other side. The refill waits until the loop is over,
// as it clears the very list the loop walks through. With nothing selected and `all` false, no row
// equals the selection of -1 and no flag changes.
void CExportWizardPage1::Flip(wxListBox* list, bool all)
{
    CExportWizard* sheet = SheetOf(this);
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (all || static_cast<int>(i) == list->GetSelection()) {
            int& flag = sheet->m_selected[DataColumn(list->GetClientData(i))];
            flag = flag ? 0 : 1;
        }
    FillLists();
}

void CExportWizardPage1::OnBnClickedAdd()
{
    if (m_listUnselected->GetSelection() != wxNOT_FOUND)
        Flip(m_listUnselected, false);
}

void CExportWizardPage1::OnBnClickedRemove()
{
    if (m_listSelected->GetSelection() != wxNOT_FOUND)
        Flip(m_listSelected, false);
}

void CExportWizardPage1::OnBnClickedAddAll()
{
    Flip(m_listUnselected, true);
}

void CExportWizardPage1::OnBnClickedRemoveAll()
{
    Flip(m_listSelected, true);
}

// ---- Page 2: the file ----

CExportWizardPage2::CExportWizardPage2(CExportWizard* sheet) : CWizardPage(sheet, IDD)
{
    wxBoxSizer* sizer = TitledPage(this, kTitle);
    sizer->Add(new wxStaticText(this, wxID_ANY, "File to write"), 0, wxBOTTOM, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_editFile = new wxTextCtrl(this, IDC_EDIT_FILE, wxEmptyString, wxDefaultPosition, wxSize(380, -1));
    auto* browse = new wxButton(this, IDC_BROWSE, "Browse");
    row->Add(m_editFile, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND);
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedBrowse(); });
    m_editFile->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateWizardButtons(); });
}

void CExportWizardPage2::OnSetActive()
{
    UpdateWizardButtons();
}

void CExportWizardPage2::UpdateWizardButtons()
{
    GetSheet()->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK |
                                 (m_editFile->GetValue().empty() ? 0 : ostrel::ui::CWizardSheet::PSWIZB_NEXT));
}

void CExportWizardPage2::OnBnClickedBrowse()
{
    wxFileDialog dialog(this, "Export", wxEmptyString, "*.csv", "Comma separated file(*.csv)|*.csv",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_editFile->SetValue(dialog.GetPath());
    UpdateWizardButtons();
}

int CExportWizardPage2::OnWizardNext()
{
    // An empty path is refused here too. The sheet gets the path only on Next, so the last page
    // uses what the field held then.
    if (m_editFile->GetValue().empty())
        return -1;
    SheetOf(this)->m_strFilePath = m_editFile->GetValue();
    return 0;
}

// ---- The last page: writing ----

CExportWizardPageEnd::CExportWizardPageEnd(CExportWizard* sheet) : CWizardPage(sheet, IDD)
{
    wxBoxSizer* sizer = TitledPage(this, kTitle);
    m_staticStatus = new wxStaticText(this, IDC_STATIC_STATUS, wxEmptyString);
    sizer->Add(m_staticStatus, 0, wxEXPAND | wxBOTTOM, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_progress = new CProgressCtrlX(this, IDC_PROGRESS);
    m_progress->ApplyStandardLook(); // 0 to 100, at 0, in percent
    m_progress->SetMinSize(wxSize(360, 22));
    m_btnExport = new wxButton(this, IDC_EXPORT, "Export");
    row->Add(m_progress, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(m_btnExport, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND);
    m_btnExport->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedExport(); });
}

void CExportWizardPageEnd::OnSetActive()
{
    GetSheet()->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK | ostrel::ui::CWizardSheet::PSWIZB_FINISH);
    if (m_bDepartmentsRead)
        return;
    // Set before the read, so the departments are asked for once per wizard. After a failed read
    // the message does not come back on a later visit, and the sheet's departments stay as they
    // were.
    m_bDepartmentsRead = true;
    CExportWizard* sheet = SheetOf(this);
    CObLinkedList list;
    if (OSTREL_CALL(Roster, SelectDepartmentInfoList, &list) < 0) {
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    sheet->m_departments.clear();
    for (const DepartmentInfo* department : list.Items<DepartmentInfo>())
        sheet->m_departments.push_back(*department);
}

void CExportWizardPageEnd::OnBnClickedExport()
{
    m_staticStatus->SetLabel("Exporting log data");
    // The User mode writes users; every other mode the event log.
    CMainFrame* frame = GetMainFrame();
    const bool users = !frame || frame->m_nMode == kModeUser;
    const bool done = users ? WriteUserCsv() : WriteLogCsv();
    m_staticStatus->SetLabel(done ? "Exporting Success" : "Fail to export data");
    // Nothing on this page enables the button again, so an opened wizard makes one attempt,
    // whether it succeeds or not.
    m_btnExport->Disable();
    Layout();
}

namespace {

using ProgressFn = std::function<void(int)>;

// Runs one CSV write of the end page under a busy cursor, its percent shown
// on the page's bar as it changes; true when the file was written (a file
// that cannot be opened is said so).
bool WriteCsvShowingProgress(CExportWizardPageEnd* page,
                             const std::function<userio::ExportResult(const ProgressFn&)>& write)
{
    page->m_staticStatus->SetLabel("Exporting...");
    userio::ExportResult result;
    {
        wxBusyCursor wait;
        // Starts at a value that is no percentage, so a first report of 0 is drawn as well.
        int shown = -1;
        result = write([page, &shown](int percent) {
            if (percent == shown)
                return;
            shown = percent;
            page->m_progress->SetPos(percent);
            // The write runs inside the click handler, which holds up ordinary painting until it
            // ends; Update draws the bar at once.
            page->m_progress->Update();
        });
    }
    if (result == userio::ExportResult::CannotOpen) {
        MessageBox("Cannot open selected file", wxOK | wxICON_ERROR, page);
        return false;
    }
    // Other failures show no box of their own; the caller's status text tells of them.
    if (result != userio::ExportResult::Done)
        return false;
    // Shows a full bar even if the writer's last report was lower.
    page->m_progress->SetPos(100);
    return true;
}

} // namespace

bool CExportWizardPageEnd::WriteUserCsv()
{
    CExportWizard* sheet = SheetOf(this);
    std::vector<const UserExchangeRecord*> records;
    if (sheet->m_pRecords)
        for (const UserExchangeRecord* record : sheet->m_pRecords->Items<UserExchangeRecord>())
            records.push_back(record);
    if (records.empty()) {
        MessageBoxId(IDS_NO_SELECTED_DATA, wxOK | wxICON_ERROR, this);
        return false;
    }
    userio::ExportContext context;
    context.customFields = sheet->m_customFields;
    context.departments = sheet->m_departments;
    context.today = wxDateTime::Today().Format("%Y-%m-%d").utf8_string();

    // The vector holds pointers to the records of the sheet's list, so that list may be emptied
    // only after the write has returned. A failed write leaves the list as it was.
    const bool done = WriteCsvShowingProgress(this, [&](const ProgressFn& progress) {
        return userio::WriteUserCsv(sheet->m_strFilePath.utf8_string(), records, sheet->m_selected,
                                    sheet->m_captions, context, progress);
    });
    if (!done)
        return false;
    // A run exports once.
    sheet->m_pRecords->RemoveAll();
    return true;
}

bool CExportWizardPageEnd::WriteLogCsv()
{
    CExportWizard* sheet = SheetOf(this);
    std::vector<const LogDataInfo*> entries;
    // Without a list the writer still runs, with no entries; the user export stops with a message
    // in that case.
    if (sheet->m_pLogEntries)
        for (const LogDataInfo* entry : sheet->m_pLogEntries->Items<LogDataInfo>())
            entries.push_back(entry);
    userio::LogExportNames names;
    // Device and user names are looked up by id through the application when the writer calls for
    // them.
    names.deviceName = [](uint32_t id) { return TheApp().GetDeviceName(id); };
    names.userName = [](uint32_t id) { return TheApp().GetUserNameByID(id); };

    return WriteCsvShowingProgress(this, [&](const ProgressFn& progress) {
        return userio::WriteLogCsv(sheet->m_strFilePath.utf8_string(), entries, sheet->m_selected, sheet->m_captions,
                                   names, progress);
    });
}

// Fills the page's own list from a tree node, the users of a department or a single user, and
// points the sheet at it as the last step. Another kind of node, or a failed read, gives false and
// leaves the sheet's pointer as it was. A department without users still gives true; the message
// about missing data then comes at export.
bool CExportWizardPageEnd::LoadUsersFromTreeItem(const TreeItemData& item)
{
    CExportWizard* sheet = SheetOf(this);
    m_listOwn.RemoveAll();
    if (item.nType == TREE_DEPARTMENT) {
        CObLinkedList rows;
        if (OSTREL_CALL(Roster, SelectUserList, static_cast<int>(item.nItemID), 1, &rows, 1) < 0) {
            MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
            return false;
        }
        // Administrators of a custom level get the users their user tree holds.
        const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
        const bool customLevel = admin && admin->nLevel >= ADMIN_LEVEL_CUSTOM_FIRST && item.nItemID != 0;
        CMainFrame* frame = GetMainFrame();
        for (const UserListItem* row : rows.Items<UserListItem>()) {
            // Without a main frame there is no tree to ask, so for such an administrator no row
            // passes.
            if (customLevel && (!frame || !frame->FindTreeItemData(TREE_USER, row->basic.nUserIdn)))
                continue;
            UserExchangeRecord record{};
            CUserListView::FillExportRecord(*row, record);
            AddRecordCopy(m_listOwn, record);
        }
    } else if (item.nType == TREE_USER) {
        UserExchangeRecord record{};
        if (OSTREL_CALL(Roster, SelectUserHeaderInfo, static_cast<int>(item.nItemID), &record.header, 0, 0, 0) < 0 ||
            OSTREL_CALL(Roster, SelectUserSubInfo, static_cast<int>(item.nItemID), &record.subInfo) < 0) {
            MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
            return false;
        }
        UserCacheEntry entry{};
        // Telephone, e-mail and department come from the application's user entries. A user not
        // found there is still exported, without the values this step would add.
        if (TheApp().GetUserListEntry(item.nItemID, &entry)) {
            std::memcpy(record.szTelephone, entry.szTelephone, sizeof record.szTelephone);
            std::memcpy(record.szEmail, entry.szEmail, sizeof record.szEmail);
            record.nDepartmentIdn = entry.nDepartmentIdn;
            std::memcpy(record.szDepartment, entry.szDepartment, sizeof record.szDepartment);
        }
        AddRecordCopy(m_listOwn, record);
    } else {
        return false;
    }
    sheet->m_pRecords = &m_listOwn;
    return true;
}

// ---- Opening ----

void RunUserExportWizard(wxWindow* owner, CObLinkedList* pRecords, const TreeItemData* pItem)
{
    if (ostrel::shell::FeatureAuthority(FEATURE_USER) < PERMISSION_READ) {
        MessageBox(kNoRightToReadUsers, wxOK | wxICON_ERROR, owner);
        return;
    }
    CExportWizard wizard(owner);
    CObLinkedList list;
    // A failed read is passed over: the wizard then opens without custom fields.
    if (OSTREL_CALL(Roster, SelectUserCustomFieldInfo, &list) >= 0)
        for (const UserCustomFieldInfo* field : list.Items<UserCustomFieldInfo>())
            wizard.m_customFields.push_back(*field);
    // Has to follow the read above, as the captions are made from the custom fields. The flags
    // start at 0, so the columns begin in the unselected list; SetExportData brings the number of
    // flags in line with the captions.
    wizard.SetExportData(userio::ImportFieldNames(wizard.m_customFields),
                         std::vector<int>(userio::kExportUserColumns, 0));
    if (pItem) {
        if (!wizard.m_pageEnd->LoadUsersFromTreeItem(*pItem))
            return;
    } else {
        // May be null; the user export then reports that there is no data.
        wizard.m_pRecords = pRecords;
    }
    wizard.DoModal();
}

void RegisterExportCommands()
{
    // The user list's export list: the rows it shows, every user when the
    // administrator's rights allow it.
    auto fromList = [](wxWindow* owner) {
        CMainFrame* frame = GetMainFrame();
        auto* view = frame ? dynamic_cast<CUserListView*>(frame->GetView(ostrel::shell::kPageUserList)) : nullptr;
        RunUserExportWizard(owner, view ? view->GetExportList() : nullptr, nullptr);
    };
    ostrel::shell::RegisterCommandDialog(ID_FILE_EXPORT, fromList);
    ostrel::shell::RegisterCommandDialog(TASK_EXPORT_USER, fromList);
    ostrel::shell::RegisterCommandDialog(ID_USERTREE_EXPORT_USER, [](wxWindow* owner) {
        auto* tree = dynamic_cast<CPSMainTreeCtrl*>(owner);
        // The command works on the tree's current item. An owner that is not the main tree, or an
        // item without a record, ends it without a message.
        const TreeItemData* record = tree ? tree->GetItemRecord(tree->m_hCurrentItem) : nullptr;
        if (!record)
            return;
        // A copy, so the wizard does not rely on the tree keeping the record while it is open.
        const TreeItemData item = *record;
        RunUserExportWizard(owner, nullptr, &item);
    });
}
