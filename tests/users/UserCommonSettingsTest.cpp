// The common-setting wizard and the find-user dialog in the main frame, over
// the real libraries and a fresh store: where the wizard's pages lead, what
// Save writes (and what it leaves alone), its failures and rights; what each
// filter of the find dialog keeps, reading a card at a reader, and the
// dialog's way back into the user tree.

#include <algorithm>
#include <cstring>
#include <functional>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/DatePicker.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/CardField.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ProgressCtrlX.h"
#include "shell/ShortcutPanes.h"
#include "shell/StatusPopups.h"
#include "tests/users/UserViewsTesting.h"
#include "users/FindUserDlg.h"
#include "users/UserCommonWizard.h"

using namespace ostrel::test;
using namespace ostrel::shell;

namespace {

// Both texts are compared in full with what the wizard shows: this one with the result label of
// the final page, the next with the message box of a failed save. A change of wording in the
// wizard has to be made here too.
constexpr char kSuccess[] = "User Common Setting Success";
constexpr char kFailToSave[] = "Fail to save data to server";

// Local wall-clock seconds of a calendar date and hour, as the store keeps times.
int32_t WallClock(int year, int month, int day, int hour = 0)
{
    // The tm fields count years from 1900 and months from 0. timegm takes the parts as UTC, so the
    // clock digits go in unshifted whatever zone the machine is in: hour 17 is exactly 61200
    // seconds after midnight of the same date. The cast to 32 bits holds for dates up to January
    // 2038.
    tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    return static_cast<int32_t>(timegm(&parts));
}

// Reads the user straight from the store at each call, past the tree, the list view and the
// wizard. A failed read is reported but doesn't end the test; the caller then gets the record as
// it stands, which starts out zeroed.
UserBasicInfo Stored(int user)
{
    UserBasicInfo info{};
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, user, &info), 0);
    return info;
}

// A picture of a top-level window for a person to look at (into the folder
// OSTREL_SCREENSHOT_DIR names; nothing without one), grabbed from the screen
// with the window shown for the moment.
void Snapshot(wxWindow* window, const std::string& name)
{
    const std::string folder = ScreenshotFolder();
    if (folder.empty())
        return;
    // Remembered so that a window that was hidden, as in tests that never run it modally, is
    // hidden again afterwards.
    const bool shown = window->IsShown();
    window->Show();
    window->Raise();
    // The condition is never true, so this runs the event loop for the full time and lets the
    // window really appear and paint before it is copied.
    PumpUntil([] { return false; }, 1200);
    window->Refresh();
    window->Update();
    PumpUntil([] { return false; }, 300);
    const wxSize size = window->GetClientSize();
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The inner scope ends the memory DC before SaveFile: a bitmap must not be selected into a
        // DC any more when it is saved.
        wxMemoryDC memory(bitmap);
        // The window, then every shown control over it: a control with a
        // window of its own is copied from that window.
        std::function<void(wxWindow*)> copy = [&](wxWindow* part) {
            // Pending paints are carried out at once, since the copy takes whatever pixels the
            // control shows at that moment.
            part->Update();
            const wxSize partSize = part->GetClientSize();
            // Both points are screen positions, so their difference is the place of the control's
            // client area within the picture, however deeply the control is nested. For the window
            // itself it comes to (0, 0).
            const wxPoint at = part->ClientToScreen(wxPoint(0, 0)) - origin;
            wxClientDC source(part);
            memory.Blit(at.x, at.y, partSize.x, partSize.y, &source, 0, 0);
            // Children are copied after their parent and so land on top of it. Hidden ones would
            // bring in stale pixels, and top-level children are windows of their own with no place
            // in this picture.
            for (wxWindow* child : part->GetChildren())
                if (child->IsShown() && !child->IsTopLevel())
                    copy(child);
        };
        copy(window);
    }
    EXPECT_TRUE(bitmap.SaveFile(wxString::FromUTF8(folder + "/" + name), wxBITMAP_TYPE_PNG)) << name;
    if (!shown)
        window->Hide();
}

// Common ground for the wizard tests. They work the wizard either directly, through its pages and
// PressNext, or through RunFromTree, which goes the whole way from the tree's command to the
// store.
class CommonSetting : public UserViewsTest {
protected:
    void SetUp() override
    {
        UserViewsTest::SetUp();
        // Dee is the one user without a department. The record is written before Open, so it is in
        // the store when the frame starts.
        SeedUser(13, "4004", "Dee Nord", 0);
        Open();
    }

