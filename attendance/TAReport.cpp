/*
 * Runs the T&A report dialog: a tree selection, a report kind, a period and rebuild options decide
 * what five grids in the same place show. The kind and rebuild handlers copy the controls into
 * members with UpdateData(true), work on the members and write them back with UpdateData(false).
 * OnInitDialog has to follow the constructor: it reads names, builds the columns, restores stored
 * layouts and shows the first kind through OnBnClickedReportType. Layouts are saved once, on
 * closing or destruction. A header's right-click menu yields a command that RunHeaderCommand
 * carries out by column position.
 */
#include "attendance/TAReport.h"

#include <algorithm>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/TimecardOps.h"
#include "attendance/TAIOBoardDlg.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainFrame.h"
#include "shell/ShortcutPanes.h"
#include "shell/TreeCtrls.h"

using ostrel::ui::CReportGrid;
using ostrel::ui::LoadString;
using ostrel::ui::MessageBox;
using ostrel::ui::ReportColumn;

namespace {

constexpr int IDS_USER = 18;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_COLUMNS = 11585;
constexpr int IDS_ARRANGE_BY = 14013;
constexpr int IDS_ALIGNMENT = 14018;
constexpr int IDS_SHOW_IN_GROUPS = 14019;

// The commands of the grids' header menu.
enum HeaderCommand {
    ID_REMOVE_COLUMN = 50,
    ID_SORT_ASCENDING = 51,
    ID_SORT_DESCENDING = 52,
    ID_BEST_FIT = 56,
    // The id just past the last column, 100 + the column count, is the Show in Groups toggle. A
    // grid may therefore have at most 100 columns: with 101 the toggle would be 201 and collide
    // with ID_ALIGN_LEFT.
    ID_ARRANGE_FIRST = 100, // + the column's position
    ID_ALIGN_LEFT = 201,
    ID_ALIGN_RIGHT = 202,
    ID_ALIGN_CENTER = 203,
    ID_COLUMNS_FIRST = 500, // + the column's position
};

// The report dialogs' light background.
const wxColour kLightBackground(240, 245, 245);

CTAReport* g_pCurrentReport = nullptr;

// What waits for a later part of the T&A subsystem: the control stays
// disabled with this as its tooltip.
struct PendingControl {
    int id;
    const char* reason;
};
constexpr PendingControl kPendingControls[] = {
    {CTAReport::IDC_BUTTON_VIEW, "The report preview is not built yet."},
    {CTAReport::IDC_BUTTON_EXPORT, "The CSV export of the T&A grids is not built yet."},
};

const char* PendingReasonOf(int id)
{
    for (const PendingControl& control : kPendingControls)
        if (control.id == id)
            return control.reason;
    return nullptr;
}

// The kinds in the order of their radio buttons.
constexpr int kRadioIds[6] = {CTAReport::IDC_RADIO_DAILY,        CTAReport::IDC_RADIO_INDIVIDUAL,
                              CTAReport::IDC_RADIO_DAILY_SUMMARY, CTAReport::IDC_RADIO_INDIVIDUAL_SUMMARY,
                              CTAReport::IDC_RADIO_RESULT,       CTAReport::IDC_RADIO_HISTORY};
// Shares its index with kRadioIds and m_radioKind. UpdateData stores that index as m_nReportKind,
// so the order also has to follow the kind constants, or a button would select another report than
// its text says.
constexpr const char* kRadioTexts[6] = {"Daily Report",       "Individual Report", "Daily Summary",
                                        "Individual Summary", "Result Report",     "Edit History"};
constexpr int kGridIds[CTAReport::kGridCount] = {CTAReport::IDC_GRID_DAILY, CTAReport::IDC_GRID_DAILY_SUMMARY,
                                                 CTAReport::IDC_GRID_INDIVIDUAL_SUMMARY, CTAReport::IDC_GRID_RESULT,
                                                 CTAReport::IDC_GRID_HISTORY};

const AdminPrivilegeList& Admin()
{
    return *TheApp().m_pAdminPrivilegeList;
}

int TARight()
{
    return GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_TA);
}

} // namespace

// The profile value names, by grid index. A changed order would load one grid's stored layout into
// another, and a changed name would lose the layouts users have stored.
const char* const CTAReport::kLayoutEntries[kGridCount] = {"ReportRowData", "Report2RowData", "Report3RowData",
                                                          "Report4RowData", "Report5RowData"};

