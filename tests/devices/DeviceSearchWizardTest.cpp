// The device search wizard over the readers a fresh store finds on its
// network: the pages' way, the targets of each search, the results listed,
// the network settings of a found device, the registration and the system
// information of a found device.

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "app/core/LocalHost.h"
#include "app/records/RecordText.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/FleetOps.h"
#include "devices/DeviceSearchWizard.h"
#include "devices/DeviceSystemInfo.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/ReportGrid.h"
#include "shell/PSListCtrl.h"
#include "shell/ProgressCtrlX.h"
#include "shell/ShortcutPanes.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"

using namespace ostrel::test;
using Sheet = ostrel::ui::CWizardSheet;

namespace {

// The helpers follow the operator's way: Open, ChooseMethod or SearchLan, WaitForSearch, then
// SelectResult or Add. They call the pages' handlers directly, as setting a radio button or check
// box from code sends no event. Rows of both lists carry a DeviceSearchResult pointer as item
// data, and devices are looked up through it.
class DeviceSearch : public DeviceWindows {
public:
    // The wizard is a top-level window, which wxWidgets deletes later when Destroy is called. The
    // pointer is therefore released after Destroy; letting it delete too would free the window
    // twice.
    std::unique_ptr<CDeviceSearchWizard> wizard;

    void TearDown() override
    {
        if (wizard)
            wizard->Destroy();
        wizard.release();
        // The deferred deletion runs here, while the frame that is the wizard's parent still
        // exists. The base class takes the frame down afterwards.
        PumpPending();
        DeviceWindows::TearDown();
    }

    void Open(DeviceListItem* host = nullptr)
    {
        // Without StartFrame the wizard has no parent. A host limits the search to the line behind
        // that device; without one the operator chooses the method.
        wizard.reset(new CDeviceSearchWizard(frame ? frame->frame.get() : nullptr, host));
        // The wizard is not run modally here, so its first page is activated by hand.
        wizard->SetActivePage(0);
    }
    CDeviceSearchWizardPage2* Page2() const { return wizard->m_pPage2; }
    CDeviceSearchWizardPage3* Page3() const { return wizard->m_pPage3; }
    CDeviceSearchWizardPageEnd* PageEnd() const { return wizard->m_pPageEnd; }