    CPSMainTreeCtrl* Tree() const { return Frame()->m_pUserTree; }
    wxTreeItemId ItemOf(int type, uint32_t id) const
    {
        // An id with no record in the tree gives an invalid item instead of a null access; IsOk
        // tells the two apart.
        const TreeItemData* record = Frame()->FindTreeItemData(type, id);
        return record ? wxTreeItemId(record->hTreeItem) : wxTreeItemId();
    }
    // The settings chosen on page 1 by their texts, then Next.
    static void Choose(CUserCommonWizard& wizard, std::initializer_list<const char*> settings)
    {
        CUserCommonWizardPage1* page = wizard.m_page1;
        for (const char* setting : settings) {
            // Looked up by text for each setting, because every Add takes a row out of the list
            // and shifts the ones below it.
            const int row = page->m_listUnselected->FindString(setting);
            // A failed ASSERT leaves only this helper: Next is then not pressed and the calling
            // test goes on, so later failures can follow from this one.
            ASSERT_NE(row, wxNOT_FOUND) << setting;
            page->m_listUnselected->SetSelection(row);
            page->OnBnClickedAdd();
        }
        wizard.PressNext();
    }
    // Searches the tree of the department page from its root down, depth first, and hands the
    // first item with the id to the page's click handler, as if it had been clicked. Id 0 is how
    // the tests choose the root. The page must have been reached first, since its tree is searched
    // as it stands.
    static void ChooseDepartment(CUserCommonWizard& wizard, uint32_t id)
    {
        CUserCommonWizardPage5* page = wizard.m_page5;
        CPSTreeCtrl* tree = page->m_treeDepartment;
        // A std::function because the lambda calls itself and needs a name to do so. An invalid
        // item means the branch holds no match, and the search goes on with the next sibling.
        std::function<wxTreeItemId(const wxTreeItemId&)> find = [&](const wxTreeItemId& item) -> wxTreeItemId {
            const TreeItemData* record = tree->GetItemRecord(item);
            if (record && record->nItemID == id)
                return item;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
                 child = tree->GetNextChild(item, cookie))
                if (wxTreeItemId found = find(child); found.IsOk())
                    return found;
            return {};
        };
        const wxTreeItemId item = find(tree->GetRootItem());
        ASSERT_TRUE(item.IsOk()) << id;
        // The flag says that the click hit an item; the test of unreadable departments passes
        // false with an invalid item for a click beside them all.
        page->OnNMClickTree(item, true);
    }
    std::vector<int> Departments(std::initializer_list<int> users) const
    {
        std::vector<int> departments;
        for (int user : users)
            departments.push_back(Stored(user).nDepartmentIdn);
        return departments;
    }
    // Runs the user tree's "Common Setting" on an item; `drive` works the wizard.
    void RunFromTree(const wxTreeItemId& item, std::function<void(CUserCommonWizard&)> drive)
    {
        // The handler has to be in place before the command is sent, because the modal dialog
        // opens and ends inside ProcessEvent. When RunFromTree returns, the wizard has been worked
        // and closed.
        ExpectModal([drive](wxDialog* shown) {
            auto* wizard = dynamic_cast<CUserCommonWizard*>(shown);
            EXPECT_NE(wizard, nullptr) << "another dialog opened";
            if (wizard)
                drive(*wizard);
            // Closing with Cancel undoes nothing: the writes are made by the Save button while the
            // wizard is open, which is why the tests can look at the store afterwards.
            return int(wxID_CANCEL);
        });
        // The event carries only the command's id, so the item it is meant for is handed over in
        // m_hCurrentItem.
        Tree()->m_hCurrentItem = item;
        wxCommandEvent command(wxEVT_MENU, ID_USERTREE_COMMON_SETTING);
        Tree()->GetEventHandler()->ProcessEvent(command);
    }
};

TEST_F(CommonSetting, PagesLeadToTheChosenSettingsOnlyAndBackTheSameWay)
{
    // The last case picks the security level before the dates and still expects the dates page
    // first: the order of pages is fixed and doesn't follow the order of choosing. The first case
    // shows that with no setting chosen, Next goes from page 1 straight to the end.
    struct Case {
        std::vector<const char*> chosen;
        std::vector<int> forward; // pages shown by Next, from page 1 on
    } cases[] = {
        {{}, {CUserCommonWizard::kPageEnd}},
        {{"Department"}, {CUserCommonWizard::kPageDepartment, CUserCommonWizard::kPageEnd}},
        {{"Start/Expiry Date", "Department"},
         {CUserCommonWizard::kPageDates, CUserCommonWizard::kPageDepartment, CUserCommonWizard::kPageEnd}},
        {{"1:1 Security Level", "Start/Expiry Date", "Department"},
         {CUserCommonWizard::kPageDates, CUserCommonWizard::kPageSecurity, CUserCommonWizard::kPageDepartment,
          CUserCommonWizard::kPageEnd}},
    };
    for (const Case& c : cases) {
        CUserCommonWizard wizard(Frame());
        wizard.SetActivePage(0);
        EXPECT_FALSE(wizard.IsBackEnabled());
        CUserCommonWizardPage1* page1 = wizard.m_page1;
        for (const char* setting : c.chosen) {
            page1->m_listUnselected->SetSelection(page1->m_listUnselected->FindString(setting));
            page1->OnBnClickedAdd();
        }
        std::vector<int> seen;
        // Next is pressed once for each expected page, so the last press must land on the final
        // page, where Finish is checked below.
        for (size_t step = 0; step < c.forward.size(); ++step) {
            wizard.PressNext();
            seen.push_back(wizard.GetActiveIndex());
        }
        EXPECT_EQ(seen, c.forward) << c.chosen.size();
        EXPECT_TRUE(wizard.IsFinishShown());
        EXPECT_TRUE(wizard.IsBackEnabled());
        // Back walks the same pages in reverse, to page 1.
        std::vector<int> back;
        while (wizard.GetActiveIndex() != 0) {
            wizard.PressBack();
            back.push_back(wizard.GetActiveIndex());
        }
        // The walk back starts on the final page, which is therefore left out, and ends on page 1,
        // which Next never listed. Forward {dates, department, end} becomes {department, dates,
        // 0}; forward {end} becomes just {0}.
        std::vector<int> expected(c.forward.rbegin() + 1, c.forward.rend());
        expected.push_back(0);
        EXPECT_EQ(back, expected);
    }
}

