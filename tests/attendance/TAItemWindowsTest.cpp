// The T&A item picker, the holiday-rules window and the in/out board in the
// main frame, over the real libraries and a fresh store: the picker's click
// rules, the day bars, the rights, the rules' editing read back from the
// library, the board's rows and CSV, and a newcomer's first rule and board.

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/core/UserCache.h"
#include "app/records/RecordText.h"
#include "app/records/ScheduleRecords.h"
#include "app/records/ops/TimecardOps.h"
#include "app/records/ops/VigilOps.h"
#include "attendance/HolidayRuleBars.h"
#include "attendance/SelectTATreeDlg.h"
#include "attendance/TAHolidayRulesDlg.h"
#include "attendance/TAIOBoardDlg.h"
#include "attendance/TAItemView.h"
#include "attendance/TAReport.h"
#include "platform/managers/sim/Sim.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutBar.h"
#include "shell/ShortcutPanes.h"
#include "shell/StatusPopups.h"
#include "shell/TreeCtrls.h"
#include "tests/monitoring/EventLogTesting.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;
using ostrel::test::eventlog::Exec;
namespace sim = ostrel::sim;

namespace {

// The seeded device, its two key captions and the logged events carry this one id; an event is
// matched to "Check-In" or "Check-Out" only while all three agree.
constexpr uint32_t kKavio = 0x30000000u + 501;

// The picker's answer: drives the real picker shown by a window.
void ExpectPickerChoosing(int type, const wxString& itemText)
{
    // Registers the answer before the window opens its picker, so call this ahead of the click
    // that shows it. The captures are copies because the lambda runs after this function has
    // returned.
    ExpectModal([type, itemText](wxDialog* dialog) {
        auto* picker = dynamic_cast<CSelectTATreeDlg*>(dialog);
        EXPECT_NE(picker, nullptr);
        // A lambda that returns a value can't use ASSERT, so a wrong dialog is reported by the
        // EXPECT above and then cancelled here instead of being dereferenced.
        if (!picker)
            return wxID_CANCEL;
        EXPECT_EQ(picker->m_nItemType, type);
        // Fills the tree by hand; the search for the item below would find nothing in an unfilled
        // one.
        picker->OnInitDialog();
        const wxTreeItemId item = FindItemByText(*picker->m_tree, itemText);
        EXPECT_TRUE(item.IsOk()) << itemText;
        // The second argument says the click lands on the item's box. A click on the text alone
        // checks nothing, and OK would then give -1.
        picker->ClickTreeItem(item, true);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        picker->OnOK(ok);
        return wxID_OK;
    });
}

// Binary mode keeps the "\r\n" line ends that the CSV checks look for. A file that can't be opened
// gives an empty string, so the content checks fail rather than this helper.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture for the windows over the simulated libraries. SetUp leaves a seeded store with an
// administrator logged in, while the main frame waits for the first Frame() call, so a test can
// still seed more or log in as someone else before any window is built.
class TAItemWindows : public UiTest {
protected:
    ScopedConsoleFolders folders;
    std::unique_ptr<FrameHolder<>> holder;

