// The user list view in the main frame, over the real libraries and a fresh
// store: loading and rights, the cells, the user cache, deleting users (on the
// readers too), the menus and the saved layout.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/menu.h>

#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/Settings.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutPanes.h"
#include "shell/StatusPopups.h"
#include "tests/users/UserViewsTesting.h"
#include "users/UserListView.h"
#include "users/transfer/TaskTransmitUserData.h"

using namespace ostrel::test;
using namespace ostrel::shell;

namespace {

// Gives the first column of the first result row as an integer, which suits count(*) queries. It
// reads the store directly, so a check does not depend on what the view shows.
int CountIn(const char* sql)
{
    return ostrel::store::WithDb([&](SQLite::Database& db) { return db.execAndGet(sql).getInt(); });
}

class UserList : public UserViewsTest {
protected:
    void SetUp() override
    {
        UserViewsTest::SetUp();
        // Adds a user without a department to the three from the base class. The first number is
        // the internal user index (10 to 13 here), the text is the user ID (4001 to 4004); lookups
        // in the tests use one or the other, so keep them apart.
        SeedUser(13, "4004", "Dee Nord", 0);
    }
    // Null when the user list page has no view of this type. Report() and the helpers built on it
    // dereference the result unchecked, so they need Open() first.
    CUserListView* View() const { return dynamic_cast<CUserListView*>(Frame()->GetView(kPageUserList)); }
    ostrel::ui::CReportGrid* Report() const { return View()->m_wndReport; }

