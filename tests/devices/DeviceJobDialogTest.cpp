// Factory default and firmware upgrade of several readers: the two dialogs
// over the main frame, the device library's runs on its own thread and the
// simulated readers that take a firmware or return to their factory settings.

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/menu.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "devices/DeviceJobDialogs.h"
#include "devices/SelectDeviceTreeDlg.h"
#include "shell/Commands.h"
#include "shell/FrameViews.h"
#include "shell/ProgressCtrlX.h"
#include "shell/ShortcutPanes.h"
#include "tests/devices/DeviceDialogTesting.h"

using namespace ostrel::test;
namespace fs = std::filesystem;

namespace {

// Three more Tarvo readers beside the seeded one: four of one model.
constexpr uint32_t kTarvo2 = 530;
constexpr uint32_t kTarvo3 = 531;
constexpr uint32_t kTarvo4 = 532;

// Fixture for the job dialogs. A test gets a dialog from Open, gives it a file from FirmwareFile
// where one is needed, starts it with Click and waits with RunEnded. The simulated readers are
// then asked what they really took.
class DeviceJobs : public DeviceDialogTest {
protected:
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        SeedDevice(kTarvo2, MODEL_TARVO, "Dock");
        SeedDevice(kTarvo3, MODEL_TARVO, "Stairs");
        SeedDevice(kTarvo4, MODEL_TARVO, "Roof");
        // The base class filled the device list before the three extra readers were seeded, so it
        // has to be built again; without this, Device would not find them.
        LoadDeviceList();
        RegisterDeviceJobDialogs();
    }
    // The order matters: late results are pumped through while the main frame still exists, and
    // only then does the base class destroy it. The condition that is never true makes the pump
    // run for its full 50 ms.
    void TearDown() override
    {
        // A run still going hands its results to no dialog.
        PumpUntil([] { return false; }, 50);
        // The registrations are not tied to this fixture's frame, so they are taken back here. The
        // casts give the menu commands and the pane's task one common type, which the braced list
        // needs.
        for (int id : {static_cast<int>(ID_OPTION_FACTORY_DEFAULT), static_cast<int>(ID_OPTION_FIRMWARE_UPGRADE),
                       static_cast<int>(TASK_FIRMWARE_UPGRADE)})
            ostrel::shell::RegisterCommandDialog(id, nullptr);
        ostrel::sim::Reset();
        DeviceDialogTest::TearDown();
    }

    // The file name matters more than the content: simulated readers take their new version from
    // the name, and the bytes are only filler. The stream is a temporary, so the file is closed
    // and complete before its path is returned.
    std::string FirmwareFile(const std::string& name, size_t bytes = 4096)
    {
        const fs::path path = folders.ProgramFolder() / name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, '\x5a');
        return path.string();
    }

    // Builds a dialog without a modal loop, so the test keeps control while a run is going. The
    // model is picked before the readers are added, because changing the model empties the list
    // and readers of another model are passed over.
    template <class Dialog>
    std::unique_ptr<Dialog> Open(uint32_t model, std::initializer_list<uint32_t> ids)
    {
        auto dialog = std::make_unique<Dialog>(frame->frame);
        dialog->OnInitDialog();
        // Radio buttons and model codes share their index. A model that is not in the table leaves
        // the dialog's initial choice in place.
        for (int i = 0; i < CDeviceJobDlg::kModelCount; ++i)
            if (CDeviceJobDlg::kModelCodes[i] == model)
                Pick(dialog->m_radioModel[i]);
        std::vector<const DeviceListItem*> chosen;
        for (uint32_t id : ids)
            chosen.push_back(Device(id));
        dialog->AddDevices(chosen);
        return dialog;
    }

    // Results come from the library's thread and reach the dialog through the event loop, so
    // waiting has to pump events. Returns false when the run is still going at the timeout.
    static bool RunEnded(const CDeviceJobDlg& dialog, int timeoutMs = 15000)
    {
        return PumpUntil([&] { return !dialog.IsRunning(); }, timeoutMs);
    }

    static std::string FirmwareOf(uint32_t id)
    {
        return ostrel::sim::ReaderOwnFirmware(id);
    }
};