// Administrators and operators pass whatever their T&A right is. Custom levels, from
// ADMIN_LEVEL_CUSTOM_FIRST up, pass only with PERMISSION_ALL, and the remaining levels do not pass
// at all.
bool MayChangeTAReports(int nLevel, int nTARight)
{
    return nLevel == ADMIN_LEVEL_ADMINISTRATOR || nLevel == ADMIN_LEVEL_OPERATOR ||
           (nLevel >= ADMIN_LEVEL_CUSTOM_FIRST && nTARight == PERMISSION_ALL);
}

// Works from its four arguments alone: the kind sets the states first, then the administrator's
// rights narrow them. An administrator on the daily report with Rebuild unticked gets upload,
// view, export and Rebuild, but not Rebuild All or the result filter. Someone without the right to
// change keeps view, export and, on the result report, the filter.
TAReportControlStates GetTAReportControlStates(int nLevel, int nTARight, int nKind, bool bRebuildChecked)
{
    TAReportControlStates states;
    const bool reports = nKind != CTAReport::kEditHistory;
    states.uploadLog = states.viewReport = states.exportCsv = states.rebuild = states.rebuildAll = reports;
    states.resultFilter = nKind == CTAReport::kResultReport;
    states.editHistory = true;
    if (MayChangeTAReports(nLevel, nTARight)) {
        states.rebuildAll = bRebuildChecked;
    } else {
        states.uploadLog = states.rebuild = states.rebuildAll = states.editHistory = false;
    }
    return states;
}

CTAReport* CTAReport::Current()
{
    return g_pCurrentReport;
}