TEST_F(CommonSetting, FirstPageMovesSettingsOneByOneAllAtOnceAndByDoubleClick)
{
    CUserCommonWizard wizard(Frame());
    wizard.SetActivePage(0);
    CUserCommonWizardPage1* page = wizard.m_page1;
    auto texts = [](wxListBox* list) {
        std::vector<std::string> out;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            out.push_back(list->GetString(i).utf8_string());
        return out;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts(page->m_listUnselected), (Texts{"Start/Expiry Date", "1:1 Security Level", "Department"}));
    page->OnBnClickedAddAll();
    EXPECT_EQ(texts(page->m_listSelected), (Texts{"Start/Expiry Date", "1:1 Security Level", "Department"}));
    // Row 0 is the start and expiry dates. Removing it leaves no current row, which the second
    // Remove below relies on.
    page->m_listSelected->SetSelection(0);
    page->OnBnClickedRemove();
    EXPECT_EQ(texts(page->m_listUnselected), (Texts{"Start/Expiry Date"}));
    page->OnBnClickedRemove(); // nothing current: nothing moves
    EXPECT_EQ(texts(page->m_listSelected), (Texts{"1:1 Security Level", "Department"}));
    page->OnBnClickedRemoveAll();
    // The dates were already back on the left and the two others come after them, so the list has
    // its first order again.
    EXPECT_EQ(texts(page->m_listUnselected), (Texts{"Start/Expiry Date", "1:1 Security Level", "Department"}));
    EXPECT_TRUE(texts(page->m_listSelected).empty());

    // Row 2 is the department. The event is built by hand with the list's own id and object, so it
    // goes through the page's event table like a real double click, with no Add button involved.
    page->m_listUnselected->SetSelection(2);
    wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, CUserCommonWizardPage1::IDC_LIST_UNSELECTED);
    dclick.SetEventObject(page->m_listUnselected);
    page->m_listUnselected->GetEventHandler()->ProcessEvent(dclick);
    EXPECT_EQ(texts(page->m_listSelected), (Texts{"Department"}));
    Snapshot(&wizard, "common-setting-select.png");
}

TEST_F(CommonSetting, NothingChosenGoesToTheFinalPageAndSaveWritesNothingButSucceeds)
{
    // The whole record is kept and compared byte by byte at the end, so a change to any field
    // would show, not only to those the wizard can set.
    const UserBasicInfo before = Stored(10);
    RunFromTree(Tree()->GetRootItem(), [&](CUserCommonWizard& wizard) {
        // An empty choice makes Choose do nothing but press Next.
        Choose(wizard, {});
        ASSERT_EQ(wizard.GetActiveIndex(), CUserCommonWizard::kPageEnd);
        CUserCommonWizardPageEnd* end = wizard.m_pageEnd;
        EXPECT_TRUE(end->m_btnSave->IsEnabled());
        EXPECT_EQ(end->m_progress->GetPos(), 0);
        end->OnBnClickedSave();
        EXPECT_EQ(end->m_staticResult->GetLabel(), kSuccess);
        // After a successful save from the tree, Save and Back are both off and only Finish is
        // left, which fits the emptied item list checked below.
        EXPECT_FALSE(end->m_btnSave->IsEnabled());
        EXPECT_EQ(end->m_progress->GetPos(), 100);
        EXPECT_FALSE(wizard.IsBackEnabled());
        EXPECT_TRUE(wizard.IsFinishShown());
        // The tree's items are spent: another save has nothing to write.
        EXPECT_EQ(wizard.m_pItemList->GetCount(), 0);
        Snapshot(&wizard, "common-setting-final.png");
    });
    EXPECT_TRUE(MessageTexts().empty());
    const UserBasicInfo after = Stored(10);
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
}

TEST_F(CommonSetting, DepartmentMovesOnlyTheUsersBelowTheItemThatAreElsewhere)
{
    // Tree: Sales(1) > North(2) with Ann (10), Bo (11) in Sales; Cy (12) in
    // Works(3); Dee (13) without a department.
    struct Case {
        const char* name;
        int type;
        uint32_t item;      // the item the command is given on
        uint32_t chosen;    // the department chosen on page 5
        std::vector<int> after; // departments of 10, 11, 12, 13
        bool moves;             // whether anybody changes department
    } cases[] = {
        {"root chosen from the root", TREE_DEPARTMENT, 0, 0, {0, 0, 0, 0}, true},
        {"Works chosen from Sales", TREE_DEPARTMENT, 1, 3, {3, 3, 3, 0}, true},
        {"Sales chosen from Sales", TREE_DEPARTMENT, 1, 1, {1, 1, 3, 0}, true},
        {"North chosen from North", TREE_DEPARTMENT, 2, 2, {2, 1, 3, 0}, false},
    };
    for (const Case& c : cases) {
        // Start from the seeded departments again.
        CObLinkedList reset;
        // Each case changes the store, so the four users are put back with one call for them all;
        // otherwise a case would start from the result of the one before.
        for (auto [user, department] : {std::pair{10, 2}, {11, 1}, {12, 3}, {13, 0}}) {
            UserDepartmentChange change{};
            change.nUserIdn = static_cast<uint32_t>(user);
            change.nDepartmentIdn = static_cast<uint32_t>(department);
            AddRecordCopy(reset, change);
        }
        ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserDepartment, &reset), 0);
        TreeItemData root{};
        root.nType = TREE_DEPARTMENT;
        Tree()->SelectTreeItemData(&root);

        // Item 0 stands for the root, which is taken from the tree itself; other ids are looked up
        // through their records.
        const wxTreeItemId item = c.item == 0 ? Tree()->GetRootItem() : ItemOf(c.type, c.item);
        ASSERT_TRUE(item.IsOk()) << c.name;
        // This has to come after the set-up above, whose own UpdateUserDepartment call would
        // otherwise be counted and make the North case fail.
        ostrel::sim::Reset();
        RunFromTree(item, [&](CUserCommonWizard& wizard) {
            EXPECT_EQ(wizard.m_bTreeMode, 1);
            Choose(wizard, {"Department"});
            ChooseDepartment(wizard, c.chosen);
            wizard.PressNext();
            wizard.m_pageEnd->OnBnClickedSave();
            EXPECT_EQ(wizard.m_pageEnd->m_staticResult->GetLabel(), kSuccess) << c.name;
        });
        EXPECT_EQ(Departments({10, 11, 12, 13}), c.after) << c.name;
        // No user changes: no call at all.
        EXPECT_EQ(ostrel::sim::CallCount("UpdateUserDepartment") > 0, c.moves) << c.name;
    }
}