    // Page 1 with the method, then Next.
    void ChooseMethod(int method)
    {
        wizard->m_pPage1->m_radios[method]->SetValue(true);
        wizard->m_pPage1->OnMethodClicked(method);
        wizard->PressNext();
    }
    // LAN: the checks and the range as an operator sets them, then Next.
    void SearchLan(bool udp, bool tcp = false, const char* start = "", int end = 255)
    {
        ChooseMethod(METHOD_LAN);
        // A failed ASSERT leaves only this helper, not the test that called it; it keeps the steps
        // below from working on the wrong page.
        ASSERT_EQ(wizard->GetActivePage(), Page2());
        if (tcp) {
            Page2()->m_checkTCP->SetValue(true);
            Page2()->OnTcpClicked();
            Page2()->m_ctrlStart->SetAddressText(start);
            Page2()->OnStartAddressEdited();
            Page2()->m_editEnd->SetValue(std::to_string(end));
        }
        if (udp) {
            Page2()->m_checkUDP->SetValue(true);
            Page2()->OnUdpClicked();
        }
        wizard->PressNext();
    }
    // The search reports its end through the event loop, so waiting means pumping events. If no
    // search was started this returns at once.
    void WaitForSearch()
    {
        ASSERT_TRUE(PumpUntil([this] { return !Page3()->IsSearching(); }));
    }
    // "id/address/type" of each row of page 3.
    std::vector<std::string> ResultRows() const
    {
        std::vector<std::string> rows;
        for (long row = 0; row < Page3()->m_listResults->GetItemCount(); ++row)
            rows.push_back((Page3()->m_listResults->GetItemText(row, 0) + "/" + Page3()->m_listResults->GetItemText(row, 1) +
                            "/" + Page3()->m_listResults->GetItemText(row, 2))
                               .utf8_string());
        return rows;
    }
    long ResultRow(uint32_t id) const
    {
        // The lookup compares the record's ID and not the row's text: the record keeps the marker
        // bits, while the text shows the plain number, such as 1201.
        for (long row = 0; row < Page3()->m_listResults->GetItemCount(); ++row)
            if (reinterpret_cast<DeviceSearchResult*>(Page3()->m_listResults->GetItemData(row))->nDeviceID == id)
                return row;
        return -1;
    }
    // The record belongs to the page and must not be deleted by the caller. Null means that the
    // device has no row.
    DeviceSearchResult* Result(uint32_t id) const
    {
        const long row = ResultRow(id);
        return row < 0 ? nullptr : reinterpret_cast<DeviceSearchResult*>(Page3()->m_listResults->GetItemData(row));
    }
    void SelectResult(uint32_t id)
    {
        const long row = ResultRow(id);
        ASSERT_GE(row, 0) << id;
        Page3()->m_listResults->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // Calling the handler here means that the device's settings have been read into the page
        // by the time the helper returns.
        Page3()->OnResultStateChanged(row);
    }
    // The registration page with the rows of these devices checked, then "Add".
    void Add(std::initializer_list<uint32_t> ids)
    {
        // The helper starts from the results page, since it presses Next to get to the
        // registration page itself.
        wizard->PressNext();
        ASSERT_EQ(wizard->GetActivePage(), PageEnd());
        CPSListCtrl* list = PageEnd()->m_listDevices;
        for (long row = 0; row < list->GetItemCount(); ++row) {
            const auto* result = reinterpret_cast<const DeviceSearchResult*>(list->GetItemData(row));
            // Each row is set either way, so ticks left from an earlier step are removed and
            // exactly the given devices are added.
            list->CheckItem(row, std::find(ids.begin(), ids.end(), result->nDeviceID) != ids.end());
        }
        PageEnd()->OnAdd();
    }
    std::vector<uint32_t> EndPageIDs() const
    {
        std::vector<uint32_t> ids;
        for (long row = 0; row < PageEnd()->m_listDevices->GetItemCount(); ++row)
            ids.push_back(reinterpret_cast<const DeviceSearchResult*>(PageEnd()->m_listDevices->GetItemData(row))->nDeviceID);
        return ids;
    }
};

TEST_F(DeviceSearch, PagesFollowTheMethodAndTheHost)
{
    StartFrame();
    Open();
    // The first page has nothing before it, so only Next is offered, and a method is already good
    // enough to go on.
    EXPECT_EQ(wizard->GetWizardButtons(), Sheet::PSWIZB_NEXT);
    EXPECT_TRUE(IsSearchWizardOpen());
    ChooseMethod(METHOD_LAN);
    ASSERT_EQ(wizard->GetActivePage(), Page2());
    EXPECT_EQ(wizard->GetWizardButtons(), Sheet::PSWIZB_BACK) << "Next waits for TCP or UDP";
    EXPECT_FALSE(Page2()->m_ctrlStart->IsEnabled());
    EXPECT_FALSE(Page2()->m_ctrlStart->IsBlank()) << "this PC's network, from its own address";
    // One ticked way is enough: it enables the address field and brings Next back beside Back.
    Page2()->m_checkTCP->SetValue(true);
    Page2()->OnTcpClicked();
    EXPECT_TRUE(Page2()->m_ctrlStart->IsEnabled());
    EXPECT_EQ(wizard->GetWizardButtons(), Sheet::PSWIZB_BACK | Sheet::PSWIZB_NEXT);
    // The Orvex family's port stays while that model is chosen.
    Page2()->m_editPort->SetValue("99");
    EXPECT_EQ(Page2()->m_editPort->GetValue(), "1471");
    // With the other model chosen the port is free: 4001 is accepted and lands in m_nPort as a
    // number.
    Page2()->m_comboPortModel->SetSelection(1);
    Page2()->OnPortModelChanged();
    Page2()->m_editPort->SetValue("4001");
    EXPECT_EQ(Page2()->m_nPort, 4001);
    wizard->PressBack();
    ChooseMethod(METHOD_USB);
    EXPECT_EQ(wizard->GetActivePage(), Page3()) << "USB needs no place";
    WaitForSearch();
    // Back from the results skips the LAN and serial page, just as Next did, because USB never
    // showed it.
    wizard->PressBack();
    EXPECT_EQ(wizard->GetActivePage(), wizard->m_pPage1);
    // The flag is checked after the wizard has really gone, so the window is destroyed and the
    // deferred deletion pumped first.
    wizard->Destroy();
    wizard.release();
    PumpPending();
    EXPECT_FALSE(IsSearchWizardOpen());

    // With a host: its serial line only, straight to the results.
    Register({{kNetKavio, MODEL_KAVIO, 0, CONN_ETHERNET, true, true}});
    // This record stands for a host attached to this PC, with just the fields filled in that say
    // who it is and how it is reached.
    DeviceListItem host{};
    host.nDeviceID = kNetKavio;
    host.nModel = MODEL_KAVIO;
    host.bDirect = 1;
    Open(&host);
    EXPECT_TRUE(wizard->m_pPage1->m_radios[METHOD_SERIAL]->GetValue());
    // The serial method is chosen beforehand and LAN is barred, so Next can be pressed below
    // without choosing a method.
    EXPECT_FALSE(wizard->m_pPage1->m_radios[METHOD_LAN]->IsEnabled());
    wizard->PressNext();
    EXPECT_EQ(wizard->GetActivePage(), Page3());
    WaitForSearch();
    wizard->PressBack();
    EXPECT_EQ(wizard->GetActivePage(), wizard->m_pPage1);
}

TEST_F(DeviceSearch, EachWayBuildsItsTargets)
{
    struct Case {
        const char* name;
        std::function<void(DeviceSearch&)> choose;
        // A target without an address leaves two spaces between kind and port, as in "1  0" for
        // the broadcast.
        std::vector<std::string> targets; // "kind address port"
        bool timerProgress;
        bool foundNone = false; // nothing answers there on a fresh store's network
    };
    // The second case has its end (3) below its start (5), so the range is empty and no target is
    // made. In the third, the broadcast comes first and is followed by one target for each address
    // from 1 to 5, with port 1471.
    const std::vector<Case> cases = {
        {"UDP only", [](DeviceSearch& t) { t.SearchLan(true); }, {"1  0"}, true},
        {"TCP from 10.0.0.5 to 3", [](DeviceSearch& t) { t.SearchLan(false, true, "10.0.0.5", 3); }, {}, false},
        {"UDP and TCP over five addresses",
         [](DeviceSearch& t) { t.SearchLan(true, true, "10.0.0.1", 5); },
         {"1  0", "0 10.0.0.1 1471", "0 10.0.0.2 1471", "0 10.0.0.3 1471", "0 10.0.0.4 1471", "0 10.0.0.5 1471"},
         false},
        {"every serial port",
         [](DeviceSearch& t) {
             // Nothing is chosen on the serial page, so the address stays empty, which stands for
             // all ports, and the speed keeps its preset of 115200.
             t.ChooseMethod(METHOD_SERIAL);
             t.wizard->PressNext();
         },
         {"2  115200"}, true, true},
        {"a port typed past the list",
         [](DeviceSearch& t) {
             // The name is typed in lower case and must come out as COM12. Speed entry 0 is 9600,
             // which the target carries in its port field.
             t.ChooseMethod(METHOD_SERIAL);
             t.Page2()->m_comboComPort->SetValue("com12");
             t.Page2()->m_comboBaudRate->SetSelection(0);
             t.Page2()->OnBaudRateChanged();
             t.wizard->PressNext();
         },
         {"2 COM12 9600"}, true, true},
        {"USB", [](DeviceSearch& t) { t.ChooseMethod(METHOD_USB); }, {"3  0"}, false},
        {"virtual USB", [](DeviceSearch& t) { t.ChooseMethod(METHOD_VIRTUAL_USB); }, {"5  0"}, false, true},
    };
    StartFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        // A new wizard for each case keeps the ticks and ports of one case from leaking into the
        // next.
        Open();
        // The answer has to be queued before the choice is made, since the choice ends with the
        // Next that starts the search.
        if (c.foundNone)
            ExpectMessageBox(wxID_OK); // "There were no devices found."
        c.choose(*this);
        ASSERT_EQ(wizard->GetActivePage(), Page3());
        std::vector<std::string> targets;
        // The targets are read while the search may still be running; the page keeps the list it
        // has handed to the library.
        for (const DeviceSearchTarget* t : Page3()->m_listTargets.Items<DeviceSearchTarget>())
            targets.push_back(std::to_string(t->nKind) + " " + t->szAddress + " " + std::to_string(t->nPort));
        EXPECT_EQ(targets, c.targets);
        // All targets go to the library in one call, six of them in the UDP and TCP case. An empty
        // list must not reach the library at all.
        EXPECT_EQ(sim::CallCount("SelectSearchDeviceList"), c.targets.empty() ? 0 : 1);
        if (c.targets.empty()) {
            EXPECT_EQ(wizard->GetWizardButtons(), Sheet::PSWIZB_BACK) << "nothing searched: the way back stays open";
        } else {
            EXPECT_EQ(Page3()->m_bTimerProgress, c.timerProgress);
            WaitForSearch();
        }
        // The box of an empty search must not count for the next case, so the record is cleared
        // along with the wizard.
        ClearModals();
        wizard->Destroy();
        wizard.release();
        PumpPending();
    }
}

