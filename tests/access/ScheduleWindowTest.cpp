// The schedule window over the main frame and a fresh store: its tree of
// timezones and holiday sets, the nine-row grid, the manual input, the
// holiday editor and the transfer to simulated readers.

#include <algorithm>

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>

#include "access/ACHolidayDlg.h"
#include "access/SetupTimecodeDlg.h"
#include "access/TimeSchedule.h"
#include "app/DatePicker.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/WardenOps.h"
#include "devices/SelectDeviceTreeDlg.h"
#include "shell/TreeCtrls.h"
#include "tests/devices/DeviceDialogTesting.h"

using namespace ostrel::test;
using ostrel::access::RowTerm;

namespace {

// The tests call the window's handlers directly and mostly leave it hidden. Where a handler opens
// a dialog or message box, its answer is queued beforehand with ExpectModal or ExpectMessageBox,
// because the handler does not return until the box is answered.
class ScheduleWindow : public DeviceDialogTest {
protected:
    // The set is seeded after the base class has prepared the store. Its id 5 is what the tests
    // later look for in the stored rows and use to read its dates.
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        SeedNamed("holiday_set", 5, "Public");
    }
    // The window goes first, since its parent frame comes from the base fixture and must still
    // exist while the window is destroyed.
    void TearDown() override
    {
        window.reset();
        ostrel::sim::Reset();
        DeviceDialogTest::TearDown();
    }

    // Constructing the window is enough to fill the tree and load the first timezone; it is
    // neither shown nor run modally. The fixture keeps ownership, so the returned pointer is good
    // until the window is reset.
    CTimeSchedule* Open()
    {
        window = std::make_unique<CTimeSchedule>(frame->frame);
        return window.get();
    }

    // Gives the tree as nested text, children in brackets after their parent, so one string
    // comparison checks names, order and nesting together.
    std::string TreePicture() const
    {
        const wxTreeCtrl& tree = *window->m_treeSchedule;
        return Picture(tree, tree.GetRootItem());
    }
    // Items are looked up by text at each use because applying a holiday set rebuilds the tree,
    // after which an id kept from before would no longer be valid.
    wxTreeItemId Item(const char* text) const { return FindItemByText(*window->m_treeSchedule, text); }

    // The centre of slot `slot` of a row, in the window's coordinates.
    wxPoint SlotPoint(int row, int slot) const
    {
        // A slot is ten minutes wide and a row has 144 of them, so slot 48 begins at 8:00. The
        // offsets move the point inside the slot and off the frame's edge.
        const wxRect frame = window->RowFrameRect(row);
        return wxPoint(frame.GetLeft() + CTimeSchedule::kCellStep * slot + 2, frame.GetTop() + 10);
    }
    // Both end slots belong to the drag, and equal ends amount to a click on one slot. The
    // handlers are called in the order a real mouse would cause: press, move, release.
    void Drag(int row, int from, int to)
    {
        window->OnLButtonDown(SlotPoint(row, from));
        window->OnMouseMove(SlotPoint(row, to));
        window->OnLButtonUp(SlotPoint(row, to));
    }

    static std::string StoredName(int id)
    {
        TimezoneBasicInfo info{};
        return OSTREL_CALL(Warden, SelectTimezoneBasicInfo, id, &info) < 0 ? "<none>" : std::string(info.szName);
    }

    std::unique_ptr<CTimeSchedule> window;
};

} // namespace

TEST_F(ScheduleWindow, OpensWithBothRootsAndLoadsTheFirstTimezone)
{
    ASSERT_EQ(CTimeSchedule::Current(), nullptr);
    Open();
    EXPECT_EQ(CTimeSchedule::Current(), window.get());
    // When the window opens, the timezones stand in name order with the built-in ones among them,
    // which puts "Always" first and makes it the one loaded.
    EXPECT_EQ(TreePicture(), "(Timezone(Always Night shift No Time Office hours) Holiday(Public))");
    EXPECT_EQ(window->m_treeSchedule->GetItemText(window->m_treeSchedule->GetSelection()), "Always");
    EXPECT_EQ(window->m_editName->GetValue(), "Always");
    EXPECT_FALSE(window->m_btnApply->IsEnabled()) << "a built-in timezone cannot be saved";
    EXPECT_FALSE(window->m_btnReset->IsEnabled());
    // "Disable" comes ahead of the stored sets and stands for a holiday row without a set, stored
    // as -1.
    EXPECT_EQ(Rows(window->m_comboHoliday[0]), "Disable|Public");
    EXPECT_FALSE(window->m_pHolidayDlg->IsShown());
    for (int row = 0; row < CTimeSchedule::kRows; ++row)
        EXPECT_EQ(std::count(window->m_slots[row].begin(), window->m_slots[row].end(), true), 144)
            << "\"Always\" shows every slot of row " << row;

    // The name of a built-in timezone springs back.
    window->m_editName->SetValue("Sometimes");
    EXPECT_EQ(window->m_editName->GetValue(), "Always");

    window->SelectTreeItem(Item("Office hours"));
    EXPECT_EQ(window->m_editName->GetValue(), "Office hours");
    EXPECT_TRUE(window->m_btnApply->IsEnabled());
    window->Show();
    SaveScreenshot(window.get(), "schedule-window.png");
    window->Hide();
    // Destroying the window must clear the pointer that Current() returns, or later callers would
    // reach a dead window.
    window.reset();
    EXPECT_EQ(CTimeSchedule::Current(), nullptr);
}

