// The administrator account list, the account editor's levels and the custom
// level dialogs, over the real authentication library and a fresh store.

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "app/AdminAddAccounts.h"
#include "app/core/AccessLogEntry.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/BastionOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "shell/AdminCustomLevels.h"
#include "shell/AdminManageAccounts.h"
#include "shell/MainFrame.h"
#include "shell/TreeCtrls.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;

namespace {

// Drives the account list, the account editor and the custom level dialogs by calling their
// handlers directly, then compares list rows, message texts, logins and audit rows. Each test
// starts as an administrator with two stored accounts, admin at level 1 and clerk at level 2, both
// with the password pw. A handler may open a dialog or a message box while it runs, so a test
// queues the answer with ExpectModal or ExpectMessageBox before calling it. Insert, Login and
// AuditEntries go past the dialogs to the library or the store, so they confirm independently what
// a dialog did.
class AdminAccounts : public UiTest {
protected:
    ScopedConsoleFolders folders;

    void SetUp() override
    {
        UiTest::SetUp();
        // The option is set before the first Insert, so both seeded accounts are stored under it.
        // A failed ASSERT here makes the framework skip the test body, while TearDown still runs.
        ASSERT_EQ(ostrel::store::Store::SetOption("AdminPasswordIterations", "1000"), 0);
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        for (auto [id, level] : {std::pair{"admin", 1}, std::pair{"clerk", 2}})
            ASSERT_EQ(Insert(id, "pw", level), 0);
    }
    void TearDown() override
    {
        // The login is undone before the base class tears down, the reverse of the order in SetUp.
        LogInAs(-1);
        UiTest::TearDown();
    }
    // Stores an account through the library alone and returns its code, 0 for success. No audit
    // entry comes from this path: the tests count their entries from 0 although SetUp has already
    // inserted two accounts.
    static int Insert(const char* id, const char* password, int level)
    {
        LoginInfo info{};
        // The copies have no bound, so id and password must fit the arrays of LoginInfo with their
        // closing zero.
        std::strcpy(info.szAdminID, id);
        std::strcpy(info.szPassword, password);
        info.nLevel = level;
        return OSTREL_CALL(Bastion, InsertLoginInfo, &info);
    }
    // Returns 0 when the ID and password match a stored account. The tests expect -314 both for an
    // old password and for an account that was deleted. The rights list is only there because the
    // call needs one.
    static int Login(const char* id, const char* password)
    {
        LoginInfo info{};
        std::strcpy(info.szAdminID, id);
        std::strcpy(info.szPassword, password);
        CObLinkedList rights;
        return OSTREL_CALL(Bastion, SelectLoginInfo, &info, &rights);
    }
    // Joins the first two columns of each row in display order, so one comparison checks the ID,
    // the level name, the number of rows and their order: clerk at Operator becomes
    // "clerk/Operator".
    static std::vector<std::string> Rows(wxListCtrl* list)
    {
        std::vector<std::string> rows;
        for (long row = 0; row < list->GetItemCount(); ++row)
            rows.push_back((list->GetItemText(row, 0) + "/" + list->GetItemText(row, 1)).utf8_string());
        return rows;
    }
    // Every row is set, not just the matching one, so an earlier selection is cleared. With no
    // match nothing stays selected. The last argument is the mask that limits the change to the
    // selected bit.
    static void Select(wxListCtrl* list, const wxString& text)
    {
        for (long row = 0; row < list->GetItemCount(); ++row)
            list->SetItemState(row, list->GetItemText(row, 0) == text ? wxLIST_STATE_SELECTED : 0,
                               wxLIST_STATE_SELECTED);
    }
    // Fills the editor as an operator would and presses OK.
    static std::function<int(wxDialog*)> Editor(const char* id, const char* password, const char* confirm,
                                                 const wxString& level, bool expectClosed = true)
    {
        // The callback runs after Editor has returned, so it captures by value. For id, password
        // and confirm that copies only the pointers, which is why callers pass string literals.
        return [=](wxDialog* d) {
            auto* editor = dynamic_cast<CAdminAddAccounts*>(d);
            EXPECT_TRUE(editor);
            if (!editor)
                return wxID_CANCEL;
            // Initialisation is run by hand and has to come first, because the level names
            // searched for below are in the combo box only afterwards.
            wxInitDialogEvent init;
            editor->OnInitDialog(init);
            // A null id is for changing an account: the ID already in the editor is left as it is.
            if (id)
                editor->m_editAdminID->ChangeValue(id);
            editor->m_editPassword->ChangeValue(password);
            editor->m_editConfirm->ChangeValue(confirm);
            editor->m_comboLevel->SetSelection(editor->m_comboLevel->FindString(level));
            wxCommandEvent ok;
            editor->OnOK(ok);
            // OnOK sets the return code to wxID_OK only if it accepts the input. A refusal is
            // turned into wxID_CANCEL below, so the calling dialog sees an editor that was given
            // up.
            EXPECT_EQ(editor->GetReturnCode() == wxID_OK, expectClosed);
            return editor->GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
        };
    }
    static int AuditEntries()
    {
        return ostrel::store::WithDb([](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT count(*) FROM access_log WHERE category = 65");
            // A count(*) query yields one row even over an empty table, so the result of the step
            // needs no check.
            query.executeStep();
            return query.getColumn(0).getInt();
        });
    }
};

// Follows one list dialog through an add, a change and a delete. The audit count rises by one per
// completed operation, 1, 2, then 3, so a refused or declined step that wrote an entry would show
// up in the next count.
TEST_F(AdminAccounts, AccountsAreAddedChangedAndDeletedWithAnAuditEntryEach)
{
    CAdminManageAccounts dialog(nullptr);
    dialog.OnInitDialog();
    EXPECT_EQ(Rows(dialog.m_listAdmin), (std::vector<std::string>{"admin/Administrator", "clerk/Operator"}));

    // Add: an equal ID and a mismatched retype keep the editor open.
    ExpectModal([](wxDialog* d) {
        auto* editor = dynamic_cast<CAdminAddAccounts*>(d);
        wxInitDialogEvent init;
        editor->OnInitDialog(init);
        wxCommandEvent ok;
        // Each round breaks one rule only. "clerk" is taken but its passwords agree; "guard" is
        // new but "PW2" differs from "pw2" in case alone, which shows that the retype is compared
        // with regard to case.
        for (auto [id, confirm] : {std::pair{"clerk", "pw2"}, std::pair{"guard", "PW2"}}) {
            editor->m_editAdminID->ChangeValue(id);
            editor->m_editPassword->ChangeValue("pw2");
            editor->m_editConfirm->ChangeValue(confirm);
            ExpectMessageBox();
            editor->OnOK(ok);
        }
        EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"The same ID exists", "Two passwords are different"}));
        // The ID "guard" and the password are still there from the second round, so only the
        // retype needs correcting. No level is picked, and the list below shows Administrator as
        // the one the editor starts with.
        editor->m_editConfirm->ChangeValue("pw2");
        editor->OnOK(ok);
        return editor->GetReturnCode();
    });
    dialog.OnBnClickedAdd();
    EXPECT_EQ(Rows(dialog.m_listAdmin),
              (std::vector<std::string>{"admin/Administrator", "clerk/Operator", "guard/Administrator"}));
    SaveHiddenWindowScreenshot(&dialog, "admin_account_list.png");
    EXPECT_EQ(Login("guard", "pw2"), 0);
    // One entry for the one account added: neither the two refused attempts nor the accounts
    // inserted by SetUp count.
    EXPECT_EQ(AuditEntries(), 1);

    // Modify: a new password and level.
    ClearModals();
    Select(dialog.m_listAdmin, "clerk");
    ExpectModal(Editor(nullptr, "new", "new", "Manager"));
    dialog.OnBnClickedModify();
    EXPECT_EQ(Rows(dialog.m_listAdmin)[1], "clerk/Manager");
    // Both logins are needed: the first shows that the old password was replaced, the second that
    // the new one was stored as typed.
    EXPECT_EQ(Login("clerk", "pw"), -314);
    EXPECT_EQ(Login("clerk", "new"), 0);
    EXPECT_EQ(AuditEntries(), 2);

    // Delete after Yes.
    Select(dialog.m_listAdmin, "clerk");
    ExpectMessageBox(wxID_NO);
    dialog.OnBnClickedDelete();
    // The row is selected again so that the second delete doesn't depend on what the declined one
    // left selected.
    Select(dialog.m_listAdmin, "clerk");
    ExpectMessageBox(wxID_YES);
    dialog.OnBnClickedDelete();
    EXPECT_EQ(Rows(dialog.m_listAdmin), (std::vector<std::string>{"admin/Administrator", "guard/Administrator"}));
    EXPECT_EQ(MessageTexts().back(), "Confirm [Admin ID:clerk] Delete?");
    // Up by one from 2 although Delete was pressed twice, so answering No wrote nothing.
    EXPECT_EQ(AuditEntries(), 3);

    // The audit trail holds no password.
    ostrel::store::WithDb([](SQLite::Database& db) {
        // The query has no category filter, so it covers the whole log and not just the entries
        // counted above.
        SQLite::Statement query(db, "SELECT entry FROM access_log");
        while (query.executeStep()) {
            // The entry is a blob, so the string is built from pointer and length; otherwise the
            // first zero byte would end it and the search would miss what follows. The copy also
            // outlives the next step of the query, which may invalidate the pointer.
            const std::string entry(static_cast<const char*>(query.getColumn(0).getBlob()), query.getColumn(0).getBytes());
            EXPECT_EQ(entry.find("pw2"), std::string::npos);
            EXPECT_EQ(entry.find("new"), std::string::npos);
        }
        return 0;
    });
}

