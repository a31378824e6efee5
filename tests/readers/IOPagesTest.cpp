// The Input and Output tabs of the reader containers over a fresh store and
// simulated readers: the rows and their texts, Add, Modify and Delete through
// the input and output dialogs, and the writes that store the server's copy
// before the reader is told to take its rules.

#include <functional>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/notebook.h>

#include "app/records/ops/FleetOps.h"
#include "devices/SetupDeviceInputDlg.h"
#include "devices/SetupDeviceOutputDlg.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/input/InputPage.h"
#include "readers/pages/output/OutputPage.h"
#include "tests/devices/DeviceDialogTesting.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;

namespace {

// Except for the RF reader and the module, each id is also the device's name in SetUp, so a row
// that reads "1062|Input 1" belongs to kKvo. kKvoZio1 is the module named "ZIO1" under kKvo.
constexpr uint32_t kOrx = 1061, kKvo = 1062, kLnt = 1063, kKvo2 = 1064, kRnd = 1065, kKvoZio1 = 1066, kOrx2 = 1067;
// An RF reader's id carries its host's id above the low four bits: 1062 * 16 = 16992, plus 14.
constexpr uint32_t kRfr = (kKvo << 4) | 14; // 17006; the texts show it whole

// Ports 0 to 19 are module inputs in fours, so 5 is ZIO1's Input 1 (1 * 4 + 1) and 2 is ZIO0's
// Input 2. The reader's own inputs start at 20, so 21 is its Input 1. A switch of 0 shows as N/O
// and 1 as N/C.
InputConfigEntry In(uint32_t port, uint32_t function, uint16_t sw = 0, uint16_t duration = 500)
{
    InputConfigEntry entry{};
    entry.nPort = port;
    entry.nFunction = function;
    entry.nSwitch = sw;
    entry.nSchedule = 1; // "Office hours"
    entry.nDuration = duration;
    return entry;
}

// The low 16 bits of the key are the event and the bits above them its source: 98 | 3 << 16 is
// event 98 from source 3, shown as ZIO1, because the shift binds tighter than the or. Device types
// count the same way: 0 and 1 show as the reader, 2 as ZIO0, 3 as ZIO1, 5 as ZIO3.
OutputEventEntry Out(uint32_t key, uint32_t device, uint32_t relay, bool on, uint32_t signal = 0, uint32_t priority = 5)
{
    OutputEventEntry rule{};
    rule.nKey = key;
    rule.nDeviceType = device;
    rule.nRelay = relay;
    rule.bAlarmOn = on;
    rule.nSignalID = signal;
    rule.nPriority = priority;
    return rule;
}

// A dialog the hook answers: shown for a screenshot (showing initialises it),
// else initialised as its modal loop would.
void Open(wxDialog* dialog)
{
    if (ScreenshotFolder().empty())
        dialog->InitDialog();
    else
        dialog->Show();
}

// Keeps the vector's order, which the row and key expectations depend on.
template <class T>
void Fill(CObLinkedList& list, const std::vector<T>& items)
{
    for (const T& item : items)
        AddRecordCopy(list, item);
}

// Holds one reader of each kind the tabs treat differently, and helpers that work in two steps:
// rules are first stored as the server's copy, then the reader is told to take them. Tests can
// therefore make the two sides differ by leaving out the second step, or by letting the reader
// drop what it does not keep.
class IOPages : public DeviceWindows {
protected:
    // Runs before each test. A fatal failure in here, such as the click on the device item, keeps
    // the test body from running, so the tests need not check the frame themselves.
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        SeedDevice(kOrx, MODEL_ORVEX, "1061", 0, false, "ORVX");
        SeedDevice(kKvo, MODEL_KAVIO, "1062", 0, false, "KVO");
        SeedDevice(kLnt, MODEL_LUNET, "1063", 0, false, "LNT-M");
        SeedDevice(kKvo2, MODEL_KAVIO, "1064", 0, false, "KVO");
        SeedDevice(kRnd, MODEL_RUNDO, "1065", 0, false, "RND");
        SeedDevice(kOrx2, MODEL_ORVEX, "1067", 0, false, "ORVX");
        // The module and the RF reader are both seeded as children of kKvo. TakeStored finds the
        // RF reader's host through this parent id.
        SeedDevice(kKvoZio1, MODEL_ZELK_IO, "ZIO1", kKvo);
        SeedDevice(kRfr, MODEL_RF_READER, "Car park RF", kKvo, false, "RF");
        // Schedule 1 is what In() puts in every entry, so this name is what the rows show in the
        // schedule column.
        SeedNamed("timezone", 1, "Office hours");
        SeedAlarmSignal("Short beep", 0, 3, 200, 100);
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
        (*frame)->m_pDeviceTree->ExpandAll();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the frame goes first, while the page
        // registrations and the store of the base class still stand.
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }

    // Looks the device up again on every call instead of keeping a pointer. The result is null for
    // an unknown id, which TakeStored checks before it uses the device.
    static DeviceListItem* Item(uint32_t id) { return TheApp().FindDevice(id); }