TEST_F(DeviceSearch, ResultsLeaveOutRegisteredDuplicateAndUnmarkedDevices)
{
    // The Orvex is on the network and would answer, but it is registered before the wizard opens,
    // so it must be missing from the results.
    Register({{kNetOrvex, MODEL_ORVEX}});
    ASSERT_EQ(sim::AddReader(99, MODEL_TARVO, "", "192.168.1.99", false), 0); // no marker bits
    StartFrame();
    Open();
    // The Kavio answers the broadcast and at its own address.
    SearchLan(true, true, "192.168.1.101", 101);
    WaitForSearch();
    // Three of the network's four readers remain. The Kavio has one row, and number 99 does not
    // appear.
    EXPECT_EQ(ResultRows(), (std::vector<std::string>{"1001/192.168.1.101/Kavio", "1003/192.168.1.103/Wenlo",
                                                      "1004/192.168.1.104/Tarvo"}));
    EXPECT_EQ(Page3()->m_progress->GetPos(), 100);
    EXPECT_EQ(wizard->GetWizardButtons(), Sheet::PSWIZB_BACK | Sheet::PSWIZB_NEXT);
    EXPECT_EQ(Page3()->m_staticResult->GetLabel(), "3 device(s) found.");
    // A header click sorts by that column's text; again, the other way.
    Page3()->OnColumnClick(2);
    EXPECT_EQ(ResultRows().front(), "1001/192.168.1.101/Kavio");
    Page3()->OnColumnClick(2);
    // By type the order upwards is Kavio, Tarvo, Wenlo. The second click turns it round, which
    // brings the Wenlo to the front.
    EXPECT_EQ(ResultRows().front(), "1003/192.168.1.103/Wenlo");
}

TEST_F(DeviceSearch, AModuleInASlotTheHostUsesIsNotOffered)
{
    Register({{kNetKavio, MODEL_KAVIO, 0, CONN_ETHERNET, true, true}});
    ASSERT_EQ(sim::AddReader(kDeviceIdMarkerBits | 1102, MODEL_ZELK_IO, "", "", false), 0);
    // The module is put on the Kavio's line in slot 2, the slot the registered module below
    // already occupies.
    ASSERT_EQ(sim::SetReaderLine(kDeviceIdMarkerBits | 1102, kNetKavio, 2), 0);
    // Slot 2 is taken by a module registered earlier.
    DeviceBasicInfo module{};
    // A module is registered under its slot number, not under a reader's ID, so the 2 here is what
    // has to match the slot.
    module.nDeviceID = 2;
    module.nHostID = kNetKavio;
    std::strcpy(module.szName, "NKA-ZQZLKIO-MOD[2]");
    ASSERT_EQ(OSTREL_CALL(Deploy, InsertDeviceZelkIOInfo, &module), 0);
    StartFrame();
    // The host is taken from the application's own records, which is why the frame is started
    // before the wizard is opened.
    Open(TheApp().FindDevice(kNetKavio));
    wizard->PressNext();
    WaitForSearch();
    // The module in slot 1 is there from the start and stays on offer. The two literals join into
    // one text with nothing between the slashes, as a module has no address.
    EXPECT_EQ(ResultRows(), std::vector<std::string>{"1/" "/NKA-ZQZLKIO-MOD"});
}

TEST_F(DeviceSearch, CancelWaitsForTheSearchAndAnEmptySearchSaysSo)
{
    StartFrame();
    Open();
    // The delay of 400 milliseconds keeps the search running long enough for Cancel to be pressed
    // in the middle of it.
    sim::SetDelay("SearchDeviceTarget", 400);
    SearchLan(true);
    ASSERT_TRUE(Page3()->IsSearching());
    // While searching, none of the wizard's buttons is offered, so the pages cannot be left under
    // the running search.
    EXPECT_EQ(wizard->GetWizardButtons(), 0);
    ExpectMessageBox(wxID_OK);
    // Cancel only shows the message here: the wizard stays open and the search runs on to its end,
    // which is waited for below.
    wizard->PressCancel();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot cancel for searching."});
    WaitForSearch();
    wizard->PressBack();
    ASSERT_EQ(wizard->GetActivePage(), Page2());

    // Nobody on the network answers.
    sim::SetDelay("SearchDeviceTarget", 0);
    // With all four readers taken off the network, the same broadcast now ends without an answer.
    for (uint32_t id : {kNetKavio, kNetOrvex, kNetWenlo, kNetTarvo})
        ASSERT_EQ(sim::SetConnected(id, false), 0);
    // Without this the refusal of Cancel would still be in the record and the comparison below
    // would see two texts.
    ClearModals();
    ExpectMessageBox(wxID_OK);
    Page2()->m_checkUDP->SetValue(true);
    Page2()->OnUdpClicked();
    wizard->PressNext();
    WaitForSearch();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"There were no devices found."});
    // Finish takes the place of Next: with no result there is nothing to register, so the way on
    // ends here.
    EXPECT_EQ(wizard->GetWizardButtons(), Sheet::PSWIZB_BACK | Sheet::PSWIZB_FINISH);
    EXPECT_EQ(Page3()->m_staticResult->GetLabel(), "0 device(s) found.");
    // The search is over, so the same button that was refused before now closes the wizard.
    wizard->PressCancel();
    EXPECT_EQ(wizard->GetReturnCode(), wxID_CANCEL);
}

TEST_F(DeviceSearch, AUdpFoundDeviceIsReadAndWrittenOverUdpOnly)
{
    StartFrame();
    Open();
    SearchLan(true);
    WaitForSearch();
    // From here on the counts cover just the reading and writing of the selected device, not the
    // search.
    sim::Reset();
    SelectResult(kNetKavio);
    EXPECT_TRUE(Page3()->m_btnModify->IsEnabled());
    // The fields show what was read from the device. With no server set in it, the server's
    // address stays barred.
    EXPECT_EQ(Page3()->m_ctrlIP->GetAddressText(), "192.168.1.101");
    EXPECT_EQ(Page3()->m_editPort->GetValue(), "1470");
    EXPECT_FALSE(Page3()->m_checkServer->GetValue());
    EXPECT_FALSE(Page3()->m_ctrlServerAddress->IsEnabled());

    // Server on: the console's address (this PC's own: the server runs here) and its port.
    Page3()->m_checkServer->SetValue(true);
    Page3()->OnServerClicked();
    EXPECT_TRUE(Page3()->m_ctrlServerAddress->IsEnabled());
    // The port was filled in by the tick alone; the test types nothing into the server fields.
    EXPECT_EQ(Page3()->m_editServerPort->GetValue(), "1480");
    ExpectMessageBox(wxID_YES);
    Page3()->OnModify();
    // The value for server use depends on the way of writing: this one over UDP, kServerUseSection
    // over a connection, as the next test shows.
    EXPECT_EQ(Page3()->m_udpConfig.net.bServerUse, kServerUseUdp);
    EXPECT_EQ(sim::CallCount("WriteConfigUDPToDevice"), 1);
    EXPECT_EQ(sim::CallCount("ConnectToDeviceSocket"), 0);
    EXPECT_EQ(Result(kNetKavio)->nModified, kResultModified);
    // The device now belongs to the server's side, so its kind changes along with the modified
    // mark. Later steps go by this kind.
    EXPECT_EQ(Result(kNetKavio)->nKind, SEARCH_KIND_SERVER);
    EXPECT_EQ((*frame)->m_pMessageDlg->m_strMessage, "Writing success");
    NetworkInfo stored{};
    // This reads the simulated reader itself, so the write is proved by what the device holds and
    // not by the page's own fields.
    ASSERT_EQ(sim::ReadNetwork(kNetKavio, &stored), 0);
    EXPECT_EQ(stored.bServerUse, 1);
    EXPECT_EQ(stored.nServerPort, 1480u);

    // A modified device restarts with its settings: it is not offered now.
    wizard->PressNext();
    EXPECT_EQ(EndPageIDs(), (std::vector<uint32_t>{kNetOrvex, kNetWenlo, kNetTarvo}));
}