    // Reads one column from top to bottom as the report shows it. When the report is grouped, the
    // group rows are included with their captions.
    std::vector<std::string> Cells(int item) const
    {
        std::vector<std::string> texts;
        for (long row = 0; row < Report()->GetRowCount(); ++row)
            texts.push_back(Report()->GetRowText(row, item).utf8_string());
        return texts;
    }
    // Finds the row by its displayed user ID and gives -1 when there is none. Sorting, grouping or
    // reloading moves rows, so look the number up again after each of these.
    long RowOf(const char* userId) const
    {
        for (long row = 0; row < Report()->GetRowCount(); ++row)
            if (Report()->GetRowText(row, CUserListView::kColUserID) == userId)
                return row;
        return -1;
    }
    void Select(std::initializer_list<const char*> userIds)
    {
        Report()->ClearSelection();
        for (const char* id : userIds)
            Report()->SelectRow(RowOf(id));
    }
    // The next popup menu answers `command`; `seen` gets its enabled commands.
    void ChooseFromMenu(int command, std::vector<int>* seen = nullptr)
    {
        // The hook stays in place for later menus too, until it is replaced. It returns the
        // command without checking that the menu offers it, so a test that cares about this has to
        // look at the enabled commands. The pointer is captured as it is, so the vector must live
        // until the menu has been shown.
        View()->m_chooseFromMenu = [command, seen](wxMenu& menu, const wxPoint&) {
            if (seen)
                for (const wxMenuItem* item : menu.GetMenuItems())
                    if (!item->IsSeparator() && item->IsEnabled())
                        seen->push_back(item->GetId());
            return command;
        };
    }
    void UseDevices(std::initializer_list<uint32_t> ids)
    {
        for (uint32_t id : ids)
            UseDevice(id);
    }
    void SelectDepartment(const char* name)
    {
        CPSMainTreeCtrl* tree = Frame()->m_pUserTree;
        const wxTreeItemId item = FindItemByText(*tree, name);
        // A failed ASSERT leaves this helper but not the calling test, which goes on with the old
        // selection.
        ASSERT_TRUE(item.IsOk()) << name;
        tree->SelectItem(item);
        // Runs the pending events before the caller reads the report.
        PumpPending();
    }
};

TEST_F(UserList, OpensWithEveryUserAndTheCacheTheConsoleReadsUsersFrom)
{
    Open();
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(Cells(CUserListView::kColName), (std::vector<std::string>{"Ann Berg", "Bo Lind", "Cy Holm", "Dee Nord"}));
    EXPECT_EQ(Cells(CUserListView::kColDepartment), (std::vector<std::string>{"North", "Sales", "Works", ""}));
    EXPECT_EQ(View()->m_listUserCache.GetCount(), 4);
    // This lookup takes the number of the user ID, 4003, while GetUserIDText below takes the user
    // index, 13.
    EXPECT_EQ(TheApp().GetUserNameByID(4003), "Cy Holm");
    EXPECT_EQ(TheApp().GetUserDepartmentByID(4001), "North");
    EXPECT_EQ(TheApp().GetUserIDText(13), "4004");
    EXPECT_EQ(Frame()->m_pPaneUser->GetTaskPanel()->GetTextItem(1, 0), "Total : 4");
    EXPECT_EQ(Frame()->m_pPaneUser->GetTaskPanel()->GetTextItem(1, 1), "Selected : User (4)");

    // A department shows its users and those below it; the cache keeps every user.
    SelectDepartment("Sales");
    EXPECT_EQ(Cells(CUserListView::kColName), (std::vector<std::string>{"Ann Berg", "Bo Lind"}));
    EXPECT_EQ(View()->m_listUserCache.GetCount(), 4);
    EXPECT_EQ(Frame()->m_pPaneUser->GetTaskPanel()->GetTextItem(1, 0), "Total : 4");
    EXPECT_EQ(Frame()->m_pPaneUser->GetTaskPanel()->GetTextItem(1, 1), "Selected : Sales (2)");
}

TEST_F(UserList, LoadsADepartmentShownAlreadyOnlyWithTheReloadFlag)
{
    Open();
    // Opening has already read the users, so the call counts start again here. Department 1 is not
    // the one shown yet: the first load reads the server, the second returns 1 without a read, and
    // the flag forces the second read counted below.
    ostrel::sim::Reset();
    EXPECT_EQ(View()->LoadUserList(1), 1);
    EXPECT_EQ(View()->LoadUserList(1), 1);
    EXPECT_EQ(ostrel::sim::CallCount("SelectUserList"), 1);
    TheApp().m_bSelectionLoading = 1;
    EXPECT_EQ(View()->LoadUserList(1), 1);
    TheApp().m_bSelectionLoading = 0;
    EXPECT_EQ(ostrel::sim::CallCount("SelectUserList"), 2);

    // A failed read: the message, no rows, 0.
    ostrel::sim::FailNext("SelectUserList", -502);
    ExpectMessageBox();
    EXPECT_EQ(View()->LoadUserList(3), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    EXPECT_EQ(View()->m_listRows.GetCount(), 0);
}

TEST_F(UserList, AdministratorsSeeTheUsersTheirLevelAllows)
{
    struct Case {
        const char* what;
        int level;
        const char* adminId;
        int department;
        std::vector<std::string> names;
    };
    // A user-level administrator sees just his own record, matched by his ID 4003, and nothing in
    // a department he is not in. A manager asking for department 1 also gets Ann Berg from North
    // below it.
    const std::vector<Case> cases = {
        {"user level, all", ADMIN_LEVEL_USER, "4003", 0, {"Cy Holm"}},
        {"user level, his department", ADMIN_LEVEL_USER, "4003", 3, {"Cy Holm"}},
        {"user level, another department", ADMIN_LEVEL_USER, "4003", 1, {}},
        {"custom level, root", ADMIN_LEVEL_CUSTOM_FIRST, "op", 0, {"Ann Berg", "Bo Lind", "Cy Holm", "Dee Nord"}},
        {"manager, department", ADMIN_LEVEL_MANAGER, "op", 1, {"Ann Berg", "Bo Lind"}},
    };
    for (const Case& c : cases) {
        LogInAs(c.level, c.adminId, {FeatureRight(FEATURE_USER, PERMISSION_READ)});
        Open();
        // Opening already shows department 0, so without the flag the cases for 0 would not load
        // again.
        TheApp().m_bSelectionLoading = 1;
        ASSERT_EQ(View()->LoadUserList(c.department), 1) << c.what;
        TheApp().m_bSelectionLoading = 0;
        // LoadUserList fills the row list; the report shows the result once it is refilled from
        // that list.
        View()->RefillReport();
        EXPECT_EQ(Cells(CUserListView::kColName), c.names) << c.what;
        // Closes the console so that the next case logs in and opens with its own rights.
        holder.reset();
    }

    // A custom level in a department sees the users of its own user tree only.
    LogInAs(ADMIN_LEVEL_CUSTOM_FIRST, "op", {FeatureRight(FEATURE_USER, PERMISSION_READ)});
    Open();
    Frame()->m_listUsers.RemoveAll();
    // Department 1 would list both Ann Berg and Bo Lind. With Bo alone in the frame's tree list,
    // Ann has to drop out of the loaded rows.
    AddRecordCopy(Frame()->m_listUsers, Record(11, "Bo Lind", 1, TREE_USER, 1));
    TheApp().m_bSelectionLoading = 1;
    View()->LoadUserList(1);
    TheApp().m_bSelectionLoading = 0;
    View()->RefillReport();
    EXPECT_EQ(Cells(CUserListView::kColName), std::vector<std::string>{"Bo Lind"});
}

TEST_F(UserList, CellsShowCardsCustomFieldsAndTheTableTexts)
{
    UserCardInfo card{};
    card.nCardType = CARD_MIFARE_SECURE;
    CopyRecordText(card.szCardID, "1000");
    CopyRecordText(card.szCustomID, "757");
    ASSERT_EQ(OSTREL_CALL(Roster, InsertUserCardInfo, 10, &card), 0);
    // The same record is reused for the next two users, so fields not set again carry over. The
    // third card keeps custom ID 0 from the second, which together with card ID 0 makes it an
    // empty card, and its bypass flag has to be put back to 0.
    card.nCardType = CARD_EM4100;
    CopyRecordText(card.szCardID, "123");
    CopyRecordText(card.szCustomID, "0");
    card.bBypass = 1;
    ASSERT_EQ(OSTREL_CALL(Roster, InsertUserCardInfo, 11, &card), 0);
    CopyRecordText(card.szCardID, "0");
    card.bBypass = 0;
    ASSERT_EQ(OSTREL_CALL(Roster, InsertUserCardInfo, 12, &card), 0);

    CObLinkedList definitions;
    UserCustomFieldInfo colour{};
    CopyRecordText(colour.szName, "Colour");
    colour.nType = CUSTOM_FIELD_LIST;
    colour.nTextKind = 1;
    // The slot says which szField entry holds the value; the column follows the order of the
    // definitions. Colour reads slot 5 and Badge slot 0, yet Colour comes first.
    colour.nSlot = 5;
    CopyRecordText(colour.szData, "Red;Green;Blue");
    AddRecordCopy(definitions, colour);
    UserCustomFieldInfo badge = colour;
    CopyRecordText(badge.szName, "Badge");
    badge.nType = CUSTOM_FIELD_CHECK;
    badge.nSlot = 0;
    AddRecordCopy(definitions, badge);
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserCustomFieldInfo, &definitions), 0);
    UserSubInfo sub{};
    CopyRecordText(sub.szField[5], "2");
    CopyRecordText(sub.szField[0], "1");
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserSubInfo, 10, &sub), 0);
    // Index 7 lies past the three colours, so this user's Colour cell is blank. Slot 0 still holds
    // "1" from the user before, which is why both show Y under Badge.
    CopyRecordText(sub.szField[5], "7");
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserSubInfo, 11, &sub), 0);
    // The result is the number of changed rows; 1 shows that the user existed and was changed.
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  return db.exec("UPDATE user_info SET level = 240, department_id = 0 WHERE user_index = 12");
              }),
              1);

    Open();
    EXPECT_EQ(Cells(CUserListView::kColCardNo), (std::vector<std::string>{"1000-5-47-0", "123", "", ""}));
    EXPECT_EQ(Cells(CUserListView::kColBypass), (std::vector<std::string>{"Disable", "Enable", "Disable", "Disable"}));
    EXPECT_EQ(Cells(CUserListView::kColAdminLevel),
              (std::vector<std::string>{"Normal User", "Normal User", "Admin User", "Normal User"}));
    EXPECT_EQ(Cells(CUserListView::kColStartDate).front(), "2000-01-01");
    EXPECT_EQ(Cells(CUserListView::kColExpireDate).front(), "2030-12-31 23");
    EXPECT_EQ(Cells(CUserListView::kColCustomFirst), (std::vector<std::string>{"Blue", "", "", ""}));
    EXPECT_EQ(Cells(CUserListView::kColCustomFirst + 1), (std::vector<std::string>{"Y", "Y", "N", "N"}));
    ASSERT_NE(Report()->FindColumn(CUserListView::kColCustomFirst), nullptr);
    EXPECT_EQ(Report()->FindColumn(CUserListView::kColCustomFirst)->caption, "Colour");
    EXPECT_EQ(Report()->FindColumn(CUserListView::kColCustomFirst + 2), nullptr);
    // Both card texts "0": the row itself has no card.
    EXPECT_STREQ(static_cast<UserListItem*>(View()->m_records[2])->szCardID, "");

    // A deleted definition's column is gone at the next load.
    definitions.RemoveNode(definitions.GetHead());
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserCustomFieldInfo, &definitions), 0);
    TheApp().m_bSelectionLoading = 1;
    View()->LoadUserList(0);
    TheApp().m_bSelectionLoading = 0;
    View()->RefillReport();
    EXPECT_EQ(Report()->FindColumn(CUserListView::kColCustomFirst)->caption, "Badge");
    EXPECT_EQ(Report()->FindColumn(CUserListView::kColCustomFirst + 1), nullptr);
}