TEST_F(ScheduleWindow, DraggingCopyingAndApplyingKeepTheScheduleOnTheServer)
{
    Open();
    window->SelectTreeItem(Item("Office hours"));

    // Both ends count: slot 48 starts at minute 480, or 8:00, and slot 107 ends at minute 1080, or
    // 18:00.
    Drag(1, 48, 107);
    EXPECT_EQ(window->m_terms[1][0], (RowTerm{8, 0, 18, 0}));
    Drag(0, 143, 0); // right to left over the whole Sunday row
    EXPECT_EQ(window->m_terms[0][0], (RowTerm{0, 0, 24, 0}));
    // Row 2 takes over the terms of row 1, the day before it.
    window->CopyPreviousDay(2);
    EXPECT_EQ(window->m_terms[2], window->m_terms[1]);
    // The first holiday list belongs to row 7 and the second to row 8.
    Choose(window->m_comboHoliday[0], "Public");
    window->Show();
    SaveScreenshot(window.get(), "schedule-grid.png");
    window->Hide();
    window->ApplyTimezone();

    CObLinkedList rows;
    // The window sends all nine rows, empty ones included, so nine come back for timezone 1,
    // "Office hours".
    ASSERT_EQ(OSTREL_CALL(Warden, SelectTimecodeInfo, 1, &rows), 9);
    std::vector<std::tuple<int, int, int, int>> stored; // row, holiday, start, end of term 1
    for (const TimecodeInfo* row : rows.Items<TimecodeInfo>())
        stored.emplace_back(row->nRow, row->nHolidayID, row->terms[0].nStart, row->terms[0].nEnd);
    // The grid's hours arrive as minutes: 8:00 is 480 and 18:00 is 1080. Row 7 carries 5, the id
    // of "Public", row 8 carries -1 for "Disable", and the weekday rows carry 0.
    EXPECT_EQ(stored, (std::vector<std::tuple<int, int, int, int>>{{0, 0, 0, 1440},
                                                                   {1, 0, 480, 1080},
                                                                   {2, 0, 480, 1080},
                                                                   {3, 0, 0, 0},
                                                                   {4, 0, 0, 0},
                                                                   {5, 0, 0, 0},
                                                                   {6, 0, 0, 0},
                                                                   {7, 5, 0, 0},
                                                                   {8, -1, 0, 0}}));
    EXPECT_EQ(window->m_treeSchedule->GetItemText(window->m_treeSchedule->GetSelection()), "Office hours")
        << "the applied timezone stays selected";
    EXPECT_EQ(window->m_terms[2][0], (RowTerm{8, 0, 18, 0})) << "reloaded from the server";
    EXPECT_EQ(Selected(window->m_comboHoliday[0]), "Public");

    // Reset clears the edit only; the server keeps the timezone until Apply.
    window->ResetSchedule();
    // An untouched RowTerm is the empty term, so this shows the row cleared in the window while
    // the stored one still has its hours.
    EXPECT_EQ(window->m_terms[1][0], RowTerm{});
    EXPECT_EQ(Selected(window->m_comboHoliday[0]), "Disable");
    // Loading the timezone again brings 8:00 to 18:00 back, which proves that the reset never
    // reached the store.
    EXPECT_EQ(window->LoadTimezone(1), 1);
    EXPECT_EQ(window->m_terms[1][0], (RowTerm{8, 0, 18, 0}));

    // A failed write says so and sends no time codes.
    ostrel::sim::Reset();
    // The basic record is written before the time codes, so a failure here has to stop the second
    // write. The simulator was reset just before, so the successful apply above does not count in
    // the check below.
    ostrel::sim::FailNext("UpdateTimezoneBasicInfo", -502);
    ExpectMessageBox();
    window->ApplyTimezone();
    EXPECT_EQ(MessageTexts().back(), "Fail to save data to server");
    EXPECT_EQ(ostrel::sim::CallCount("UpdateTimecodeInfo"), 0);
}

