// The monitoring view and its event log list in the main frame, over the
// real libraries and a fresh store: the tabs by rights, the query's filter
// from the Monitoring tree, the filter after the query, deleting, uploading
// the readers' logs, exporting, and the doors the realtime page watches.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/core/EventNames.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/VigilOps.h"
#include "monitoring/EventPhotoPath.h"
#include "monitoring/Monitoring.h"
#include "monitoring/MonitoringEvent.h"
#include "monitoring/MonitoringLog.h"
#include "monitoring/MonitoringRealTime.h"
#include "attendance/UploadLogTreeDlg.h"
#include "platform/managers/sim/Sim.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutBar.h"
#include "shell/ShortcutPanes.h"
#include "shell/StatusPopups.h"
#include "tests/monitoring/EventLogTesting.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTesting.h"
#include "users/ExportWizard.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// Drives the monitoring view in a main frame over a seeded store and simulated readers. SetUp
// seeds the devices and logs in, Open builds the frame and its tree, Choose and SetPeriod set the
// query, and the log page then reads, deletes, uploads or exports. Results are checked in the
// list, in the store and in the simulator's call counts. Answers to dialogs are queued before the
// action that opens them. The application object and the simulator outlive a test, so TearDown
// resets them.
constexpr uint32_t kKavio = 0x30000000u + 501;
// The readers' IDs share high bits that the list does not show: 0x30000000 + 502 appears there as
// "502".
constexpr uint32_t kOrvex = 0x30000000u + 502;
constexpr uint32_t kTarvo = 0x30000000u + 503;
// Not among the devices of SetUp; the picker test adds it to show that this model is not offered.
constexpr uint32_t kRfReader = 0x30000000u + 504;

// Local wall-clock seconds of a day of 2026 at noon.
int32_t Noon(int month, int day)
{
    // Noon makes the bounds of the day easy to derive: minus 12 * 3600 seconds is 00:00:00, and
    // plus 12 * 3600 - 1 is 23:59:59.
    LocalDateTime at;
    at.nYear = 2026;
    at.nMonth = month;
    at.nDay = day;
    at.nHour = 12;
    return UtcToLocalTime(DateTimeToTime(at));
}

using ostrel::test::eventlog::Entry;
using ostrel::test::eventlog::Exec;

