// The Device tree's commands in the main frame, over the real libraries and a
// fresh store: removing a device (the server first), resetting a device (a
// slave through its host), reconnecting, renaming and the entries' enabling.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/menu.h>

#include "app/records/RecordText.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"

using namespace ostrel::test;
using namespace ostrel::shell;

namespace {

// Drives the tree by handing it menu events and label edits directly, so no native menu or mouse
// is involved. A test registers its readers, calls Open() to build the frame over them, then works
// through Run(), Enabled() or EndLabelEdit(). Outcomes are read from several places that have to
// agree: the message boxes, the simulator's call counts, the server's list, and the records held
// by the application and the tree.
class DeviceTree : public DeviceWindows {
protected:
    void Open()
    {
        StartFrame();
        (*frame)->GetShortcutBar()->ClickItem(kItemDevice);
        Tree()->ExpandAll();
        PumpPending();
        // Comes last so that calls made while the frame starts do not enter the tests' counts. The
        // registered readers outlive it.
        sim::Reset();
    }
    CPSMainTreeCtrl* Tree() const { return (*frame)->m_pDeviceTree; }
    // Readers are found by their ID as text, because Register() names each one that way; after a
    // rename the new text must be used. A miss is only recorded, as a fatal assertion cannot be
    // used in a function that returns a value.
    wxTreeItemId Item(const std::string& text) const
    {
        const wxTreeItemId item = FindItemByText(*Tree(), text);
        EXPECT_TRUE(item.IsOk()) << text;
        return item;
    }
    void Run(const wxTreeItemId& item, int command)
    {
        // The event carries only the command ID, so the item has to be set here before the event
        // is processed.
        Tree()->m_hCurrentItem = item;
        wxCommandEvent click(wxEVT_MENU, command);
        Tree()->GetEventHandler()->ProcessEvent(click);
        PumpPending();
    }
    // An entry that is absent from the menu counts as disabled, the same as a greyed one.
    bool Enabled(const wxTreeItemId& item, int command)
    {
        Tree()->m_hCurrentItem = item;
        std::unique_ptr<wxMenu> menu = Tree()->MakeContextMenu();
        const wxMenuItem* entry = menu->FindItem(command);
        return entry && entry->IsEnabled();
    }
    std::string Selected() const { return Tree()->GetItemText((*frame)->m_hSelectedItem).utf8_string(); }
    std::string PopupText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }
    // "(none)" keeps an unknown device apart from a known one with an empty address, which is what
    // a slave has.
    static std::string Address(uint32_t id)
    {
        const DeviceListItem* device = TheApp().FindDevice(id);
        return device ? std::string(device->szIPAddress) : "(none)";
    }
};

TEST_F(DeviceTree, RemovesADeviceOnTheServerFirstAndOnlyThenDetachesIt)
{
    Register({{700, MODEL_KAVIO}, {703, MODEL_RF_READER, 700}, {704, MODEL_ZELK_IO, 700}, {710, MODEL_ORVEX}});
    Open();

    // Something still hangs on the host.
    ExpectMessageBox();
    Run(Item("700"), ID_DEVICETREE_REMOVE_DEVICE);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please delete child Items first."});

    // The server refuses: the RF reader stays registered and attached.
    ClearModals();
    // The fault hits one call only: the same removal further down succeeds without any reset in
    // between.
    sim::FailNext("DeleteDeviceInfo", -502);
    ExpectMessageBox();
    Run(Item("703"), ID_DEVICETREE_REMOVE_DEVICE);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to save data to server"});
    // No detach call after the refusal shows that the server is asked before the host's RF reader
    // setting is touched.
    EXPECT_EQ(sim::CallCount("SetRFReaderID"), 0);
    EXPECT_EQ(RegisteredIDs(), (std::vector<uint32_t>{700, 703, 704, 710}));
    EXPECT_TRUE(FindItemByText(*Tree(), "703").IsOk());

    // Without a question: gone from the server, detached from its host, the host selected.
    ClearModals();
    Run(Item("703"), ID_DEVICETREE_REMOVE_DEVICE);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(RegisteredIDs(), (std::vector<uint32_t>{700, 704, 710}));
    // "0" is a stored ID of zero. A host whose section was never written would give "(never set)",
    // so this shows that the detach was really sent.
    EXPECT_EQ(RFReaderOf(700), "0");
    EXPECT_FALSE(FindItemByText(*Tree(), "703").IsOk());
    EXPECT_EQ(TheApp().FindDevice(703), nullptr);
    EXPECT_EQ(Selected(), "700");

    // The last device under the server item leaves the server item selected.
    Run(Item("704"), ID_DEVICETREE_REMOVE_DEVICE);
    // 704 has to be gone by now, since a device with children is refused, as at the start of the
    // test.
    Run(Item("700"), ID_DEVICETREE_REMOVE_DEVICE);
    Run(Item("710"), ID_DEVICETREE_REMOVE_DEVICE);
    EXPECT_TRUE(RegisteredIDs().empty());
    // The count runs from Open(), so it also shows that the refused attempts and the removal of
    // 703 and 704 closed no socket.
    EXPECT_EQ(sim::CallCount("CloseFromDeviceSocket"), 2); // the two top-level devices
    EXPECT_EQ((*frame)->GetTreeItemData((*frame)->m_hSelectedItem)->nType, TREE_SERVER);
    EXPECT_EQ((*frame)->m_listDevices.GetCount(), 0);
}

