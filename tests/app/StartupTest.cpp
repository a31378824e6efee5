/*
 * Starts the console's application object under controlled conditions: a temporary folder receives
 * the built libraries and a settings file, the expected dialogs are queued, InitInstance runs, and
 * the tests look at the messages shown and the state left behind. Folder, environment, card reader
 * and dialog answers must all be in place before that call, because start-up uses them as it goes.
 * The tests share one application object, so the fixture takes down the main frame, the hub, the
 * administrator and the databases after each of them. The version check is also called directly,
 * with a hub and server options of its own.
 */
#include <filesystem>
#include <fstream>
#include <optional>

#include <wx/frame.h>
#include <wx/image.h>

#include <arpa/inet.h>

#include "app/PalisarApp.h"
#include "app/core/Digest.h"
#include "app/records/ops/BastionOps.h"
#include "platform/cardreader/DesktopCardReader.h"
#include "platform/cardreader/SimulatedCard.h"
#include "tests/app/LoginDriving.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTesting.h"

namespace fs = std::filesystem;
using namespace ostrel::test;

namespace {

// The console's application object, started step by step by the tests.
class TestPalisarApp : public CPalisarApp {
public:
    // What ExecutableFolder answers. An empty text plays the case in which the program folder
    // cannot be found.
    std::string folder;
    // Does no more than load the image handlers, so the real start-up waits until a test calls
    // InitInstance.
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }

protected:
    std::string ExecutableFolder() const override { return folder; }
};

TestPalisarApp& App()
{
    // The cast holds only because MakeTestApp, at the end, supplies this very class as the
    // application.
    return static_cast<TestPalisarApp&>(TheApp());
}

// A program folder with the built libraries, optionally without some files.
void CopyProgramFolder(const fs::path& to, const std::vector<std::string>& leaveOut)
{
    for (const auto& entry : fs::directory_iterator(BinDir())) {
        auto name = entry.path().filename().string();
        // The name must end in ".so", so a library with a version number behind it is not copied.
        // Names to leave out are compared whole, such as "libKitbag.so".
        bool wanted = (name.starts_with("lib") && name.ends_with(".so")) || name == "VARNEK_vql.mdb";
        if (wanted && std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end())
            fs::copy_file(entry.path(), to / name);
    }
}

class Startup : public UiTest {
public:
    TempDir folder;
    ScopedStore store;
    void SetUp() override
    {
        UiTest::SetUp();
        // A new server, named by the settings file: every start creates its first administrator.
        PrepareQuickStore(store.DatabasePath());
        WriteSettings(folder.Path(), "[ServerIP]\nIP=127.0.0.1\nPort=1480\n");
    }
    void TearDown() override
    {
        // Start-ups that were refused leave no frame. Where there is one, the pointer is cleared
        // so that the next test does not take the old window for its own.
        if (App().m_pMainFrame) {
            App().m_pMainFrame->Destroy();
            App().m_pMainFrame = nullptr;
        }
        if (App().m_pManagerHub) {
            // The global pointer goes first; otherwise it would point at a deleted hub for a
            // moment.
            SetManagerHub(nullptr);
            App().m_pManagerHub.reset();
        }
        // The administrator list belongs to the shared application and would stay logged in. Level
        // -1 stands for nobody, which the test of a cancelled login relies on.
        FillAdminPrivilegeList(App().m_pAdminPrivilegeList.get(), -1, "", nullptr);
        App().m_LocalDB.Close();
        ostrel::store::Store::Close();
        UiTest::TearDown();
    }
    // Starts the console from the folder; the hub exists once the start-up has begun.
    void UseFolder(const std::vector<std::string>& leaveOut = {})
    {
        CopyProgramFolder(folder.Path(), leaveOut);
        App().folder = folder.Path().string();
    }
};

