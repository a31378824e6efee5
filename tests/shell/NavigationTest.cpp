/*
 * Drives the main frame over a seeded store and checks its trees, mode switches, place history,
 * renaming, list loading, blinking and the enabling of its controls. The fixture seeds the store
 * and logs in a full administrator; a test that needs another login or more records arranges them
 * before it makes the frame, which loads its lists and offers its modes from them. Selections and
 * mode switches finish through queued events, hence the PumpPending calls before results are read.
 * The login and the registered dialogs belong to the application or the shell and outlive a frame,
 * so they are put back afterwards. The later part clicks through the controls of four modes for
 * several logins and compares the README with the table of pending commands.
 */
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "platform/ui/MessageBox.h"
#include "shell/Commands.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutBar.h"
#include "shell/ShortcutPanes.h"
#include "tests/monitoring/EventLogTesting.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"

namespace fs = std::filesystem;
using namespace ostrel::test;
using ostrel::test::eventlog::Exec;
using namespace ostrel::shell;

namespace {

// An item of 0 leaves the right on the feature as a whole; an id ties it to one item, as the test
// with device 510 does.
PrivilegeInfo Right(int feature, int permission, uint32_t item = 0)
{
    PrivilegeInfo right{};
    right.nFeature = feature;
    right.nPermission = permission;
    right.item.nItemID = item;
    return right;
}

// Replaces the application's login. A frame offers its modes by the rights it finds while loading,
// so log in before making one. The rights are copied into a temporary list that lasts for this
// call.
void LogIn(int level, const char* adminId = "admin", std::initializer_list<PrivilegeInfo> rights = {})
{
    CObLinkedList list;
    for (const PrivilegeInfo& right : rights)
        AddRecordCopy(list, right);
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), level, adminId, &list);
}

// Calls `visit` for an item and every item below it, parents first.
void ForEachTreeItem(const wxTreeCtrl& tree, const wxTreeItemId& item, const std::function<void(wxTreeItemId)>& visit)
{
    visit(item);
    // Each level of the recursion needs its own cookie, as wxTreeCtrl keeps the position among the
    // children of one parent in it.
    wxTreeItemIdValue cookie;
    // The next child is looked up from the one just visited, so a visit must not delete items.
    // Callers that need to change the tree collect what they want first.
    for (auto child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        ForEachTreeItem(tree, child, visit);
}

// A store with departments, users and devices, and the libraries over it.
class Navigation : public UiTest {
protected:
    ScopedConsoleFolders folders;

    void SetUp() override
    {
        UiTest::SetUp();
        // After the base set-up and before any frame exists, so a frame made in a test finds these
        // records when it loads.
        Seed();
        LogIn(ADMIN_LEVEL_ADMINISTRATOR);
    }
    void TearDown() override
    {
        // Replaces the login of the test, which would otherwise stay in the application for the
        // next one.
        LogIn(-1);
        UiTest::TearDown();
    }
    // Later tests rely on these numbers: four users, seven devices of which two are MODEL_ZELK_IO
    // modules of device 500, and two departments named "North", one under Sales and one under
    // Works. A record added here changes the expected pictures and totals.
    static void Seed()
    {
        SeedDepartment(1, 0, "Sales");
        SeedDepartment(2, 1, "North");
        SeedDepartment(3, 0, "Works");
        SeedDepartment(4, 3, "North");
        SeedDepartment(9, 77, "Lost"); // its parent is gone: never shown
        SeedUser(10, "4001", "Ann Berg", 2);
        SeedUser(11, "4002", "Bo Lind", 1);
        SeedUser(12, "4003", "Cy Holm", 3);
        // Department 0 is no department, so this user hangs directly under the root.
        SeedUser(13, "4004", "Dee Nord", 0);
        SeedDevice(500, MODEL_KAVIO, "500[10.0.0.5]");
        SeedDevice(501, MODEL_ZELK_IO, "ZIO1", 500);
        SeedDevice(502, MODEL_ZELK_IO, "ZIO3", 500);
        SeedDevice(503, MODEL_RF_READER, "RF reader", 500);
        SeedDevice(510, MODEL_TARVO, "510[10.0.0.10]");
        SeedDevice(520, MODEL_WENLO, "520[10.0.0.20]");
        SeedDevice(600, MODEL_ORVEX, "600[USB]", 0, true);
    }
    // Writes the tree as text, with children in brackets after their parent: "Sales(Bo Lind
    // North(Ann Berg))" is a department holding a user and a department that holds another user.
    static std::string Tree(CPSMainTreeCtrl* tree) { return Picture(*tree, tree->GetRootItem()); }
    // Gives the first match from the top, parents before children, so "North" means the one under
    // Sales. The result is not IsOk when nothing matches.
    static wxTreeItemId Find(CPSMainTreeCtrl* tree, const char* text)
    {
        wxTreeItemId found;
        ForEachTreeItem(*tree, tree->GetRootItem(), [&](wxTreeItemId item) {
            if (!found.IsOk() && tree->GetItemText(item) == text)
                found = item;
        });
        return found;
    }
    // An operator's click on a tree item.
    static void Click(CPSMainTreeCtrl* tree, const char* text)
    {
        // The ASSERT below returns from Click alone. The test goes on after a missing item, with
        // the failure recorded.
        wxTreeItemId item = Find(tree, text);
        ASSERT_TRUE(item.IsOk()) << text;
        tree->SelectItem(item);
        PumpPending();
    }
};

// Within a department the users come before the departments below it. The empty North under Works
// is shown, while department 9, whose parent 77 does not exist, is missing.
TEST_F(Navigation, AdministratorSeesEveryDepartmentAndUserNested)
{
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);
    EXPECT_EQ(Tree(frame->m_pUserTree), "User(Dee Nord Sales(Bo Lind North(Ann Berg)) Works(Cy Holm North))");
    EXPECT_EQ(Tree(frame->m_pDeviceTree), "Device( VARNEK_vqlServer(500[10.0.0.5](RF reader ZIO1 ZIO3) "
                                          "510[10.0.0.10] 520[10.0.0.20]))");
    EXPECT_EQ(frame->m_nMode, kModeUser);
    EXPECT_EQ(frame->m_hSelectedItem, frame->m_pUserTree->GetRootItem());
}

TEST_F(Navigation, UserLevelAdministratorSeesOnlyTheirOwnUserAndNoDepartment)
{
    // The admin id is matched with a user's id: "4003" is Cy Holm, the one user this login may
    // see.
    LogIn(ADMIN_LEVEL_USER, "4003");
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);
    EXPECT_EQ(Tree(frame->m_pUserTree), "User(Cy Holm)");
    EXPECT_EQ(frame->m_pDeviceTree, nullptr); // no Device mode for them
    EXPECT_EQ(frame->m_listDevices.GetCount(), 7); // the device list is read all the same
}

TEST_F(Navigation, DirectlyAttachedDeviceAppearsUnderTheRootOnlyAsALocalReader)
{
    // Device 600 is in the store for every test here, but the tree shows it only once it is also a
    // local reader. This has to happen before the frame builds its tree.
    AddLocalReader(600);
    FrameHolder<> frame(nullptr);
    EXPECT_EQ(Tree(frame->m_pDeviceTree), "Device( VARNEK_vqlServer(500[10.0.0.5](RF reader ZIO1 ZIO3) "
                                          "510[10.0.0.10] 520[10.0.0.20]) 600[USB])");
}