TEST_F(ScheduleWindow, ADragThatWouldMakeASixthRunIsUndone)
{
    Open();
    window->SelectTreeItem(Item("Office hours"));
    // Makes five runs of three slots, starting at slots 0, 20, 40, 60 and 80. The last covers
    // slots 80 to 82, hence 13:20 to 13:50, and fills the fifth and last term of the row.
    for (int run = 0; run < 5; ++run)
        Drag(3, run * 20, run * 20 + 2);
    // Terms and slots are copied, not referenced, so they still show the state before the refused
    // drags.
    const ostrel::access::RowTerms five = window->m_terms[3];
    EXPECT_EQ(five[4], (RowTerm{13, 20, 13, 50}));
    const ostrel::access::RowSlots slots = window->m_slots[3];

    // Slot 10 lies between the runs at 0 and 20 and touches neither, so setting it would need a
    // sixth term.
    Drag(3, 10, 10); // a clear slot between two runs
    EXPECT_EQ(window->m_terms[3], five);
    EXPECT_EQ(window->m_slots[3], slots);
    // Slot 41 is the middle of the run 40 to 42. Clearing it would leave 40 and 42 as separate
    // runs, again six in all.
    Drag(3, 41, 41); // splitting a run
    EXPECT_EQ(window->m_terms[3], five);
    // An undone drag still has to end, or the next mouse move would go on painting.
    EXPECT_FALSE(window->m_bDragging);
}

TEST_F(ScheduleWindow, AManagerSeesTheScheduleButCannotEditIt)
{
    // The login comes before the window opens, so the window is built with the manager's rights.
    LogInAs(ADMIN_LEVEL_MANAGER);
    Open();
    window->SelectTreeItem(Item("Office hours"));
    Drag(1, 48, 60);
    // No answer is queued for a dialog, so this counts on the right being checked before one is
    // created.
    window->EditRowManually(1); // opens nothing
    EXPECT_EQ(window->m_terms[1][0], RowTerm{});
    EXPECT_FALSE(window->m_btnApply->IsEnabled());
    EXPECT_FALSE(window->MayStartLabelEdit(Item("Office hours")));
    // The flags start as the opposite of what is expected, so the checks pass only if PopupEntries
    // really writes them.
    bool canDelete = true, canRename = true, canRefresh = false;
    ASSERT_TRUE(window->PopupEntries(Item("Office hours"), canDelete, canRename, canRefresh));
    EXPECT_FALSE(canDelete);
    EXPECT_FALSE(canRename);

    // Who edits the schedules: levels 1, 2 and 4, and a custom level only
    // with a right to change Access Control (the first entry of the feature
    // counts; none, or no entry, is no right).
    struct Case {
        int level;
        std::vector<PrivilegeInfo> rights;
        bool mayEdit;
    };
    // The levels are not a simple ranking: level 4 may edit while the manager may not. The last
    // case puts a full right behind an entry with none and still expects a refusal, because the
    // first entry decides.
    const Case cases[] = {
        {ADMIN_LEVEL_ADMINISTRATOR, {}, true},
        {ADMIN_LEVEL_OPERATOR, {}, true},
        {ADMIN_LEVEL_MANAGER, {}, false},
        {ADMIN_LEVEL_USER, {}, true},
        {7, {}, false},
        {7, {FeatureRight(FEATURE_MONITORING, PERMISSION_ALL)}, false},
        {7, {FeatureRight(FEATURE_ACCESS_CONTROL, PERMISSION_NONE)}, false},
        {7, {FeatureRight(FEATURE_ACCESS_CONTROL, PERMISSION_READ)}, false},
        {7, {FeatureRight(FEATURE_ACCESS_CONTROL, PERMISSION_MODIFY)}, true},
        {7, {FeatureRight(FEATURE_ACCESS_CONTROL, PERMISSION_ALL)}, true},
        {7, {FeatureRight(FEATURE_ACCESS_CONTROL, PERMISSION_NONE), FeatureRight(FEATURE_ACCESS_CONTROL, PERMISSION_ALL)},
         false},
    };
    // The window stays open while the login changes. MayEditSchedule is asked without a window and
    // must answer for whoever is logged in at that moment.
    for (const Case& c : cases) {
        LogInAs(c.level, "someone", c.rights);
        EXPECT_EQ(CTimeSchedule::MayEditSchedule(), c.mayEdit)
            << "level " << c.level << " with " << c.rights.size() << " entries";
    }
    // With Modify a custom level may rename but not delete.
    LogInAs(7, "custom", {FeatureRight(FEATURE_ACCESS_CONTROL, PERMISSION_MODIFY)});
    // Renaming and deleting need different rights, so the same open window now offers one without
    // the other.
    ASSERT_TRUE(window->PopupEntries(Item("Office hours"), canDelete, canRename, canRefresh));
    EXPECT_FALSE(canDelete);
    EXPECT_TRUE(canRename);
}

