#include <cstring>
#include <thread>

#include <wx/frame.h>
#include <wx/image.h>

#include "app/PalisarApp.h"
#include "app/records/MifareLayout.h"
#include "app/records/TAEventConfig.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;

namespace {

// The console's application object without its start-up.
class LookupApp : public CPalisarApp {
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

CPalisarApp& App()
{
    return TheApp();
}

// The application object over the built libraries, a fresh store and a
// program folder of its own (for the settings file).
class Lookups : public UiTest {
protected:
    TempDir folder;
    ScopedStore store;
    CObLinkedList devices;
    CUserCache users;

    void SetUp() override
    {
        UiTest::SetUp();
        SetExecutableFolder(folder.Path().string());
        ASSERT_EQ(ostrel::store::Store::Open(store.DatabasePath()), 0);
        ostrel::sim::Reset();
        App().m_pManagerHub =
            std::make_unique<CManagerHub>(BinDir().string(), [](const std::string& text) { ADD_FAILURE() << text; });
        SetManagerHub(App().m_pManagerHub.get());
        App().m_pManagerHub->LoadLibraries();
    }
    void TearDown() override
    {
        App().m_pDeviceList = nullptr;
        App().m_pUserCache = nullptr;
        App().m_TAEventConfigList.RemoveAll();
        SetManagerHub(nullptr);
        App().m_pManagerHub.reset();
        ostrel::store::Store::Close();
        ostrel::sim::Reset();
        SetExecutableFolder("");
        UiTest::TearDown();
    }

