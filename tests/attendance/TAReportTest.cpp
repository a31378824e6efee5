// The T&A report window in the main frame, over the real libraries and a
// fresh store: opening it once, its controls by rights and kind, the rebuild
// questions, the grid filled from the library's results (also from the
// library's thread), the selection, the layouts, the header menu, the log
// upload, and a newcomer's first week.

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/ops/TimecardOps.h"
#include "app/records/ops/VigilOps.h"
#include "attendance/TAReport.h"
#include "attendance/UploadLogTreeDlg.h"
#include "platform/managers/sim/Sim.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutPanes.h"
#include "tests/monitoring/EventLogTesting.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/LocalZone.h"
#include "tests/support/SeedStore.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;
using ostrel::test::eventlog::Exec;
using ostrel::ui::CReportGrid;
namespace sim = ostrel::sim;

namespace {

// The upload tests use this one id in the store, on the simulated reader and in the application's
// device list. The three have to match for the picked reader to lead to its log.
constexpr uint32_t kKavio = 0x30000000u + 501;

PrivilegeInfo Right(int feature, int permission)
{
    return FeatureRight(feature, permission);
}

// The record rows of a grid (group rows left out), each as its texts in the
// given columns joined by "|".
std::vector<std::string> Rows(const CReportGrid& grid, std::initializer_list<int> items)
{
    // Group rows count in GetRowCount() but hold no record, so they are skipped. The bar is added
    // only once the text is non-empty: an empty first column followed by "Ann Berg" gives "Ann
    // Berg", without a leading bar.
    std::vector<std::string> rows;
    for (long row = 0; row < grid.GetRowCount(); ++row) {
        if (grid.IsGroupRow(row))
            continue;
        std::string text;
        for (int item : items)
            text += (text.empty() ? "" : "|") + grid.GetRowText(row, item).utf8_string();
        rows.push_back(text);
    }
    return rows;
}

// Each test gets the same three users and starts as administrator, but no window yet. The main
// frame is built on first use, so a test can still seed records or change the login before it
// calls Open().
class TAReportWindow : public UiTest {
protected:
    ScopedConsoleFolders folders;
    // Resetting this drops the frame, and the next Frame() call builds another. Tests that log in
    // again reset it first, so that the new frame is built under the new rights.
    std::unique_ptr<FrameHolder<>> holder;