TEST_F(DeviceSearch, ATcpFoundDeviceIsReachedByAShortConnectionBehindTheGateOfItsModel)
{
    StartFrame();
    Open();
    // The range covers two readers, the Wenlo at 103 and the Tarvo at 104, both asked at port
    // 1471.
    SearchLan(false, true, "192.168.1.103", 104);
    WaitForSearch();
    ASSERT_EQ(ResultRows().size(), 1u) << "the Tarvo answers at 1470, not 1471";
    sim::Reset();
    SelectResult(kNetWenlo);
    // Selecting the row opens one connection, reads through it and closes it again. The checks
    // below follow these three steps.
    EXPECT_EQ(sim::CallCount("ConnectToDeviceSocket"), 1);
    EXPECT_EQ(sim::CallCount("SelectNetworkInfoFromORVX"), 1);
    EXPECT_EQ(sim::CallCount("ExecuteEnableControlToDevice"), 0) << "a Wenlo needs no gate";
    EXPECT_FALSE(sim::IsConnectionOpen(kNetWenlo)) << "closed after the read";

    // "Not Use" with no address writes nothing.
    Page3()->m_radioNotUse->SetValue(true);
    Page3()->OnDhcpClicked(1);
    // Two boxes are needed: the operator confirms first, and only then is the address checked and
    // found missing.
    Page3()->m_ctrlIP->ClearAddress();
    ExpectMessageBox(wxID_YES);
    ExpectMessageBox(wxID_OK);
    Page3()->OnModify();
    EXPECT_EQ(MessageTexts().back(), "Wrong IP Address.");
    // The refusal has to come before anything is sent, as a device with an empty address could not
    // be reached again over the network.
    EXPECT_EQ(sim::CallCount("UpdateNetworkInfoToORVX"), 0);

    Page3()->m_ctrlIP->SetAddressText("192.168.1.113");
    Page3()->m_checkServer->SetValue(true);
    Page3()->OnServerClicked();
    // Now the address is complete, so the question is the only box and the write goes through.
    ExpectMessageBox(wxID_YES);
    Page3()->OnModify();
    EXPECT_EQ(Page3()->m_networkInfo.bServerUse, kServerUseSection);
    // The address is read from the reader, which has really moved from 103 to 113.
    EXPECT_EQ(sim::ReaderAddress(kNetWenlo), "192.168.1.113");
    EXPECT_EQ(Result(kNetWenlo)->nKind, SEARCH_KIND_SERVER);
}

TEST_F(DeviceSearch, AFailedWriteLeavesTheDeviceAsItWasFound)
{
    StartFrame();
    Open();
    SearchLan(true);
    WaitForSearch();
    SelectResult(kNetTarvo);
    Page3()->m_checkServer->SetValue(true);
    Page3()->OnServerClicked();
    // The failure is set after the row was selected, so reading works and only the write fails,
    // with -402.
    sim::FailNext("WriteConfigUDPToDevice", -402);
    ExpectMessageBox(wxID_YES);
    // The first box is the question, this one the error. The error text joins the step and device
    // with the meaning of -402.
    ExpectMessageBox(wxID_OK);
    Page3()->OnModify();
    EXPECT_EQ(MessageTexts().back(), "Fail to write parameters to Device[ID:1004]\nTerminal communication error");
    EXPECT_EQ(Result(kNetTarvo)->nKind, SEARCH_KIND_UDP) << "not pointed at the server: it was not written";
    EXPECT_NE(Result(kNetTarvo)->nModified, kResultModified);
    wizard->PressNext();
    // All four devices are offered. A device written successfully would be missing, but this one
    // kept its settings and does not restart.
    EXPECT_EQ(EndPageIDs().size(), 4u);
}