TEST_F(Startup, WithoutItsProgramFolderOrAPrivateFolderTheConsoleRefusesToStart)
{
    struct Case {
        bool programFolderKnown;
        // No value means the variable is not set at all, while "" sets it to an empty text. The
        // last case shows that an empty XDG_CONFIG_HOME is refused like a missing one.
        std::optional<std::string> home, configHome;
        const char* names; // what the refusal names
    };
    const Case cases[] = {
        {false, "/home/a", std::nullopt, "/proc/self/exe"},
        {true, std::nullopt, std::nullopt, "neither HOME nor XDG_CONFIG_HOME is set"},
        {true, std::nullopt, "", "neither HOME nor XDG_CONFIG_HOME is set"},
    };
    // Copied once for all cases, since copying a file onto an existing one throws.
    CopyProgramFolder(folder.Path(), {});
    for (const Case& c : cases) {
        ScopedEnv home("HOME", c.home), config("XDG_CONFIG_HOME", c.configHome);
        App().folder = c.programFolderKnown ? folder.Path().string() : "";
        // Drops the box of the previous case, so that exactly one message is counted each time
        // round.
        ClearModals();
        ExpectMessageBox(wxID_OK);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(App().InitInstance());
        const std::string printed = testing::internal::GetCapturedStderr();
        ASSERT_EQ(MessageTexts().size(), 1u);
        EXPECT_NE(MessageTexts()[0].find(c.names), std::string::npos) << MessageTexts()[0];
        // The refusal goes to stderr too, as the full text of the box behind the program's prefix.
        EXPECT_NE(printed.find("ostrel: " + MessageTexts()[0] + "\n"), std::string::npos) << printed;
        EXPECT_FALSE(App().m_pManagerHub) << "no library is loaded";
    }
}

TEST_F(Startup, MissingReportDatabaseEndsStartupBeforeTheOtherLibrariesLoad)
{
    // Every library is present, so the missing report database is the only reason to stop.
    CopyProgramFolder(folder.Path(), {"VARNEK_vql.mdb"});
    App().folder = folder.Path().string();
    ExpectMessageBox(wxID_OK);
    EXPECT_FALSE(App().InitInstance());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to start VARNEK_vql."});
    ASSERT_TRUE(App().m_pManagerHub);
    // Bastion is loaded and Roster is not, which places the check of the report database between
    // the two.
    EXPECT_TRUE(App().m_pManagerHub->IsLoaded(CManagerHub::Bastion));
    EXPECT_FALSE(App().m_pManagerHub->IsLoaded(CManagerHub::Roster));
    EXPECT_EQ(App().m_pMainFrame, nullptr);
}

TEST_F(Startup, MissingLibraryIsReportedAndStartupGoesOn)
{
    UseFolder({"libKitbag.so"});
    // Queued in the order of appearance: the library message first, then the login, then the
    // account editor that the login opens. Start-up would otherwise meet a dialog nobody answers.
    ExpectMessageBox(wxID_OK);
    ExpectLogin("root", "pw");
    ExpectAccountEditor("root", "pw", "pw"); // opened by the login: the server has no administrator
    EXPECT_TRUE(App().InitInstance());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"ERROR - Loadlibary.. : libKitbag.so"});
    EXPECT_TRUE(App().m_pManagerHub->IsLoaded(CManagerHub::Optic));
    ASSERT_NE(App().m_pMainFrame, nullptr);
    EXPECT_EQ(App().m_pMainFrame->GetTitle(), "VARNEK Ostrel V1.02");
}

TEST_F(Startup, StartupTakesTheOptionFlagsFromTheSettingsFileAndFillsInTheRest)
{
    CopyProgramFolder(folder.Path(), {});
    // Replaces the file the fixture wrote, so the server address has to be given again.
    // TransferMode and the default group are left out on purpose, to be filled in by start-up.
    std::ofstream(folder.File("VARNEK_vql.ini")) << "[ServerIP]\nIP=127.0.0.1\nPort=1480\n"
                                                    "[Option]\nLockDevice=1\nSyncTime=1\n[FP]\nAdvancedEnroll=0\n"
                                                    "[Security]\nPasswordSalt=site salt\n";
    App().folder = folder.Path().string();
    ExpectLogin("root", "pw");
    ExpectAccountEditor("root", "pw", "pw"); // opened by the login: the server has no administrator
    ASSERT_TRUE(App().InitInstance());
    EXPECT_EQ(App().m_nLockDevice, 1);
    EXPECT_EQ(App().m_nSyncTime, 1);
    EXPECT_EQ(App().m_nAdvancedEnroll, 0);
    EXPECT_EQ(App().m_nTransferMode, 0);
    EXPECT_EQ(App().m_IniSettings.nDefaultACGroup, 254);
    EXPECT_EQ(ReadIniString("DefaultACGroup", "Index"), "254");
    EXPECT_EQ(ReadIniString("ServerIP", "IP"), "127.0.0.1");

    // Start-up has passed the salt of the settings file on to the password code. The text
    // comparison relies on a zero byte following it within the 32 bytes.
    uint8_t salt[32];
    GetPasswordSalt(salt);
    EXPECT_STREQ(reinterpret_cast<const char*>(salt), "site salt");
    // The salt is process-wide and would otherwise carry over into the tests that follow.
    SetPasswordSalt("");
}