TEST_F(ScheduleWindow, ManualInputCorrectsRefusesReversedTermsAndReplacesTheRow)
{
    Open();
    window->SelectTreeItem(Item("Office hours"));
    CSetupTimecodeDlg* seen = nullptr;
    // The function plays the user while the dialog is open, and what it returns is the dialog's
    // result. Checks inside it use EXPECT, since ASSERT returns nothing and cannot be used in a
    // function that returns a value.
    ExpectModal([&](wxDialog* shown) -> int {
        auto* dialog = dynamic_cast<CSetupTimecodeDlg*>(shown);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return wxID_CANCEL;
        seen = dialog;
        // Called by hand because the fields are read and typed into right after it.
        dialog->OnInitDialog();
        // Row 0 is Sunday, so row 3 is Wednesday.
        EXPECT_EQ(dialog->m_editSchedule->GetValue(), "Wednesday");
        EXPECT_EQ(dialog->m_edits[0]->GetValue(), "00");
        SaveHiddenWindowScreenshot(dialog, "manual-input.png");
        // Term 1 "25":"30" to "24":"30" becomes 24:00-24:00; term 2 18:00 to 08:00 is reversed.
        const std::pair<int, const char*> typed[] = {{0, "25"}, {5, "30"}, {10, "24"}, {15, "30"},
                                                     {1, "18"}, {11, "8"},  {6, "75"}};
        // The fields lie in groups of five, one per term: 0 to 4 are start hours, 5 to 9 start
        // minutes, 10 to 14 end hours and 15 to 19 end minutes. Field 11 is thus the end hour of
        // term 2. ChangeValue sends no event, so the corrections are left to OnOK.
        for (const auto& [edit, text] : typed)
            dialog->m_edits[edit]->ChangeValue(text);
        // OnOK first writes corrected values back into the fields and then refuses the reversed
        // term. The dialog stays open with the corrections visible, and the next attempt starts
        // from them.
        EXPECT_FALSE(dialog->OnOK());
        EXPECT_EQ(dialog->m_edits[0]->GetValue(), "24");
        EXPECT_EQ(dialog->m_edits[5]->GetValue(), "00");
        EXPECT_EQ(dialog->m_edits[6]->GetValue(), "00") << "minute 75 becomes 00";
        // Term 2 now runs from 18:00 to 20:00, which is no longer reversed. Term 1 gets 7:00 to
        // 24:00, as its minutes were already corrected to 00.
        dialog->m_edits[11]->ChangeValue("20");
        dialog->m_edits[0]->ChangeValue("7");
        EXPECT_TRUE(dialog->OnOK());
        return dialog->GetReturnCode();
    });
    ExpectMessageBox();
    window->EditRowManually(3);
    // Shows that the dialog really opened; without this, a call that did nothing would skip the
    // checks inside the function. The pointer is only compared, as the dialog may be gone by now.
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Start time must be earlier than end time"});
    // The two terms overlap, and the row keeps both as typed.
    EXPECT_EQ(window->m_terms[3][0], (RowTerm{7, 0, 24, 0}));
    EXPECT_EQ(window->m_terms[3][1], (RowTerm{18, 0, 20, 0}));
    // Slot 42 begins at minute 420, or 7:00, so the grid was redrawn from the typed terms.
    EXPECT_TRUE(window->m_slots[3][42]);

    // Cancel leaves the row alone.
    ExpectModal([](wxDialog* shown) -> int {
        auto* dialog = static_cast<CSetupTimecodeDlg*>(shown);
        dialog->OnBnClickedClear();
        return wxID_CANCEL;
    });
    window->EditRowManually(3);
    EXPECT_EQ(window->m_terms[3][1], (RowTerm{18, 0, 20, 0}));
}

