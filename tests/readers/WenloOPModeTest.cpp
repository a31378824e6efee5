// The "Operation Mode" tab of the Wenlo and Yarrow card readers over
// simulated readers: the operation block of the whole-device record shown and
// edited in place, the schedules of the modes the page does not offer put at
// 253, the smart-card configuration read and sent only where it belongs, and
// what Apply and Apply to Others send. The walk at the end also gives a Tarvo
// its T&A keys.

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/store/Store.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/opmode/OPModePages.h"
#include "readers/pages/ta/TAPages.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;

namespace {

// The failure texts print these ids in decimal, so 0x301 is looked for below as 769 and 0x302 as
// 770.
constexpr uint32_t kWenlo = 0x301;       // Mifare
constexpr uint32_t kWenlo2 = 0x302;      // Mifare, a target
constexpr uint32_t kWenloPlain = 0x303;  // no Mifare module
constexpr uint32_t kWenloDirect = 0x304; // Mifare, held by a console PC
constexpr uint32_t kWenloSerial = 0x305; // Mifare, on an RS485 line
constexpr uint32_t kWenloUsb = 0x306;    // Mifare, through a virtual USB link
constexpr uint32_t kYarrow = 0x307;      // no Mifare module
constexpr uint32_t kTarvo = 0x308;

using Page = CWenloOPModePage;

// Copies the four bytes out, so the offset need not suit the alignment of a uint32_t. The value
// comes in the machine's byte order and there is no range check: in a 100-byte block the offset
// may be at most 96.
uint32_t IntAt(const uint8_t* block, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

class WenloPages : public DeviceWindows {
protected:
    // The schedules and readers are stored before a test opens the main window. Each test may then
    // write blocks and card configurations to the simulated readers and call Open() when it is
    // ready.
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                      db.exec("INSERT INTO timezone(timezone_id, name) VALUES (1, 'Office Hours'), (7, 'Night Shift')");
                      return 0;
                  }),
                  0);
        SeedDevice(kWenlo, MODEL_WENLO, "Warehouse gate", 0, false, "WNL-M");
        SeedDevice(kWenlo2, MODEL_WENLO, "Loading bay", 0, false, "WNL-M");
        SeedDevice(kWenloPlain, MODEL_WENLO, "Side door", 0, false, "WNL-R");
        SeedDevice(kWenloDirect, MODEL_WENLO, "Desk", 0, false, "WNL-M");
        SeedDevice(kWenloSerial, MODEL_WENLO, "Cellar", 0, false, "WNL-M");
        SeedDevice(kWenloUsb, MODEL_WENLO, "Kiosk", 0, false, "WNL-M");
        SeedDevice(kYarrow, MODEL_YARROW, "Garden gate", 0, false, "YRW-R");
        SeedDevice(kTarvo, MODEL_TARVO, "Lobby", 0, false, "TRV-M");
        // The link types are set in the simulator after the readers are seeded. The console PC
        // attachment of kWenloDirect is a flag on the application's own device entry, so Open()
        // sets that one.
        ASSERT_EQ(sim::SetReaderConnType(kWenloSerial, CONN_RS485), 0);
        ASSERT_EQ(sim::SetReaderConnType(kWenloUsb, CONN_VIRTUAL_USB), 0);
    }
    // Goes in the reverse order of SetUp: the window goes first, then the reader pages, then the
    // base fixture.
    void TearDown() override
    {
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }
    // Starts a new frame, so a test that has reset the frame may call it again. The direct flag is
    // set here on each call, after the device view has been chosen, and before any reader is
    // selected.
    void Open()
    {
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
        (*frame)->m_nTabIndex = 0;
        // The desk's entry says it is attached to a console PC.
        TheApp().FindDevice(kWenloDirect)->bDirect = 1;
    }
    // Selects the reader with its Operation Mode tab in front.
    static Page* Show(uint32_t id)
    {
        // A missing container or a page of another type gives a null page. The EXPECT below
        // records the failure but does not stop the test, so callers check the pointer before they
        // use it.
        CReaderInfoBasic* container = SelectReaderOnTab(id, kKindOPMode);
        auto* page = container ? dynamic_cast<Page*>(container->PageOfKind(kKindOPMode)) : nullptr;
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Shows the reader again from what it holds now.
    static Page* ShowAfresh(uint32_t id)
    {
        // Selecting a reader that is already in front need not read it again, so the container is
        // told to load it explicitly. This throws away edits on the page that were not applied.
        Page* page = Show(id);
        if (page)
            EXPECT_EQ(page->GetContainer().LoadDevice(id), 1);
        return page;
    }
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }

    // Gives the application's entry if it has one, else a stand-alone item with just the id and
    // the model the simulator knows. That lets the helpers talk to a reader before Open(). The
    // stand-alone item is shared: the next call for an unlisted reader overwrites it, so use the
    // pointer at once and don't keep it.
    static DeviceListItem* Device(uint32_t id)
    {
        static DeviceListItem unlisted;
        if (DeviceListItem* listed = TheApp().FindDevice(id))
            return listed;
        unlisted = DeviceListItem{};
        unlisted.nDeviceID = id;
        unlisted.nModel = static_cast<uint32_t>(sim::GetModel(id));
        return &unlisted;
    }
    // Asks the reader itself, not the page, so a test can tell what was sent from what is merely
    // shown.
    static std::unique_ptr<DeviceInfo> Held(uint32_t id)
    {
        auto info = std::make_unique<DeviceInfo>();
        EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, Device(id), info.get()), 0);
        return info;
    }
    // Gives the reader an operation block (both of its flags).
    static void WriteBlock(uint32_t id, const std::array<uint8_t, 100>& block)
    {
        // The block spans two sections of the record. With the operation flag alone the reader
        // would keep its own fingerprint bytes, as the test of ApplyToTarget below shows.
        auto update = std::make_unique<DeviceInfoUpdate>();
        std::memcpy(update->body.opMode, block.data(), block.size());
        update->Set({DEVINFO_OPMODE, DEVINFO_FINGERPRINT});
        ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, Device(id), update.get()), 0);
    }
    // Reads the configuration first and changes three fields, so the rest goes back as the reader
    // had it. Flag 0 and index 1 make the page start with both "Not use Mifare" and "Use Data
    // Card" unticked.
    static void WriteCardConfig(uint32_t id, int32_t cisBlock)
    {
        MifareConfig config{};
        ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, Device(id), &config), 0);
        config.layout.nCisBlock = cisBlock;
        config.nOptionFlag = 0;
        config.nOptionIndex = 1;
        ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareConfigToDevice, Device(id), &config), 0);
    }
    static MifareConfig CardConfig(uint32_t id)
    {
        MifareConfig config{};
        EXPECT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, Device(id), &config), 0);
        return config;
    }

    // The operator's choice in a list, or click on a box.
    static void Choose(wxChoice* list, const wxString& text)
    {
        // The text must be in the list. If it isn't, the ASSERT leaves this helper alone and the
        // calling test runs on with the old selection.
        const int row = list->FindString(text);
        ASSERT_NE(row, wxNOT_FOUND) << text;
        // SetSelection sends no event in wxWidgets, so the choice event is built and sent by hand.
        // Without it the page's handler would not run and the block would stay unedited.
        list->SetSelection(row);
        wxCommandEvent event(wxEVT_CHOICE, list->GetId());
        event.SetEventObject(list);
        event.SetInt(row);
        list->ProcessWindowEvent(event);
    }
    // As with Choose, SetValue moves the tick without an event, and the handler runs because of
    // the event sent here.
    static void Click(wxCheckBox* box, bool ticked)
    {
        box->SetValue(ticked);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(ticked);
        box->ProcessWindowEvent(event);
    }
};

} // namespace

