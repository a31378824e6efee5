// The device pickers over the main frame's device records and device list.

#include <functional>
#include <memory>

#include <wx/radiobut.h>

#include "app/Settings.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "devices/SelectDeviceTreeDlg.h"
#include "shell/MainTreeCtrl.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;

namespace {

// Drives the two device picker dialogs over a small set of readers, without a modal loop. Start
// seeds the readers as device records and as the application's device list and then builds the
// main frame, so it has to run before a dialog is opened. A test then initialises a dialog, ticks
// items through ClickTreeItem, presses OK and reads the answer from the dialog's fields. Message
// boxes are answered from a queue filled beforehand. The last test sends real mouse events
// instead, to prove that box and text are told apart.
struct Reader {
    uint32_t id;
    uint32_t model;
    const char* name;
    uint32_t parent = 0;
    uint32_t connType = CONN_ETHERNET;
    bool direct = false;
    const char* modelText = "";
};

class Pickers : public UiTest {
protected:
    ScopedConsoleFolders folders;
    // The application holds a plain pointer to this list from Start until TearDown.
    CObLinkedList devices;
    std::unique_ptr<FrameHolder<>> frame;

    void SetUp() override
    {
        UiTest::SetUp();
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
    }
    void TearDown() override
    {
        // The frame goes first, while the application's device list is still there. The pointer is
        // then cleared, because the list it points to dies with the fixture.
        frame.reset();
        TheApp().m_pDeviceList = nullptr;
        LogInAs(-1);
        UiTest::TearDown();
    }
    // The readers registered and in the device list; then the main frame.
    void Start(std::initializer_list<Reader> readers = {
                   {500, MODEL_KAVIO, "500[10.0.0.5]", 0, CONN_ETHERNET, false, "KVO-M"},
                   {501, MODEL_ZELK_IO, "ZIO1", 500, CONN_RS485, false, "ZIO-M"},
                   {503, MODEL_RF_READER, "RF reader", 500, CONN_RS485},
                   {502, MODEL_KAVIO, "502[10.0.0.7]"},
                   {510, MODEL_TARVO, "510[10.0.0.10]"},
                   {520, MODEL_WENLO, "520[10.0.0.20]"},
                   {605, MODEL_KAVIO, "605[USB]", 0, CONN_USB, true},
               })
    {
        for (const Reader& r : readers) {
            // Every reader is entered twice with the same values: as a stored device record here
            // and as a device list item below.
            SeedDevice(r.id, r.model, r.name, r.parent, r.direct, r.modelText);
            DeviceListItem device{};
            device.nDeviceID = r.id;
            device.nModel = r.model;
            CopyRecordText(device.szName, r.name);
            device.nParentID = r.parent;
            device.nConnType = r.connType;
            device.bDirect = r.direct ? 1 : 0;
            CopyRecordText(device.szModel, r.modelText);
            AddRecordCopy(devices, device);
        }
        // The list is complete and attached before the frame is created, so the frame finds the
        // readers when it loads.
        TheApp().m_pDeviceList = &devices;
        frame = std::make_unique<FrameHolder<>>(nullptr);
        ASSERT_TRUE(frame->loaded);
    }
    // A missing text is reported with its name but does not stop the test; the invalid item is
    // returned all the same.
    static wxTreeItemId Find(CDeviceTreeDialog& dialog, const char* text)
    {
        const wxTreeItemId found = FindItemByText(*dialog.m_treeDevice, text);
        EXPECT_TRUE(found.IsOk()) << text;
        return found;
    }
    // Acts as a click on the item's box, so it toggles: a second call takes the tick off again.
    static void Check(CDeviceTreeDialog& dialog, const char* text) { dialog.ClickTreeItem(Find(dialog, text), true); }
    // "text" of every checked item, in tree order.
    static std::string Checked(CDeviceTreeDialog& dialog)
    {
        std::string text;
        // Held in a std::function, so the lambda can call itself through the captured name. A
        // parent is written before its children, and the root is included.
        std::function<void(wxTreeItemId)> walk = [&](wxTreeItemId item) {
            if (dialog.m_treeDevice->GetCheck(item))
                text += dialog.m_treeDevice->GetItemText(item).utf8_string() + ";";
            wxTreeItemIdValue cookie;
            for (auto c = dialog.m_treeDevice->GetFirstChild(item, cookie); c.IsOk();
                 c = dialog.m_treeDevice->GetNextChild(item, cookie))
                walk(c);
        };
        walk(dialog.m_treeDevice->GetRootItem());
        return text;
    }
    // Lists the IDs in the order the dialog stored them, which need not be tree order, with a
    // space after each one, the last included.
    static std::string Chosen(CDeviceTreeDialog& dialog)
    {
        std::string text;
        for (const DeviceListItem* device : dialog.m_pChosenDevices->Items<DeviceListItem>())
            text += std::to_string(device->nDeviceID) + " ";
        return text;
    }
    // Returns 0 when OK left the dialog open. The code is zeroed first, so a result from an
    // earlier press on the same dialog cannot be taken for this one's.
    static int PressOK(wxDialog& dialog)
    {
        dialog.SetReturnCode(0);
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        dialog.GetEventHandler()->ProcessEvent(press);
        return dialog.GetReturnCode();
    }
    // Gives the tree as nested text: children stand in parentheses after their parent, separated
    // by spaces.
    static std::string Tree(CDeviceTreeDialog& dialog)
    {
        return Picture(*dialog.m_treeDevice, dialog.m_treeDevice->GetRootItem());
    }
};

TEST_F(Pickers, FilterKindsShowTheirDevicesUnderTheRoot)
{
    Start();
    // The expected trees for the default readers. ZIO1 shows under DEVICE_FILTER_MIFARE alone of
    // these kinds, and there beside its host and not below it. Of the two network Kavio readers
    // that filter takes 500 and leaves out 502, which has no model text. A kind without a match
    // leaves the bare root.
    const std::vector<std::pair<int, std::string>> cases = {
        {DEVICE_FILTER_ALL, "Device(500[10.0.0.5](RF reader) 502[10.0.0.7] 510[10.0.0.10] 520[10.0.0.20])"},
        {DEVICE_FILTER_NOT_RF, "Device(500[10.0.0.5] 502[10.0.0.7] 510[10.0.0.10] 520[10.0.0.20])"},
        {DEVICE_FILTER_KAVIO, "Device(500[10.0.0.5] 502[10.0.0.7])"},
        {DEVICE_FILTER_TARVO, "Device(510[10.0.0.10])"},
        {DEVICE_FILTER_MIFARE, "Device(500[10.0.0.5] ZIO1)"},
        {DEVICE_FILTER_VIMRA, "Device"},
    };
    for (const auto& [kind, picture] : cases) {
        CSelectDeviceTreeDlg dialog(kind, false, "", frame->frame.get());
        dialog.OnInitDialog();
        EXPECT_EQ(Tree(dialog), picture) << kind;
        // The root starts out selected, whatever the filter shows.
        EXPECT_EQ(dialog.m_treeDevice->GetSelection(), dialog.m_treeDevice->GetRootItem());
    }
    // A directly attached device shows only on the PC it is attached to.
    AddLocalReader(605);
    // A fresh dialog, since the tree is filled on initialisation; the one difference from the
    // Kavio case above is the USB reader, now registered as local.
    CSelectDeviceTreeDlg dialog(DEVICE_FILTER_KAVIO, false, "", frame->frame.get());
    dialog.OnInitDialog();
    EXPECT_EQ(Tree(dialog), "Device(500[10.0.0.5] 502[10.0.0.7] 605[USB])");
}

TEST_F(Pickers, MultiChoiceRootChecksEveryDeviceAndOkAnswersThemChildrenFirst)
{
    Start();
    CSelectDeviceTreeDlg dialog(DEVICE_FILTER_ALL, false, "", frame->frame.get());
    dialog.OnInitDialog();
    Check(dialog, "Device");
    EXPECT_EQ(Checked(dialog), "Device;500[10.0.0.5];RF reader;502[10.0.0.7];510[10.0.0.10];520[10.0.0.20];");
    Check(dialog, "510[10.0.0.10]"); // a device alone toggles alone
    EXPECT_EQ(PressOK(dialog), wxID_OK);
    // The RF reader 503 comes before its host 500. Reader 510 was ticked through the root and then
    // taken off, and the root itself is no device and adds no ID.
    EXPECT_EQ(Chosen(dialog), "503 500 502 520 ");

    CSelectDeviceTreeDlg none(DEVICE_FILTER_ALL, false, "", frame->frame.get());
    none.OnInitDialog();
    // The second click on the root clears what the first one ticked.
    Check(none, "Device");
    Check(none, "Device");
    EXPECT_EQ(Checked(none), "");
    EXPECT_EQ(PressOK(none), wxID_OK); // an empty answer is an answer
    EXPECT_EQ(Chosen(none), "");
}

TEST_F(Pickers, SingleChoiceKeepsOneDeviceCheckedAndTheRootIsNoChoice)
{
    Start();
    CSelectDeviceTreeDlg dialog(DEVICE_FILTER_ALL, true, "", frame->frame.get());
    dialog.OnInitDialog();
    Check(dialog, "500[10.0.0.5]");
    Check(dialog, "502[10.0.0.7]");
    // Ticking 502 takes the tick off 500.
    EXPECT_EQ(Checked(dialog), "502[10.0.0.7];");
    Check(dialog, "Device");
    // A click on the root is noted in m_bRootClicked but leaves the ticked device alone.
    EXPECT_EQ(Checked(dialog), "502[10.0.0.7];");
    EXPECT_TRUE(dialog.m_bRootClicked);

    EXPECT_EQ(PressOK(dialog), wxID_OK);
    EXPECT_EQ(dialog.m_nSelectedID, 502);
    EXPECT_EQ(dialog.GetSelectedName(), "502[10.0.0.7]");
    EXPECT_EQ(dialog.m_nSelectedModel, static_cast<int>(MODEL_KAVIO));
}

TEST_F(Pickers, SingleChoiceOkWithoutAClickClosesWithNoResult)
{
    Start();
    CSelectDeviceTreeDlg dialog(false, "", frame->frame.get());
    dialog.OnInitDialog();
    // IDNORESULT differs from both OK and the 0 of a dialog that stays open: it closes, without a
    // message, and the selected ID remains -1.
    EXPECT_EQ(PressOK(dialog), CSelectDeviceTreeDlg::IDNORESULT);
    EXPECT_EQ(dialog.m_nSelectedID, -1);
    EXPECT_TRUE(Modals().empty());
}

TEST_F(Pickers, ZelkModuleIsRefusedAsAReader)
{
    Start();
    CSelectDeviceTreeDlg dialog(DEVICE_FILTER_MIFARE, true, "", frame->frame.get());
    dialog.OnInitDialog();
    Check(dialog, "ZIO1");
    // The module can be ticked without complaint; the refusal comes with OK, so the box is queued
    // just before the press.
    ExpectMessageBox(wxID_OK);
    EXPECT_EQ(PressOK(dialog), 0); // stays open
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Available to add reader only."});
    EXPECT_EQ(dialog.m_nSelectedID, -1);
}

TEST_F(Pickers, SingleChoiceAnswersTheTickedDeviceWhateverWasClickedLast)
{
    Start();
    // Reader 510 belongs to another door.
    Add((*frame)->m_listDoors, {Record(7001, "Back", 0, TREE_DOOR, 0), Record(510, "510[10.0.0.10]", 7001, TREE_READER, 1)});
    struct Click {
        const char* item;
        bool onBox;
    };
    struct Case {
        // The clicks are made in order, with onBox telling a click on the box from one on the
        // label. The answer is the code OK closes with, and selected is the ID found afterwards,
        // -1 for none.
        const char* what;
        bool doorCheck;
        std::vector<Click> clicks;
        int answer;
        int selected;
    };
    // In the last case 502 is accepted first, and the attempt on 510 is refused. OK then has no
    // result, so the earlier tick does not come back after the refusal.
    const Case cases[] = {
        {"another label clicked after the tick", false, {{"510[10.0.0.10]", true}, {"520[10.0.0.20]", false}},
         wxID_OK, 510},
        {"the tick taken off again", false, {{"510[10.0.0.10]", true}, {"510[10.0.0.10]", true}},
         CSelectDeviceTreeDlg::IDNORESULT, -1},
        {"the door check refused the reader", true, {{"502[10.0.0.7]", true}, {"510[10.0.0.10]", true}},
         CSelectDeviceTreeDlg::IDNORESULT, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearModals();
        CSelectDeviceTreeDlg dialog(c.doorCheck, "", frame->frame.get());
        // The door is set before any click, because the door check runs when a reader is ticked.
        dialog.m_nDoorID = 7000;
        dialog.OnInitDialog();
        if (c.doorCheck)
            ExpectMessageBox(wxID_OK); // "The selected item already exists"
        for (const Click& click : c.clicks)
            dialog.ClickTreeItem(Find(dialog, click.item), click.onBox);
        EXPECT_EQ(PressOK(dialog), c.answer);
        EXPECT_EQ(dialog.m_nSelectedID, c.selected);
    }
}

TEST_F(Pickers, ListAnswerNeedsACheckedDevice)
{
    Start();
    CSelectDeviceTreeDlg dialog("Select the device to send the notice to", frame->frame.get());
    dialog.OnInitDialog();
    ExpectMessageBox(wxID_OK);
    // The 0 shows that the dialog stayed open, so the same one can be ticked and confirmed below.
    // The multiple choice opened with a filter kind accepts an empty answer instead.
    EXPECT_EQ(PressOK(dialog), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No selected device"});
    Check(dialog, "510[10.0.0.10]");
    EXPECT_EQ(PressOK(dialog), wxID_OK);
    EXPECT_EQ(Chosen(dialog), "510 ");
}

TEST_F(Pickers, DoorReaderMustBeFreeAndWiredToTheDoorsOtherReader)
{
    // Readers 502, 504 and 503 hang on host 500 over RS485, while 510 and 520 have no host.
    Start({{500, MODEL_KAVIO, "500"},
           {502, MODEL_KAVIO, "502 slave", 500, CONN_RS485},
           {504, MODEL_KAVIO, "504 fellow slave", 500, CONN_RS485},
           {503, MODEL_RF_READER, "503 RF", 500, CONN_RS485},
           {510, MODEL_TARVO, "510 on door 2"},
           {520, MODEL_WENLO, "520 alone"}});
    // Door 7000 has reader 502; door 7001 has reader 510.
    Add((*frame)->m_listDoors, {Record(7000, "Front", 0, TREE_DOOR, 0), Record(502, "502 slave", 7000, TREE_READER, 1),
                                Record(7001, "Back", 0, TREE_DOOR, 0), Record(510, "510 on door 2", 7001, TREE_READER, 1)});
    // The answers are the buttons pressed in the message boxes, in order; an empty list with an
    // empty message means that no box may appear.
    struct Case {
        const char* reader;
        std::vector<int> answers;
        std::string message;
        bool accepted;
    };
    const std::string notLinked =
        "When using two devices on a door, the devices should be connected\nto each other via RS485. Do you want to continue?";
    // Reader 520 is tried twice, because the missing RS485 link is a question and not a refusal:
    // No drops the tick and Yes keeps it. A reader of another door is turned away with no such
    // choice.
    const Case cases[] = {
        {"510 on door 2", {wxID_OK}, "The selected item already exists", false},
        {"500", {}, "", true},           // the host of the door's reader
        {"504 fellow slave", {}, "", true},
        {"503 RF", {}, "", true},        // an RF reader on the same host
        {"520 alone", {wxID_NO}, notLinked, false},
        {"520 alone", {wxID_YES}, notLinked, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        ClearModals();
        CSelectDeviceTreeDlg dialog(true, "", frame->frame.get());
        dialog.m_nDoorID = 7000;
        dialog.OnInitDialog();
        // Queued before the click, since the door check asks its question inside it.
        for (int answer : c.answers)
            ExpectMessageBox(answer);
        Check(dialog, c.reader);
        EXPECT_EQ(MessageTexts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // A refused reader loses its tick again, so nothing is checked afterwards.
        EXPECT_EQ(Checked(dialog), c.accepted ? std::string(c.reader) + ";" : "");
    }
}

// Calls the link check directly on hand-made records, so neither Start nor a dialog is needed.
TEST_F(Pickers, DevicesAreLinkedOverRs485ByHostOrFellowship)
{
    // Builds a record with just the fields that vary between the cases; the rest stay zero.
    auto device = [](uint32_t id, uint32_t model, uint32_t conn, uint32_t parent, bool direct = false) {
        DeviceListItem d{};
        d.nDeviceID = id;
        d.nModel = model;
        d.nConnType = conn;
        d.nParentID = parent;
        d.bDirect = direct ? 1 : 0;
        return d;
    };
    struct Case {
        DeviceListItem a, b;
        bool linked;
    };
    // Two devices count as linked when one is the other's host over RS485 or both are slaves of
    // the same host, whichever is given first. A direct attachment breaks the link even where the
    // parent ID fits, as in the fifth case.
    const Case cases[] = {
        {device(2, 0, CONN_RS485, 1), device(3, 0, CONN_RS485, 1), true},        // fellow slaves
        {device(2, 0, CONN_RS485, 1), device(3, 0, CONN_RS485, 9), false},       // slaves of other hosts
        {device(1, 0, CONN_ETHERNET, 0), device(3, 0, CONN_RS485, 1), true},     // A hosts B
        {device(3, 0, CONN_RS485, 1), device(1, 0, CONN_ETHERNET, 0), true},     // B hosts A
        {device(1, 0, CONN_ETHERNET, 0), device(3, 0, CONN_RS485, 1, true), false}, // one directly attached
        {device(1, 0, CONN_ETHERNET, 0), device(4, 0, CONN_ETHERNET, 0), false},
        {device(1, 0, CONN_ETHERNET, 0), device(5, MODEL_RF_READER, CONN_RS485, 1), true}, // B an RF reader on A
        {device(5, MODEL_RF_READER, CONN_RS485, 2), device(3, 0, CONN_RS485, 2), true},  // A an RF reader beside B
        {device(5, MODEL_RF_READER, CONN_RS485, 2), device(3, 0, CONN_RS485, 7), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSelectDeviceTreeDlg::AreDevicesLinked(c.a, c.b), c.linked) << c.a.nDeviceID << " " << c.b.nDeviceID;
}

TEST_F(Pickers, ApplyToOthersOnAKavioPageListsOnlyKavioDevicesWithChecksUpAndDown)
{
    Start();
    CApplytoOthersTreeDlg dialog(DEVICE_FILTER_KAVIO);
    dialog.OnInitDialog();
    // The USB Kavio 605 is left out, as it was not registered as local in this test.
    EXPECT_EQ(Tree(dialog), "Device(500[10.0.0.5] 502[10.0.0.7])");
    EXPECT_TRUE(dialog.m_radioCurrentPage->GetValue());

    Check(dialog, "Device");
    EXPECT_EQ(Checked(dialog), "Device;500[10.0.0.5];502[10.0.0.7];");
    Check(dialog, "502[10.0.0.7]");
    // Ticks run both ways here: the root ticks its devices, one device taken off unticks the root,
    // and putting it back completes the set and ticks the root again.
    EXPECT_EQ(Checked(dialog), "500[10.0.0.5];");
    Check(dialog, "502[10.0.0.7]");
    EXPECT_EQ(Checked(dialog), "Device;500[10.0.0.5];502[10.0.0.7];");

    dialog.m_radioAllPages->SetValue(true);
    EXPECT_EQ(PressOK(dialog), wxID_OK);
    EXPECT_EQ(dialog.m_nApplyScope, CApplytoOthersTreeDlg::SCOPE_ALL_PAGES);
    // The root is ticked too but adds nothing to the answer.
    EXPECT_EQ(Chosen(dialog), "500 502 ");

    CApplytoOthersTreeDlg untouched(DEVICE_FILTER_KAVIO);
    untouched.OnInitDialog();
    // Confirming with nothing ticked is accepted: the list is empty and the scope stays on the
    // current page.
    EXPECT_EQ(PressOK(untouched), wxID_OK);
    EXPECT_EQ(untouched.m_nApplyScope, CApplytoOthersTreeDlg::SCOPE_CURRENT_PAGE);
    EXPECT_EQ(Chosen(untouched), "");
}

// The operator's mouse: a press on an item's box checks it, a press on its
// text only selects it.
TEST_F(Pickers, PressOnTheBoxChecksAndPressOnTheTextSelects)
{
    Start();
    CApplytoOthersTreeDlg dialog(DEVICE_FILTER_KAVIO);
    dialog.Show(); // initialises the dialog
    // Lets the events from showing the window run, so the item rectangles below come from a
    // finished layout.
    PumpPending();
    const wxTreeItemId item = Find(dialog, "502[10.0.0.7]");
    wxRect text;
    // The last argument asks for the rectangle of the text alone, without the image and the box.
    ASSERT_TRUE(dialog.m_treeDevice->GetBoundingRect(item, text, true));
    // Sends a left press and release at one point through the tree's own event handler, then
    // handles what they queued.
    auto press = [&](wxPoint at) {
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(at);
        down.SetEventObject(dialog.m_treeDevice);
        dialog.m_treeDevice->GetEventHandler()->ProcessEvent(down);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(at);
        up.SetEventObject(dialog.m_treeDevice);
        dialog.m_treeDevice->GetEventHandler()->ProcessEvent(up);
        PumpPending();
    };
    // Four pixels into the text at half its height, well clear of the image and the box.
    press(text.GetLeftTop() + wxPoint(4, text.height / 2));
    EXPECT_EQ(Checked(dialog), "");
    EXPECT_EQ(dialog.m_treeDevice->GetSelection(), item);

    // The box stands left of the item's image, which stands left of the text.
    wxPoint onBox(-1, text.y + text.height / 2);
    // Searches leftwards from the text for the first pixel that hits this item's state icon, so
    // the test does not depend on icon sizes. The -1 in onBox.x means not found yet and ends the
    // search once replaced.
    for (int x = text.x - 1; x >= 0 && onBox.x < 0; --x) {
        int flags = 0;
        if (dialog.m_treeDevice->HitTest(wxPoint(x, onBox.y), flags) == item && (flags & wxTREE_HITTEST_ONITEMSTATEICON))
            onBox.x = x;
    }
    ASSERT_GE(onBox.x, 0) << "no box left of the text";
    press(onBox);
    EXPECT_EQ(Checked(dialog), "502[10.0.0.7];");
    // The dialog was shown without a modal loop, so it is hidden before it goes out of scope.
    dialog.Hide();
}

} // namespace