TEST_F(ScheduleWindow, TimezonesAreCreatedRenamedAndDeletedThroughTheTree)
{
    Open();
    window->OnNewTimezone();
    // The true argument ends the label edit and discards what was typed, so the timezone keeps its
    // proposed name.
    window->m_treeSchedule->EndEditLabel(Item("New Time Zone"), true);
    window->OnNewTimezone();
    // The plain name is taken by now, so the second timezone gets a number in brackets.
    window->m_treeSchedule->EndEditLabel(Item("New Time Zone(1)"), true);
    // New timezones are added at the end of their branch and not sorted in among the others.
    EXPECT_EQ(TreePicture(),
              "(Timezone(Always Night shift No Time Office hours New Time Zone New Time Zone(1)) Holiday(Public))");
    EXPECT_EQ(StoredName(3), "New Time Zone");
    EXPECT_EQ(StoredName(4), "New Time Zone(1)");
    EXPECT_EQ(window->m_editName->GetValue(), "New Time Zone(1)") << "the new timezone is selected";

    ExpectMessageBox();
    // The name is refused before anything is stored, so the old one remains on the server.
    window->RenameItem(Item("New Time Zone"), "Late/shift");
    EXPECT_EQ(MessageTexts().back(), "The comma(,) and slash(/) are not allowed.");
    EXPECT_EQ(StoredName(3), "New Time Zone");

    window->RenameItem(Item("New Time Zone"), "Late shift");
    EXPECT_EQ(StoredName(3), "Late shift");
    EXPECT_TRUE(Item("Late shift").IsOk());
    EXPECT_EQ(window->m_treeSchedule->GetItemText(window->m_treeSchedule->GetSelection()), "Late shift");
    EXPECT_EQ(frame->frame->GetTreeItemName(3, TREE_TIMEZONE), "Late shift") << "the main frame's list follows";

    EXPECT_FALSE(window->MayStartLabelEdit(Item("No Time")));
    EXPECT_FALSE(window->MayStartLabelEdit(Item("Timezone")));
    bool canDelete = true, canRename = true, canRefresh = false;
    // The root itself can be neither deleted nor renamed, but it can be refreshed. The starting
    // values are again the opposite of the expected ones.
    ASSERT_TRUE(window->PopupEntries(Item("Timezone"), canDelete, canRename, canRefresh));
    EXPECT_FALSE(canDelete);
    EXPECT_FALSE(canRename);
    EXPECT_TRUE(canRefresh);

    // Answering No must leave the timezone stored; the same call is then repeated with Yes.
    ExpectMessageBox(wxID_NO);
    window->DeleteItem(Item("Late shift"));
    EXPECT_EQ(StoredName(3), "Late shift");
    ExpectMessageBox(wxID_YES);
    window->DeleteItem(Item("Late shift"));
    EXPECT_EQ(MessageTexts().back(), "Confirm [Late shift] Delete?");
    EXPECT_EQ(StoredName(3), "<none>");
    EXPECT_FALSE(Item("Late shift").IsOk());
    // The main frame keeps a list of its own, which has to lose the entry as well.
    EXPECT_EQ(frame->frame->FindTreeItemData(TREE_TIMEZONE, 3), nullptr);
    // With its item gone, the selection falls back to the branch root, not to a neighbouring
    // timezone.
    EXPECT_EQ(window->m_treeSchedule->GetItemText(window->m_treeSchedule->GetSelection()), "Timezone");
}

TEST_F(ScheduleWindow, TheTimezoneLimitIsShownBeforeAnythingIsCreated)
{
    // With 1, 2, 253 and 254 the list holds 127.
    for (uint32_t id = 10; id < 10 + kTimezoneLimit - 5; ++id)
        SeedNamed("timezone", id, "Zone " + std::to_string(id));
    Open();
    window->OnNewTimezone(); // the 128th
    window->m_treeSchedule->EndEditLabel(Item("New Time Zone"), true);
    // The new timezone gets 3, the lowest free id, although higher ones are in use.
    EXPECT_EQ(StoredName(3), "New Time Zone");
    ExpectMessageBox();
    window->OnNewTimezone();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The count of time zone limit is 128. Can't create more time zone."});
    // The single insert is that of the 128th timezone. The second attempt stops at the window's
    // own check and never asks the library.
    EXPECT_EQ(ostrel::sim::CallCount("InsertTimezoneBasicInfo"), 1);
}

TEST_F(ScheduleWindow, TheHolidaySetLimitIsShownBeforeAnythingIsCreated)
{
    CObLinkedList stored;
    ASSERT_GE(OSTREL_CALL(Warden, SelectHolidayTreeList, &stored), 0);
    // The difference id - 100 is the number of sets seeded so far. With "Public" already stored
    // and a limit of 32, the loop adds 31 sets, ids 100 to 130.
    for (uint32_t id = 100; stored.GetCount() + (id - 100) < static_cast<size_t>(kHolidaySetLimit); ++id)
        SeedNamed("holiday_set", id, "Set " + std::to_string(id));
    Open();
    ExpectMessageBox();
    window->OnNewHoliday();
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"The count of holiday set limit is 32. Can't create more holiday set"});
    // The window itself stops the new set; the library is not called to refuse it.
    EXPECT_EQ(ostrel::sim::CallCount("InsertHolidayBasicInfo"), 0);
}