// The bytes of the current event photo file; empty when there is none.
std::string EventPhotoBytes()
{
    std::ifstream in(ostrel::monitoring::GetEventPhotoPath(), std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

int StoredCount()
{
    // Starts at -1, so a query that fails cannot pass for an empty store.
    int count = -1;
    ostrel::store::WithDb([&](SQLite::Database& db) {
        count = db.execAndGet("SELECT COUNT(*) FROM event_log").getInt();
        return 0;
    });
    return count;
}

// A realtime page stand-in, for the view's tab wiring.
class FakeRealtimePage : public ostrel::monitoring::CMonitoringTab {
public:
    FakeRealtimePage(wxWindow* parent, const ostrel::monitoring::MonitoredDoorList& doors)
        : CMonitoringTab(parent, wxID_ANY), m_doors(doors)
    {
    }
    void RefreshPage() override { ++refreshes; }
    void StartMonitoring() override { ++starts; }
    // Kept as a reference, so the test can compare addresses and prove that the page watches the
    // view's own list and not a copy.
    const ostrel::monitoring::MonitoredDoorList& m_doors;
    int refreshes = 0;
    int starts = 0;
};

// Holds what the tests share: the seeded devices, the frame and helpers that act as the operator.
// The helpers reach the view through the frame, so Open has to run before Choose, SetPeriod,
// Column or Log.
class MonitoringView : public UiTest {
protected:
    ScopedConsoleFolders folders;
    std::unique_ptr<FrameHolder<>> holder;
    // The application's device list points at this object during the test. TearDown clears that
    // pointer before the member is destroyed.
    CObLinkedList devices;
    TempDir files;

    void SetUp() override
    {
        UiTest::SetUp();
        sim::Reset();
        SeedDepartment(1, 0, "Sales");
        SeedUser(10, "4001", "Ann Berg", 1);
        UseDevice(kKavio, MODEL_KAVIO, "Gate");
        UseDevice(kOrvex, MODEL_ORVEX, "Dock");
        UseDevice(kTarvo, MODEL_TARVO, "Lab");
        // The login comes before a view is built, because the view decides on its tabs in its
        // constructor from the rights of that moment.
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        RegisterMonitoringViews();
    }
    void TearDown() override
    {
        // The frame goes first, while the device list and the registered views still exist.
        holder.reset();
        TheApp().m_pDeviceList = nullptr;
        ostrel::shell::ClearFrameViews();
        // A test may have registered a maker that captures its own local variables. Removing it
        // keeps a later view from calling it.
        ostrel::monitoring::RegisterRealtimePage(nullptr);
        LogInAs(-1);
        sim::Reset();
        UiTest::TearDown();
    }
    void UseDevice(uint32_t id, uint32_t model, const std::string& name)
    {
        // A device has to be known twice: in the store and in the application's list in memory.
        // The list gets a copy of the record, since `device` ends with this call.
        SeedDevice(id, model, name);
        DeviceListItem device{};
        device.nDeviceID = id;
        device.nModel = model;
        CopyRecordText(device.szName, name);
        AddRecordCopy(devices, device);
        TheApp().m_pDeviceList = &devices;
    }
    // The frame in the Monitoring mode, its tree holding door group "Hall"
    // with door "Front" (Kavio and Orvex), door "Side" at the top (Tarvo),
    // and zone "Ground" with the Kavio.
    CMainFrame* Open()
    {
        // The doors are seeded before the frame is built, so the tree can load them. "Front" has
        // two readers and lies in group 1, "Side" has one and lies at the top.
        SeedDoors({{1, 0, "Hall"}}, {{7, 1, "Front", kKavio, kOrvex}, {8, 0, "Side", kTarvo}});
        holder = std::make_unique<FrameHolder<>>(nullptr);
        EXPECT_TRUE(holder->loaded);
        CMainFrame* frame = holder->frame;
        frame->GetShortcutBar()->ClickItem(kItemMonitoring);
        PumpPending();
        // The store's zones do not reach the Monitoring tree yet: the zone
        // and its reader are put into the tree as the Doors mode would.
        CPSMainTreeCtrl* tree = frame->m_pMonitoringTree;
        zoneRecords[0] = Record(3, "Ground", 0, TREE_ZONE, 1);
        zoneRecords[1] = Record(kKavio, "Gate", 3, TREE_READER, 2);
        const wxTreeItemId zone = tree->AppendItem(tree->GetRootItem(), "Ground", 3, 3);
        tree->SetItemRecord(zone, &zoneRecords[0]);
        tree->SetItemRecord(tree->AppendItem(zone, "Gate", 3, 3), &zoneRecords[1]);
        tree->ExpandAll();
        return frame;
    }
    // Members and not locals of Open, because the tree items are given the addresses of these
    // records and are used long after Open has returned.
    TreeItemData zoneRecords[2] = {};
    CMainFrame* Frame() const { return holder->frame; }
    // The cast gives null when the frame has no monitoring page. Log() uses the result unchecked,
    // so both need a frame made by Open.
    CMonitoring* View() const { return dynamic_cast<CMonitoring*>(Frame()->GetView(ostrel::shell::kPageMonitoring)); }
    CMonitoringLog* Log() const { return View()->GetLogPage(); }
    // Chooses a Monitoring tree item by its text, as the operator's click does.
    void Choose(const wxString& text)
    {
        CPSMainTreeCtrl* tree = Frame()->m_pMonitoringTree;
        const wxTreeItemId item = FindItemByText(*tree, text);
        ASSERT_TRUE(item.IsOk()) << text;
        tree->SelectItem(item);
        PumpPending();
        // ShowSelection takes no argument, so the frame's selected item is set before it is
        // called.
        Frame()->m_hSelectedItem = item;
        Frame()->ShowSelection();
    }
    void SetPeriod(int32_t from, int32_t to)
    {
        wxDateTime day;
        // The times come in as local wall-clock seconds and are turned back to UTC for
        // TimeToDateTime. The time of day does not matter, since the filter widens both dates to
        // whole days.
        TimeToDateTime(LocalToUtcTime(from), day);
        Log()->m_dateFrom->SetValue(day);
        TimeToDateTime(LocalToUtcTime(to), day);
        Log()->m_dateTo->SetValue(day);
    }
    void Store(std::initializer_list<LogDataInfo> entries)
    {
        CObLinkedList batch;
        for (const LogDataInfo& entry : entries)
            AddRecordCopy(batch, entry);
        // The insert returns the number of entries stored, so a partly stored batch stops the test
        // here and not in a later comparison.
        ASSERT_EQ(OSTREL_CALL(Vigil, InsertLogDataInfo, &batch), static_cast<int>(entries.size()));
    }
    // Alarm settings that give each event code its priority and nothing else.
    void StorePriorities(std::initializer_list<std::pair<int, int>> priorities)
    {
        // Goes to the store only. A log page that has already read the settings keeps its own
        // until it reads them again.
        CObLinkedList settings;
        for (auto [code, priority] : priorities) {
            EventInfo setting{};
            setting.nEventCode = code;
            setting.nPriority = priority;
            AddRecordCopy(settings, setting);
        }
        ASSERT_EQ(OSTREL_CALL(Vigil, UpdateEventInfo, &settings), static_cast<int>(priorities.size()));
    }
    // Reads the texts as the list draws them, from the top row down, so comparing a column checks
    // the rows' order as well.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (long row = 0; row < Log()->m_listLog->GetItemCount(); ++row)
            texts.push_back(Log()->GetRowText(row, column).utf8_string());
        return texts;
    }
    // The picker's answer: a mode box, the devices checked by their names.
    void AnswerPicker(void (CUploadLogTreeDlg::*mode)(), wxCheckBox* CUploadLogTreeDlg::*box,
                      std::vector<wxString> names)
    {
        // Only queues the answer; it runs when the upload opens the picker. By then this function
        // has returned, so the arguments are captured by value.
        ExpectModal([=](wxDialog* shown) {
            auto* picker = dynamic_cast<CUploadLogTreeDlg*>(shown);
            EXPECT_NE(picker, nullptr);
            // A wrong dialog is cancelled and not used. ASSERT cannot stand here, because it
            // returns without a value and the handler must return an int.
            if (!picker)
                return int(wxID_CANCEL);
            // The picker is not shown on screen, so the handlers are called by hand. SetValue on a
            // check box sends no event either, hence the call of the mode's handler after it.
            picker->OnInitDialog();
            (picker->*box)->SetValue(true);
            (picker->*mode)();
            for (const wxString& name : names) {
                const wxTreeItemId item = FindItemByText(*picker->m_treeDevice, name);
                EXPECT_TRUE(item.IsOk()) << name;
                if (item.IsOk())
                    picker->m_treeDevice->SetCheck(item, true);
            }
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            picker->OnOK(ok);
            return int(wxID_OK);
        });
    }
};

// A view without a tab control gives an empty list, which is how the cases below describe an
// administrator who sees no page.
std::vector<std::string> TabCaptions(const CMonitoring& view)
{
    std::vector<std::string> captions;
    if (view.m_tabControl)
        for (size_t i = 0; i < view.m_tabControl->GetPageCount(); ++i)
            captions.push_back(view.m_tabControl->GetPageText(i).utf8_string());
    return captions;
}

} // namespace

TEST_F(MonitoringView, TheTabsFollowTheAdministratorsMonitoringRight)
{
    struct Case {
        const char* who;
        int level;
        std::vector<PrivilegeInfo> rights;
        std::vector<std::string> tabs;
    };
    // The fixed levels need no entry of their own. A custom level needs a Monitoring entry with at
    // least Read; an entry with right 0 counts the same as none.
    const std::vector<Case> cases = {
        {"administrator", ADMIN_LEVEL_ADMINISTRATOR, {}, {"Log List"}},
        {"manager", ADMIN_LEVEL_MANAGER, {}, {"Log List"}},
        {"user level", ADMIN_LEVEL_USER, {}, {}},
        {"custom without a Monitoring entry", ADMIN_LEVEL_CUSTOM_FIRST, {}, {}},
        {"custom with right 0", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_MONITORING, 0)}, {}},
        {"custom with Read", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_MONITORING, PERMISSION_READ)},
         {"Log List"}},
    };
    wxFrame parent(nullptr, wxID_ANY, "parent");
    for (const Case& c : cases) {
        CObLinkedList rights;
        for (const PrivilegeInfo& right : c.rights)
            AddRecordCopy(rights, right);
        // The rights are filled in before the constructor runs. A new view is built for each case,
        // since the captions are read from a view made under those rights.
        FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), c.level, "admin", &rights);
        auto* view = new CMonitoring(&parent);
        EXPECT_EQ(TabCaptions(*view), c.tabs) << c.who;
        view->Destroy();
    }

    // With the realtime page registered it is the first tab, started once and
    // given the view's monitored doors.
    LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
    FakeRealtimePage* made = nullptr;
    // The maker keeps `made` by reference so that the test can look into the page the view
    // creates. It must not be called after this test, and TearDown unregisters it.
    ostrel::monitoring::RegisterRealtimePage(
        [&made](wxWindow* owner, const ostrel::monitoring::MonitoredDoorList& doors) {
            made = new FakeRealtimePage(owner, doors);
            return made;
        });
    auto* view = new CMonitoring(&parent);
    EXPECT_EQ(TabCaptions(*view), (std::vector<std::string>{"Realtime Monitoring", "Log List"}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->starts, 1);
    // Equal addresses mean that later changes to the view's doors reach the page without another
    // call.
    EXPECT_EQ(&made->m_doors, &view->m_arrMonitoredDoors);
    // Switching tabs refreshes the page that becomes current.
    view->SelectPage(CMonitoring::kPageLog);
    PumpPending();
    EXPECT_EQ(view->m_nCurrentPage, CMonitoring::kPageLog);
    view->SelectPage(CMonitoring::kPageRealtime);
    PumpPending();
    EXPECT_EQ(view->m_nCurrentPage, CMonitoring::kPageRealtime);
    // The log page became current first, then the realtime page. Only the second switch concerns
    // this page, and building the view did not refresh it.
    EXPECT_EQ(made->refreshes, 1);
    view->Destroy();
}