TEST_F(DeviceTree, ResetsASlaveThroughItsHostAndTheListKeepsEveryAddress)
{
    Register({{700, MODEL_ORVEX}, {701, MODEL_ORVEX, 700, CONN_RS485}});
    ASSERT_EQ(sim::AddReader(700, MODEL_ORVEX, "700", "10.0.0.7", true), 0);
    // Puts 701 on the line of 700, the only one of the two given a network address, so a reset of
    // 701 has to travel through 700.
    ASSERT_EQ(sim::SetReaderLine(701, 700), 0);
    Open();
    ASSERT_EQ(Address(700), "10.0.0.7");
    ASSERT_EQ(Address(701), "");

    struct Case {
        const char* device;
        int answer;
        int fault;
        const char* shown; // the message window's text afterwards; null: no reset tried
    };
    const Case cases[] = {
        {"701", wxID_NO, 0, nullptr},
        {"701", wxID_YES, 0, "Reset success"},
        {"700", wxID_YES, 0, "Reset success"},
        {"701", wxID_YES, -201, "Fail to reset device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + (c.fault ? " failing" : ""));
        ClearModals();
        // Counts must start over in each pass: the last case expects no restart of 701, although
        // the second case restarted it.
        sim::Reset();
        if (c.fault)
            sim::FailNext("ExecuteResetUDPToDevice", c.fault);
        (*frame)->m_pMessageDlg->m_strMessage.clear();
        ExpectMessageBox(c.answer);
        Run(Item(c.device), ID_DEVICETREE_RESET);
        ASSERT_EQ(Modals().size(), 1u);
        EXPECT_EQ(Modals()[0].message, "Reset current device. Continue?");
        EXPECT_TRUE(Modals()[0].style & wxICON_WARNING);
        EXPECT_EQ(sim::CallCount("ExecuteResetUDPToDevice"), c.shown ? 1 : 0);
        // The text was emptied before the command, so an empty result means that nothing was
        // reported, not that an older message was missed.
        EXPECT_EQ(PopupText(), c.shown ? c.shown : "");
        const bool restarted = c.shown && !c.fault;
        // A restart is expected only when the question was confirmed and the call succeeded. With
        // -201 the call is counted once, yet the reader restarts 0 times.
        EXPECT_EQ(sim::ReaderRestarts(static_cast<uint32_t>(std::stoul(c.device))), restarted ? 1 : 0);
        EXPECT_EQ(Address(700), "10.0.0.7");
        EXPECT_EQ(Address(701), "");
    }
}

TEST_F(DeviceTree, ReconnectReopensOnlyThisPCsDevicesAfterItsWaits)
{
    Register({{700, MODEL_KAVIO, 0, CONN_ETHERNET, true, true}, {702, MODEL_ORVEX}});
    Open();
    std::vector<int> waits;
    // Records the requested waits instead of sleeping, which keeps the test fast and lets it check
    // their lengths and order.
    Tree()->m_pause = [&waits](int ms) { waits.push_back(ms); };
    struct Case {
        const char* device;
        int reopened;
    };
    for (const Case& c : {Case{"700", 1}, Case{"702", 0}}) {
        SCOPED_TRACE(c.device);
        sim::Reset();
        waits.clear();
        Run(Item(c.device), ID_DEVICETREE_RECONNECT);
        // Both devices are closed, but only 700, registered as local to this PC, is reopened. Both
        // waits happen for 702 as well.
        EXPECT_EQ(sim::CallCount("CloseFromDeviceSocket"), 1);
        EXPECT_EQ(sim::CallCount("ConnectJobToDeviceSocket"), c.reopened);
        EXPECT_EQ(waits, (std::vector<int>{500, 2000}));
    }
}

TEST_F(DeviceTree, RenamesDevicesOnTheServerAndModulesOnlyInTheTree)
{
    Register({{700, MODEL_KAVIO}, {704, MODEL_ZELK_IO, 700}});
    Open();
    Tree()->EndLabelEdit(Item("700"), "Front door");
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 1);
    CObLinkedList devices;
    ASSERT_GE(OSTREL_CALL(Deploy, SelectDeviceList, &devices), 0);
    std::vector<std::string> names;
    for (const DeviceListItem* device : devices.Items<DeviceListItem>())
        names.push_back(device->szName);
    // Relies on the server listing 700 first.
    EXPECT_EQ(names[0], "Front door");
    EXPECT_STREQ(TheApp().FindDevice(700)->szName, "Front door");
    EXPECT_STREQ((*frame)->FindTreeItemData(TREE_READER, 700)->szName, "Front door");

    Tree()->EndLabelEdit(Item("704"), "ZIO Hall");
    // Still 1, the count from renaming 700: the module's new name caused no server call.
    EXPECT_EQ(sim::CallCount("UpdateDeviceBasicInfo"), 1);
    EXPECT_TRUE(FindItemByText(*Tree(), "ZIO Hall").IsOk());

    // A refusal keeps the old text.
    sim::FailNext("UpdateDeviceBasicInfo", -502);
    ExpectMessageBox();
    Tree()->EndLabelEdit(Item("Front door"), "Back door");
    EXPECT_TRUE(FindItemByText(*Tree(), "Front door").IsOk());
    EXPECT_STREQ(TheApp().FindDevice(700)->szName, "Front door");
}

