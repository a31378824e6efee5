// Who may use which command of the main menu: the rule of each command for
// every kind of administrator, and the frame's menu enabling what the rules
// allow and nothing else.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "shell/Commands.h"
#include "shell/FrameRights.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/ShortcutBar.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"

using namespace ostrel::test;
using namespace ostrel::shell;

namespace {

// A kind of administrator to log in as. The name goes into failure messages, while level and
// rights are what LogInAs hands to the application.
struct Login {
    const char* name;
    int level;
    std::vector<PrivilegeInfo> rights;
};

// The order is a contract. Position i is column i of the allowed strings and entry i of the
// expected sets below, and other tests take entry 0 as the full administrator. A login added here
// needs a column and a set in the same place.
const std::vector<Login>& Logins()
{
    static const std::vector<Login> logins = {
        {"administrator", ADMIN_LEVEL_ADMINISTRATOR, {}},
        {"operator", ADMIN_LEVEL_OPERATOR, {}},
        {"manager", ADMIN_LEVEL_MANAGER, {}},
        {"user", ADMIN_LEVEL_USER, {}},
        {"custom changing devices", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_DEVICE, PERMISSION_MODIFY)}},
        {"custom reading users", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_USER, PERMISSION_READ)}},
        {"custom with every right",
         ADMIN_LEVEL_CUSTOM_FIRST,
         {FeatureRight(FEATURE_USER, PERMISSION_ALL), FeatureRight(FEATURE_DEVICE, PERMISSION_ALL),
          FeatureRight(FEATURE_MONITORING, PERMISSION_ALL)}},
    };
    return logins;
}

// Replaces the application's current login with this one. The id stays "admin" throughout, so
// results differ by level and rights alone. Call it before the frame is made, so that the frame
// loads under the new login.
void LogInAs(const Login& login)
{
    CObLinkedList rights;
    for (const PrivilegeInfo& right : login.rights)
        AddRecordCopy(rights, right);
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), login.level, "admin", &rights);
}

class MenuRules : public UiTest {
protected:
    ScopedConsoleFolders folders;
    void TearDown() override
    {
        // The privilege list belongs to the application and outlives the fixture, so the login is
        // replaced here to keep it from leaking into the next test.
        FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), -1, "", nullptr);
        UiTest::TearDown();
    }
};

// Checks the rules alone, without a frame. For example "1100101" for Device Search/Add admits the
// administrator, the operator, the custom level that may change devices and the one with every
// right, and refuses the manager, the user level and the custom level that only reads users.
TEST_F(MenuRules, EachCommandFollowsItsRuleForEveryKindOfAdministrator)
{
    // One column per login of Logins(), in order: 1 allowed.
    struct Case {
        const char* command;
        int id;
        // Needs one character per login, because it is indexed by the login's position. Anything
        // but '1' counts as refused.
        const char* allowed;
    };
    // The two admin commands hang on the level itself: "1000000" refuses even the custom login
    // that holds every right. Find User, "1111011", is refused just to the login whose sole right
    // is on devices.
    const Case cases[] = {
        {"Fingerprint", ID_OPTION_FINGERPRINT, "1100001"},
        {"Mifare Sitekey", ID_OPTION_MIFARE_SITEKEY, "1100001"},
        {"iCLASS Layout", ID_OPTION_ICLASS_LAYOUT, "1100001"},
        {"Custom Field Setting", ID_OPTION_USER_CUSTOM_FIELD, "1100001"},
        {"Transfer Mode Auto", ID_OPTION_TRANSFER_AUTO, "1100001"},
        {"Device Search/Add", ID_OPTION_DEVICE_SEARCH, "1100101"},
        {"Factory Default", ID_OPTION_FACTORY_DEFAULT, "1100001"},
        {"Firmware Upgrade", ID_OPTION_FIRMWARE_UPGRADE, "1100001"},
        {"Lock All Devices", ID_OPTION_LOCK_ALL_DEVICES, "1100001"},
        {"Alarm Setting", ID_OPTION_ALARM_SETTING, "1100001"},
        {"Email Setting", ID_OPTION_EMAIL_SETTING, "1100001"},
        {"Schedule", ID_OPTION_SCHEDULE, "1100001"},
        {"Admin Account", ID_ADMIN_ACCOUNT, "1000000"},
        {"Access Log", ID_ADMIN_ACCESS_LOG, "1000000"},
        {"Find User", ID_FIND_USER, "1111011"},
        {"1 day", ID_EVENT_VIEW_USER_1DAY, "1111111"},
        {"Show Expand Button", ID_VIEW_SHOW_EXPAND_BUTTON, "1111111"},
        {"Allow Free Resize", ID_VIEW_ALLOW_FREE_RESIZE, "1111111"},
        {"Office 2003", ID_THEME_OFFICE2003, "1111111"},
        {"Office 2007", ID_THEME_OFFICE2007, "1111111"},
        {"Customize...", ID_CUSTOMIZE, "1111111"},
    };
    const auto& logins = Logins();
    for (size_t i = 0; i < logins.size(); ++i) {
        // MenuRuleAllows is given no login, so the application has to be switched to this column's
        // login before the rows are checked.
        LogInAs(logins[i]);
        for (const Case& c : cases)
            EXPECT_EQ(MenuRuleAllows(CommandRule(c.id)), c.allowed[i] == '1') << c.command << " for " << logins[i].name;
    }
}