    void SetUp() override
    {
        UiTest::SetUp();
        sim::Reset();
        SeedDepartment(1, 0, "Sales");
        SeedDepartment(3, 0, "Works");
        // Users have an index (10) and an ID ("4001"). The result table is keyed by the index
        // while the grid shows the ID, so expectations on the two use different numbers for the
        // same person.
        SeedUser(10, "4001", "Ann Berg", 1);
        SeedUser(11, "4002", "Bo Lind", 1);
        SeedUser(12, "4003", "Cy Holm", 3);
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        RegisterAttendanceWindows();
    }
    void TearDown() override
    {
        // The windows go first, while the login, the registered command and the simulator they
        // were built on are still in place; the rest is then undone.
        holder.reset();
        ostrel::shell::RegisterCommandDialog(TASK_TA_REPORT, nullptr);
        LogInAs(-1);
        sim::Reset();
        UiTest::TearDown();
    }
    CMainFrame* Frame()
    {
        // The function returns a value, so a failed load is reported with EXPECT, because gtest's
        // ASSERT macros work only in functions returning void.
        if (!holder) {
            holder = std::make_unique<FrameHolder<>>(nullptr);
            EXPECT_TRUE(holder->loaded);
        }
        return holder->frame;
    }
    // The T&A pane's report entry, as the operator clicks it.
    CTAReport* Open()
    {
        // Goes through the pane's entry and the event queue, then returns whatever report is
        // current, or null when there is none, so callers check the result. The upload pause is
        // set to zero to keep the upload tests from waiting.
        CMainFrame* frame = Frame();
        EXPECT_NE(frame->m_pPaneTA, nullptr);
        if (!frame->m_pPaneTA)
            return nullptr;
        frame->m_pPaneTA->GetTaskPanel()->ClickItem(TASK_TA_REPORT);
        PumpPending();
        if (CTAReport* report = CTAReport::Current())
            report->m_nUploadPauseMs = 0;
        return CTAReport::Current();
    }
    // Waits until the report is no longer current, so the next Open() gives a new window. The
    // pointer passed in must not be used afterwards.
    void Close(CTAReport* report)
    {
        report->OnBnClickedClose();
        ASSERT_TRUE(PumpUntil([] { return CTAReport::Current() == nullptr; }));
    }
    // Both bounds are local wall-clock seconds, as Wall() gives them, and are turned into UTC
    // before the pickers get them. This changes the controls; a test that calls FillDailyReport()
    // directly must first call UpdateData(true) to bring the period into the report's members.
    static void SetPeriod(CTAReport* report, int32_t from, int32_t to)
    {
        wxDateTime day;
        TimeToDateTime(LocalToUtcTime(from), day);
        report->m_pickerFrom->SetValue(day);
        TimeToDateTime(LocalToUtcTime(to), day);
        report->m_pickerTo->SetValue(day);
    }
    // Selects by the visible label, so labels in the tree have to be distinct. A failed ASSERT
    // here leaves this helper only, and the calling test runs on.
    static void Choose(CTAReport* report, const wxString& text)
    {
        const wxTreeItemId item = FindItemByText(*report->m_treeUser, text);
        ASSERT_TRUE(item.IsOk()) << text;
        report->m_treeUser->SelectItem(item);
        PumpPending();
    }
    // Reads the store instead of the grid, which separates the users computed from the users
    // shown. DISTINCT reduces a user with several days to one entry, and the ordering lets the
    // result be compared with a plain list of indices.
    static std::vector<int> ComputedUsers()
    {
        std::vector<int> users;
        ostrel::store::WithDb([&](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT DISTINCT user_index FROM ta_report_result ORDER BY user_index");
            while (query.executeStep())
                users.push_back(query.getColumn(0).getInt());
            return 0;
        });
        return users;
    }
};

TEST_F(TAReportWindow, OpensOnceSwallowsEnterAndEscAndClosingClearsTheFlag)
{
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(TheApp().m_bTAReportOpen, 1);
    Frame()->m_pPaneTA->GetTaskPanel()->ClickItem(TASK_TA_REPORT);
    PumpPending();
    // Counts over all top-level windows, because Current() alone would not reveal a second report.
    // The cast leaves out the main frame and other windows.
    int windows = 0;
    for (wxWindow* window : wxTopLevelWindows)
        windows += dynamic_cast<CTAReport*>(window) ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(CTAReport::Current(), report);

    // The key event is built by hand and sent to the report itself. Both checks are needed, since
    // a window that was merely hidden could still be the current one.
    for (int key : {WXK_ESCAPE, WXK_RETURN, WXK_NUMPAD_ENTER}) {
        wxKeyEvent press(wxEVT_CHAR_HOOK);
        press.m_keyCode = key;
        press.SetEventObject(report);
        report->ProcessWindowEvent(press);
        PumpPending();
        EXPECT_EQ(CTAReport::Current(), report) << key;
        EXPECT_TRUE(report->IsShown()) << key;
    }
    Close(report);
    EXPECT_EQ(TheApp().m_bTAReportOpen, 0);
    // Closed, the entry opens a new one.
    EXPECT_NE(Open(), nullptr);
}

TEST_F(TAReportWindow, ControlsFollowTheRightsAndTheKind)
{
    // One row gives a level and its T&A right with the states expected for two report kinds. For
    // the manager row, level 3 with right 1, the daily report allows view and export, and the edit
    // history allows nothing.
    struct Case {
        const char* who;
        int level, taRight;
        TAReportControlStates daily, history;
    };
    // upload, view, export, rebuild, rebuild all, edit history, result filter;
    // "Rebuild All" as for an unchecked "Rebuild".
    const Case cases[] = {
        {"administrator", 1, 4, {1, 1, 1, 1, 0, 1, 0}, {0, 0, 0, 0, 0, 1, 0}},
        {"operator", 2, 4, {1, 1, 1, 1, 0, 1, 0}, {0, 0, 0, 0, 0, 1, 0}},
        {"manager", 3, 1, {0, 1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        {"user level", 4, 1, {0, 1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        {"custom with All", 5, 4, {1, 1, 1, 1, 0, 1, 0}, {0, 0, 0, 0, 0, 1, 0}},
        {"custom with Modify", 5, 2, {0, 1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
    };
    // The rule is checked here without a window, with the last argument, the state of "Rebuild",
    // false at first. Passing true then has to enable "Rebuild All" for exactly those whom
    // MayChangeTAReports() accepts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(GetTAReportControlStates(c.level, c.taRight, CTAReport::kDailyReport, false), c.daily);
        EXPECT_EQ(GetTAReportControlStates(c.level, c.taRight, CTAReport::kEditHistory, false), c.history);
        // "Rebuild All" follows "Rebuild" for those who may rebuild; the filter is the result report's.
        EXPECT_EQ(GetTAReportControlStates(c.level, c.taRight, CTAReport::kDailyReport, true).rebuildAll,
                  MayChangeTAReports(c.level, c.taRight));
        EXPECT_TRUE(GetTAReportControlStates(c.level, c.taRight, CTAReport::kResultReport, false).resultFilter);
    }

    // The window applies them; what waits for the other grids, the preview and
    // the export stays disabled with its reason.
    for (int level : {ADMIN_LEVEL_ADMINISTRATOR, ADMIN_LEVEL_MANAGER}) {
        SCOPED_TRACE(level);
        LogInAs(level);
        // The frame is rebuilt after the login, so that its windows are set up with the rights of
        // this level.
        holder.reset();
        CTAReport* report = Open();
        ASSERT_NE(report, nullptr);
        const bool mayChange = level == ADMIN_LEVEL_ADMINISTRATOR;
        EXPECT_EQ(report->m_buttonUpload->IsEnabled(), mayChange);
        EXPECT_EQ(report->m_checkRebuild->IsEnabled(), mayChange);
        // Stays disabled for the administrator too, because "Rebuild" is unchecked in a new
        // window.
        EXPECT_FALSE(report->m_checkRebuildAll->IsEnabled());
        EXPECT_TRUE(report->m_buttonUpdate->IsEnabled());
        // The casts give buttons and radio buttons one common pointer type, which the braced list
        // needs for the loop.
        for (wxWindow* pending : {static_cast<wxWindow*>(report->m_buttonView), static_cast<wxWindow*>(report->m_buttonExport),
                                  static_cast<wxWindow*>(report->m_radioKind[CTAReport::kEditHistory]),
                                  static_cast<wxWindow*>(report->m_radioKind[CTAReport::kDailySummary])}) {
            EXPECT_FALSE(pending->IsEnabled());
            EXPECT_TRUE(pending->GetToolTipText().Contains("not built yet")) << pending->GetLabel();
        }
        report->m_nReportKind = CTAReport::kEditHistory;
        // The Edit History button is disabled, so the test sets the kind in the member, writes it
        // to the controls and calls the handler itself. The handler then has to switch off the
        // upload, rebuild and filter controls, whatever the level.
        report->UpdateData(false);
        report->OnBnClickedReportType();
        EXPECT_FALSE(report->m_buttonUpload->IsEnabled());
        EXPECT_FALSE(report->m_checkRebuild->IsEnabled());
        EXPECT_FALSE(report->m_comboResultFilter->IsEnabled());
        Close(report);
    }
}

TEST_F(TAReportWindow, RebuildBoxesAskAndGiveTheUpdateMode)
{
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    // Sets the box before calling its handler, as a real click would. The answer must be queued
    // beforehand because the question appears inside the handler; an answer of 0 means that no
    // question is expected.
    auto click = [&](wxCheckBox* box, bool checked, int answer) {
        box->SetValue(checked);
        if (answer)
            ExpectMessageBox(answer);
        if (box == report->m_checkRebuild)
            report->OnBnClickedRebuild();
        else
            report->OnBnClickedRebuildAll();
    };
    // Checking "Rebuild" asks; No unchecks it.
    click(report->m_checkRebuild, true, wxID_NO);
    EXPECT_EQ(MessageTexts().back(),
              "All modified report data except for detailed editing will be initialized, would you like to proceed?");
    EXPECT_FALSE(report->m_checkRebuild->GetValue());
    EXPECT_FALSE(report->m_checkRebuildAll->IsEnabled());
    // The mode runs from 0 with neither box checked, through 1 with "Rebuild", to 2 with "Rebuild
    // All" as well.
    EXPECT_EQ(report->GetUpdateMode(), 0);
    // Yes keeps it and opens "Rebuild All".
    click(report->m_checkRebuild, true, wxID_YES);
    EXPECT_TRUE(report->m_checkRebuildAll->IsEnabled());
    EXPECT_EQ(report->GetUpdateMode(), 1);
    click(report->m_checkRebuildAll, true, wxID_NO);
    EXPECT_EQ(MessageTexts().back(),
              "All modified report data Including detailed editing will be initialized, would you like to proceed?");
    // Refusing the second question takes back "Rebuild All" only, so the mode stays at 1 instead
    // of falling to 0.
    EXPECT_EQ(report->GetUpdateMode(), 1);
    click(report->m_checkRebuildAll, true, wxID_YES);
    EXPECT_EQ(report->GetUpdateMode(), 2);
    // Unchecking "Rebuild" unchecks and disables "Rebuild All", without asking.
    click(report->m_checkRebuild, false, 0);
    EXPECT_FALSE(report->m_checkRebuildAll->GetValue());
    EXPECT_FALSE(report->m_checkRebuildAll->IsEnabled());
    EXPECT_EQ(report->GetUpdateMode(), 0);
    // Five clicks but four questions: No and Yes for "Rebuild", No and Yes for "Rebuild All". The
    // final unchecking adds none.
    EXPECT_EQ(MessageTexts().size(), 4u);
}

TEST_F(TAReportWindow, DailyGridReadsOneResultPerDayAndUserAndOneValuePerCategory)
{
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    // The expected results are days times users, and the values are results times categories.
    // Sales has two users, so three days give 3 * 2 = 6 results and, with three categories, 6 * 3
    // = 18 values. Works has one user, so two days give 2 results and no values.
    const int32_t monday = Wall(2026, 5, 4);
    struct Case {
        const char* name;
        const char* item; // the tree item chosen
        int32_t from, to;
        int categories;
        int results, values;
    };
    const Case cases[] = {
        {"one day, one user, two categories", "Ann Berg", monday, monday, 2, 1, 2},
        {"an end before the start reads the start day", "Ann Berg", monday + 2 * 86400, monday, 2, 1, 2},
        {"three days of a department of two, three categories", "Sales", monday, monday + 2 * 86400, 3, 6, 18},
        {"no categories", "Works", monday, monday + 86400, 0, 2, 0},
    };
    CMainFrame* frame = Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame's category list is emptied and refilled for each case; otherwise categories of
        // the case before would add to the number of values read.
        frame->m_listTimeCategories.RemoveAll();
        for (int i = 0; i < c.categories; ++i)
            Add(frame->m_listTimeCategories, {Record(static_cast<uint32_t>(i + 1), "C", 0, TREE_TIME_CATEGORY, 0)});
        Choose(report, c.item);
        SetPeriod(report, c.from, c.to);
        // Brings the chosen period from the pickers into the members, as the filling is called
        // directly and not through the update button.
        report->UpdateData(true);
        // Resetting after the selection and the period are set leaves only the calls made by
        // FillDailyReport() in the counts.
        sim::Reset();
        report->FillDailyReport();
        EXPECT_EQ(sim::CallCount("SelectReportResult"), c.results);
        EXPECT_EQ(sim::CallCount("SelectReportTimeCategoryResult"), c.values);
        // Category values do not add records: the Sales case reads 18 values and still has 6
        // records.
        EXPECT_EQ(report->m_wndReport[CTAReport::kGridDaily]->GetRecordCount(), static_cast<size_t>(c.results));
    }

    // The Edit History kind reads the history and nothing else.
    report->m_nReportKind = CTAReport::kEditHistory;
    report->UpdateData(false);
    report->OnBnClickedReportType();
    sim::Reset();
    report->OnBnClickedUpdateReport();
    // The whole call list is compared, so a single additional library call of any other kind fails
    // the test.
    EXPECT_EQ(sim::CallOrder(), std::vector<std::string>{"SelectTALogHistoryInfo"});
}

TEST_F(TAReportWindow, GridIsFilledOnlyAtAHundredPercentAlsoFromTheLibrarysThread)
{
    const int32_t monday = Wall(2026, 5, 4);
    // The row is stored before the window opens, so Ann Berg already has a result for the day that
    // is read below. The grid has to show it as "Absence".
    ostrel::test::eventlog::Exec("INSERT INTO ta_report_result(user_index, day, result) VALUES (10, " +
                                 std::to_string(monday) + ", 6)");
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    Choose(report, "Ann Berg");
    SetPeriod(report, monday, monday);
    report->UpdateData(true);
    CReportGrid& grid = *report->m_wndReport[CTAReport::kGridDaily];

    // Progress short of 100 % leaves the grid as it was.
    report->OnReportProgress(99, 100);
    EXPECT_EQ(grid.GetRecordCount(), 0u);
    // The same update runs twice, with progress reported first on the UI thread and then from a
    // worker. Both have to end with the same single record.
    for (bool fromWorker : {false, true}) {
        SCOPED_TRACE(fromWorker ? "from the library's thread" : "on the UI thread");
        sim::SetReportProgressFromWorker(fromWorker);
        report->FillDailyReport();
        // Empties the grid again, so that the counts below come from the click on Update and not
        // from the filling just done or from the first round.
        grid.RemoveAllRecords();
        report->OnBnClickedUpdateReport();
        // From the library's thread the filling waits for the UI thread.
        EXPECT_EQ(grid.GetRecordCount(), fromWorker ? 0u : 1u);
        // On the UI thread this holds at once. In the worker round it runs the event loop, which
        // the filling handed over by the worker needs before it can happen.
        ASSERT_TRUE(PumpUntil([&] { return grid.GetRecordCount() == 1u; }));
        EXPECT_EQ(Rows(grid, {CTAReport::kColID, CTAReport::kColUserName, CTAReport::kColResult}).back(),
                  "4001|Ann Berg|Absence");
    }
}

TEST_F(TAReportWindow, SelectionDecidesTheUsersComputedAndShown)
{
    SeedDepartment(11, 0, "Eleven"); // a department whose id is Bo's user index
    // Dee belongs to no department, so she shows whether the root really covers everyone and not
    // just the members of the departments.
    SeedUser(13, "4004", "Dee Nord", 0);
    // The number 11 is now both a department and Bo's user index. If the two were mixed up,
    // choosing "Eleven", which has no members, would compute and show Bo.
    const int32_t monday = Wall(2026, 5, 4);
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    SetPeriod(report, monday, monday);
    struct Case {
        const char* item;
        std::vector<int> computed;
        std::vector<std::string> shown;
    };
    // The root sends user 0 and department 0: everyone, without a department too.
    const Case cases[] = {
        {"User", {10, 11, 12, 13}, {"4001|Ann Berg", "4002|Bo Lind", "4003|Cy Holm", "4004|Dee Nord"}},
        {"Eleven", {}, {}},
        // A user whose index is the department's id is another item: it is loaded.
        {"Bo Lind", {11}, {"4002|Bo Lind"}},
        {"Sales", {10, 11}, {"4001|Ann Berg", "4002|Bo Lind"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Clears the results of the case before, so that ComputedUsers() reports this selection
        // alone.
        Exec("DELETE FROM ta_report_result");
        // The root case relies on the selection a new window starts with, so it has to stay first
        // in the table. The order also puts "Bo Lind" directly after "Eleven", the two items with
        // the same number.
        if (std::string(c.item) != "User")
            Choose(report, c.item);
        report->OnBnClickedUpdateReport();
        PumpPending();
        EXPECT_EQ(ComputedUsers(), c.computed);
        EXPECT_EQ(Rows(*report->m_wndReport[CTAReport::kGridDaily], {CTAReport::kColID, CTAReport::kColUserName}),
                  c.shown);
    }
    Close(report);

    // A custom level sees the users of its own user tree only, the root included.
    LogInAs(ADMIN_LEVEL_CUSTOM_FIRST, "custom", {Right(FEATURE_TA, PERMISSION_ALL), Right(FEATURE_USER, 1)});
    holder.reset();
    // His user tree lacks Cy.
    CMainFrame* frame = Frame();
    // Cy is taken out of both the tree and the list behind it. The tree item goes first, because
    // its handle is read from the record, and the loop stops after the removal, since the node can
    // no longer be used to reach the next one.
    for (ObNode* node = frame->m_listUsers.GetHead(); node; node = node->pNext)
        if (const auto* record = static_cast<const TreeItemData*>(node->pItem);
            record && record->nType == TREE_USER && record->nItemID == 12) {
            frame->m_pUserTree->Delete(wxTreeItemId(record->hTreeItem));
            frame->m_listUsers.RemoveNode(node);
            break;
        }
    report = Open();
    ASSERT_NE(report, nullptr);
    SetPeriod(report, monday, monday);
    report->OnBnClickedUpdateReport();
    PumpPending();
    // Nothing was chosen, so the root applies. Cy is missing although his user record is still in
    // the store, while Dee, who has no department, remains.
    EXPECT_EQ(Rows(*report->m_wndReport[CTAReport::kGridDaily], {CTAReport::kColID, CTAReport::kColUserName}),
              (std::vector<std::string>{"4001|Ann Berg", "4002|Bo Lind", "4004|Dee Nord"}));
}

TEST_F(TAReportWindow, GridLayoutsAreKeptUnderPalisarAndComeBack)
{
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    // Changes a width and a visibility, two separate properties of a column, so that a layout
    // restored only in part is noticed.
    report->m_wndReport[CTAReport::kGridDaily]->SetColumnWidth(CTAReport::kColUserName, 217);
    report->m_wndReport[CTAReport::kGridDaily]->SetColumnVisible(CTAReport::kColLastOutTime, false);
    Close(report);
    // Closing has to write an entry for every layout, including those of grids this test did not
    // touch.
    for (const char* entry : CTAReport::kLayoutEntries) {
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(GetProfileBinary("Palisar", entry, bytes)) << entry;
    }
    report = Open();
    ASSERT_NE(report, nullptr);
    const CReportGrid& grid = *report->m_wndReport[CTAReport::kGridDaily];
    EXPECT_EQ(grid.FindColumn(CTAReport::kColUserName)->width, 217);
    EXPECT_FALSE(grid.FindColumn(CTAReport::kColLastOutTime)->visible);
    Close(report);

    // An unreadable value leaves the layout as built.
    ASSERT_TRUE(WriteProfileBinary("Palisar", "ReportRowData", {'x', 'y'}));
    report = Open();
    ASSERT_NE(report, nullptr);
    // The layout last saved had this column hidden. Finding it visible shows that the grid fell
    // back to its built-in layout instead of keeping the saved one.
    EXPECT_TRUE(report->m_wndReport[CTAReport::kGridDaily]->FindColumn(CTAReport::kColLastOutTime)->visible);
}

TEST_F(TAReportWindow, UnreadableKeyNamesOrHolidayRulesLeaveTheWindowWithoutGrids)
{
    const struct {
        const char* operation;
        const char* box;
    } cases[] = {
        {"SelectTADeviceEventName", "Fail to receive data from server"},
        {"SelectHolidayRuleTreeList", "SelectHolidayRuleTreeList() Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // Drops the boxes of the round before, so that the comparison below sees exactly one
        // message.
        ClearModals();
        // The failure and the answer to its box are both set up before Open(), because the names
        // and rules are read while the window is being opened.
        sim::FailNext(c.operation, -502);
        ExpectMessageBox(wxID_OK);
        CTAReport* report = Open();
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.box});
        // The window itself still opens, but all its grids stay hidden and without columns, not
        // just the one whose data was missing.
        for (const CReportGrid* grid : report->m_wndReport) {
            EXPECT_FALSE(grid->IsShown());
            EXPECT_EQ(grid->GetColumnCount(), 0u);
        }
        // Without closing, the next Open() would return this same window, and the second failure
        // would not be met while opening.
        Close(report);
    }
}

TEST_F(TAReportWindow, HeaderMenuSortsArrangesAndBringsHiddenColumnsBack)
{
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    CReportGrid& grid = *report->m_wndReport[CTAReport::kGridDaily];
    // The menu as offered, answered by a command chosen by its label.
    auto choose = [&](const std::string& path, int item) {
        bool found = false;
        // The hook takes the place of the popup menu and returns the id of the chosen command. It
        // stays set on the report and refers to locals of this call, so a new hook must be set
        // before the header handler is called again outside choose().
        report->m_chooseFromMenu = [&](wxMenu& menu, const wxPoint&) {
            EXPECT_FALSE(menu.FindItem(50)->IsEnabled()) << "fewer than ten columns shown: none can go";
            wxMenu* where = &menu;
            std::string rest = path;
            // Walks down the submenus one label at a time. "Arrange By > ID" is cut at position
            // 10: "Arrange By" names the submenu, and skipping the three characters of the
            // separator leaves "ID" as the command.
            for (size_t cut; (cut = rest.find(" > ")) != std::string::npos; rest = rest.substr(cut + 3)) {
                const int sub = where->FindItem(rest.substr(0, cut));
                EXPECT_NE(sub, wxNOT_FOUND) << rest.substr(0, cut);
                if (sub == wxNOT_FOUND)
                    return int(wxID_NONE);
                where = where->FindItem(sub)->GetSubMenu();
            }
            const int id = where->FindItem(rest);
            found = id != wxNOT_FOUND;
            // A missing label counts as a dismissed menu, and the flag checked after the handler
            // returns then fails the test with the path.
            return found ? id : int(wxID_NONE);
        };
        report->OnReportHeaderRClick(CTAReport::kGridDaily, item, wxPoint(10, 10));
        EXPECT_TRUE(found) << path;
    };
    choose("Sort Descending", CTAReport::kColUserName);
    EXPECT_EQ(grid.GetSortItem(), CTAReport::kColUserName);
    EXPECT_FALSE(grid.IsSortAscending());
    choose("Arrange By > ID", CTAReport::kColUserName);
    // The click was on the user name column, yet the sort moves to ID, the column named in the
    // menu. It also starts ascending again after the descending sort before.
    EXPECT_EQ(grid.GetSortItem(), CTAReport::kColID);
    EXPECT_TRUE(grid.IsSortAscending());
    // The command toggles, so the test compares with the state found here and does not depend on
    // the grid's default.
    const bool grouped = grid.IsShowingGroups();
    choose("Arrange By > Show in groups", CTAReport::kColID);
    EXPECT_NE(grid.IsShowingGroups(), grouped);
    choose("Alignment > Align Right", CTAReport::kColResult);
    EXPECT_EQ(grid.FindColumn(CTAReport::kColResult)->alignment, ostrel::ui::kAlignRight);

    // "Columns" is greyed while nothing is hidden; a hidden column comes back
    // in the place of the column clicked.
    report->m_chooseFromMenu = [&](wxMenu& menu, const wxPoint&) {
        // The inner search turns the label into an id and the outer one turns the id into the menu
        // item, whose state can then be read.
        EXPECT_FALSE(menu.FindItem(menu.FindItem("Columns"))->IsEnabled());
        return int(wxID_NONE);
    };
    report->OnReportHeaderRClick(CTAReport::kGridDaily, CTAReport::kColID, wxPoint());
    grid.SetColumnVisible(CTAReport::kColResult, false);
    choose("Columns > Result", CTAReport::kColUserName);
    EXPECT_TRUE(grid.FindColumn(CTAReport::kColResult)->visible);
    // The user name column was third, at index 2. The restored column takes that place and pushes
    // the clicked one to index 3.
    EXPECT_EQ(grid.GetVisibleItemAt(2), CTAReport::kColResult);
    EXPECT_EQ(grid.GetVisibleItemAt(3), CTAReport::kColUserName);
}

// The Upload Log of the window: the chosen reader's log into the server's
// event log, with the T&A keys, and nothing for those who may not upload.
TEST_F(TAReportWindow, UploadLogStoresTheReadersLogWithItsKeys)
{
    SeedDevice(kKavio, MODEL_KAVIO, "Gate");
    ASSERT_EQ(sim::PutReaderUser(kKavio, 4001), 0);
    DeviceListItem device{};
    device.nDeviceID = kKavio;
    device.nModel = MODEL_KAVIO;
    CObLinkedList devices;
    AddRecordCopy(devices, device);
    // The application gets a pointer to a list local to this test, so the pointer has to be
    // cleared before the test ends, after the windows are gone.
    TheApp().m_pDeviceList = &devices;
    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    // Registered before the upload is started, because the picker opens and is answered inside the
    // handler. The steps follow an operator's: initialise, ask for the whole log, check the
    // reader, confirm.
    ExpectModal([](wxDialog* shown) {
        auto* picker = dynamic_cast<CUploadLogTreeDlg*>(shown);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(wxID_CANCEL);
        picker->OnInitDialog();
        picker->m_checkUploadAllLog->SetValue(true);
        picker->OnBnClickedUploadAllLog();
        picker->m_treeDevice->SetCheck(FindItemByText(*picker->m_treeDevice, "Gate"), true);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        picker->OnOK(ok);
        return int(wxID_OK);
    });
    report->OnBnClickedUploadLog();
    // Starts at -1, so a query that did not run can be told from one that found no rows.
    int keyed = -1;
    ostrel::store::WithDb([&](SQLite::Database& db) {
        keyed = db.execAndGet("SELECT COUNT(*) FROM event_log WHERE user_id = 4001 AND ta_key IN (0, 1)").getInt();
        return 0;
    });
    EXPECT_EQ(keyed, 10) << "a check-in and a check-out on each of five working days";
    EXPECT_EQ(report->m_wndReport[CTAReport::kGridDaily]->GetRecordCount(), 0u) << "no grid is refreshed";
    Close(report);

    // A manager's handler refuses too: no picker opens.
    ClearModals();
    LogInAs(ADMIN_LEVEL_MANAGER);
    // A new frame is needed for the manager's rights. His upload button is disabled, so the
    // handler is called directly to show that it checks the right itself.
    holder.reset();
    report = Open();
    ASSERT_NE(report, nullptr);
    report->OnBnClickedUploadLog();
    EXPECT_TRUE(Modals().empty());
    // The windows are destroyed before the device list is taken away from the application.
    holder.reset();
    TheApp().m_pDeviceList = nullptr;
}

// A newcomer's first week: a reader with a few users and traffic on, its log
// uploaded from the report window, the week computed and read. The picture is
// written when OSTREL_SCREENSHOT_DIR names a folder.
TEST_F(TAReportWindow, NewcomersWeekFromAReadersLogToTheDailyReport)
{
    SeedDevice(kKavio, MODEL_KAVIO, "Gate");
    // All three seeded users are put on the reader under their IDs, so each can have log entries
    // that match a user in the store.
    for (uint32_t user : {4001u, 4002u, 4003u})
        ASSERT_EQ(sim::PutReaderUser(kKavio, user), 0);
    DeviceListItem device{};
    device.nDeviceID = kKavio;
    device.nModel = MODEL_KAVIO;
    CObLinkedList devices;
    AddRecordCopy(devices, device);
    TheApp().m_pDeviceList = &devices;
    // Today's traffic: a check-in this morning.
    const int32_t now = UtcToLocalTime(static_cast<int32_t>(time(nullptr)));
    // The seconds are already local, so removing the remainder gives local midnight. With now =
    // 1000000 the remainder is 49600, which leaves 950400, or exactly 11 days.
    const int32_t today = now - now % 86400;
    // The offset is 32700 seconds, five past nine in the morning. It is asserted because the rest
    // of the test builds on this event having been accepted.
    ASSERT_GT(sim::ReportEventAt(kKavio, 55, 4001, today + 9 * 3600 + 5 * 60, 0, 0), 0);

    CTAReport* report = Open();
    ASSERT_NE(report, nullptr);
    ExpectModal([](wxDialog* shown) {
        auto* picker = dynamic_cast<CUploadLogTreeDlg*>(shown);
        if (!picker)
            return int(wxID_CANCEL);
        picker->OnInitDialog();
        picker->m_checkUploadAllLog->SetValue(true);
        picker->OnBnClickedUploadAllLog();
        picker->m_treeDevice->SetCheck(FindItemByText(*picker->m_treeDevice, "Gate"), true);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        picker->OnOK(ok);
        return int(wxID_OK);
    });
    report->OnBnClickedUploadLog();
    // Both ends count, so going back six days covers seven. No tree item is chosen, so all three
    // users are included.
    SetPeriod(report, today - 6 * 86400, today);
    report->OnBnClickedUpdateReport();
    PumpPending();
    CReportGrid& grid = *report->m_wndReport[CTAReport::kGridDaily];
    // Each user has a record for each day, working or not: 3 * 7 = 21.
    EXPECT_EQ(grid.GetRecordCount(), 3u * 7u);
    // Every working day of the three users was computed from the reader's log.
    for (size_t record = 0; record < report->m_dailyRows.size(); ++record) {
        const ReportResult* r = report->m_dailyRows[record].pResult;
        ASSERT_NE(r, nullptr);
        // A day without a daily schedule has no times to check; it only has to be marked as
        // non-working.
        if (r->nDailyScheduleIdn == 0) {
            EXPECT_EQ(r->nResult, TA_RESULT_NON_WORKING_DAY);
            continue;
        }
        // Today is left out because the day may still be incomplete: the test itself reported a
        // check-in for it but no check-out.
        if (r->nDay == today)
            continue;
        EXPECT_STREQ(r->szFirstInEvent, "Check-In");
        EXPECT_STREQ(r->szLastOutEvent, "Check-Out");
        EXPECT_GE(r->nWorkTime, 430);
        // A range is accepted because the times in the reader's log may make a day late or early.
        // The comparison depends on the order of the result constants, so a constant added between
        // these two would be accepted too.
        EXPECT_TRUE(r->nResult >= TA_RESULT_NORMAL && r->nResult <= TA_RESULT_LATE_IN_EARLY_OUT) << r->nResult;
    }
    if (!ScreenshotFolder().empty()) {
        // The window is taken out of the maximized state before it is sized, so that the pictures
        // get the same dimensions in each run.
        report->Maximize(false);
        report->SetSize(report->FromDIP(wxSize(1180, 700)));
        report->Raise();
        SaveScreenshot(report, "ta_report_daily.png");
        report->m_nReportKind = CTAReport::kIndividualReport;
        // Switches the kind the same way as the control test: member first, then the controls,
        // then the handler that arranges the window for it.
        report->UpdateData(false);
        report->OnBnClickedReportType();
        SaveScreenshot(report, "ta_report_individual.png");
    }
    holder.reset();
    TheApp().m_pDeviceList = nullptr;
}

} // namespace