// Takes each control through the full round: operator's choice, block in the page, Apply, block in
// the reader, fresh load, control. The rounds share one reader and their changes add up there,
// which is harmless because the fields lie at separate offsets.
TEST_F(WenloPages, EachFieldOfTheBlockIsShownAndWrittenBackByItsControl)
{
    // One row per control: where its value lies in the block, how the operator sets it, and how to
    // read it back from the control.
    struct Field {
        const char* control;
        size_t offset;
        size_t width;
        uint32_t value; // what the operator chooses
        std::function<void(Page&)> choose;
        std::function<uint32_t(const Page&)> shown;
    };
    // These makers return functions that hold the member pointer, not a control, so the table can
    // be built before any page exists.
    auto list = [](wxChoice* Page::*member, const char* text) {
        return [member, text](Page& page) { Choose(page.*member, text); };
    };
    auto box = [](wxCheckBox* Page::*member) { return [member](Page& page) { Click(page.*member, true); }; };
    auto row = [](wxChoice* Page::*member) {
        return [member](const Page& page) { return static_cast<uint32_t>((page.*member)->GetSelection()); };
    };
    auto ticked = [](wxCheckBox* Page::*member) {
        return [member](const Page& page) { return static_cast<uint32_t>((page.*member)->GetValue()); };
    };
    // For the lists other than "Card Only" the value is the row number. "Card Only" holds a
    // schedule id instead: "Night Shift" is stored as 7 whatever its row, so it is read back
    // through m_modes.
    const Field fields[] = {
        {"Card Only", 8, 4, 7, list(&Page::m_comboCardOnly, "Night Shift"),
         [](const Page& page) { return page.m_modes.Selected(page.m_comboCardOnly).value_or(0); }},
        {"Double Mode", 28, 4, 1, box(&Page::m_checkDouble), ticked(&Page::m_checkDouble)},
        // A byte the reader keeps with its fingerprint settings: Apply sends both flags.
        {"Server Matching", 60, 1, 1, list(&Page::m_comboServerMatching, "Enable"), row(&Page::m_comboServerMatching)},
        {"Format Type", 84, 4, 1, list(&Page::m_comboFormatType, "Wiegand"), row(&Page::m_comboFormatType)},
        {"Byte Order", 88, 4, 1, list(&Page::m_comboByteOrder, "LSB"), row(&Page::m_comboByteOrder)},
        {"Bit Order", 92, 4, 1, list(&Page::m_comboBitOrder, "LSB"), row(&Page::m_comboBitOrder)},
        {"Use Wiegand Card Bypass", 96, 4, 1, box(&Page::m_checkWiegandBypass), ticked(&Page::m_checkWiegandBypass)},
    };
    // Every field at 0, the card-only schedule at 253.
    std::array<uint8_t, 100> block{};
    const uint32_t neutral = 253;
    // Each field starts at a value other than the one chosen for it below, so a control that did
    // nothing would be noticed.
    std::memcpy(block.data() + 8, &neutral, sizeof neutral);
    WriteBlock(kWenlo, block);
    Open();

    for (const Field& f : fields) {
        SCOPED_TRACE(f.control);
        Page* page = ShowAfresh(kWenlo);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->m_nDeviceID, kWenlo);
        f.choose(*page);
        // Server Matching is a single byte at 60. Reading four bytes there would mix in its
        // neighbours at 61 to 63.
        uint32_t inBlock = f.width == 1 ? page->m_pBlock[f.offset] : IntAt(page->m_pBlock, f.offset);
        EXPECT_EQ(inBlock, f.value) << "the control edits the block in place";
        page->GetContainer().OnApply();
        const auto held = Held(kWenlo);
        inBlock = f.width == 1 ? held->opMode[f.offset] : IntAt(held->opMode, f.offset);
        EXPECT_EQ(inBlock, f.value) << "Apply sends it";
        page = ShowAfresh(kWenlo);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(f.shown(*page), f.value) << "read again, the control shows it";
    }
}