// The labels of the enabled leaf entries of the frame's menus.
std::set<std::string> EnabledEntries(CMainFrame* frame)
{
    // Being a set, it ignores menu order, and two entries with the same label count as one.
    std::set<std::string> enabled;
    // A std::function rather than plain auto, because the lambda calls itself for submenus. A
    // submenu's own label is not recorded, just its leaves.
    std::function<void(wxMenu*)> walk = [&](wxMenu* menu) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator())
                continue;
            if (wxMenu* sub = item->GetSubMenu())
                walk(sub);
            else if (item->IsEnabled())
                enabled.insert(item->GetItemLabelText().utf8_string());
        }
    };
    wxMenuBar* bar = frame->GetMenuBar();
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        // Menu items keep their last enabled state until update events are sent. Without this call
        // the walk would read stale flags.
        bar->GetMenu(i)->UpdateUI(frame->GetEventHandler());
        walk(bar->GetMenu(i));
    }
    wxToolBar* tools = frame->GetToolBar();
    tools->UpdateWindowUI(wxUPDATE_UI_NONE);
    // The prefix marks this as the toolbar's button, so it cannot be taken for a menu entry.
    if (tools->GetToolEnabled(ID_FIND_USER))
        enabled.insert("toolbar Find User");
    return enabled;
}

// Compares whole sets, so an entry wrongly enabled fails the test just as a missing one does.
TEST_F(MenuRules, FrameEnablesWhatTheRulesAllowOnceTheWindowsAreThere)
{
    // Every window a command opens, as its subsystem registers it.
    int opened = 0;
    // With these windows registered, a command found disabled is not disabled for want of a
    // window.
    const int openers[] = {ID_FILE_IMPORT,          ID_FILE_EXPORT,          ID_OPTION_MIFARE_SITEKEY,
                           ID_OPTION_MIFARE_LAYOUT, ID_OPTION_ICLASS_SITEKEY, ID_OPTION_ICLASS_LAYOUT,
                           ID_OPTION_AUTO_LOCKING,  ID_ADMIN_ACCESS_LOG,     ID_FIND_USER,
                           ID_OPTION_ALARM_SETTING, ID_OPTION_OUTPUT_PORT_SETTING, ID_OPTION_EMAIL_SETTING};
    for (int id : openers)
        RegisterCommandDialog(id, [&](wxWindow*) { ++opened; });
    RegisterDeviceSearch([&](wxWindow*, DeviceListItem*) { ++opened; });
    RegisterCustomFieldDialog([&](wxWindow*) { ++opened; });

    // Enabled for every login. Being allowed by a rule is not enough to appear here:
    // "Customize..." is allowed to all seven logins in the table above, yet stands in none of the
    // expected sets.
    const std::set<std::string> always = {"1 day",       "3 day",       "7 day",
                                           "Status Bar",  "Exit",        "About VARNEK Ostrel...",
                                           "Show Expand Button", "Allow Free Resize",
                                           "Office 2003", "Office 2007"};
    auto with = [&](std::initializer_list<const char*> more) {
        std::set<std::string> entries = always;
        entries.insert(more.begin(), more.end());
        return entries;
    };
    const std::set<std::string> deviceAll = {"Fingerprint", "Mifare Sitekey", "Mifare Layout", "iCLASS Sitekey",
                                             "iCLASS Layout", "Device Search/Add", "Device Time", "Automatic Locking",
                                             "Lock All Devices", "Unlock All Devices", "Alarm Setting",
                                             "Output Port Setting", "Email Setting"};
    std::set<std::string> everyRight = with({"Import", "Export", "Custom Field Setting", "Auto", "Manual",
                                             "toolbar Find User"});
    everyRight.insert(deviceAll.begin(), deviceAll.end());
    std::set<std::string> administrator = everyRight;
    // Matches the "1000000" rows of the rule table: these two entries separate the administrator
    // from the operator.
    administrator.insert({"Admin Account", "Access Log"});
    // One set per login, in the order of Logins(). The fifth, which may just change devices, gets
    // the device search but no Find User on the toolbar.
    const std::set<std::string> expected[] = {
        administrator,
        everyRight,
        with({"toolbar Find User"}),
        with({"toolbar Find User"}),
        with({"Device Search/Add"}),
        with({"toolbar Find User"}),
        everyRight,
    };
    const auto& logins = Logins();
    for (size_t i = 0; i < logins.size(); ++i) {
        SCOPED_TRACE(logins[i].name);
        LogInAs(logins[i]);
        // Made after the login and destroyed at the end of each round, so no frame carries state
        // from one login to the next.
        FrameHolder<> frame(nullptr);
        ASSERT_TRUE(frame.loaded);
        // A custom level without users opens in its Device mode, where Export has nothing to export.
        EXPECT_EQ(EnabledEntries(frame.frame), expected[i]);
    }

    // The registered callbacks hold references to a local counter, so they are withdrawn before
    // the test returns.
    for (int id : openers)
        RegisterCommandDialog(id, nullptr);
    RegisterDeviceSearch(nullptr);
    RegisterCustomFieldDialog(nullptr);
}