TEST_F(UserList, DeletingUsersWithAutomaticTransferDeletesThemOnTheReadersInOneCall)
{
    // Turns automatic transfer on, which makes a deletion on the server reach the readers as well.
    WriteIniString("1", ini::kOption, "TransferMode");
    UseDevices({500, 510});
    for (uint32_t device : {500u, 510u})
        for (uint32_t user : {4001u, 4002u, 4003u, 4004u})
            ASSERT_EQ(ostrel::sim::PutReaderUser(device, user), 0);
    Open();
    // Clears the call counts after the setup but leaves the users stored on the readers, as the
    // checks for 4003 below need them.
    ostrel::sim::Reset();
    Select({"4001", "4002", "4004"});
    ExpectMessageBox(wxID_YES);
    ChooseFromMenu(CUserListView::ID_DELETE_USER);
    View()->OnReportRowRClick(RowOf("4001"), wxPoint());

    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Do you want to delete selected user(s)?"});
    // Three users on two readers still make a single call; one call per user or per reader would
    // fail here.
    EXPECT_EQ(ostrel::sim::CallCount("DelMultiUsersFromDevice"), 1);
    EXPECT_EQ(ostrel::sim::ReaderUsers(500), std::vector<uint32_t>{4003});
    EXPECT_EQ(ostrel::sim::ReaderUsers(510), std::vector<uint32_t>{4003});
    EXPECT_EQ(ostrel::sim::GetControl(500), 1); // control back on
    EXPECT_EQ(Frame()->m_pProgressDlg->m_strText, "Deleting user data");
    EXPECT_EQ(CountIn("SELECT count(*) FROM user_info"), 1);
    // The log gets one entry for each deleted user, not one for the whole action.
    EXPECT_EQ(CountIn("SELECT count(*) FROM access_log WHERE action = 'delete'"), 3);
    EXPECT_EQ(Cells(CUserListView::kColName), std::vector<std::string>{"Cy Holm"});
    EXPECT_EQ(View()->m_listUserCache.GetCount(), 1);
    EXPECT_EQ(TheApp().GetUserNameByID(4001), "");
    EXPECT_EQ(View()->GetTotalUsers(), 1);
}