    // The reader holds these inputs, and the server's copy is the same.
    static void SeedInputs(uint32_t id, const std::vector<InputConfigEntry>& entries)
    {
        CObLinkedList list;
        Fill(list, entries);
        // A failed ASSERT leaves only this helper. The calling test records the failure and goes
        // on, so its later expectations may fail as a consequence.
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateReaderInputInfo, id, &list), 0);
        TakeStored(id, DEVINFO_INPUTS);
    }
    // The same two steps as SeedInputs, but the two sides do not end up equal: the server keeps
    // each rule's nSignalID, while a Kavio gives its rules back with 0 there.
    static void SeedOutputs(uint32_t id, const std::vector<OutputEventEntry>& rules)
    {
        CObLinkedList list;
        Fill(list, rules);
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateReaderOutputInfo, id, &list), 0);
        TakeStored(id, DEVINFO_OUTPUTS);
    }
    // The reader takes what the server keeps for it.
    static void TakeStored(uint32_t id, int section)
    {
        // No rules are passed along here: the call names the device and, by section or by
        // function, inputs or outputs. The model picks the route: Orvex and Rundo take a record
        // update limited to one section, an RF reader goes through its parent as host, and the
        // others take the plain per-device call.
        DeviceListItem* device = Item(id);
        ASSERT_NE(device, nullptr);
        CObLinkedList one(false);
        one.AddTail(device);
        const bool inputs = section == DEVINFO_INPUTS;
        if (device->nModel == MODEL_ORVEX || device->nModel == MODEL_RUNDO) {
            auto update = std::make_unique<DeviceInfoUpdate>();
            update->Set({section});
            ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, device, update.get()), 0);
        } else if (device->nModel == MODEL_RF_READER) {
            CObLinkedList host(false);
            host.AddTail(Item(device->nParentID));
            ASSERT_EQ(inputs ? OSTREL_CALL(Fleet, UpdateRFReaderInputConfigToDevice, &one, &host)
                             : OSTREL_CALL(Fleet, UpdateRFReaderOutputConfigToDevice, &one, &host),
                      0);
        } else {
            ASSERT_EQ(inputs ? OSTREL_CALL(Fleet, UpdateInputConfigToDevice, &one)
                             : OSTREL_CALL(Fleet, UpdateOutputConfigToDevice, &one),
                      0);
        }
    }
    // What the reader holds now.
    static std::vector<InputConfigEntry> HeldInputs(uint32_t id)
    {
        // Reads by the per-device call that TakeStored uses for a Kavio or Lunet. Orvex inputs are
        // read out of the DeviceInfo record in the tests instead. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        CObLinkedList list;
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectInputConfigFromDevice, Item(id), &list), 0);
        std::vector<InputConfigEntry> held;
        for (const InputConfigEntry* entry : list.Items<InputConfigEntry>())
            held.push_back(*entry);
        return held;
    }
    // With server set, returns the server's copy, otherwise what the reader itself holds.
    // Comparing the two shows whether a write stopped halfway. Orvex and Rundo hand over their
    // outputs inside the whole device record, so these are moved into the same list before the
    // common copy loop.
    static std::vector<OutputEventEntry> Copied(uint32_t id, bool server)
    {
        CObLinkedList list;
        if (server) {
            EXPECT_EQ(OSTREL_CALL(Fleet, SelectReaderOutputInfo, id, &list), 0);
        } else if (Item(id)->nModel == MODEL_ORVEX || Item(id)->nModel == MODEL_RUNDO) {
            auto info = std::make_unique<DeviceInfo>();
            EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, Item(id), info.get()), 0);
            for (const OutputEventEntry* rule : info->outputs.Items<OutputEventEntry>())
                AddRecordCopy(list, *rule);
        } else {
            EXPECT_EQ(OSTREL_CALL(Fleet, SelectOutputConfigFromDevice, Item(id), &list), 0);
        }
        std::vector<OutputEventEntry> rules;
        for (const OutputEventEntry* rule : list.Items<OutputEventEntry>())
            rules.push_back(*rule);
        return rules;
    }

    // Selects the reader in the tree and shows its tab of the kind.
    template <class Page>
    Page* Show(uint32_t id, ReaderPageKind kind, CReaderInfoBasic** container = nullptr)
    {
        // The reader selected already is loaded again only when the test asks
        // for a reload, as the main frame's reload does.
        const bool reload = TheApp().m_bSelectionLoading != 0;
        // The flag was noted before this call because selecting a reader may clear it. If it is
        // still set afterwards, the reader was selected already and nothing was loaded.
        CReaderInfoBasic* shown = SelectReader(id);
        if (!shown)
            return nullptr;
        if (reload && TheApp().m_bSelectionLoading) {
            // Loads the device by hand and raises the flag again, so that it is set when the tab
            // below is loaded, whatever LoadDevice left in it.
            shown->LoadDevice(id);
            TheApp().m_bSelectionLoading = 1;
        }
        // The position in the model's tab list is also the notebook's page index. A kind the model
        // does not list leaves the current tab as it is.
        const auto& tabs = shown->GetModel().tabs;
        for (size_t tab = 0; tab < tabs.size(); ++tab)
            if (tabs[tab] == kind) {
                // A tab already in front gets no change of selection, so its load is called
                // directly; otherwise SelectTab brings it forward.
                if (shown->m_wndTab->GetSelection() == static_cast<int>(tab))
                    shown->LoadCurrentTab();
                else
                    shown->SelectTab(static_cast<int>(tab));
            }
        if (container)
            *container = shown;
        // Null when the container has no page of the kind or the page is of another class, which
        // is why callers assert the result before using it.
        return dynamic_cast<Page*>(shown->PageOfKind(kind));
    }

    // One string per row with the cells joined by "|", so empty cells stay visible: "||Generic
    // Input|N/O|Office hours|500" has neither a device nor a port name.
    static std::vector<std::string> InputRows(const CReaderInfoInput& page)
    {
        std::vector<std::string> rows;
        wxListCtrl* list = page.List();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            std::string cells;
            for (int column = 0; column < CReaderInfoInput::COL_COUNT; ++column)
                cells += (column ? "|" : "") + list->GetItemText(row, column).utf8_string();
            rows.push_back(cells);
        }
        return rows;
    }
    // Relay rows as they stand, event rows indented.
    static std::vector<std::string> OutputRows(const CReaderInfoOutput& page)
    {
        // Relay rows give two cells and event rows COL_COUNT cells behind two spaces. The first
        // cell of an event row is empty, hence the "  |" at the start of the expected texts.
        std::vector<std::string> rows;
        wxTreeListCtrl* list = page.List();
        for (wxTreeListItem relay = list->GetFirstItem(); relay.IsOk(); relay = list->GetNextSibling(relay)) {
            rows.push_back(list->GetItemText(relay, 0).utf8_string() + "|" + list->GetItemText(relay, 1).utf8_string());
            for (wxTreeListItem row = list->GetFirstChild(relay); row.IsOk(); row = list->GetNextSibling(row)) {
                std::string cells = "  ";
                for (unsigned column = 0; column < CReaderInfoOutput::COL_COUNT; ++column)
                    cells += (column ? "|" : "") + list->GetItemText(row, column).utf8_string();
                rows.push_back(cells);
            }
        }
        return rows;
    }
    // Adds to the selection and clears nothing, so rows selected earlier stay selected.
    static void SelectInputRows(CReaderInfoInput& page, std::initializer_list<long> rows)
    {
        for (long row : rows)
            page.List()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // The event row of a rule.
    static wxTreeListItem EventRow(const CReaderInfoOutput& page, int index)
    {
        // Walks the tree depth first and counts only rows that have a rule; for a relay row the &&
        // stops before seen is raised. With two rules under the first relay, index 1 passes the
        // relay row and the first rule and returns the second. An index past the last rule gives
        // an invalid item.
        wxTreeListCtrl* list = page.List();
        int seen = 0;
        for (wxTreeListItem item = list->GetFirstItem(); item.IsOk(); item = list->GetNextItem(item))
            if (page.RuleOfRow(item) && seen++ == index)
                return item;
        return wxTreeListItem();
    }

    // Answers the input dialog: the port and function chosen, then OK.
    static std::function<int(wxDialog*)> InputDialog(const char* device, const char* port, const char* function,
                                                      const char* shot = nullptr)
    {
        // Captures the text pointers by value, because the dialog opens after this function has
        // returned. The texts must live until then, as string literals do.
        return [=](wxDialog* shown) -> int {
            auto* dialog = dynamic_cast<CSetupDeviceInputDlg*>(shown);
            // The lambda returns int, so ASSERT is not possible; the explicit check ends it with
            // Cancel when another dialog turns up.
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return wxID_CANCEL;
            Open(dialog);
            // A null device keeps the dialog's own preselection: the reader itself on a Kavio,
            // ZIO1 on the RF reader's page.
            if (device)
                Choose(dialog->m_comboDevice, device);
            // The port has to come before the function, since choosing a port fills the function
            // list again and resets it to "Not Use".
            Choose(dialog->m_comboPort, port);
            Choose(dialog->m_comboFunction, function);
            if (shot)
                SaveScreenshot(dialog, shot);
            // The click sets the return code that is handed back below, as if a user had closed
            // the modal dialog.
            Click(dialog, wxID_OK);
            dialog->Hide();
            return dialog->GetReturnCode();
        };
    }
};

