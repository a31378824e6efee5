/*
 * Drives the administrator login dialog, its server dialog and its account editor through real
 * event handlers, and checks the status text, the stored settings, the logged-in privileges and
 * the audit rows. Each test starts with a simulated server, an open store with quick digests and a
 * settings file of its own, which must be written before InitDialog because the dialog connects
 * there. Answers to nested dialogs are queued before the call that opens them. Server work runs
 * off the UI thread, so results are read after Settle or PumpUntil has let the answer come in. The
 * last tests slow that work down to check that the dialogs keep painting and refuse a second
 * click.
 */
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <wx/timer.h>

#include "app/core/AdminPrivilege.h"
#include "app/records/AccessLogInfo.h"
#include "app/core/ManagerHub.h"
#include "app/core/Paths.h"
#include "app/records/ops/BastionOps.h"
#include "app/Settings.h"
#include "platform/managers/sim/Sim.h"
#include "tests/app/LoginDriving.h"
#include "tests/support/FileRights.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace ostrel::test;
using ostrel::store::Store;

namespace {

// The login dialog over the built libraries and a fresh store, its settings
// file in a program folder of its own.
class Login : public UiTest {
protected:
    TempDir folder;
    ScopedStore store;
    std::unique_ptr<CManagerHub> hub;
    // Every text the hub reports lands here, and TearDown fails the test if there is one, so a
    // library that loads with a complaint cannot go unnoticed.
    std::vector<std::string> hubMessages;
    // The dialog gets a pointer to this object and fills it on a successful login; SetUp registers
    // the same object as the logged-in administrator.
    AdminPrivilegeList admin;

    void SetUp() override
    {
        // The simulator is reset first, so that call counts and injected failures of an earlier
        // test do not leak in. The hub is registered before its libraries are loaded.
        UiTest::SetUp();
        ostrel::sim::Reset();
        SetExecutableFolder(folder.Path().string());
        hub = std::make_unique<CManagerHub>(BinDir().string(), [this](const std::string& t) { hubMessages.push_back(t); });
        SetManagerHub(hub.get());
        hub->LoadLibraries();
        // Opens the store and lowers the digest count to 1000 before a test adds accounts, which
        // keeps the many logins here quick.
        PrepareQuickStore(store.DatabasePath());
        SetLoggedInAdmin(&admin);
    }
    void TearDown() override
    {
        // Global pointers are withdrawn before the objects they point to go away: the
        // administrator list here, and the hub just before it is destroyed.
        SetLoggedInAdmin(nullptr);
        Store::Close();
        SetManagerHub(nullptr);
        hub.reset();
        SetExecutableFolder("");
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(hubMessages.empty()) << hubMessages.front();
        UiTest::TearDown();
    }

    // Stores an administrator directly through the server interface, without the editor; this
    // leaves no row in the audit trail. Both texts are copied without a length check, so they must
    // fit their fields including the terminator.
    void AddAccount(const char* id, const char* password)
    {
        LoginInfo info{};
        std::strcpy(info.szAdminID, id);
        std::strcpy(info.szPassword, password);
        info.nLevel = ADMIN_LEVEL_ADMINISTRATOR;
        // A failed assertion returns from this helper only; the calling test goes on and is marked
        // as failed.
        ASSERT_EQ(OSTREL_CALL(Bastion, InsertLoginInfo, &info), 0);
    }
    static std::string Status(const CAdminLoginDlg& dialog) { return dialog.m_strStatus.ToStdString(); }
    // The operator's click on Login once the dialog is ready, and its answer.
    static void Press(CAdminLoginDlg& dialog)
    {
        // InitDialog may still have a first administrator's record under way, and OnOK does
        // nothing while the dialog is busy. The second wait lets the login's own answer arrive
        // before the caller checks it.
        Settle(&dialog);
        wxCommandEvent click;
        dialog.OnOK(click);
        Settle(&dialog);
    }