TEST_F(UserList, AFailedServerDeletionStillRemovesTheUsersDeletedBeforeFromTheReaders)
{
    WriteIniString("1", ini::kOption, "TransferMode");
    UseDevices({500});
    for (uint32_t user : {4001u, 4002u, 4003u})
        ASSERT_EQ(ostrel::sim::PutReaderUser(500, user), 0);
    Open();
    Select({"4001", "4002", "4003"});
    // The second user's deletion fails on the server.
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  return db.exec("CREATE TRIGGER keep_bo BEFORE DELETE ON user_info WHEN old.user_index = 11"
                                 " BEGIN SELECT RAISE(ABORT, 'kept'); END");
              }),
              0);
    ExpectMessageBox(wxID_YES);
    ExpectMessageBox(wxID_OK);
    View()->DeleteSelectedUsers();

    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"Do you want to delete selected user(s)?", "Fail to save data to server"}));
    // The run stops at the failure: 4001 is gone from server and reader, 4002 was refused, and
    // 4003 was not tried. The reader may lose just the users the server has lost, or the two would
    // disagree.
    EXPECT_EQ(ostrel::sim::ReaderUsers(500), (std::vector<uint32_t>{4002, 4003}));
    EXPECT_EQ(CountIn("SELECT count(*) FROM user_info WHERE user_index IN (11, 12)"), 2);
    EXPECT_EQ(Cells(CUserListView::kColName), (std::vector<std::string>{"Bo Lind", "Cy Holm", "Dee Nord"}));
}