TEST_F(DeviceSearch, RegistrationNamesDevicesByNumberAndAddressAndKeepsTheirNetwork)
{
    sim::SetSessionAdmin("admin"); // the server's session of the logged-in administrator
    StartFrame();
    (*frame)->GetShortcutBar()->ClickItem(kItemDevice);
    Open();
    SearchLan(true);
    WaitForSearch();
    // This also moves the wizard to the registration page, where the rest of the test works on the
    // list directly.
    Add({}); // nothing checked: nothing said
    EXPECT_TRUE(MessageTexts().empty());
    CPSListCtrl* list = PageEnd()->m_listDevices;
    // The helper Add is not used here: it begins with Next, and the wizard stands on the last page
    // already.
    for (long row = 0; row < list->GetItemCount(); ++row) {
        const auto* result = reinterpret_cast<const DeviceSearchResult*>(list->GetItemData(row));
        list->CheckItem(row, result->nDeviceID == kNetKavio || result->nDeviceID == kNetWenlo);
    }
    ExpectMessageBox(wxID_OK);
    PageEnd()->OnAdd();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"2 Device(s) Added"});
    EXPECT_EQ(RegisteredIDs(), (std::vector<uint32_t>{kNetKavio, kNetWenlo}));
    // Registering also attaches the devices to this PC, so the console will connect to them
    // itself.
    EXPECT_TRUE(TheApp().IsLocalReader(kNetKavio));
    EXPECT_TRUE(TheApp().IsLocalReader(kNetWenlo));
    // Listed and shown under the Device root.
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{kNetKavio, kNetWenlo}));
    // The name is made of the number without its marker bits and, in brackets, the address at
    // which the device was found.
    EXPECT_STREQ(View()->FindListedDevice(kNetKavio)->szName, "1001[192.168.1.101]");
    EXPECT_EQ(View()->FindListedDevice(kNetWenlo)->bDirect, 1);
    EXPECT_GE(TreeImage(kNetWenlo), 0);

    ReaderNetworkInfo network{};
    // The server keeps its own copy of each device's network settings. It is read back to show
    // that the registration stored them as well.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectReaderNetworkInfo, kNetWenlo, &network), 0);
    EXPECT_EQ(network.nConnType, CONN_ETHERNET);
    EXPECT_EQ(network.nPort, 1471u);
    EXPECT_STREQ(network.szIPAddress, "192.168.1.103");
    // The server records the change as its session's administrator's, from where it sees the console.
    EXPECT_EQ(sim::LastNetworkCopyChange(kNetWenlo).admin, "admin");
    EXPECT_EQ(sim::LastNetworkCopyChange(kNetWenlo).address, sim::ConsoleAddressSeen());

    // The rows done with are unticked: "Add" again repeats nothing.
    ClearModals();
    // No answer is queued for this second press, because with no row ticked nothing should be
    // shown.
    PageEnd()->OnAdd();
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(DeviceSearch, AFailedReadOfTheDeviceRecordFailsItsRowOnly)
{
    StartFrame();
    Open();
    SearchLan(true);
    WaitForSearch();
    // The failure is tied to the Orvex's ID, so the read of the Tarvo in the same run goes
    // through.
    sim::FailNext("GetReaderInfoFromDevice", -402, 1, kNetOrvex);
    // Three boxes are due: the failed read, the device that could not be added, and the closing
    // count for the one that was.
    for (int i = 0; i < 3; ++i)
        ExpectMessageBox(wxID_OK);
    Add({kNetOrvex, kNetTarvo});
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to read parameters from Device[ID:1002]\nTerminal communication error",
                                                        "Fail to add Device[ID:1002]", "1 Device(s) Added"}));
    EXPECT_EQ(RegisteredIDs(), std::vector<uint32_t>{kNetTarvo});
    // The read fails after the connection was opened, so the error path has to close it too.
    EXPECT_FALSE(sim::IsConnectionOpen(kNetOrvex)) << "its connection was closed";
}

TEST_F(DeviceSearch, CustomAdministratorIsGrantedTheNewDeviceAndTheLevelKeepsItsName)
{
    // The level is written straight into the store. Its name and description are what a later save
    // of the rights could wipe out.
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  db.exec("INSERT INTO privilege_level(level_id, level_type, name, description)"
                          " VALUES (7, 5, 'Night shift', 'devices at night')");
                  return 0;
              }),
              0);
    // Rights stored on the server, one given after this administrator logged in.
    CObLinkedList stored;
    // Two rights are stored for the level, but the administrator logs in below with the first one
    // alone, as if the second had been given later.
    PrivilegeInfo device = FeatureRight(FEATURE_DEVICE, PERMISSION_MODIFY);
    PrivilegeInfo user = FeatureRight(FEATURE_USER, PERMISSION_READ);
    AddRecordCopy(stored, device);
    AddRecordCopy(stored, user);
    PrivilegeLevelInfo level{};
    level.nLevelID = 7;
    std::strcpy(level.szName, "Night shift");
    std::strcpy(level.szDescription, "devices at night");
    ASSERT_EQ(OSTREL_CALL(Bastion, UpdatePrivilegeInfo, &level, &stored), 0);
    LogInAs(7, "night", {device});

    StartFrame();
    Open();
    SearchLan(true);
    WaitForSearch();
    ExpectMessageBox(wxID_OK);
    Add({kNetTarvo});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"1 Device(s) Added"});

    CObLinkedList levels;
    ASSERT_GE(OSTREL_CALL(Bastion, SelectPrivilegeList, &levels), 0);
    std::string name;
    for (const PrivilegeLevelInfo* l : levels.Items<PrivilegeLevelInfo>())
        if (l->nLevelID == 7)
            name = std::string(l->szName) + "/" + l->szDescription;
    // Saving the new right writes the whole level again, so the name and the description have to
    // be carried along.
    EXPECT_EQ(name, "Night shift/devices at night");
    CObLinkedList rights;
    // Three rights means the new one was added to what the server holds. Built from the login's
    // own list, the user right would have been lost.
    ASSERT_EQ(OSTREL_CALL(Bastion, SelectPrivilegePermitInfo, 7, &rights), 3);
    std::vector<std::string> texts;
    for (const PrivilegeInfo* r : rights.Items<PrivilegeInfo>())
        texts.push_back(std::to_string(r->nFeature) + ":" + std::to_string(r->nPermission) + ":" +
                        std::to_string(r->item.nItemID) + ":" + std::to_string(r->item.nType));
    // Each text is feature, permission, item and item type. The last one gives permission 4 on the
    // Tarvo alone, while the general device right stays at 2.
    EXPECT_EQ(texts, (std::vector<std::string>{"5:2:0:0", "1:1:0:0", "5:4:" + std::to_string(kNetTarvo) + ":2310"}));
    // The list in memory had one right and gained the new one. The user right stays on the server
    // and is not pulled in here.
    EXPECT_EQ(TheApp().m_pAdminPrivilegeList->GetCount(), 2) << "the right holds in this run too";
    EXPECT_EQ(GetItemAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_DEVICE, kNetTarvo), PERMISSION_ALL);

    // A grant that cannot be saved says so; the device stays registered.
    ClearModals();
    // The grant is saved after the device is registered, so this failure cannot undo the
    // registration. It gives one box of its own before the count.
    sim::FailNext("UpdatePrivilegeInfo", -502);
    ExpectMessageBox(wxID_OK);
    ExpectMessageBox(wxID_OK);
    Add({kNetKavio});
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to save data to server", "1 Device(s) Added"}));
    EXPECT_EQ(RegisteredIDs(), (std::vector<uint32_t>{kNetKavio, kNetTarvo}));
}