    void SetUp() override
    {
        // The order matters: the base comes first, then the reset, then the seeds, which the reset
        // would otherwise wipe.
        UiTest::SetUp();
        sim::Reset();
        SeedDepartment(1, 0, "Sales");
        SeedDepartment(3, 0, "Works");
        SeedUser(10, "4001", "Ann Berg", 1);
        SeedUser(11, "4002", "Bo Lind", 1);
        SeedUser(12, "4003", "Cy Holm", 3);
        SeedUser(3, "4004", "Di Moss", 1); // her index is the id of "Works"
        // The two sets get different ids so that a rule read back shows which one it kept: 6 after
        // "Public Holidays" is removed.
        SeedNamed("holiday_set", 5, "Public Holidays");
        SeedNamed("holiday_set", 6, "Company Days");
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        RegisterAttendanceWindows();
    }
    void TearDown() override
    {
        // The board is a modeless child of the frame, so it is closed first and its pending
        // destruction pumped through before the frame goes.
        if (CTAIOBoardDlg* board = CTAIOBoardDlg::Current())
            board->OnBnClickedClose();
        PumpPending();
        holder.reset();
        // The command registrations outlive the fixture, so each is set back to null here to keep
        // one test's windows out of the next.
        for (int task : {TASK_TA_REPORT, TASK_HOLIDAY_RULES, TASK_INOUT_BOARD})
            ostrel::shell::RegisterCommandDialog(task, nullptr);
        // The application holds a plain pointer to a cache that a derived fixture owns. It is
        // cleared here, while that fixture's members still exist, so it never dangles.
        TheApp().m_pUserCache = nullptr;
        LogInAs(-1);
        sim::Reset();
        UiTest::TearDown();
    }
    CMainFrame* Frame()
    {
        // Built once and then shared, so every window in a test has the same parent. A failed load
        // is only an EXPECT, since this function returns a value.
        if (!holder) {
            holder = std::make_unique<FrameHolder<>>(nullptr);
            EXPECT_TRUE(holder->loaded);
        }
        return holder->frame;
    }
    // The rules window, initialised, not shown modally.
    std::unique_ptr<CTAHolidayRulesDlg> OpenRules()
    {
        // The caller owns the dialog. As a local of the test body it is destroyed before TearDown
        // releases the parent frame.
        auto dialog = std::make_unique<CTAHolidayRulesDlg>(Frame());
        dialog->OnInitDialog();
        return dialog;
    }
    // Writes a rule straight through the library, past the window and its limit of 64. Returns the
    // new id, which is above 0; callers assert that before relying on the rule.
    static int AddRule(const char* name, int kind = 0, int schedule = 0)
    {
        HolidayRuleBasicInfo rule{};
        CopyRecordText(rule.szName, name);
        rule.nKind = kind;
        rule.nDailyScheduleIdn = schedule;
        return OSTREL_CALL(Timecard, InsertHolidayRule, &rule);
    }
};

// ---- The picker ----

TEST_F(TAItemWindows, PickerChecksOneItemAndTheLastClickDecides)
{
    Frame();
    struct Click {
        const char* text;
        bool onBox;
    };
    // One run of the picker: the id set beforehand, the clicks in order, whether OK is pressed,
    // and the id left at the end. With OK, -1 means nothing is checked and 0 means the root.
    // Without OK the id stays as it was set, which is why "cancel" expects its own preselect of 0.
    struct Case {
        const char* what;
        int preselect;
        std::vector<Click> clicks;
        bool ok;
        int result;
    };
    // Shifts: 1 "Office", 2 "Extended".
    const Case cases[] = {
        {"one item checked", 0, {{"Office", true}}, true, 1},
        {"a second check clears the first", 0, {{"Office", true}, {"Extended", true}}, true, 2},
        {"the text of another item after a check", 0, {{"Office", true}, {"Extended", false}}, true, -1},
        {"checked and unchecked again", 0, {{"Office", true}, {"Office", true}}, true, -1},
        {"nothing clicked", 0, {}, true, -1},
        {"a click on the root's box", 0, {{"Office", true}, {"Shift", true}}, true, 0},
        {"cancel", 0, {{"Office", true}}, false, 0},
        {"a preselected id", 2, {}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSelectTATreeDlg picker(TREE_SHIFT, Frame());
        // Has to be set before OnInitDialog, which checks and selects the matching item. With 2,
        // "Extended" is selected and OK gives 2 without a single click.
        picker.m_nResultId = c.preselect;
        ASSERT_TRUE(picker.OnInitDialog());
        const wxTreeItemId root = picker.m_tree->GetRootItem();
        EXPECT_EQ(picker.m_tree->GetItemText(root), "Shift");
        EXPECT_EQ(picker.m_tree->GetItemImage(root), 25);
        for (const Click& click : c.clicks)
            picker.ClickTreeItem(FindItemByText(*picker.m_tree, click.text), click.onBox);
        int checked = 0;
        for (const char* text : {"Office", "Extended"})
            checked += picker.m_tree->GetCheck(FindItemByText(*picker.m_tree, text)) ? 1 : 0;
        // At most one rather than exactly one, because several cases end with no shift checked,
        // such as a box clicked twice or a click on the root.
        EXPECT_LE(checked, 1);
        if (c.preselect)
            EXPECT_EQ(picker.m_tree->GetItemText(picker.m_tree->GetSelection()), "Extended");
        // The cancel case skips OnOK, the step that turns the checked item into the result.
        if (c.ok) {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            picker.OnOK(ok);
        }
        EXPECT_EQ(picker.m_nResultId, c.result);
    }

    // Each kind has its root, image and items; holiday rules come from the library.
    ASSERT_GT(AddRule("Bank days"), 0);
    // One row for each further tree type: the root's text and image index, and one item known to
    // be in the store.
    struct Kind {
        int type;
        const char* root;
        int image;
        const char* item;
    };
    for (const Kind& kind : {Kind{TREE_DAILY_SCHEDULE, "Daily Schedule", 24, "Office Day"},
                             Kind{TREE_HOLIDAY, "Holiday", 7, "Company Days"},
                             Kind{TREE_TA_HOLIDAY_RULE, "Holiday Rules", 27, "Bank days"}}) {
        CSelectTATreeDlg picker(kind.type, Frame());
        ASSERT_TRUE(picker.OnInitDialog());
        EXPECT_EQ(picker.m_tree->GetItemText(picker.m_tree->GetRootItem()), kind.root);
        EXPECT_EQ(picker.m_tree->GetItemImage(picker.m_tree->GetRootItem()), kind.image);
        EXPECT_TRUE(FindItemByText(*picker.m_tree, kind.item).IsOk()) << kind.item;
    }
    // The next call of that library function returns -502. Both this and the expected message box
    // must be in place before OnInitDialog makes the call.
    sim::FailNext("SelectHolidayRuleTreeList", -502);
    ExpectMessageBox();
    CSelectTATreeDlg failed(TREE_TA_HOLIDAY_RULE, Frame());
    EXPECT_FALSE(failed.OnInitDialog());
    EXPECT_EQ(MessageTexts().back(), "SelectHolidayRuleTreeList() Error");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    // OK on a picker that failed to load gives -1, the same answer as nothing chosen, so the
    // caller gets no stale id.
    failed.OnOK(ok);
    EXPECT_EQ(failed.m_nResultId, -1);
}

// ---- The holiday rules ----

TEST(HolidayRuleBars, SegmentsSetTheSlotsOfTheirDays)
{
    // Takes times as hour times 100 plus minutes: 930 becomes 9 and 30, and 2400 becomes hour 24,
    // minute 0. A day flag of 1 puts that end on the first row, 0 on the second.
    auto segment = [](int startDay, int endDay, int start, int end, uint32_t colour = 0x112233) {
        HolidayRuleSegment s;
        s.nColor = colour;
        s.bStartDay = static_cast<uint8_t>(startDay);
        s.bEndDay = static_cast<uint8_t>(endDay);
        s.nStartHour = start / 100;
        s.nStartMinute = start % 100;
        s.nEndHour = end / 100;
        s.nEndMinute = end % 100;
        return s;
    };
    // The set slots of a row as "first-last" spans.
    auto spans = [](const HolidayRuleBar& row) {
        std::string text;
        for (int i = 0; i < kHolidayRuleSlots; ++i) {
            // A span starts only at a set slot whose left neighbour is unset; the rest of the run
            // is covered by the inner loop. Colour is ignored, so touching segments of different
            // colours read as one span.
            if (!row[i].bSet || (i > 0 && row[i - 1].bSet))
                continue;
            int last = i;
            while (last + 1 < kHolidayRuleSlots && row[last + 1].bSet)
                ++last;
            text += (text.empty() ? "" : " ") + std::to_string(i) + "-" + std::to_string(last);
        }
        return text;
    };
    // The expected spans rest on slots of ten minutes with the end left out: 09:00 is slot 54 and
    // 12:00 would be 72, so the span is "54-71". Across midnight, 22:00 to the end of the day is
    // 132-143 on the first row, and 00:00 to 06:00 is 0-35 on the second.
    struct Case {
        const char* what;
        std::vector<HolidayRuleSegment> segments;
        std::string row0, row1;
    };
    std::vector<HolidayRuleSegment> sixteen;
    // Half an hour at the start of each hour from 0 to 15 gives three slots and then a gap of
    // three: 0-2, 6-8 and so on up to 90-92. The gaps keep all sixteen apart in the text.
    for (int n = 0; n < 16; ++n)
        sixteen.push_back(segment(1, 1, n * 100, n * 100 + 30));
    const Case cases[] = {
        {"within the first day", {segment(1, 1, 900, 1200)}, "54-71", ""},
        {"across midnight", {segment(1, 0, 2200, 600)}, "132-143", "0-35"},
        {"both flags zero", {segment(0, 0, 100, 300)}, "", "6-17"},
        {"until 24:00", {segment(1, 1, 2300, 2400)}, "138-143", ""},
        {"an empty span", {segment(1, 1, 800, 800)}, "", ""},
        {"the first segment that covers a slot wins", {segment(1, 1, 900, 1000, 1), segment(1, 1, 930, 1100, 2)},
         "54-65", ""},
        {"sixteen segments",
         sixteen,
         "0-2 6-8 12-14 18-20 24-26 30-32 36-38 42-44 48-50 54-56 60-62 66-68 72-74 78-80 84-86 90-92",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HolidayRuleBar bars[2];
        ClearHolidayRuleBars(bars);
        FillHolidayRuleBars(c.segments, bars);
        EXPECT_EQ(spans(bars[0]), c.row0);
        EXPECT_EQ(spans(bars[1]), c.row1);
    }
    HolidayRuleBar bars[2];
    FillHolidayRuleBars({segment(1, 1, 900, 1000, 1), segment(1, 1, 930, 1100, 2)}, bars);
    // Slot 57 is 09:30, where both segments apply and the first keeps its colour. Slot 60 is
    // 10:00, where the first has ended and the second shows.
    EXPECT_EQ(bars[0][57].nColor, 1u);
    EXPECT_EQ(bars[0][60].nColor, 2u);
    EXPECT_EQ(bars[0][0].nColor, 0xFFFFFFu) << "an unset slot is white";

    // The library's next-day flags turn into first-day flags.
    DailyScheduleSegment night{};
    night.bEndNextDay = 1;
    // The library counts minutes from midnight: 1320 is 22:00 and 360 is 06:00. With only the end
    // on the next day, the drawn start flag is 1 and the end flag 0.
    night.nStart = 1320;
    night.nEnd = 360;
    const HolidayRuleSegment drawn = HolidayRuleSegmentOf(night, 7);
    EXPECT_EQ(std::make_tuple(drawn.bStartDay, drawn.bEndDay, drawn.nStartHour, drawn.nEndHour, drawn.nColor),
              std::make_tuple(1, 0, 22, 6, 7u));
}

TEST_F(TAItemWindows, RulesWindowFollowsTheRights)
{
    // One login and the rights it must give. The two top levels get everything even with a T&A
    // right of 0, while a custom level depends on its right: Modify gives all but deleting, and
    // Read gives nothing.
    struct Case {
        const char* who;
        int level, taRight;
        HolidayRuleRights rights;
    };
    // new, delete, apply, context menu
    const Case cases[] = {
        {"administrator", ADMIN_LEVEL_ADMINISTRATOR, 0, {true, true, true, true}},
        {"operator", ADMIN_LEVEL_OPERATOR, 0, {true, true, true, true}},
        {"manager", ADMIN_LEVEL_MANAGER, PERMISSION_READ, {false, false, false, false}},
        {"user level", ADMIN_LEVEL_USER, PERMISSION_READ, {false, false, false, false}},
        {"custom with Read", ADMIN_LEVEL_CUSTOM_FIRST, PERMISSION_READ, {false, false, false, false}},
        {"custom with Modify", ADMIN_LEVEL_CUSTOM_FIRST, PERMISSION_MODIFY, {true, false, true, true}},
        {"custom with All", ADMIN_LEVEL_CUSTOM_FIRST, PERMISSION_ALL, {true, true, true, true}},
    };
    ASSERT_GT(AddRule("Bank days"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(GetHolidayRuleRights(c.level, c.taRight), c.rights);
        // The login comes before the window opens, because the buttons are enabled from the rights
        // of whoever is logged in then.
        LogInAs(c.level, "admin", {FeatureRight(FEATURE_TA, c.taRight)});
        auto dialog = OpenRules();
        EXPECT_EQ(dialog->m_buttonNewRule->IsEnabled(), c.rights.newRule);
        EXPECT_EQ(dialog->m_buttonDeleteRule->IsEnabled(), c.rights.deleteRule);
        EXPECT_EQ(dialog->m_buttonApply->IsEnabled(), c.rights.apply);
        bool menuShown = false;
        // Stands in for the popup menu. It runs only if the window really offers a menu, so the
        // flag shows whether it did, and the 0 it returns picks no command.
        dialog->m_chooseFromMenu = [&](wxMenu&, const wxPoint&) {
            menuShown = true;
            return 0;
        };
        const wxTreeItemId rule = FindItemByText(*dialog->m_tree, "Bank days");
        dialog->ShowTreeMenu(rule, wxPoint(2, 2));
        EXPECT_EQ(menuShown, c.rights.contextMenu);
        // Renaming follows the menu's right.
        EXPECT_EQ(dialog->OnTvnEndLabelEdit(rule, "Renamed"), c.rights.contextMenu);
        // Puts the old name back, since the next case looks for "Bank days" in a newly opened
        // window.
        if (c.rights.contextMenu)
            EXPECT_TRUE(dialog->OnTvnEndLabelEdit(rule, "Bank days"));
    }
}

TEST_F(TAItemWindows, RulesMenuOffersByItemAndEnterAndEscAreSwallowed)
{
    ASSERT_GT(AddRule("Bank days"), 0);
    auto dialog = OpenRules();
    std::map<int, bool> enabled;
    // Notes which commands are enabled, then answers as if Add Holiday had been picked, so one
    // call checks both the menu's state and the command's effect.
    dialog->m_chooseFromMenu = [&](wxMenu& menu, const wxPoint&) {
        enabled.clear();
        for (int id : {CTAHolidayRulesDlg::ID_MENU_ADD_HOLIDAY, CTAHolidayRulesDlg::ID_MENU_DELETE_HOLIDAY,
                       CTAHolidayRulesDlg::ID_MENU_RENAME, CTAHolidayRulesDlg::ID_MENU_REFRESH})
            enabled[id] = menu.IsEnabled(id);
        return CTAHolidayRulesDlg::ID_MENU_ADD_HOLIDAY;
    };
    // On the root only adding and refreshing make sense; there is no rule there to delete or
    // rename.
    dialog->ShowTreeMenu(dialog->m_tree->GetRootItem(), wxPoint(2, 2));
    EXPECT_EQ(enabled, (std::map<int, bool>{{CTAHolidayRulesDlg::ID_MENU_ADD_HOLIDAY, true},
                                            {CTAHolidayRulesDlg::ID_MENU_DELETE_HOLIDAY, false},
                                            {CTAHolidayRulesDlg::ID_MENU_RENAME, false},
                                            {CTAHolidayRulesDlg::ID_MENU_REFRESH, true}}));
    EXPECT_EQ(dialog->m_staticTotal->GetLabel(), "Total : 2") << "Add Holiday made a rule";
    // The map isn't cleared this time; the two entries checked below are overwritten with the
    // state for a rule item, which is the reverse of the root's.
    dialog->m_chooseFromMenu = [&](wxMenu& menu, const wxPoint&) {
        enabled[CTAHolidayRulesDlg::ID_MENU_ADD_HOLIDAY] = menu.IsEnabled(CTAHolidayRulesDlg::ID_MENU_ADD_HOLIDAY);
        enabled[CTAHolidayRulesDlg::ID_MENU_RENAME] = menu.IsEnabled(CTAHolidayRulesDlg::ID_MENU_RENAME);
        return CTAHolidayRulesDlg::ID_MENU_DELETE_HOLIDAY;
    };
    dialog->ShowTreeMenu(FindItemByText(*dialog->m_tree, "Bank days"), wxPoint(2, 2));
    EXPECT_FALSE(enabled[CTAHolidayRulesDlg::ID_MENU_ADD_HOLIDAY]);
    EXPECT_TRUE(enabled[CTAHolidayRulesDlg::ID_MENU_RENAME]);
    EXPECT_EQ(dialog->m_staticTotal->GetLabel(), "Total : 1") << "Delete Holiday deleted the right-clicked rule";
    EXPECT_FALSE(FindItemByText(*dialog->m_tree, "Bank days").IsOk());

    // Enter and Esc neither apply nor close, in the rules and on the board.
    CTAIOBoardDlg* board = new CTAIOBoardDlg(Frame());
    // The board is a raw pointer because it ends through its own close; TearDown finds it by
    // Current() and closes it.
    board->Show();
    board->OnInitDialog();
    for (wxDialog* window : {static_cast<wxDialog*>(dialog.get()), static_cast<wxDialog*>(board)})
        for (int key : {WXK_ESCAPE, WXK_RETURN, WXK_NUMPAD_ENTER}) {
            wxKeyEvent press(wxEVT_CHAR_HOOK);
            press.m_keyCode = key;
            press.SetEventObject(window);
            // The key must be both handled and not skipped. A skipped key would go on to the
            // default dialog handling, where Esc cancels and Enter presses the default button.
            EXPECT_TRUE(window->ProcessWindowEvent(press)) << key;
            EXPECT_FALSE(press.GetSkipped()) << key;
        }
    // A close might only take effect through pending events, so they are run before the board is
    // checked to be still the current one.
    PumpPending();
    EXPECT_EQ(CTAIOBoardDlg::Current(), board);
    EXPECT_EQ(board->GetBackgroundColour(), wxColour(240, 245, 245));
    EXPECT_EQ(dialog->GetBackgroundColour(), wxColour(240, 245, 245));
}

TEST_F(TAItemWindows, RulesAreCreatedEditedAndReadBack)
{
    // Two rules stand: the second keeps its own kind and schedule.
    const int first = AddRule("Bank days");
    // Kind and schedule both differ from the first rule's zeros, so the rename further down can
    // tell whose values were sent.
    const int second = AddRule("Long days", TA_HOLIDAY_NEW_SCHEDULE, 2);
    ASSERT_GT(second, 0);
    auto dialog = OpenRules();
    EXPECT_EQ(dialog->m_staticTotal->GetLabel(), "Total : 2");
    // Opening shows the first rule at once, with its name in the edit field. Kind 0 uses no
    // schedule, hence the disabled button.
    EXPECT_EQ(dialog->m_nCurrentRuleId, first);
    EXPECT_EQ(dialog->m_editName->GetValue(), "Bank days");
    EXPECT_FALSE(dialog->m_buttonSchedule->IsEnabled()) << "kind 0";

    // Holiday sets through the picker; one already listed is refused.
    ExpectPickerChoosing(TREE_HOLIDAY, "Public Holidays");
    dialog->OnBnClickedAdd();
    ExpectPickerChoosing(TREE_HOLIDAY, "Company Days");
    dialog->OnBnClickedAdd();
    // Two answers are needed here: the picker returns the set already listed, and only then does
    // the window refuse it with a message. The list stays at two rows.
    ExpectPickerChoosing(TREE_HOLIDAY, "Public Holidays");
    ExpectMessageBox();
    dialog->OnBnClickedAdd();
    EXPECT_EQ(MessageTexts().back(), "The selected item already exists");
    ASSERT_EQ(dialog->m_listHoliday->GetItemCount(), 2);
    EXPECT_EQ(dialog->m_listHoliday->GetItemText(1), "Company Days");
    // Row 0 is "Public Holidays", so deleting the selection leaves only "Company Days", id 6, to
    // be stored.
    dialog->m_listHoliday->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dialog->OnBnClickedDelete();
    ASSERT_EQ(dialog->m_listHoliday->GetItemCount(), 1);

    // Kind 2 opens "..." without drawing; the schedule chosen draws its bars.
    dialog->m_radioKind[2]->SetValue(true);
    // Setting a radio button from code sends no event in wxWidgets, so the handler is called by
    // hand.
    dialog->OnBnClickedKind();
    EXPECT_TRUE(dialog->m_buttonSchedule->IsEnabled());
    EXPECT_FALSE(dialog->m_bars[0][60].bSet);
    ExpectPickerChoosing(TREE_DAILY_SCHEDULE, "Extended Day");
    dialog->OnBnClickedSchedule();
    EXPECT_EQ(dialog->m_nScheduleId, 2);
    // 09:00-12:00 and 13:00-18:00 Regular, 18:00-20:00 Overtime.
    EXPECT_TRUE(dialog->m_bars[0][54].bSet);
    EXPECT_EQ(dialog->m_bars[0][54].nColor, 0xD08040u);
    // Slot 73 is 12:10, inside the break between the two Regular parts, so it stays unset. Slot
    // 110 is 18:20 and has the Overtime colour.
    EXPECT_FALSE(dialog->m_bars[0][73].bSet);
    EXPECT_EQ(dialog->m_bars[0][110].nColor, 0x3399FFu);
    dialog->m_editName->ChangeValue("Bank holidays");
    // One Apply stores both halves of the rule: the name, kind and schedule, and then the list of
    // holiday sets. Each half is read back with its own library call below.
    dialog->OnBnClickedApply();
    HolidayRuleBasicInfo stored{};
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectHolidayRuleBasicInfo, first, &stored), 0);
    EXPECT_EQ(std::make_tuple(std::string(stored.szName), stored.nKind, stored.nDailyScheduleIdn),
              std::make_tuple(std::string("Bank holidays"), 2, 2));
    CObLinkedList sets;
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectHolidayRuleDataInfo, first, &sets), 1);
    EXPECT_EQ(static_cast<const HolidayBasicInfo*>(sets.GetHead()->pItem)->nHolidayID, 6);
    EXPECT_TRUE(FindItemByText(*dialog->m_tree, "Bank holidays").IsOk());