// Tries both ways of losing the only administrator, deletion and a lower level, and then shows
// that the rule counts administrators and not accounts.
TEST_F(AdminAccounts, LastAdministratorCanBeNeitherDeletedNorDemoted)
{
    CAdminManageAccounts dialog(nullptr);
    dialog.OnInitDialog();
    Select(dialog.m_listAdmin, "admin");
    ExpectMessageBox(wxID_YES);
    // Two boxes appear in this delete: the question answered with Yes, then the refusal.
    ExpectMessageBox();
    dialog.OnBnClickedDelete();
    Select(dialog.m_listAdmin, "admin");
    // The editor itself is expected to accept Operator and close with OK, yet the change is
    // refused as a whole: the login with "pw" below shows that the password "x" was not stored
    // either.
    ExpectModal(Editor(nullptr, "x", "x", "Operator"));
    ExpectMessageBox();
    dialog.OnBnClickedModify();
    const std::vector<std::string> texts = MessageTexts();
    // The three texts are the delete question, its refusal and the refusal of the change. The
    // editor dialog is not counted among them. ASSERT guards the indexing below.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "At least, One Administrator should exist");
    EXPECT_EQ(texts[2], "At least, One Administrator should exist");
    EXPECT_EQ(Login("admin", "pw"), 0);
    EXPECT_EQ(Rows(dialog.m_listAdmin)[0], "admin/Administrator");

    // An Operator goes while one Administrator stays.
    ClearModals();
    Select(dialog.m_listAdmin, "clerk");
    ExpectMessageBox(wxID_YES);
    dialog.OnBnClickedDelete();
    EXPECT_EQ(Rows(dialog.m_listAdmin), std::vector<std::string>{"admin/Administrator"});
}