CTAReport::CTAReport(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Report", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX)
{
    m_rootRecord.nItemID = 0;
    CopyRecordText(m_rootRecord.szName, "All");
    m_rootRecord.nType = TREE_DEPARTMENT;
    m_dateFrom = m_dateTo = wxDateTime::Today();
    BuildControls();
    g_pCurrentReport = this;
}

CTAReport::~CTAReport()
{
    // Comes first because it saves the layouts from grids that still exist. After OnBnClickedClose
    // it returns at once, since the first call has cleared m_bInitialised.
    OnDestroy();
    if (g_pCurrentReport == this)
        g_pCurrentReport = nullptr;
    TheApp().m_bTAReportOpen = 0;
    // The child windows are deleted after this class's members, so the tree's items go before the
    // records they were given.
    if (m_treeUser)
        m_treeUser->DeleteAllItems();
    m_listTreeItems.RemoveAll();
    m_dailyRows.clear();
    for (std::vector<CTAReportRecord>& records : m_records)
        records.clear();
    m_listUsers.RemoveAll();
    m_listCustomFields.RemoveAll();
    m_listEventNames.RemoveAll();
    m_listDayResults.RemoveAll();
    m_listHistory.RemoveAll();
}

// Creates the controls, their layout and bindings, but leaves the grids without columns. A column
// count of 0 in the daily grid later tells OnBnClickedReportType and OnDestroy that OnInitDialog
// has not built them.
void CTAReport::BuildControls()
{
    SetBackgroundColour(kLightBackground);

    m_treeUser = new CPSTreeCtrl(this, IDC_TREE, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    m_treeUser->SetMinSize(FromDIP(wxSize(190, -1)));

    // The report kinds, with the result filter beside the result report.
    auto* kindBox = new wxStaticBoxSizer(wxVERTICAL, this, "Report Type");
    auto* kinds = new wxFlexGridSizer(3, FromDIP(wxSize(16, 6)));
    // wxRB_GROUP on the first button starts the group and the next five join it, so ticking one
    // unticks the others. They are created in kind order, although the sizer places them
    // differently.
    for (int kind = 0; kind < 6; ++kind) {
        m_radioKind[kind] = new wxRadioButton(kindBox->GetStaticBox(), kRadioIds[kind], kRadioTexts[kind],
                                              wxDefaultPosition, wxDefaultSize, kind == 0 ? wxRB_GROUP : 0);
        m_radioKind[kind]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedReportType(); });
    }
    // Row by row: Daily Report, Individual Report, Edit History; Daily Summary,
    // Individual Summary, Result Report with its filter.
    kinds->Add(m_radioKind[kDailyReport], 0, wxALIGN_CENTER_VERTICAL);
    kinds->Add(m_radioKind[kIndividualReport], 0, wxALIGN_CENTER_VERTICAL);
    kinds->Add(m_radioKind[kEditHistory], 0, wxALIGN_CENTER_VERTICAL);
    kinds->Add(m_radioKind[kDailySummary], 0, wxALIGN_CENTER_VERTICAL);
    kinds->Add(m_radioKind[kIndividualSummary], 0, wxALIGN_CENTER_VERTICAL);
    auto* result = new wxBoxSizer(wxHORIZONTAL);
    result->Add(m_radioKind[kResultReport], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
    m_comboResultFilter = new wxChoice(kindBox->GetStaticBox(), IDC_COMBO_RESULT_FILTER);
    m_comboResultFilter->SetMinSize(FromDIP(wxSize(130, -1)));
    result->Add(m_comboResultFilter, 0, wxALIGN_CENTER_VERTICAL);
    kinds->Add(result, 0, wxALIGN_CENTER_VERTICAL);
    kindBox->Add(kinds, 0, wxALL, FromDIP(6));

    // The period and the rebuild options keep to the right edge, the buttons
    // under them.
    m_pickerFrom = new CDatePicker(this, IDC_DATE_FROM, m_dateFrom);
    m_pickerTo = new CDatePicker(this, IDC_DATE_TO, m_dateTo);
    m_checkRebuild = new wxCheckBox(this, IDC_CHECK_REBUILD, "Rebuild");
    m_checkRebuildAll = new wxCheckBox(this, IDC_CHECK_REBUILD_ALL, "Rebuild All");
    auto* period = new wxBoxSizer(wxHORIZONTAL);
    period->Add(m_pickerFrom, 0, wxALIGN_CENTER_VERTICAL);
    period->Add(new wxStaticText(this, IDC_STATIC_TILDE, "~"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT,
                FromDIP(6));
    period->Add(m_pickerTo, 0, wxALIGN_CENTER_VERTICAL);
    auto* rebuild = new wxBoxSizer(wxHORIZONTAL);
    rebuild->Add(m_checkRebuild, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(16));
    rebuild->Add(m_checkRebuildAll, 0, wxALIGN_CENTER_VERTICAL);

    m_buttonUpdate = new wxButton(this, IDC_BUTTON_UPDATE, "Update Report");
    m_buttonUpload = new wxButton(this, IDC_BUTTON_UPLOAD, "Upload Log");
    m_buttonView = new wxButton(this, IDC_BUTTON_VIEW, "View Report");
    m_buttonExport = new wxButton(this, IDC_BUTTON_EXPORT, "Export CSV File");
    m_buttonClose = new wxButton(this, wxID_CANCEL, "Close");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {m_buttonUpdate, m_buttonUpload, m_buttonView, m_buttonExport})
        buttons->Add(button, 0, wxRIGHT, FromDIP(6));
    buttons->Add(m_buttonClose, 0);

    auto* controls = new wxBoxSizer(wxVERTICAL);
    controls->Add(period, 0, wxALIGN_RIGHT | wxTOP, FromDIP(8));
    controls->Add(rebuild, 0, wxALIGN_RIGHT | wxTOP, FromDIP(10));
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(kindBox, 0, wxEXPAND);
    top->AddStretchSpacer(1);
    top->Add(controls, 0, wxLEFT, FromDIP(12));

    // The five grids lie on top of each other; one is shown at a time.
    auto* grids = new wxBoxSizer(wxVERTICAL);
    // A sizer gives no room to hidden windows, so the one grid that is shown takes the whole area.
    for (int grid = 0; grid < kGridCount; ++grid) {
        m_wndReport[grid] = new CReportGrid(this, kGridIds[grid]);
        grids->Add(m_wndReport[grid], 1, wxEXPAND);
        if (grid != kGridHistory)
            m_wndReport[grid]->SetHeaderRightClickHandler(
                [this, grid](int item, const wxPoint& point) { OnReportHeaderRClick(grid, item, point); });
    }
    m_wndReport[kGridDaily]->SetRowRightClickHandler(
        [this](long row, const wxPoint& point) { OnReportRClick(row, point); });
    m_wndReport[kGridDaily]->SetCellEditorSource(
        [this](size_t record, int item) { return DailyCellEditor(record, item); },
        [this](size_t record, int item, const wxString& text, int choice) {
            OnDailyCellEdited(record, item, text, choice);
        });

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(top, 0, wxEXPAND | wxBOTTOM, FromDIP(8));
    right->Add(buttons, 0, wxALIGN_RIGHT | wxBOTTOM, FromDIP(8));
    right->Add(grids, 1, wxEXPAND);
    auto* main = new wxBoxSizer(wxHORIZONTAL);
    main->Add(m_treeUser, 0, wxEXPAND | wxALL, FromDIP(8));
    main->Add(right, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizer(main);
    SetMinSize(wxSize(std::max(GetBestSize().x, FromDIP(900)), FromDIP(560)));
    SetSize(wxSize(std::max(GetBestSize().x, FromDIP(1120)), FromDIP(680)));

    for (const PendingControl& pending : kPendingControls)
        if (wxWindow* control = FindWindow(pending.id))
            control->SetToolTip(pending.reason);

    // Enter and Esc neither run a button nor close the window.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, &CTAReport::OnCharHook, this);
    m_treeUser->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) { OnTvnSelchangedTree(event.GetItem()); });
    m_checkRebuild->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedRebuild(); });
    m_checkRebuildAll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedRebuildAll(); });
    m_comboResultFilter->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeResultFilter(); });
    m_buttonUpdate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedUpdateReport(); });
    m_buttonUpload->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedUploadLog(); });
    m_buttonClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedClose(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnBnClickedClose(); });
}