// Merely showing the reader already changes the block in the page, so an Apply with no edits still
// writes 253 to the schedules not offered.
TEST_F(WenloPages, ShowingPutsTheOtherModesAt253AndApplyReturnsEveryOtherByteAsRead)
{
    std::array<uint8_t, 100> block{};
    // Since 7 is odd, the 100 values are all different modulo 256: byte 0 is 17, byte 1 is 24,
    // byte 35 wraps from 262 to 6. A byte that moved or was swapped therefore shows up.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(0x11 + 7 * i);
    WriteBlock(kWenlo, block);
    Open();
    Page* page = Show(kWenlo);
    ASSERT_NE(page, nullptr);
    for (size_t offset : {0u, 4u, 12u})
        EXPECT_EQ(IntAt(page->m_pBlock, offset), 253u) << offset;
    // Values the lists do not hold leave them as they were.
    EXPECT_EQ(page->m_comboFormatType->GetSelection(), 0);

    page->GetContainer().OnApply();
    const auto held = Held(kWenlo);
    for (size_t i = 0; i < block.size(); ++i) {
        // The schedules not offered are the integers at 0, 4 and 12, so bytes 0 to 7 and 12 to 15.
        // In little-endian order 253 is the byte 253 followed by three zeros, hence the test on i
        // % 4. Bytes 8 to 11 are the card-only schedule and must come back as read.
        const bool unoffered = i < 8 || (i >= 12 && i < 16);
        const uint8_t expected = unoffered ? (i % 4 == 0 ? 253 : 0) : block[i];
        EXPECT_EQ(held->opMode[i], expected) << "byte " << i;
    }
}