TEST_F(DeviceJobs, FourReadersWithAFirstFailureJumpToAQuarterAndKeepTheFailedReader)
{
    auto dialog = Open<CFirmwareUpgradeDlg>(MODEL_TARVO, {kTarvo, kTarvo2, kTarvo3, kTarvo4});
    // Newest on top.
    EXPECT_EQ(dialog->ListedDevices(), (std::vector<uint32_t>{kTarvo4, kTarvo3, kTarvo2, kTarvo}));
    EXPECT_EQ(dialog->m_listDevice->GetString(0), "[532]Roof");
    EXPECT_FALSE(dialog->m_buttonStart->IsEnabled()) << "no firmware chosen yet";
    EXPECT_EQ(dialog->GetStatus(), "Select Firmware to Upgrade.");

    ASSERT_TRUE(dialog->SetFirmwareFile(FirmwareFile("Tarvo_V2.5.0.bin")));
    EXPECT_EQ(dialog->m_editFirmware->GetValue(), "Tarvo_V2.5.0.bin");
    EXPECT_EQ(dialog->GetStatus(), "Press 'Upgrade Firmware' Button to Upgrade.");
    ASSERT_TRUE(dialog->m_buttonStart->IsEnabled());

    // The first reader the library reaches (the top line) fails; each reader takes a while.
    ostrel::sim::FailNext(ostrel::sim::kFirmwareStep, -201);
    ostrel::sim::SetDelay(ostrel::sim::kFirmwareStep, 700);
    // The start button has the id wxID_OK, so this is the operator's press on Upgrade Firmware.
    Click(dialog.get(), wxID_OK);
    EXPECT_TRUE(dialog->IsRunning());
    EXPECT_EQ(dialog->GetStatus(), "Don't turn off power during upgrade");
    // The list type is spelled out because the controls are of different classes and have only
    // wxWindow in common.
    for (wxWindow* control : std::initializer_list<wxWindow*>{dialog->m_buttonStart, dialog->m_buttonClose,
                                                              dialog->m_buttonDelete, dialog->m_buttonSelectDevice,
                                                              dialog->m_buttonSelectFirmware, dialog->m_radioModel[0]})
        EXPECT_FALSE(control->IsEnabled()) << control->GetLabel();
    EXPECT_TRUE(dialog->IsTimerRunning(CDeviceJobDlg::TIMER_SEVERAL_DEVICES));
    // Before any result the bar waits two below the first reader's share.
    for (int i = 0; i < 40; ++i)
        dialog->OnTimer(CDeviceJobDlg::TIMER_SEVERAL_DEVICES);
    // Four readers give each a share of 25, and 25 - 2 = 23. The limit keeps the value exact even
    // if the dialog's real timer ticks along with these 40 calls.
    EXPECT_EQ(dialog->GetBarPos(), 23);

    ASSERT_TRUE(PumpUntil([&] { return dialog->m_nResults >= 1; }, 10000));
    // A result moves the bar to a full share whether the reader succeeded or failed: 1 of 4 is 25.
    EXPECT_EQ(dialog->GetBarPos(), 25);
    EXPECT_EQ(dialog->GetStatus(), "Device[532] Upgrade Fail : Cannot connect to the socket");
    EXPECT_EQ(dialog->ListedDevices().front(), kTarvo4) << "a failed reader stays listed";
    // The bar then creeps up to two below the second reader's share, no further.
    for (int i = 0; i < 60; ++i)
        dialog->OnTimer(CDeviceJobDlg::TIMER_SEVERAL_DEVICES);
    // Two shares less two: 2 * 25 - 2 = 48. On reaching this limit the timer is stopped as well,
    // so the bar rests until the next result.
    EXPECT_EQ(dialog->GetBarPos(), 48);
    EXPECT_FALSE(dialog->IsTimerRunning(CDeviceJobDlg::TIMER_SEVERAL_DEVICES));

    ASSERT_TRUE(RunEnded(*dialog));
    EXPECT_EQ(dialog->GetBarPos(), 100);
    // The run goes down the list from the top, 532, 531, 530, 510, so the last text belongs to the
    // reader that was added first.
    EXPECT_EQ(dialog->GetStatus(), "Device[510] Upgrade completed. Please wait until  Device is restarted.");
    // Readers that took the firmware leave the list, so pressing the button again repeats the job
    // for just those that failed.
    EXPECT_EQ(dialog->ListedDevices(), (std::vector<uint32_t>{kTarvo4}));
    EXPECT_TRUE(dialog->m_buttonStart->IsEnabled());
    EXPECT_TRUE(dialog->m_buttonClose->IsEnabled());

    // What the readers took, a later read gives back.
    for (uint32_t id : std::initializer_list<uint32_t>{kTarvo, kTarvo2, kTarvo3}) {
        EXPECT_EQ(FirmwareOf(id), "V2.5.0") << id;
        EXPECT_EQ(ostrel::sim::ReaderRestarts(id), 1) << id;
        float version = 0;
        // Asks through the library as well as the simulator, so the version is also checked as a
        // number: V2.5.0 reads as 2.5.
        EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceFirmwareVersion, id, &version), 0);
        EXPECT_FLOAT_EQ(version, 2.5f);
    }
    EXPECT_EQ(FirmwareOf(kTarvo4), "V2.1.0") << "the failed reader keeps its firmware";
    EXPECT_EQ(ostrel::sim::ReaderRestarts(kTarvo4), 0);

    // A second run counts its own reader and results: one reader, straight to 100.
    ostrel::sim::SetDelay(ostrel::sim::kFirmwareStep, 300);
    Click(dialog.get(), wxID_OK);
    // The count starts afresh with each run. If the four readers or their results were carried
    // over, the share of this single reader would be wrong.
    EXPECT_EQ(dialog->m_nDevices, 1);
    EXPECT_TRUE(dialog->IsTimerRunning(CDeviceJobDlg::TIMER_ONE_DEVICE));
    for (int i = 0; i < 120; ++i)
        dialog->OnTimer(CDeviceJobDlg::TIMER_ONE_DEVICE);
    EXPECT_EQ(dialog->GetBarPos(), 98) << "one reader: the bar creeps up to 98";
    EXPECT_FALSE(dialog->IsTimerRunning(CDeviceJobDlg::TIMER_ONE_DEVICE));
    ASSERT_TRUE(RunEnded(*dialog));
    EXPECT_EQ(dialog->GetBarPos(), 100);
    EXPECT_TRUE(dialog->ListedDevices().empty()) << "all taken: the list empties";
    EXPECT_EQ(FirmwareOf(kTarvo4), "V2.5.0");
    EXPECT_TRUE(dialog->m_buttonSelectDevice->IsEnabled());
}