// ---- Input ----

TEST_F(IOPages, InputCellsFollowTheModelThePortAndTheFunctionsThePageKeeps)
{
    // Rows follow the order of the entries, and an entry whose function the page does not keep
    // gets none: function 7 on the Kavio, 15 on the RF reader. A port the model does not have,
    // such as 22 on the Kavio, still gets a row, with device and port empty. Function 13 also
    // keeps its row without a name. The duration shows as a signed 16-bit number: 40000 - 65536 =
    // -25536.
    const struct {
        uint32_t reader;
        std::vector<InputConfigEntry> entries;
        std::vector<std::string> rows;
    } cases[] = {
        {kKvo,
         {In(5, 1, 1), In(21, 13), In(22, 1), In(kInputPortTamper, 4), In(20, 7), In(2, 15, 0, 40000)},
         {"ZIO1|Input 1|Generic Input|N/C|Office hours|500", "1062|Input 1||N/O|Office hours|500",
          "||Generic Input|N/O|Office hours|500", "1062|Tamper|Restart Device|||",
          "ZIO0|Input 2|Access Denied Input|N/O|Office hours|-25536"}},
        {kLnt, {In(22, 14), In(23, 2)},
         {"1063|Input 2|Access Granted Input|N/O|Office hours|500", "1063|Input 3|Emergency Open|N/O|Office hours|500"}},
        {kOrx, {In(20, 12), In(kInputPortTamper, 3), In(23, 11)},
         {"1061|Input 0|LED Red Input|N/O|Office hours|500", "1061|Tamper|Release All Alarm|||",
          "||LED Green Input|N/O|Office hours|500"}},
        {kRfr, {In(kInputPortTamper, 1), In(6, 5, 1), In(7, 15)},
         {"17006|Tamper|Generic Input|N/O|Office hours|500", "ZIO1|Input 2|Disable Device|N/C|Office hours|500"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        SeedInputs(c.reader, c.entries);
        // Makes Show load the reader anew, so the rows come from the entries just seeded.
        TheApp().m_bSelectionLoading = 1;
        auto* page = Show<CReaderInfoInput>(c.reader, kKindInput);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(InputRows(*page), c.rows);
    }

    // An entry the page keeps no row for is gone after the next write.
    CReaderInfoBasic* kavio = nullptr;
    // The loop ended on the RF reader, so the Kavio is selected and read again before its page is
    // applied.
    TheApp().m_bSelectionLoading = 1;
    auto* page = Show<CReaderInfoInput>(kKvo, kKindInput, &kavio);
    ASSERT_NE(page, nullptr);
    kavio->OnApply();
    std::vector<uint32_t> ports;
    for (const InputConfigEntry& entry : HeldInputs(kKvo))
        ports.push_back(entry.nPort);
    // Read from the reader, not from the page: of the six seeded entries five are left, in their
    // old order.
    EXPECT_EQ(ports, (std::vector<uint32_t>{5, 21, 22, kInputPortTamper, 2})) << "port 20's function 7 dropped";
}

// On a Kavio one port takes one rule, whatever its function; on the RF page the function decides
// instead.
TEST_F(IOPages, InputAddRefusesAPortInUseIgnoresNotUseAndTheRFPageTakesOnlyItsFunctions)
{
    SeedInputs(kKvo, {In(20, 1)});
    auto* page = Show<CReaderInfoInput>(kKvo, kKindInput);
    ASSERT_NE(page, nullptr);

    // "Input 0" of the reader is port 20, which the seeded rule already uses. The different
    // function does not help.
    ExpectModal(InputDialog(nullptr, "Input 0", "Restart Device"));
    ExpectMessageBox();
    page->AddInput();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"The selected item already exists"}));

    // Forgets the earlier message, so the empty MessageTexts() below speaks for this Add alone.
    ClearModals();
    ExpectModal(InputDialog(nullptr, "Input 1", "Not Use"));
    page->AddInput();
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(page->Entries()->GetCount(), 1);

    ExpectModal(InputDialog("ZIO1", "Input 3", "Buzzer Input"));
    page->AddInput();
    // The function cell stays empty although the rule is kept, and the duration is 0 because it
    // comes from the dialog and not from In(), which sets 500.
    EXPECT_EQ(InputRows(*page).back(), "ZIO1|Input 3||N/O|Office hours|0");

    // The RF page: a second rule for a port is taken; a function it keeps no
    // row for is refused with a message rather than silently never written.
    auto* rf = Show<CReaderInfoInput>(kRfr, kKindInput);
    ASSERT_NE(rf, nullptr);
    ClearModals();
    ExpectModal(InputDialog(nullptr, "Input 1", "Generic Input"));
    rf->AddInput();
    ExpectModal(InputDialog(nullptr, "Input 1", "Restart Device"));
    rf->AddInput();
    ExpectModal(InputDialog(nullptr, "Input 2", "Access Granted Input"));
    ExpectMessageBox();
    rf->AddInput();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"The RF reader does not use this function."}));
    EXPECT_EQ(InputRows(*rf), (std::vector<std::string>{"ZIO1|Input 1|Generic Input|N/O|Office hours|0",
                                                        "ZIO1|Input 1|Restart Device|N/O|Office hours|0"}));
}