    // Renaming the rule not shown sends that rule's own kind and schedule.
    dialog->m_radioKind[0]->SetValue(true);
    // Leaves the shown rule at kind 0 on screen without applying it. If the rename sent the
    // window's values, "Long days" would come back with kind 0 instead of 2.
    dialog->OnBnClickedKind();
    ASSERT_TRUE(dialog->OnTvnEndLabelEdit(FindItemByText(*dialog->m_tree, "Long days"), "Longer days"));
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectHolidayRuleBasicInfo, second, &stored), 0);
    EXPECT_EQ(std::make_tuple(std::string(stored.szName), stored.nKind, stored.nDailyScheduleIdn),
              std::make_tuple(std::string("Longer days"), 2, 2));
    // The renamed rule also becomes the one shown, so later edits and Apply work on it.
    EXPECT_EQ(dialog->m_nCurrentRuleId, second);
    EXPECT_EQ(dialog->m_editName->GetValue(), "Longer days");
    EXPECT_FALSE(dialog->OnTvnEndLabelEdit(dialog->m_tree->GetRootItem(), "Root")) << "the root keeps its name";

    // A failed write says so and sends no holiday sets.
    const int setWrites = sim::CallCount("UpdateHolidayRuleDataInfo");
    // Only the first of Apply's two writes fails. The unchanged call count shows that the second,
    // for the holiday sets, was not attempted, so a rule isn't left half stored.
    sim::FailNext("UpdateHolidayRule", -502);
    ExpectMessageBox();
    dialog->OnBnClickedApply();
    EXPECT_EQ(MessageTexts().back(), "Fail to save data to server");
    EXPECT_EQ(sim::CallCount("UpdateHolidayRuleDataInfo"), setWrites);
}