    // One row of access_log. The category is a character code held as a number, so tests compare
    // it with 'A'; entry is the record's raw bytes.
    struct AuditEntry {
        int category;
        std::string adminId, action;
        AccessLogInfo entry;
    };
    // Reads the whole trail in log_id order, so an index stands for the position in time: with an
    // insert followed by a login, element 0 is the insert.
    std::vector<AuditEntry> AuditTrail()
    {
        std::vector<AuditEntry> entries;
        ostrel::store::WithDb([&](SQLite::Database& db) {
            SQLite::Statement query(db, "SELECT category, admin_id, action, entry FROM access_log ORDER BY log_id");
            while (query.executeStep()) {
                AuditEntry e{query.getColumn(0).getInt(), query.getColumn(1).getString(), query.getColumn(2).getString(), {}};
                // The column holds the structure byte for byte, so its length has to equal the
                // structure's size for the copy to make sense.
                EXPECT_EQ(query.getColumn(3).getBytes(), static_cast<int>(sizeof e.entry));
                std::memcpy(&e.entry, query.getColumn(3).getBlob(), sizeof e.entry);
                entries.push_back(e);
            }
            return 0;
        });
        return entries;
    }
};

TEST_F(Login, WithoutAServerAddressTheStatusSaysSoAndNoConnectionIsTried)
{
    // The section has a port but no IP key, which is the case of a missing address.
    WriteSettings(folder.Path(), "[ServerIP]\nPort=1480\n");
    CAdminLoginDlg dialog(&admin);
    dialog.InitDialog();
    EXPECT_EQ(Status(dialog), "Cannot connect to server");
    EXPECT_FALSE(dialog.m_bConnected);
    // A failed connection shows the same status text, so only the call count proves that no
    // attempt was made.
    EXPECT_EQ(ostrel::sim::CallCount("ConnectToServer"), 0);
}

TEST_F(Login, PortThatIsNoPortConnectsOnTheDefault)
{
    // With an account present, connecting does not open the editor for the first administrator,
    // for which no answer is queued here.
    AddAccount("root", "pw");
    // Zero, empty, non-numeric, negative and too large values (99999 is above 65535) all give
    // 1480; only 1555 is kept as written.
    const std::pair<const char*, int> cases[] = {
        {"0", 1480}, {"", 1480}, {"abc", 1480}, {"99999", 1480}, {"-5", 1480}, {"1555", 1555},
    };
    for (const auto& [port, expected] : cases) {
        WriteSettings(folder.Path(), std::string("[ServerIP]\nIP=127.0.0.1\nPort=") + port + "\n");
        CAdminLoginDlg dialog(&admin);
        dialog.InitDialog();
        EXPECT_EQ(dialog.m_nServerPort, expected) << '"' << port << '"';
        EXPECT_EQ(Status(dialog), "Connected to server") << port;
    }
    // Here the Port key is missing altogether. The default is set even though the connection to
    // this address fails.
    WriteSettings(folder.Path(), "[ServerIP]\nIP=10.20.30.40\n");
    CAdminLoginDlg remote(&admin);
    remote.InitDialog();
    EXPECT_EQ(Status(remote), "Cannot connect to server");
    EXPECT_EQ(remote.m_nServerPort, 1480);
}

TEST_F(Login, BothDialogsTakeTheServerAddressUpToItsLimitWithoutCuttingACharacter)
{
    // 62 letters, then two-byte characters: the 63rd character ends at byte 64.
    const std::string address = std::string(62, 'h') + "\xC3\xA9\xC3\xA9";
    // Left counts characters, not bytes. Of the 66 bytes written, 62 letters and one two-byte
    // character remain, 64 bytes in all; a cut after 63 bytes would leave half a character.
    const wxString expected = wxString::FromUTF8(address).Left(63);
    WriteSettings(folder.Path(), "[ServerIP]\nIP=" + address + "\nPort=1490\n");
    CAdminLoginDlg dialog(&admin);
    dialog.InitDialog();
    EXPECT_EQ(dialog.m_strServerAddress, expected);
    EXPECT_EQ(dialog.m_nServerPort, 1490);
    EXPECT_EQ(Status(dialog), "Cannot connect to server");

    ConnectServerDlg server(&dialog);
    server.InitDialog();
    EXPECT_EQ(server.m_ctrlIPAddress->GetValue(), expected);
    EXPECT_EQ(server.m_nPort, 1490);
}

TEST_F(Login, NewServerCreatesTheFirstAdministratorWhoThenLogsIn)
{
    WriteSettings(folder.Path(), "[ServerIP]\nIP=127.0.0.1\nPort=1480\n");
    const std::string password = "Very-Secret-First-Password";
    std::vector<std::string> levels;
    // Queued before InitDialog, because the editor opens during that call when the server has no
    // administrator. The levels it offered are therefore already known at the next check.
    ExpectAccountEditor("root", password, password, &levels);
    CAdminLoginDlg dialog(&admin);
    dialog.InitDialog();
    EXPECT_EQ(levels, std::vector<std::string>{"Administrator"});
    EXPECT_EQ(Status(dialog), "Connected to server");
    // The login fields are filled in from the editor, so the login below succeeds without anything
    // being typed.
    EXPECT_EQ(dialog.m_editAdminID->GetValue(), "root");
    EXPECT_EQ(dialog.m_editPassword->GetValue(), password);

    Press(dialog);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(admin.nLevel, ADMIN_LEVEL_ADMINISTRATOR);
    EXPECT_STREQ(admin.szAdminID, "root");

    auto trail = AuditTrail();
    // One row for creating the account and one for the login, in that order.
    ASSERT_EQ(trail.size(), 2u);
    const char* actions[] = {"insert", "login"};
    for (size_t i = 0; i < trail.size(); ++i) {
        EXPECT_EQ(trail[i].category, 'A');
        EXPECT_EQ(trail[i].adminId, "root");
        EXPECT_EQ(trail[i].action, actions[i]);
        EXPECT_STREQ(trail[i].entry.loginInfo.szAdminID, "root");
        EXPECT_EQ(trail[i].entry.loginInfo.nLevel, ADMIN_LEVEL_ADMINISTRATOR);
        // The whole password field is compared with zeros, so remains behind an early terminator
        // would be found too.
        const char zero[sizeof trail[i].entry.loginInfo.szPassword] = {};
        EXPECT_EQ(std::memcmp(trail[i].entry.loginInfo.szPassword, zero, sizeof zero), 0) << actions[i];
    }
    // SQLite may keep recent writes in the -wal file instead of the main one, so both are searched
    // for the plain password. A missing file reads as empty and passes.
    for (const char* suffix : {"", "-wal"})
        EXPECT_EQ(FileBytes(store.DatabasePath() + suffix).find(password), std::string::npos) << suffix;
}

TEST_F(Login, StoreThatDoesNotOpenIsNamedWithItsCauseInTheStatusAndOnStandardError)
{
    WriteSettings(folder.Path(), "[ServerIP]\nIP=127.0.0.1\n");
    // A folder with mode 0555 can be entered and listed, but no new store file can be created in
    // it.
    const fs::path locked = folder.Path() / "locked";
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    const std::string text = folder.File("notes.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // dialog tries to open it.
    std::ofstream(text) << "not a store\n";
    ::chmod(text.c_str(), 0600);
    const std::string newer = store.Folder().string() + "/newer.db";
    // Opening creates a valid store, whose schema version is then raised to 100000. It is closed
    // again so that the dialog has to open it afresh and meets that version.
    ASSERT_EQ(Store::Open(newer), 0);
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  db.exec("PRAGMA user_version = 100000");
                  return 0;
              }),
              0);
    Store::Close();
    struct Case {
        std::string path;
        std::string cause;
    };
    const Case cases[] = {
        {(locked / "ostrel.db").string(), "Permission denied"},
        {text, "not a database"},
        {newer, "schema newer than this console knows"},
    };
    for (const Case& c : cases) {
        setenv("OSTREL_STORE", c.path.c_str(), 1);
        // The locked path has no file and reads as empty both before and after; for the other two,
        // the comparison shows that a refused open leaves their bytes alone.
        const std::string before = FileBytes(c.path);
        CAdminLoginDlg dialog(&admin);
        testing::internal::CaptureStderr();
        {
            // Root passes over mode bits, so the folder's mode alone would not refuse it. The
            // guard is held just for the call that opens the store.
            ScopedFileRightsEnforced rights;
            dialog.InitDialog();
        }
        const std::string printed = testing::internal::GetCapturedStderr();
        const std::string expected = "Cannot connect to server: Store " + c.path + ": ";
        // rfind from position 0 tests for a prefix. The cause is looked for separately, since
        // other words may stand around it.
        EXPECT_EQ(Status(dialog).rfind(expected, 0), 0u) << Status(dialog);
        EXPECT_NE(Status(dialog).find(c.cause), std::string::npos) << Status(dialog);
        // Standard error gets exactly one line, the status text behind the program's name, and
        // nothing else.
        EXPECT_EQ(printed, "ostrel: " + Status(dialog) + "\n");
        EXPECT_FALSE(dialog.m_bConnected);
        EXPECT_EQ(FileBytes(c.path), before) << c.path;
    }
}