TEST_F(MenuRules, ExportFollowsTheModeAndSaysWhereTheLogListIsMissing)
{
    // The full administrator, so that the mode and not a missing right decides whether Export is
    // enabled.
    LogInAs(Logins()[0]);
    bool exported = false;
    RegisterCommandDialog(ID_FILE_EXPORT, [&](wxWindow*) { exported = true; });
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);
    auto enabled = [&] {
        // Asks the frame as wxWidgets would before showing the entry. The answer is false too when
        // no handler sets it.
        wxUpdateUIEvent update(ID_FILE_EXPORT);
        frame->ProcessWindowEvent(update);
        return update.GetEnabled();
    };
    auto click = [&] {
        // Goes straight to the handler, past the enabled state, so a click can be tried whatever
        // the menu shows.
        wxCommandEvent event(wxEVT_MENU, ID_FILE_EXPORT);
        frame->ProcessWindowEvent(event);
    };
    frame->GetShortcutBar()->ClickItem(kItemDevice);
    PumpPending();
    EXPECT_FALSE(enabled()) << "Device mode";
    frame->GetShortcutBar()->ClickItem(kItemMonitoring);
    PumpPending();
    ASSERT_EQ(frame->m_nMode, kModeMonitoring);
    EXPECT_TRUE(enabled());
    // The answer has to be queued before the click, since the box comes up while the click is
    // being handled.
    ExpectMessageBox(wxID_OK);
    click();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Select Log List Tab, first."});
    // Masked, because the style may carry button flags besides the icon.
    EXPECT_EQ(Modals().back().style & wxICON_EXCLAMATION, wxICON_EXCLAMATION);
    EXPECT_FALSE(exported);
    frame->GetShortcutBar()->ClickItem(kItemUser);
    PumpPending();
    EXPECT_TRUE(enabled());
    // No answer is queued this time: in User mode the click goes to the registered dialog.
    click();
    EXPECT_TRUE(exported);
    RegisterCommandDialog(ID_FILE_EXPORT, nullptr);
}

TEST_F(MenuRules, TransferModeIsWrittenToTheApplicationAndTheSettingsFileAndChecked)
{
    LogInAs(Logins()[0]);
    // A known start in manual mode, so that the first click below really changes something.
    TheApp().m_nTransferMode = 0;
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);
    auto checked = [&](int id) {
        wxUpdateUIEvent update(id);
        frame->ProcessWindowEvent(update);
        return update.GetChecked();
    };
    EXPECT_FALSE(checked(ID_OPTION_TRANSFER_AUTO));
    EXPECT_TRUE(checked(ID_OPTION_TRANSFER_MANUAL));
    // Automatic first, then manual: the value goes 0, 1, 0, and each click has a change to make.
    for (auto [id, value] : {std::pair{ID_OPTION_TRANSFER_AUTO, 1}, std::pair{ID_OPTION_TRANSFER_MANUAL, 0}}) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
        EXPECT_EQ(TheApp().m_nTransferMode, value);
        // Reads the value back from the settings file, so a change made in memory alone would
        // fail.
        EXPECT_EQ(ReadIniString(ini::kOption, "TransferMode"), std::to_string(value));
        EXPECT_TRUE(checked(id));
        EXPECT_FALSE(checked(value ? ID_OPTION_TRANSFER_MANUAL : ID_OPTION_TRANSFER_AUTO));
    }
}

} // namespace