TEST_F(Navigation, RenameRulesRefuseCommasSlashesAndSiblingNames)
{
    FrameHolder<> frame(nullptr);
    CPSMainTreeCtrl* tree = frame->m_pUserTree;
    const wxTreeItemId sales = Find(tree, "Sales");

    // One answer is queued for each refused edit. The unchanged name and the edit of the root get
    // none, and the list of exactly three texts below shows that both pass without a box.
    ExpectMessageBox(wxID_OK);
    tree->EndLabelEdit(sales, "a,b");
    ExpectMessageBox(wxID_OK);
    tree->EndLabelEdit(sales, "a/b");
    ExpectMessageBox(wxID_OK);
    tree->EndLabelEdit(sales, "Works"); // a sibling department
    tree->EndLabelEdit(Find(tree, "North"), "North"); // unchanged
    tree->EndLabelEdit(tree->GetRootItem(), "Everyone"); // the root keeps its name
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"The comma(,) and slash(/) are not allowed.",
                                                        "The comma(,) and slash(/) are not allowed.",
                                                        "Same name exists"}));
    // Departments of the same name under different parents are fine.
    ClearModals();
    // Users come before departments, so the last child of Sales is its North. "South" is then free
    // among its siblings.
    const wxTreeItemId northOfSales = tree->GetLastChild(sales);
    ASSERT_EQ(tree->GetItemText(northOfSales), "North");
    tree->EndLabelEdit(northOfSales, "South");
    EXPECT_TRUE(MessageTexts().empty());
    // All three edits of this item were refused, so its label still stands.
    EXPECT_EQ(tree->GetItemText(sales), "Sales");
}

// A click on the selected root, as on any selected item, asks to edit its
// label; the root cannot be renamed, so no editor opens. Other items still
// open theirs.
TEST_F(Navigation, TheRootOpensNoLabelEditor)
{
    FrameHolder<> frame(nullptr);
    // Both trees are tried, since the root of each has to refuse the editor.
    for (CPSMainTreeCtrl* tree : {frame->m_pUserTree, frame->m_pDeviceTree}) {
        SCOPED_TRACE(tree->GetItemText(tree->GetRootItem()).utf8_string());
        tree->EditLabel(tree->GetRootItem());
        PumpPending();
        EXPECT_EQ(tree->GetEditControl(), nullptr);
    }
    CPSMainTreeCtrl* users = frame->m_pUserTree;
    users->EditLabel(Find(users, "Sales"));
    PumpPending();
    ASSERT_NE(users->GetEditControl(), nullptr);
    // True discards the edit, so closing the editor does not rename the department.
    users->EndEditLabel(Find(users, "Sales"), true);
    PumpPending();
}

TEST_F(Navigation, LabelEditOfAnItemThatARebuildDeletedIsDropped)
{
    FrameHolder<> frame(nullptr);
    CPSMainTreeCtrl* tree = frame->m_pUserTree;
    // The event is sent by hand. Its handler leaves the checks of the new name for later, so a
    // reload can come in between the edit and its checks.
    wxTreeEvent end(wxEVT_TREE_END_LABEL_EDIT, tree, Find(tree, "Sales"));
    end.SetLabel("Works"); // a sibling's name: refused, were the item still there
    tree->GetEventHandler()->ProcessEvent(end);
    frame->ReloadTree(kModeUser); // before the checks of the edit run
    PumpPending();
    // No answer was queued for a box. An edit that outlived the reload would be refused with "Same
    // name exists".
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(Tree(tree), "User(Dee Nord Sales(Bo Lind North(Ann Berg)) Works(Cy Holm North))");
}

TEST_F(Navigation, ARefreshKeepsTheItemsWhenNothingChangedAndEndsAsARebuildEitherWay)
{
    FrameHolder<> frame(nullptr);
    CPSMainTreeCtrl* tree = frame->m_pUserTree;
    // Looks the item up by label at each call, because an item id taken before a rebuild is no use
    // after it.
    const auto firstChild = [tree](const char* text) {
        wxTreeItemIdValue cookie;
        return tree->GetFirstChild(Find(tree, text), cookie);
    };
    // Gives back a function that changes the store directly. The frame learns nothing of it until
    // ReloadTree reads the list again.
    const auto exec = [](const char* sql) {
        return [sql] { ostrel::store::WithDb([sql](SQLite::Database& db) { return db.exec(sql); }); };
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        // Whether the tree has the same items in the same order after the reload, or new ones.
        bool itemsKept;
        std::string picture;
    };
    // The cases run on one frame and one store, so each picture builds on the last: 'eve Ek',
    // added in the second, is still there in the fifth. In the fourth the records are unchanged
    // and only a label was altered, yet the tree is rebuilt and shows "Bo Lind" again.
    const Case cases[] = {
        {"nothing changed", [] {}, true, "User(Dee Nord Sales(Bo Lind North(Ann Berg)) Works(Cy Holm North))"},
        {"a user added",
         exec("INSERT INTO user_info(user_index, user_id, name, department_id) VALUES (14, '4005', 'eve Ek', 1)"),
         false, "User(Dee Nord Sales(Bo Lind eve Ek North(Ann Berg)) Works(Cy Holm North))"},
        {"a user renamed", exec("UPDATE user_info SET name = 'Al Berg' WHERE user_index = 10"), false,
         "User(Dee Nord Sales(Bo Lind eve Ek North(Al Berg)) Works(Cy Holm North))"},
        {"an item changed in the tree alone", [tree] { tree->SetItemText(Find(tree, "Bo Lind"), "Bo"); }, false,
         "User(Dee Nord Sales(Bo Lind eve Ek North(Al Berg)) Works(Cy Holm North))"},
        {"nothing changed again", [] {}, true,
         "User(Dee Nord Sales(Bo Lind eve Ek North(Al Berg)) Works(Cy Holm North))"},
    };
    for (const Case& c : cases) {
        // A user shown, its departments open, an item picked for the context menu.
        Click(tree, "North");
        // The user in Sales's North, Ann Berg at first and Al Berg after the rename. It is found
        // by position because its name changes between cases.
        tree->SelectItem(firstChild("North"));
        PumpPending();
        // Set by hand, in place of a right click. The reload has to clear it, whether or not the
        // items are kept.
        tree->m_hCurrentItem = Find(tree, "Sales");
        ASSERT_TRUE(tree->IsExpanded(Find(tree, "Sales"))) << c.what;
        // Taken before the change and the reload, to compare the items themselves and not just
        // their labels.
        std::vector<wxTreeItemId> before;
        ForEachTreeItem(*tree, tree->GetRootItem(), [&](wxTreeItemId item) { before.push_back(item); });
        c.change();

        frame->ReloadTree(kModeUser);
        std::vector<wxTreeItemId> after;
        ForEachTreeItem(*tree, tree->GetRootItem(), [&](wxTreeItemId item) { after.push_back(item); });
        EXPECT_EQ(Tree(tree), c.picture) << c.what;
        // The vectors are equal only if the count, the ids and the order all agree.
        EXPECT_EQ(after == before, c.itemsKept) << c.what;
        // Each record knows its item, and the item its record.
        for (const TreeItemData* record : frame->m_listUsers.Items<TreeItemData>()) {
            // A record may have no item: the department whose parent is gone is never shown.
            if (record->hTreeItem) {
                EXPECT_EQ(tree->GetItemRecord(wxTreeItemId(record->hTreeItem)), record) << c.what;
            }
        }
        // As a rebuilt tree stands: on the user shown before, its departments
        // open; the picked item is forgotten.
        EXPECT_EQ(tree->GetSelection(), firstChild("North")) << c.what;
        EXPECT_TRUE(tree->IsExpanded(Find(tree, "Sales"))) << c.what;
        EXPECT_TRUE(tree->IsExpanded(Find(tree, "North"))) << c.what;
        EXPECT_EQ(frame->m_hSelectedItem, firstChild("North")) << c.what;
        EXPECT_FALSE(tree->m_hCurrentItem.IsOk()) << c.what;
    }
}

