#include <filesystem>
#include <fstream>

#include <wx/frame.h>
#include <wx/image.h>

#include "app/PalisarApp.h"
#include "app/core/Digest.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTesting.h"

namespace fs = std::filesystem;
using namespace ostrel::test;

namespace {

// The console's application object, started step by step by the tests.
class TestPalisarApp : public CPalisarApp {
public:
    std::string folder;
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
    return static_cast<TestPalisarApp&>(TheApp());
}

// A program folder with the built libraries, optionally without some files.
void CopyProgramFolder(const fs::path& to, const std::vector<std::string>& leaveOut)
{
    for (const auto& entry : fs::directory_iterator(BinDir())) {
        auto name = entry.path().filename().string();
        bool wanted = (name.starts_with("lib") && name.ends_with(".so")) || name == "VARNEK_vql.mdb";
        if (wanted && std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end())
            fs::copy_file(entry.path(), to / name);
    }
}

class Startup : public UiTest {
protected:
    TempDir folder;
    ScopedStore store;
    void TearDown() override
    {
        if (App().m_pMainFrame) {
            App().m_pMainFrame->Destroy();
            App().m_pMainFrame = nullptr;
        }
        if (App().m_pManagerHub) {
            SetManagerHub(nullptr);
            App().m_pManagerHub.reset();
        }
        UiTest::TearDown();
    }
};

TEST_F(Startup, MissingReportDatabaseEndsStartupBeforeTheOtherLibrariesLoad)
{
    CopyProgramFolder(folder.Path(), {"VARNEK_vql.mdb"});
    App().folder = folder.Path().string();
    ExpectMessageBox(wxID_OK);
    EXPECT_FALSE(App().InitInstance());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to start VARNEK_vql."});
    ASSERT_TRUE(App().m_pManagerHub);
    EXPECT_TRUE(App().m_pManagerHub->IsLoaded(CManagerHub::Bastion));
    EXPECT_FALSE(App().m_pManagerHub->IsLoaded(CManagerHub::Roster));
    EXPECT_EQ(App().m_pMainFrame, nullptr);
}

TEST_F(Startup, MissingLibraryIsReportedAndStartupGoesOn)
{
    CopyProgramFolder(folder.Path(), {"libKitbag.so"});
    App().folder = folder.Path().string();
    ExpectMessageBox(wxID_OK);
    EXPECT_TRUE(App().InitInstance());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"ERROR - Loadlibary.. : libKitbag.so"});
    EXPECT_TRUE(App().m_pManagerHub->IsLoaded(CManagerHub::Optic));
    ASSERT_NE(App().m_pMainFrame, nullptr);
    EXPECT_EQ(App().m_pMainFrame->GetTitle(), "VARNEK Ostrel V1.02");
}

TEST_F(Startup, StartupTakesTheOptionFlagsFromTheSettingsFileAndFillsInTheRest)
{
    CopyProgramFolder(folder.Path(), {});
    std::ofstream(folder.File("VARNEK_vql.ini")) << "[ServerIP]\nIP=127.0.0.1\nPort=1480\n"
                                                    "[Option]\nLockDevice=1\nSyncTime=1\n[FP]\nAdvancedEnroll=0\n"
                                                    "[Security]\nPasswordSalt=site salt\n";
    App().folder = folder.Path().string();
    ASSERT_TRUE(App().InitInstance());
    EXPECT_EQ(App().m_nLockDevice, 1);
    EXPECT_EQ(App().m_nSyncTime, 1);
    EXPECT_EQ(App().m_nAdvancedEnroll, 0);
    EXPECT_EQ(App().m_nTransferMode, 0);
    EXPECT_EQ(App().m_IniSettings.nDefaultACGroup, 254);
    EXPECT_EQ(ReadIniString("DefaultACGroup", "Index"), "254");
    EXPECT_EQ(ReadIniString("ServerIP", "IP"), "127.0.0.1");

    uint8_t salt[32];
    GetPasswordSalt(salt);
    EXPECT_STREQ(reinterpret_cast<const char*>(salt), "site salt");
    SetPasswordSalt("");
}

} // namespace

namespace ostrel::test {
wxApp* MakeTestApp()
{
    return new TestPalisarApp;
}
} // namespace ostrel::test