// Inputs and outputs differ when the server refuses: an input write goes on to the reader, while
// an output write stops, as the output save test shows.
TEST_F(IOPages, InputWriteStoresTheServerCopyFirstAndStillTellsTheReaderWhenThatFails)
{
    CReaderInfoBasic* kavio = nullptr;
    auto* page = Show<CReaderInfoInput>(kKvo, kKindInput, &kavio);
    ASSERT_NE(page, nullptr);
    // Drops the calls made while the page was loaded, so that the order below holds only what
    // Apply does.
    sim::Reset();
    kavio->OnApply();
    std::vector<std::string> calls;
    // Apply may write other sections too; keeping the names with "Input" limits the check to this
    // page's two calls.
    for (const std::string& call : sim::CallOrder())
        if (call.find("Input") != std::string::npos)
            calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"UpdateReaderInputInfo", "UpdateInputConfigToDevice"}));

    sim::Reset();
    sim::FailNext("UpdateReaderInputInfo", -502);
    ExpectMessageBox();
    kavio->OnApply();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to save data to server"}));
    EXPECT_EQ(Modals().back().style & wxICON_MASK, wxICON_ERROR);
    // The call still goes out once after the server's refusal, next to the error message.
    EXPECT_EQ(sim::CallCount("UpdateInputConfigToDevice"), 1);

    // The first generation: the server copy, then the input flag of the one record write.
    CReaderInfoBasic* orvex = nullptr;
    auto* first = Show<CReaderInfoInput>(kOrx, kKindInput, &orvex);
    ASSERT_NE(first, nullptr);
    ExpectModal(InputDialog(nullptr, "Input 1", "Generic Input"));
    first->AddInput();
    orvex->OnApply();
    auto info = std::make_unique<DeviceInfo>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, Item(kOrx), info.get()), 0);
    ASSERT_EQ(info->inputs.GetCount(), 1);
    EXPECT_EQ((*info->inputs.Items<InputConfigEntry>().begin())->nPort, 21u);
}

// Rows are matched by function and port only. Entries 0 and 2 differ in their switch, yet they
// count as the same rule.
TEST_F(IOPages, InputDeleteRemovesEveryEntryOfTheSelectedRowsFunctionAndPort)
{
    SeedInputs(kLnt, {In(20, 1), In(21, 4), In(20, 1, 1), In(22, 1)});
    auto* page = Show<CReaderInfoInput>(kLnt, kKindInput);
    ASSERT_NE(page, nullptr);
    // Both rows of one function and port selected: each would free the same entries.
    SelectInputRows(*page, {0, 2});
    page->DeleteInputs();
    EXPECT_EQ(InputRows(*page), (std::vector<std::string>{"1063|Input 1|Restart Device|N/O|Office hours|500",
                                                          "1063|Input 2|Generic Input|N/O|Office hours|500"}));
    // The entry list is checked as well as the rows: four entries less the pair on port 20 leaves
    // two.
    EXPECT_EQ(page->Entries()->GetCount(), 2);
    // One row of a pair takes its twin too.
    SeedInputs(kLnt, {In(23, 5), In(23, 5)});
    // The Lunet is still the selected reader, so without the flag Show would not load the device
    // again after the new seeding.
    TheApp().m_bSelectionLoading = 1;
    page = Show<CReaderInfoInput>(kLnt, kKindInput);
    SelectInputRows(*page, {1});
    page->DeleteInputs();
    EXPECT_TRUE(InputRows(*page).empty());
}