TEST_F(UserList, AReaderThatCannotDeleteTheUsersIsReported)
{
    WriteIniString("1", ini::kOption, "TransferMode");
    UseDevices({500, 510});
    ASSERT_EQ(ostrel::sim::PutReaderUser(500, 4001), 0);
    ASSERT_EQ(ostrel::sim::PutReaderUser(510, 4001), 0);
    // One reader goes offline while it still holds the user. The message has to name that reader,
    // and the deletion on the connected one must still go through.
    ASSERT_EQ(ostrel::sim::SetConnected(510, false), 0);
    Open();
    Select({"4001"});
    ExpectMessageBox(wxID_YES);
    ExpectMessageBox(wxID_OK);
    View()->DeleteSelectedUsers();
    ASSERT_EQ(MessageTexts().size(), 2u);
    EXPECT_EQ(MessageTexts()[1], "Fail to delete user data from Device[ID:510]\nCannot connect to the socket");
    EXPECT_TRUE(ostrel::sim::ReaderUsers(500).empty());
}

TEST_F(UserList, TransferOpensTheDialogForTheSelectedRowsAndSaysWhetherTheyAreAll)
{
    Open();
    const auto transfer = [&](std::initializer_list<const char*> rows, int expectedAllUsers) {
        Select(rows);
        std::vector<std::string> shown;
        // Starts at a value the dialog is not expected to give, so a dialog that never opens
        // cannot pass for "not all".
        int allUsers = -1;
        ExpectModal([&](wxDialog* dialog) {
            auto* opened = dynamic_cast<CTaskTransmitUserData*>(dialog);
            // EXPECT with an explicit return, because ASSERT returns without a value and would not
            // compile in a lambda that returns one.
            EXPECT_NE(opened, nullptr);
            if (!opened)
                return wxID_CANCEL;
            // The dialog is handed over here instead of being shown, so its list has to be filled
            // by calling the initialisation directly.
            opened->OnInitDialog();
            allUsers = opened->m_bAllUsers;
            for (long row = 0; row < opened->m_listUsers->GetItemCount(); ++row)
                shown.push_back(opened->m_listUsers->GetItemText(row).utf8_string());
            return wxID_CANCEL;
        });
        ChooseFromMenu(CUserListView::ID_TRANSFER_USERS);
        View()->OnReportRowRClick(RowOf("4001"), wxPoint());
        EXPECT_EQ(shown, std::vector<std::string>(rows.begin(), rows.end()));
        EXPECT_EQ(allUsers, expectedAllUsers);
    };
    // Two of the four rows must give 0, and the full selection must give 1.
    transfer({"4001", "4003"}, 0);
    transfer({"4001", "4002", "4003", "4004"}, 1);
}

TEST_F(UserList, DeletingAsksFirstAndNeedsASelection)
{
    Open();
    Report()->ClearSelection();
    // With nothing selected the command ends at this message, without asking for confirmation.
    ExpectMessageBox(wxID_OK);
    View()->DeleteSelectedUsers();
    Select({"4001"});
    ExpectMessageBox(wxID_NO);
    View()->DeleteSelectedUsers();
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"No selected data", "Do you want to delete selected user(s)?"}));
    EXPECT_EQ(CountIn("SELECT count(*) FROM user_info"), 4);
    // Without automatic transfer the readers are left alone.
    ExpectMessageBox(wxID_YES);
    ostrel::sim::Reset();
    View()->DeleteSelectedUsers();
    EXPECT_EQ(CountIn("SELECT count(*) FROM user_info"), 3);
    EXPECT_EQ(ostrel::sim::CallCount("DelMultiUsersFromDevice"), 0);
}