TEST_F(MonitoringView, TheQueryFilterComesFromTheTreeItemOrThePickedDevice)
{
    Open();
    struct Case {
        const char* item;
        uint32_t device;
        int32_t door, group, zone;
    };
    // "Device" is the root and sets no limit. Each other item fills one field alone: the group 1,
    // the door 7, the zone 3 or the reader's ID. The zone is not part of the query record but is
    // kept in the page.
    const Case cases[] = {
        {"Device", 0, 0, 0, 0},    {"Hall", 0, 0, 1, 0}, {"Front", 0, 7, 0, 0},
        {"Ground", 0, 0, 0, 3},    {"Gate", kKavio, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Choose(c.item);
        // Has to come before the check of m_nZoneID, because building the filter also sets the
        // page's zone.
        const LogFilterInfo filter = Log()->MakeLogFilter();
        EXPECT_EQ(filter.nDeviceID, c.device) << c.item;
        EXPECT_EQ(filter.nDoorID, c.door) << c.item;
        EXPECT_EQ(filter.nDoorGroupID, c.group) << c.item;
        EXPECT_EQ(Log()->m_nZoneID, c.zone) << c.item;
    }
    // The picked device wins over the tree; the period covers whole days; an
    // event of the list goes into the record, a priority does not; a picked
    // user gives the number of its ID text.
    Log()->m_checkDevice->SetValue(true);
    // The tree still stands on "Gate" from the last case, so getting the Tarvo here shows which of
    // the two wins.
    Log()->m_nPickedDeviceID = kTarvo;
    Log()->m_checkEvent->SetValue(true);
    Log()->m_comboEvent->SetStringSelection("Identify Success");
    Log()->m_checkUser->SetValue(true);
    Log()->m_nPickedKind = CMonitoringLog::kPickedUser;
    // 10 is the user's record number and not the ID. The filter must hold 4001, the number of that
    // user's ID text.
    Log()->m_nPickedID = 10;
    SetPeriod(Noon(3, 1), Noon(3, 2));
    LogFilterInfo filter = Log()->MakeLogFilter();
    EXPECT_EQ(filter.nDeviceID, kTarvo);
    EXPECT_EQ(filter.nDoorID, 0);
    EXPECT_EQ(Log()->m_nZoneID, 0);
    // Both dates were given at noon: the start moves back to 00:00:00 of March 1 and the end
    // forward to 23:59:59 of March 2.
    EXPECT_EQ(filter.nFrom, Noon(3, 1) - 12 * 3600);
    EXPECT_EQ(filter.nTo, Noon(3, 2) + 12 * 3600 - 1);
    EXPECT_EQ(filter.nEventCode, 55);
    EXPECT_EQ(filter.nUserID, 4001u);
    EXPECT_EQ(filter.nDepartmentID, 0);
    Log()->m_comboEvent->SetSelection(2);
    Log()->m_nPickedKind = CMonitoringLog::kPickedDepartment;
    // The same field now holds a department's number, so the kind decides where it goes: the
    // department becomes 1 and the user falls back to 0.
    Log()->m_nPickedID = 1;
    filter = Log()->MakeLogFilter();
    EXPECT_EQ(filter.nEventCode, 0) << "a priority is applied after the query";
    EXPECT_EQ(filter.nUserID, 0u);
    EXPECT_EQ(filter.nDepartmentID, 1);
}

TEST_F(MonitoringView, TheListKeepsOnlyWhatTheFiltersAfterTheQueryAccept)
{
    Open();
    StorePriorities({{55, 2}, {56, 1}});
    const int32_t t = Noon(3, 1);
    // The list is current from the start: Get Log reads the alarm settings
    // the priority needs.
    Store({Entry(kKavio, t, 55, 4001, 1), Entry(kOrvex, t + 60, 213, 77), Entry(kTarvo, t + 120, 3)});
    Choose("Device");
    SetPeriod(t, t);
    Log()->m_checkEvent->SetValue(true);
    // Selection 2 is "Priority 2". Of the stored codes only 55 has that priority, so one row is
    // left.
    Log()->m_comboEvent->SetSelection(2);
    Log()->OnGetLog();
    EXPECT_EQ(Column(4), (std::vector<std::string>{"Identify Success"}));
    struct Case {
        const char* what;
        LogDataInfo entry;
        bool priority2, userFilter, zoneGround;
    };
    // The three flags say whether the entry passes each filter on its own. The user filter drops
    // an entry without a user only when it is a system event: 213 with user 0 goes, while 56 with
    // user 0 stays.
    const Case cases[] = {
        {"an alarm of priority 2", Entry(kKavio, t, 55, 4001), true, true, true},
        {"an alarm of priority 1", Entry(kKavio, t, 56), false, true, true},
        {"an event without a setting", Entry(kKavio, t, 39, 4001), false, true, true},
        {"a system event without a user", Entry(kKavio, t, 213), false, false, true},
        {"a system event with a user", Entry(kKavio, t, 210, 4001), false, true, true},
        {"a reader outside the zone", Entry(kOrvex, t, 55, 4001), true, true, false},
    };
    auto shown = [&](const LogDataInfo& entry, bool priority, bool user, bool zone) {
        Log()->m_checkEvent->SetValue(priority);
        Log()->m_comboEvent->SetSelection(2);
        Log()->m_checkUser->SetValue(user);
        Choose(zone ? "Ground" : "Device");
        // Called for its effect on the page: IsLogEntryShown relies on the zone that it sets.
        // Without it the zone of the previous call would still apply.
        Log()->MakeLogFilter();
        return Log()->IsLogEntryShown(entry);
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(shown(c.entry, false, false, false)) << c.what;
        EXPECT_EQ(shown(c.entry, true, false, false), c.priority2) << c.what;
        EXPECT_EQ(shown(c.entry, false, true, false), c.userFilter) << c.what;
        EXPECT_EQ(shown(c.entry, false, false, true), c.zoneGround) << c.what;
    }
    // Neither an entry without a time nor one without a code is ever shown.
    EXPECT_FALSE(shown(Entry(kKavio, -5, 55), false, false, false));
    EXPECT_FALSE(shown(Entry(kKavio, t, 0), false, false, false));

    // Through Get Log: unknown codes go too, and the rows draw the entries.
    Choose("Device");
    Log()->m_checkEvent->SetValue(false);
    Log()->m_checkUser->SetValue(false);
    Log()->OnGetLog();
    // Three entries were stored and two are listed. The Tarvo's has code 3, which the event table
    // does not know, and is left out.
    EXPECT_EQ(Column(3), (std::vector<std::string>{"Gate", "Dock"}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"Identify Success", GetEventName(213)}));
    EXPECT_EQ(Column(5), (std::vector<std::string>{"4001", "0"})) << "an event without a user shows 0";
    EXPECT_EQ(Column(2), (std::vector<std::string>{"501", "502"}));
    // Only the first entry was stored with image flag 1, so only its row carries the icon.
    EXPECT_EQ(Log()->GetRowIcon(0, 0), CMonitoringLog::kImageIcon);
    EXPECT_EQ(Log()->GetRowIcon(1, 0), -1);
    // A user-level administrator's Get Log does nothing.
    Log()->OnClear();
    LogInAs(ADMIN_LEVEL_USER);
    Log()->OnGetLog();
    EXPECT_EQ(Log()->m_listLog->GetItemCount(), 0);
}