TEST_F(TAItemWindows, RuleLimitAndTheLastRuleGone)
{
    // No rule has been added, so the window starts without a current rule and has nothing to
    // attach a holiday set to.
    auto dialog = OpenRules();
    EXPECT_FALSE(dialog->m_buttonAdd->IsEnabled()) << "no rule yet";
    dialog->OnBnClickedNewRule();
    EXPECT_EQ(dialog->m_staticTotal->GetLabel(), "Total : 1");
    const int id = dialog->m_nCurrentRuleId;
    ASSERT_GT(id, 0);
    HolidayRuleBasicInfo stored{};
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectHolidayRuleBasicInfo, id, &stored), 0);
    EXPECT_STREQ(stored.szName, "New HolidayRule");
    EXPECT_TRUE(dialog->m_buttonAdd->IsEnabled());
    EXPECT_TRUE(dialog->m_buttonDeleteAll->IsEnabled());

    // Deleting the only rule leaves the list buttons disabled.
    dialog->OnBnClickedDeleteRule();
    EXPECT_EQ(dialog->m_staticTotal->GetLabel(), "Total : 0");
    for (wxButton* button : {dialog->m_buttonAdd, dialog->m_buttonDelete, dialog->m_buttonDeleteAll})
        EXPECT_FALSE(button->IsEnabled()) << button->GetLabel();
    // The library answers -306 for an id that no longer exists, which shows that the rule is gone
    // from the store and not just from the tree.
    EXPECT_EQ(OSTREL_CALL(Timecard, SelectHolidayRuleBasicInfo, id, &stored), -306);

    // With 64 rules the 65th is refused before anything is sent.
    for (int n = 0; n < kMaxHolidayRules; ++n)
        ASSERT_GT(AddRule(("Rule " + std::to_string(n)).c_str()), 0);
    // The rules were added behind the window's back, so it must reload before its count can reach
    // the limit.
    dialog->OnMenuCommand(CTAHolidayRulesDlg::ID_MENU_REFRESH);
    EXPECT_EQ(dialog->m_staticTotal->GetLabel(), "Total : 64");
    ExpectMessageBox();
    dialog->OnBnClickedNewRule();
    EXPECT_EQ(MessageTexts().back(), "The count of Holiday rule limit is 64. Can't add more Holiday rule.");
}