// Unlike Add, Modify does not refuse a port that another row uses.
TEST_F(IOPages, InputModifyEditsTheFirstSelectedRowsRuleAndTheRFPageKeepsOnlyItsFunctions)
{
    SeedInputs(kLnt, {In(20, 1), In(21, 4)});
    auto* page = Show<CReaderInfoInput>(kLnt, kKindInput);
    ASSERT_NE(page, nullptr);
    page->ModifyInput(); // no row selected: no dialog
    EXPECT_TRUE(Modals().empty());

    // A rule moved onto the port of another row: both rows stay.
    SelectInputRows(*page, {1});
    // Row 1 is port 21 with function 4, so the dialog has to open on "Restart Device" before
    // anything is changed.
    ExpectModal([](wxDialog* shown) -> int {
        auto* dialog = dynamic_cast<CSetupDeviceInputDlg*>(shown);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return wxID_CANCEL;
        Open(dialog);
        EXPECT_EQ(Selected(dialog->m_comboFunction), "Restart Device");
        Choose(dialog->m_comboPort, "Input 0"); // the port's functions again, from "Not Use"
        Choose(dialog->m_comboFunction, "Restart Device");
        Click(dialog, wxID_OK);
        dialog->Hide();
        return dialog->GetReturnCode();
    });
    page->ModifyInput();
    // The edited rule keeps its place in the list as well as its schedule and duration; only its
    // port went from 21 to 20.
    EXPECT_EQ(InputRows(*page), (std::vector<std::string>{"1063|Input 0|Generic Input|N/O|Office hours|500",
                                                          "1063|Input 0|Restart Device|N/O|Office hours|500"}));

    // The RF page: a function it keeps no row for is refused, the rule stays.
    SeedInputs(kRfr, {In(5, 1)});
    auto* rf = Show<CReaderInfoInput>(kRfr, kKindInput);
    ASSERT_NE(rf, nullptr);
    SelectInputRows(*rf, {0});
    // The refusal comes after OK, when the page looks at the dialog's result: the dialog itself
    // offers "LED Green Input".
    ExpectModal([](wxDialog* shown) -> int {
        auto* dialog = dynamic_cast<CSetupDeviceInputDlg*>(shown);
        Open(dialog);
        Choose(dialog->m_comboFunction, "LED Green Input");
        Click(dialog, wxID_OK);
        dialog->Hide();
        return dialog->GetReturnCode();
    });
    ExpectMessageBox();
    rf->ModifyInput();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"The RF reader does not use this function."}));
    EXPECT_EQ(InputRows(*rf), (std::vector<std::string>{"ZIO1|Input 1|Generic Input|N/O|Office hours|500"}));
}

// The rule is sent to the other reader straight from the page, before its own reader has been
// written.
TEST_F(IOPages, InputFirstGenerationStoresTheServerCopyAndSendsTheCurrentPageToAnother)
{
    CReaderInfoBasic* orvex = nullptr;
    auto* page = Show<CReaderInfoInput>(kOrx, kKindInput, &orvex);
    ASSERT_NE(page, nullptr);
    ExpectModal(InputDialog(nullptr, "Tamper", "Disable Device"));
    page->AddInput();
    EXPECT_EQ(InputRows(*page), (std::vector<std::string>{"1061|Tamper|Disable Device|||"}));

    // "Apply Currunt Page": the other Orvex's server copy, then its record's input section.
    sim::Reset();
    ASSERT_TRUE(orvex->ApplyToTarget(Item(kOrx2), false));
    // Compares the whole call list, so an extra read or a write of another section would fail here
    // as well.
    EXPECT_EQ(sim::CallOrder(), (std::vector<std::string>{"UpdateReaderInputInfo", "SetDeviceInfoToORVX"}));
    auto info = std::make_unique<DeviceInfo>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, Item(kOrx2), info.get()), 0);
    ASSERT_EQ(info->inputs.GetCount(), 1);
    EXPECT_EQ((*info->inputs.Items<InputConfigEntry>().begin())->nFunction, 5u);

    // The record write fails: the server copy is stored all the same.
    sim::FailNext("SetDeviceInfoToORVX", -201);
    orvex->OnApply();
    TakeStored(kOrx, DEVINFO_INPUTS);
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, Item(kOrx), info.get()), 0);
    EXPECT_EQ(info->inputs.GetCount(), 1);
}

// An empty page after a failed read does not mean that the reader has no rules. Writing it would
// replace the stored ones with nothing.
TEST_F(IOPages, AFailedInputReadLeavesThePageEmptyWritesNothingAndIsReadAgain)
{
    SeedInputs(kKvo, {In(20, 1)});
    sim::FailNext("SelectInputConfigFromDevice", -201);
    CReaderInfoBasic* kavio = nullptr;
    auto* page = Show<CReaderInfoInput>(kKvo, kKindInput, &kavio);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(InputRows(*page).empty());
    // The disabled list tells a failed read apart from a reader that holds no inputs.
    EXPECT_FALSE(page->List()->IsEnabled());
    sim::Reset();
    kavio->OnApply();
    EXPECT_EQ(sim::CallCount("UpdateReaderInputInfo"), 0);
    (*frame)->SetDeviceIcon(0, kKvo); // the reader answers again
    kavio->LoadCurrentTab();
    // Counted since the reset, so it covers both steps: Apply did not try to read, and loading the
    // tab read once.
    EXPECT_EQ(sim::CallCount("SelectInputConfigFromDevice"), 1);
    EXPECT_EQ(InputRows(*page).size(), 1u);
    EXPECT_TRUE(page->List()->IsEnabled());
}