TEST_F(MonitoringView, DeletingAsksThenQueriesAgainAndStopsAtAFailure)
{
    Open();
    const int32_t t = Noon(3, 1);
    Store({Entry(kKavio, t, 55, 4001), Entry(kKavio, t + 1, 56), Entry(kKavio, t + 2, 39, 4001)});
    Choose("Device");
    SetPeriod(t, t);
    Log()->OnGetLog();
    ASSERT_EQ(Log()->m_listLog->GetItemCount(), 3);

    // Nothing selected.
    ExpectMessageBox(wxID_OK);
    Log()->DeleteSelectedLogs();
    EXPECT_EQ(MessageTexts().back(), "No selected data");

    // No: nothing deleted, but the list is read again (an entry stored meanwhile shows).
    Store({Entry(kKavio, t + 3, 47, 4001)});
    Log()->m_listLog->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Even after No the page queries again, so the fourth entry, stored behind its back, appears.
    ExpectMessageBox(wxID_NO);
    Log()->DeleteSelectedLogs();
    EXPECT_EQ(MessageTexts().back(), "Do you want to delete selected log data from list?");
    EXPECT_EQ(Log()->m_listLog->GetItemCount(), 4);

    // A failure ends the deletion: the rows after it stay.
    sim::FailNext("DeleteLogDataInfo", -502, 1);
    for (long row : {1, 2})
        Log()->m_listLog->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The answers are used in the order they are queued: first Yes to the question, then OK to the
    // failure message.
    ExpectMessageBox(wxID_YES);
    ExpectMessageBox(wxID_OK);
    Log()->DeleteSelectedLogs();
    EXPECT_EQ(MessageTexts().back(), "Fail to delete data to server");
    EXPECT_EQ(sim::CallCount("DeleteLogDataInfo"), 1);
    EXPECT_EQ(StoredCount(), 4);

    // Yes: the selected rows go and the rest show.
    Log()->OnGetLog();
    // The rows run 55, 56, 39, 47 by time. Deleting rows 1 and 3 takes 56 and 47 and leaves 55 and
    // 39, the two names checked below.
    for (long row : {1, 3})
        Log()->m_listLog->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ExpectMessageBox(wxID_YES);
    Log()->DeleteSelectedLogs();
    EXPECT_EQ(Column(4), (std::vector<std::string>{"Identify Success", "Verify Success"}));
    EXPECT_EQ(StoredCount(), 2);
}

TEST_F(MonitoringView, OnlyTheRightLevelsDeleteOrUploadLogsByAnyRoad)
{
    Open();
    const int32_t t = Noon(3, 1);
    Store({Entry(kKavio, t, 55, 4001)});
    Choose("Device");
    SetPeriod(t, t);
    Log()->OnGetLog();
    ASSERT_EQ(Log()->m_listLog->GetItemCount(), 1);
    auto right = [](int permission) {
        PrivilegeInfo entry{};
        entry.nFeature = FEATURE_MONITORING;
        entry.nPermission = permission;
        return entry;
    };
    struct Case {
        int level;
        std::vector<PrivilegeInfo> rights;
        bool mayUpload, mayDelete;
    };
    // Level 7 is a custom level, whose right decides: Read allows neither action, Modify allows
    // the upload, and deleting needs All. Without an entry it can do nothing.
    const Case cases[] = {
        {ADMIN_LEVEL_ADMINISTRATOR, {}, true, true},
        {ADMIN_LEVEL_OPERATOR, {}, true, true},
        {ADMIN_LEVEL_MANAGER, {}, false, false}, // a Manager can neither delete nor upload
        {ADMIN_LEVEL_USER, {}, false, false},
        {7, {}, false, false},
        {7, {right(PERMISSION_READ)}, false, false},
        {7, {right(PERMISSION_MODIFY)}, true, false},
        {7, {right(PERMISSION_ALL)}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", right " +
                     std::to_string(c.rights.empty() ? -1 : c.rights[0].nPermission));
        // The frame is already open, so this also shows that the right is checked when the action
        // runs and not when the page is built.
        LogInAs(c.level, "someone", c.rights);
        // The page itself refuses, whoever calls it (the task pane's links
        // follow the same rule: tests/shell).
        ClearModals();
        // A row is selected so that a permitted deletion gets as far as its question and does not
        // stop at "No selected data".
        Log()->m_listLog->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // A permitted deletion is answered with No, so the single entry survives for the cases
        // that follow.
        ExpectMessageBox(c.mayDelete ? wxID_NO : wxID_OK);
        Frame()->m_pPaneMonitoring->OnTaskPanelNotify(1, TASK_DELETE_LOG);
        EXPECT_EQ(MessageTexts().back(), c.mayDelete ? "Do you want to delete selected log data from list?"
                                                     : "You have no right to delete logs.");
        ClearModals();
        if (c.mayUpload)
            ExpectModal([](wxDialog* shown) {
                EXPECT_NE(dynamic_cast<CUploadLogTreeDlg*>(shown), nullptr);
                return int(wxID_CANCEL);
            });
        else
            ExpectMessageBox(wxID_OK);
        Log()->UploadLogsFromDevices();
        // The modals were cleared just before, so exactly one means either the picker or the
        // refusal, and nothing after it.
        ASSERT_EQ(Modals().size(), 1u);
        if (!c.mayUpload)
            EXPECT_EQ(Modals().back().message, "You have no right to upload logs.");
        EXPECT_EQ(StoredCount(), 1);
        Log()->OnGetLog();
    }
    // Counts over all cases: the permitted ones were answered No or cancelled, the others refused,
    // so neither the store's deletion nor a reader was reached.
    EXPECT_EQ(sim::CallCount("DeleteLogDataInfo"), 0);
    EXPECT_EQ(sim::CallCount("GetLogDataFromDevice") + sim::CallCount("GetLogDataFromDeviceEx"), 0);
}