TEST_F(UserList, RowMenuOffersDeletionOnlyToFullRightsAndGroupRowsTheirOwnMenu)
{
    LogInAs(ADMIN_LEVEL_MANAGER);
    Open();
    bool shown = false;
    // Records that a menu was asked for at all: with this manager login a right click on a row
    // must not open one, not even with disabled entries.
    View()->m_chooseFromMenu = [&](wxMenu&, const wxPoint&) { shown = true; return wxID_NONE; };
    View()->OnReportRowRClick(0, wxPoint());
    EXPECT_FALSE(shown);
    holder.reset();

    LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
    Open();
    std::vector<int> enabled;
    // Answering wxID_NONE dismisses the menu, so the commands are collected without running one.
    ChooseFromMenu(wxID_NONE, &enabled);
    View()->OnReportRowRClick(0, wxPoint());
    EXPECT_EQ(enabled, (std::vector<int>{CUserListView::ID_DELETE_USER, CUserListView::ID_EXPORT_USER,
                                         CUserListView::ID_COMMON_SETTING, CUserListView::ID_TRANSFER_USERS}));

    Report()->AddGroupItem(CUserListView::kColDepartment);
    Report()->Populate();
    ASSERT_TRUE(Report()->IsGroupRow(0));
    ChooseFromMenu(CUserListView::ID_COLLAPSE_ALL_GROUPS);
    View()->OnReportRowRClick(0, wxPoint());
    // Collapsing leaves just the group rows, one for each distinct department text, with the empty
    // one counted as a group.
    EXPECT_EQ(Report()->GetRowCount(), 4); // "", North, Sales, Works
}

TEST_F(UserList, HeaderMenuSortsGroupsHidesAndShowsColumns)
{
    // ID 900 tells numeric from text sorting: as a number it comes last in descending order, as
    // text it would come first, since "9" is above "4".
    SeedUser(14, "900", "Eve", 0);
    Open();
    ChooseFromMenu(CUserListView::ID_SORT_DESCENDING);
    View()->OnReportHeaderRClick(CUserListView::kColUserID, wxPoint());
    EXPECT_EQ(Cells(CUserListView::kColUserID), (std::vector<std::string>{"4004", "4003", "4002", "4001", "900"}));

    ChooseFromMenu(CUserListView::ID_REMOVE_COLUMN);
    View()->OnReportHeaderRClick(CUserListView::kColEmail, wxPoint());
    EXPECT_FALSE(Report()->FindColumn(CUserListView::kColEmail)->visible);
    // "Columns" lists every column in order; choosing a hidden one shows it.
    const auto& columns = Report()->GetColumns();
    const auto email = std::find_if(columns.begin(), columns.end(),
                                    [](const auto& c) { return c.item == CUserListView::kColEmail; });
    // The menu command is the first column command plus the column's position in the list, which
    // is not the same thing as its kCol number.
    ChooseFromMenu(CUserListView::ID_COLUMNS_FIRST + static_cast<int>(email - columns.begin()));
    View()->OnReportHeaderRClick(CUserListView::kColName, wxPoint());
    EXPECT_TRUE(Report()->FindColumn(CUserListView::kColEmail)->visible);

    ChooseFromMenu(CUserListView::ID_GROUP_BY_FIELD);
    View()->OnReportHeaderRClick(CUserListView::kColAdminLevel, wxPoint());
    EXPECT_TRUE(Report()->IsGroupBoxShown());
    // Row 0 is now a group row, so its text is the caption whichever column is asked for. The 5
    // items include the user added at the start of this test.
    EXPECT_EQ(Cells(CUserListView::kColName).front(), "Admin Level: Normal User (5 items)");

    ChooseFromMenu(CUserListView::ID_ALIGN_RIGHT);
    View()->OnReportHeaderRClick(CUserListView::kColName, wxPoint());
    EXPECT_EQ(Report()->FindColumn(CUserListView::kColName)->alignment, ostrel::ui::kAlignRight);
}