// "Works" is the name of a sibling, which brings up a box for an administrator who may rename. No
// box here shows that the right is checked before the name.
TEST_F(Navigation, RenameWithoutTheModifyRightChangesNothingSilently)
{
    LogIn(ADMIN_LEVEL_MANAGER);
    FrameHolder<> frame(nullptr);
    CPSMainTreeCtrl* tree = frame->m_pUserTree;
    tree->EndLabelEdit(Find(tree, "Sales"), "Works");
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(Navigation, HistoryKeepsTwentyPlacesAndBackWalksThem)
{
    // Gives "User A" to "User Y", directly under the root so that each can be clicked without
    // opening a department.
    for (uint32_t i = 0; i < 25; ++i)
        SeedUser(100 + i, std::to_string(9000 + i), "User " + std::string(1, static_cast<char>('A' + i)), 0);
    FrameHolder<> frame(nullptr);
    CPSMainTreeCtrl* tree = frame->m_pUserTree;
    // The first place is the User root, shown at start.
    ASSERT_EQ(frame->m_arrHistory.size(), 1u);
    // With a single place there is nothing to go back to.
    wxUpdateUIEvent back(ID_NAVIGATE_BACK);
    frame->ProcessWindowEvent(back);
    EXPECT_FALSE(back.GetEnabled());

    // Visits User A to User T. With the root that makes 21 places, one more than the history
    // holds.
    for (int i = 0; i < 20; ++i)
        Click(tree, ("User " + std::string(1, static_cast<char>('A' + i))).c_str());
    // 21 places: the root was dropped.
    ASSERT_EQ(frame->m_arrHistory.size(), 20u);
    // The index is zero-based, so 19 is the newest of the 20 places, User T.
    EXPECT_EQ(frame->m_nHistoryIndex, 19);
    EXPECT_EQ(tree->GetItemText(frame->m_arrHistory.front().hItem), "User A");

    // Index 0 is User A, so going back from 19 to 18 lands on the nineteenth letter, User S.
    wxCommandEvent command(wxEVT_MENU, ID_NAVIGATE_BACK);
    frame->ProcessWindowEvent(command);
    PumpPending();
    EXPECT_EQ(frame->m_nHistoryIndex, 18);
    EXPECT_EQ(tree->GetItemText(frame->m_hSelectedItem), "User S");
    // Both are checked: the frame's own record of the selection and the selection the tree really
    // shows.
    EXPECT_EQ(tree->GetItemText(tree->GetSelection()), "User S");
    EXPECT_EQ(frame->m_arrHistory.size(), 20u); // walking adds nothing

    wxCommandEvent forward(wxEVT_MENU, ID_NAVIGATE_FORWARD);
    frame->ProcessWindowEvent(forward);
    PumpPending();
    EXPECT_EQ(tree->GetItemText(frame->m_hSelectedItem), "User T");
    // Back at the newest place, so Forward has nowhere to go.
    wxUpdateUIEvent forwardState(ID_NAVIGATE_FORWARD);
    frame->ProcessWindowEvent(forwardState);
    EXPECT_FALSE(forwardState.GetEnabled());
}

TEST_F(Navigation, HistoryCrossesModesAndSurvivesARebuild)
{
    FrameHolder<> frame(nullptr);
    // Together with the steps below this leaves four places: the User root, Bo Lind, the Device
    // root and the reader 510. Entering a mode counts as a place of its own.
    Click(frame->m_pUserTree, "Bo Lind");
    frame->GetShortcutBar()->ClickItem(kItemDevice);
    PumpPending();
    EXPECT_EQ(frame->m_nMode, kModeDevice);
    Click(frame->m_pDeviceTree, "510[10.0.0.10]");
    // A rebuild of the Device tree gives the places new items.
    frame->ReloadTree(kModeDevice);
    // The places of this mode point at items, so after a reload they have to be matched to the new
    // ones before anyone walks back to them.
    frame->RebindHistoryItems(kModeDevice);
    EXPECT_EQ(frame->m_pDeviceTree->GetItemText(frame->m_hSelectedItem), "510[10.0.0.10]");

    wxCommandEvent back(wxEVT_MENU, ID_NAVIGATE_BACK);
    frame->ProcessWindowEvent(back); // the Device root
    frame->ProcessWindowEvent(back); // Bo Lind, in the User mode
    PumpPending();
    EXPECT_EQ(frame->m_nMode, kModeUser);
    // Going back across modes also has to move the selection of the shortcut bar.
    EXPECT_EQ(frame->GetShortcutBar()->GetSelectedItem(), kItemUser);
    EXPECT_EQ(frame->m_pUserTree->GetItemText(frame->m_hSelectedItem), "Bo Lind");
}

TEST_F(Navigation, PlacesOfATreeRebuiltForItsAlarmZonesCanBeWalkedBackTo)
{
    FrameHolder<> frame(nullptr);
    // Entering Monitoring records its root as a place, and returning to User puts that place one
    // step behind.
    frame->GetShortcutBar()->ClickItem(kItemMonitoring);
    frame->GetShortcutBar()->ClickItem(kItemUser);
    PumpPending();
    // Rebuilds the Monitoring tree while another mode is shown. The remembered root must follow,
    // or Back would look for an item that no longer exists.
    frame->m_pMonitoringTree->RefreshAlarmZones();
    wxCommandEvent back(wxEVT_MENU, ID_NAVIGATE_BACK);
    frame->ProcessWindowEvent(back);
    PumpPending();
    EXPECT_EQ(frame->m_nMode, kModeMonitoring);
    // Compared with the tree's present root, so a place still holding the earlier item would fail.
    EXPECT_EQ(frame->m_hSelectedItem, frame->m_pMonitoringTree->GetRootItem());
}

TEST_F(Navigation, DeletedItemLeavesNoPlaceBehind)
{
    FrameHolder<> frame(nullptr);
    CPSMainTreeCtrl* tree = frame->m_pUserTree;
    Click(tree, "Bo Lind");
    Click(tree, "Cy Holm");
    const wxTreeItemId cy = Find(tree, "Cy Holm");
    // The places were the root, Bo Lind and Cy Holm; two remain without Cy Holm. This comes before
    // the item is deleted, so that no place is left holding a deleted item.
    EXPECT_EQ(frame->RemoveHistoryItem(cy), 2);
    tree->Delete(cy);
    // Deleting the selected item leaves the frame without a selection, not with a stale one.
    EXPECT_FALSE(frame->m_hSelectedItem.IsOk());
    wxCommandEvent back(wxEVT_MENU, ID_NAVIGATE_BACK);
    frame->ProcessWindowEvent(back);
    PumpPending();
    // Back has to find a place that still exists, though the one the user was on is gone.
    EXPECT_EQ(tree->GetItemText(frame->m_hSelectedItem), "Bo Lind");
}

// A frame whose Device pane cannot be made.
class FrameWithoutDevicePane : public CMainFrame {
public:
    FrameWithoutDevicePane() : CMainFrame(nullptr) {}
    // Called while the frame loads. From the constructor of CMainFrame this override would not be
    // reached, as C++ calls the base's own version there.
    wxWindow* CreateModePane(int itemId, wxWindow* parent) override
    {
        return itemId == kItemDevice ? nullptr : CMainFrame::CreateModePane(itemId, parent);
    }
};

TEST_F(Navigation, ModeWhosePaneCannotBeMadeHasNoItemButItsListIsRead)
{
    FrameHolder<FrameWithoutDevicePane> frame;
    ASSERT_TRUE(frame.loaded);
    CShortcutBar* bar = frame->GetShortcutBar();
    // Asserted first, because the lines below read the items by position. The remaining ones keep
    // their order, with no gap where Device would be.
    ASSERT_EQ(bar->GetItemCount(), 5u);
    EXPECT_EQ(bar->GetItemId(0), kItemUser);
    EXPECT_EQ(bar->GetItemId(1), kItemDoors);
    EXPECT_EQ(bar->GetItemId(2), kItemMonitoring);
    EXPECT_EQ(bar->GetItemId(3), kItemTA);
    EXPECT_EQ(bar->GetItemId(4), kItemLift);
    EXPECT_EQ(frame->m_pDeviceTree, nullptr);
    // The device list is read apart from the pane, so all seven seeded devices are there without a
    // tree to show them.
    EXPECT_EQ(frame->m_listDevices.GetCount(), 7);
}

TEST_F(Navigation, ModesFollowTheRightsOfTheAdministrator)
{
    LogIn(ADMIN_LEVEL_CUSTOM_FIRST, "custom", {Right(FEATURE_USER, PERMISSION_READ)});
    FrameHolder<> frame(nullptr);
    // Only the User item is offered; asking for another mode is refused.
    EXPECT_EQ(frame->GetShortcutBar()->GetItemCount(), 1u);
    // Asks for the mode by notification, as if its item had been clicked though the bar does not
    // offer it. The answer 0 refuses it and the User mode stays.
    EXPECT_EQ(frame->OnShortcutBarNotify(kItemDevice), 0);
    EXPECT_EQ(frame->OnShortcutBarNotify(kItemMonitoring), 0);
    EXPECT_EQ(frame->m_nMode, kModeUser);
}

TEST_F(Navigation, TAModeListsTheTAItemsForWhoeverHasATARight)
{
    // Stored before the frames are made. With the two shifts already there the count becomes 3.
    Exec("INSERT INTO ta_shift(shift_id, name) VALUES (3, 'Night')");
    struct Case {
        const char* who;
        int level;
        std::initializer_list<PrivilegeInfo> rights;
        // Whether the mode is offered. That means both a pane and an item on the shortcut bar,
        // which are checked separately.
        bool offered;
    };
    const Case cases[] = {
        {"manager", ADMIN_LEVEL_MANAGER, {}, true},
        {"user level", ADMIN_LEVEL_USER, {}, true},
        {"custom with a T&A right", ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_USER, 1), Right(FEATURE_TA, 1)}, true},
        {"custom without one", ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_USER, 1)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        LogIn(c.level, "admin", c.rights);
        FrameHolder<> frame(nullptr);
        EXPECT_EQ(frame->m_pPaneTA != nullptr, c.offered);
        EXPECT_EQ(frame->GetShortcutItemOfMode(kModeTA) == kItemTA, c.offered);
        // The lists are read whether the mode is offered or not.
        EXPECT_EQ(frame->m_listShifts.GetCount(), 3);
        EXPECT_EQ(frame->GetTreeItemName(3, TREE_SHIFT), "Night");
        // Without the mode there is no T&A tree to click through, so the rest applies to the
        // offered cases.
        if (!c.offered)
            continue;
        EXPECT_TRUE(frame->GetShortcutBar()->ClickItem(kItemTA));
        PumpPending();
        EXPECT_EQ(frame->m_nMode, kModeTA);
        EXPECT_EQ(frame->GetActiveTreeCtrl(), frame->m_pTATree);
        // The last argument makes Picture add a number to each label. A group and its entries
        // share one, as with 25 for Shift and its three shifts.
        EXPECT_EQ(Picture(*frame->m_pTATree, frame->m_pTATree->GetRootItem(), true),
                  "T&A#0(Time Category#23(Overtime#23 Regular#23) Daily Schedule#24(Extended Day#24 Office Day#24) "
                  "Shift#25(Extended#25 Night#25 Office#25))");
        // Without the T&A view (registered by the attendance windows) choosing
        // an item keeps the view shown; Delete wants every right on T&A.
        const wxWindow* shown = frame->GetView(frame->m_nPageIndex);
        Click(frame->m_pTATree, "Night");
        EXPECT_EQ(frame->GetView(frame->m_nPageIndex), shown);
        // The context menu is made for this item, so it has to be set before MakeContextMenu is
        // called.
        frame->m_pTATree->m_hCurrentItem = frame->m_hSelectedItem;
        const std::unique_ptr<wxMenu> menu = frame->m_pTATree->MakeContextMenu();
        EXPECT_EQ(menu->GetMenuItemCount(), 1u);
        // None of the logins that reach this line has every right on T&A, so Delete is there but
        // disabled.
        EXPECT_FALSE(menu->IsEnabled(ID_TATREE_DELETE));
        // Two time categories, two daily schedules and three shifts make 7. The groups themselves
        // are not counted.
        EXPECT_EQ(frame->m_pPaneTA->GetTaskPanel()->GetTextItem(1, 0), "Total : 7");
        EXPECT_EQ(frame->m_pPaneTA->GetTaskPanel()->GetTextItem(1, 1), "Selected : Night");
    }
}