TEST_F(DeviceJobs, AFirmwareFileIsARegularReadableFileTheReadersTake)
{
    auto dialog = Open<CFirmwareUpgradeDlg>(MODEL_TARVO, {kTarvo});
    const std::string good = FirmwareFile("Tarvo_V3.0.bin");
    const std::string empty = FirmwareFile("Tarvo_V3.1.bin", 0);
    const std::string large = FirmwareFile("Tarvo_V3.2.bin", 0);
    // One byte above the limit, to test the boundary itself. Resizing sets the length without
    // writing 16 MB of data from here.
    fs::resize_file(large, kFirmwareMaxBytes + 1);
    const std::string fifo = (folders.ProgramFolder() / "Tarvo_V3.3.bin").string();
    // Opening a named pipe for reading normally blocks until someone writes to it. The kind of
    // file must therefore be checked before it is opened, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string unreadable = FirmwareFile("Tarvo_V3.4.bin");
    ::chmod(unreadable.c_str(), 0);
    const bool root = ::geteuid() == 0;

    ASSERT_TRUE(dialog->SetFirmwareFile(good));
    // One case for each way a path can be unusable, with the part of the message that must name
    // the reason. The long path has 305 characters.
    const struct {
        std::string path;
        const char* why;
    } refused[] = {
        {(folders.ProgramFolder() / "missing_V1.0.bin").string(), "cannot be read"},
        {folders.ProgramFolder().string(), "only a regular file"},
        {fifo, "only a regular file"},
        {empty, "is empty"},
        {large, "larger than the readers take (16 MB)"},
        {"/" + std::string(300, 'a') + ".bin", "too long"},
        {unreadable, "cannot be read"},
    };
    for (const auto& c : refused) {
        if (c.path == unreadable && root)
            continue; // root reads any file
        // Messages of earlier cases are dropped, so that the count of one below speaks for this
        // case alone.
        ClearModals();
        ExpectMessageBox();
        EXPECT_FALSE(dialog->SetFirmwareFile(wxString::FromUTF8(c.path))) << c.path;
        ASSERT_EQ(MessageTexts().size(), 1u);
        EXPECT_NE(MessageTexts()[0].find(c.why), std::string::npos) << MessageTexts()[0];
        EXPECT_EQ(dialog->m_strFirmwarePath, good) << "the file chosen before stays";
        EXPECT_TRUE(dialog->m_buttonStart->IsEnabled());
    }

    // Cancelling the file dialog keeps the file chosen before.
    ExpectModal([](wxDialog*) { return static_cast<int>(wxID_CANCEL); });
    Click(dialog.get(), CFirmwareUpgradeDlg::IDC_BUTTON_SELECT_FIRMWARE);
    EXPECT_TRUE(dialog->m_bFileChosen);
    EXPECT_TRUE(dialog->m_buttonStart->IsEnabled());

    // A file that went away after it was chosen is not sent.
    fs::remove(good);
    ClearModals();
    ExpectMessageBox();
    // The start button is still enabled, since the file was good when it was chosen. The file is
    // looked at again on the press, and the library is not called.
    Click(dialog.get(), wxID_OK);
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_EQ(ostrel::sim::CallCount("UpdateFirmware"), 0);

    // The library checks what it receives as well, and refuses before any reader.
    DeviceListItem reader = *Device(kTarvo);
    CObLinkedList list;
    AddRecordCopy(list, reader);
    // Goes past the dialog's own checks straight to the library. The structure starts zeroed, so a
    // shorter path is terminated; the 256 characters used below fill the field and leave no room
    // for a terminator.
    const auto send = [&](const std::string& path) {
        FirmwareFileInfo file{};
        std::memcpy(file.szPath, path.data(), std::min(path.size(), sizeof file.szPath));
        return OSTREL_CALL(Fleet, UpdateFirmware, &list, &file, &FirmwareUpgradeProgressCallback);
    };
    EXPECT_EQ(send(folders.ProgramFolder().string()), -304);
    EXPECT_EQ(send(fifo), -304);
    EXPECT_EQ(send(empty), -307);
    EXPECT_EQ(send(large), -307);
    EXPECT_EQ(send(std::string(256, 'a')), -307) << "a path without its terminator";
    // No reader was reached by any of the five calls, so a refused file cannot leave some readers
    // upgraded and others not.
    EXPECT_EQ(ostrel::sim::CallCount(ostrel::sim::kFirmwareStep), 0);
}