void CTAReport::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // A grid's cell editor takes its own Enter and Esc.
    const bool editing = std::any_of(std::begin(m_wndReport), std::end(m_wndReport),
                                     [](const CReportGrid* grid) { return grid && grid->IsEditing(); });
    if (!editing && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE))
        return;
    event.Skip();
}

bool CTAReport::OnInitDialog()
{
    if (m_bInitialised)
        return true;
    m_bInitialised = true;
    CMainFrame* frame = GetMainFrame();

    // The tree: the root "User" over the main frame's departments and users.
    if (frame)
        m_treeUser->SetImageList(frame->GetTreeImageList());
    const wxTreeItemId root = m_treeUser->AddRoot(LoadString(IDS_USER), 0, 0);
    m_treeUser->SetItemRecord(root, &m_rootRecord);
    m_listTreeItems.RemoveAll();
    if (frame)
        for (const TreeItemData* record : frame->m_listUsers.Items<TreeItemData>())
            AddRecordCopy(m_listTreeItems, *record);
    m_treeUser->FillRoots(&m_listTreeItems, root);
    m_treeUser->Expand(root);
    // A User-level administrator never has the root: his own user instead.
    if (Admin().nLevel == ADMIN_LEVEL_USER) {
        wxTreeItemIdValue cookie;
        if (const wxTreeItemId child = m_treeUser->GetFirstChild(root, cookie); child.IsOk())
            m_treeUser->SelectItem(child);
    } else {
        m_treeUser->SelectItem(root);
    }

    // They stay hidden until OnBnClickedReportType picks one, so a start that stops early shows no
    // empty grid.
    for (CReportGrid* grid : m_wndReport)
        grid->Hide();
    m_listEventNames.RemoveAll();
    // On failure the dialog stays open without columns. OnDestroy then finds a column count of 0
    // and leaves the stored layouts alone instead of overwriting them with empty ones. The same
    // holds for the holiday rules below.
    if (OSTREL_CALL(Timecard, SelectTADeviceEventName, 0u, &m_listEventNames) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        Layout();
        return false;
    }
    CObLinkedList rules;
    if (OSTREL_CALL(Timecard, SelectHolidayRuleTreeList, &rules) < 0) {
        MessageBox("SelectHolidayRuleTreeList() Error", wxOK | wxICON_ERROR, this);
        Layout();
        return false;
    }
    // Only the success of the call counted; the rules themselves are not used here.
    rules.RemoveAll();
    // The result is not looked at, so a failure here does not stop the dialog from opening.
    OSTREL_CALL(Timecard, SelectLeaveList);
    LoadCustomFieldNames();
    m_bMayEdit = MayEditTAReports(Admin().nLevel, TARight());

    BuildDailyReportColumns();
    BuildDailySummaryColumns();
    BuildIndividualSummaryColumns();
    BuildResultReportColumns();
    BuildEditHistoryColumns();
    // Has to run after the five Build calls, because a stored layout adjusts columns that exist.
    // It comes before OnBnClickedReportType, which clears whatever sorting and grouping the grids
    // have by then and sets those of the current kind.
    LoadReportLayouts();
    OnBnClickedReportType();

    // An entry carries its result code as client data, widened through intptr_t to the size of a
    // pointer, so the code can be read back from the entry. The first entry is code 0.
    for (int code = 0; code < kTAResultCount; ++code)
        m_comboResultFilter->Append(ResultName(code), reinterpret_cast<void*>(static_cast<intptr_t>(code)));
    m_comboResultFilter->SetSelection(0);

    SetIcons(ostrel::ui::ApplicationIcons());
    Layout();
    Maximize(true);
    return true;
}