TEST_F(Startup, LoginFillsTheAdministratorAndKeepsTheServerAddressInUse)
{
    UseFolder();
    ExpectLogin("root", "pw");
    ExpectAccountEditor("root", "pw", "pw"); // opened by the login: the server has no administrator
    ASSERT_TRUE(App().InitInstance());
    EXPECT_EQ(App().m_pAdminPrivilegeList->nLevel, ADMIN_LEVEL_ADMINISTRATOR);
    EXPECT_STREQ(App().m_pAdminPrivilegeList->szAdminID, "root");
    // The same object, not a copy: changes to the application's list are seen by everyone who asks
    // for the administrator.
    EXPECT_EQ(GetLoggedInAdmin(), App().m_pAdminPrivilegeList.get());
    // inet_addr gives the address in network byte order, so that is how the application must hold
    // it.
    EXPECT_EQ(App().m_dwServerAddress, inet_addr("127.0.0.1"));
    EXPECT_TRUE(App().m_LocalDB.IsOpen());
    EXPECT_TRUE(MessageTexts().empty());
}

// Starts the console with a simulated desktop card reader, attached or not.
void StartWithCardReader(Startup& test, bool attached)
{
    // Installed before InitInstance, which opens the reader. Ownership moves with it, so the
    // attached flag has to be set beforehand.
    auto reader = std::make_unique<ostrel::cardreader::SimulatedCardReader>();
    reader->attached = attached;
    ostrel::cardreader::SetCardReaderDevice(std::move(reader));
    test.UseFolder();
    ExpectLogin("root", "pw");
    ExpectAccountEditor("root", "pw", "pw"); // opened by the login: the server has no administrator
    // A failed ASSERT leaves only this helper; the calling test goes on to its check of the ready
    // flag.
    ASSERT_TRUE(App().InitInstance());
    ASSERT_EQ(App().m_pCardReader, CDesktopCardReader::GetInstance());
    // Opened with the built-in layout: nothing is stored yet.
    EXPECT_EQ(App().m_pCardReader->m_Config.layout.nTemplateSize, 382);
    EXPECT_EQ(App().m_pCardReader->m_Config.layout.nStartBlock[3], 126);
    EXPECT_TRUE(App().m_pMainFrame);
    EXPECT_TRUE(MessageTexts().empty());
    // Takes the simulated reader out again, so that later tests do not start with it.
    ostrel::cardreader::SetCardReaderDevice(nullptr);
}

TEST_F(Startup, DesktopCardReaderOpensWithTheCardLayout)
{
    StartWithCardReader(*this, true);
    EXPECT_EQ(App().m_bCardReaderReady, 1);
}

TEST_F(Startup, AbsentDesktopCardReaderLeavesTheReadyFlagOffAndStartupGoesOn)
{
    StartWithCardReader(*this, false);
    EXPECT_EQ(App().m_bCardReaderReady, 0);
}

TEST_F(Startup, LeavingTheLoginEndsStartupWithoutAMessage)
{
    UseFolder();
    ExpectModal([](wxDialog* dialog) {
        // Queued from inside the login's own handler, because InitDialog on the next line opens
        // the editor while the login is still being handled.
        ExpectModal([](wxDialog*) { return wxID_CANCEL; }); // the first-administrator editor
        As<CAdminLoginDlg>(dialog)->InitDialog();
        return wxID_CANCEL;
    });
    EXPECT_FALSE(App().InitInstance());
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(App().m_pMainFrame, nullptr);
    EXPECT_EQ(App().m_pAdminPrivilegeList->nLevel, -1);
}