TEST_F(Navigation, ModeOfferedForARightOnOneOfItsItemsCanBeEnteredAndShowsItsTree)
{
    // Every right on users, but on devices a single one: reading device 510.
    LogIn(ADMIN_LEVEL_CUSTOM_FIRST, "custom",
          {Right(FEATURE_USER, PERMISSION_ALL), Right(FEATURE_DEVICE, PERMISSION_READ, 510)});
    FrameHolder<> frame(nullptr);
    ASSERT_EQ(frame->GetShortcutBar()->GetItemCount(), 2u);
    EXPECT_TRUE(frame->GetShortcutBar()->ClickItem(kItemDevice));
    EXPECT_EQ(frame->m_nMode, kModeDevice);
    // The right on one reader opens the mode, and the tree then shows the other devices as well.
    EXPECT_EQ(Tree(frame->m_pDeviceTree), "Device( VARNEK_vqlServer(500[10.0.0.5](RF reader ZIO1 ZIO3) "
                                          "510[10.0.0.10] 520[10.0.0.20]))");
    EXPECT_EQ(frame->m_hSelectedItem, frame->m_pDeviceTree->GetRootItem());
}

// The frame has one m_hSelectedItem for all modes, so each switch has to set it from the tree
// being entered. Going there and back shows that neither tree lost its own selection.
TEST_F(Navigation, ModeSwitchKeepsEachModesSelection)
{
    FrameHolder<> frame(nullptr);
    Click(frame->m_pUserTree, "Cy Holm");
    frame->GetShortcutBar()->ClickItem(kItemDevice);
    Click(frame->m_pDeviceTree, "510[10.0.0.10]");
    frame->GetShortcutBar()->ClickItem(kItemUser);
    PumpPending();
    EXPECT_EQ(frame->m_pUserTree->GetItemText(frame->m_hSelectedItem), "Cy Holm");
    frame->GetShortcutBar()->ClickItem(kItemDevice);
    PumpPending();
    EXPECT_EQ(frame->m_pDeviceTree->GetItemText(frame->m_hSelectedItem), "510[10.0.0.10]");
}

