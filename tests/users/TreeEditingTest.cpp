// The User tree's editing in the main frame, over the real libraries and a
// fresh store: adding users and departments with their default names,
// deleting them (on the readers too with the automatic transfer), renaming,
// dragging, the history after a deletion and the entries' enabling.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutPanes.h"
#include "tests/users/UserViewsTesting.h"
#include "users/UserInfoBasic.h"
#include "users/UserListView.h"

using namespace ostrel::test;
using namespace ostrel::shell;

namespace {

// Acts on the tree as an operator would and then compares the places that must agree afterwards. A
// test seeds its extra rows before Open and acts through Run, EndLabelEdit or DropItem. The
// outcome is read back from the store with IntIn and TextIn, from the tree with Children and
// Selected, and from the cached names and the frame's records. Answers to message boxes are queued
// with ExpectMessageBox before the action that opens them, because the handlers run inside the
// call. Failures are injected in the simulation by operation name.
int IntIn(const std::string& sql)
{
    return ostrel::store::WithDb([&](SQLite::Database& db) { return db.execAndGet(sql).getInt(); });
}

// Gives the first column of the first row. A query without rows gives "(none)", so a missing
// record cannot pass for an empty field; an aggregate such as group_concat still yields one row
// and never ends up there.
std::string TextIn(const std::string& sql)
{
    std::string text = "(none)";
    // The text leaves through the captured variable, so what WithDb hands back is ignored here.
    ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, sql);
        if (query.executeStep())
            text = query.getColumn(0).getString();
        return 0;
    });
    return text;
}

// Lets a test name items by their text. Item ids are looked up again rather than kept across an
// edit, since deleting or moving an item changes the tree they point into.
class TreeEditing : public UserViewsTest {
protected:
    CPSMainTreeCtrl* Tree() const { return Frame()->m_pUserTree; }
    CUserListView* List() const { return dynamic_cast<CUserListView*>(Frame()->GetView(kPageUserList)); }
    CUserInfoBasic* Basic() const { return dynamic_cast<CUserInfoBasic*>(Frame()->GetView(kPageUserBasic)); }

    // A missing item is recorded as a failure and an invalid id is returned. It has to be EXPECT:
    // gtest's ASSERT macros return without a value and do not compile in a function that returns
    // one.
    wxTreeItemId Item(const char* text) const
    {
        const wxTreeItemId item = FindItemByText(*Tree(), wxString::FromUTF8(text));
        EXPECT_TRUE(item.IsOk()) << text;
        return item;
    }
    // The context command on the item, as the operator's right click and choice.
    void Run(const wxTreeItemId& item, int command)
    {
        // The target is handed over in m_hCurrentItem and not by selecting it, so a command can
        // act on the root while a user's page is shown.
        Tree()->m_hCurrentItem = item;
        wxCommandEvent click(wxEVT_MENU, command);
        // ProcessEvent runs the handler before it returns. A message box the command opens must
        // therefore have its answer queued before Run is called.
        Tree()->GetEventHandler()->ProcessEvent(click);
        // A new item's label opens for its name: the operator leaves it as it is.
        if (Tree()->GetEditControl())
            Tree()->EndEditLabel(Tree()->GetSelection(), true);
        // Handles the events that the command and the closed label left in the queue, so the
        // checks that follow see the final selection and page.
        PumpPending();
    }
    // Builds the menu anew for the item and the current login. An entry that is absent counts as
    // disabled, so an expected false does not tell the two apart.
    bool Enabled(const wxTreeItemId& item, int command)
    {
        Tree()->m_hCurrentItem = item;
        std::unique_ptr<wxMenu> menu = Tree()->MakeContextMenu();
        const wxMenuItem* entry = menu->FindItem(command);
        // The entry belongs to the menu, so it is asked before the menu goes at the end of the
        // function.
        return entry && entry->IsEnabled();
    }
    // Joins the texts of the direct children in tree order, as in "Bo Lind, North". Deeper levels
    // are left out, and a parent without children gives an empty string.
    std::string Children(const char* parent) const
    {
        std::string texts;
        // The cookie holds the place in the walk, so both calls must get the same one.
        wxTreeItemIdValue cookie;
        const wxTreeItemId item = FindItemByText(*Tree(), parent);
        for (wxTreeItemId child = Tree()->GetFirstChild(item, cookie); child.IsOk();
             child = Tree()->GetNextChild(item, cookie))
            texts += (texts.empty() ? "" : ", ") + Tree()->GetItemText(child).utf8_string();
        return texts;
    }
    // Reads the item the frame holds as selected, not the control's own selection, so it also
    // checks that the frame followed the tree.
    std::string Selected() const { return Tree()->GetItemText(Frame()->m_hSelectedItem).utf8_string(); }
};

