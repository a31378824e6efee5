// The device list: what it lists and connects, the live status the library
// reports from its own thread, deletion and the shut-down.

#include <cstdlib>
#include <ctime>
#include <thread>

#include <wx/menu.h>

#include "app/core/TimeConv.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/ReportGrid.h"
#include "tests/devices/DeviceTesting.h"

using namespace ostrel::test;

namespace {

// Each test registers devices in the store, starts the frame so that the list loads them, and then
// drives the view's own methods and handlers. The results are read from three sides: the grid's
// rows, the view's records, and the simulated library's connections and call counts.
class DeviceList : public DeviceWindows {
protected:
    // Selects the rows of those devices, and only them.
    void SelectRows(std::initializer_list<uint32_t> ids) const
    {
        ostrel::ui::CReportGrid* grid = View()->m_wndReport;
        // SelectRow adds to what is selected, so without clearing first a row left from an earlier
        // step would be deleted or opened along with the wanted ones.
        grid->ClearSelection();
        for (long row = 0; row < grid->GetRowCount(); ++row) {
            size_t record;
            // A grid row and a record are two different indexes. GetRowRecord translates the row
            // into an index into m_rows, and a row without a record is passed over before m_rows
            // is touched.
            if (grid->GetRowRecord(row, record) &&
                std::find(ids.begin(), ids.end(), View()->m_rows[record]->nDeviceID) != ids.end())
                grid->SelectRow(row);
        }
    }
};

TEST_F(DeviceList, ListsWhatThisConsoleReachesAndLeavesOutTheRest)
{
    // The columns are ID, model, host ID (0 for none), connection type and two flags. Both flags
    // true means attached to this PC, true and false attached to another one, and leaving them out
    // means reached through the server.
    Register({
        {700, MODEL_KAVIO, 0, CONN_ETHERNET, true, true},   // attached here
        {701, MODEL_TARVO, 0, CONN_ETHERNET, true, false},  // attached to another PC
        {702, MODEL_ORVEX, 0, CONN_ETHERNET},               // through the server
        {703, MODEL_WENLO, 702, CONN_RS485},                // a slave of 702
        {704, MODEL_YARROW, 701, CONN_RS485},               // a slave of a device not listed
        {705, MODEL_RF_READER, 799, CONN_RS485},            // an RF reader whose host is gone
        {706, MODEL_ZELK_IO, 700, CONN_RS485},              // a module of 700
    });
    StartFrame();
    // Loaded at the frame's start, before anyone selected the device root.
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{700, 702, 703, 706}));
    // bDirect separates a device this console connects to itself from one the server reaches; the
    // connection checks below show what follows from it.
    EXPECT_EQ(View()->FindListedDevice(700)->bDirect, 1);
    EXPECT_EQ(View()->FindListedDevice(702)->bDirect, 0);
    EXPECT_TRUE(sim::IsConnectionOpen(700));
    EXPECT_FALSE(sim::IsConnectionOpen(701)) << "another PC's device is not connected from here";
    EXPECT_EQ(View()->GetDeviceType(703), MODEL_WENLO);
    // 701 is registered but not listed, and the view answers for listed devices only, so its type
    // is -1.
    EXPECT_EQ(View()->GetDeviceType(701), -1);

    // The host does not pass its place on here: 706 hangs on 700, which is attached to this PC,
    // yet the module is shown under the server item while 700 is not.
    View()->FillReport(TREE_SERVER);
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{702, 703, 706})) << "the server item: what the server reaches";
    View()->FillReport(TREE_DEVICE_ROOT);
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{700, 702, 703, 706}));
    // The row numbers below hold for the full list just filled in: row 0 is 700 and row 3 is 706.
    // After the server item's filling, row 0 would be 702.
    EXPECT_EQ(View()->m_wndReport->GetRowText(0, CDeviceListView::kColType), "Kavio");
    EXPECT_EQ(View()->m_wndReport->GetRowText(0, CDeviceListView::kColConnectType), "Ethernet");
    EXPECT_EQ(View()->m_wndReport->GetRowText(3, CDeviceListView::kColConnectType), "RS485");
}