// Collects the names of the custom fields without gaps: fields named "A", "" and "B" fill slots 0
// and 1, so a slot number is not the field's position in the list. Names after the sixteenth are
// ignored. A failed read leaves no names, and OnInitDialog carries on.
void CTAReport::LoadCustomFieldNames()
{
    m_listCustomFields.RemoveAll();
    m_nCustomFieldCount = 0;
    std::memset(m_szCustomFieldNames, 0, sizeof m_szCustomFieldNames);
    if (OSTREL_CALL(Roster, SelectUserCustomFieldInfo, &m_listCustomFields) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    for (const UserCustomFieldInfo* field : m_listCustomFields.Items<UserCustomFieldInfo>()) {
        if (m_nCustomFieldCount >= 16)
            break;
        if (field->szName[0] == '\0')
            continue;
        CopyRecordText(m_szCustomFieldNames[m_nCustomFieldCount++],
                       std::string_view(field->szName, strnlen(field->szName, sizeof field->szName)));
    }
}

void CTAReport::LoadReportLayouts()
{
    for (int grid = 0; grid < kGridCount; ++grid) {
        std::vector<unsigned char> bytes;
        // A value that is missing or unreadable leaves the layout as built.
        if (GetProfileBinary(kLayoutSection, kLayoutEntries[grid], bytes))
            m_wndReport[grid]->LoadLayout(bytes);
    }
}

void CTAReport::SaveReportLayouts()
{
    for (int grid = 0; grid < kGridCount; ++grid)
        WriteProfileBinary(kLayoutSection, kLayoutEntries[grid], m_wndReport[grid]->SaveLayout());
}

void CTAReport::OnDestroy()
{
    // A window whose initialisation stopped early has no layouts to keep.
    if (!m_bInitialised || m_wndReport[kGridDaily]->GetColumnCount() == 0)
        return;
    SaveReportLayouts();
    // Makes the second call, from the destructor after a normal close, return before it saves
    // again.
    m_bInitialised = false;
}

// True copies the controls into the members, false the members into the controls. Setting a
// wxRadioButton or wxCheckBox from code sends no event, so writing back does not run their
// handlers again. Handlers that decide on members have to call it with true first.
void CTAReport::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        for (int kind = 0; kind < 6; ++kind)
            if (m_radioKind[kind]->GetValue())
                m_nReportKind = kind;
        m_dateFrom = m_pickerFrom->GetValue();
        m_dateTo = m_pickerTo->GetValue();
        m_bRebuild = m_checkRebuild->GetValue() ? 1 : 0;
        m_bRebuildAll = m_checkRebuildAll->GetValue() ? 1 : 0;
        return;
    }
    // The clamp keeps the index within the six buttons whatever value the member holds.
    m_radioKind[std::clamp(m_nReportKind, 0, 5)]->SetValue(true);
    m_pickerFrom->SetValue(m_dateFrom);
    m_pickerTo->SetValue(m_dateTo);
    m_checkRebuild->SetValue(m_bRebuild != 0);
    m_checkRebuildAll->SetValue(m_bRebuildAll != 0);
}