    void AddDevice(uint32_t id, uint32_t model, const char* name)
    {
        DeviceListItem item{};
        item.nDeviceID = id;
        item.nModel = model;
        std::strcpy(item.szName, name);
        AddRecordCopy(devices, item);
    }
    void AddUser(uint32_t index, const char* name, const char* department, const char* userID)
    {
        UserCacheEntry entry{};
        entry.nUserIdn = index;
        std::strcpy(entry.szName, name);
        std::strcpy(entry.szDepartment, department);
        std::strcpy(entry.szUserID, userID);
        users.Add(entry);
    }
};

TEST_F(Lookups, DevicesAreFoundInTheDeviceListFirstMatchFirst)
{
    EXPECT_EQ(App().FindDevice(7), nullptr); // no device list view yet
    EXPECT_EQ(App().GetDeviceType(7), -1);
    AddDevice(7, MODEL_TARVO, "Gate");
    AddDevice(8, MODEL_KAVIO, "Lobby");
    AddDevice(7, MODEL_ORVEX, "Second");
    App().m_pDeviceList = &devices;
    ASSERT_NE(App().FindDevice(7), nullptr);
    EXPECT_EQ(App().GetDeviceName(7), "Gate");
    EXPECT_EQ(App().GetDeviceType(7), int(MODEL_TARVO));
    EXPECT_EQ(App().GetDeviceType(8), int(MODEL_KAVIO));
    EXPECT_EQ(App().GetDeviceName(9), "");
    EXPECT_EQ(App().GetDeviceType(9), -1);
}

TEST_F(Lookups, UsersAreFoundInTheUserCacheByIndexAndByNumericID)
{
    EXPECT_EQ(App().GetUserNameByID(100), "");
    AddUser(1, "Ada", "Sales", "100");
    AddUser(2, "Bo", "", "4294967295");
    AddUser(3, "Cy", "Works", "0100");
    App().m_pUserCache = &users;
    EXPECT_EQ(App().GetUserNameByID(100), "Ada");
    EXPECT_EQ(App().GetUserDepartmentByID(100), "Sales");
    EXPECT_EQ(App().GetUserNameByID(4294967295u), "Bo");
    EXPECT_EQ(App().GetUserNameByID(5), "");
    EXPECT_EQ(App().GetUserIDText(3), "0100");
    EXPECT_EQ(App().GetUserIDText(4), "");
    UserCacheEntry entry;
    ASSERT_TRUE(App().GetUserListEntry(2, &entry));
    EXPECT_STREQ(entry.szName, "Bo");
    EXPECT_FALSE(App().GetUserListEntry(9, &entry));
}

TEST_F(Lookups, TheUserCacheIndexesFollowEveryChangeOfTheList)
{
    AddUser(1, "Ada", "Sales", "100");
    AddUser(2, "Bo", "", "abc");
    AddUser(3, "Cy", "Works", "0100");
    AddUser(4, "Di", "", "-7");
    App().m_pUserCache = &users;
    // A text without a number, or a negative one, stands for no ID: an event
    // without a user (ID 0) names nobody.
    EXPECT_EQ(App().GetUserNameByID(0), "");
    EXPECT_EQ(App().GetUserNameByID(static_cast<uint32_t>(-7)), "");

    // The first of two entries of one number is found until it goes.
    UserCacheEntry changed = *users.FindByIndex(1);
    std::strcpy(changed.szUserID, "200");
    EXPECT_EQ(users.Update(1, changed), 1);
    EXPECT_EQ(users.Update(1, changed), 0) << "the same bytes change nothing";
    EXPECT_EQ(App().GetUserNameByID(100), "Cy");
    EXPECT_EQ(App().GetUserNameByID(200), "Ada");
    std::strcpy(changed.szUserID, "100");
    ASSERT_EQ(users.Update(1, changed), 1);
    EXPECT_EQ(App().GetUserNameByID(100), "Ada") << "list order decides, not the order of the changes";
    EXPECT_TRUE(users.Remove(1));
    EXPECT_FALSE(users.Remove(1));
    EXPECT_EQ(App().GetUserNameByID(100), "Cy");
    EXPECT_EQ(App().GetUserIDText(1), "");
    // A renamed user is found by the new name through the same entry.
    std::strcpy(users.FindByIndex(3)->szName, "Cyrus");
    EXPECT_EQ(App().GetUserNameByID(100), "Cyrus");
    users.RemoveAll();
    EXPECT_EQ(App().GetUserNameByID(100), "");
    EXPECT_EQ(users.FindByIndex(3), nullptr);
}

TEST_F(Lookups, LocalReadersComeFromTheSettingsFile)
{
    EXPECT_FALSE(App().IsLocalReader(5)); // no Count
    WriteIniString("0", "LocalReader", "Count");
    WriteIniString("5", "LocalReader", "Reader1");
    EXPECT_FALSE(App().IsLocalReader(5)); // Count 0
    AddLocalReader(5);
    AddLocalReader(2147483648u);
    RemoveLocalReader(5);
    EXPECT_FALSE(App().IsLocalReader(5));
    EXPECT_FALSE(App().IsLocalReader(0xFFFFFFFFu)); // a free slot never matches
    EXPECT_TRUE(App().IsLocalReader(2147483648u));

    // A hand-edited count far beyond the slots there are costs one read.
    WriteIniString("1000000000", "LocalReader", "Count");
    EXPECT_TRUE(App().IsLocalReader(2147483648u));
    EXPECT_FALSE(App().IsLocalReader(6));
}

TEST_F(Lookups, OptionFlagsAreWrittenBack)
{
    App().m_nLockDevice = 1;
    App().m_nSyncTime = -3;
    App().SaveLockDeviceOption();
    App().SaveSyncTimeOption();
    EXPECT_EQ(ReadIniString("Option", "LockDevice"), "1");
    EXPECT_EQ(ReadIniString("Option", "SyncTime"), "-3");
    App().m_nLockDevice = 0;
    App().m_nSyncTime = 0;
}

TEST_F(Lookups, TAKeyNamesComeFromTheReloadedList)
{
    ASSERT_EQ(ostrel::sim::AddReader(30, MODEL_KAVIO, "Gate", "10.0.0.30", true), 0);
    DeviceListItem device{};
    device.nDeviceID = 30;
    CObLinkedList keys;
    TAEventConfig in{}, lunch{};
    in.nKeyCode = 0;
    std::memcpy(in.szCaption, "In              ", 16); // blank-padded, no terminator
    in.nEventType = 1;
    lunch.nKeyCode = 4;
    std::strcpy(lunch.szCaption, "Lunch");
    AddRecordCopy(keys, in);
    AddRecordCopy(keys, lunch);
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfig, &device, &keys), 0);
    keys.RemoveAll();

    App().ReloadTAEventConfigList();
    int code = -1;
    EXPECT_EQ(App().GetTAEventKeyName(30, 0, code), "In");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(App().GetTAEventKeyName(30, 4, code), "Lunch");
    EXPECT_EQ(code, 0); // an entry without an event code leaves the code 0
    EXPECT_EQ(App().GetTAEventKeyName(31, 0, code), "");
    EXPECT_EQ(code, 0);