// The number is looked for among all users, while the record's own index and ID simply continue
// after the seeded users, the last of whom has index 12.
TEST_F(TreeEditing, AddsUsersNumberedAfterTheHighestNewUserWithTheirDefaultsAndAudit)
{
    Open();
    Run(Tree()->GetRootItem(), ID_USERTREE_ADD_USER);
    Run(Tree()->GetRootItem(), ID_USERTREE_ADD_USER);
    // The first command made New User(1) and index 13, the second New User(2) and index 14.
    EXPECT_EQ(Selected(), "New User(2)");
    EXPECT_EQ(Basic()->GetUserRecord().nUserIdn, 14u); // the page shows the new user

    // What the server keeps: the defaults, and the index as the user ID.
    EXPECT_EQ(TextIn("SELECT group_concat(user_index || '/' || user_id || '/' || name || '/' || department_id || '/'"
                     " || level || '/' || start_time || '/' || expiry_time, ' ') FROM user_info WHERE user_index > 12"),
              "13/13/New User(1)/0/241/946684800/1924991999 14/14/New User(2)/0/241/946684800/1924991999");
    // One access entry for each of the two users, both in group 254.
    EXPECT_EQ(IntIn("SELECT count(*) FROM user_access WHERE user_index IN (13, 14) AND group_id = 254"), 2);
    // Category 85 is also the one under which the deletion test below counts deleted users.
    EXPECT_EQ(IntIn("SELECT count(*) FROM access_log WHERE action = 'insert' AND category = 85"), 2);
    EXPECT_EQ(TheApp().GetUserNameByID(14), "New User(2)"); // the user cache has them

    // A rename to New User(7) makes the next one New User(8), also under a department.
    Tree()->EndLabelEdit(Item("New User(2)"), "New User(7)");
    // Sales holds no New User yet, but the highest number anywhere is 7 after the rename. The
    // numbers 2 to 6 are free again and are not filled.
    Run(Item("Sales"), ID_USERTREE_ADD_USER);
    EXPECT_EQ(Selected(), "New User(8)");
    // The new user comes last, after the subdepartment North, and not among the users before it.
    EXPECT_EQ(Children("Sales"), "Bo Lind, North, New User(8)");
    EXPECT_EQ(TextIn("SELECT department_id FROM user_info WHERE name = 'New User(8)'"), "1");
    // The third user added has index 15 and therefore user ID 15; the cache must know the
    // department as well as the name.
    EXPECT_EQ(TheApp().GetUserDepartmentByID(15), "Sales");
}

TEST_F(TreeEditing, NumbersNewDepartmentsAmongTheirSiblingsOnly)
{
    // Works (3) starts with the plain name and number 1, Sales (1) with number 1 only. The
    // different gaps show whose names are compared.
    SeedDepartment(5, 3, "New Department");
    SeedDepartment(6, 3, "New Department(1)");
    SeedDepartment(7, 1, "New Department(1)");
    Open();
    // The plain name is free below Sales although Works uses it, so no number is added.
    Run(Item("Sales"), ID_USERTREE_ADD_DEPARTMENT);
    EXPECT_EQ(Selected(), "New Department");
    // Now Sales has the plain name and number 1, and the next free name has number 2.
    Run(Item("Sales"), ID_USERTREE_ADD_DEPARTMENT);
    EXPECT_EQ(Selected(), "New Department(2)");
    // Works reaches number 2 from its own two names; the New Department(2) already below Sales
    // does not push it to 3.
    Run(Item("Works"), ID_USERTREE_ADD_DEPARTMENT);
    EXPECT_EQ(Selected(), "New Department(2)");
    EXPECT_EQ(TextIn("SELECT group_concat(parent_id || ':' || name, ', ') FROM department WHERE department_id > 7"),
              "1:New Department, 1:New Department(2), 3:New Department(2)");
    // The new record sits one level below its parent; top-level ones share the root's depth.
    Run(Tree()->GetRootItem(), ID_USERTREE_ADD_DEPARTMENT);
    // Two departments have this name by now, one below Sales and one below Works. Both are at
    // depth 1, so it does not matter which one is found.
    EXPECT_EQ(Frame()->GetTreeItemData(Item("New Department(2)"))->nDepth, 1);
    EXPECT_EQ(Frame()->GetTreeItemData(Frame()->m_hSelectedItem)->nDepth, 0);
    // Two additions below Sales, one below Works and one at the top.
    EXPECT_EQ(IntIn("SELECT count(*) FROM access_log WHERE action = 'insert'"), 4);
}