// Makes each of the three writing calls fail once and checks that the dialog reports it, shows the
// old rows and logs nothing.
TEST_F(AdminAccounts, FailedLibraryCallsLeaveTheListAndWriteNoAuditEntry)
{
    CAdminManageAccounts dialog(nullptr);
    dialog.OnInitDialog();
    struct Case {
        const char* operation;
        std::function<void()> act;
    };
    // The cases share one dialog and one store through the reference captures, so each must leave
    // both unchanged for the next one to start from the same two accounts.
    const Case cases[] = {
        {"InsertLoginInfo", [&] {
             ExpectModal(Editor("guard", "pw", "pw", "Operator"));
             ExpectMessageBox();
             dialog.OnBnClickedAdd();
         }},
        {"UpdateLoginInfo", [&] {
             Select(dialog.m_listAdmin, "clerk");
             ExpectModal(Editor(nullptr, "pw3", "pw3", "Manager"));
             ExpectMessageBox();
             dialog.OnBnClickedModify();
         }},
        {"DeleteLoginInfo", [&] {
             Select(dialog.m_listAdmin, "clerk");
             // Deleting asks first, so this case queues a second box for the failure message. The
             // other two get only the failure.
             ExpectMessageBox(wxID_YES);
             ExpectMessageBox();
             dialog.OnBnClickedDelete();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        ClearModals();
        // Armed last, just before the action, so that the failing call is the one made by the
        // dialog.
        ostrel::sim::FailNext(c.operation, -502);
        c.act();
        // The last text is compared because the delete case has its question in front of the
        // failure message.
        EXPECT_EQ(MessageTexts().back(), "Fail to save data to server");
        EXPECT_EQ(Rows(dialog.m_listAdmin), (std::vector<std::string>{"admin/Administrator", "clerk/Operator"}));
        EXPECT_EQ(AuditEntries(), 0);
    }
}

// Takes a custom level through its whole life: defined over the department tree, saved, refused
// under a duplicate name, offered in the account editor and deleted along with an account that
// uses it.
TEST_F(AdminAccounts, CustomLevelsFollowTheBuiltInOnesInTheEditorAndAreDefinedOverTheTrees)
{
    // The arguments are ID, parent ID and name. North has parent 1, which is Sales, and the
    // picture of the tree below nests it accordingly.
    SeedDepartment(1, 0, "Sales");
    SeedDepartment(2, 1, "North");
    SeedDepartment(3, 0, "Works");
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);

    CAdminManageCustomAuthority levels(frame.frame.get());
    levels.OnInitDialog();
    EXPECT_EQ(levels.m_listLevel->GetItemCount(), 0);

    CAdminSetupCustomAuthority editor(&levels);
    // The editor works on the list owned by levels, not on a copy. The pointer is set before
    // OnInitDialog, and levels is declared first so that it outlives the editor.
    editor.m_pLevelList = &levels.m_LevelList;
    editor.OnInitDialog();
    EXPECT_EQ(editor.CurrentMenu(), FEATURE_USER);
    CPSTreeCtrl* tree = editor.m_treeItems;
    EXPECT_EQ(Picture(*tree, tree->GetRootItem()), "User(Sales(North) Works)");
    // These items are used only until the menu is first switched, while the tree they were found
    // in is still displayed.
    const wxTreeItemId sales = FindItemByText(*tree, "Sales");
    const wxTreeItemId north = FindItemByText(*tree, "North");

    // No right chosen: nothing is added.
    editor.OnTreeClick(sales, true);
    ExpectMessageBox();
    editor.OnBnClickedAdd();
    EXPECT_EQ(MessageTexts().back(), "Check authority, first ");
    EXPECT_EQ(editor.m_listPermission->GetItemCount(), 0);

    // A department of depth 2 is not checked directly; Sales is, and brings North.
    editor.OnTreeClick(north, true);
    EXPECT_FALSE(tree->GetCheck(north));
    editor.OnTreeClick(sales, true);
    EXPECT_TRUE(tree->GetCheck(north));
    // SetValue sends no event in wxWidgets, so the handler is called by hand with the ID of the
    // box.
    editor.m_checkModify->SetValue(true);
    editor.OnRightCheck(CAdminSetupCustomAuthority::IDC_CHECK_MODIFY);
    editor.OnBnClickedAdd();
    // One row, although both Sales and North were checked: a department stands for those below it.
    ASSERT_EQ(editor.m_listPermission->GetItemCount(), 1);
    EXPECT_EQ(editor.m_listPermission->GetItemText(0, 1), "Sales");
    EXPECT_EQ(editor.m_listPermission->GetItemText(0, 2), "Modify");
    EXPECT_FALSE(tree->GetCheck(sales)) << "every box is cleared after Add";

    // The root after a department is a duplicate; Monitoring goes in once, as a whole menu.
    editor.OnTreeClick(tree->GetRootItem(), true);
    ExpectMessageBox();
    editor.OnBnClickedAdd();
    EXPECT_EQ(MessageTexts().back(), "The selected item already exists");
    // Nothing is clicked in the tree for Monitoring; the right applies to the menu as a whole. The
    // second Add below has to be refused, which keeps the total at two rows.
    editor.SelectMenu(FEATURE_MONITORING);
    editor.m_checkRead->SetValue(true);
    editor.OnRightCheck(CAdminSetupCustomAuthority::IDC_CHECK_READ);
    editor.OnBnClickedAdd();
    ExpectMessageBox();
    editor.OnBnClickedAdd();
    ASSERT_EQ(editor.m_listPermission->GetItemCount(), 2);
    EXPECT_EQ(editor.m_listPermission->GetItemText(1, 0), "Monitoring Menu");
    editor.SelectMenu(FEATURE_USER);
    editor.m_editName->ChangeValue("Night shift");
    editor.m_editDescription->ChangeValue("Sales floor after hours");
    SaveHiddenWindowScreenshot(&editor, "custom_level_editor.png");
    // The name was filled in only for the picture and must be empty again for the refusal that
    // follows.
    editor.m_editName->ChangeValue(wxEmptyString);

    // Save needs a name; then the level is stored with its rights.
    ExpectMessageBox();
    editor.OnSave();
    EXPECT_EQ(MessageTexts().back(), "Enter the name of custom authority");
    editor.m_editName->ChangeValue("Night shift");
    // The character comes first and the count second in this constructor, the other way round from
    // std::string. A description of exactly the maximum length must be accepted.
    editor.m_editDescription->ChangeValue(wxString('d', CAdminSetupCustomAuthority::kMaxDescription));
    editor.OnSave();
    EXPECT_EQ(editor.GetReturnCode(), wxID_OK);
    // The editor was opened here and not by the list dialog, so the list has to be reloaded by
    // hand to show the stored level.
    levels.RefreshLevelList();
    ASSERT_EQ(levels.m_listLevel->GetItemCount(), 1);
    SaveHiddenWindowScreenshot(&levels, "custom_level_list.png");
    // The item data of a row carries the ID of its level, which the library calls below take.
    const int level = static_cast<int>(levels.m_listLevel->GetItemData(0));
    CObLinkedList rights;
    // A positive result is the number of rights: one for Sales and one for Monitoring.
    ASSERT_EQ(OSTREL_CALL(Bastion, SelectPrivilegePermitInfo, level, &rights), 2);

    // A second level of the same name in other letters is refused.
    CAdminSetupCustomAuthority second(&levels);
    second.m_pLevelList = &levels.m_LevelList;
    second.OnInitDialog();
    second.SelectMenu(FEATURE_MONITORING);
    // This editor gets a valid right first, so that the name is the only thing left to refuse.
    second.m_checkAll->SetValue(true);
    second.OnRightCheck(CAdminSetupCustomAuthority::IDC_CHECK_ALL);
    second.OnBnClickedAdd();
    second.m_editName->ChangeValue("NIGHT SHIFT");
    ExpectMessageBox();
    second.OnSave();
    EXPECT_EQ(MessageTexts().back(), "The Name already exists");
    EXPECT_TRUE(second.m_editName->GetValue().empty());

    // The account editor offers it after the built-in levels.
    ExpectModal([](wxDialog* d) {
        auto* editor = dynamic_cast<CAdminAddAccounts*>(d);
        wxInitDialogEvent init;
        editor->OnInitDialog(init);
        std::vector<std::string> offered;
        for (unsigned i = 0; i < editor->m_comboLevel->GetCount(); ++i)
            offered.push_back(editor->m_comboLevel->GetString(i).utf8_string());
        EXPECT_EQ(offered, (std::vector<std::string>{"Administrator", "Operator", "Manager", "Night shift"}));
        // Index 3 is the custom level, after the three built-in ones. It is selected just for the
        // picture, since the editor is then cancelled.
        editor->m_comboLevel->SetSelection(3);
        SaveHiddenWindowScreenshot(editor, "admin_editor_levels.png");
        return wxID_CANCEL;
    });
    CAdminManageAccounts accounts(frame.frame.get());
    accounts.OnInitDialog();
    accounts.OnBnClickedAdd();

    // Deleting the level asks first, and takes its accounts.
    ASSERT_EQ(Insert("guard", "pw", level), 0);
    // The level is the only one, so it is row 0. The account inserted just above uses it and must
    // go with it.
    levels.m_listLevel->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ExpectMessageBox(wxID_YES);
    levels.OnBnClickedDelete();
    EXPECT_EQ(MessageTexts().back(), "All admin accounts in [Night shift] are deleted. Confirm Delete?");
    EXPECT_EQ(levels.m_listLevel->GetItemCount(), 0);
    EXPECT_EQ(Login("guard", "pw"), -314);
}

} // namespace