TEST_F(CommonSetting, OnlyStartDateCheckedSetsTheStartAndSendsExpiryZero)
{
    // Taken from Bo but compared with Ann as well further down, which works as long as both are
    // seeded with the same expiry.
    const int32_t expiryBefore = Stored(11).nExpiryTime;
    RunFromTree(ItemOf(TREE_DEPARTMENT, 1), [&](CUserCommonWizard& wizard) {
        Choose(wizard, {"Start/Expiry Date"});
        CUserCommonWizardPage2* page = wizard.m_page2;
        ASSERT_EQ(wizard.GetActiveIndex(), CUserCommonWizard::kPageDates);
        page->m_checkStart->SetValue(true);
        // The time of day, 15:30, must be dropped: the start is expected at midnight of 1 March.
        page->m_dateStart->SetValue(wxDateTime(1, wxDateTime::Mar, 2027, 15, 30));
        // An expiry is filled in while its box stays unchecked. It must have no effect: the page
        // gives 0 for it, and the store check below shows that 0 leaves the stored expiry as it
        // was instead of clearing it.
        page->m_dateExpiry->SetValue(wxDateTime(30, wxDateTime::Jun, 2028));
        page->m_editExpiryHour->ChangeValue("17");
        Snapshot(&wizard, "common-setting-dates.png");
        wizard.PressNext();
        wizard.m_pageEnd->OnBnClickedSave();
        EXPECT_EQ(page->m_nStartTime, WallClock(2027, 3, 1));
        EXPECT_EQ(page->m_nExpiryTime, 0);
    });
    for (int user : {10, 11}) {
        EXPECT_EQ(Stored(user).nStartTime, WallClock(2027, 3, 1)) << user;
        EXPECT_EQ(Stored(user).nExpiryTime, expiryBefore) << user;
    }
    // Outside the item: untouched.
    EXPECT_EQ(Stored(12).nStartTime, WallClock(2000, 1, 1));

    // Both dates, the expiry at its hour.
    RunFromTree(ItemOf(TREE_DEPARTMENT, 3), [&](CUserCommonWizard& wizard) {
        Choose(wizard, {"Start/Expiry Date"});
        CUserCommonWizardPage2* page = wizard.m_page2;
        page->m_checkStart->SetValue(true);
        page->m_checkExpiry->SetValue(true);
        page->m_dateStart->SetValue(wxDateTime(2, wxDateTime::Jan, 2026));
        page->m_dateExpiry->SetValue(wxDateTime(30, wxDateTime::Jun, 2028));
        page->m_editExpiryHour->ChangeValue("17");
        wizard.PressNext();
        wizard.m_pageEnd->OnBnClickedSave();
    });
    EXPECT_EQ(Stored(12).nStartTime, WallClock(2026, 1, 2));
    // The hour box is added to the picked day: 30 June 2028 with "17" is stored as 17:00 of that
    // day. The start has no hour and stays at midnight.
    EXPECT_EQ(Stored(12).nExpiryTime, WallClock(2028, 6, 30, 17));
}

TEST_F(CommonSetting, ExpiryHourOutsideTheDayKeepsThePageOrBecomes23)
{
    CUserCommonWizard wizard(Frame());
    wizard.SetActivePage(0);
    // Neither date box is checked here, and the hour is still tested, so a bad hour holds the page
    // even when no expiry would be written.
    Choose(wizard, {"Start/Expiry Date"});
    CUserCommonWizardPage2* page = wizard.m_page2;
    const std::string box = "Please enter an integer between 0 and 23";
    for (const char* text : {"", "x"}) {
        // Clearing first makes MessageTexts hold only the box of this round, so exactly one box
        // per press is proved.
        ClearModals();
        ExpectMessageBox();
        // ChangeValue sends no text event, so the bad text stays in the field until Next tests it.
        // SetValue, used below for "24", does send one, and there the box comes and the text turns
        // into 23 at once, before Next.
        page->m_editExpiryHour->ChangeValue(text);
        wizard.PressNext();
        EXPECT_EQ(wizard.GetActiveIndex(), CUserCommonWizard::kPageDates) << text;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{box}) << text;
    }
    ClearModals();
    ExpectMessageBox();
    page->m_editExpiryHour->SetValue("24");
    EXPECT_EQ(page->m_editExpiryHour->GetValue(), "23");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{box});
    // With 23 in the field the page is content, and as no other setting was chosen the next page
    // is the final one.
    wizard.PressNext();
    EXPECT_EQ(wizard.GetActiveIndex(), CUserCommonWizard::kPageEnd);
}