// A new user is first sent with its index as the user ID. When that is refused as taken, the store
// is asked for a candidate and the insert is tried one more time.
TEST_F(TreeEditing, ARefusedUserIDIsRetriedOnceWithTheCandidate)
{
    struct Fault {
        const char* operation;
        int code;
        int count;
    };
    // The call counts show how far the sequence went. A taken ID gives insert, candidate, insert:
    // 2 and 1. Any other failure stops after the first insert, 1 and 0, and a failed candidate
    // query leaves no second insert, 1 and 1.
    struct Case {
        const char* what;
        std::vector<Fault> faults;
        int inserts;
        int candidates;
        bool added;
    };
    const Case cases[] = {
        {"the ID is taken once", {{"InsertUserBasicInfo", kUserIDTakenOnInsert, 1}}, 2, 1, true},
        {"the candidate is taken too", {{"InsertUserBasicInfo", kUserIDTakenOnInsert, 2}}, 2, 1, false},
        {"another failure", {{"InsertUserBasicInfo", -502, 1}}, 1, 0, false},
        {"no candidate",
         {{"InsertUserBasicInfo", kUserIDTakenOnInsert, 1}, {"SelectUserIDCandidate", -502, 1}},
         1,
         1,
         false},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call counts are compared as absolute numbers below, so they have to start from zero
        // for each row.
        ostrel::sim::Reset();
        for (const Fault& f : c.faults)
            ostrel::sim::FailNext(f.operation, f.code, f.count);
        // Taken per row, because the user added by the first row stays in the store for the
        // others.
        const int before = IntIn("SELECT count(*) FROM user_info");
        const std::string children = Children("Works");
        ClearModals();
        // An answer is queued only where a message is due; the added row must finish without a
        // box.
        if (!c.added)
            ExpectMessageBox();
        Run(Item("Works"), ID_USERTREE_ADD_USER);
        EXPECT_EQ(ostrel::sim::CallCount("InsertUserBasicInfo"), c.inserts);
        EXPECT_EQ(ostrel::sim::CallCount("SelectUserIDCandidate"), c.candidates);
        EXPECT_EQ(IntIn("SELECT count(*) FROM user_info"), before + (c.added ? 1 : 0));
        if (c.added) {
            EXPECT_TRUE(MessageTexts().empty());
            // The candidate: one above the highest ID in use.
            EXPECT_EQ(TextIn("SELECT user_id FROM user_info WHERE name = 'New User(1)'"), "4004");
        } else {
            // Exactly one message, even when two inserts were refused: the first refusal is not
            // reported on its own.
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to save data to server"});
            EXPECT_EQ(Children("Works"), children);
        }
    }
}