// The daily and the individual report share the daily grid through the default case, as does any
// unknown kind; they differ only in the grouping and sorting set by OnBnClickedReportType.
int CTAReport::GridOfKind(int nKind)
{
    switch (nKind) {
    case kDailySummary: return kGridDailySummary;
    case kIndividualSummary: return kGridIndividualSummary;
    case kResultReport: return kGridResult;
    case kEditHistory: return kGridHistory;
    default: return kGridDaily;
    }
}

// Decides from m_nReportKind and m_bRebuild, not from the controls, so UpdateData(true) has to
// come before it. Update Report and Close are not among the states and stay as they are.
void CTAReport::ApplyControlStates()
{
    const TAReportControlStates states = GetTAReportControlStates(Admin().nLevel, TARight(), m_nReportKind, m_bRebuild);
    auto set = [](wxWindow* control, bool enable) {
        // What waits for a later part stays disabled whatever the rule says.
        control->Enable(enable && !PendingReasonOf(control->GetId()));
    };
    set(m_buttonUpload, states.uploadLog);
    set(m_buttonView, states.viewReport);
    set(m_buttonExport, states.exportCsv);
    set(m_checkRebuild, states.rebuild);
    set(m_checkRebuildAll, states.rebuildAll);
    set(m_comboResultFilter, states.resultFilter);
    set(m_radioKind[kEditHistory], states.editHistory);
}

// Switches to the ticked kind; OnInitDialog also calls it to show the first one. The summary and
// result grids are refilled on the way in, while the daily grid just gets another grouping over
// the rows it has.
void CTAReport::OnBnClickedReportType()
{
    UpdateData(true);
    const bool built = m_wndReport[kGridDaily]->GetColumnCount() > 0;
    for (int grid = 0; grid < kGridCount; ++grid)
        m_wndReport[grid]->Show(built && grid == GridOfKind(m_nReportKind));
    if (built) {
        if (m_nReportKind == kDailySummary)
            FillDailySummary();
        else if (m_nReportKind == kIndividualSummary)
            FillIndividualSummary();
        else if (m_nReportKind == kResultReport)
            FillResultReport();
    }
    ApplyControlStates();

    // Each kind's sorting and grouping.
    for (CReportGrid* grid : m_wndReport) {
        grid->ClearSortOrder();
        // Loops over a copy, because RemoveGroupItem changes the grid's own list of group items.
        for (int item : std::vector<int>(grid->GetGroupItems()))
            grid->RemoveGroupItem(item);
    }
    CReportGrid& daily = *m_wndReport[kGridDaily];
    // The same grid turned round: the daily report has one group per date with the IDs in
    // ascending order, the individual report one group per ID with the dates in ascending order.
    if (m_nReportKind == kDailyReport) {
        daily.AddGroupItem(kColDate);
        daily.SetSortOrder(kColID, true);
    } else if (m_nReportKind == kIndividualReport) {
        daily.AddGroupItem(kColID);
        daily.SetSortOrder(kColDate, true);
    } else if (CReportGrid* own = m_wndReport[GridOfKind(m_nReportKind)]; own->GetColumnCount() > 0) {
        // The front of the column order decides, so a first column that the user has moved there
        // becomes the sort key.
        own->SetSortOrder(own->GetColumns().front().item, true);
    }
    // The hidden grids are included, since the loop above cleared their sorting and groups too.
    for (CReportGrid* grid : m_wndReport)
        grid->Populate();
    UpdateData(false);
    Layout();
}

// Only remembers the selection and raises m_bSelectionChanged; no report data is read here.
// Selecting the same item again leaves the flag as it is.
void CTAReport::OnTvnSelchangedTree(const wxTreeItemId& item)
{
    wxTreeItemId chosen = item;
    const TreeItemData* record = m_treeUser->GetItemRecord(chosen);
    if (!record)
        return;
    // A User-level administrator never has the root: its first child instead.
    if (Admin().nLevel == ADMIN_LEVEL_USER && record->nItemID == 0) {
        wxTreeItemIdValue cookie;
        chosen = m_treeUser->GetFirstChild(chosen, cookie);
        if (!chosen.IsOk())
            return;
        // This sends a selection event of its own, which comes back into this handler for the
        // child. If that has already stored the child, the comparison below finds the same id and
        // type and returns.
        m_treeUser->SelectItem(chosen);
        record = m_treeUser->GetItemRecord(chosen);
        if (!record)
            return;
    }
    // Users and departments have ids of their own: an item is the same only
    // with the same id and type.
    if (static_cast<int>(record->nItemID) == m_nSelectedId && record->nType == m_nSelectedType)
        return;
    m_nSelectedId = static_cast<int>(record->nItemID);
    m_nSelectedType = record->nType;
    m_bSelectionChanged = true;
}