TEST_F(TAItemWindows, ASixteenSegmentScheduleLoadsWhole)
{
    Exec("INSERT INTO ta_daily_schedule(schedule_id, name, day_start) VALUES (9, 'Split', 0)");
    // Segment n runs from minute n * 90 for 40 minutes: the first is 00:00-00:40 and the last, n =
    // 15, is 1350 to 1390, or 22:30-23:10. The last column alternates between 1 and 2.
    for (int n = 0; n < 16; ++n)
        Exec("INSERT INTO ta_schedule_segment VALUES (9, " + std::to_string(n) + ", " + std::to_string(n * 90) + ", " +
             std::to_string(n * 90 + 40) + ", " + std::to_string(1 + n % 2) + ")");
    // The only rule in the store, so opening the window shows it and loads its schedule straight
    // away, with no click.
    const int id = AddRule("Split days", TA_HOLIDAY_NEW_SCHEDULE, 9);
    ASSERT_GT(id, 0);
    auto dialog = OpenRules();
    ASSERT_EQ(dialog->m_segments.size(), 16u);
    EXPECT_TRUE(dialog->m_bars[0][0].bSet);
    EXPECT_EQ(dialog->m_segments[15].nStartHour, 22);
    EXPECT_EQ(dialog->m_segments[15].nStartMinute, 30);
    EXPECT_TRUE(dialog->m_bars[0][135].bSet) << "the sixteenth segment, 22:30-23:10";
}