// Reading, sending and enabling follow different conditions. A reader may be read but not sent to,
// or have its card group enabled without being read at all.
TEST_F(WenloPages, TheCardConfigurationIsReadAndSentOnlyForAMifareReaderWithACardLayout)
{
    struct Case {
        uint32_t id;
        int32_t cisBlock;
        bool read, sent, cardGroup;
    };
    // A block number of 4 counts as a layout, while 0 and -1 both count as none. The USB reader
    // has a layout but is not sent one, because its configuration was not read.
    const Case cases[] = {
        {kWenlo, 4, true, true, true},
        {kWenlo2, 0, true, false, true},      // no layout: never sent
        {kWenloSerial, -1, true, false, true},
        {kWenloUsb, 4, false, false, true},   // not asked through a virtual USB link
        {kWenloPlain, 4, false, false, false}, // no Mifare module
    };
    for (const Case& c : cases)
        if (c.cardGroup)
            WriteCardConfig(c.id, c.cisBlock);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts the call counts afresh, so they cover this reader alone. The configurations
        // written above stay in the readers.
        sim::Reset();
        Page* page = Show(c.id);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->m_nDeviceID, c.id);
        // This count has to be taken before CardConfig is called below, since that helper makes
        // the same call.
        EXPECT_EQ(sim::CallCount("GetMifareConfigFromDevice"), c.read ? 1 : 0);
        for (const wxWindow* card : std::initializer_list<const wxWindow*>{page->m_groupMifare, page->m_checkNotUseMifare})
            EXPECT_EQ(card->IsEnabled(), c.cardGroup);
        if (c.read) {
            EXPECT_FALSE(page->m_checkNotUseMifare->GetValue());
            EXPECT_FALSE(page->m_checkDataCard->GetValue()) << "the card holds no data";
            EXPECT_TRUE(page->m_btnMifareLayout->IsEnabled());
        }
        // "Not use Mifare" takes the data-card box and the layout button with it.
        Click(page->m_checkNotUseMifare, true);
        EXPECT_FALSE(page->m_checkDataCard->IsEnabled());
        EXPECT_FALSE(page->m_btnMifareLayout->IsEnabled());
        page->GetContainer().OnApply();
        EXPECT_EQ(sim::CallCount("SetMifareConfigToDevice"), c.sent ? 1 : 0);
        // WriteCardConfig left the flag at 0, and the box is ticked for each reader. A 1 here
        // therefore proves the configuration was sent, and a 0 that the tick stayed in the page.
        if (c.cardGroup)
            EXPECT_EQ(CardConfig(c.id).nOptionFlag, c.sent ? 1 : 0);
    }

    // "Use Data Card" stores 0 for data on the card; the layout goes along.
    Page* page = Show(kWenlo);
    // The loop left kWenlo with "Not use Mifare" ticked, which disables the data-card box, so that
    // is undone first.
    Click(page->m_checkNotUseMifare, false);
    Click(page->m_checkDataCard, true);
    EXPECT_EQ(page->m_MifareConfig.nOptionIndex, 0);
    page->GetContainer().OnApply();
    EXPECT_EQ(CardConfig(kWenlo).nOptionIndex, 0);
    EXPECT_EQ(CardConfig(kWenlo).layout.nCisBlock, 4);

    // A configuration that cannot be read: said, the boxes stay, the block is
    // shown, and nothing is sent in its place.
    Click(page->m_checkDataCard, false);
    // The reader now holds "Use Data Card" while the page has just been unticked. Had the read
    // succeeded the box would be ticked again, so the unticked box below shows that the failed
    // read left it alone. The load as a whole still returns 1.
    sim::FailNext("GetMifareConfigFromDevice", -201);
    ASSERT_EQ(page->GetContainer().LoadDevice(kWenlo), 1);
    EXPECT_EQ(StatusText(), "Fail to read parameters from Device[ID:769]");
    EXPECT_EQ(page->m_nDeviceID, kWenlo);
    EXPECT_TRUE(page->m_comboCardOnly->IsEnabled());
    EXPECT_FALSE(page->m_checkDataCard->GetValue());
    // Clears the counts of the earlier Applies, so the 0 and the 1 below belong to the next one.
    sim::Reset();
    page->GetContainer().OnApply();
    EXPECT_EQ(sim::CallCount("SetMifareConfigToDevice"), 0);
    EXPECT_EQ(sim::CallCount("SetDeviceInfoToORVX"), 1);
}