TEST_F(ScheduleWindow, HolidayEditorKeepsOneRowPerDateAndAppliesThem)
{
    Open();
    // An edit of a timezone that is not applied yet outlives applying a holiday set.
    window->SelectTreeItem(Item("Office hours"));
    // This stays unsaved in the grid from here on, and the check on row 1 after the apply looks
    // for it.
    Drag(1, 48, 107);
    window->SelectTreeItem(Item("Public"));
    CACHolidayDlg* editor = window->m_pHolidayDlg;
    // Selecting a holiday set opens the editor beside the grid; the timezone being edited stays
    // loaded.
    ASSERT_TRUE(editor->IsShown());
    EXPECT_EQ(editor->m_editName->GetValue(), "Public");
    EXPECT_EQ(editor->m_listHoliday->GetItemCount(), 0);

    editor->m_date->SetValue(wxDateTime(25, wxDateTime::Dec, 2026));
    editor->m_checkEveryYear->SetValue(true);
    editor->m_spinDays->SetValue(3);
    editor->OnBnClickedAdd();
    // The second add uses other settings for the same date on purpose. The row still reads "Every
    // Year" and "3 Days long" afterwards, so a repeated date is ignored and does not overwrite the
    // first.
    editor->m_checkEveryYear->SetValue(false);
    editor->m_spinDays->SetValue(1);
    editor->OnBnClickedAdd(); // the same date again
    editor->m_date->SetValue(wxDateTime(1, wxDateTime::Jan, 2027));
    editor->OnBnClickedAdd();
    ASSERT_EQ(editor->m_listHoliday->GetItemCount(), 2);
    EXPECT_EQ(editor->m_listHoliday->GetItemText(0, 1), "Every Year");
    EXPECT_EQ(editor->m_listHoliday->GetItemText(0, 2), "3 Days long");
    EXPECT_EQ(editor->m_listHoliday->GetItemText(1, 1), "Once");
    // FormatDate follows the locale, so the expected text is formatted the same way and not
    // written out.
    EXPECT_EQ(editor->m_listHoliday->GetItemText(0, 0), wxDateTime(25, wxDateTime::Dec, 2026).FormatDate());
    SaveScreenshot(editor, "holiday-editor.png");

    // The new name sits in the field without an event, and the apply has to read it from there.
    editor->m_editName->ChangeValue("Public holidays");
    ASSERT_TRUE(editor->OnBnClickedApply());
    CObLinkedList dates;
    ASSERT_EQ(OSTREL_CALL(Warden, SelectHolidayDataInfo, 5, &dates), 2);
    EXPECT_EQ(static_cast<const HolidayDataInfo*>(dates.GetHead()->pItem)->nDays, 3);
    EXPECT_TRUE(Item("Public holidays").IsOk()) << "the tree was rebuilt";
    // The holiday lists beside the grid must follow the new name too, not just the tree.
    EXPECT_EQ(Rows(window->m_comboHoliday[1]), "Disable|Public holidays");
    // The view stays on the set, shown again as the library holds it, and on the timezone.
    EXPECT_EQ(window->m_treeSchedule->GetItemText(window->m_treeSchedule->GetSelection()), "Public holidays");
    ASSERT_TRUE(editor->IsShown());
    ASSERT_EQ(editor->m_listHoliday->GetItemCount(), 2);
    EXPECT_EQ(editor->m_listHoliday->GetItemText(0, 1), "Every Year");
    EXPECT_EQ(editor->m_listHoliday->GetItemText(0, 2), "3 Days long");
    EXPECT_EQ(editor->m_listHoliday->GetItemText(1, 1), "Once");
    EXPECT_EQ(window->m_editName->GetValue(), "Office hours");
    EXPECT_EQ(window->m_terms[1][0], (RowTerm{8, 0, 18, 0}));

    // Selecting and deleting a row; Delete All; nothing is sent before Apply.
    editor->m_listHoliday->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Row 0, the December date, is the one selected, so the remaining row is the January one
    // marked "Once".
    editor->OnBnClickedDelete();
    ASSERT_EQ(editor->m_rows.size(), 1u);
    EXPECT_EQ(editor->m_listHoliday->GetItemText(0, 1), "Once");
    editor->OnBnClickedDeleteAll();
    EXPECT_EQ(editor->m_listHoliday->GetItemCount(), 0);
    dates.RemoveAll();
    // The editor is empty but the store still has both dates, because nothing was applied since.
    EXPECT_EQ(OSTREL_CALL(Warden, SelectHolidayDataInfo, 5, &dates), 2);

    // The 33rd date is refused with the limit.
    for (int day = 0; day < kHolidayDateLimit; ++day) {
        // The 32 dates run from 1 January to 1 February 2027 without a repeat, so all of them are
        // accepted.
        editor->m_date->SetValue(wxDateTime(1, wxDateTime::Jan, 2027) + wxDateSpan::Days(day));
        editor->OnBnClickedAdd();
    }
    ExpectMessageBox();
    // 1 March is not among the dates already listed, so it is refused for the count and not
    // ignored as a repeat.
    editor->m_date->SetValue(wxDateTime(1, wxDateTime::Mar, 2027));
    editor->OnBnClickedAdd();
    EXPECT_EQ(MessageTexts().back(), "The count of holiday limit is 32. Can't add more holiday.");
    EXPECT_EQ(editor->m_rows.size(), static_cast<size_t>(kHolidayDateLimit));

    editor->OnBnClickedClose();
    EXPECT_FALSE(editor->IsShown());
}