TEST_F(MonitoringView, UploadStoresTheReadersLogsInBatchesWithTheirPhotos)
{
    Open();
    Log()->m_nUploadPauseMs = 0;
    const int32_t t = Noon(3, 1);
    // The readers' logs are emptied first, because the exact counts below allow no other events.
    ASSERT_EQ(sim::ClearReaderEvents(kKavio), 0);
    ASSERT_EQ(sim::ClearReaderEvents(kTarvo), 0);
    // 250 events on the Kavio, the second with a photo, the last one without a
    // code (never stored); 2 on the Tarvo.
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(sim::AddReaderEvent(kKavio, {t + i, static_cast<uint16_t>(i == 249 ? 0 : 55), 4001,
                                               i == 1 ? 1 : 0, i == 1 ? "PHOTO" : ""}),
                  0);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(sim::AddReaderEvent(kTarvo, {t + i, 56, 0, 0, {}}), 0);

    // "Get Recent Log" with nothing stored asks each reader from 0.
    AnswerPicker(&CUploadLogTreeDlg::OnBnClickedGetRecentLog, &CUploadLogTreeDlg::m_checkGetRecentLog,
                 {"Gate", "Lab"});
    // Starts from the task pane, which also has to bring the log tab, index 1, to the front.
    Frame()->m_pPaneMonitoring->OnTaskPanelNotify(1, TASK_UPLOAD_LOG);
    EXPECT_EQ(Frame()->m_nTabIndex, 1);
    EXPECT_EQ(sim::CallCount("GetLogDataFromDevice"), 1);
    EXPECT_EQ(sim::CallCount("GetLogDataFromDeviceEx"), 1) << "the Tarvo reads with the other form";
    EXPECT_EQ(sim::CallCount("InsertLogDataInfo"), 4) << "100, 100 and 49 of the Kavio, 2 of the Tarvo";
    // 250 events less the one without a code make 249, and the Tarvo adds 2.
    EXPECT_EQ(StoredCount(), 251);
    // The last event, at t + 249, has no code and was not stored, so the latest time is that of
    // the event before it. The next "Get Recent Log" starts from this value.
    EXPECT_EQ(OSTREL_CALL(Vigil, SelectLatestDate, kKavio), t + 248);
    // The photo went with its entry, whose index the list now carries.
    const LogDataInfo* withPhoto = Log()->EntryAt(1);
    ASSERT_NE(withPhoto, nullptr);
    EXPECT_EQ(withPhoto->nImageFlag, 1);
    EXPECT_GT(withPhoto->nIndex, 0);
    EXPECT_EQ(Log()->m_listLog->GetItemCount(), 251);

    // Again, after the Kavio logged two more: only those are asked for and stored.
    ASSERT_EQ(sim::AddReaderEvent(kKavio, {t + 300, 39, 4001, 0, {}}), 0);
    ASSERT_EQ(sim::AddReaderEvent(kKavio, {t + 301, 39, 4001, 0, {}}), 0);
    AnswerPicker(&CUploadLogTreeDlg::OnBnClickedGetRecentLog, &CUploadLogTreeDlg::m_checkGetRecentLog, {"Gate"});
    Log()->UploadLogsFromDevices();
    // 251 and the two new ones. Had the whole log been read again, the count would have grown by
    // far more.
    EXPECT_EQ(StoredCount(), 253);
    // The list shows what this upload brought, not everything stored.
    EXPECT_EQ(Log()->m_listLog->GetItemCount(), 2);

    // A reader that cannot be read ends the upload with the reason.
    sim::FailNext("GetLogDataFromDevice", -201, 1, kKavio);
    AnswerPicker(&CUploadLogTreeDlg::OnBnClickedUploadAllLog, &CUploadLogTreeDlg::m_checkUploadAllLog,
                 {"Gate", "Lab"});
    ExpectMessageBox(wxID_OK);
    Log()->UploadLogsFromDevices();
    ASSERT_FALSE(Modals().empty());
    // Finding the text at position 0 tests only the start of the message; the reason follows on
    // the next line.
    EXPECT_EQ(Modals().back().message.rfind("Fail to read log data. Uploading finished.\n", 0), 0u)
        << Modals().back().message;
    EXPECT_EQ(StoredCount(), 253);
}

TEST_F(MonitoringView, AFailedStoreOfAReadersLogEndsTheUploadAndSaysSo)
{
    Open();
    Log()->m_nUploadPauseMs = 0;
    const int32_t t = Noon(3, 1);
    ASSERT_EQ(sim::ClearReaderEvents(kKavio), 0);
    ASSERT_EQ(sim::ClearReaderEvents(kTarvo), 0);
    // 150 entries need a batch of 100 and one of 50. Only the first is set to fail, so an
    // unchanged count shows that the second was not tried.
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(sim::AddReaderEvent(kKavio, {t + i, 55, 4001, 0, {}}), 0);
    ASSERT_EQ(sim::AddReaderEvent(kTarvo, {t, 56, 0, 0, {}}), 0);
    // The first batch of the Kavio's entries cannot be stored.
    sim::FailNext("InsertLogDataInfo", -502, 1);
    const int before = StoredCount();
    AnswerPicker(&CUploadLogTreeDlg::OnBnClickedGetRecentLog, &CUploadLogTreeDlg::m_checkGetRecentLog,
                 {"Gate", "Lab"});
    Log()->UploadLogsFromDevices();
    // The failure is reported in the progress window, so no message box is queued for it.
    EXPECT_EQ(Frame()->m_pProgressDlg->m_strText, "Fail to save Log data to database");
    EXPECT_EQ(StoredCount(), before);
    EXPECT_EQ(sim::CallCount("GetLogDataFromDeviceEx"), 0) << "the Tarvo is not read any more";
}

