#pragma once

// The T&A "Report" window: a department or user chosen in a tree, a report
// kind and a period; the T&A library computes the day results and the window
// reads them back into its grids. It uploads the readers' logs too. Modeless,
// one at a time (the application's report-window flag), shown maximised.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/treebase.h>

#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TARecords.h"
#include "app/records/TreeItemData.h"
#include "app/records/UserRecords.h"
#include "attendance/TAReportItems.h"
#include "attendance/TAReportText.h"

class CPSTreeCtrl;
class wxButton;
class wxCheckBox;
class wxChoice;
class CDatePicker;
class wxMenu;
class wxRadioButton;
#include "platform/ui/ReportGrid.h"

// What the rights and the report kind leave enabled (levels and rights of the
// logged-in administrator; the T&A right is his right on feature 6).
struct TAReportControlStates {
    bool uploadLog = false;
    bool viewReport = false;
    bool exportCsv = false;
    bool rebuild = false;
    bool rebuildAll = false;
    bool editHistory = false; // the Edit History kind
    bool resultFilter = false;
    bool operator==(const TAReportControlStates&) const = default;
};
TAReportControlStates GetTAReportControlStates(int nLevel, int nTARight, int nKind, bool bRebuildChecked);
// Whether the administrator may upload logs and rebuild reports: levels 1 and
// 2, and a custom level with the All right on T&A.
bool MayChangeTAReports(int nLevel, int nTARight);
// Whether the administrator may edit the daily grid's cells: levels 1 and 2,
// and a custom level with the Modify or the All right on T&A.
bool MayEditTAReports(int nLevel, int nTARight);
// Whether a daily-grid row offers "Detailed editing" of its T&A events:
// levels 1, 2 and 4 (a User sees the events without changing them), and a
// custom level with the All right on T&A.
bool MayOpenTAEventEditing(int nLevel, int nTARight);

class CTAReport : public wxDialog {
public:
    enum {
        IDD = 575,
        IDC_TREE = 2229,
        IDC_RADIO_DAILY = 2097,
        IDC_RADIO_DAILY_SUMMARY = 2098,
        IDC_RADIO_INDIVIDUAL = 2099,
        IDC_RADIO_INDIVIDUAL_SUMMARY = 2100,
        IDC_RADIO_RESULT = 2111,
        IDC_RADIO_HISTORY = 2085,
        IDC_COMBO_RESULT_FILTER = 2117,
        IDC_DATE_FROM = 1214,
        IDC_DATE_TO = 1215,
        IDC_STATIC_TILDE = 2242,
        IDC_CHECK_REBUILD = 2239,
        IDC_CHECK_REBUILD_ALL = 2116,
        IDC_BUTTON_UPDATE = 2114,
        IDC_BUTTON_UPLOAD = 2112,
        IDC_BUTTON_VIEW = 2113,
        IDC_BUTTON_EXPORT = 2115,
        IDC_GRID_DAILY = 1109,
        IDC_GRID_DAILY_SUMMARY = 2118,
        IDC_GRID_INDIVIDUAL_SUMMARY = 2119,
        IDC_GRID_RESULT = 2220,
        IDC_GRID_HISTORY = 2221,
    };
    enum ReportKind {
        kDailyReport = 0,
        kIndividualReport = 1,
        kDailySummary = 2,
        kIndividualSummary = 3,
        kResultReport = 4,
        kEditHistory = 5,
    };
    // The five grids, by their place in m_wndReport.
    enum Grid { kGridDaily = 0, kGridDailySummary, kGridIndividualSummary, kGridResult, kGridHistory, kGridCount };
    // Columns of the daily grid, by item.
    enum DailyColumn {
        kColDate = 0,
        kColID = 1,
        kColUserName = 2,
        kColDepartment = 3,
        kColEmail = 4,
        kColTel = 5,
        kColIssueDate = 6,
        kColExpireDate = 7,
        kColAdminLevel = 8,
        kColShift = 9,
        kColDailySchedule = 10,
        kColFirstInTime = 11,
        kColLastOutTime = 12,
        kColResult = 13,
        kColFirstIn = 14,
        kColLastOut = 15,
        kColFirstTimeCategory = 16, // then one per time category, WorkTime, the custom fields
    };
    // Columns of the result report, by item (then WorkTime and the custom fields).
    enum ResultColumn { kResultColWorkTime = 16, kResultColFirstCustomField = 17 };
    // Columns of the individual summary: ID to Admin Level, then the categories.
    enum IndividualColumn { kIndColFirstTimeCategory = 8 };
    // Columns of the edit history.
    enum HistoryColumn {
        kHistColDate = 0,
        kHistColAdminID,
        kHistColIP,
        kHistColEventDate,
        kHistColName,
        kHistColItem,
        kHistColData,
        kHistColStatus,
        kHistColCount
    };
    // Columns are shown at the start while fewer than this many are.
    static constexpr int kVisibleColumnLimit = 13;
    static constexpr int kMaxCustomFields = 16;
    // Where the grids keep their layouts: the profile section and one value per grid.
    static constexpr char kLayoutSection[] = "Palisar";
    static const char* const kLayoutEntries[kGridCount];