// A module is no place of its own: clicking one moves both the frame's selection and the tree's to
// the device it hangs under, here from ZIO1 to 500.
TEST_F(Navigation, ModuleSelectsItsHostDevice)
{
    FrameHolder<> frame(nullptr);
    frame->GetShortcutBar()->ClickItem(kItemDevice);
    Click(frame->m_pDeviceTree, "ZIO1");
    EXPECT_EQ(frame->m_pDeviceTree->GetItemText(frame->m_hSelectedItem), "500[10.0.0.5]");
    EXPECT_EQ(frame->m_pDeviceTree->GetItemText(frame->m_pDeviceTree->GetSelection()), "500[10.0.0.5]");
}

TEST_F(Navigation, DetailsLinesShowTheTotalAndTheSelection)
{
    FrameHolder<> frame(nullptr);
    Click(frame->m_pUserTree, "Sales");
    CTaskPanel* panel = frame->m_pPaneUser->GetTaskPanel();
    // The four seeded users. Departments are not counted, nor does choosing one narrow the total
    // to its members.
    EXPECT_EQ(panel->GetTextItem(1, 0), "Total : 4");
    EXPECT_EQ(panel->GetTextItem(1, 1), "Selected : Sales");
    frame->GetShortcutBar()->ClickItem(kItemDevice);
    PumpPending();
    panel = frame->m_pPaneDevice->GetTaskPanel();
    EXPECT_EQ(panel->GetTextItem(1, 0), "Total : 5"); // the readers, not the modules
    EXPECT_EQ(panel->GetTextItem(1, 1), "Selected : Device");
}

TEST_F(Navigation, TreeListsAnswerLookupsByTypeAndId)
{
    FrameHolder<> frame(nullptr);
    // Types without a list of their own give null, so callers have to check before they use the
    // result.
    EXPECT_EQ(frame->GetTreeItemList(TREE_MONITORING_ROOT), nullptr);
    EXPECT_EQ(frame->GetTreeItemList(TREE_TA_HOLIDAY_RULE), nullptr);
    EXPECT_EQ(frame->GetTreeItemList(TREE_DEVICE), &frame->m_listDevices);
    // The roots have records too, found by their type with the id 0.
    const TreeItemData* root = frame->FindTreeItemData(TREE_DEVICE_ROOT, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(wxTreeItemId(root->hTreeItem), frame->m_pDeviceTree->GetRootItem());
    EXPECT_EQ(frame->GetTreeItemName(2, TREE_DEPARTMENT), "North");
    // An unknown id gives an empty name, not an error.
    EXPECT_EQ(frame->GetTreeItemName(99, TREE_DEPARTMENT), "");
    EXPECT_EQ(frame->m_listTimezones.GetCount(), 2); // the built-in ones
    EXPECT_EQ(frame->m_listAccessGroups.GetCount(), 2);

    int used[4] = {};
    // Index 1 and index 3 are taken, by ZIO1 and ZIO3 of device 500; the other two slots are free.
    frame->GetUsedZIOSlots(500, used);
    EXPECT_EQ(std::vector<int>(used, used + 4), (std::vector<int>{0, 1, 0, 1}));

    CObLinkedList users(false);
    // Reaches into the departments below: Bo Lind is in Sales itself, Ann Berg in its North.
    frame->CollectDepartmentUsers(1, &users);
    std::vector<std::string> names;
    for (const TreeItemData* user : users.Items<TreeItemData>())
        names.push_back(user->szName);
    // Sorted because the test is about who is collected, not in which order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann Berg", "Bo Lind"}));
}

TEST_F(Navigation, FailedListLoadSaysWhichAndLeavesTheListEmpty)
{
    FrameHolder<> frame(nullptr);
    // One row per list: the operation made to fail, the exact text of its box, and pointers to the
    // loading method and the list it fills. The last row fails the shift query but loads through
    // SelectTATreeLists, which reads the T&A lists.
    const struct {
        const char* operation;
        std::string box;
        bool (CMainFrame::*load)();
        CObLinkedList CMainFrame::*list;
    } cases[] = {
        {"SelectUserTreeList", "SelectUserTreeList() Error", &CMainFrame::SelectUserTreeList, &CMainFrame::m_listUsers},
        {"SelectZoneTreeList", "SelectZoneTreeList() Error", &CMainFrame::SelectZoneTreeList, &CMainFrame::m_listZones},
        {"SelectAccessGroupTreeList", "SelectAccessGroupTreeList() Error", &CMainFrame::SelectAccessGroupTreeList,
         &CMainFrame::m_listAccessGroups},
        {"SelectTimezoneTreeList", "SelectTimezoneTreeList() Error", &CMainFrame::SelectTimezoneTreeList,
         &CMainFrame::m_listTimezones},
        {"SelectHolidayTreeList", "SelectHolidayTreeList() Error ", &CMainFrame::SelectHolidayTreeList,
         &CMainFrame::m_listHolidays},
        {"SelectDeviceTreeList", "SelectDeviceTreeList() Error", &CMainFrame::SelectDeviceTreeList,
         &CMainFrame::m_listDevices},
        {"SelectShiftTreeList", "SelectShiftTreeList() Error", &CMainFrame::SelectTATreeLists,
         &CMainFrame::m_listShifts},
    };
    for (const auto& c : cases) {
        // Drops the box of the row before, so that the texts below are those of this row.
        ClearModals();
        // Arranged after the frame was made, whose own loading would otherwise have used up the
        // failure.
        ostrel::sim::FailNext(c.operation, -502);
        ExpectMessageBox(wxID_OK);
        EXPECT_FALSE((frame.frame->*c.load)()) << c.operation;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.box});
        // The list was filled when the frame loaded. A failed reload must leave it empty and not
        // with its former records.
        EXPECT_EQ((frame.frame->*c.list).GetCount(), 0) << c.operation;
    }
    // The tree of a list that failed shows its roots only.
    ClearModals();
    ostrel::sim::FailNext("SelectDeviceTreeList", -502);
    ExpectMessageBox(wxID_OK);
    frame->ReloadTree(kModeDevice);
    EXPECT_EQ(Tree(frame->m_pDeviceTree), "Device( VARNEK_vqlServer)");
}

// Reader 700 is added to the simulation but not seeded as a device, and it belongs to zone 1
// together with 500. The custom login therefore loses the whole of zone 1, while zone 2, which
// holds just 500, stays.
TEST_F(Navigation, CustomLevelLosesAZoneWithAReaderItMayNotSee)
{
    ASSERT_EQ(ostrel::sim::AddReader(700, MODEL_LUNET, "Not registered", "10.0.0.70", false), 0);
    SeedZone(1, "Ground", {500, 700});
    SeedZone(2, "Roof", {500});
    LogIn(ADMIN_LEVEL_CUSTOM_FIRST, "custom", {Right(FEATURE_USER, PERMISSION_ALL)});
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame->SelectZoneTreeList());
    std::vector<std::string> rows;
    // Each row is written as id/parent: "2/0" is zone 2 at the top, and "500/2" is reader 500
    // inside it.
    for (const TreeItemData* record : frame->m_listZones.Items<TreeItemData>())
        rows.push_back(std::to_string(record->nItemID) + "/" + std::to_string(record->nParentID));
    EXPECT_EQ(rows, (std::vector<std::string>{"500/1", "2/0", "500/2"}));
    // Counts the reader's rows, "500/1" and "500/2". The first is still in the list although zone
    // 1 itself is not, which is why HasZone(1) is false all the same.
    EXPECT_EQ(frame->CountZonesOfReader(500), 2);
    EXPECT_TRUE(frame->HasZone(2));
    EXPECT_FALSE(frame->HasZone(1));
}