TEST_F(ScheduleWindow, ANewHolidaySetIsKeptOnceNamedOrApplied)
{
    Open();
    // Reads the sets from the library, not from the tree, because a set can be visible in the
    // window and still be withdrawn later.
    const auto stored = [] {
        CObLinkedList list;
        EXPECT_GE(OSTREL_CALL(Warden, SelectHolidayTreeList, &list), 0);
        std::string names;
        for (const TreeItemData* item : list.Items<TreeItemData>())
            names += std::string(names.empty() ? "" : "|") + item->szName;
        return names;
    };
    // Named through the tree, applied in the editor, or neither.
    window->OnNewHoliday();
    window->m_treeSchedule->EndEditLabel(Item("New Holiday"), true);
    window->RenameItem(Item("New Holiday"), "Harvest");
    window->OnNewHoliday();
    window->m_treeSchedule->EndEditLabel(Item("New Holiday"), true);
    // Applying counts as keeping the set even though neither its name nor its dates were changed.
    ASSERT_TRUE(window->m_pHolidayDlg->OnBnClickedApply());
    window->OnNewHoliday();
    window->m_treeSchedule->EndEditLabel(Item("New Holiday(1)"), true);
    // The third set is already in the store although nobody has touched it: a new set is written
    // at once and removed again if it stays untouched.
    EXPECT_EQ(stored(), "Harvest|New Holiday|New Holiday(1)|Public");

    // Closing the editor is what withdraws the set. The tree and the holiday lists must lose it as
    // well, and the user is asked nothing.
    window->m_pHolidayDlg->OnBnClickedClose();
    EXPECT_EQ(stored(), "Harvest|New Holiday|Public") << "the untouched set is withdrawn";
    EXPECT_EQ(TreePicture(), "(Timezone(Always Night shift No Time Office hours) Holiday(Harvest New Holiday Public))");
    EXPECT_EQ(Rows(window->m_comboHoliday[0]), "Disable|Harvest|New Holiday|Public");
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ScheduleWindow, HolidaySetsAreCreatedAndDeletedAndAManagerCannotEditThem)
{
    Open();
    window->OnNewHoliday();
    window->m_treeSchedule->EndEditLabel(Item("New Holiday"), true);
    EXPECT_TRUE(window->m_pHolidayDlg->IsShown());
    EXPECT_EQ(window->m_pHolidayDlg->m_editName->GetValue(), "New Holiday");
    // A new set is added at the end of the list, after "Public", and not in name order.
    EXPECT_EQ(Rows(window->m_comboHoliday[0]), "Disable|Public|New Holiday");
    ExpectMessageBox(wxID_YES);
    window->DeleteItem(Item("New Holiday"));
    // The editor was showing the deleted set, so it has to close with it.
    EXPECT_FALSE(window->m_pHolidayDlg->IsShown());
    EXPECT_EQ(TreePicture(), "(Timezone(Always Night shift No Time Office hours) Holiday(Public))");

    LogInAs(ADMIN_LEVEL_MANAGER);
    // The manager can still open a set to look at it. The login changed after the window was
    // opened, so the buttons must be updated when the set is selected.
    window->SelectTreeItem(Item("Public"));
    for (wxButton* button : {window->m_pHolidayDlg->m_btnAdd, window->m_pHolidayDlg->m_btnDelete,
                             window->m_pHolidayDlg->m_btnDeleteAll, window->m_pHolidayDlg->m_btnApply})
        EXPECT_FALSE(button->IsEnabled()) << button->GetLabel();
}

namespace {

// Answers the device picker with the readers of the given names checked.
void PickReaders(std::vector<std::string> names)
{
    // The names are captured by value because the function runs later, when the picker opens, and
    // PickReaders has returned by then. An empty list presses OK with nothing checked.
    ExpectModal([names](wxDialog* shown) -> int {
        auto* picker = dynamic_cast<CSelectDeviceTreeDlg*>(shown);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return wxID_CANCEL;
        // The schedule window must ask for a picker without RF readers, as those keep no
        // schedules.
        EXPECT_EQ(picker->m_nFilterKind, DEVICE_FILTER_NOT_RF);
        picker->OnInitDialog();
        std::vector<wxTreeItemId> items;
        // The lambda receives itself as an argument so that it can recurse. The items are gathered
        // first and clicked afterwards, so the clicks cannot disturb the walk through the tree.
        const auto visit = [&](auto&& self, const wxTreeItemId& parent) -> void {
            wxTreeItemIdValue cookie;
            for (auto child = picker->m_treeDevice->GetFirstChild(parent, cookie); child.IsOk();
                 child = picker->m_treeDevice->GetNextChild(parent, cookie)) {
                items.push_back(child);
                self(self, child);
            }
        };
        visit(visit, picker->m_treeDevice->GetRootItem());
        // Items are matched by their text, and a name that is not in the tree checks nothing and
        // raises no error.
        for (const auto& item : items)
            for (const std::string& name : names)
                if (picker->m_treeDevice->GetItemText(item) == name)
                    picker->ClickTreeItem(item, true);
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        picker->OnOK(press);
        return picker->GetReturnCode();
    });
}

} // namespace