TEST_F(Login, ReadOnlyStoreLetsTheAdministratorLogInAndSaysItIsReadOnly)
{
    AddAccount("root", "pw");
    WriteSettings(folder.Path(), "[ServerIP]\nIP=127.0.0.1\n");
    // Access rights are checked when a file is opened, so a connection left open would keep its
    // right to write after the mode changes.
    Store::Close();
    ::chmod(store.DatabasePath().c_str(), 0444);
    // Held to the end of the test, because the login and its audit entry use the store after the
    // connection is made.
    ScopedFileRightsEnforced rights;
    CAdminLoginDlg dialog(&admin);
    // The printed notice is captured and dropped; this test checks only the status.
    testing::internal::CaptureStderr();
    dialog.InitDialog();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dialog.m_bConnected);
    EXPECT_EQ(Status(dialog), "Connected to server: Store " + store.DatabasePath() +
                                  ": read-only, logins work but changes cannot be saved");
    ExpectMessageBox(); // the audit entry cannot be written
    dialog.m_editAdminID->ChangeValue("root");
    dialog.m_editPassword->ChangeValue("pw");
    Press(dialog);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(admin.nLevel, ADMIN_LEVEL_ADMINISTRATOR);
}

TEST_F(Login, RefusedLoginsKeepTheDialogOpenWithWhatWasTyped)
{
    AddAccount("root", "right");
    WriteSettings(folder.Path(), "[ServerIP]\nIP=localhost\n");
    struct Case {
        const char* id;
        const char* password;
        const char* message;
    };
    // 70 characters, more than the 63 the account editor accepts. The login answers as for any
    // wrong password and does not shorten the text.
    const std::string tooLong(70, 'r');
    const Case cases[] = {
        {"", "right", "Please enter Admin ID"},
        {"root", "", "Please enter Admin password"},
        {"root", "wrong", "Invalid ID or Password"},
        {"ROOT", "right", "Invalid ID or Password"},
        {"root", tooLong.c_str(), "Invalid ID or Password"},
    };
    // One dialog serves all cases, so each case also shows that the refusal before it left the
    // dialog usable.
    CAdminLoginDlg dialog(&admin);
    dialog.InitDialog();
    for (const auto& c : cases) {
        // Drops the previous case's message, so that the list compared below holds just this one.
        ClearModals();
        ExpectMessageBox();
        dialog.m_editAdminID->ChangeValue(c.id);
        dialog.m_editPassword->ChangeValue(c.password);
        Press(dialog);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message}) << c.id << "/" << c.password;
        EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
        EXPECT_EQ(dialog.m_editAdminID->GetValue(), c.id);
    }
    // The level is still -1, so no refused attempt granted a right, and none was written to the
    // audit trail.
    EXPECT_EQ(admin.nLevel, -1);
    EXPECT_TRUE(AuditTrail().empty());
}