// Adds, renames and deletes one level through the dialogs, then decodes the three audit entries
// and compares them in order.
TEST_F(AdminAccounts, CustomLevelChangesAreWrittenToTheAuditTrailWithTheLevelAndItsRights)
{
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);
    CAdminManageCustomAuthority levels(frame.frame.get());
    levels.OnInitDialog();
    // The editor over a new level (0), given Monitoring at Modify, or over a
    // stored one, renamed; then saved.
    auto save = [&](int levelId, const char* name) {
        CAdminSetupCustomAuthority editor(&levels);
        editor.m_pLevelList = &levels.m_LevelList;
        // The ID must be set before OnInitDialog, which prepares the editor for a new level or a
        // stored one.
        editor.m_nPrivilegeID = levelId;
        editor.OnInitDialog();
        if (levelId == 0) {
            editor.SelectMenu(FEATURE_MONITORING);
            editor.m_checkModify->SetValue(true);
            editor.OnRightCheck(CAdminSetupCustomAuthority::IDC_CHECK_MODIFY);
            editor.OnBnClickedAdd();
        }
        editor.m_editName->ChangeValue(name);
        editor.OnSave();
        EXPECT_EQ(editor.GetReturnCode(), wxID_OK) << name;
        // Reloading gives the next call a list that includes this change, and gives the test a row
        // to read the ID from.
        levels.RefreshLevelList();
    };
    save(0, "Night shift");
    ASSERT_EQ(levels.m_listLevel->GetItemCount(), 1);
    // Read while the row still exists, because the entries are compared with this ID after the
    // level is deleted.
    const int level = static_cast<int>(levels.m_listLevel->GetItemData(0));
    save(level, "Late shift");
    levels.m_listLevel->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ExpectMessageBox(wxID_YES);
    levels.OnBnClickedDelete();
    EXPECT_EQ(levels.m_listLevel->GetItemCount(), 0);

    struct Entry {
        std::string action;
        int level;
        std::string name;
        std::string account;
        std::vector<int32_t> rights; // features 1 to 9
    };
    std::vector<Entry> entries;
    ostrel::store::WithDb([&](SQLite::Database& db) {
        // Sorting by log_id puts the entries in the order they were written, which the comparison
        // by index below relies on.
        SQLite::Statement query(db, "SELECT action, entry FROM access_log WHERE category = 65 ORDER BY log_id");
        while (query.executeStep()) {
            AccessLogInfo info{};
            // The blob holds the bytes of an AccessLogInfo, so it must be at least that long and
            // have the layout this build uses.
            std::memcpy(&info, query.getColumn(1).getBlob(), sizeof info);
            Entry entry{query.getColumn(0).getString(), info.loginInfo.nLevel, info.loginInfo.szLevelName,
                        info.loginInfo.szAdminID, {}};
            for (int feature = 1; feature <= 9; ++feature)
                entry.rights.push_back(AccessLogLevelRight(info, feature));
            entries.push_back(entry);
        }
        return 0;
    });
    std::vector<int32_t> none(9, 0), monitoring = none;
    // Features count from 1 and the vector from 0, hence the minus one here; the loop above fills
    // the vector in the same way.
    monitoring[FEATURE_MONITORING - 1] = PERMISSION_MODIFY;
    ASSERT_EQ(entries.size(), 3u);
    // The renamed level keeps the Monitoring right, although the second save never touched the
    // rights. The delete entry carries the latest name but no rights.
    const std::vector<std::tuple<std::string, std::string, std::vector<int32_t>>> expected = {
        {"insert", "Night shift", monitoring}, {"modify", "Late shift", monitoring}, {"delete", "Late shift", none}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::get<0>(expected[i]));
        EXPECT_EQ(entries[i].action, std::get<0>(expected[i]));
        EXPECT_EQ(entries[i].level, level);
        EXPECT_EQ(entries[i].name, std::get<1>(expected[i]));
        EXPECT_EQ(entries[i].account, "") << "a level entry names no account";
        EXPECT_EQ(entries[i].rights, std::get<2>(expected[i]));
    }
}