TEST_F(CommonSetting, AFailedWriteStopsTheSaveKeepsEarlierWritesAndMovesNobody)
{
    RunFromTree(ItemOf(TREE_DEPARTMENT, 1), [&](CUserCommonWizard& wizard) {
        Choose(wizard, {"Start/Expiry Date", "1:1 Security Level", "Department"});
        wizard.m_page2->m_checkStart->SetValue(true);
        wizard.m_page2->m_dateStart->SetValue(wxDateTime(1, wxDateTime::Mar, 2027));
        wizard.PressNext();
        wizard.m_page4->m_comboLevel->SetSelection(4);
        // The level is not the row number: row 4 of the list stands for 264.
        EXPECT_EQ(wizard.m_page4->GetSecurityLevel(), 264);
        Snapshot(&wizard, "common-setting-security.png");
        wizard.PressNext();
        ChooseDepartment(wizard, 3);
        Snapshot(&wizard, "common-setting-department.png");
        wizard.PressNext();
        // The first user's dates go in, then its security level fails.
        ostrel::sim::FailNext("UpdateUserFingerPrintSecurityLevel", -502);
        // The failure and the box are set up right before Save, after all pages have been passed,
        // so that nothing but the save can use them up.
        ExpectMessageBox();
        wizard.m_pageEnd->OnBnClickedSave();
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kFailToSave});
        // Unlike after a success, Save stays enabled and the result text empty, so the user can
        // try again.
        EXPECT_TRUE(wizard.m_pageEnd->m_btnSave->IsEnabled());
        EXPECT_TRUE(wizard.m_pageEnd->m_staticResult->GetLabel().empty());
    });
    // Below Sales the users come in tree order; exactly one got its dates.
    const int32_t march = WallClock(2027, 3, 1);
    // The two comparisons give true or false, and they differ only if exactly one of the users has
    // the new date. This keeps the test free of which of them comes first in the tree.
    EXPECT_NE(Stored(10).nStartTime == march, Stored(11).nStartTime == march);
    // Departments are written last, for all users together, so a failure in an earlier write means
    // that the move is never reached.
    EXPECT_EQ(Departments({10, 11}), (std::vector<int>{2, 1}));

    // A failing department move: every other write stays, nobody moves.
    ClearModals();
    RunFromTree(ItemOf(TREE_DEPARTMENT, 1), [&](CUserCommonWizard& wizard) {
        Choose(wizard, {"Department"});
        ChooseDepartment(wizard, 3);
        wizard.PressNext();
        ostrel::sim::FailNext("UpdateUserDepartment", -502);
        ExpectMessageBox();
        wizard.m_pageEnd->OnBnClickedSave();
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{kFailToSave});
    });
    EXPECT_EQ(Departments({10, 11}), (std::vector<int>{2, 1}));
}

TEST_F(CommonSetting, UnreadableDepartmentsStillOpenThePageWithAnEmptyName)
{
    CUserCommonWizard wizard(Frame());
    wizard.SetActivePage(0);
    // Set before Choose, because the departments are read when Next opens the page, which happens
    // inside Choose.
    ostrel::sim::FailNext("SelectDepartmentInfoList", -502);
    ExpectMessageBox();
    Choose(wizard, {"Department"});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    ASSERT_EQ(wizard.GetActiveIndex(), CUserCommonWizard::kPageDepartment);
    // Both start with values that can't be a right answer. When name comes out empty below, it was
    // written by the call and not merely left alone.
    uint32_t id = 99;
    std::string name = "x";
    EXPECT_FALSE(wizard.m_page5->GetChosenDepartment(id, name));
    // The tree still has its items after the failed read, so a department can be chosen by id;
    // only its name is unknown.
    ChooseDepartment(wizard, 3);
    EXPECT_TRUE(wizard.m_page5->GetChosenDepartment(id, name));
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(name, "");
    // A click beside every item chooses nothing.
    wizard.m_page5->OnNMClickTree(wxTreeItemId(), false);
    EXPECT_FALSE(wizard.m_page5->GetChosenDepartment(id, name));
}

TEST_F(CommonSetting, UserListRowsGetTheSettingAndTheListWizardKeepsItsOwnCopies)
{
    auto* view = dynamic_cast<CUserListView*>(Frame()->GetView(kPageUserList));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->LoadUserList(0));
    view->RefillReport();
    // Select Ann and Dee.
    view->m_wndReport->ClearSelection();
    // Rows are found by their user ID text, so the test doesn't depend on how the report is
    // sorted.
    for (long row = 0; row < view->m_wndReport->GetRowCount(); ++row) {
        const wxString id = view->m_wndReport->GetRowText(row, CUserListView::kColUserID);
        if (id == "4001" || id == "4004")
            view->m_wndReport->SelectRow(row);
    }
    ExpectModal([](wxDialog* shown) {
        auto* wizard = dynamic_cast<CUserCommonWizard*>(shown);
        EXPECT_NE(wizard, nullptr);
        if (!wizard)
            return int(wxID_CANCEL);
        // From the list the wizard runs with tree mode off and gets just the two selected users,
        // where a tree run collects the users below an item.
        EXPECT_EQ(wizard->m_bTreeMode, 0);
        EXPECT_EQ(wizard->m_pItemList->GetCount(), 2);
        Choose(*wizard, {"Department"});
        ChooseDepartment(*wizard, 3);
        wizard->PressNext();
        wizard->m_pageEnd->OnBnClickedSave();
        EXPECT_EQ(wizard->m_pageEnd->m_staticResult->GetLabel(), kSuccess);
        // The view read its rows again; a second save works on the wizard's copies.
        wizard->PressBack();
        wizard->PressNext();
        wizard->m_pageEnd->OnBnClickedSave();
        // Both items are still there after two saves, whereas a run from the tree ends with an
        // empty list after its first.
        EXPECT_EQ(wizard->m_pItemList->GetCount(), 2);
        return int(CUserCommonWizard::ID_WIZFINISH);
    });
    // Replaces the popup menu: instead of waiting for a click it checks that the command is
    // enabled and answers with its id. The wizard then opens inside OnReportRowRClick, so the
    // modal handler has to be set before that call.
    view->m_chooseFromMenu = [](wxMenu& menu, const wxPoint&) {
        EXPECT_TRUE(menu.IsEnabled(CUserListView::ID_COMMON_SETTING));
        return int(CUserListView::ID_COMMON_SETTING);
    };
    view->OnReportRowRClick(0, wxPoint());
    // Ann and Dee go to Works. Bo wasn't selected and stays in Sales, and Cy was in Works from the
    // start.
    EXPECT_EQ(Departments({10, 11, 12, 13}), (std::vector<int>{3, 1, 3, 3}));
}