TEST_F(DeviceList, SelectingTheServerItemShowsItsDevicesAndTheRootShowsAll)
{
    Register({{700, MODEL_KAVIO, 0, CONN_ETHERNET, true, true}, {702, MODEL_ORVEX}});
    StartFrame();
    (*frame)->GetShortcutBar()->ClickItem(kItemDevice);
    CPSMainTreeCtrl* tree = (*frame)->m_pDeviceTree;
    const wxTreeItemId root = tree->GetRootItem();
    wxTreeItemIdValue cookie;
    wxTreeItemId server;
    // The server item is recognised by the type in its record and not by its place or text, so the
    // test holds if other items come before it.
    for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk(); child = tree->GetNextChild(root, cookie))
        if (const TreeItemData* record = tree->GetItemRecord(child); record && record->nType == TREE_SERVER)
            server = child;
    ASSERT_TRUE(server.IsOk());
    // Selecting in the tree does two things that are checked here: it switches the frame to the
    // device list page and refills the grid for that item.
    tree->SelectTreeItem(server);
    EXPECT_EQ((*frame)->m_nPageIndex, ostrel::shell::kPageDeviceList);
    EXPECT_EQ(Rows(), std::vector<uint32_t>{702});
    // Going back to the root also prepares the double click below: with both devices shown, row 1
    // is 702, while under the server item there is no row 1.
    tree->SelectTreeItem(root);
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{700, 702}));
    // A double click on a row selects the device in the tree.
    View()->OnReportRowDblClick(1);
    EXPECT_EQ(tree->GetItemText(tree->GetSelection()), "702");
}

TEST_F(DeviceList, SerialLocalReadersAreConnectedAPauseApart)
{
    Register({
        {710, MODEL_ORVEX, 0, CONN_RS232, true, true},
        {711, MODEL_WENLO, 0, CONN_RS485, true, true},
        {712, MODEL_WENLO, 0, CONN_ETHERNET, true, true},
        {713, MODEL_YARROW, 0, CONN_RS232, true, true},
        {714, MODEL_TARVO, 0, CONN_RS232, true, true},
    });
    StartFrame();
    // StartFrame connected these devices already. They are closed again so that the pass under
    // test has five devices to connect.
    for (uint32_t id : {710u, 711u, 712u, 713u, 714u}) {
        DeviceListItem* device = View()->FindListedDevice(id);
        ASSERT_TRUE(device && sim::IsConnectionOpen(id)) << id;
        OSTREL_CALL(Deploy, CloseFromDeviceSocket, device);
    }
    ASSERT_EQ(sim::SetConnected(712, false), 0); // it does not answer either way
    std::vector<int> pauses;
    // The recorder replaces the real wait, so the pauses are counted and the test does not sleep
    // through them.
    View()->m_pause = [&](int ms) { pauses.push_back(ms); };
    // Resetting just before the pass keeps the connections made by StartFrame out of the count of
    // five below.
    sim::Reset();
    View()->ReconnectDevices();
    // 710 follows the first pass's last serial device (714), 711 follows 710;
    // 713 follows the Ethernet device, 714 follows 713.
    EXPECT_EQ(pauses, (std::vector<int>{300, 300, 300}));
    // 712 is tried as well, though it does not answer. A failed device still counts as the one
    // before 713, which is why 713 gets no pause.
    EXPECT_EQ(sim::CallCount("ConnectJobToDeviceSocket"), 5);
    // The type is kept after the pass ends, so the first device of the next pass is measured
    // against the last one of this pass.
    EXPECT_EQ(View()->m_nLastConnType, CONN_RS232);
}