TEST_F(DeviceSearch, TheLineBehindAHostIsRegisteredWithoutConnectingOrReadingIt)
{
    Register({{kNetKavio, MODEL_KAVIO, 0, CONN_ETHERNET, true, true}});
    const uint32_t slave = kDeviceIdMarkerBits | 1201;
    ASSERT_EQ(sim::AddReader(slave, MODEL_WENLO, "", "", false), 0);
    // The Wenlo is placed on the Kavio's line and has no address of its own; the search reaches it
    // through the host.
    ASSERT_EQ(sim::SetReaderLine(slave, kNetKavio), 0);
    StartFrame();
    Open(TheApp().FindDevice(kNetKavio));
    wizard->PressNext();
    WaitForSearch();
    EXPECT_EQ(ResultRows(), (std::vector<std::string>{"1//NKA-ZQZLKIO-MOD", "1201//Wenlo"}));
    sim::Reset();
    ExpectMessageBox(wxID_OK);
    // The module is named by its slot number 1, the Wenlo by its full ID with the marker bits.
    Add({1, slave});
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"2 Device(s) Added"});
    // Neither of the two is connected to or read: what the search brought back is enough to
    // register them under the host.
    EXPECT_EQ(sim::CallCount("ConnectToDeviceSocket"), 0);
    EXPECT_EQ(sim::CallCount("GetReaderInfoFromDevice"), 0);
    CObLinkedList devices;
    ASSERT_GE(OSTREL_CALL(Deploy, SelectDeviceList, &devices), 0);
    std::vector<std::string> names;
    for (const DeviceListItem* d : devices.Items<DeviceListItem>())
        if (d->nParentID == kNetKavio)
            names.push_back(d->szName);
    // With no address the name takes another form: a module gets its slot in brackets, a reader
    // just its number.
    EXPECT_EQ(names, (std::vector<std::string>{"NKA-ZQZLKIO-MOD[1]", "1201"}));
}

TEST_F(DeviceSearch, SystemInformationOfAFoundDevice)
{
    StartFrame();
    Open();
    SearchLan(true, true, "192.168.1.104", 104);
    WaitForSearch();
    // The Orvex and the Kavio were found by broadcast.
    CDeviceSystemInfo orvex(wizard.get(), *Result(kNetOrvex));
    const std::string mac = sim::ReaderMac(kNetOrvex);
    EXPECT_EQ(orvex.m_nID, 1002u);
    EXPECT_EQ(orvex.m_strMAC, mac);
    // The text equals its own lower-case form, so it holds no capital letters.
    EXPECT_EQ(orvex.m_strMAC, orvex.m_strMAC.Lower());
    EXPECT_EQ(orvex.m_strProduct, "NKR-ZQORVMF-WQ");
    EXPECT_EQ(orvex.m_strFirmware, sim::ReaderFirmware(MODEL_ORVEX));
    CDeviceSystemInfo kavio(wizard.get(), *Result(kNetKavio));
    EXPECT_EQ(kavio.m_strMAC, sim::ReaderMac(kNetKavio));
    // This is what the device says of itself, which is not the model name "Kavio" shown in the
    // results.
    EXPECT_EQ(kavio.m_strProduct, "KVO-M");

    // A module tells nothing; a device found over TCP shows the number it was found with.
    DeviceSearchResult module{};
    // The record is made up by hand. Though its kind is UDP, a module is not asked, and the fields
    // stay at 0 and empty.
    module.nKind = SEARCH_KIND_UDP;
    module.nModel = MODEL_ZELK_IO;
    module.nDeviceID = 1;
    CDeviceSystemInfo empty(wizard.get(), module);
    EXPECT_EQ(empty.m_nID, 0u);
    EXPECT_TRUE(empty.m_strMAC.empty());
    // This is a copy, so changing its kind to TCP leaves the page's own result as the broadcast
    // found it.
    DeviceSearchResult tarvo = *Result(kNetTarvo);
    tarvo.nKind = SEARCH_KIND_TCP;
    sim::Reset();
    CDeviceSystemInfo byTcp(wizard.get(), tarvo);
    EXPECT_EQ(byTcp.m_nID, 1004u);
    EXPECT_EQ(sim::CallCount("GetReaderInfoFromDevice"), 1);
    // The gated read costs two such calls, where the Wenlo of an earlier test needed none.
    EXPECT_EQ(sim::CallCount("ExecuteEnableControlToDevice"), 2) << "a Tarvo's read is gated";

    // A failed read says why; a reset says it worked and closes.
    ExpectMessageBox(wxID_OK);
    sim::FailNext("ReadConfigSysUDPFromDevice", -402);
    orvex.OnRefresh();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to read parameters from Device[ID:1002]\nTerminal communication error"});
    // A failed refresh also clears what was shown before, so old values are not taken for the
    // device's present ones.
    EXPECT_TRUE(orvex.m_strMAC.empty());
    sim::FailNext("ResetUDPToDevice", -402);
    // The outcome of a reset is shown in the frame's message window and not in a message box, so
    // no answer is queued.
    orvex.OnResetDevice();
    EXPECT_EQ((*frame)->m_pMessageDlg->m_strMessage, "Fail to reset device");
    orvex.OnResetDevice();
    EXPECT_EQ((*frame)->m_pMessageDlg->m_strMessage, "Reset success");
    // Only the successful reset ends the dialog with OK.
    EXPECT_EQ(orvex.GetReturnCode(), wxID_OK);
    // Of the two attempts just one restarted the reader, as the first failed before it took
    // effect.
    EXPECT_EQ(sim::ReaderRestarts(kNetOrvex), 1);
}

TEST_F(DeviceSearch, SelkaFoundByBroadcastIsReadBehindItsGate)
{
    const uint32_t selka = kDeviceIdMarkerBits | 1300;
    // The Selka is not among the network's four readers, so it is added here with the marker bits
    // and an address to be found by the broadcast.
    ASSERT_EQ(sim::AddReader(selka, MODEL_SELKA, "", "192.168.1.130", false), 0);
    StartFrame();
    Open();
    SearchLan(true);
    WaitForSearch();
    sim::Reset();
    CDeviceSystemInfo info(wizard.get(), *Result(selka));
    EXPECT_EQ(info.m_nID, 1300u);
    // The gate goes with the model and not with the way: the device was found over UDP and its
    // read still takes the two calls.
    EXPECT_EQ(sim::CallCount("ExecuteEnableControlToDevice"), 2);
    sim::Reset();
    // The Orvex was found by the same search and is read without a gate, which rules out the UDP
    // path as the cause.
    CDeviceSystemInfo orvex(wizard.get(), *Result(kNetOrvex));
    EXPECT_EQ(sim::CallCount("ExecuteEnableControlToDevice"), 0);
}