// The source page is edited but not applied to its own reader: the targets must get what the page
// shows, not what kWenlo holds.
TEST_F(WenloPages, ApplyCurrentPageSendsTheOperationFlagAloneAndTheCardConfigurationToAMifareTarget)
{
    WriteCardConfig(kWenlo, 4);
    // The targets' own fingerprint part and Wiegand section.
    for (uint32_t target : {kWenlo2, kWenloPlain}) {
        auto update = std::make_unique<DeviceInfoUpdate>();
        // 0x44 marks the targets' own bytes. After the transfer it may remain in the fingerprint
        // part and nowhere else in the block.
        std::memset(update->body.opMode, 0x44, sizeof update->body.opMode);
        update->body.wiegand[0] = 0x77;
        update->Set({DEVINFO_OPMODE, DEVINFO_FINGERPRINT, DEVINFO_WIEGAND});
        ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, Device(target), update.get()), 0);
    }
    Open();
    // Taken before the page edits anything, to compare at the end with what the shown reader still
    // holds.
    const uint32_t heldCardOnly = IntAt(Held(kWenlo)->opMode, 8);
    Page* page = Show(kWenlo);
    ASSERT_NE(page, nullptr);
    Choose(page->m_comboCardOnly, "Office Hours");
    // This byte belongs to the fingerprint settings, so the page's copy now differs from the 0x44
    // in the targets.
    Choose(page->m_comboServerMatching, "Enable");
    Click(page->m_checkNotUseMifare, true);
    std::array<uint8_t, 100> block{};
    // A copy of the page's block after the edits. It serves as the expected content of the targets
    // and, at the end, as proof that a refused write left the page alone.
    std::memcpy(block.data(), page->m_pBlock, block.size());

    CReaderInfoBasic& container = page->GetContainer();
    for (uint32_t target : {kWenlo2, kWenloPlain}) {
        SCOPED_TRACE(target);
        sim::Reset();
        EXPECT_TRUE(container.ApplyToTarget(Device(target), false));
        const auto held = Held(target);
        for (size_t i = 0; i < block.size(); ++i) {
            // Inside the fingerprint part the target's own 0x44 must survive, and outside it the
            // byte must be the page's.
            const bool fingerprint = i >= DeviceInfo::kFingerprintPartOffset &&
                                     i < DeviceInfo::kFingerprintPartOffset + DeviceInfo::kFingerprintPartSize;
            EXPECT_EQ(held->opMode[i], fingerprint ? 0x44 : block[i]) << "byte " << i;
        }
        EXPECT_EQ(held->wiegand[0], 0x77) << "no other section goes with the block";
        EXPECT_EQ(sim::CallCount("SetDeviceInfoToORVX"), 1);
        const bool mifare = target == kWenlo2;
        // The plain target has no Mifare module, so it gets the block without the card
        // configuration.
        EXPECT_EQ(sim::CallCount("SetMifareConfigToDevice"), mifare ? 1 : 0);
        if (mifare)
            EXPECT_EQ(CardConfig(target).nOptionFlag, 1);
    }
    EXPECT_EQ(IntAt(Held(kWenlo)->opMode, 8), heldCardOnly) << "the shown reader gets nothing before Apply";

    // A target that refuses the block: said, and the page keeps its block.
    sim::FailNext("SetDeviceInfoToORVX", -201);
    // A refused write is reported by the return value 0 as well as by the status text, where 770
    // is kWenlo2.
    EXPECT_EQ(page->WriteToDevice(kWenlo2, 1), 0);
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:770]");
    EXPECT_EQ(std::memcmp(page->m_pBlock, block.data(), block.size()), 0);
}