TEST_F(DeviceList, StatusFromTheLibraryThreadSetsTheClockOnTheUiThreadWithoutAsking)
{
    Register({{720, MODEL_WENLO, 0, CONN_ETHERNET, true, true}});
    // The reader starts two hours (7200 seconds) behind, far outside the tolerance of 5 seconds
    // used below, so a clock nobody set cannot pass.
    ASSERT_EQ(sim::SetReaderClockOffset(720, -7200), 0);
    // This must be on before the frame starts, because the report that triggers the clock setting
    // follows from the frame's first connection.
    TheApp().m_nSyncTime = 1;
    StartFrame();
    // The first report (100) comes from the library's thread.
    ASSERT_TRUE(PumpUntil([] { return GetDeviceStatusFigures().handled >= 1; }));
    DeviceListItem device{};
    device.nDeviceID = 720;
    int clock = 0;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectTimeFromDevice, &device, &clock), 0);
    // The reader's clock counts local time, so the PC's UTC time is converted before comparing.
    // The 5 seconds allow for the time the test itself takes.
    EXPECT_NEAR(clock, UtcToLocalTime(static_cast<int32_t>(std::time(nullptr))), 5);
    EXPECT_EQ(GetListedDeviceStatus(720), 100);
    EXPECT_EQ(TreeImage(720), 28);

    // Off the network: the disconnected picture.
    ASSERT_EQ(sim::SetConnected(720, false), 0);
    ASSERT_TRUE(PumpUntil([] { return GetListedDeviceStatus(720) == -201; }));
    EXPECT_EQ(TreeImage(720), 29);
    ASSERT_EQ(sim::SetConnected(720, true), 0);
    // The reader is connected again before it is locked, so that the next awaited status is -313
    // for the lock and not another -201.
    ASSERT_EQ(sim::SetLocked(720, true), 0);
    ASSERT_TRUE(PumpUntil([] { return GetListedDeviceStatus(720) == -313; }));
    EXPECT_EQ(TreeImage(720), 30);

    const DeviceStatusFigures figures = GetDeviceStatusFigures();
    // Three reports are certain: 100, -201 and -313. A further one may come between reconnecting
    // and locking, hence at least three.
    EXPECT_GE(figures.received, 3u);
    EXPECT_EQ(figures.receivedOnUiThread, 0u) << "the library called from its own thread";
    // Together with the check above this proves the hand-over between threads: no report arrived
    // on the UI thread, and none was handled anywhere else.
    EXPECT_EQ(figures.handledOffUiThread, 0u);
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(DeviceList, ReportsChangeNothingWhileTheSearchWizardIsOpen)
{
    Register({{720, MODEL_WENLO, 0, CONN_ETHERNET, true, true}});
    StartFrame();
    // The list must hold 100 before the flag is set, as that is the value the closing checks
    // expect to find unchanged.
    ASSERT_TRUE(PumpUntil([] { return GetListedDeviceStatus(720) == 100; }));
    SetSearchWizardOpen(true);
    const size_t handled = GetDeviceStatusFigures().handled;
    ASSERT_EQ(sim::SetConnected(720, false), 0);
    // Waiting until a further report is handled matters: without it, an unchanged status could
    // just mean that the report had not come yet.
    ASSERT_TRUE(PumpUntil([&] { return GetDeviceStatusFigures().handled > handled; }));
    EXPECT_EQ(GetListedDeviceStatus(720), 100);
    EXPECT_EQ(TreeImage(720), 28);
    // No wizard is closed here that would clear the flag, so the test puts it back by hand.
    SetSearchWizardOpen(false);
}

TEST_F(DeviceList, ADeviceWithAnotherTemplateFormatIsDisabledWhenTheOperatorDeclines)
{
    Register({{730, MODEL_KAVIO, 0, CONN_ETHERNET, true, true}});
    TheApp().m_nTemplateFormat = 1; // ISO; the reader keeps the system's own
    // The answer is queued before the frame starts, since the first report of the reader already
    // raises the question.
    ExpectMessageBox(wxID_CANCEL);
    StartFrame();
    // The reader is connected and would otherwise stand at 100; declining replaces that with the
    // disabled status and its own picture.
    ASSERT_TRUE(PumpUntil([] { return GetListedDeviceStatus(730) == DEVICE_STATUS_DISABLED; }));
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_NE(MessageTexts()[0].find("different template type setting"), std::string::npos);
    EXPECT_NE(MessageTexts()[0].find("device[ID:730]?"), std::string::npos);
    EXPECT_EQ(TreeImage(730), 13);
}

TEST_F(DeviceList, ReportsThatComeDuringAQuestionFollowTheReportThatAsked)
{
    Register({{730, MODEL_KAVIO, 0, CONN_ETHERNET, true, true}});
    TheApp().m_nTemplateFormat = 1;
    // This function runs in place of the operator while the question is open, that is, in the
    // middle of handling the first report.
    ExpectModal([](wxDialog*) {
        // The reader goes away while the operator reads the question.
        DeviceListItem device{};
        device.nDeviceID = 730;
        device.nModel = MODEL_KAVIO;
        // The join is part of the test. This code holds the UI thread, so a callback that waited
        // for the UI thread to handle its report would never return.
        std::thread([&] { DeviceConnectCallback(&device, -201); }).join();
        PumpUntil([] { return GetDeviceStatusFigures().received >= 2; });
        // Pumping gives the second report every chance to be handled inside the question. Handled
        // here, it would be overwritten when the first report finishes.
        PumpPending();
        EXPECT_NE(GetListedDeviceStatus(730), -201) << "not before the report that asked is done";
        return static_cast<int>(wxID_CANCEL);
    });
    StartFrame();
    ASSERT_TRUE(PumpUntil([] { return GetDeviceStatusFigures().handled >= 2; }));
    EXPECT_EQ(GetListedDeviceStatus(730), -201) << "the later report wins";
    // The pictures depend on the model: a Kavio at -201 shows 11, where the Wenlo of an earlier
    // test shows 29.
    EXPECT_EQ(TreeImage(730), 11);
}