TEST_F(DeviceJobs, ARunThatDoesNotStartOrAFileWithoutVersionIsReported)
{
    // The library refuses the run: "Upgrade Fail" at 100, controls back.
    auto dialog = Open<CFirmwareUpgradeDlg>(MODEL_TARVO, {kTarvo, kTarvo2});
    ASSERT_TRUE(dialog->SetFirmwareFile(FirmwareFile("Tarvo_V2.6.bin")));
    // The call itself fails, so no results will follow. The checks come right after the click
    // without pumping, which means the dialog must restore its controls at once.
    ostrel::sim::FailNext("UpdateFirmware", -404);
    Click(dialog.get(), wxID_OK);
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_EQ(dialog->GetStatus(), "Upgrade Fail");
    EXPECT_EQ(dialog->GetBarPos(), 100);
    EXPECT_FALSE(dialog->IsTimerRunning(CDeviceJobDlg::TIMER_SEVERAL_DEVICES));
    EXPECT_TRUE(dialog->m_buttonStart->IsEnabled());
    EXPECT_EQ(dialog->ListedDevices().size(), 2u);

    // A file whose name names no firmware: every reader refuses it.
    ASSERT_TRUE(dialog->SetFirmwareFile(FirmwareFile("latest.bin")));
    Click(dialog.get(), wxID_OK);
    ASSERT_TRUE(RunEnded(*dialog));
    // The dialog accepts this name, and the refusal comes from the readers. Reader 510 was added
    // first, stands at the bottom and so reports last.
    EXPECT_EQ(dialog->GetStatus(), "Device[510] Upgrade Fail : Invalid packet");
    EXPECT_EQ(dialog->ListedDevices().size(), 2u);
    EXPECT_EQ(FirmwareOf(kTarvo), "V2.1.0");

    // No device: nothing starts.
    auto none = Open<CFirmwareUpgradeDlg>(MODEL_TARVO, {});
    ASSERT_TRUE(none->SetFirmwareFile(FirmwareFile("Tarvo_V2.7.bin")));
    // The two runs above already count as calls, so the number is noted here and compared for no
    // change.
    const int calls = ostrel::sim::CallCount("UpdateFirmware");
    Click(none.get(), wxID_OK);
    EXPECT_EQ(none->GetStatus(), "No selected device");
    EXPECT_EQ(ostrel::sim::CallCount("UpdateFirmware"), calls);
}