TEST_F(CommonSetting, TreeCommandNeedsModifyRightsAndAnItemThatIsNoUser)
{
    // Two conditions must both hold: the administrator's level, and an item that is a department
    // or the root. The third case fails on the item alone, the last two on the level alone.
    struct Case {
        int level;
        int type;
        uint32_t id;
        bool enabled;
    } cases[] = {
        {ADMIN_LEVEL_ADMINISTRATOR, TREE_DEPARTMENT, 1, true},
        {ADMIN_LEVEL_ADMINISTRATOR, TREE_DEPARTMENT, 0, true},
        {ADMIN_LEVEL_ADMINISTRATOR, TREE_USER, 10, false},
        {ADMIN_LEVEL_MANAGER, TREE_DEPARTMENT, 1, false},
        {ADMIN_LEVEL_USER, TREE_DEPARTMENT, 1, false},
    };
    for (const Case& c : cases) {
        LogInAs(c.level);
        Tree()->m_hCurrentItem = c.id == 0 ? Tree()->GetRootItem() : ItemOf(c.type, c.id);
        ASSERT_TRUE(Tree()->m_hCurrentItem.IsOk());
        std::unique_ptr<wxMenu> menu = Tree()->MakeContextMenu();
        EXPECT_EQ(menu->IsEnabled(ID_USERTREE_COMMON_SETTING), c.enabled) << c.level << "/" << c.type;
    }
    // The opener refuses too, whoever calls it.
    LogInAs(ADMIN_LEVEL_MANAGER);
    // Only a message box is expected, no wizard: the right is tested before anything is opened,
    // even with an empty list of users. The disabled menu item is thus not the only guard.
    ExpectMessageBox();
    CObLinkedList none;
    RunUserCommonWizard(Frame(), &none, 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"You have no right to change users."});
}

// ---- Find User ----

class FindUser : public UserViewsTest {
protected:
    static constexpr uint32_t kMifareReader = 0x010001;
    static constexpr uint32_t kIClassReader = 0x010002;
    static constexpr uint32_t kRfReader = 0x010003;