TEST_F(MonitoringView, TheNetworkLogListsEachChangeOfAReadersSettingsInWords)
{
    Open();
    sim::SetSessionAdmin("admin");
    struct Case {
        uint32_t rs485Mode;
        uint32_t dhcp;
        const char* address; // column 4
        const char* dhcpText;
        const char* modeText;
    };
    // With DHCP on, the address column holds the IP address alone; with DHCP off, the subnet and
    // gateway follow after slashes. A mode without a name, such as 7, gives an empty text.
    const Case cases[] = {
        {0, 0, "192.168.1.101/255.255.255.0/192.168.1.1", "Disable", "Disable"},
        {3, 0, "192.168.1.101/255.255.255.0/192.168.1.1", "Disable", "PC Connection"},
        {4, 1, "192.168.1.101", "Enable", "Host"},
        {5, 0, "192.168.1.101/255.255.255.0/192.168.1.1", "Disable", "Slave"},
        {7, 0, "192.168.1.101/255.255.255.0/192.168.1.1", "Disable", ""},
    };
    for (const Case& c : cases) {
        ReaderNetworkInfoUpdate update{};
        update.info.nConnType = CONN_ETHERNET;
        update.info.nPort = 1470;
        update.info.nDHCP = c.dhcp;
        CopyRecordText(update.info.szIPAddress, "192.168.1.101");
        CopyRecordText(update.info.szSubnet, "255.255.255.0");
        CopyRecordText(update.info.szGateway, "192.168.1.1");
        CopyRecordText(update.info.szServerIP, "192.168.1.10");
        update.info.nRS485Mode = c.rs485Mode;
        // Each update adds one row to the network log, so five updates in a row give the five rows
        // compared below.
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateReaderNetworkInfo, kKavio, &update), 0);
    }
    Log()->m_checkDevice->SetValue(true);
    // Setting a check box from code sends no event, so its handler is called by hand. The device's
    // ID and name are then filled in as its picker would leave them.
    Log()->OnCheckDevice();
    Log()->m_nPickedDeviceID = kKavio;
    Log()->m_editDevice->SetValue("Gate");
    Log()->m_checkNetworkLog->SetValue(true);
    Log()->OnGetLog();
    const int rows = Log()->GetRowCount();
    ASSERT_GE(rows, static_cast<int>(std::size(cases)));
    // The changes are the last rows, oldest first.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Counted from the end, so the test does not depend on the log being empty before. With 6
        // rows and 5 changes the first change is row 1.
        const long row = rows - static_cast<long>(std::size(cases)) + static_cast<long>(i);
        SCOPED_TRACE(cases[i].modeText);
        EXPECT_EQ(Log()->GetRowText(row, 2), "admin");
        EXPECT_EQ(Log()->GetRowText(row, 4), cases[i].address);
        EXPECT_EQ(Log()->GetRowText(row, 5), cases[i].dhcpText);
        EXPECT_EQ(Log()->GetRowText(row, 6), "1470");
        EXPECT_EQ(Log()->GetRowText(row, 7), "192.168.1.10");
        EXPECT_EQ(Log()->GetRowText(row, 8), cases[i].modeText);
    }
}

TEST_F(MonitoringView, ExportWritesTheRowsOrSaysThereAreNone)
{
    Open();
    // File > Export in the Monitoring mode exports the list's rows: none yet.
    wxCommandEvent menu(wxEVT_MENU, ID_FILE_EXPORT);
    Frame()->ProcessWindowEvent(menu);
    // The message appears in the frame's own message window, not as a modal dialog, so the list of
    // modals stays empty.
    EXPECT_EQ(Frame()->m_pMessageDlg->m_strMessage, "No data to export");
    EXPECT_TRUE(Modals().empty()) << "no wizard without rows";

    const int32_t t = Noon(3, 1);
    Store({Entry(kKavio, t, 55, 4001), Entry(kOrvex, t + 60, 39, 9)});
    Choose("Device");
    SetPeriod(t, t);
    Log()->OnGetLog();
    const std::string path = files.File("log.csv");
    ExpectModal([&](wxDialog* shown) {
        auto* wizard = dynamic_cast<CExportWizard*>(shown);
        EXPECT_NE(wizard, nullptr);
        if (!wizard)
            return int(wxID_CANCEL);
        wizard->SetActivePage(0);
        EXPECT_EQ(wizard->m_page1->m_listUnselected->GetCount(), 8u) << "the unnamed column is not offered";
        for (const char* column : {"Date", "Device", "Event", "User ID", "User"}) {
            // Looked up by caption each time, because a column's position can change as others are
            // taken over.
            wizard->m_page1->m_listUnselected->SetSelection(wizard->m_page1->m_listUnselected->FindString(column));
            wizard->m_page1->OnBnClickedAdd();
        }
        wizard->PressNext();
        // The pages go in order: columns, file, export. The path has to be set before the second
        // PressNext, which leaves the file page.
        wizard->m_page2->m_editFile->SetValue(wxString::FromUTF8(path));
        wizard->PressNext();
        wizard->m_pageEnd->OnBnClickedExport();
        EXPECT_EQ(wizard->m_pageEnd->m_staticStatus->GetLabel(), "Exporting Success");
        return int(wxID_OK);
    });
    // The queued handler runs inside this call, so capturing `path` by reference is enough and the
    // file is complete when it returns.
    Frame()->m_pPaneMonitoring->OnTaskPanelNotify(1, TASK_EXPORT_LOG);
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), FormatDateTime(t) + ",Gate,Identify Success,4001,Unknown\r\n" + FormatDateTime(t + 60) +
                              ",Dock,Verify Success,9,Unknown\r\n");
}

TEST_F(MonitoringView, TheRootWatchesEveryDoorBelowItAndADoorOnlyItself)
{
    Open();
    ASSERT_EQ(View()->m_listDoors.GetCount(), 2);
    const DoorStatusInfo* front = nullptr;
    for (const DoorStatusInfo* door : View()->m_listDoors.Items<DoorStatusInfo>())
        if (door->nDoorID == 7)
            front = door;
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->nReader1, kKavio);
    EXPECT_EQ(front->nReader2, kOrvex);
    EXPECT_STREQ(front->szName, "Front");

    // Reads the doors the view watches at the moment of the call, so the same helper serves for
    // each choice in the tree.
    auto watched = [this] {
        std::vector<int> ids;
        for (const DoorStatusInfo* door : View()->m_arrMonitoredDoors)
            ids.push_back(door->nDoorID);
        return ids;
    };
    Choose("Device");
    // Door 7 lies in the group "Hall" and door 8 at the top, so the root has to search below the
    // groups as well.
    EXPECT_EQ(watched(), (std::vector<int>{7, 8})) << "through the door group";
    Choose("Side");
    EXPECT_EQ(watched(), (std::vector<int>{8}));

    // A door whose record cannot be read leaves the doors as they were.
    sim::FailNext("SelectDoorSubInfo", -502, 1);
    ExpectMessageBox(wxID_OK);
    View()->RefreshDoorStatusList();
    EXPECT_EQ(MessageTexts().back(), "Fail to receive data from server");
    EXPECT_EQ(View()->m_listDoors.GetCount(), 2);
}