TEST_F(ScheduleWindow, TransferReportsTheFailingReaderAndRetriesItAlone)
{
    Open();
    // Clears the simulator's call counts, so the totals below belong to this transfer alone.
    ostrel::sim::Reset();
    // The failure is used up by the first attempt, which lets the retry succeed.
    ostrel::sim::FailNext(ostrel::sim::kTimezoneTransferStep, -201, 1, kWenlo);
    PickReaders({"Lobby", "Warehouse"});
    ExpectMessageBox(wxID_NO); // Retry
    window->OnTransferToDevice();
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Fail to write time zone data to DeviceID[520]\nCannot connect to the socket"});
    EXPECT_EQ(ostrel::sim::CallCount("UpdateTimecodeInfoToDevice"), 2) << "the transfer and the retry";
    // The holidays are sent once, after the retry has finished, and not again for each attempt.
    EXPECT_EQ(ostrel::sim::CallCount("UpdateHolidayToDevice"), 1);
    for (uint32_t id : {static_cast<uint32_t>(kTarvo), static_cast<uint32_t>(kWenlo)}) {
        std::string bytes;
        EXPECT_EQ(ostrel::sim::ReadSection(id, ostrel::sim::kSectionTimezones, bytes), 0) << id;
        // Four timezones arrive at each reader: the two ordinary ones and the two built-in ones,
        // each with its nine rows.
        EXPECT_EQ(bytes.size(), 4 * (sizeof(TimezoneBasicInfo) + 9 * sizeof(TimecodeInfo))) << id;
        EXPECT_EQ(ostrel::sim::ReadSection(id, ostrel::sim::kSectionHolidays, bytes), 0) << id;
    }

    // Ignore goes on; a holiday failure names the holiday data.
    ClearModals();
    ostrel::sim::FailNext(ostrel::sim::kHolidayTransferStep, -201, 1, kTarvo);
    PickReaders({"Lobby"});
    ExpectMessageBox(wxID_CANCEL); // Ignore
    window->OnTransferToDevice();
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Fail to write holiday data to DeviceID[510]\nCannot connect to the socket"});
}

TEST_F(ScheduleWindow, TransferWithoutReadersOrWithAFailedFirstStepSendsNoHolidays)
{
    Open();
    ostrel::sim::Reset();
    PickReaders({});
    window->OnTransferToDevice();
    // An empty choice is reported in the status bar and not in a message box, and the library is
    // not called.
    EXPECT_EQ(StatusMessage(), "No selected device");
    EXPECT_EQ(ostrel::sim::CallCount("UpdateTimecodeInfoToDevice"), 0);

    // This fails the call as a whole, so no reader reports a result. The window must then stop
    // before the holidays.
    ostrel::sim::FailNext("UpdateTimecodeInfoToDevice", -502);
    PickReaders({"Lobby"});
    window->OnTransferToDevice();
    EXPECT_EQ(ostrel::sim::CallCount("UpdateHolidayToDevice"), 0);
    EXPECT_TRUE(MessageTexts().empty()) << "no summary is shown";
}

TEST_F(ScheduleWindow, TheMenuCommandOpensTheWindow)
{
    // The main frame reaches the window through a table of commands, which this call fills.
    RegisterAccessWindows();
    const auto* open = ostrel::shell::FindCommandDialog(ID_OPTION_SCHEDULE);
    ASSERT_NE(open, nullptr);
    bool shown = false;
    ExpectModal([&](wxDialog* dialog) -> int {
        shown = dynamic_cast<CTimeSchedule*>(dialog) != nullptr;
        // While the window runs, Current() must return the very dialog that was opened.
        EXPECT_EQ(CTimeSchedule::Current(), dialog);
        return wxID_CANCEL;
    });
    (*open)(frame->frame);
    EXPECT_TRUE(shown);
    // The command destroys its window before it returns.
    EXPECT_EQ(CTimeSchedule::Current(), nullptr);
    // Takes the entry out again so that later tests in the same process do not find the command
    // registered.
    ostrel::shell::RegisterCommandDialog(ID_OPTION_SCHEDULE, nullptr);
}