TEST_F(DeviceJobs, FactoryDefaultReturnsEachReachedReaderToItsModelsSettings)
{
    // Both readers had their network section changed.
    const auto changeNetwork = [](uint32_t id) {
        std::vector<uint8_t> network(156);
        // Success is any value from 0 up, because a read also tells whether the section is still
        // at its defaults; isDefault below looks for exactly 1.
        ASSERT_GE(ostrel::sim::ReadSection(id, ostrel::sim::kSectionNetworkInfo, network.data(), network.size()), 0);
        network[4] = 1; // DHCP on
        ASSERT_EQ(ostrel::sim::WriteSection(id, ostrel::sim::kSectionNetworkInfo, network.data(), network.size()), 0);
    };
    changeNetwork(kTarvo);
    changeNetwork(kTarvo2);
    const auto isDefault = [](uint32_t id) {
        std::vector<uint8_t> network(156);
        return ostrel::sim::ReadSection(id, ostrel::sim::kSectionNetworkInfo, network.data(), network.size()) == 1;
    };

    auto dialog = Open<CFactoryDefaultDlg>(MODEL_TARVO, {});
    EXPECT_EQ(dialog->GetStatus(), "Select Device");
    // No file has to be chosen here, so the button is enabled from the start, and an empty list is
    // only reported on the press.
    EXPECT_TRUE(dialog->m_buttonStart->IsEnabled());
    Click(dialog.get(), wxID_OK);
    EXPECT_EQ(dialog->GetStatus(), "Select device in Tree, first.");
    EXPECT_EQ(ostrel::sim::CallCount("ExecuteFactoryDefaultToMultipleDevice"), 0);

    dialog->AddDevices({Device(kTarvo), Device(kTarvo2), Device(kTarvo), Device(kWenlo)});
    EXPECT_EQ(dialog->ListedDevices(), (std::vector<uint32_t>{kTarvo2, kTarvo}))
        << "a reader listed already, or of another model, is passed over";
    // Bound to this reader because kTarvo2 stands above it and is reached first; an unbound
    // failure would hit the wrong one.
    ostrel::sim::FailNext(ostrel::sim::kFactoryDefaultStep, -313, 1, kTarvo);
    Click(dialog.get(), wxID_OK);
    EXPECT_EQ(dialog->GetStatus(), "Don't turn off power during initialization");
    ASSERT_TRUE(RunEnded(*dialog));
    EXPECT_EQ(dialog->GetStatus(), "Device[510] Init Fail");
    EXPECT_EQ(dialog->GetBarPos(), 100);
    EXPECT_EQ(dialog->ListedDevices(), (std::vector<uint32_t>{kTarvo}));
    EXPECT_TRUE(isDefault(kTarvo2));
    EXPECT_FALSE(isDefault(kTarvo)) << "the reader that refused keeps its settings";
    EXPECT_EQ(ostrel::sim::ReaderRestarts(kTarvo2), 1);

    // One reader: the plain texts.
    Click(dialog.get(), wxID_OK);
    ASSERT_TRUE(RunEnded(*dialog));
    // With a single reader in the run the text leaves out the device number that the run over two
    // readers showed.
    EXPECT_EQ(dialog->GetStatus(), "Device Init Success");
    EXPECT_TRUE(isDefault(kTarvo));
    EXPECT_TRUE(dialog->ListedDevices().empty());

    // Factory default runs through timer 2000 up to 98 with several readers.
    dialog->AddDevices({Device(kTarvo), Device(kTarvo2), Device(kTarvo3)});
    ostrel::sim::SetDelay(ostrel::sim::kFactoryDefaultStep, 500);
    Click(dialog.get(), wxID_OK);
    for (int i = 0; i < 120; ++i)
        dialog->OnTimer(CDeviceJobDlg::TIMER_SEVERAL_DEVICES);
    // Unlike the firmware upgrade, the bar is not held below the share of the next reader. With
    // three readers that rule would have stopped it at about 31.
    EXPECT_EQ(dialog->GetBarPos(), 98);
    ASSERT_TRUE(RunEnded(*dialog));
    EXPECT_EQ(dialog->GetStatus(), "Device[510] Init Success") << "the bottom line comes last";
}