// The fleet calls check the host themselves: a reader that is not the parent gives -307 for reads
// and writes alike, and the right host gives -201 while it is disconnected.
TEST_F(IOPages, AnRFReadersRulesAreReachedOnlyThroughItsOwnHost)
{
    SeedInputs(kRfr, {In(4, 1)});
    CObLinkedList read;
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectRFReaderInputConfigFromDevice, Item(kLnt), &read, kRfr), -307);
    CObLinkedList rf(false), hosts(false);
    rf.AddTail(Item(kRfr));
    hosts.AddTail(Item(kLnt));
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateRFReaderOutputConfigToDevice, &rf, &hosts), -307);
    ASSERT_EQ(sim::SetConnected(kKvo, false), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectRFReaderInputConfigFromDevice, Item(kKvo), &read, kRfr), -201);
    ASSERT_EQ(sim::SetConnected(kKvo, true), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectRFReaderInputConfigFromDevice, Item(kKvo), &read, kRfr), 0);
    // The same list was passed to the two failing reads; a single entry now shows that they added
    // nothing.
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ((*read.Items<InputConfigEntry>().begin())->nPort, 4u);
}

// ---- Output ----

TEST_F(IOPages, OutputRowsGroupRunsOfOneRelayAndNameEventsByThePagesTable)
{
    // A new relay row starts whenever device or relay changes from one rule to the next, so the
    // same relay can appear twice. On the Lunet device types 0 and 1 both show as the reader, and
    // event 100 gets no row. On the Kavio an event without a name keeps its row, and relay 2 of
    // ZIO3 has a group row without a relay name.
    const struct {
        uint32_t reader;
        std::vector<OutputEventEntry> rules;
        std::vector<std::string> rows;
    } cases[] = {
        // The reader's relay 0, module 0's relay 1, the reader's relay 0 again.
        {kLnt,
         {Out(1, 0, 0, true), Out(98 | 3 << 16, 2, 1, false), Out(8 | 1 << 16, 1, 0, true, 0, 12),
          Out(100, 0, 0, true)},
         {"1063|Relay 0", "  |Auth Success[1063]|5|Alarm On Event", "ZIO0|Relay 1",
          "  |Detect Input #2(ZIO1)|5|Alarm Off Event", "1063|Relay 0", "  |Left Auth Success[1063]|12|Alarm On Event"}},
        // Events without a row on a Kavio show only their source; other sources no suffix.
        {kKvo, {Out(8, 0, 0, true), Out(10 | 7 << 16, 0, 0, false), Out(49 | 5 << 16, 5, 2, true)},
         {"1062|Relay 0", "  |[1062]|5|Alarm On Event", "  ||5|Alarm Off Event", "ZIO3|",
          "  |Door Opened(ZIO3)|5|Alarm On Event"}},
        {kOrx, {Out(52, 0, 1, true)}, {"1061|Relay 1", "  |Held Open Door[1061]|5|Alarm On Event"}},
        {kRfr, {Out(97 | 2 << 16, 3, 0, true)}, {"ZIO1|Relay 0", "  |Detect Input #1(ZIO0)|5|Alarm On Event"}},
        {kRfr, {Out(2, 0, 0, false)}, {"17006|Relay 0", "  |Auth Fail[17006]|5|Alarm Off Event"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        SeedOutputs(c.reader, c.rules);
        TheApp().m_bSelectionLoading = 1;
        auto* page = Show<CReaderInfoOutput>(c.reader, kKindOutput);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(OutputRows(*page), c.rows);
    }

    // After the next Apply the rule without a row is gone from the server copy.
    CReaderInfoBasic* lunet = nullptr;
    TheApp().m_bSelectionLoading = 1;
    ASSERT_NE(Show<CReaderInfoOutput>(kLnt, kKindOutput, &lunet), nullptr);
    lunet->OnApply();
    std::vector<uint32_t> keys;
    for (const OutputEventEntry& rule : Copied(kLnt, true))
        keys.push_back(rule.nKey);
    // Event 100 was the one without a row. The other three keep their full keys, including the
    // source in the upper bits.
    EXPECT_EQ(keys, (std::vector<uint32_t>{1, 98 | 3 << 16, 8 | 1 << 16}));
}

// A rule without a signal takes that of the server's rule with the same event, relay and on/off
// side.
TEST_F(IOPages, OutputSaveTakesMissingSignalsFromTheServerCopyAndStopsWhenItCannotStoreIt)
{
    // The server copy knows the signals; the reader gives its rules back without.
    SeedOutputs(kKvo, {Out(1, 0, 0, true, 7), Out(1, 2, 0, false, 8), Out(2, 0, 0, true, 9)});
    // Makes sure that the reader really lost the signals; otherwise the result below would prove
    // nothing about the server's copy.
    ASSERT_EQ(Copied(kKvo, false).front().nSignalID, 0u);
    CReaderInfoBasic* kavio = nullptr;
    auto* page = Show<CReaderInfoOutput>(kKvo, kKindOutput, &kavio);
    ASSERT_NE(page, nullptr);
    // A new rule for module 0's relay 0, event 1, on: the device is not compared.
    Fill(*page->Rules(), std::vector<OutputEventEntry>{Out(1, 2, 0, true)});
    // The rule went straight into the list behind the rows, so they are built again from it.
    page->FillOutputList();
    kavio->OnApply();
    std::vector<uint32_t> signals;
    for (const OutputEventEntry& rule : Copied(kKvo, true))
        signals.push_back(rule.nSignalID);
    EXPECT_EQ(signals, (std::vector<uint32_t>{7, 8, 9, 7}));

    // The server refuses: the reader is not told to take its outputs.
    sim::Reset();
    sim::FailNext("UpdateReaderOutputInfo", -502);
    ExpectMessageBox();
    kavio->OnApply();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to save data to server"}));
    // Telling the reader now would make it take the server's old copy.
    EXPECT_EQ(sim::CallCount("UpdateOutputConfigToDevice"), 0);

    // The first generation leaves its outputs out of the record write.
    SeedOutputs(kRnd, {Out(1, 0, 0, true)});
    // Stored on the server without TakeStored, so the server has two rules and the reader one. The
    // difference shows later whether the reader was told to take its outputs.
    CObLinkedList stored;
    Fill(stored, std::vector<OutputEventEntry>{Out(1, 0, 0, true), Out(3, 0, 0, true)});
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateReaderOutputInfo, kRnd, &stored), 0);
    CReaderInfoBasic* rundo = nullptr;
    auto* first = Show<CReaderInfoOutput>(kRnd, kKindOutput, &rundo);
    ASSERT_NE(first, nullptr);
    sim::FailNext("UpdateReaderOutputInfo", -502);
    ExpectMessageBox();
    // The page reports the refusal by returning false, and Apply below uses this to leave out the
    // output section.
    EXPECT_FALSE(first->SaveToRecord(kRnd));
    ExpectMessageBox();
    sim::Reset();
    sim::FailNext("UpdateReaderOutputInfo", -502);
    rundo->OnApply();
    EXPECT_EQ(Copied(kRnd, false).size(), 1u) << "the reader did not take the server's two rules";
    EXPECT_EQ(sim::CallCount("SetDeviceInfoToORVX"), 1) << "the other sections are still written";
}