// ---- The T&A mode's view and the tree's Delete ----

TEST_F(TAItemWindows, DeletingAnItemTakesItOutOfTheLibraryTheViewAndTheTree)
{
    CMainFrame* frame = Frame();
    // Switches the frame to the T&A mode before its view and tree are used.
    ASSERT_TRUE(frame->GetShortcutBar()->ClickItem(kItemTA));
    auto* view = dynamic_cast<CTAItemView*>(frame->m_pViews[ostrel::shell::kPageTAItems]);
    ASSERT_NE(view, nullptr);
    const wxTreeItemId shifts = FindItemByText(*frame->m_pTATree, "Shift");
    frame->m_pTATree->SelectItem(shifts);
    // The page follows the selection through pending events, so the checks below have to wait for
    // them.
    PumpPending();
    EXPECT_EQ(frame->m_nPageIndex, ostrel::shell::kPageTAItems);
    ASSERT_EQ(view->m_nTAInfoCount, 2);
    EXPECT_EQ(view->m_listItems->GetItemText(1), "Extended");

    // The cache alone: an id it does not hold changes nothing.
    EXPECT_EQ(RemoveTAInfoFromCache(77, view), 0);
    EXPECT_EQ(view->m_nTAInfoCount, 2);

    // Delete asks, deletes in the library, and the view and the tree follow.
    const wxTreeItemId extended = FindItemByText(*frame->m_pTATree, "Extended");
    // The context menu is built for the item stored here, which the test sets in place of a
    // right-click.
    frame->m_pTATree->m_hCurrentItem = extended;
    const std::unique_ptr<wxMenu> menu = frame->m_pTATree->MakeContextMenu();
    ASSERT_NE(menu->FindItem(ID_TATREE_DELETE), nullptr);
    EXPECT_TRUE(menu->IsEnabled(ID_TATREE_DELETE));
    // The first answer is No and must leave everything as it was; the same call is then repeated
    // with Yes.
    ExpectMessageBox(wxID_NO);
    frame->m_pTATree->DeleteTAItem(extended);
    EXPECT_EQ(view->m_nTAInfoCount, 2) << "No keeps it";
    ExpectMessageBox(wxID_YES);
    frame->m_pTATree->DeleteTAItem(extended);
    // Asks the library itself, since the view and the tree could both drop the item while the
    // shift was still stored.
    CObLinkedList left;
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectShiftTreeList, &left), 1);
    EXPECT_FALSE(FindItemByText(*frame->m_pTATree, "Extended").IsOk());
    EXPECT_EQ(view->m_nTAInfoCount, 1);
    EXPECT_EQ(view->m_listItems->GetItemCount(), 1);

    // Delete is for those with every right on T&A, and only on an item.
    frame->m_pTATree->m_hCurrentItem = FindItemByText(*frame->m_pTATree, "Shift");
    EXPECT_FALSE(frame->m_pTATree->MakeContextMenu()->IsEnabled(ID_TATREE_DELETE));
    // The menu is built anew each time, so a new login takes effect without reopening the frame.
    // "Office" is a real item, which leaves the Modify right as the only reason for the disabled
    // command.
    LogInAs(ADMIN_LEVEL_CUSTOM_FIRST, "admin", {FeatureRight(FEATURE_TA, PERMISSION_MODIFY)});
    frame->m_pTATree->m_hCurrentItem = FindItemByText(*frame->m_pTATree, "Office");
    EXPECT_FALSE(frame->m_pTATree->MakeContextMenu()->IsEnabled(ID_TATREE_DELETE));
}

