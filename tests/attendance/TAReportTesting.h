/*
 * Builds the world a T&A report window test runs in and gives the tests short ways to drive and
 * read the window. SetUp seeds the store, logs in and registers the attendance windows. Open
 * creates the main frame on first use and clicks the pane entry. SetPeriod and Choose then work
 * the window's own pickers and user tree, and Close waits until the window is gone. Results are
 * read either from the grid, through Rows, or straight from the store, through ComputedUsers.
 */
#pragma once

// The T&A report window's test fixture: the main frame over the real libraries
// and a fresh store with two departments and three users, an administrator
// logged in, and the window opened as the operator opens it.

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

constexpr uint32_t kKavio = 0x30000000u + 501;

// The record rows of a grid (group rows left out), each as its texts in the
// given columns joined by "|".
std::vector<std::string> Rows(const CReportGrid& grid, std::initializer_list<int> items)
{
    std::vector<std::string> rows;
    for (long row = 0; row < grid.GetRowCount(); ++row) {
        if (grid.IsGroupRow(row))
            continue;
        // The bar goes in only once the text is non-empty, so empty leading cells leave no bar:
        // cells "", "A", "B" give "A|B", while "A", "", "B" give "A||B".
        std::string text;
        for (int item : items)
            text += (text.empty() ? "" : "|") + grid.GetRowText(row, item).utf8_string();
        rows.push_back(text);
    }
    return rows;
}

class TAReportWindow : public UiTest {
protected:
    ScopedConsoleFolders folders;
    std::unique_ptr<FrameHolder<>> holder;

    void SetUp() override
    {
        UiTest::SetUp();
        sim::Reset();
        SeedDepartment(1, 0, "Sales");
        SeedDepartment(3, 0, "Works");
        SeedUser(10, "4001", "Ann Berg", 1);
        SeedUser(11, "4002", "Bo Lind", 1);
        SeedUser(12, "4003", "Cy Holm", 3);
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        RegisterAttendanceWindows();
    }
    void TearDown() override
    {
        // The frame goes first, while the login and the simulated libraries it was built over
        // still stand.
        holder.reset();
        ostrel::shell::RegisterCommandDialog(TASK_TA_REPORT, nullptr);
        LogInAs(-1);
        sim::Reset();
        UiTest::TearDown();
    }
    CMainFrame* Frame()
    {
        // The frame is built on first use, so a test can seed more records or change the
        // simulation before the frame loads.
        if (!holder) {
            holder = std::make_unique<FrameHolder<>>(nullptr);
            EXPECT_TRUE(holder->loaded);
        }
        return holder->frame;
    }
    // The T&A pane's report entry, as the operator clicks it.
    CTAReport* Open()
    {
        CMainFrame* frame = Frame();
        EXPECT_NE(frame->m_pPaneTA, nullptr);
        if (!frame->m_pPaneTA)
            return nullptr;
        frame->m_pPaneTA->GetTaskPanel()->ClickItem(TASK_TA_REPORT);
        PumpPending();
        // Current() is null if the click opened nothing, and the caller then gets that null back.
        if (CTAReport* report = CTAReport::Current())
            report->m_nUploadPauseMs = 0;
        return CTAReport::Current();
    }
    void Close(CTAReport* report)
    {
        report->OnBnClickedClose();
        // The wait pumps events until the window has gone, so the report pointer must not be used
        // after this.
        ASSERT_TRUE(PumpUntil([] { return CTAReport::Current() == nullptr; }));
    }
    static void SetPeriod(CTAReport* report, int32_t from, int32_t to)
    {
        wxDateTime day;
        // The seconds passed in are wall-clock time, while the conversion takes UTC, hence the
        // step through LocalToUtcTime.
        TimeToDateTime(LocalToUtcTime(from), day);
        report->m_pickerFrom->SetValue(day);
        TimeToDateTime(LocalToUtcTime(to), day);
        report->m_pickerTo->SetValue(day);
    }
    static void Choose(CTAReport* report, const wxString& text)
    {
        const wxTreeItemId item = FindItemByText(*report->m_treeUser, text);
        ASSERT_TRUE(item.IsOk()) << text;
        report->m_treeUser->SelectItem(item);
        PumpPending();
    }
    static std::vector<int> ComputedUsers()
    {
        // Users come back once each and in ascending order, so a test can compare them with a
        // plain list.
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

} // namespace