TEST_F(DeviceTree, EntriesFollowTheItemKindTheConnectionAndTheRights)
{
    Register({{700, MODEL_KAVIO}, {701, MODEL_ORVEX, 700, CONN_RS485}, {704, MODEL_ZELK_IO, 700}});
    Open();
    struct Case {
        int level;
        const char* item;
        int command;
        bool enabled;
    };
    const Case cases[] = {
        {ADMIN_LEVEL_ADMINISTRATOR, "700", ID_DEVICETREE_REMOVE_DEVICE, true},
        {ADMIN_LEVEL_ADMINISTRATOR, "704", ID_DEVICETREE_REMOVE_DEVICE, true},
        {ADMIN_LEVEL_ADMINISTRATOR, "704", ID_DEVICETREE_RESET, false},
        {ADMIN_LEVEL_ADMINISTRATOR, "704", ID_DEVICETREE_RENAME, false},
        {ADMIN_LEVEL_ADMINISTRATOR, "700", ID_DEVICETREE_RECONNECT, true},
        {ADMIN_LEVEL_ADMINISTRATOR, "701", ID_DEVICETREE_RECONNECT, false}, // on RS485
        {ADMIN_LEVEL_ADMINISTRATOR, "701", ID_DEVICETREE_RESET, true},
        {ADMIN_LEVEL_MANAGER, "700", ID_DEVICETREE_RECONNECT, true},
        {ADMIN_LEVEL_MANAGER, "700", ID_DEVICETREE_REMOVE_DEVICE, false},
        {ADMIN_LEVEL_MANAGER, "700", ID_DEVICETREE_RESET, false},
        {ADMIN_LEVEL_MANAGER, "700", ID_DEVICETREE_RENAME, false},
    };
    for (const Case& c : cases) {
        LogInAs(c.level);
        // The menu is built anew on each call, so it reflects the level just logged in, though the
        // frame was opened earlier.
        EXPECT_EQ(Enabled(Item(c.item), c.command), c.enabled) << c.level << " " << c.item << " " << c.command;
    }
    LogInAs(ADMIN_LEVEL_ADMINISTRATOR);

    // Runs only when a screenshot folder is set and checks nothing itself. The administrator is
    // logged in again first, so the picture does not show the manager's session.
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        Tree()->SelectItem(Item("701"));
        PumpPending();
        SaveScreenshot(frame->frame, "device_tree.png");
    }
}

} // namespace