TEST_F(DeviceJobs, AnotherModelEmptiesTheListAndThePickerOffersThatModelOnly)
{
    auto dialog = Open<CFactoryDefaultDlg>(MODEL_TARVO, {kTarvo, kTarvo2});
    Pick(dialog->m_radioModel[3]); // Wenlo
    EXPECT_EQ(dialog->m_nModel, MODEL_WENLO);
    EXPECT_TRUE(dialog->ListedDevices().empty());

    // Plays the operator in the picker. The callback has to return a number, so it cannot use
    // ASSERT, and a dialog of the wrong class is handled by an explicit return.
    ExpectModal([](wxDialog* shown) -> int {
        auto* picker = dynamic_cast<CSelectDeviceTreeDlg*>(shown);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return wxID_CANCEL;
        EXPECT_EQ(picker->m_nFilterKind, DEVICE_FILTER_WENLO);
        picker->OnInitDialog();
        wxTreeItemIdValue cookie;
        const wxTreeItemId root = picker->m_treeDevice->GetRootItem();
        // Ticks each row directly below the root, so whatever the picker offers at that level is
        // handed to the dialog.
        for (auto item = picker->m_treeDevice->GetFirstChild(root, cookie); item.IsOk();
             item = picker->m_treeDevice->GetNextChild(root, cookie))
            picker->ClickTreeItem(item, true);
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        picker->OnOK(press);
        // OnOK has set the return code, and handing it back lets the calling dialog see the picker
        // as confirmed.
        return picker->GetReturnCode();
    });
    Click(dialog.get(), CDeviceJobDlg::IDC_BUTTON_SELECT_DEVICE);
    EXPECT_EQ(dialog->ListedDevices(), (std::vector<uint32_t>{kWenlo}));

    dialog->m_listDevice->SetSelection(0);
    Click(dialog.get(), CDeviceJobDlg::IDC_BUTTON_DELETE);
    EXPECT_TRUE(dialog->ListedDevices().empty());

    // The filter numbers follow neither the order of the models nor an unbroken sequence, so each
    // pair is pinned down separately.
    const struct {
        uint32_t model;
        int kind;
    } kinds[] = {{MODEL_KAVIO, 4},  {MODEL_ORVEX, 3}, {MODEL_SELKA, 5},  {MODEL_WENLO, 6},  {MODEL_TARVO, 8},
                 {MODEL_ULVAN, 9},  {MODEL_LUNET, 10}, {MODEL_YARROW, 13}, {MODEL_VIMRA, 15}, {MODEL_RUNDO, 16}};
    for (const auto& k : kinds)
        EXPECT_EQ(CDeviceJobDlg::FilterKindOfModel(k.model), k.kind) << k.model;
}

TEST_F(DeviceJobs, TheMenuAndTheDevicePaneOpenTheDialogs)
{
    CMainFrame* main = frame->frame;
    wxMenuBar* bar = main->GetMenuBar();
    const struct {
        int command;
        bool firmware;
    } commands[] = {{ID_OPTION_FACTORY_DEFAULT, false}, {ID_OPTION_FIRMWARE_UPGRADE, true}};
    for (const auto& c : commands) {
        // No pending reason is left for a command once SetUp has registered its dialog.
        EXPECT_EQ(ostrel::shell::PendingReason(c.command), nullptr);
        wxMenuItem* item = bar->FindItem(c.command);
        ASSERT_NE(item, nullptr);
        // Runs the menu's update handlers by hand, so the enabled state checked next is current
        // without the menu being opened.
        item->GetMenu()->UpdateUI(main->GetEventHandler());
        EXPECT_TRUE(item->IsEnabled()) << c.command;
        ExpectModal([&](wxDialog* shown) -> int {
            EXPECT_EQ(dynamic_cast<CFirmwareUpgradeDlg*>(shown) != nullptr, c.firmware);
            EXPECT_EQ(dynamic_cast<CFactoryDefaultDlg*>(shown) != nullptr, !c.firmware);
            return wxID_CANCEL;
        });
        wxCommandEvent click(wxEVT_MENU, c.command);
        EXPECT_TRUE(main->GetEventHandler()->ProcessEvent(click));
    }
    ExpectModal([](wxDialog* shown) -> int {
        EXPECT_NE(dynamic_cast<CFirmwareUpgradeDlg*>(shown), nullptr);
        return wxID_CANCEL;
    });
    // The device pane is a second way to the upgrade dialog, with a task id of its own that needs
    // its own registration.
    EXPECT_EQ(main->m_pPaneDevice->OnTaskPanelNotify(1, TASK_FIRMWARE_UPGRADE), 1);
}