// The first two rules differ only in on and off, so a delete that matched by event and relay alone
// would remove both.
TEST_F(IOPages, OutputDeleteRemovesExactlyTheSelectedRowsRule)
{
    CReaderInfoOutput* page = nullptr;
    for (int chosen : {0, 1}) {
        SCOPED_TRACE(chosen);
        SeedOutputs(kKvo, {Out(48, 0, 0, true), Out(48, 0, 0, false), Out(49, 0, 1, true)});
        TheApp().m_bSelectionLoading = 1;
        page = Show<CReaderInfoOutput>(kKvo, kKindOutput);
        ASSERT_NE(page, nullptr);
        page->List()->Select(EventRow(*page, chosen));
        page->DeleteOutputs();
        ASSERT_EQ(page->Rules()->GetCount(), 2);
        const OutputEventEntry* kept = *page->Rules()->Items<OutputEventEntry>().begin();
        // The first rule left is the twin of the deleted one: off (0) after deleting row 0, on (1)
        // after deleting row 1.
        EXPECT_EQ(kept->bAlarmOn, chosen == 0 ? 0 : 1);
    }
    // A relay row removes nothing.
    page->List()->UnselectAll();
    // The first item of the tree is a relay row, for which there is no rule to remove.
    page->List()->Select(page->List()->GetFirstItem());
    page->DeleteOutputs();
    EXPECT_EQ(page->Rules()->GetCount(), 2);
}

TEST_F(IOPages, OutputDialogGetsThePagesModelValueAndModifyTheChosenRelaysRules)
{
    SeedOutputs(kLnt, {Out(48, 0, 0, true), Out(49, 0, 1, false), Out(1, 0, 1, true)});
    auto* page = Show<CReaderInfoOutput>(kLnt, kKindOutput);
    ASSERT_NE(page, nullptr);
    // Add closed with Cancel changes nothing.
    ExpectModal([](wxDialog* shown) -> int {
        auto* dialog = dynamic_cast<CSetupDeviceOutputDlg*>(shown);
        // A null dialog compares as 0, so a wrong dialog is reported as a failure instead of being
        // dereferenced.
        EXPECT_EQ(dialog ? dialog->m_nModel : 0, MODEL_LUNET);
        return wxID_CANCEL;
    });
    page->AddOutput();
    EXPECT_EQ(page->Rules()->GetCount(), 3);

    page->ModifyOutput(); // nothing selected: no dialog
    // The second relay row stands for relay 1's rules.
    const wxTreeListItem relay1 = page->List()->GetNextSibling(page->List()->GetFirstItem());
    page->List()->Select(relay1);
    ExpectModal([page](wxDialog* shown) -> int {
        auto* dialog = dynamic_cast<CSetupDeviceOutputDlg*>(shown);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return wxID_CANCEL;
        // Only Add hands over the page's model. Modify leaves it at -1 and passes the chosen relay
        // and the two rule lists instead.
        EXPECT_EQ(dialog->m_nModel, -1);
        EXPECT_EQ(dialog->m_bModify, 1);
        EXPECT_EQ(dialog->m_nDeviceType, 0);
        EXPECT_EQ(dialog->m_nRelay, 1);
        // The dialog works on the page's own list, not on a copy, so a deletion in it is a change
        // to the page.
        EXPECT_EQ(dialog->m_pRuleList, page->Rules());
        EXPECT_EQ(dialog->m_pSecondRuleList, &page->ServerCopy());
        Open(dialog);
        Click(dialog, CSetupDeviceOutputDlg::IDC_OFF_DELETE_ALL);
        dialog->Hide();
        return wxID_CANCEL; // the dialog's changes stand whatever closes it
    });
    page->ModifyOutput();
    // Relay 1 had an off rule and an on rule; deleting the off rules leaves its "Auth Success".
    // Relay 0's rule is in the same list and stays.
    EXPECT_EQ(OutputRows(*page), (std::vector<std::string>{"1063|Relay 0", "  |Tamper On[1063]|5|Alarm On Event",
                                                           "1063|Relay 1", "  |Auth Success[1063]|5|Alarm On Event"}));
}