TEST_F(WenloPages, ServerMatchingFollowsTheLinkAndTheYarrowStartsWithoutMifare)
{
    Open();
    struct Link {
        uint32_t id;
        bool serverMatching;
    };
    // Of these links only the first, neither direct, serial nor virtual USB, allows server
    // matching. The card-only list stays usable on all four, so the page as a whole isn't
    // disabled.
    for (const Link& link : {Link{kWenlo, true}, Link{kWenloDirect, false}, Link{kWenloSerial, false},
                             Link{kWenloUsb, false}}) {
        SCOPED_TRACE(link.id);
        Page* page = Show(link.id);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_nDeviceID, link.id);
        EXPECT_EQ(page->m_comboServerMatching->IsEnabled(), link.serverMatching);
        EXPECT_TRUE(page->m_comboCardOnly->IsEnabled());
    }

    struct Start {
        uint32_t id;
        const char* caption;
        bool notUseMifare;
    };
    // Neither reader has a Mifare module, yet the box starts ticked on the Yarrow and unticked on
    // the Wenlo, so the start value follows the model and not the module.
    for (const Start& s : {Start{kYarrow, "Yarrow Time", true}, Start{kWenloPlain, "Wenlo Time", false}}) {
        SCOPED_TRACE(s.caption);
        Page* page = Show(s.id);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_clock->GetSizer()->GetStaticBox()->GetLabel(), s.caption);
        EXPECT_EQ(page->m_checkNotUseMifare->GetValue(), s.notUseMifare);
        // No block was written to these readers, so 253 is the schedule they start with. The
        // fallback of 0 makes an empty selection fail the check.
        EXPECT_EQ(page->m_modes.Selected(page->m_comboCardOnly).value_or(0), 253u);
        // The newest time zone heads the list.
        EXPECT_EQ(page->m_comboCardOnly->GetString(0), "Always");
    }
}

// The manager level loses both clock buttons but can still use the host-time box.
TEST_F(WenloPages, AReadOnlyAdministratorCanNeitherGetNorSetTheReadersTime)
{
    struct Level {
        int level;
        bool clockButtons;
    };
    for (const Level& l : {Level{ADMIN_LEVEL_ADMINISTRATOR, true}, Level{ADMIN_LEVEL_MANAGER, false}}) {
        SCOPED_TRACE(l.level);
        // The login comes before Open(), so the window and its pages are built under the level
        // being tested.
        LogInAs(l.level);
        Open();
        Page* page = Show(kWenlo);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_nDeviceID, kWenlo);
        EXPECT_EQ(page->m_clock->m_btnGetTime->IsEnabled(), l.clockButtons);
        EXPECT_EQ(page->m_clock->m_btnSetTime->IsEnabled(), l.clockButtons);
        EXPECT_TRUE(page->m_clock->m_checkHostTime->IsEnabled());
        // Closes the window, so that the next level starts with new pages.
        frame.reset();
    }
}