TEST_F(DeviceList, ADeviceNotListedIsCheckedOnATemporaryRecordAndOnlyItsIconChanges)
{
    Register({{740, MODEL_WENLO, 0, CONN_ETHERNET, true, true}});
    TheApp().m_nSyncTime = 1;
    StartFrame();
    ASSERT_TRUE(PumpUntil([] { return GetDeviceStatusFigures().handled >= 1; }));
    // A device reported that the list does not hold (registered meanwhile elsewhere).
    ASSERT_EQ(sim::AddReader(741, MODEL_WENLO, "", "", false), 0);
    // The reader exists on the simulated network but was never put into the list, so its clock can
    // only change if the report is followed up without a listed record.
    ASSERT_EQ(sim::SetReaderClockOffset(741, -7200), 0);
    DeviceListItem unlisted{};
    unlisted.nDeviceID = 741;
    unlisted.nModel = MODEL_WENLO;
    std::thread([&] { DeviceConnectCallback(&unlisted, 100); }).join();
    // The first handled report was that of 720; the second is the one sent here for 741.
    ASSERT_TRUE(PumpUntil([] { return GetDeviceStatusFigures().handled >= 2; }));
    EXPECT_EQ(View()->FindListedDevice(741), nullptr);
    EXPECT_LT(std::abs(sim::ReaderClockOffset(741)), 5) << "its clock was set all the same";
}

TEST_F(DeviceList, RowMenuIsOfferedToTheLevelsThatMayDelete)
{
    Register({{702, MODEL_ORVEX}});
    struct Case {
        int level;
        int deviceRight;
        bool offered;
    };
    // For the fixed levels the right is 0 and the level alone decides. A custom level is decided
    // by its device right: 4 offers the deletion, 2 does not.
    const Case cases[] = {
        {ADMIN_LEVEL_ADMINISTRATOR, 0, true}, {ADMIN_LEVEL_OPERATOR, 0, true},  {ADMIN_LEVEL_MANAGER, 0, false},
        {ADMIN_LEVEL_USER, 0, false},         {ADMIN_LEVEL_CUSTOM_FIRST, 4, true}, {ADMIN_LEVEL_CUSTOM_FIRST, 2, false},
    };
    StartFrame();
    View()->FillReport(TREE_DEVICE_ROOT);
    for (const Case& c : cases) {
        // The number marks the failing case. Both custom cases have the same level, so the right
        // is added as the last digit: one ends in 4, the other in 2.
        SCOPED_TRACE(c.level * 10 + c.deviceRight);
        // The login changes after the frame was built, so the menu has to look at the rights when
        // it is opened and not once at the start.
        LogInAs(c.level, "admin", {FeatureRight(FEATURE_DEVICE, c.deviceRight)});
        bool offered = false;
        // This takes the place of the popup menu, which would wait for a click. Returning
        // wxID_NONE chooses nothing, so no deletion starts.
        View()->m_chooseFromMenu = [&](wxMenu& menu, const wxPoint&) {
            offered = menu.FindItem(CDeviceListView::ID_DELETE_DEVICES) != nullptr;
            return wxID_NONE;
        };
        View()->OnReportRowRClick(0, wxPoint(5, 5));
        EXPECT_EQ(offered, c.offered);
        // If no menu is opened the function above does not run and the variable keeps its value,
        // so it is cleared before the click beside the rows.
        offered = false;
        View()->OnReportRowRClick(5, wxPoint(5, 5)); // no row there
        EXPECT_FALSE(offered);
    }
}