    explicit CTAReport(wxWindow* pParent);
    ~CTAReport() override;

    // The open report window, null when none is open.
    static CTAReport* Current();

    // Initialisation; false (after saying why) when the event-key names or the
    // holiday rules cannot be read: the window then stays without grids.
    bool OnInitDialog();
    // Saves the grids' layouts (the window is going).
    void OnDestroy();
    // true: the controls into the members; false: the members into the controls.
    void UpdateData(bool bSaveAndValidate);

    // Handlers, reachable from tests.
    void OnBnClickedReportType();
    void OnTvnSelchangedTree(const wxTreeItemId& item);
    void OnBnClickedRebuild();
    void OnBnClickedRebuildAll();
    void OnBnClickedUpdateReport();
    void OnBnClickedUploadLog();
    void OnBnClickedClose();
    void OnReportHeaderRClick(int grid, int item, const wxPoint& point);
    // A right click on a row of the daily grid: the "Detailed editing" menu.
    void OnReportRClick(long row, const wxPoint& point);
    // Opens detailed editing of a daily-grid record's user and T&A day, and
    // recomputes the day when the events changed.
    void OpenDetailedEditing(size_t record);
    // An accepted edit of a daily-grid cell: a typed time, a chosen result or
    // a chosen T&A key name; written through the T&A library with its
    // edit-history entry.
    void OnDailyCellEdited(size_t record, int item, const wxString& text, int choice);
    // What a header menu's command does to a grid's clicked column.
    void RunHeaderCommand(int grid, int command, int item);

    // The library's progress: on a library thread it is handed to the UI
    // thread; at 100 % the grids are filled.
    static void ReportProgressCallback(ReportProgressInfo* pProgress);
    void OnReportProgress(int nDone, int nTotal);
    // Reads the day results of the selection and the period into the daily grid.
    void FillDailyReport();
    // Reads one row's day again after detailed editing.
    void RefreshReportRow(size_t record);
    // The summaries and the result report, from the daily grid's records.
    void FillDailySummary();
    void FillIndividualSummary();
    void FillResultReport();
    // The edit history from a list of TALogHistoryInfo, which is emptied.
    void FillEditHistory(CObLinkedList& list);
    void OnCbnSelchangeResultFilter();
    // A custom field's value for the grids: the field at `position` of the
    // custom-field list (every item counted); empty when there is none.
    wxString FormatCustomFieldValue(const char* value, int position) const;
    // The editor a daily grid's cell offers the administrator: none, typed
    // time, or a choice among the result names or the T&A key names.
    ostrel::ui::ReportCellEditor DailyCellEditor(size_t record, int item) const;
    // The minute at which a user's T&A day starts: the daily schedule's start,
    // or the library's for the user and day (a real time); 0 for none.
    int GetDayStartMinutes(int nScheduleIdn, int32_t nDay, int nUserIdn);
    // The command of the daily grid's row menu (menu 166, "Edit List"), moved
    // below wx's limit for command ids as the device list's row menu does.
    static constexpr int ID_DETAILED_EDITING = 33065 - 16384;
    // The update mode of the rebuild boxes: 0, 1 (Rebuild) or 2 (both).
    int GetUpdateMode() const;

    // The text of a result code (empty for a negative code).
    static wxString ResultName(int nResult);
    // "%02d:%02d", or "%02d:%02d(+1)" from 24 hours on.
    static wxString FormatMinutes(int nMinutes);
    // A record of a grid, null past the last.
    const CTAReportRecord* RecordAt(int grid, size_t record) const;
    // The column item of the daily grid's WorkTime and of its first custom field.
    int WorkTimeItem() const { return kColFirstTimeCategory + m_nTimeCategoryCount; }
    int FirstCustomFieldItem() const { return WorkTimeItem() + 1; }