TEST_F(Navigation, DeviceIconFollowsStatusAndReadsBackAsState)
{
    FrameHolder<> frame(nullptr);
    frame->GetShortcutBar()->ClickItem(kItemDevice);
    Click(frame->m_pDeviceTree, "520[10.0.0.20]");
    // Pairs of the status set and the state read back. The two need not be equal: -1 comes back as
    // -9998 and 100 as 0, while -313 and -9997 come back as they were.
    const std::vector<std::pair<int, int>> cases = {{-1, -9998}, {-313, -313}, {-9997, -9997}, {100, 0}};
    for (auto [status, state] : cases) {
        frame->SetDeviceIcon(status, 520);
        // The state is read for the selected device, so 520 has to stay selected through the loop.
        EXPECT_EQ(frame->GetSelectedDeviceState(), state) << status;
    }
    // Set again because the loop ended with status 100. The icon for -1 is then checked by its
    // image number.
    frame->SetDeviceIcon(-1, 520);
    EXPECT_EQ(frame->m_pDeviceTree->GetItemImage(frame->m_hSelectedItem), 29);
}

TEST_F(Navigation, BlinkWaitsOutsideTheMonitoringMode)
{
    FrameHolder<> frame(nullptr);
    CPSMainTreeCtrl* tree = frame->m_pMonitoringTree;
    // An item put into the tree by hand is enough here, since blinking needs an item and not a
    // record. Its image 3 is the one that must come back in the end.
    const wxTreeItemId door = tree->AppendItem(tree->GetRootItem(), "Front door", 3, 3);
    frame->BlinkTreeItem(door);
    EXPECT_TRUE(frame->IsTimerArmed(1000));
    // The tick is delivered by calling the handler, so the test waits for no real timer.
    frame->OnNavigationTimer(1000); // User mode: nothing changes
    EXPECT_EQ(tree->GetItemImage(door), 3);
    // Outside Monitoring the tick changes no image but keeps the timer and the item, so blinking
    // can go on once the mode is entered.
    EXPECT_TRUE(frame->IsTimerArmed(1000));
    EXPECT_EQ(frame->m_hBlinkItem, door);

    frame->GetShortcutBar()->ClickItem(kItemMonitoring);
    PumpPending();
    std::string images;
    for (int i = 0; i < 4; ++i) {
        frame->OnNavigationTimer(1000);
        images += std::to_string(tree->GetItemImage(door)) + " ";
    }
    // The images alternate with each tick, beginning with the item's own image 3.
    EXPECT_EQ(images, "3 22 3 22 ");
    frame->m_bKeepBlinking = false; // the alarm was confirmed
    frame->OnNavigationTimer(1000);
    EXPECT_EQ(tree->GetItemImage(door), 3);
    // Image 3 alone would not prove the end, since it was due on the next tick anyway. That the
    // item is forgotten does.
    EXPECT_FALSE(frame->m_hBlinkItem.IsOk());
}

TEST_F(Navigation, TaskLinksFollowTheRights)
{
    struct Case {
        int level;
        std::vector<PrivilegeInfo> rights;
        // Each string has one character per link: five for users, two for devices and four for
        // Monitoring.
        std::string user, device, monitoring; // enabled flags of the links in their order
    };
    // Monitoring: Alarm Setting (with its dialog registered), Export, Upload
    // and Delete Log ("-": no Monitoring mode). A Manager neither uploads nor
    // deletes.
    const std::vector<Case> cases = {
        {ADMIN_LEVEL_ADMINISTRATOR, {}, "11111", "11", "1111"},
        {ADMIN_LEVEL_OPERATOR, {}, "11111", "11", "1111"},
        {ADMIN_LEVEL_MANAGER, {}, "00000", "00", "0000"},
        {ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_USER, 2), Right(FEATURE_DEVICE, 2)}, "10000", "10", "-"},
        {ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_USER, 4), Right(FEATURE_DEVICE, 4)}, "11111", "11", "-"},
        {ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_USER, 1), Right(FEATURE_DEVICE, 1), Right(FEATURE_MONITORING, 1)},
         "00000", "00", "0000"},
        {ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_USER, 1), Right(FEATURE_DEVICE, 1), Right(FEATURE_MONITORING, 2)},
         "00000", "00", "1010"},
        {ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_USER, 1), Right(FEATURE_DEVICE, 1), Right(FEATURE_MONITORING, 4)},
         "00000", "00", "1111"},
    };
    // "Alarm Setting" opens the dialog of the Option menu's command.
    int alarmSettings = 0;
    ostrel::shell::RegisterCommandDialog(ID_OPTION_ALARM_SETTING, [&](wxWindow*) { ++alarmSettings; });
    // Gives the flags of a pane's links as text, or "-" without a pane. On the way it checks that
    // a link is enabled exactly when the login is allowed to use it and no reason marks it as
    // pending.
    auto flags = [](CShortcutPane* pane) {
        if (!pane)
            return std::string("-");
        std::string text;
        for (int id : pane->GetTaskPanel()->ItemIds()) {
            text += pane->IsTaskAllowed(id) ? '1' : '0';
            // Enabled only when, besides, something is built behind it.
            EXPECT_EQ(pane->GetTaskPanel()->IsItemEnabled(id), pane->IsTaskAllowed(id) && !PendingReason(id));
        }
        return text;
    };
    // "Add Device" opens the device search, which the devices' windows register.
    int searches = 0;
    ostrel::shell::RegisterDeviceSearch([&](wxWindow*, DeviceListItem* host) {
        // A search started from this link is for no particular host device.
        EXPECT_EQ(host, nullptr);
        ++searches;
    });
    // "Transfer All Users to Device" opens the transfer for every user, which
    // the user windows register.
    int transfers = 0;
    ostrel::shell::RegisterUserTransfer([&](wxWindow*, const TreeItemData* item) {
        // A department record with id 0 stands for every user.
        EXPECT_TRUE(item && item->nItemID == 0 && item->nType == TREE_DEPARTMENT);
        ++transfers;
    });
    // "Manage Users in Device" opens the device user management, which the
    // user windows register.
    int managed = 0;
    ostrel::shell::RegisterCommandDialog(TASK_MANAGE_USERS_IN_DEVICE, [&](wxWindow*) { ++managed; });
    // "Export User" and "Import User" open the wizards the user windows register.
    int exports = 0;
    int imports = 0;
    ostrel::shell::RegisterCommandDialog(TASK_EXPORT_USER, [&](wxWindow*) { ++exports; });
    ostrel::shell::RegisterCommandDialog(TASK_IMPORT_USER, [&](wxWindow*) { ++imports; });
    // "Firmware Upgrade" opens the dialog the devices' windows register.
    int upgrades = 0;
    ostrel::shell::RegisterCommandDialog(TASK_FIRMWARE_UPGRADE, [&](wxWindow*) { ++upgrades; });
    for (const Case& c : cases) {
        CObLinkedList list;
        for (const PrivilegeInfo& right : c.rights)
            AddRecordCopy(list, right);
        FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), c.level, "admin", &list);
        FrameHolder<> frame(nullptr);
        // The clicks below go through both panes without a check, so a login without them has to
        // stop the test here.
        ASSERT_TRUE(frame->m_pPaneUser && frame->m_pPaneDevice) << c.level;
        EXPECT_EQ(flags(frame->m_pPaneUser), c.user) << c.level;
        EXPECT_EQ(flags(frame->m_pPaneDevice), c.device) << c.level;
        EXPECT_EQ(flags(frame->m_pPaneMonitoring), c.monitoring) << c.level;
        if (frame->m_pPaneMonitoring)
            frame->m_pPaneMonitoring->GetTaskPanel()->ClickItem(TASK_ALARM_SETTING);
        // The links are clicked for every login, enabled or not. The totals after the loop
        // therefore also show that a disabled link opens nothing.
        frame->m_pPaneDevice->GetTaskPanel()->ClickItem(TASK_ADD_DEVICE);
        frame->m_pPaneDevice->GetTaskPanel()->ClickItem(TASK_FIRMWARE_UPGRADE);
        frame->m_pPaneUser->GetTaskPanel()->ClickItem(TASK_TRANSFER_ALL_USERS);
        frame->m_pPaneUser->GetTaskPanel()->ClickItem(TASK_MANAGE_USERS_IN_DEVICE);
        frame->m_pPaneUser->GetTaskPanel()->ClickItem(TASK_EXPORT_USER);
        frame->m_pPaneUser->GetTaskPanel()->ClickItem(TASK_IMPORT_USER);
    }
    // The administrator, the operator and the two custom logins whose device flags start with 1
    // make four.
    EXPECT_EQ(searches, 4) << "once per administrator it is enabled for";
    // Three logins have "11111" for users. The custom one with "10000" may use the first link but
    // not this one.
    EXPECT_EQ(transfers, 3) << "once per administrator with every right on users";
    EXPECT_EQ(managed, transfers) << "the same administrators may manage a reader's users";
    EXPECT_EQ(exports, transfers) << "the same administrators may export users";
    EXPECT_EQ(imports, transfers) << "the same administrators may import users";
    EXPECT_EQ(upgrades, 3) << "once per administrator with every right on devices";
    // Counts the logins whose Monitoring flags start with 1: the administrator, the operator and
    // the custom ones with "1010" and "1111".
    EXPECT_EQ(alarmSettings, 4) << "once per administrator with a right to change Monitoring";
    ostrel::shell::RegisterCommandDialog(ID_OPTION_ALARM_SETTING, nullptr);

    // Without the search, the transfer, the user management or the wizards to
    // open, the links are never live.
    ostrel::shell::RegisterDeviceSearch(nullptr);
    ostrel::shell::RegisterUserTransfer(nullptr);
    ostrel::shell::RegisterCommandDialog(TASK_MANAGE_USERS_IN_DEVICE, nullptr);
    ostrel::shell::RegisterCommandDialog(TASK_EXPORT_USER, nullptr);
    ostrel::shell::RegisterCommandDialog(TASK_IMPORT_USER, nullptr);
    ostrel::shell::RegisterCommandDialog(TASK_FIRMWARE_UPGRADE, nullptr);
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), ADMIN_LEVEL_ADMINISTRATOR, "admin", nullptr);
    // A new frame for the full administrator, so a link that is off now is off for want of its
    // window and not of a right.
    FrameHolder<> frame(nullptr);
    EXPECT_EQ(flags(frame->m_pPaneDevice), "00");
    // The first user link needs none of the windows withdrawn above and stays allowed.
    EXPECT_EQ(flags(frame->m_pPaneUser), "10000");
}