TEST_F(DeviceList, AHostGoesOnlyTogetherWithItsSlaves)
{
    Register({
        {750, MODEL_ORVEX},
        {751, MODEL_WENLO, 750, CONN_RS485},
        {752, MODEL_ZELK_IO, 750, CONN_RS485},
        {760, MODEL_TARVO},
    });
    StartFrame();
    (*frame)->GetShortcutBar()->ClickItem(kItemDevice);
    View()->FillReport(TREE_DEVICE_ROOT);

    // Nothing selected, then the host alone.
    ExpectMessageBox(wxID_OK);
    View()->OnDeleteDevices();
    SelectRows({750});
    ExpectMessageBox(wxID_YES);
    ExpectMessageBox(wxID_OK);
    View()->OnDeleteDevices();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"No selected data", "Do you want to delete selected Device(s)?",
                                                        "Cannot delete selected Device[ID:750]. Delete Slave device(s), first"}));
    EXPECT_EQ(RegisteredIDs(), (std::vector<uint32_t>{750, 751, 752, 760}));

    // A failure leaves the device listed.
    ClearModals();
    SelectRows({760});
    ExpectMessageBox(wxID_YES);
    ExpectMessageBox(wxID_OK);
    // The library call for 760 is made to fail with -502 once, so the refusal comes from the
    // server and not from the check for slaves.
    sim::FailNext("DeleteDeviceInfo", -502);
    View()->OnDeleteDevices();
    EXPECT_EQ(MessageTexts().back(), "Fail to save data to server");
    // The list is not in order of ID: the hosts 750 and 760 come before the slaves 751 and 752,
    // whereas RegisteredIDs gives plain ascending order.
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{750, 760, 751, 752}));

    // The host with all its slaves.
    ClearModals();
    // The same host was refused when selected alone. With both slaves in the selection, only the
    // question has to be answered.
    SelectRows({750, 751, 752});
    ExpectMessageBox(wxID_YES);
    View()->OnDeleteDevices();
    EXPECT_EQ(RegisteredIDs(), std::vector<uint32_t>{760});
    EXPECT_EQ(Rows(), std::vector<uint32_t>{760});
}

TEST_F(DeviceList, DeleteAsksTheServerFirstAndThenDetachesAnRFReaderFromItsHost)
{
    Register({{780, MODEL_KAVIO, 0, CONN_ETHERNET, true, true},
              {781, MODEL_RF_READER, 780, CONN_RS485},
              {790, MODEL_TARVO, 0, CONN_ETHERNET, true, true}});
    // The host's own settings must name 781 as its RF reader; otherwise the later check for "0"
    // would pass with nothing detached.
    DeviceListItem host{};
    host.nDeviceID = 780;
    ASSERT_EQ(OSTREL_CALL(Fleet, SetRFReaderID, &host, 781u), 0);
    StartFrame();
    (*frame)->GetShortcutBar()->ClickItem(kItemDevice);
    View()->FillReport(TREE_DEVICE_ROOT);
    // An open connection is the starting point for both halves: it has to survive the refusal and
    // be closed by the successful deletion.
    ASSERT_TRUE(sim::IsConnectionOpen(790));

    // The server refuses: the reader stays registered, listed and connected.
    SelectRows({790});
    ExpectMessageBox(wxID_YES);
    ExpectMessageBox(wxID_OK);
    sim::FailNext("DeleteDeviceInfo", -502);
    View()->OnDeleteDevices();
    EXPECT_EQ(MessageTexts().back(), "Fail to save data to server");
    EXPECT_EQ(RegisteredIDs(), (std::vector<uint32_t>{780, 781, 790}));
    EXPECT_NE(View()->FindListedDevice(790), nullptr);
    // The connection being open after a refusal shows the order: the server is asked first, and
    // the reader is disconnected only once it has agreed.
    EXPECT_TRUE(sim::IsConnectionOpen(790));

    // Both go: the RF reader from its host as well, the reader's connection closed.
    ClearModals();
    SelectRows({781, 790});
    ExpectMessageBox(wxID_YES);
    View()->OnDeleteDevices();
    // A single message means that only the question was shown, and no error for either device.
    EXPECT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(RegisteredIDs(), std::vector<uint32_t>{780});
    EXPECT_EQ(Rows(), std::vector<uint32_t>{780});
    EXPECT_EQ(RFReaderOf(780), "0");
    EXPECT_FALSE(sim::IsConnectionOpen(790));
    // Removing the RF reader touches the host's settings but must leave the host itself registered
    // and connected.
    EXPECT_TRUE(sim::IsConnectionOpen(780));
}

TEST_F(DeviceList, VirtualUsbDevicesAreUnregisteredWhenTheConsoleCloses)
{
    Register({{770, MODEL_KAVIO, 0, CONN_VIRTUAL_USB}, {771, MODEL_TARVO}});
    StartFrame();
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{770, 771}));
    // Destroying the frame is the shut-down under test. The checks after it go to the global
    // pointers and the store, since the view is gone.
    frame.reset();
    EXPECT_EQ(GetDeviceListView(), nullptr);
    EXPECT_EQ(TheApp().m_pDeviceList, nullptr);
    // 771 proves that the clean-up goes by connection type: an ordinary device stays registered
    // when the console closes.
    EXPECT_EQ(RegisteredIDs(), std::vector<uint32_t>{771});
}

} // namespace