// The rows run on the same two readers and build on each other, so their order matters: what one
// row leaves on reader 500 is part of what the next one expects.
TEST_F(TreeEditing, DeletesOnlyChildlessItemsAfterAskingAndOnTheReadersWithTheAutomaticTransfer)
{
    SeedDepartment(5, 3, "Empty");
    SeedUser(14, "4005", "Eve Ek", 3);
    UseDevice(500);
    UseDevice(510);
    for (uint32_t device : {500u, 510u})
        for (uint32_t user : {4002u, 4003u, 4005u})
            ASSERT_EQ(ostrel::sim::PutReaderUser(device, user), 0);
    Open();

    // A department with something below it: refused before any question.
    ExpectMessageBox();
    Run(Item("Sales"), ID_USERTREE_DELETE_DEPARTMENT);
    // One box only, so the refusal came in place of the confirmation and not after it.
    ASSERT_EQ(Modals().size(), 1u);
    EXPECT_EQ(Modals()[0].message, "Please delete child Items first.");
    EXPECT_TRUE(Modals()[0].style & wxICON_WARNING);
    EXPECT_EQ(IntIn("SELECT count(*) FROM department WHERE department_id = 1"), 1);

    // With transfer mode "0" the user goes from the store and stays on the readers; with "1" it
    // goes from both. A reader that fails keeps the user in the store too.
    struct Case {
        const char* name;
        uint32_t index;
        const char* transferMode;
        int readerFault;
        bool deleted;
        std::vector<uint32_t> onReaders; // what reader 500 holds afterwards
    };
    // Reader 500 starts with 4002, 4003 and 4005. Bo's 4002 stays on it, Cy's 4003 is removed, and
    // Eve's 4005 stays because her deletion fails there.
    const Case cases[] = {
        {"Bo Lind", 11, "0", 0, true, {4002, 4003, 4005}},
        {"Cy Holm", 12, "1", 0, true, {4002, 4005}},
        {"Eve Ek", 14, "1", -201, false, {4002, 4005}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIniString(c.transferMode, ini::kOption, "TransferMode");
        // The users put on the readers survive this call, as the lists expected below show.
        ostrel::sim::Reset();
        if (c.readerFault)
            ostrel::sim::FailNext("DelUserFromDevice", c.readerFault, 1, 500);
        ClearModals();
        // Answers are used in the order they are queued: first the question, then the failure
        // message.
        ExpectMessageBox(wxID_YES);
        if (!c.deleted)
            ExpectMessageBox();
        const wxTreeItemId item = Item(c.name);
        // Read before the command, since the item is gone once the deletion succeeds.
        const std::string parent = Tree()->GetItemText(Tree()->GetItemParent(item)).utf8_string();
        Run(item, ID_USERTREE_DELETE_USER);
        std::vector<std::string> expected{"Confirm [" + std::string(c.name) + "] Delete?"};
        if (!c.deleted)
            expected.push_back("Fail to delete data to server");
        EXPECT_EQ(MessageTexts(), expected);
        EXPECT_EQ(IntIn("SELECT count(*) FROM user_info WHERE name = '" + std::string(c.name) + "'"), c.deleted ? 0 : 1);
        EXPECT_EQ(FindItemByText(*Tree(), c.name).IsOk(), !c.deleted);
        EXPECT_EQ(ostrel::sim::ReaderUsers(500), c.onReaders);
        EXPECT_EQ(ostrel::sim::GetControl(500), 1); // the control gate closed again
        if (c.deleted) {
            EXPECT_EQ(Selected(), parent);
            // The record must go with the item, or a later lookup by index would find a user that
            // no longer exists.
            EXPECT_EQ(Frame()->FindTreeItemData(TREE_USER, c.index), nullptr);
        }
    }
    // Bo and Cy. Eve's failed deletion leaves no entry.
    EXPECT_EQ(IntIn("SELECT count(*) FROM access_log WHERE action = 'delete' AND category = 85"), 2);

    // An empty department goes after the question; No keeps it.
    ClearModals();
    ExpectMessageBox(wxID_NO);
    Run(Item("Empty"), ID_USERTREE_DELETE_DEPARTMENT);
    EXPECT_EQ(IntIn("SELECT count(*) FROM department WHERE department_id = 5"), 1);
    // The item and its record were kept after No, so the same command asks again.
    ExpectMessageBox(wxID_YES);
    Run(Item("Empty"), ID_USERTREE_DELETE_DEPARTMENT);
    EXPECT_EQ(IntIn("SELECT count(*) FROM department WHERE department_id = 5"), 0);
    EXPECT_EQ(Frame()->FindTreeItemData(TREE_DEPARTMENT, 5), nullptr);
    EXPECT_EQ(Selected(), "Works");
}

TEST_F(TreeEditing, DeletingTheShownUserLeavesNoDeadPlaceInTheHistory)
{
    SeedUser(3, "4010", "Tor Vik", 3); // a user with the number of the Works department
    Open();
    // Cy Holm is visited last, so the deleted user is the one on display and the place before it
    // is Bo Lind.
    for (const char* place : {"Works", "Tor Vik", "Bo Lind", "Cy Holm"}) {
        Tree()->SelectItem(Item(place));
        PumpPending();
    }
    ExpectMessageBox(wxID_YES);
    Run(Item("Cy Holm"), ID_USERTREE_DELETE_USER);
    // Works is the department of the deleted user.
    EXPECT_EQ(Selected(), "Works");
    for (const CMainFrame::NavigationEntry& place : Frame()->m_arrHistory) {
        const TreeItemData* record = Frame()->GetTreeItemData(place.hItem);
        // Fatal, because the record is read on the next line.
        ASSERT_NE(record, nullptr);
        EXPECT_NE(record->nItemID, 12u);
    }
    // Back must reach Bo Lind in one step, without stopping at a place left over from the deleted
    // user.
    wxCommandEvent back(wxEVT_MENU, ID_NAVIGATE_BACK);
    Frame()->ProcessWindowEvent(back);
    PumpPending();
    EXPECT_EQ(Selected(), "Bo Lind");

    // A user's places go, the department of the same number keeps its own.
    Frame()->RemoveHistory(3, TREE_USER);
    std::vector<std::string> places;
    for (const CMainFrame::NavigationEntry& place : Frame()->m_arrHistory)
        places.push_back(Tree()->GetItemText(place.hItem).utf8_string());
    // Both have number 3, so a removal by number alone would take Works as well.
    EXPECT_EQ(std::count(places.begin(), places.end(), "Tor Vik"), 0);
    EXPECT_EQ(std::count(places.begin(), places.end(), "Works"), 1);
}

TEST_F(TreeEditing, RenamesOnTheServerFirstThenTheListsTheViewsAndTheText)
{
    Open();
    struct Case {
        const char* from;
        const char* to;
        const char* fault; // operation that fails, or null
        const char* query; // what the server keeps afterwards
        const char* kept;
    };
    // The first two renames succeed. In the last two the server refuses, and the old name must
    // remain both in the store and in the tree.
    const Case cases[] = {
        {"Ann Berg", "Ann Dahl", nullptr, "SELECT name FROM user_info WHERE user_index = 10", "Ann Dahl"},
        {"Works", "Plant", nullptr, "SELECT name FROM department WHERE department_id = 3", "Plant"},
        {"Bo Lind", "Bo Ek", "UpdateUserName", "SELECT name FROM user_info WHERE user_index = 11", "Bo Lind"},
        {"Sales", "Trade", "UpdateDepartment", "SELECT name FROM department WHERE department_id = 1", "Sales"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        ClearModals();
        if (c.fault) {
            ostrel::sim::FailNext(c.fault, -502);
            ExpectMessageBox();
        }
        Tree()->EndLabelEdit(Item(c.from), c.to);
        EXPECT_EQ(TextIn(c.query), c.kept);
        EXPECT_EQ(FindItemByText(*Tree(), c.kept).IsOk(), true);
        EXPECT_EQ(MessageTexts(), c.fault ? std::vector<std::string>{"Fail to save data to server"}
                                          : std::vector<std::string>{});
    }
    // Looked up by user ID 4001, the ID of the user with index 10.
    EXPECT_EQ(TheApp().GetUserNameByID(4001), "Ann Dahl");
    EXPECT_STREQ(Frame()->FindTreeItemData(TREE_DEPARTMENT, 3)->szName, "Plant");
    // Only the two renames that were stored are logged.
    EXPECT_EQ(IntIn("SELECT count(*) FROM access_log WHERE action = 'modify'"), 2);
}

// Departments may lie at depths 0 to 3. The seeds make the chain Sales, North, Deep, Deepest,
// which uses all four, and Annex as a department without children.
TEST_F(TreeEditing, DropsFollowTheirRulesAndAMoveIsAskedWrittenAndShownAfterABuild)
{
    SeedUser(14, "4005", "Eve Ek", 2);
    SeedDepartment(6, 2, "Deep");     // depth 2
    SeedDepartment(7, 6, "Deepest");  // depth 3
    SeedDepartment(8, 0, "Annex");    // depth 0, nothing below
    Open();
    Tree()->ExpandAll();

    struct Case {
        const char* source;
        const char* target;
        const char* refusal;
    };
    // The first two drops would leave the user in the same department, the next two would put
    // Sales below itself. Annex on Deepest would land at depth 4. Sales on Works would land at 1,
    // which pushes North to 2, Deep to 3 and Deepest to 4.
    const Case refused[] = {
        {"Bo Lind", "Sales", "The Destination object is the same as the source."},
        {"Ann Berg", "Eve Ek", "The Destination object is the same as the source."},
        {"Sales", "North", "The Destination object is the same as the source."},
        {"Sales", "Deepest", "The Destination object is the same as the source."},
        {"Annex", "Deepest", "Up to four depths of department is Available."},
        // Sales takes three levels of departments with it.
        {"Sales", "Works", "Up to four depths of department is Available."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.source) + " on " + c.target);
        ClearModals();
        // A refusal shows a single message and asks nothing, so one answer is enough.
        ExpectMessageBox();
        Tree()->DropItem(Item(c.source), Item(c.target));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.refusal});
    }

    // A user dropped on a user of another department moves into that department.
    ClearModals();
    ExpectMessageBox(wxID_NO);
    Tree()->DropItem(Item("Bo Lind"), Item("Cy Holm"));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"'Will you change from Bo Lind to Works?"});
    // After No, Bo is still in Sales, department 1.
    EXPECT_EQ(TextIn("SELECT department_id FROM user_info WHERE user_index = 11"), "1");
    ExpectMessageBox(wxID_YES);
    Tree()->DropItem(Item("Bo Lind"), Item("Cy Holm"));
    EXPECT_EQ(TextIn("SELECT department_id FROM user_info WHERE user_index = 11"), "3");
    // Bo's user ID is 4002; the cached department has to follow the stored one.
    EXPECT_EQ(TheApp().GetUserDepartmentByID(4002), "Works");
    EXPECT_EQ(Selected(), "Bo Lind");

    // A department moves with what is below it.
    ExpectMessageBox(wxID_YES);
    Tree()->DropItem(Item("Works"), Item("Annex"));
    EXPECT_EQ(TextIn("SELECT parent_id FROM department WHERE department_id = 3"), "8");
    // Bo Lind appears below Works because of the move just before, so the second move took him
    // along.
    EXPECT_EQ(Picture(*Tree(), Item("Annex")), "Annex(Works(Bo Lind Cy Holm))");
    // Works was at the top with depth 0; its record must get the new depth, which the limit and
    // the menu entries depend on.
    EXPECT_EQ(Frame()->FindTreeItemData(TREE_DEPARTMENT, 3)->nDepth, 1);

    // The tree's own drag: its start and its drop reach the same checks.
    // (the tree offers a drag vetoed: a handler allows it)
    wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, Tree(), Item("Eve Ek"));
    begin.Veto();
    Tree()->GetEventHandler()->ProcessEvent(begin);
    EXPECT_TRUE(begin.IsAllowed());
    ClearModals();
    // The end event names only the target. Eve Ek in the question shows that the source was kept
    // from the begin event.
    ExpectMessageBox(wxID_NO);
    wxTreeEvent drop(wxEVT_TREE_END_DRAG, Tree(), Item("Annex"));
    Tree()->GetEventHandler()->ProcessEvent(drop);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"'Will you change from Eve Ek to Annex?"});

    // No drag of the root, nor with the Read right.
    wxTreeEvent rootDrag(wxEVT_TREE_BEGIN_DRAG, Tree(), Tree()->GetRootItem());
    rootDrag.Veto();
    Tree()->GetEventHandler()->ProcessEvent(rootDrag);
    EXPECT_FALSE(rootDrag.IsAllowed());
    EXPECT_FALSE(Tree()->MayDrag(Tree()->GetRootItem()));
    EXPECT_TRUE(Tree()->MayDrag(Item("Ann Berg")));
    LogInAs(ADMIN_LEVEL_MANAGER);
    // The same item could be dragged two lines earlier, so it is the login that decides.
    EXPECT_FALSE(Tree()->MayDrag(Item("Ann Berg")));
}