// ---- The in/out board ----

class TABoard : public TAItemWindows {
protected:
    // Owned by the fixture while the application keeps only its address, so it has to outlive
    // every window that reads users from it.
    CUserCache cache;
    TempDir dir;

    void SetUp() override
    {
        // The base resets the store, so it must run before the department, device, captions and
        // events that are added here.
        TAItemWindows::SetUp();
        for (const auto& [index, id, name, department] :
             std::vector<std::tuple<uint32_t, const char*, const char*, int>>{
                 {10, "4001", "Ann Berg", 1}, {11, "4002", "Bo Lind", 1}, {12, "4003", "Cy Holm", 3},
                 {3, "4004", "Di Moss", 1}}) {
            // Repeats the people seeded in the store with the same index, id and department, so
            // the cache and the store agree.
            UserCacheEntry entry{};
            entry.nUserIdn = index;
            CopyRecordText(entry.szUserID, id);
            CopyRecordText(entry.szName, name);
            entry.nDepartmentIdn = department;
            cache.Add(entry);
        }
        TheApp().m_pUserCache = &cache;
        SeedDepartment(4, 0, "Empty");
        SeedDevice(kKavio, MODEL_KAVIO, "Gate");
        // Key 0 is the way in and key 1 the way out for this device. Key 5 gets no row, which is
        // what leaves Cy's event without a label.
        Exec("INSERT INTO ta_event_config(device_id, key_code, caption, event_type) VALUES (" +
             std::to_string(kKavio) + ", 0, CAST('Check-In' AS BLOB), 1), (" + std::to_string(kKavio) +
             ", 1, CAST('Check-Out' AS BLOB), 2)");
        // Today's events, and one of Bo's eight days ago only.
        const int32_t today = UtcToLocalTime(DateTimeToTime(wxDateTime::Today()));
        // Offsets are seconds from local midnight. Ann has 08:00 in and 12:00 out, so only the
        // later one, Check-Out, may show.
        Log(today + 8 * 3600, 0, 4001);
        Log(today + 12 * 3600, 1, 4001);
        Log(today - 8 * 86400, 0, 4002);
        Log(today + 9 * 3600, 5, 4003);    // a key the table does not hold
        Log(today + 7 * 3600 + 5, 0, 4004);
    }
    // The user is given as the number in the id, such as 4001 for Ann, and not as her index 10.
    // The event goes in through the library as a batch of one.
    static void Log(int32_t time, int key, uint32_t user)
    {
        LogDataInfo entry = eventlog::Entry(kKavio, time, 55, user);
        entry.nTAKey = static_cast<uint16_t>(key);
        CObLinkedList batch;
        AddRecordCopy(batch, entry);
        ASSERT_EQ(OSTREL_CALL(Vigil, InsertLogDataInfo, &batch), 1);
    }
    // Goes through the T&A pane as a user would, then pumps events so the board exists. The result
    // is null if none opened, so tests check it before use.
    CTAIOBoardDlg* OpenBoard()
    {
        Frame()->m_pPaneTA->GetTaskPanel()->ClickItem(TASK_INOUT_BOARD);
        PumpPending();
        return CTAIOBoardDlg::Current();
    }
    // Reads the board in the order the grid shows, taking each row's record number to find its
    // data. The time is cut down to "t" or nothing, since its value depends on the day of the run.
    static std::vector<std::string> Rows(const CTAIOBoardDlg& board)
    {
        std::vector<std::string> rows;
        for (long row = 0; row < board.m_wndReport->GetRowCount(); ++row) {
            size_t record = 0;
            if (!board.m_wndReport->GetRowRecord(row, record))
                continue;
            const CTAIOBoardDlg::Row& r = board.m_rows[record];
            rows.push_back(std::to_string(r.icon) + "|" + r.name.utf8_string() + "|" +
                           (r.time.empty() ? "" : "t") + "|" + r.event.utf8_string());
        }
        return rows;
    }
    // Selects by text and pumps, so the rows are up to date on return. The ASSERT ends only this
    // helper, not the calling test.
    static void Choose(CTAIOBoardDlg* board, const wxString& text)
    {
        const wxTreeItemId item = FindItemByText(*board->m_tree, text);
        ASSERT_TRUE(item.IsOk()) << text;
        board->m_tree->SelectItem(item);
        PumpPending();
    }
};