    // ---- State ----
    int m_nReportKind = kDailyReport;
    wxDateTime m_dateFrom;
    wxDateTime m_dateTo;
    int m_bRebuild = 0;
    int m_bRebuildAll = 0;
    int m_nSelectedId = 0;
    int m_nSelectedType = TREE_DEPARTMENT;
    bool m_bSelectionChanged = true;
    TreeItemData m_rootRecord{};
    // Copies of the main frame's department and user items the tree shows: a
    // reload of the frame's lists leaves the window's tree standing.
    CObLinkedList m_listTreeItems;
    CObLinkedList m_listUsers;        // UserListItem of the selection
    CObLinkedList m_listCustomFields; // UserCustomFieldInfo
    CObLinkedList m_listEventNames;   // TADeviceEventName
    CObLinkedList m_listDayResults;   // ReportResult of the daily grid's rows
    CObLinkedList m_listHistory;      // TALogHistoryInfo
    char m_szCustomFieldNames[16][64] = {};
    int m_nCustomFieldCount = 0;
    int m_nTimeCategoryCount = 0;
    int m_nFirstTimeCategoryColumn = kColFirstTimeCategory;
    std::vector<wxString> m_arrCaptions;
    bool m_bInitialised = false;

    // Whether the administrator may edit the daily grid (decided at initialisation).
    bool m_bMayEdit = false;

    // One row of the daily grid: its cells, and what they were built from.
    struct DailyRow : CTAReportRecord {
        int32_t nDay = 0;                // the day as a real time
        const UserListItem* pUser = nullptr;
        ReportResult* pResult = nullptr; // in m_listDayResults
        std::vector<ReportTimeCategoryResult> categories;
    };
    std::vector<DailyRow> m_dailyRows;
    // The records of the other four grids (by Grid; the daily grid's place unused).
    std::vector<CTAReportRecord> m_records[kGridCount];

    // ---- Controls ----
    CPSTreeCtrl* m_treeUser = nullptr;
    wxRadioButton* m_radioKind[6] = {};
    wxChoice* m_comboResultFilter = nullptr;
    CDatePicker* m_pickerFrom = nullptr;
    CDatePicker* m_pickerTo = nullptr;
    wxCheckBox* m_checkRebuild = nullptr;
    wxCheckBox* m_checkRebuildAll = nullptr;
    wxButton* m_buttonUpdate = nullptr;
    wxButton* m_buttonUpload = nullptr;
    wxButton* m_buttonView = nullptr;
    wxButton* m_buttonExport = nullptr;
    wxButton* m_buttonClose = nullptr;
    ostrel::ui::CReportGrid* m_wndReport[kGridCount] = {};

    // How a header menu is answered (tests choose without a person).
    std::function<int(wxMenu& menu, const wxPoint& point)> m_chooseFromMenu;
    // The pause after each device's log upload (ms).
    int m_nUploadPauseMs = 1000;

private:
    void BuildControls();
    void BuildDailyReportColumns();
    void BuildDailySummaryColumns();
    void BuildIndividualSummaryColumns();
    void BuildResultReportColumns();
    void BuildEditHistoryColumns();
    // Adds a column to a grid; `shown` 2 means visible while fewer than
    // kVisibleColumnLimit columns are.
    void AddReportColumn(int grid, int item, const wxString& caption, int width, int shown, bool numeric = false);
    // The columns the daily and result grids share: Date to Last Out.
    void AddDayColumns(int grid);
    // Lets a grid show its records' items.
    void BindRecords(int grid);
    // The summaries of the daily grid's records, gathered again when they changed.
    const TASummaries& Summaries();
    // The cells of a user that the grids share: ID to Admin Level.
    void AddUserCells(CTAReportRecord& record, const UserListItem* pUser) const;
    // The sixteen custom-field cells of a user.
    void AddCustomFieldCells(CTAReportRecord& record, const UserListItem* pUser) const;
    wxString SumText(int nMinutes, int nCount) const;
    void LoadCustomFieldNames();
    void LoadReportLayouts();
    void SaveReportLayouts();
    // The grid of a report kind.
    static int GridOfKind(int nKind);
    void ApplyControlStates();
    // Adds a row of the daily grid (or builds `record` again in place).
    // The edits of the three kinds of cell.
    void EditTimeCell(DailyRow& row, int item, const wxString& text);
    void EditResultCell(DailyRow& row, int choice);
    void EditEventCell(DailyRow& row, int item, const wxString& text);
    void AddDailyReportRow(size_t* record, int32_t nDay, const UserListItem* pUser, ReportResult* pResult,
                           std::vector<ReportTimeCategoryResult> categories);
    std::unique_ptr<TASummaries> m_pSummaries; // null when the daily grid changed since
    // The period's first and last second (local wall-clock seconds).
    int32_t PeriodStart() const;
    int32_t PeriodEnd() const;
    void OnCharHook(wxKeyEvent& event);
    int ChooseFromMenu(wxMenu& menu, const wxPoint& point, int grid);
    // The upload's storing of one device's entries, in batches of 100.
    bool StoreDeviceLog(DeviceListItem* pDevice, ObNode* firstNew);
};

// Makes the T&A pane's report entry open the window.
void RegisterAttendanceWindows();