TEST_F(Navigation, ExportLogOutsideTheLogListSaysSo)
{
    FrameHolder<> frame(nullptr);
    // One answer for the Export call. The handlers are called directly, which works even while the
    // links themselves are disabled.
    ExpectMessageBox(wxID_OK);
    // The links wait for the log list; what their handler does already:
    frame->m_pPaneMonitoring->OnTaskPanelNotify(1, TASK_EXPORT_LOG);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Select Log List Tab, first."});
    frame->m_pPaneMonitoring->OnTaskPanelNotify(1, TASK_DELETE_LOG);
    // The frame started in User mode, so it was these handlers that brought up Monitoring and its
    // tab 1.
    EXPECT_EQ(frame->m_nMode, kModeMonitoring);
    EXPECT_EQ(frame->m_nTabIndex, 1);
}

// Pictures of the three modes for a person to look at: written when
// OSTREL_SCREENSHOT_DIR names a folder.
TEST_F(Navigation, ScreenshotsOfTheThreeModes)
{
    // Skipped unless a folder is given: the pictures are for looking at, and nothing in them is
    // checked.
    if (ScreenshotFolder().empty())
        GTEST_SKIP() << "OSTREL_SCREENSHOT_DIR not set";
    AddLocalReader(600);
    FrameHolder<> frame(nullptr);
    frame->Show();
    frame->m_pUserTree->ExpandAll();
    Click(frame->m_pUserTree, "Sales");
    // Called after the selection in each mode has settled, as the picture shows the frame as it
    // stands at that moment.
    auto shoot = [&](const char* name) { SaveScreenshot(frame.frame, name); };
    shoot("mode_user.png");
    frame->GetShortcutBar()->ClickItem(kItemDevice);
    frame->m_pDeviceTree->ExpandAll();
    Click(frame->m_pDeviceTree, "510[10.0.0.10]");
    shoot("mode_device.png");
    frame->GetShortcutBar()->ClickItem(kItemMonitoring);
    shoot("mode_monitoring.png");
    frame->GetShortcutBar()->ClickItem(kItemTA);
    Click(frame->m_pTATree, "Office Day");
    shoot("mode_ta.png");
}

} // namespace

namespace {

// What a walk over the console's controls found.
struct Walk {
    std::vector<std::string> idle;   // enabled, yet nothing ran
    std::vector<std::string> silent; // disabled for want of a command, without saying why
    int ran = 0;                     // enabled controls whose command ran

    // A control without a pending reason is disabled for another cause, such as the login's
    // rights, and is not recorded. One with a reason must show that reason in its tooltip.
    void Disabled(const std::string& name, int id, const wxString& tip)
    {
        if (const char* reason = PendingReason(id); reason && !tip.Contains(reason))
            silent.push_back(name + " (tooltip \"" + tip.utf8_string() + "\")");
    }
    // Handled means that the control's event found a handler which took it. An enabled control
    // whose event nobody takes goes on the idle list.
    void Clicked(const std::string& name, bool handled)
    {
        if (handled)
            ++ran;
        else
            idle.push_back(name);
    }
};

// Clicks every enabled entry of a menu (submenus included) through `target`.
void WalkMenu(wxMenu* menu, wxEvtHandler* target, const std::string& path, Walk& walk)
{
    // Relies on the enabled states being current. The caller refreshes a menu of the bar first,
    // while a context menu is freshly made.
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const std::string name = path + " > " + item->GetItemLabelText().utf8_string();
        if (wxMenu* sub = item->GetSubMenu()) {
            WalkMenu(sub, target, name, walk);
            continue;
        }
        if (!item->IsEnabled()) {
            // Menu entries have no tooltip here, so the reason is looked for in their help text.
            walk.Disabled(name, item->GetId(), item->GetHelp());
            continue;
        }
        wxCommandEvent click(wxEVT_MENU, item->GetId());
        click.SetEventObject(menu);
        // ProcessEvent is true when a handler ran and did not skip the event, which is the walk's
        // measure of a command that does something.
        walk.Clicked(name, target->ProcessEvent(click));
    }
}

// The tree item that shows a record of that type and id (none: not IsOk).
wxTreeItemId FindRecordItem(CPSMainTreeCtrl* tree, int type, uint32_t id)
{
    // Type and id are compared together, because ids repeat across types: there is a department 1
    // and there can be a zone 1. A record shown twice gives its first item.
    wxTreeItemId found;
    ForEachTreeItem(*tree, tree->GetRootItem(), [&](wxTreeItemId item) {
        const TreeItemData* record = tree->GetItemRecord(item);
        if (!found.IsOk() && record && record->nType == type && record->nItemID == id)
            found = item;
    });
    return found;
}