TEST_F(MonitoringView, RefreshingAlarmZonesRebuildsTheZoneListFromTheFramesZones)
{
    Open();
    SeedZone(3, "Ground", {kKavio, kTarvo});
    SeedZone(4, "Roof");
    // The zones were seeded after the frame was built, so the frame has to load them before
    // RefreshAlarmZones can use them. "Roof" is not in the Monitoring tree, so finding it shows
    // that the list comes from the frame's zones.
    Frame()->ReloadTree(kModeDoors);
    Frame()->m_pMonitoringTree->RefreshAlarmZones();
    std::vector<std::string> zones;
    for (const ZoneStatusInfo* zone : View()->m_listZones.Items<ZoneStatusInfo>()) {
        // Turns a zone into one line of text: number, name and then 1 for the Kavio, 2 for the
        // Tarvo and 0 for another reader. "3 Ground 1 2" thus checks the readers' order too.
        std::string text = std::to_string(zone->nZoneID) + " " + zone->szName;
        for (int i = 0; i < zone->nReaderCount; ++i)
            text += " " + std::to_string(zone->nReaders[i] == kKavio ? 1 : zone->nReaders[i] == kTarvo ? 2 : 0);
        zones.push_back(text);
    }
    EXPECT_EQ(zones, (std::vector<std::string>{"3 Ground 1 2", "4 Roof"}));
    EXPECT_EQ(View()->m_listDoors.GetCount(), 2) << "the doors follow";
}

TEST_F(MonitoringView, ThePickerOffersReadersAndGivesTheCheckedOnesWithTheSpan)
{
    UseDevice(kRfReader, MODEL_RF_READER, "Desk reader");
    Open();
    CUploadLogTreeDlg picker(Frame());
    picker.OnInitDialog();
    EXPECT_FALSE(FindItemByText(*picker.m_treeDevice, "Desk reader").IsOk()) << "no RF card reader";
    EXPECT_FALSE(picker.m_dateFrom->IsEnabled());

    // The mode boxes exclude each other; the dates serve "Upload Log" only.
    picker.m_checkUploadLog->SetValue(true);
    picker.OnBnClickedUploadLog();
    EXPECT_TRUE(picker.m_dateFrom->IsEnabled());
    picker.m_checkGetRecentLog->SetValue(true);
    picker.OnBnClickedGetRecentLog();
    EXPECT_FALSE(picker.m_checkUploadLog->GetValue());
    EXPECT_FALSE(picker.m_dateFrom->IsEnabled());
    picker.m_checkUploadLog->SetValue(true);
    picker.OnBnClickedUploadLog();
    EXPECT_FALSE(picker.m_checkGetRecentLog->GetValue());

    // Checking the selected root's box checks every device.
    const wxTreeItemId root = picker.m_treeDevice->GetRootItem();
    picker.m_treeDevice->SelectItem(root);
    picker.ClickTreeItem(root, true);
    SaveHiddenWindowScreenshot(&picker, "upload-log-picker.png");
    wxDateTime day;
    TimeToDateTime(LocalToUtcTime(Noon(3, 1)), day);
    picker.m_dateFrom->SetValue(day);
    picker.m_dateTo->SetValue(day);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    picker.OnOK(ok);
    std::vector<uint32_t> chosen;
    for (const DeviceListItem* device : picker.m_pChosenDevices->Items<DeviceListItem>())
        chosen.push_back(device->nDeviceID);
    // Four devices are known and the RF reader is not offered, so checking the root gives three.
    EXPECT_EQ(chosen.size(), 3u);
    EXPECT_EQ(picker.m_bUploadLog, 1);
    // The same date on both sides still covers a full day, from 00:00:00 to 23:59:59.
    EXPECT_EQ(picker.m_nFrom, Noon(3, 1) - 12 * 3600);
    EXPECT_EQ(picker.m_nTo, Noon(3, 1) + 12 * 3600 - 1);
}

TEST_F(MonitoringView, ScreenshotsOfBothModesOfTheList)
{
    if (ScreenshotFolder().empty())
        GTEST_SKIP() << "OSTREL_SCREENSHOT_DIR not set";
    CMainFrame* frame = Open();
    frame->Show();
    const int32_t t = Noon(3, 1);
    Store({Entry(kKavio, t, 55, 4001, 1), Entry(kOrvex, t + 60, 39, 4001), Entry(kTarvo, t + 120, 100)});
    Choose("Device");
    SetPeriod(t, t);
    Log()->OnGetLog();
    SaveScreenshot(frame, "monitoring-log-events.png");

    sim::SetSessionAdmin("admin");
    ReaderNetworkInfoUpdate update{};
    update.info.nConnType = CONN_ETHERNET;
    update.info.nPort = 1470;
    CopyRecordText(update.info.szIPAddress, "192.168.1.101");
    CopyRecordText(update.info.szSubnet, "255.255.255.0");
    CopyRecordText(update.info.szGateway, "192.168.1.1");
    CopyRecordText(update.info.szServerIP, "192.168.1.10");
    update.info.nRS485Mode = 4;
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateReaderNetworkInfo, kKavio, &update), 0);
    Log()->m_checkDevice->SetValue(true);
    Log()->OnCheckDevice();
    Log()->m_nPickedDeviceID = kKavio;
    Log()->m_editDevice->SetValue("Gate");
    Log()->m_checkNetworkLog->SetValue(true);
    Log()->OnGetLog();
    // DHCP was left at zero, so the address comes with its subnet and gateway, and mode 4 reads
    // "Host" as in the network log test.
    EXPECT_EQ(Log()->GetRowText(0, 4), "192.168.1.101/255.255.255.0/192.168.1.1");
    EXPECT_EQ(Log()->GetRowText(0, 8), "Host");
    SaveScreenshot(frame, "monitoring-log-network.png");
}

TEST_F(MonitoringView, ARowClickShowsTheEntrysPhotoAndATabSwitchDeletesIt)
{
    CMainFrame* frame = Open();
    frame->Show();
    const int32_t t = Noon(3, 1);
    // The Kavio's camera took a photo of its event; the Orvex's event has none.
    ASSERT_GT(sim::ReportEventAt(kKavio, 55, 4001, t, 1), 0);
    ASSERT_GT(sim::ReportEventAt(kOrvex, 39, 4001, t + 60, 0), 0);
    Choose("Device");
    SetPeriod(t, t);
    Log()->OnGetLog();
    ASSERT_EQ(Column(3), (std::vector<std::string>{"Gate", "Dock"}));

    EXPECT_TRUE(Log()->m_checkShowImage->IsEnabled());
    EXPECT_TRUE(Log()->m_checkShowImage->GetToolTipText().empty());
    Log()->m_checkShowImage->SetValue(true);
    Log()->OnCheckShowImage();
    ASSERT_NE(Log()->m_pPhoto, nullptr);
    Log()->OnClickList(0);
    // The simulator derives a photo from the reader, its model and the time, so the expected bytes
    // can be made again here and no picture file is needed.
    EXPECT_EQ(EventPhotoBytes(), sim::MakeEventPhoto(kKavio, MODEL_KAVIO, t));
    EXPECT_FALSE(Log()->m_pPhoto->PhotoRect().IsEmpty());
    EXPECT_EQ(Log()->m_pPhoto->m_stTexts[0]->GetLabel(), "4001");
    EXPECT_EQ(Log()->m_pPhoto->m_stTexts[3]->GetLabel(), "Gate");
    // Lets the layout run before the positions of the panel and the list are compared.
    PumpPending();
    EXPECT_GE(Log()->m_pPhoto->GetRect().GetTop(), Log()->m_listLog->GetRect().GetBottom()) << "docked under the list";
    SaveScreenshot(frame, "monitoring-log-photo.png");

    Log()->OnClickList(1);
    EXPECT_TRUE(EventPhotoBytes().empty());
    EXPECT_EQ(Log()->m_pPhoto->m_stMessage->GetLabel(), "There is no items to show.");
    // The click on row 1 removed the photo file, so the first row is clicked again to leave
    // something for RefreshPage to delete.
    Log()->OnClickList(0);
    ASSERT_FALSE(EventPhotoBytes().empty());
    // This is the call the view makes on a page that becomes current.
    Log()->RefreshPage();
    EXPECT_TRUE(EventPhotoBytes().empty()) << "the tab switch deletes the event photo file";

    // Without Show Image a click shows no panel.
    Log()->m_checkShowImage->SetValue(false);
    Log()->OnCheckShowImage();
    EXPECT_FALSE(Log()->m_pPhoto->IsShown());
    Log()->OnClickList(0);
    EXPECT_FALSE(Log()->m_pPhoto->IsShown());
}