TEST_F(Login, RefusedAuditEntryIsReportedAndTheLoginStands)
{
    AddAccount("root", "pw");
    WriteSettings(folder.Path(), "[ServerIP]\nIP=127.0.0.1\n");
    CAdminLoginDlg dialog(&admin);
    dialog.InitDialog();
    // Set after the connection is made, so the failure meets the audit entry of the login. The
    // password has been accepted by then, which is why the dialog still closes with wxID_OK and
    // the level is granted.
    ostrel::sim::FailNext("UpdateAccessLogList", -502);
    ExpectMessageBox();
    dialog.m_editAdminID->ChangeValue("root");
    dialog.m_editPassword->ChangeValue("pw");
    Press(dialog);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(admin.nLevel, ADMIN_LEVEL_ADMINISTRATOR);
    EXPECT_TRUE(AuditTrail().empty());
}

TEST_F(Login, AccountEditorKeepsItsDialogOpenUntilTheEntriesAreComplete)
{
    struct Case {
        std::string id, password, confirm;
        std::string message;
    };
    // The lengths are one above each limit: 32 against 31 for the ID, 64 against 63 for the
    // password. Two empty passwords are equal, yet they are reported as missing. The last pair
    // shows that the comparison respects case.
    const Case cases[] = {
        {"", "pw", "pw", "Please enter Admin ID"},
        {std::string(32, 'a'), "pw", "pw", "The administrator ID is too long: at most 31 characters."},
        {"admin", "", "", "Please enter Admin password"},
        {"admin", std::string(64, 'p'), std::string(64, 'p'), "The password is too long: at most 63 characters."},
        {"admin", "pw", "", "Two passwords are different"},
        {"admin", "pw", "pW", "Two passwords are different"},
    };
    for (const auto& c : cases) {
        CAdminAddAccounts editor;
        editor.m_bFirstAdmin = true;
        editor.InitDialog();
        editor.m_editAdminID->ChangeValue(c.id);
        editor.m_editPassword->ChangeValue(c.password);
        editor.m_editConfirm->ChangeValue(c.confirm);
        ClearModals();
        ExpectMessageBox();
        wxCommandEvent click;
        editor.OnOK(click);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message}) << c.id;
        EXPECT_NE(editor.GetReturnCode(), wxID_OK) << c.id;
        // Only a mismatch has to clear the confirmation; the other refusals make no promise about
        // it.
        if (c.password != c.confirm) {
            EXPECT_EQ(editor.m_editConfirm->GetValue(), "");
        }
    }

    CAdminAddAccounts typed;
    typed.m_bFirstAdmin = true;
    typed.InitDialog();
    // A text that is not in the drop-down. No ID or password is entered either, yet the message is
    // about the level, so that is checked first; afterwards the first entry is selected again.
    typed.m_comboLevel->SetValue("Superuser");
    ClearModals();
    ExpectMessageBox();
    wxCommandEvent click;
    typed.OnOK(click);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Select Admin Level"});
    EXPECT_EQ(typed.m_comboLevel->GetSelection(), 0);
}