TEST_F(TABoard, ShowsEachUsersLatestEventOfTheWeekAndExportsIt)
{
    // The expected rows put Di, whose last event is an entry, ahead of the two with icon 1. Cy has
    // an event today but no caption for its key, so the row stays with an empty time and event.
    CTAIOBoardDlg* board = OpenBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(TheApp().m_bInOutBoardOpen, 1);
    // Bo's event is eight days old; Cy's key has no label.
    EXPECT_EQ(Rows(*board), (std::vector<std::string>{"0|Di Moss|t|Check-In", "1|Ann Berg|t|Check-Out",
                                                       "1|Cy Holm||"}));

    // Opening again while it is open does nothing.
    Frame()->m_pPaneTA->GetTaskPanel()->ClickItem(TASK_INOUT_BOARD);
    PumpPending();
    // Closed windows can linger in the top-level list until wxWidgets destroys them, so those
    // being deleted are not counted.
    int boards = 0;
    for (wxWindow* window : wxTopLevelWindows)
        boards += dynamic_cast<CTAIOBoardDlg*>(window) && !window->IsBeingDeleted() ? 1 : 0;
    EXPECT_EQ(boards, 1);

    const std::string path = dir.File("board.csv");
    // Replaces the file prompt, so the export runs without a dialog. It stays set for the later
    // exports in this test.
    board->m_choosePath = [&] { return wxString::FromUTF8(path); };
    board->OnBnClickedExportCsv();
    const std::string ann = "X,Ann Berg," + FormatDateTime(UtcToLocalTime(DateTimeToTime(wxDateTime::Today())) +
                                                           12 * 3600) + ",Check-Out";
    std::string csv = ReadFile(path);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Status,Name,Event time,Event");
    EXPECT_NE(csv.find("\r\n" + ann), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nX,Cy Holm,,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nO,Di Moss,"), std::string::npos) << csv;
    EXPECT_NE(csv.back(), '\n') << "no line end after the last row";

    // The status column moved: its cells still go out as O or X, the names stay.
    board->m_wndReport->MoveColumn(CTAIOBoardDlg::kColStatus, 2);
    // The status is held as an icon number and needs its own translation to O or X. Moving the
    // column to position 2 shows that this follows the column itself and not the place it stands
    // in.
    board->OnBnClickedExportCsv();
    csv = ReadFile(path);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Name,Event time,Status,Event");
    EXPECT_NE(csv.find("\r\nCy Holm,,X,"), std::string::npos) << csv;

    // A department, a user whose index equals its id, and a department without users.
    Choose(board, "Works");
    EXPECT_EQ(Rows(*board), (std::vector<std::string>{"1|Cy Holm||"}));
    // Di's index is 3, the same as the id of the department just shown. If the selection were
    // compared by id alone, the board would keep Cy's row.
    Choose(board, "Di Moss");
    EXPECT_EQ(Rows(*board), (std::vector<std::string>{"0|Di Moss|t|Check-In"}));
    Choose(board, "Bo Lind");
    EXPECT_TRUE(Rows(*board).empty()) << "no T&A event in seven days";
    Choose(board, "Sales");
    // Ann and Di; Bo belongs to Sales too, but his only event is too old.
    EXPECT_EQ(Rows(*board).size(), 2u);
    Choose(board, "Empty");
    EXPECT_TRUE(Rows(*board).empty()) << "a department without users shows no rows";
    board->OnBnClickedExportCsv();
    EXPECT_EQ(Frame()->m_pMessageDlg->m_strMessage, "No data to export");

    board->OnBnClickedClose();
    // The board goes away through pending events, so the test waits for Current() to be null
    // before it checks that the open flag is cleared.
    ASSERT_TRUE(PumpUntil([] { return CTAIOBoardDlg::Current() == nullptr; }));
    EXPECT_EQ(TheApp().m_bInOutBoardOpen, 0);
}

TEST_F(TABoard, AUserLevelAdministratorNeverHasTheRoot)
{
    // Cy Holm's own administrator sees only his user, never everyone.
    LogInAs(ADMIN_LEVEL_USER, "4003");
    // The login is changed before this call, which builds the frame as well as the board, so both
    // start with the restricted administrator.
    CTAIOBoardDlg* board = OpenBoard();
    ASSERT_NE(board, nullptr);
    const wxTreeItemId root = board->m_tree->GetRootItem();
    EXPECT_EQ(board->m_tree->GetItemText(board->m_tree->GetSelection()), "Cy Holm");
    // Tries to widen the view to everyone. The selection must jump back to the user, and the
    // stored type and id, 12 being the index and not "4003", must agree with it.
    board->m_tree->SelectItem(root);
    PumpPending();
    EXPECT_EQ(board->m_tree->GetItemText(board->m_tree->GetSelection()), "Cy Holm");
    EXPECT_EQ(std::make_pair(board->m_nSelectedType, board->m_nSelectedId), std::make_pair(int(TREE_USER), 12));
    EXPECT_EQ(Rows(*board), (std::vector<std::string>{"1|Cy Holm||"}));
}

TEST_F(TABoard, ANewcomersFirstRuleAndBoard)
{
    // The T&A pane opens both windows.
    ExpectModal([&](wxDialog* dialog) {
        auto* rules = dynamic_cast<CTAHolidayRulesDlg*>(dialog);
        EXPECT_NE(rules, nullptr);
        if (!rules)
            return wxID_CANCEL;
        rules->OnBnClickedNewRule();
        rules->m_editName->ChangeValue("Public holidays on duty");
        // Set up inside the running answer, because the picker opens from within the rules window
        // while that is still shown.
        ExpectPickerChoosing(TREE_HOLIDAY, "Public Holidays");
        rules->OnBnClickedAdd();
        rules->m_radioKind[2]->SetValue(true);
        rules->OnBnClickedKind();
        ExpectPickerChoosing(TREE_DAILY_SCHEDULE, "Extended Day");
        rules->OnBnClickedSchedule();
        rules->OnBnClickedApply();
        SaveHiddenWindowScreenshot(rules, "ta-holiday-rules.png");
        // Cancel loses nothing here: Apply has already stored the rule, as the library shows after
        // the window has closed.
        return wxID_CANCEL;
    });
    Frame()->m_pPaneTA->GetTaskPanel()->ClickItem(TASK_HOLIDAY_RULES);
    CObLinkedList rules;
    ASSERT_EQ(OSTREL_CALL(Timecard, SelectHolidayRuleTreeList, &rules), 1);
    EXPECT_STREQ(static_cast<const TreeItemData*>(rules.GetHead()->pItem)->szName, "Public holidays on duty");

    CTAIOBoardDlg* board = OpenBoard();
    ASSERT_NE(board, nullptr);
    board->SetSize(board->FromDIP(wxSize(760, 480)));
    SaveScreenshot(board, "ta-inout-board.png");
    const std::string path = dir.File("first.csv");
    // The board was opened with the default selection, so the export covers everyone and Ann must
    // be in it.
    board->m_choosePath = [&] { return wxString::FromUTF8(path); };
    board->OnBnClickedExportCsv();
    EXPECT_NE(ReadFile(path).find("Ann Berg"), std::string::npos);
}

} // namespace