TEST_F(MonitoringView, AVimraPhotoIsFoundOnBothPagesWhateverTheHighByteOfTheReadersID)
{
    // The ID's high byte is not zero, as with every ID that carries the devices' marker bits.
    constexpr uint32_t kVimra = 0x30000000u + 1101;
    UseDevice(kVimra, MODEL_VIMRA, "Face");
    // Registered before Open, because the view creates its pages when it is built.
    RegisterRealtimeMonitoring();
    Open();
    auto* realtime = dynamic_cast<CMonitoringRealTime*>(View()->m_pages[CMonitoring::kPageRealtime]);
    ASSERT_NE(realtime, nullptr);
    realtime->m_checkShowImage->SetValue(true);
    realtime->OnCheckShowImage();
    // With automatic images on, the realtime page fetches the photo as the event arrives, so no
    // row has to be clicked.
    realtime->m_checkAutoImage->SetValue(true);
    realtime->OnCheckAutoImage();
    // Loads the file as JPEG and gives an empty size when that fails, so a missing or unreadable
    // photo shows up as a plain mismatch.
    const auto photoSize = [] {
        wxImage image;
        return image.LoadFile(wxString::FromUTF8(ostrel::monitoring::GetEventPhotoPath()), wxBITMAP_TYPE_JPEG)
                   ? image.GetSize()
                   : wxSize();
    };
    const int32_t t = Noon(3, 1);
    ASSERT_GT(sim::ReportEventAt(kVimra, 55, 4001, t, 1), 0);
    // The event reaches the page through the event loop, so the test waits for the file and does
    // not expect it at once.
    ASSERT_TRUE(PumpUntil([] { return !EventPhotoBytes().empty(); }));
    EXPECT_EQ(photoSize(), wxSize(208, 272)) << "the realtime page turns it upright";

    // Making the log page current deletes the event photo file, so the photo measured at the end
    // comes from the click there and not from the realtime page.
    View()->SelectPage(CMonitoring::kPageLog);
    PumpPending();
    Choose("Device");
    SetPeriod(t, t);
    Log()->OnGetLog();
    ASSERT_EQ(Column(3), std::vector<std::string>{"Face"});
    Log()->m_checkShowImage->SetValue(true);
    Log()->OnCheckShowImage();
    Log()->OnClickList(0);
    EXPECT_EQ(photoSize(), wxSize(208, 272)) << "and so does the log page";
}

TEST_F(MonitoringView, TheEventSettingButtonRunsTheAlarmSettingAndThePriorityFilterFollowsItsSave)
{
    Open();
    StorePriorities({{55, 2}, {56, 1}});
    const int32_t t = Noon(3, 1);
    Store({Entry(kKavio, t, 55, 4001), Entry(kKavio, t + 60, 56, 4001)});
    Choose("Device");
    SetPeriod(t, t);
    EXPECT_FALSE(Log()->m_btnEventSetting->IsEnabled()) << "only with the event filter on";
    Log()->m_checkEvent->SetValue(true);
    // The button follows the check box through this handler, since SetValue alone sends no event.
    Log()->OnCheckEvent();
    EXPECT_TRUE(Log()->m_btnEventSetting->IsEnabled());
    EXPECT_TRUE(Log()->m_btnEventSetting->GetToolTipText().empty());
    Log()->m_comboEvent->SetSelection(2); // "Priority 2"
    Log()->OnGetLog();
    EXPECT_EQ(Column(4), (std::vector<std::string>{"Identify Success"}));

    // Cancelled: the page keeps the settings it read, even when the server's changed.
    auto storeSettings = [](int priority55, int priority56) {
        CObLinkedList list;
        for (auto [code, priority] : {std::pair{55, priority55}, std::pair{56, priority56}}) {
            EventInfo setting{};
            setting.nEventCode = code;
            setting.nPriority = priority;
            AddRecordCopy(list, setting);
        }
        return OSTREL_CALL(Vigil, UpdateEventInfo, &list);
    };
    // Both events now have priority 2 on the server. A page that read the settings again would
    // list two rows, so one row after Cancel shows that it did not.
    ASSERT_EQ(storeSettings(2, 2), 2);
    ExpectModal([](wxDialog* shown) {
        EXPECT_NE(dynamic_cast<CMonitoringEvent*>(shown), nullptr);
        return int(wxID_CANCEL);
    });
    Log()->OnEventSetting();
    // No dialog left in the queue proves that the button really opened one.
    EXPECT_EQ(PendingModals(), 0u);
    Log()->OnGetLog();
    EXPECT_EQ(Column(4), (std::vector<std::string>{"Identify Success"}));

    // Saved: event 55 moves to priority 3, and the same query keeps only 56 now.
    ExpectModal([](wxDialog* shown) {
        auto* dialog = dynamic_cast<CMonitoringEvent*>(shown);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(wxID_CANCEL);
        dialog->OnInitDialog();
        // The dialog reads the server's settings, where both events have priority 2, and moves 55
        // to 3. After the save only 56 matches "Priority 2".
        for (EventInfo* info : dialog->m_listEvent.Items<EventInfo>())
            if (info->nEventCode == 55)
                info->nPriority = 3;
        // OnOK saves and sets the return code, which is passed back as the modal result so that
        // the page sees an accepted dialog.
        dialog->OnOK();
        return dialog->GetReturnCode();
    });
    Log()->OnEventSetting();
    EXPECT_EQ(PendingModals(), 0u);
    Log()->OnGetLog();
    EXPECT_EQ(Column(4), (std::vector<std::string>{GetEventName(56)}));
}