// Pictures of both dialogs in the middle of a run over four readers.
TEST_F(DeviceJobs, Screenshots)
{
    if (ScreenshotFolder().empty())
        GTEST_SKIP() << "OSTREL_SCREENSHOT_DIR is not set";
    // The long delay keeps the run going while the picture is taken. The injected failures make
    // the first reader fail, so the running picture includes a failed result.
    ostrel::sim::SetDelay(ostrel::sim::kFirmwareStep, 3000);
    ostrel::sim::SetDelay(ostrel::sim::kFactoryDefaultStep, 3000);
    ostrel::sim::FailNext(ostrel::sim::kFirmwareStep, -201);
    ostrel::sim::FailNext(ostrel::sim::kFactoryDefaultStep, -201);

    auto firmware = Open<CFirmwareUpgradeDlg>(MODEL_TARVO, {kTarvo, kTarvo2, kTarvo3, kTarvo4});
    ASSERT_TRUE(firmware->SetFirmwareFile(FirmwareFile("Tarvo_V2.5.0.bin")));
    firmware->Show();
    Click(firmware.get(), wxID_OK);
    ASSERT_TRUE(PumpUntil([&] { return firmware->m_nResults >= 1; }, 10000));
    SaveScreenshot(firmware.get(), "firmware_upgrade_running.png");
    ASSERT_TRUE(RunEnded(*firmware, 20000));
    SaveScreenshot(firmware.get(), "firmware_upgrade_done.png");
    firmware->Hide();

    auto reset = Open<CFactoryDefaultDlg>(MODEL_TARVO, {kTarvo, kTarvo2, kTarvo3, kTarvo4});
    reset->Show();
    Click(reset.get(), wxID_OK);
    ASSERT_TRUE(PumpUntil([&] { return reset->m_nResults >= 1; }, 10000));
    SaveScreenshot(reset.get(), "factory_default_running.png");
    ASSERT_TRUE(RunEnded(*reset, 20000));
    reset->Hide();
}

} // namespace

namespace {

// A version is a V in either case followed by at least two numbers, and the last one in the name
// wins. In old_V1.2_new_V3.4.5.exe that is V3.4.5, whose number keeps the first two parts, 3.4.
// V2.bin has no second number and names nothing.
TEST(FirmwareFileName, TheLastVersionInTheNameIsTheFirmwareTheReaderReports)
{
    const struct {
        const char* name;
        const char* text; // null: no firmware named
        double version;
    } cases[] = {
        {"Kavio_V2.5.0.bin", "V2.5.0", 2.5},
        {"fw-v10.12.bin", "V10.12", 10.12},
        {"old_V1.2_new_V3.4.5.exe", "V3.4.5", 3.4},
        {"Tarvo V2.05.", "V2.05", 2.05},
        {"latest.bin", nullptr, 0},
        {"V2.bin", nullptr, 0},
        {"V.1.bin", nullptr, 0},
        {"", nullptr, 0},
        {"trailing_V", nullptr, 0},
    };
    for (const auto& c : cases) {
        // Both outputs start with values that no case expects, so a function that reports success
        // without filling them is caught.
        std::string text = "unchanged";
        double version = -1;
        const bool found = ostrel::sim::FirmwareOfFileName(c.name, text, version);
        EXPECT_EQ(found, c.text != nullptr) << c.name;
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.name;
            EXPECT_DOUBLE_EQ(version, c.version) << c.name;
        }
    }
}

} // namespace