// Ticking Rebuild asks first, and any answer but yes takes the tick back. Unticking asks nothing
// but clears Rebuild All as well, because GetUpdateMode gives Rebuild All no effect on its own.
void CTAReport::OnBnClickedRebuild()
{
    UpdateData(true);
    if (!m_bRebuild) {
        m_bRebuildAll = 0;
    } else if (MessageBox("All modified report data except for detailed editing will be initialized, would you like "
                          "to proceed?",
                          wxYES_NO | wxICON_QUESTION, this) != wxID_YES) {
        m_bRebuild = 0;
    }
    UpdateData(false);
    // Has to agree with GetTAReportControlStates, which also ties Rebuild All to the Rebuild box
    // for those who may change reports.
    m_checkRebuildAll->Enable(m_bRebuild != 0);
}

void CTAReport::OnBnClickedRebuildAll()
{
    UpdateData(true);
    // Declining takes back this tick alone; Rebuild stays ticked, so the mode falls from 2 to 1.
    if (m_bRebuildAll &&
        MessageBox("All modified report data Including detailed editing will be initialized, would you like to "
                   "proceed?",
                   wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
        m_bRebuildAll = 0;
    UpdateData(false);
}

// Gives 0 without a rebuild, 1 for Rebuild and 2 for Rebuild with Rebuild All. Rebuild All without
// Rebuild still gives 0.
int CTAReport::GetUpdateMode() const
{
    if (!m_bRebuild)
        return 0;
    return m_bRebuildAll ? 2 : 1;
}

// Saves the layouts while the grids are certain to exist. Destroy only schedules the deletion, so
// the destructor runs later and calls OnDestroy once more without effect.
void CTAReport::OnBnClickedClose()
{
    OnDestroy();
    TheApp().m_bTAReportOpen = 0;
    Destroy();
}

// ---- The header menu of the grids ----

int CTAReport::ChooseFromMenu(wxMenu& menu, const wxPoint& point, int grid)
{
    // A set m_chooseFromMenu answers in place of the popup, so the menu can be driven without a
    // person.
    if (m_chooseFromMenu)
        return m_chooseFromMenu(menu, point);
    // The point is relative to the grid, but the popup belongs to the dialog, so it is taken to
    // screen coordinates and back to the dialog's. A dismissed menu gives wxID_NONE, which matches
    // no command.
    return GetPopupMenuSelectionFromUser(menu, ScreenToClient(m_wndReport[grid]->ClientToScreen(point)));
}

// Builds the menu for the clicked column and passes the choice on. The ids hold a position in
// GetColumns(): the fourth column is 503 in the Columns menu while hidden and 103 in the Arrange
// By menu while visible.
void CTAReport::OnReportHeaderRClick(int grid, int item, const wxPoint& point)
{
    if (grid < 0 || grid >= kGridHistory)
        return;
    CReportGrid& report = *m_wndReport[grid];
    const ReportColumn* clicked = report.FindColumn(item);
    if (!clicked)
        return;
    const std::vector<ReportColumn>& columns = report.GetColumns();
    int visible = 0;
    for (const ReportColumn& column : columns)
        visible += column.visible ? 1 : 0;

    wxMenu menu;
    auto* columnsMenu = new wxMenu;
    for (size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].visible)
            columnsMenu->Append(ID_COLUMNS_FIRST + static_cast<int>(i), columns[i].caption);
    const bool anyHidden = columnsMenu->GetMenuItemCount() > 0;
    menu.AppendSubMenu(columnsMenu, LoadString(IDS_COLUMNS))->Enable(anyHidden);

    auto* arrangeMenu = new wxMenu;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].visible)
            arrangeMenu->Append(ID_ARRANGE_FIRST + static_cast<int>(i), columns[i].caption);
    arrangeMenu->AppendSeparator();
    arrangeMenu->AppendCheckItem(ID_ARRANGE_FIRST + static_cast<int>(columns.size()), LoadString(IDS_SHOW_IN_GROUPS))
        ->Check(report.IsShowingGroups());
    menu.AppendSubMenu(arrangeMenu, LoadString(IDS_ARRANGE_BY));

    menu.Append(ID_SORT_ASCENDING, "Sort &Ascending");
    menu.Append(ID_SORT_DESCENDING, "Sort Des&cending");
    menu.AppendSeparator();
    // Enabled from ten visible columns up, so removing through this menu leaves at least nine.
    menu.Append(ID_REMOVE_COLUMN, "&Remove column")->Enable(visible >= 10);
    menu.AppendSeparator();
    menu.Append(ID_BEST_FIT, "Best &Fit");

    auto* alignMenu = new wxMenu;
    alignMenu->AppendCheckItem(ID_ALIGN_LEFT, "Align Left")->Check(clicked->alignment == ostrel::ui::kAlignLeft);
    alignMenu->AppendCheckItem(ID_ALIGN_RIGHT, "Align Right")->Check(clicked->alignment == ostrel::ui::kAlignRight);
    alignMenu->AppendCheckItem(ID_ALIGN_CENTER, "Center")->Check(clicked->alignment == ostrel::ui::kAlignCenter);
    menu.AppendSubMenu(alignMenu, LoadString(IDS_ALIGNMENT));

    const int command = ChooseFromMenu(menu, point, grid);
    // A command of a disabled entry is no choice.
    if (const wxMenuItem* entry = menu.FindItem(command); entry && !entry->IsEnabled())
        return;
    // The command's position is looked up in GetColumns() again, so no column may be added or
    // moved between building the menu and this call.
    RunHeaderCommand(grid, command, item);
}