// Walks the menu bar, the toolbar, the task links and then the context menus, all in the mode now
// shown. The commands really run, so later steps must not count on items or states from before. A
// mode that is not User, Device or T&A is taken as Monitoring.
void WalkModeControls(CMainFrame* frame, int mode, Walk& walk)
{
    const std::string modeName = mode == kModeUser     ? "User"
                                 : mode == kModeDevice ? "Device"
                                 : mode == kModeTA     ? "T&A"
                                                       : "Monitoring";
    wxMenuBar* menuBar = frame->GetMenuBar();
    for (size_t i = 0; i < menuBar->GetMenuCount(); ++i) {
        wxMenu* menu = menuBar->GetMenu(i);
        // Refreshed right before each menu is walked, because commands clicked in the menu before
        // it may have changed what is enabled.
        menu->UpdateUI(frame->GetEventHandler());
        WalkMenu(menu, frame->GetEventHandler(), modeName + ": menu " + menuBar->GetMenuLabelText(i).utf8_string(),
                 walk);
    }

    wxToolBar* toolBar = frame->GetToolBar();
    toolBar->UpdateWindowUI(wxUPDATE_UI_NONE);
    for (size_t i = 0; i < toolBar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(static_cast<int>(i));
        if (tool->IsSeparator())
            continue;
        const std::string name = modeName + ": toolbar " + tool->GetLabel().utf8_string();
        if (!toolBar->GetToolEnabled(tool->GetId())) {
            walk.Disabled(name, tool->GetId(), tool->GetShortHelp());
            continue;
        }
        wxCommandEvent click(wxEVT_TOOL, tool->GetId());
        click.SetEventObject(toolBar);
        // Sent to the toolbar and not to the frame: command events climb to the parent window, so
        // this follows the way of a real click.
        walk.Clicked(name, toolBar->GetEventHandler()->ProcessEvent(click));
    }

    // The casts give the branches one common type, which the conditional operator needs for panes
    // of different classes.
    CShortcutPane* pane = mode == kModeUser     ? static_cast<CShortcutPane*>(frame->m_pPaneUser)
                          : mode == kModeDevice ? static_cast<CShortcutPane*>(frame->m_pPaneDevice)
                          : mode == kModeTA     ? static_cast<CShortcutPane*>(frame->m_pPaneTA)
                                                : static_cast<CShortcutPane*>(frame->m_pPaneMonitoring);
    CTaskPanel* tasks = pane->GetTaskPanel();
    for (int id : tasks->ItemIds()) {
        const std::string name = modeName + ": task " + ostrel::ui::LoadString(id).utf8_string();
        if (!tasks->IsItemEnabled(id))
            walk.Disabled(name, id, tasks->GetItemToolTip(id));
        else
            walk.Clicked(name, tasks->ClickItem(id));
    }

    // The context menu of every item of the mode's tree.
    CPSMainTreeCtrl* tree = pane->GetTree();
    // Type and id are copied out before any command runs, since a rebuild may replace items and
    // records alike.
    std::vector<std::pair<int, uint32_t>> records;
    ForEachTreeItem(*tree, tree->GetRootItem(), [&](wxTreeItemId item) {
        if (const TreeItemData* record = tree->GetItemRecord(item))
            records.emplace_back(record->nType, record->nItemID);
    });
    // An empty list would let the loop below pass without clicking anything.
    ASSERT_FALSE(records.empty()) << modeName;
    for (const auto& [type, id] : records) {
        // A command may have rebuilt the tree: the item is looked up again.
        const wxTreeItemId item = FindRecordItem(tree, type, id);
        ASSERT_TRUE(item.IsOk()) << type << "/" << id;
        // Chooses the item for which MakeContextMenu builds its menu, as a right click would.
        tree->m_hCurrentItem = item;
        std::unique_ptr<wxMenu> menu = tree->MakeContextMenu();
        WalkMenu(menu.get(), tree->GetEventHandler(),
                 modeName + ": context menu of " + tree->GetItemText(item).utf8_string(), walk);
    }
}

} // namespace

// Clicks the enabled controls for three logins, so that both the enabled and the disabled state of
// a control are met. An enabled one must be handled, and one that is pending must say why.
TEST_F(Navigation, WalkOverEveryControlOfEveryModeFindsNoEnabledOneThatDoesNothing)
{
    struct Case {
        const char* name;
        int level;
        std::vector<PrivilegeInfo> rights;
    };
    const Case cases[] = {
        {"administrator", ADMIN_LEVEL_ADMINISTRATOR, {}},
        {"manager", ADMIN_LEVEL_MANAGER, {}},
        {"custom", ADMIN_LEVEL_CUSTOM_FIRST,
         {Right(FEATURE_USER, PERMISSION_ALL), Right(FEATURE_DEVICE, PERMISSION_MODIFY),
          Right(FEATURE_MONITORING, PERMISSION_READ), Right(FEATURE_TA, PERMISSION_READ)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObLinkedList list;
        for (const PrivilegeInfo& right : c.rights)
            AddRecordCopy(list, right);
        FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), c.level, "admin", &list);
        FrameHolder<> frame(nullptr);
        ASSERT_TRUE(frame.loaded);
        // The commands' own dialogs are not driven here: each is answered No.
        AnswerAllDialogs(wxID_NO);
        // One record per login, filled through the four modes, so a failure lists all the controls
        // at fault at once.
        Walk walk;
        for (int item : {kItemUser, kItemDevice, kItemMonitoring, kItemTA}) {
            frame->GetShortcutBar()->ClickItem(item);
            PumpPending();
            // Walks the mode the frame is really in, which need not be the one whose item was
            // clicked if that mode is not offered.
            WalkModeControls(frame.frame, frame->m_nMode, walk);
        }
        ClearModals();
        EXPECT_TRUE(walk.idle.empty()) << "enabled and doing nothing:\n" << testing::PrintToString(walk.idle);
        EXPECT_TRUE(walk.silent.empty()) << "disabled without the reason:\n" << testing::PrintToString(walk.silent);
        // Guards against a walk that clicked nothing and so found nothing wrong.
        EXPECT_GT(walk.ran, 0);
    }
}

// The README's list of disabled commands says what the table says: one item
// per reason, none for a command that has been built since.
TEST(DisabledCommands, AreListedInTheReadmeByTheirReason)
{
    // The folder of the sources has to be named in the environment; without it the test fails and
    // is not skipped.
    const char* source = std::getenv("OSTREL_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream readme(fs::path(source) / "README.md");
    ASSERT_TRUE(readme.good());
    std::vector<std::string> listed;
    bool inList = false;
    for (std::string line; std::getline(readme, line);) {
        // Any heading line switches the state, so the list ends at the next heading, whatever its
        // level. An item gives the text between "- " and the colon plus a full stop: "- Not built:
        // Print" has its colon at 11, so nine characters from position 2 give "Not built.".
        if (line.rfind("#", 0) == 0)
            inList = line == "### Commands shown disabled";
        else if (inList && line.rfind("- ", 0) == 0)
            listed.push_back(line.substr(2, line.find(':') - 2) + ".");
    }
    // A set, because several commands may share a reason while the README lists it once.
    std::set<std::string> reasons;
    for (const PendingCommand& command : PendingCommands())
        reasons.insert(command.reason);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), reasons);
    // The comparison of sets above cannot see a repeated item, so the counts are compared as well.
    EXPECT_EQ(listed.size(), reasons.size()) << "a reason is listed twice";
}