TEST_F(UserList, AColumnWidthSurvivesARestart)
{
    Open();
    Report()->SetColumnWidth(CUserListView::kColName, 211);
    Report()->SetColumnVisible(CUserListView::kColCardNo, true);
    // The order matters: closing saves the layout, flushing writes it to the file, and reopening
    // replaces the values in memory. Without the last two steps the check could pass on values
    // that never reached the file.
    holder.reset(); // the console closes: the view saves its layout
    FlushRegistry();
    OpenRegistry(folders.StateFile()); // the file is read again, as by a new process

    Open();
    EXPECT_EQ(Report()->FindColumn(CUserListView::kColName)->width, 211);
    EXPECT_TRUE(Report()->FindColumn(CUserListView::kColCardNo)->visible);
}

TEST_F(UserList, DoubleClickSelectsTheUserInTheTree)
{
    Open();
    View()->OnReportRowDblClick(RowOf("4003"));
    // Lets the pending events run before the tree's selection is read.
    PumpPending();
    EXPECT_EQ(Frame()->m_pUserTree->GetItemText(Frame()->m_pUserTree->GetSelection()), "Cy Holm");
}

TEST_F(UserList, TheRestOfTheConsoleKeepsRowsAndCacheCurrent)
{
    Open();
    UserListItem item{};
    item.basic.nUserIdn = 20;
    CopyRecordText(item.basic.szName, "Fay");
    CopyRecordText(item.basic.szUserID, "5000");
    // The new user has to enter both the rows and the cache: the total counts him, and the name
    // lookup finds him by ID number 5000.
    View()->AddUser(item);
    EXPECT_EQ(View()->GetTotalUsers(), 5);
    EXPECT_EQ(TheApp().GetUserNameByID(5000), "Fay");

    CopyRecordText(item.basic.szName, "Fay Moss");
    CopyRecordText(item.szCardID, "77");
    EXPECT_EQ(View()->UpdateUser(20, 0, item), 1);
    EXPECT_EQ(View()->UpdateUser(20, 1, item), 0); // the cache entry is as given already
    EXPECT_STREQ(static_cast<UserListItem*>(View()->m_listRows.GetTail()->pItem)->szCardID, "77");

    View()->RenameUser("Fay Holm", 20);
    // The root's name "All" is not kept as a department text: the entry takes number 3 but leaves
    // the text empty.
    View()->SetUserDepartment("All", 3, 20);
    UserCacheEntry entry{};
    ASSERT_TRUE(TheApp().GetUserListEntry(20, &entry));
    EXPECT_STREQ(entry.szName, "Fay Holm");
    EXPECT_EQ(entry.nDepartmentIdn, 3);
    EXPECT_STREQ(entry.szDepartment, "");

    // The selection hands out the rows themselves, and a refill never frees them.
    Select({"4002", "4001"});
    CObLinkedList* selected = View()->GetSelectedUsers();
    ASSERT_EQ(selected->GetCount(), 2);
    // Rows come in report order, not in the order of selection: 4002 was selected first, yet user
    // index 10, which is 4001, heads the list. Asking again gives 2 and not 4, so the list is
    // built afresh.
    EXPECT_EQ(static_cast<UserListItem*>(selected->GetHead()->pItem)->basic.nUserIdn, 10u);
    EXPECT_EQ(View()->GetSelectedUsers()->GetCount(), 2);

    View()->RemoveUser(20);
    // Removing a user who is already gone must change nothing; the total stays at 4.
    View()->RemoveUser(20);
    EXPECT_EQ(View()->GetTotalUsers(), 4);
    EXPECT_FALSE(TheApp().GetUserListEntry(20, &entry));

    // The export list has the four remaining users in exchange records of their own type, with ID
    // and department as text in the header.
    CObLinkedList* exported = View()->GetExportList();
    ASSERT_EQ(exported->GetCount(), 4);
    const auto* first = static_cast<UserExchangeRecord*>(exported->GetHead()->pItem);
    EXPECT_STREQ(first->header.szUserID, "4001");
    EXPECT_STREQ(first->header.szDepartment, "North");
}

} // namespace