TEST_F(TreeEditing, EntriesFollowTheItemKindDepthAndRights)
{
    SeedDepartment(6, 2, "Deep");
    SeedDepartment(7, 6, "Deepest");
    Open();
    Tree()->ExpandAll();
    struct Case {
        int level;
        const char* item;
        int command;
        bool enabled;
    };
    // "User" is the root's text. Deepest is at depth 3: it still takes users, but a department
    // below it would be at depth 4. The manager rows repeat commands that the administrator may
    // use.
    const Case cases[] = {
        {ADMIN_LEVEL_ADMINISTRATOR, "User", ID_USERTREE_ADD_DEPARTMENT, true},
        {ADMIN_LEVEL_ADMINISTRATOR, "User", ID_USERTREE_DELETE_DEPARTMENT, false},
        {ADMIN_LEVEL_ADMINISTRATOR, "User", ID_USERTREE_RENAME, false},
        {ADMIN_LEVEL_ADMINISTRATOR, "Deep", ID_USERTREE_ADD_DEPARTMENT, true},
        {ADMIN_LEVEL_ADMINISTRATOR, "Deepest", ID_USERTREE_ADD_DEPARTMENT, false},
        {ADMIN_LEVEL_ADMINISTRATOR, "Deepest", ID_USERTREE_ADD_USER, true},
        {ADMIN_LEVEL_ADMINISTRATOR, "Deepest", ID_USERTREE_DELETE_DEPARTMENT, true},
        {ADMIN_LEVEL_ADMINISTRATOR, "Ann Berg", ID_USERTREE_ADD_USER, false},
        {ADMIN_LEVEL_ADMINISTRATOR, "Ann Berg", ID_USERTREE_DELETE_USER, true},
        {ADMIN_LEVEL_ADMINISTRATOR, "Ann Berg", ID_USERTREE_DELETE_DEPARTMENT, false},
        {ADMIN_LEVEL_ADMINISTRATOR, "Ann Berg", ID_USERTREE_RENAME, true},
        {ADMIN_LEVEL_MANAGER, "Sales", ID_USERTREE_ADD_USER, false},
        {ADMIN_LEVEL_MANAGER, "Ann Berg", ID_USERTREE_RENAME, false},
        {ADMIN_LEVEL_MANAGER, "Ann Berg", ID_USERTREE_DELETE_USER, false},
    };
    for (const Case& c : cases) {
        LogInAs(c.level);
        EXPECT_EQ(Enabled(Item(c.item), c.command), c.enabled) << c.level << " " << c.item << " " << c.command;
    }
    LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
}

TEST_F(TreeEditing, TheAddNewUserLinkAddsBesideTheSelectedUser)
{
    Open();
    Tree()->SelectItem(Item("Ann Berg"));
    // The selection has to be handled first, since the link takes its department from the selected
    // user.
    PumpPending();
    EXPECT_TRUE(Frame()->m_pPaneUser->GetTaskPanel()->ClickItem(TASK_ADD_NEW_USER));
    if (Tree()->GetEditControl())
        Tree()->EndEditLabel(Tree()->GetSelection(), true);
    // The selected item is a user and cannot hold children, so the new one goes into that user's
    // department, North.
    EXPECT_EQ(Children("North"), "Ann Berg, New User(1)");
    EXPECT_EQ(TextIn("SELECT department_id FROM user_info WHERE name = 'New User(1)'"), "2");

    if (!ScreenshotFolder().empty()) {
        Frame()->Show();
        Tree()->ExpandAll();
        // Opens the label again so that the picture shows the name being edited; the edit is
        // dropped afterwards.
        Tree()->EditLabel(Item("New User(1)"));
        SaveScreenshot(Frame(), "tree_new_user.png");
        Tree()->EndEditLabel(Item("New User(1)"), true);
    }
}

} // namespace