// The server dialog's Test, then Save or Cancel: what the login dialog shows
// and uses afterwards is the connection that really exists.
TEST_F(Login, ServerDialogLeavesTheLoginWithTheConnectionThatReallyExists)
{
    AddAccount("root", "pw");
    WriteSettings(folder.Path(), "[ServerIP]\nIP=10.0.0.1\nPort=1480\n");
    struct Step {
        const char* address;
        const char* port;
    };
    struct Case {
        const char* name;
        std::vector<Step> tests;
        bool save;
        const char* expectedStatus;
        const char* expectedAddress;
        int expectedPort;
        bool storeOpen;
    };
    // A successful Test replaces the connection at once, so Cancel keeps localhost:2000. If a
    // later Test fails, that connection is gone too, and the login falls back to the address in
    // the settings, with the store closed. Save always enters ::1 and 1600 and connects there,
    // whatever was tested before.
    const Case cases[] = {
        {"test succeeds, cancel", {{"localhost", "2000"}}, false, "Connected to server", "localhost", 2000, true},
        {"test succeeds then fails, cancel", {{"127.0.0.1", "1480"}, {"10.9.9.9", "1480"}}, false,
         "Cannot connect to server", "10.0.0.1", 1480, false},
        {"no test, save", {}, true, "Connected to server", "::1", 1600, true},
        {"test succeeds, save another", {{"127.0.0.1", "1480"}}, true, "Connected to server", "::1", 1600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that save overwrite the file, so every case writes the unreachable address again
        // and starts out disconnected.
        WriteSettings(folder.Path(), "[ServerIP]\nIP=10.0.0.1\nPort=1480\n");
        CAdminLoginDlg dialog(&admin);
        dialog.InitDialog();
        ASSERT_EQ(Status(dialog), "Cannot connect to server");
        ClearModals();
        ExpectModal([&](wxDialog* d) -> int {
            auto* server = As<ConnectServerDlg>(d);
            // This handler stands in for the modal loop, so it initialises the dialog itself
            // before touching its controls.
            server->InitDialog();
            EXPECT_EQ(server->m_ctrlIPAddress->GetValue(), "10.0.0.1");
            wxCommandEvent click;
            for (const auto& step : c.tests) {
                server->m_ctrlIPAddress->ChangeValue(step.address);
                static_cast<wxTextCtrl*>(server->FindWindow(ConnectServerDlg::IDC_EDIT_PORT))->ChangeValue(step.port);
                server->OnBnClickedTest(click);
                // A Test pressed while another is running is ignored, so each step waits for its
                // answer before the next begins.
                Settle(server);
            }
            if (!c.save)
                return wxID_CANCEL;
            server->m_ctrlIPAddress->ChangeValue("::1");
            static_cast<wxTextCtrl*>(server->FindWindow(ConnectServerDlg::IDC_EDIT_PORT))->ChangeValue("1600");
            server->OnOK(click);
            return server->GetReturnCode();
        });
        wxCommandEvent click;
        dialog.OnBnClickedServerSetting(click);
        EXPECT_EQ(Status(dialog), c.expectedStatus);
        EXPECT_EQ(dialog.m_strServerAddress, c.expectedAddress);
        EXPECT_EQ(dialog.m_nServerPort, c.expectedPort);
        EXPECT_EQ(Store::IsOpen(), c.storeOpen);
        // The file changes only on Save; a successful Test followed by Cancel is used for the
        // session but not stored.
        EXPECT_EQ(ReadIniString(ini::kServerIP, "IP"), c.save ? "::1" : "10.0.0.1");
        EXPECT_EQ(ReadIniString(ini::kServerIP, "Port"), c.save ? "1600" : "1480");
        // The case that ends disconnected also closes the store; it is opened again so that the
        // next case starts like the others.
        if (!Store::IsOpen())
            PrepareQuickStore(store.DatabasePath());
    }
}

TEST_F(Login, TestOnAServerWithoutAdministratorsOpensTheFirstAdministratorEditorEvenAfterCancel)
{
    // Without an address InitDialog does not connect, so the editor cannot appear before the Test
    // does.
    WriteSettings(folder.Path(), "[ServerIP]\n");
    CAdminLoginDlg dialog(&admin);
    dialog.InitDialog();
    ExpectModal([](wxDialog* d) {
        auto* server = As<ConnectServerDlg>(d);
        server->InitDialog();
        server->m_ctrlIPAddress->ChangeValue("127.0.0.1");
        wxCommandEvent click;
        server->OnBnClickedTest(click);
        Settle(server);
        EXPECT_EQ(server->m_strStatus, "Connected to server");
        EXPECT_EQ(server->m_nConnectResult, 0);
        return wxID_CANCEL;
    });
    std::vector<std::string> levels;
    // Queued after the server dialog's answer because the editor opens second, once that dialog
    // has been cancelled.
    ExpectAccountEditor("first", "pw", "pw", &levels);
    wxCommandEvent click;
    dialog.OnBnClickedServerSetting(click);
    // The new administrator's record is written in the background, and the login is possible only
    // after it has come back.
    Settle(&dialog);
    EXPECT_EQ(levels, std::vector<std::string>{"Administrator"});
    EXPECT_EQ(dialog.m_strAdminID, "first");
    // Cancel left the settings without an address, although the connection made by the Test is in
    // use.
    EXPECT_EQ(ReadIniString(ini::kServerIP, "IP"), "");
    dialog.m_editPassword->ChangeValue("pw");
    Press(dialog);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

} // namespace

namespace {

// Counts the UI thread's timer ticks and the dialog's repaints while its work runs.
// A picture of the busy dialog is taken on the fifth tick.
struct UiThreadWatch {
    wxTimer timer;
    int ticksWhileBusy = 0;
    int paintsWhileBusy = 0;

    // Both handlers keep references to the watch and the dialog, so the two must be alive while
    // events are handled.
    template <class Dialog>
    UiThreadWatch(Dialog& dialog, const std::string& screenshot)
    {
        timer.Bind(wxEVT_TIMER, [this, &dialog, screenshot](wxTimerEvent&) {
            // Ticks while the dialog is idle do not count; what is counted shows that the event
            // loop ran during the work.
            if (!dialog.IsBusy())
                return;
            if (++ticksWhileBusy == 5)
                SaveScreenshot(&dialog, screenshot, false);
            // An unchanged dialog would get no paint events, so each busy tick asks for one.
            dialog.Refresh();
        });
        dialog.Bind(wxEVT_PAINT, [this, &dialog](wxPaintEvent& event) {
            paintsWhileBusy += dialog.IsBusy() ? 1 : 0;
            // Without Skip the event would end here and the dialog's normal painting would not
            // run.
            event.Skip();
        });
        timer.Start(10);
    }
};

// A missing control counts as disabled, so a check for an enabled button fails cleanly instead of
// using a null pointer.
bool ButtonEnabled(wxWindow* dialog, int id)
{
    wxWindow* button = dialog->FindWindow(id);
    return button && button->IsEnabled();
}

} // namespace

TEST_F(Login, SlowPasswordDigestLeavesTheDialogPaintingAndASecondClickStartsNothing)
{
    // A digest that takes a noticeable time, as the stored count makes it in use.
    ASSERT_EQ(Store::SetOption("AdminPasswordIterations", "100000"), 0);
    // Added after the count is raised: 100000 is a hundred times the fixture's 1000.
    AddAccount("root", "pw");
    WriteSettings(folder.Path(), "[ServerIP]\nIP=127.0.0.1\n");
    CAdminLoginDlg dialog(&admin);
    dialog.InitDialog();
    dialog.Show();
    dialog.m_editAdminID->ChangeValue("root");
    dialog.m_editPassword->ChangeValue("pw");
    PumpPending();
    // Clears the calls made while connecting, so the count of SelectLoginInfo below belongs to the
    // clicks alone.
    ostrel::sim::Reset();

    UiThreadWatch watch(dialog, "login_busy.png");
    wxCommandEvent click;
    dialog.OnOK(click);
    // Stops the test if the work is already over, since the checks that follow mean something only
    // while it runs.
    ASSERT_TRUE(dialog.IsBusy());
    // Busy: nothing can be typed or pressed, closing is refused.
    for (int id : {int(wxID_OK), int(wxID_CANCEL), int(CAdminLoginDlg::IDC_BUTTON_SERVER_SETTING)})
        EXPECT_FALSE(ButtonEnabled(&dialog, id)) << id;
    EXPECT_FALSE(dialog.m_editPassword->IsEnabled());
    // Close returns false when the dialog vetoes it, which keeps the window alive for the answer
    // still to come.
    EXPECT_FALSE(dialog.Close());
    dialog.OnOK(click); // the operator clicks again

    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsBusy(); }, 60000));
    EXPECT_GE(watch.ticksWhileBusy, 3) << "the UI thread handled no events during the login";
    EXPECT_GE(watch.paintsWhileBusy, 1) << "the dialog did not repaint during the login";
    // A second click that started work would make this 2, and the audit trail would have two rows.
    EXPECT_EQ(ostrel::sim::CallCount("SelectLoginInfo"), 1);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(admin.nLevel, ADMIN_LEVEL_ADMINISTRATOR);
    ASSERT_EQ(AuditTrail().size(), 1u);
    EXPECT_TRUE(ButtonEnabled(&dialog, wxID_OK));
    EXPECT_TRUE(dialog.m_editPassword->IsEnabled());
}