    void SetUp() override
    {
        UserViewsTest::SetUp();
        // Names and IDs are chosen to overlap: "ab" sits at the start, in the middle and at the
        // end of three names in mixed case, and the ID "12" is also a part of "120" and "112".
        SeedUser(20, "12", "AB1", 0);
        SeedUser(21, "120", "xAbx", 3);
        SeedUser(22, "112", "CRAB", 0);
        SeedUser(23, "5000", "Other", 1);
        // Letters beyond ASCII, in names and a department.
        SeedDepartment(4, 0, "Ärende");
        SeedUser(24, "24", "Örjan Åberg", 2);
        SeedUser(25, "25", "Émile Ünal", 4);
        SeedNamed("access_group", 5, "Day shift");
        Open();
        AddReader(kMifareReader, MODEL_ORVEX, "Lobby", "ORVX-MF", 0);
        AddReader(kIClassReader, MODEL_KAVIO, "Garage", "KAV-I", 0);
        AddReader(kRfReader, MODEL_RF_READER, "Gate RF", "RF-M", kMifareReader);
        // The dialog comes last, when the access group and the readers are in place for
        // OnInitDialog to fill its lists. That handler is called by hand because the dialog isn't
        // shown here.
        dialog = std::make_unique<CFindUserDlg>(Frame());
        dialog->OnInitDialog();
    }
    void TearDown() override
    {
        // The dialog is a child of the frame, and a window deletes its children when it is
        // destroyed. It has to go first, or the pointer here would delete it a second time.
        dialog.reset();
        Frame()->HideMessageDlgs();
        UserViewsTest::TearDown();
    }
    // Enters a reader twice, in the store and in the application's device list, with the same id,
    // model and parent. The application only points at the fixture's list, so the list must
    // outlive that use.
    void AddReader(uint32_t id, uint32_t model, const char* name, const char* modelText, uint32_t parent)
    {
        SeedDevice(id, model, name, parent, false, modelText);
        DeviceListItem item{};
        item.nDeviceID = id;
        item.nModel = model;
        item.nParentID = parent;
        CopyRecordText(item.szName, name);
        CopyRecordText(item.szModel, modelText);
        AddRecordCopy(devices, item);
        TheApp().m_pDeviceList = &devices;
    }
    std::vector<std::string> Found() const
    {
        std::vector<std::string> names;
        for (long row = 0; row < dialog->m_listResult->GetItemCount(); ++row)
            names.push_back(dialog->m_listResult->GetItemText(row).utf8_string());
        return names;
    }
    // Results are compared sorted, so the tests say who is found and leave the order of the rows
    // open.
    std::vector<std::string> Sorted(std::vector<std::string> names) const
    {
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Devices() const
    {
        std::vector<std::string> names;
        for (unsigned i = 0; i < dialog->m_comboDevice->GetCount(); ++i)
            names.push_back(dialog->m_comboDevice->GetString(i).utf8_string());
        return names;
    }
    void ChooseCardType(int type)
    {
        // Each row carries its card type as a number in the client data pointer, so the type is
        // matched by value and not by the row's text.
        for (unsigned row = 0; row < dialog->m_comboCardType->GetCount(); ++row)
            if (reinterpret_cast<intptr_t>(dialog->m_comboCardType->GetClientData(row)) == type)
                dialog->m_comboCardType->SetSelection(static_cast<int>(row));
        // Setting the selection from code sends no event, so the handler that refills the reader
        // list is called by hand.
        dialog->OnCardTypeChange();
    }
    std::string Status() const { return Frame()->m_pMessageDlg->m_strMessage.utf8_string(); }

    std::unique_ptr<CFindUserDlg> dialog;
};

using Names = std::vector<std::string>;

TEST_F(FindUser, EachFilterKeepsWhatItShould)
{
    // Filled filters must all match, and with none filled nobody is listed. Name and department
    // match any part: "sal" finds the users in Sales itself, not those in North below it. The ID
    // must match whole, so "12" doesn't find "120" or "112". "All" finds users without a
    // department. Case is ignored beyond ASCII too, but accents count: "ab" doesn't find Åberg.
    struct Case {
        const char* name;
        const char* id;
        const char* department;
        Names found; // sorted
    } cases[] = {
        {"ab", "", "", {"AB1", "CRAB", "xAbx"}},
        {"", "12", "", {"AB1"}},
        {"", "", "All", {"AB1", "CRAB"}},
        {"", "", "sal", {"Bo Lind", "Other"}},
        {"ab", "", "works", {"xAbx"}},
        {"zz", "", "", {}},
        {"", "", "", {}},
        // The same letters in any case, letter by letter beyond ASCII too.
        {"åb", "", "", {"Örjan Åberg"}},
        {"ÅB", "", "", {"Örjan Åberg"}},
        {"örjan åBERG", "", "", {"Örjan Åberg"}},
        {"", "", "ärEN", {"Émile Ünal"}},
        {"émile ün", "", "ÄRENDE", {"Émile Ünal"}},
        {"å", "", "north", {"Örjan Åberg"}},
    };
    for (const Case& c : cases) {
        dialog->m_editName->ChangeValue(wxString::FromUTF8(c.name));
        dialog->m_editID->ChangeValue(c.id);
        dialog->m_editDepartment->ChangeValue(wxString::FromUTF8(c.department));
        dialog->OnFind();
        EXPECT_EQ(Sorted(Found()), c.found) << c.name << "|" << c.id << "|" << c.department;
        if (c.found.size() == 3)
            Snapshot(dialog.get(), "find-user.png");
    }
    // Only a custom value with no card value lists nothing.
    dialog->OnFilterReset();
    dialog->m_nCustomID = 4660;
    dialog->OnFind();
    EXPECT_TRUE(Found().empty());
}

TEST_F(FindUser, AccessGroupListsDepartmentMembersAndNamedUsersAndTwiceWhenBoth)
{
    // exec gives the number of rows changed, so 1 proves that Works was really added to the group.
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  return db.exec("INSERT INTO access_group_department(group_id, department_id) VALUES (5, 3)");
              }),
              1);
    CObLinkedList rights;
    UserACInfo right{};
    right.nKind = kUserAccessKindGroup;
    right.nGroupIdn = 5;
    AddRecordCopy(rights, right);
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserACInfo, 12, &rights), 0); // Cy, in Works too
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserACInfo, 20, &rights), 0); // AB1

    const int group = dialog->m_comboAccessGroup->FindString("Day shift");
    ASSERT_NE(group, wxNOT_FOUND);
    dialog->m_comboAccessGroup->SetSelection(group);
    dialog->OnFind();
    // Cy is in the group both by way of Works and by name, and is listed once for each. xAbx comes
    // in only through Works, AB1 only by name.
    EXPECT_EQ(Sorted(Found()), (Names{"AB1", "Cy Holm", "Cy Holm", "xAbx"}));

    // Unreadable members: the box, and the other filters' results stand.
    dialog->m_editName->ChangeValue("ab");
    ostrel::sim::FailNext("SelectAccessGroupUserInfo", -502);
    ExpectMessageBox();
    dialog->OnFind();
    EXPECT_EQ(MessageTexts(), Names{"Fail to receive data from server"});
    // CRAB belongs to the group neither way, so its presence shows that the group filter was left
    // out of this search, not taken as an empty group.
    EXPECT_EQ(Sorted(Found()), (Names{"AB1", "CRAB", "xAbx"}));
}

TEST_F(FindUser, CardTypesOfferTheirReadersAndAnRfReaderAlways)
{
    // The RF reader is offered for every type, even for one that neither of the other readers
    // takes. The lists are compared in full, so readers left over from the case before would show.
    struct Case {
        int type;
        Names devices;
    } cases[] = {
        {CARD_MIFARE_SECURE, {"Lobby", "Gate RF"}},
        {CARD_MIFARE_CSN, {"Lobby", "Gate RF"}},
        {CARD_ICLASS_CSN, {"Garage", "Gate RF"}},
        {CARD_ICLASS_TEMPLATE, {"Garage", "Gate RF"}},
        {CARD_HID_PROX, {"Gate RF"}},
    };
    for (const Case& c : cases) {
        ChooseCardType(c.type);
        EXPECT_EQ(Devices(), c.devices) << c.type;
        EXPECT_EQ(dialog->m_comboDevice->GetSelection(), 0);
    }
}