TEST_F(DeviceSearch, ANewcomerFindsTheReadersOnTheNetworkAndRegistersThem)
{
    StartFrame();
    (*frame)->GetShortcutBar()->ClickItem(kItemDevice);
    CPSMainTreeCtrl* tree = (*frame)->m_pDeviceTree;
    // The context menu is made for the current item, so the root is set as if it had been clicked
    // with the right button.
    tree->m_hCurrentItem = tree->GetRootItem();
    auto menu = tree->MakeContextMenu();
    ASSERT_TRUE(menu->IsEnabled(ID_DEVICETREE_ADD_DEVICE));
    // The menu command opens the wizard modally and does not return until it is closed, so the
    // whole way through the pages is walked in this function.
    ExpectModal([&](wxDialog* dialog) {
        auto* search = dynamic_cast<CDeviceSearchWizard*>(dialog);
        EXPECT_NE(search, nullptr);
        if (!search)
            return static_cast<int>(wxID_CANCEL);
        search->m_pPage1->OnMethodClicked(METHOD_LAN);
        search->PressNext();
        search->m_pPage2->m_checkUDP->SetValue(true);
        search->m_pPage2->OnUdpClicked();
        search->PressNext();
        EXPECT_TRUE(PumpUntil([&] { return !search->m_pPage3->IsSearching(); }));
        search->PressNext();
        CPSListCtrl* list = search->m_pPageEnd->m_listDevices;
        EXPECT_EQ(list->GetItemCount(), 4);
        for (long row = 0; row < list->GetItemCount(); ++row)
            list->CheckItem(row, true);
        search->m_pPageEnd->OnAdd();
        EXPECT_TRUE(search->IsFinishShown());
        search->PressNext(); // Finish
        return search->GetReturnCode();
    });
    // Queued after the wizard, as its box appears while the wizard is open: the answers are used
    // in the order in which the windows open.
    ExpectMessageBox(wxID_OK);
    wxCommandEvent add(wxEVT_MENU, ID_DEVICETREE_ADD_DEVICE);
    tree->GetEventHandler()->ProcessEvent(add);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"4 Device(s) Added"});
    EXPECT_EQ(Modals().back().result, Sheet::ID_WIZFINISH) << "the wizard, recorded after the box it showed";
    // With the flag cleared, status reports count again. The wait for status 100 below depends on
    // it.
    EXPECT_FALSE(IsSearchWizardOpen());

    // In the Device tree under the root (attached to this PC) and in the list.
    EXPECT_EQ(Picture(*tree, tree->GetRootItem()),
              "Device( VARNEK_vqlServer 1001[192.168.1.101] 1002[192.168.1.102] 1003[192.168.1.103] "
              "1004[192.168.1.104])");
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{kNetKavio, kNetOrvex, kNetWenlo, kNetTarvo}));
    ASSERT_TRUE(PumpUntil([] { return GetListedDeviceStatus(kNetOrvex) == 100; }));
    EXPECT_EQ(View()->m_wndReport->GetRowText(1, CDeviceListView::kColName), "1002[192.168.1.102]");
    EXPECT_EQ(View()->m_wndReport->GetRowText(1, CDeviceListView::kColType), "NKR-ZQORVXX-WQ");
}

// Registered from the main menu while another mode is shown: the Device
// tree, the list and the pane's lines show the readers at once, and Refresh
// reloads all three and keeps the selection, whichever item it was.
TEST_F(DeviceSearch, RegisteredReadersAreInTheTreeTheListAndThePaneAtOnceAndRefreshKeepsThemInStep)
{
    StartFrame();
    // Another mode has to be showing, otherwise the test would not prove that the Device tree is
    // filled while it is out of sight.
    ASSERT_NE((*frame)->m_nMode, kModeDevice);
    ExpectModal([&](wxDialog* dialog) {
        auto* search = dynamic_cast<CDeviceSearchWizard*>(dialog);
        EXPECT_NE(search, nullptr);
        if (!search)
            return static_cast<int>(wxID_CANCEL);
        search->m_pPage1->OnMethodClicked(METHOD_LAN);
        search->PressNext();
        search->m_pPage2->m_checkUDP->SetValue(true);
        search->m_pPage2->OnUdpClicked();
        search->PressNext();
        EXPECT_TRUE(PumpUntil([&] { return !search->m_pPage3->IsSearching(); }));
        search->PressNext();
        CPSListCtrl* list = search->m_pPageEnd->m_listDevices;
        for (long row = 0; row < list->GetItemCount(); ++row)
            list->CheckItem(row, true);
        search->m_pPageEnd->OnAdd();
        search->PressNext(); // Finish
        return search->GetReturnCode();
    });
    ExpectMessageBox(wxID_OK);
    wxCommandEvent command(wxEVT_MENU, ID_OPTION_DEVICE_SEARCH);
    (*frame)->GetEventHandler()->ProcessEvent(command);
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{"4 Device(s) Added"});

    const std::string tree = "Device( VARNEK_vqlServer 1001[192.168.1.101] 1002[192.168.1.102] "
                             "1003[192.168.1.103] 1004[192.168.1.104])";
    const std::vector<uint32_t> rows = {kNetKavio, kNetOrvex, kNetWenlo, kNetTarvo};
    CPSMainTreeCtrl* deviceTree = (*frame)->m_pDeviceTree;
    // One check for all steps: tree, grid, page, pane and selection must agree. The rows shown are
    // passed in, as they depend on the selected item, while the tree is the same in each step.
    auto expectInStep = [&](const char* step, const wxString& selected, const std::vector<uint32_t>& shown) {
        SCOPED_TRACE(step);
        EXPECT_EQ(Picture(*deviceTree, deviceTree->GetRootItem()), tree);
        EXPECT_EQ(Rows(), shown);
        EXPECT_EQ((*frame)->m_nPageIndex, ostrel::shell::kPageDeviceList);
        CTaskPanel* panel = (*frame)->m_pPaneDevice->GetTaskPanel();
        // The total counts the devices in the tree and not the rows shown, so it is 4 even when
        // the server item leaves the grid empty.
        EXPECT_EQ(panel->GetTextItem(1, 0), "Total : 4");
        EXPECT_EQ(panel->GetTextItem(1, 1), "Selected : " + selected);
        EXPECT_EQ(deviceTree->GetSelection(), (*frame)->m_hSelectedItem) << "the tree shows what the pane names";
        EXPECT_EQ(deviceTree->GetItemText(deviceTree->GetSelection()), selected);
    };
    (*frame)->GetShortcutBar()->ClickItem(kItemDevice);
    PumpPending();
    expectInStep("the Device mode after the registration", "Device", rows);

    // The reload may replace the tree's items, so the check compares the selection with the
    // frame's current item and by text, not with an item kept from before.
    wxCommandEvent refresh(wxEVT_MENU, ID_REFRESH);
    (*frame)->GetEventHandler()->ProcessEvent(refresh);
    PumpPending();
    expectInStep("Refresh on the device root", "Device", rows);

    wxTreeItemIdValue cookie;
    const wxTreeItemId server = deviceTree->GetFirstChild(deviceTree->GetRootItem(), cookie);
    const wxString serverText = deviceTree->GetItemText(server);
    // The item's text has blanks around it. They are stripped for this check only, since the pane
    // shows the text as it stands in the tree.
    ASSERT_EQ(serverText.Strip(wxString::both), "VARNEK_vqlServer");
    deviceTree->SelectItem(server);
    PumpPending();
    // The four readers are attached to this PC and none is reached through the server, so the grid
    // is empty here.
    expectInStep("the server item", serverText, {});
    (*frame)->GetEventHandler()->ProcessEvent(refresh);
    PumpPending();
    expectInStep("Refresh on the server item", serverText, {});
}