// The first administrator's record and the server dialog's Test also run off
// the UI thread: the dialog stays busy until the answer is back, and a second
// click does not start the work again.
TEST_F(Login, FirstAdministratorAndServerTestAnswerOnTheUiThreadOnce)
{
    WriteSettings(folder.Path(), "[ServerIP]\nIP=127.0.0.1\n");
    // Set before InitDialog, which starts the insert; the 300 ms keep the dialog busy long enough
    // to be observed.
    ostrel::sim::SetDelay("InsertLoginInfo", 300);
    ExpectAccountEditor("first", "pw", "pw");
    CAdminLoginDlg dialog(&admin);
    dialog.InitDialog();
    EXPECT_TRUE(dialog.IsBusy());
    wxCommandEvent click;
    dialog.OnOK(click); // refused while the record is on its way: no message, no login
    EXPECT_TRUE(MessageTexts().empty());
    Settle(&dialog);
    EXPECT_EQ(ostrel::sim::CallCount("InsertLoginInfo"), 1);
    // The click made during the wait was dropped, not postponed: no login follows once the record
    // is stored, and the trail holds only the insert.
    EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
    ASSERT_EQ(AuditTrail().size(), 1u);
    EXPECT_EQ(AuditTrail()[0].action, "insert");

    ostrel::sim::SetDelay("ConnectToServer", 300);
    ConnectServerDlg server(&dialog);
    server.InitDialog();
    server.Show();
    server.m_ctrlIPAddress->ChangeValue("localhost");
    // The login dialog has already connected once, so the Test is measured as a difference from
    // this count.
    const int callsBefore = ostrel::sim::CallCount("ConnectToServer");
    UiThreadWatch watch(server, "server_test_busy.png");
    // Returns at once with the connection pending. The timer ticks every 10 ms, so the 300 ms
    // delay leaves room for far more than the three ticks required.
    server.OnBnClickedTest(click);
    ASSERT_TRUE(server.IsBusy());
    EXPECT_EQ(server.m_strStatus, "Connecting...");
    EXPECT_FALSE(ButtonEnabled(&server, ConnectServerDlg::IDC_BUTTON_TEST));
    EXPECT_FALSE(ButtonEnabled(&server, wxID_OK));
    server.OnBnClickedTest(click);
    server.OnOK(click); // Save waits for the Test too
    Settle(&server);
    EXPECT_GE(watch.ticksWhileBusy, 3);
    EXPECT_EQ(ostrel::sim::CallCount("ConnectToServer"), callsBefore + 1);
    EXPECT_EQ(server.m_strStatus, "Connected to server");
    EXPECT_TRUE(server.m_bConnected);
    // Save was pressed during the Test and had no effect, neither then nor after the answer
    // arrived.
    EXPECT_NE(server.GetReturnCode(), wxID_OK);
    EXPECT_TRUE(ButtonEnabled(&server, ConnectServerDlg::IDC_BUTTON_TEST));
}