TEST_F(FindUser, ACardReadAtAReaderFindsItsHolder)
{
    UserCardInfo card{};
    card.nCardType = CARD_MIFARE_SECURE;
    CopyRecordText(card.szCardID, "5");
    // The store keeps the custom value as decimal text: 10843 is 0x2A5B, the number the presented
    // card carries below.
    CopyRecordText(card.szCustomID, "10843");
    card.nCardStatus = CARD_STATUS_ISSUED;
    ASSERT_GE(OSTREL_CALL(Roster, InsertUserCardInfo, 11, &card), 0);
    auto* view = dynamic_cast<CUserListView*>(Frame()->GetView(kPageUserList));
    TheApp().m_bSelectionLoading = 1;
    ASSERT_TRUE(view->LoadUserList(0));
    TheApp().m_bSelectionLoading = 0;

    ChooseCardType(CARD_MIFARE_SECURE);
    using ostrel::sim::CardTechnology;
    ostrel::sim::PresentedCard presented;
    presented.technology = CardTechnology::Mifare;
    presented.cardValue = 5;
    presented.customValue = 0x2A5B; // 10843
    ASSERT_EQ(ostrel::sim::PresentCard(kMifareReader, presented), 0);
    // ChooseCardType has left the first reader selected, Lobby, and that is where the card lies.
    dialog->OnReadCard();
    EXPECT_EQ(Status(), "Read Card ID complete");
    // Shown in its three parts, not as 10843: the low 4 bits give 11, the next 7 give 37 and the
    // rest 5.
    EXPECT_EQ(dialog->m_editCustomID->GetValue(), "11-37-5");
    EXPECT_EQ(dialog->m_editCardID->GetValue(), "5");
    dialog->OnFind();
    EXPECT_EQ(Found(), Names{"Bo Lind"});

    // Through the RF reader on its host the card reads the same.
    dialog->OnFilterReset();
    // TakeCard hands the card back in presented, and the same card is then laid on the other
    // reader.
    ASSERT_TRUE(ostrel::sim::TakeCard(kMifareReader, &presented));
    ASSERT_EQ(ostrel::sim::PresentCard(kRfReader, presented), 0);
    dialog->m_comboDevice->SetSelection(1);
    dialog->OnReadCard();
    EXPECT_EQ(dialog->m_editCardID->GetValue(), "5");
    EXPECT_EQ(dialog->m_editCustomID->GetValue(), "11-37-5");

    // No card on the field: both values 0 and the failure shown.
    ostrel::sim::TakeCard(kRfReader, nullptr);
    dialog->OnReadCard();
    EXPECT_EQ(Status(), "Fail to read Card ID");
    // The failed reading replaces the values of the card before with 0, so a search can't go on
    // using the old card.
    EXPECT_EQ(dialog->m_nCardID, 0u);
    EXPECT_EQ(dialog->m_editCardID->GetValue(), "0");
    EXPECT_EQ(dialog->m_editCustomID->GetValue(), "0");

    // No reader for the type: the failure, nothing read.
    ChooseCardType(CARD_EM4100);
    // Emptied by hand, because the RF reader is offered for every type and the list would
    // otherwise not be empty.
    dialog->m_comboDevice->Clear();
    dialog->OnReadCard();
    EXPECT_EQ(Status(), "Fail to read Card ID");
}

TEST(FindUserCustomID, TypeOnePacksThreeNumbersOthersShowTheValue)
{
    // The packed form has 4 bits, then 7, then 20, from the lowest up. With all 32 bits set this
    // gives 15, 127 and 1048575, so the topmost bit is dropped. A value of 0 is shown as a plain
    // "0", not as three zeros.
    struct Case {
        uint32_t value;
        int type;
        const char* text;
    } cases[] = {
        {0x2A5B, CARD_MIFARE_SECURE, "11-37-5"},
        {0, CARD_MIFARE_SECURE, "0"},
        {0xFFFFFFFFu, CARD_MIFARE_SECURE, "15-127-1048575"},
        {0x2A5B, CARD_EM4100, "10843"},
        {0, CARD_ICLASS_CSN, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFindUserDlg::FormatCustomID(c.value, c.type), c.text) << c.value << "/" << c.type;
}

TEST_F(FindUser, ToolbarOpensTheDialogAndADoubleClickSelectsTheUserInTheTree)
{
    ExpectModal([this](wxDialog* shown) {
        auto* find = dynamic_cast<CFindUserDlg*>(shown);
        EXPECT_NE(find, nullptr);
        if (!find)
            return int(wxID_CANCEL);
        // Called by hand because the handler works the dialog in place of a real modal run.
        find->OnInitDialog();
        find->m_editID->ChangeValue("4003");
        find->OnFind();
        EXPECT_EQ(find->m_listResult->GetItemCount(), 1);
        find->OnResultDblClk(-1); // beside every row: nothing
        // Still 0, so the click beside the rows has not ended the dialog. The click on row 0 does,
        // and its return code is what the handler passes on, to be checked as wxID_OK below.
        EXPECT_EQ(find->GetReturnCode(), 0);
        find->OnResultDblClk(0);
        return find->GetReturnCode();
    });
    wxCommandEvent click(wxEVT_MENU, ID_FIND_USER);
    Frame()->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(Modals().size() == 1 && Modals()[0].result == wxID_OK);
    const TreeItemData* selected = Frame()->m_pUserTree->GetItemRecord(Frame()->m_pUserTree->GetSelection());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->nType, TREE_USER);
    // This is the store's number of the user whose ID text is "4003", Cy. It has nothing to do
    // with the ID text "12", which belongs to AB1, user 20.
    EXPECT_EQ(selected->nItemID, 12u);
}

} // namespace