TEST_F(Startup, ReportDatabaseThatDoesNotOpenIsReportedOnceAndTheLoginStillComes)
{
    UseFolder({"VARNEK_vql.mdb"});
    // The real database was left out of the copy, and 200 letters take its place: the file exists,
    // unlike in the test of the missing one, but is no database.
    std::ofstream(folder.File("VARNEK_vql.mdb")) << std::string(200, 'x');
    ExpectMessageBox(wxID_OK);
    ExpectModal([](wxDialog* dialog) {
        As<CAdminLoginDlg>(dialog);
        return wxID_CANCEL;
    });
    // The false comes from the cancelled login. The unreadable database alone does not end
    // start-up.
    EXPECT_FALSE(App().InitInstance());
    ASSERT_EQ(MessageTexts().size(), 1u);
    // A search that may only match at position 0 tests how the text begins; what follows the code
    // is left open.
    EXPECT_EQ(MessageTexts()[0].rfind("Error:\nCode = 80004005\n", 0), 0u) << MessageTexts()[0];
    EXPECT_FALSE(App().m_LocalDB.IsOpen());
}

TEST_F(Startup, ServerDatabaseOlderThanTheConsoleEndsStartupAfterSayingSo)
{
    UseFolder();
    // Set before start-up, since the version is compared once the login has succeeded. The login
    // is therefore still expected, and the message box after it.
    ASSERT_EQ(ostrel::store::Store::SetOption("ServerDBVersion", "1.5"), 0);
    ExpectLogin("root", "pw");
    ExpectAccountEditor("root", "pw", "pw"); // opened by the login: the server has no administrator
    ExpectMessageBox(wxID_OK);
    EXPECT_FALSE(App().InitInstance());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The program will be closed for the reason.\r\n\r\n"
                                                       "Server DB(V1.5) and Client (VARNEK OSTREL V1.02) are not "
                                                       "compatible!\r\nPlease match the program version.\r\n"});
    EXPECT_EQ(App().m_pMainFrame, nullptr);
}

TEST_F(Startup, VersionCheckComparesDottedNumbersAndNamesWhatItCouldNotRead)
{
    CManagerHub hub(BinDir().string(), nullptr);
    // OSTREL_CALL needs a current hub. This one lives on the stack, so the pointer is cleared at
    // the end, before the hub goes out of scope.
    SetManagerHub(&hub);
    ASSERT_GE(OSTREL_CALL(Bastion, ConnectToServer, "127.0.0.1", 1480), 0);
    struct Case {
        const char* dbVersion; // null: the server does not have it
        const char* serverVersion;
        const char* message;   // the part that names the version; null: the check passes
    };
    // The parts are compared as numbers: 1.10 passes because 10 is above 6, though as text it
    // would sort before 1.6. A missing version is named "unknown", while one that cannot be read
    // is quoted, as in "Vabc"; both fail the check.
    const Case cases[] = {
        {"1.6", "1.6", nullptr},
        {"1.10", "1.7.2", nullptr},
        {"1.59", "1.6", nullptr},
        {"1.5", "1.6", "Server DB(V1.5) and Client (VARNEK OSTREL V1.02)"},
        {nullptr, "1.6", "Server DB(unknown) and Client"},
        {"abc", "1.6", "Server DB(Vabc) and Client"},
        {"1.6", "1.5.9", "Server (V1.5.9) and Client (VARNEK OSTREL V1.02)"},
        {"1.6", nullptr, "Server (unknown) and Client"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dbVersion ? c.dbVersion : "no database version");
        // Both rows are deleted first, so a null in the table means a missing option and not the
        // value left by the previous case.
        ostrel::store::WithDb([&](SQLite::Database& db) {
            SQLite::Statement drop(db, "DELETE FROM server_option WHERE name IN ('ServerDBVersion', 'ServerVersion')");
            drop.exec();
            return 0;
        });
        if (c.dbVersion)
            ostrel::store::Store::SetOption("ServerDBVersion", c.dbVersion);
        if (c.serverVersion)
            ostrel::store::Store::SetOption("ServerVersion", c.serverVersion);
        ClearModals();
        // A box is expected only where the check should fail; the passing cases must get by
        // without one.
        if (c.message)
            ExpectMessageBox(wxID_OK);
        EXPECT_EQ(App().CheckServerVersion(), c.message ? 0 : 1);
        if (c.message) {
            ASSERT_EQ(MessageTexts().size(), 1u);
            EXPECT_NE(MessageTexts()[0].find(c.message), std::string::npos) << MessageTexts()[0];
            EXPECT_TRUE(Modals()[0].isMessageBox);
            EXPECT_TRUE(Modals()[0].style & wxICON_ERROR);
        }
    }
    SetManagerHub(nullptr);
}

} // namespace

namespace ostrel::test {
// Gives the test run an application of the test class, on which the cast in App depends.
wxApp* MakeTestApp()
{
    return new TestPalisarApp;
}
} // namespace ostrel::test