    // A failed reload says so and leaves the list empty.
    ostrel::sim::FailNext("SelectTAEventConfig", -502);
    ExpectMessageBox(wxID_OK);
    App().ReloadTAEventConfigList();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    EXPECT_EQ(App().m_TAEventConfigList.GetCount(), 0);
}

MifareConfig CardBlock()
{
    MifareConfig config;
    std::memcpy(&config, App().m_pCardLayout, sizeof(config));
    return config;
}

TEST_F(Lookups, CardLayoutIsTheStoredOneOrTheBuiltInOneWithoutAMessage)
{
    // Bytes of the block that the layout does not own stay as they are.
    std::memset(App().m_pCardLayout, 0x11, sizeof(MifareConfig));
    const MifareLayout stored = {12, 3, 302, {16, 40, 64, 0}};
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateMifareLayout, CARD_LAYOUT_MIFARE, &stored), 0);
    App().LoadCardLayout();
    MifareConfig block = CardBlock();
    EXPECT_EQ(std::memcmp(&block.layout, &stored, sizeof(stored)), 0);
    EXPECT_EQ(block.nOptionFlag, 0);
    EXPECT_EQ(block.nOptionIndex, 0);
    EXPECT_EQ(block.reserved0[0], 0x11);
    EXPECT_EQ(block.bSecondaryKey, 0x11111111);
    EXPECT_EQ(block.reserved68[59], 0x11);

    const MifareLayout builtIn = {4, 4, 382, {8, 44, 80, 126}};
    ostrel::sim::FailNext("SelectMifareLayout", -502);
    App().LoadCardLayout(); // an unexpected message box would fail the test
    block = CardBlock();
    EXPECT_EQ(std::memcmp(&block.layout, &builtIn, sizeof(builtIn)), 0);

    // Nothing stored yet: no card can use header block 0, the built-in one serves.
    ostrel::store::WithDb([](SQLite::Database& db) { return db.exec("DELETE FROM card_layout"); });
    std::memset(App().m_pCardLayout, 0, sizeof(MifareConfig));
    App().LoadCardLayout();
    block = CardBlock();
    EXPECT_EQ(std::memcmp(&block.layout, &builtIn, sizeof(builtIn)), 0);
}

// A window that counts the redraws asked of it, and on which thread.
class CountingWindow : public wxWindow {
public:
    using wxWindow::wxWindow;
    int redraws = 0;
    int offThread = 0;
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override
    {
        ++redraws;
        if (!wxThread::IsMain())
            ++offThread;
        wxWindow::Refresh(eraseBackground, rect);
    }
};

TEST_F(Lookups, AlarmSoundFlagRedrawsTheEventListForThoseWhoMaySeeMonitoring)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "monitoring");
    auto* list = new CountingWindow(frame, wxID_ANY);
    App().m_pRealtimeEventList = list;

    FillAdminPrivilegeList(App().m_pAdminPrivilegeList.get(), ADMIN_LEVEL_USER, "user", nullptr);
    App().SetAlarmSoundPlaying(1);
    EXPECT_EQ(App().m_bAlarmSoundPlaying, 1);
    EXPECT_EQ(list->redraws, 0); // a User level has no right on Monitoring

    FillAdminPrivilegeList(App().m_pAdminPrivilegeList.get(), ADMIN_LEVEL_MANAGER, "manager", nullptr);
    App().SetAlarmSoundPlaying(0);
    EXPECT_EQ(App().m_bAlarmSoundPlaying, 0);
    EXPECT_EQ(list->redraws, 1);

    // From the alarm-sound worker: the flag at once, the redraw on the UI thread.
    std::thread worker([] { TheApp().SetAlarmSoundPlaying(1); });
    worker.join();
    EXPECT_EQ(App().m_bAlarmSoundPlaying, 1);
    EXPECT_TRUE(PumpUntil([&] { return list->redraws == 2; }));
    EXPECT_EQ(list->offThread, 0);

    App().m_pRealtimeEventList = nullptr;
    App().m_bAlarmSoundPlaying = 0;
    FillAdminPrivilegeList(App().m_pAdminPrivilegeList.get(), -1, "", nullptr);
    frame->Destroy();
}

} // namespace

namespace ostrel::test {
wxApp* MakeTestApp()
{
    return new LookupApp;
}
} // namespace ostrel::test