// "Add" unticks the rows it is done with; a device registered already, in
// this console's list or by another console, is named in one message.
TEST_F(DeviceSearch, AddingWhatIsRegisteredAlreadySaysSoInOneMessage)
{
    StartFrame();
    Open();
    SearchLan(true);
    WaitForSearch();
    // Meanwhile another console registers the Wenlo.
    DeviceBasicInfo other{};
    other.nDeviceID = kNetWenlo;
    other.nModel = MODEL_WENLO;
    CopyRecordText(other.szName, "Wenlo of another console");
    // The record goes straight into the store after the search is done, so neither the wizard's
    // results nor this console's list knows of it.
    ASSERT_GE(OSTREL_CALL(Deploy, InsertDeviceBasicInfo, &other), 0);
    auto ticked = [this] {
        std::vector<uint32_t> ids;
        for (long row = 0; row < PageEnd()->m_listDevices->GetItemCount(); ++row)
            if (PageEnd()->m_listDevices->IsItemChecked(row))
                ids.push_back(reinterpret_cast<const DeviceSearchResult*>(PageEnd()->m_listDevices->GetItemData(row))
                                  ->nDeviceID);
        return ids;
    };
    struct Press {
        const char* name;
        std::vector<std::string> texts;
    };
    // First the count of the three new devices, then the Wenlo, which the other console took. At
    // the second press all four are registered, so no count is shown and one message names them
    // together.
    const Press presses[] = {
        {"the first Add",
         {"3 Device(s) Added", "These devices are registered already:\nDevice[ID:1003]"}},
        {"Add again", {"These devices are registered already:\nDevice[ID:1001]\nDevice[ID:1002]\nDevice[ID:1003]\n"
                       "Device[ID:1004]"}},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.name);
        ClearModals();
        // The two presses show two boxes and one box, so each box is answered with OK instead of
        // queuing a fixed number.
        AnswerAllMessageBoxes(wxID_OK);
        // The first press still has to walk from the results to the registration page. At the
        // second the wizard is there already, so the rows are ticked in place.
        if (wizard->GetActivePage() == PageEnd()) {
            for (long row = 0; row < PageEnd()->m_listDevices->GetItemCount(); ++row)
                PageEnd()->m_listDevices->CheckItem(row, true);
            PageEnd()->OnAdd();
        } else {
            Add({kNetKavio, kNetOrvex, kNetWenlo, kNetTarvo});
        }
        AnswerAllMessageBoxes(0);
        EXPECT_EQ(MessageTexts(), press.texts);
        // A device that is registered already is news and not a failure, so each box has to carry
        // the information icon.
        for (const ModalRecord& box : Modals())
            EXPECT_TRUE(box.style & wxICON_INFORMATION) << box.message;
        // The Wenlo's row is unticked as well, though it was not added: it too is done with.
        EXPECT_TRUE(ticked().empty());
    }
    EXPECT_EQ(RegisteredIDs(), (std::vector<uint32_t>{kNetKavio, kNetOrvex, kNetWenlo, kNetTarvo}));
    // The store holds four devices, but the Wenlo was registered elsewhere and the attempt to add
    // it does not bring it into this console's list.
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{kNetKavio, kNetOrvex, kNetTarvo}));
}

// Pictures of the wizard's pages and of the device list for a person to look
// at: written when OSTREL_SCREENSHOT_DIR names a folder.
TEST_F(DeviceSearch, Screenshots)
{
    const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR");
    if (!folder)
        GTEST_SKIP() << "OSTREL_SCREENSHOT_DIR not set";
    StartFrame();
    (*frame)->Show();
    (*frame)->GetShortcutBar()->ClickItem(kItemDevice);
    auto shoot = [&](wxWindow* window, const char* name) {
        window->Raise();
        // The condition is never true, so this simply pumps events for 1.5 seconds, which gives
        // the window time to come to the front and be drawn.
        PumpUntil([] { return false; }, 1500);
        window->Refresh();
        window->Update();
        PumpUntil([] { return false; }, 500);
        const wxRect r = window->GetScreenRect();
        // The picture is cut out of the whole screen, so whatever covers the window would be in
        // it. The crop is written as width x height + x + y, for example 800x600+10+20.
        const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                    std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                    " " + (std::filesystem::path(folder) / name).string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    Open();
    wizard->Show();
    PumpUntil([] { return false; }, 2000);
    shoot(wizard.get(), "search_1_method.png");
    ChooseMethod(METHOD_LAN);
    Page2()->m_checkTCP->SetValue(true);
    Page2()->OnTcpClicked();
    Page2()->m_checkUDP->SetValue(true);
    Page2()->OnUdpClicked();
    shoot(wizard.get(), "search_2_lan.png");
    wizard->PressNext();
    // Stopping the timer keeps the progress shown from moving on while the picture is being taken.
    Page3()->m_timer.Stop();
    shoot(wizard.get(), "search_3_searching.png");
    WaitForSearch();
    SelectResult(kNetOrvex);
    shoot(wizard.get(), "search_3_results.png");
    {
        // The inner block closes the information window before the wizard goes on, so that it does
        // not cover the next pictures.
        CDeviceSystemInfo info(wizard.get(), *Result(kNetOrvex));
        info.Show();
        shoot(&info, "search_system_info.png");
    }
    wizard->PressNext();
    PageEnd()->m_listDevices->CheckItem(0, true);
    PageEnd()->m_listDevices->CheckItem(2, true);
    shoot(wizard.get(), "search_4_add.png");
    wizard->PressBack(); // to page 2
    wizard->PressBack();
    ChooseMethod(METHOD_SERIAL);
    shoot(wizard.get(), "search_2_serial.png");
    wizard->PressBack();
    ChooseMethod(METHOD_LAN);
    Page2()->m_checkUDP->SetValue(true);
    Page2()->OnUdpClicked();
    wizard->PressNext();
    WaitForSearch();
    // The wizard is hidden while the devices are added, as its pictures are done and only the
    // device list is still to be shown.
    wizard->Hide();
    ExpectMessageBox(wxID_OK);
    Add({kNetKavio, kNetOrvex, kNetWenlo, kNetTarvo});
    wizard.reset(); // the statuses count again
    ASSERT_TRUE(PumpUntil([] { return GetListedDeviceStatus(kNetOrvex) == 100; }));
    // One reader is taken off the network so that the picture of the list shows both a connected
    // and a disconnected device.
    ASSERT_EQ(sim::SetConnected(kNetTarvo, false), 0);
    ASSERT_TRUE(PumpUntil([] { return GetListedDeviceStatus(kNetTarvo) < 0; }));
    (*frame)->m_pDeviceTree->ExpandAll();
    shoot(frame->frame.get(), "device_list.png");
}

} // namespace