TEST_F(WenloPages, ANewcomerSetsAWenloAndATarvosKeysAppliesAndFindsBothAgain)
{
    Open();
    (*frame)->SetSize(1180, 820);
    // The window is shown and the tree expanded just for screenshots. Without a screenshot folder
    // the same steps run on a hidden window.
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        (*frame)->m_pDeviceTree->ExpandAll();
    }

    // The Wenlo: card-only mode on office hours, Wiegand card IDs, least significant byte first.
    Page* wenlo = Show(kWenlo);
    ASSERT_NE(wenlo, nullptr);
    Choose(wenlo->m_comboCardOnly, "Office Hours");
    Choose(wenlo->m_comboFormatType, "Wiegand");
    Choose(wenlo->m_comboByteOrder, "LSB");
    wenlo->GetContainer().OnApply();
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "opmode-wenlo.png");

    // The Tarvo: three keys with captions in Event Fix, the second one fixed.
    CReaderInfoBasic* container = SelectReaderOnTab(kTarvo, kKindTA);
    ASSERT_NE(container, nullptr);
    auto* keys = dynamic_cast<CTAPageB*>(container->PageOfKind(kKindTA));
    ASSERT_NE(keys, nullptr);
    // Empties the list first, so the three rows compared at the end are exactly those added here.
    keys->DeleteAllKeys();
    Choose(keys->m_comboMode, "Event Fix");
    // AddKey takes its row from the key, caption and fixed controls, so they are filled in before
    // each call.
    for (auto [key, caption, fixed] : {std::tuple{"F1", "Arrive", false}, std::tuple{"F2", "Lunch", true},
                                       std::tuple{"EXT01", "Leave", false}}) {
        Choose(keys->m_comboKey, key);
        // ChangeValue sets the text without sending a text event.
        keys->m_editCaption->ChangeValue(caption);
        keys->m_checkFixed->SetValue(fixed);
        keys->AddKey();
    }
    container->OnApply();
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "ta-tarvo.png");

    // Another reader, then each again: the pages show what the readers hold.
    ASSERT_NE(Show(kWenlo2), nullptr);
    wenlo = ShowAfresh(kWenlo);
    ASSERT_NE(wenlo, nullptr);
    EXPECT_EQ(wenlo->m_comboCardOnly->GetStringSelection(), "Office Hours");
    EXPECT_EQ(wenlo->m_comboFormatType->GetStringSelection(), "Wiegand");
    EXPECT_EQ(wenlo->m_comboByteOrder->GetStringSelection(), "LSB");
    // The flag is set before the selection so that it is in force while the Tarvo is being
    // selected. ShowAfresh is no use here, as it expects an operation mode page.
    TheApp().m_bSelectionLoading = 1;
    container = SelectReaderOnTab(kTarvo, kKindTA);
    ASSERT_NE(container, nullptr);
    keys = dynamic_cast<CTAPageB*>(container->PageOfKind(kKindTA));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->m_comboMode->GetStringSelection(), "Event Fix");
    std::vector<std::string> rows;
    // Joins key, caption and fixed state into one string per row, such as "F2 Lunch Use", so a
    // single comparison checks the content, the number of rows and their order.
    for (long row = 0; row < keys->m_listKeys->GetItemCount(); ++row)
        rows.push_back((keys->m_listKeys->GetItemText(row, CTAPageB::COL_KEY) + " " +
                        keys->m_listKeys->GetItemText(row, CTAPageB::COL_CAPTION) + " " +
                        keys->m_listKeys->GetItemText(row, CTAPageB::COL_FIXED))
                           .utf8_string());
    EXPECT_EQ(rows, (std::vector<std::string>{"F1 Arrive Not Use", "F2 Lunch Use", "EXT01 Leave Not Use"}));
}