// Three signals are in play: 4 in the source's server copy, 0 in what the source reader gives
// back, and 6 in the target's server copy.
TEST_F(IOPages, ApplyCurrentPageReadsTheSourceAndTheTargetsServerCopyWhenThePageDoesNotHoldTheSource)
{
    SeedOutputs(kKvo, {Out(51, 0, 0, true, 4)}); // the reader keeps it without its signal
    CObLinkedList target;
    Fill(target, std::vector<OutputEventEntry>{Out(51, 0, 0, true, 6)});
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateReaderOutputInfo, kKvo2, &target), 0);

    sim::FailNext("SelectOutputConfigFromDevice", -201);
    CReaderInfoBasic* kavio = nullptr;
    auto* page = Show<CReaderInfoOutput>(kKvo, kKindOutput, &kavio);
    ASSERT_NE(page, nullptr);
    // A negative value marks the failed read, so the page holds nothing that could be sent on.
    ASSERT_LT(page->m_nLastRead, 0);
    sim::Reset();
    ASSERT_TRUE(kavio->ApplyToTarget(Item(kKvo2), false));
    EXPECT_EQ(sim::CallCount("SelectOutputConfigFromDevice"), 1);
    // The one server read is for the target, whose signals fill the gaps; the source's 4 is never
    // asked for.
    EXPECT_EQ(sim::CallCount("SelectReaderOutputInfo"), 1);
    const std::vector<OutputEventEntry> stored = Copied(kKvo2, true);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].nSignalID, 6u) << "the target's own signal";
    // The target reader has taken the rule too, not just the server's copy.
    ASSERT_EQ(Copied(kKvo2, false).size(), 1u);
    EXPECT_EQ(Copied(kKvo2, false)[0].nKey, 51u);
}

TEST_F(IOPages, ANewcomerAddsAnInputAndAnOutputRuleOnAKavioAndFindsThemAgain)
{
    (*frame)->SetSize(1100, 720);
    if (!ScreenshotFolder().empty())
        (*frame)->Show();
    CReaderInfoBasic* kavio = nullptr;
    auto* inputs = Show<CReaderInfoInput>(kKvo, kKindInput, &kavio);
    ASSERT_NE(inputs, nullptr);
    // Goes through the container's OnAdd, which passes the command to the tab in front; the same
    // call opens the output dialog further down.
    ExpectModal(InputDialog(nullptr, "Input 1", "Generic Input", "io-input-dialog.png"));
    kavio->OnAdd();

    auto* outputs = Show<CReaderInfoOutput>(kKvo, kKindOutput);
    ASSERT_NE(outputs, nullptr);
    ExpectModal([](wxDialog* shown) -> int {
        auto* dialog = dynamic_cast<CSetupDeviceOutputDlg*>(shown);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return wxID_CANCEL;
        Open(dialog);
        Choose(dialog->m_comboDeviceType, "1062");
        Choose(dialog->m_comboSignal, "Short beep");
        Choose(dialog->m_on.event, "Auth Success");
        // The on and off halves of the dialog have their own event lists and Add buttons, so one
        // visit gives two rules for the same relay.
        Click(dialog, CSetupDeviceOutputDlg::IDC_ON_ADD);
        Choose(dialog->m_off.event, "Auth Fail");
        Click(dialog, CSetupDeviceOutputDlg::IDC_OFF_ADD);
        EXPECT_EQ(dialog->m_NewRules.GetCount(), 2);
        // Taken before Hide, while both new rules are in the dialog.
        SaveScreenshot(dialog, "io-output-dialog.png");
        dialog->Hide();
        return wxID_OK; // Save

    });
    kavio->OnAdd();
    // One Apply stores what was added on both tabs, although only the output tab is in front.
    kavio->OnApply();

    // Another reader, then back: the rows come from the reader again.
    ASSERT_NE(SelectReader(kLnt), nullptr);
    inputs = Show<CReaderInfoInput>(kKvo, kKindInput, &kavio);
    ASSERT_NE(inputs, nullptr);
    // The test did not add the tamper row; it comes from the reader, ahead of the new rule.
    EXPECT_EQ(InputRows(*inputs), (std::vector<std::string>{"1062|Tamper|Generic Input|||",
                                                            "1062|Input 1|Generic Input|N/O|Office hours|0"}));
    SaveScreenshot(frame->frame.get(), "io-input-page.png");
    outputs = Show<CReaderInfoOutput>(kKvo, kKindOutput);
    ASSERT_NE(outputs, nullptr);
    // The priority of 1 is the dialog's own; the rules made by Out() show 5.
    EXPECT_EQ(OutputRows(*outputs),
              (std::vector<std::string>{"1062|Relay 0", "  |Auth Success[1062]|1|Alarm On Event",
                                        "  |Auth Fail[1062]|1|Alarm Off Event"}));
    const std::vector<OutputEventEntry> stored = Copied(kKvo, true);
    ASSERT_EQ(stored.size(), 2u);
    // Read as signed, so an id of -1 fails the check just as 0 does.
    EXPECT_GT(static_cast<int32_t>(stored[0].nSignalID), 0) << "the signal setting stays on the server";
    SaveScreenshot(frame->frame.get(), "io-output-page.png");
}

} // namespace