void CTAReport::RunHeaderCommand(int grid, int command, int item)
{
    if (grid < 0 || grid >= kGridHistory)
        return;
    CReportGrid& report = *m_wndReport[grid];
    // A copy, because SetColumnVisible and MoveColumn change the grid's own columns while the
    // position and the shown column are still taken from this list.
    const std::vector<ReportColumn> columns = report.GetColumns();
    const int count = static_cast<int>(columns.size());
    if (command >= ID_COLUMNS_FIRST && command < ID_COLUMNS_FIRST + count) {
        // The hidden column comes back in the clicked column's place; with 15
        // or more then visible, the clicked one goes.
        const ReportColumn& shown = columns[static_cast<size_t>(command - ID_COLUMNS_FIRST)];
        // Searched by item, since the clicked column is known by its item and not by its place. If
        // it is not found, the position stays 0 and the column goes to the front.
        size_t position = 0;
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].item == item)
                position = i;
        report.SetColumnVisible(shown.item, true);
        report.MoveColumn(shown.item, position);
        int visible = 0;
        for (const ReportColumn& column : report.GetColumns())
            visible += column.visible ? 1 : 0;
        // With 14 visible columns, showing another makes 15, so the clicked one is hidden and 14
        // remain. With 13 before, 14 are visible afterwards and the clicked column stays.
        if (visible >= 15) {
            report.SetColumnVisible(item, false);
            report.Populate();
        }
        return;
    }
    // With 12 columns, 100 to 111 sort by a column and 112 is this toggle.
    if (command == ID_ARRANGE_FIRST + count) {
        report.SetShowGroups(!report.IsShowingGroups());
        report.Populate();
        return;
    }
    if (command >= ID_ARRANGE_FIRST && command < ID_ARRANGE_FIRST + count) {
        report.SetSortOrder(columns[static_cast<size_t>(command - ID_ARRANGE_FIRST)].item, true);
        report.Populate();
        return;
    }
    switch (command) {
    case ID_SORT_ASCENDING:
    case ID_SORT_DESCENDING:
        report.SetSortOrder(item, command == ID_SORT_ASCENDING);
        report.Populate();
        break;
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

// ---- Opening ----

void RegisterAttendanceWindows()
{
    // The dialog is modeless, so it lives on the heap and is deleted through Destroy when it
    // closes. The result of OnInitDialog is not used: after a failed read the window stays open
    // without grids.
    ostrel::shell::RegisterCommandDialog(TASK_TA_REPORT, [](wxWindow* owner) {
        auto* report = new CTAReport(owner);
        report->Show();
        report->OnInitDialog();
    });
    RegisterTAItemWindows();
}
