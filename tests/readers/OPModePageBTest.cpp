// The "Operation Mode" tab of the Tarvo, Vimra and Ulvan: one page design over
// each model's table row. Every field is shown from and written to its place
// in the reader's record, the lists keep their defaults, the schedules keep
// apart within each group, and the page reads, holds and writes its section
// as the readers' page protocol asks.

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/timectrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/SectionRecords.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SmartCardLayout.h"
#include "platform/managers/store/Store.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/opmode/OPModePages.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;
using ostrel::readers::opmodeb::Option;

namespace {

// Compared whole with the text of the message box in the duplicate-rule test, so a change of
// wording in the page has to be made here too.
constexpr char kDuplicate[] = "Time is duplicate, so please select another time.";

// Readers of the tests.
constexpr uint32_t kTarvo = 0x201;        // Mifare
constexpr uint32_t kVimra = 0x202;        // Mifare
constexpr uint32_t kUlvan = 0x203;        // Mifare
constexpr uint32_t kTarvo2 = 0x204;       // targets of Apply to Others
constexpr uint32_t kTarvo3 = 0x205;
constexpr uint32_t kVimra2 = 0x206;
constexpr uint32_t kUlvan2 = 0x207;
constexpr uint32_t kTarvoPlain = 0x208;   // no card module
constexpr uint32_t kVimraPlain = 0x209;
constexpr uint32_t kUlvanPlain = 0x20A;
constexpr uint32_t kUlvanVirtual = 0x20B; // Mifare, reached through a virtual USB link
constexpr uint32_t kUlvanDirect = 0x20C;  // Mifare, attached to a console PC

// These names are the keys by which sim::FailNext plants a failure and sim::CallCount counts
// calls, so they must match the operation the page uses for that model. A model that is neither
// Tarvo nor Vimra falls through to the Ulvan's name.
const char* ReadOp(uint32_t model)
{
    return model == MODEL_TARVO ? "SelectOPModeInfoFromTRV"
           : model == MODEL_VIMRA ? "SelectOPModeInfoFromVMR"
                                  : "SelectOPModeInfoFromULV";
}

// Pairs with ReadOp: same choice by model, for the write side.
const char* WriteOp(uint32_t model)
{
    return model == MODEL_TARVO ? "UpdateOPModeInfoToTRV"
           : model == MODEL_VIMRA ? "UpdateOPModeInfoToVMR"
                                  : "UpdateOPModeInfoToULV";
}

// A field of a record, and one put into it.
uint32_t Get(const std::vector<uint8_t>& record, size_t offset, size_t width)
{
    // Starting from zero matters for one-byte fields: only width bytes are copied, into the low
    // end on a little-endian machine, and the rest stay 0. Byte 40 holding 1, read with width 1,
    // gives 1. Nothing checks the range, so offset plus width must lie within the record and width
    // must not exceed 4.
    uint32_t value = 0;
    std::memcpy(&value, record.data() + offset, width);
    return value;
}

// The reverse of Get, with the same limits: the low width bytes of the value are stored and the
// neighbours are left alone. Put(record, 60, 1, 1) changes byte 60 and not the padding at 61 to
// 63.
void Put(std::vector<uint8_t>& record, size_t offset, size_t width, uint32_t value)
{
    std::memcpy(record.data() + offset, &value, width);
}

// The bytes no page control shows, by model (reserved, and the padding after
// one-byte fields).
const std::vector<std::pair<size_t, size_t>>& Unshown(uint32_t model)
{
    // Each pair is an offset and a length. For the Tarvo, {28, 4} covers bytes 28 to 31, between
    // the 1:N schedule at 24 and Double Mode at 32, and {41, 3} is the padding after the one-byte
    // Private Auth at 40. A new field placed in one of these ranges has to be taken out of the
    // table, or the field test will mark it as unshown.
    static const std::map<uint32_t, std::vector<std::pair<size_t, size_t>>> ranges = {
        {MODEL_TARVO, {{28, 4}, {41, 3}, {61, 3}, {69, 3}}},
        {MODEL_VIMRA, {{60, 4}, {73, 3}, {90, 2}}},
        {MODEL_ULVAN, {{8, 12}, {29, 3}, {44, 12}, {58, 2}}},
    };
    // at() throws for a model without a row, so a test for a new model stops here instead of
    // running with no marked bytes.
    return ranges.at(model);
}

// Fixture of all the tests here: SetUp seeds the time zones and readers, Open starts the main
// frame over them, and Show or Reload brings up a page. Record and PutRecord reach the reader's
// own record through the Fleet operations, past the page, so a test can compare what the page
// shows with what the reader holds.
class OPModePagesB : public DeviceWindows {
protected:
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        RegisterOPModePages();
        // Kept so that TearDown can put it back: the clock test replaces this process-wide
        // function with a fixed time.
        m_clock = UtcClock();
        // The ids 1 to 3 are the schedule values the tests put into records. The other two values,
        // 253 and 254, have no row here; the lists show them as "No Time" and "Always".
        ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                      db.exec("INSERT INTO timezone(timezone_id, name) VALUES"
                              " (1, 'Office Hours'), (2, 'Night Shift'), (3, 'Weekend')");
                      return 0;
                  }),
                  0);
        // The last argument ends in -M for the readers listed above as Mifare and in -F for the
        // plain ones; the card test depends on that split.
        SeedDevice(kTarvo, MODEL_TARVO, "Main entrance", 0, false, "TRV-M");
        SeedDevice(kVimra, MODEL_VIMRA, "Lab", 0, false, "VMR-M");
        SeedDevice(kUlvan, MODEL_ULVAN, "Parking", 0, false, "ULV-M");
        SeedDevice(kTarvo2, MODEL_TARVO, "Side entrance", 0, false, "TRV-M");
        SeedDevice(kTarvo3, MODEL_TARVO, "Loading bay", 0, false, "TRV-M");
        SeedDevice(kVimra2, MODEL_VIMRA, "Clean room", 0, false, "VMR-M");
        SeedDevice(kUlvan2, MODEL_ULVAN, "Garage", 0, false, "ULV-M");
        SeedDevice(kTarvoPlain, MODEL_TARVO, "Staff door", 0, false, "TRV-F");
        SeedDevice(kVimraPlain, MODEL_VIMRA, "Archive", 0, false, "VMR-F");
        SeedDevice(kUlvanPlain, MODEL_ULVAN, "Bike shed", 0, false, "ULV-F");
        SeedDevice(kUlvanVirtual, MODEL_ULVAN, "Kiosk", 0, false, "ULV-M");
        SeedDevice(kUlvanDirect, MODEL_ULVAN, "Desk", 0, false, "ULV-M");
    }
    void TearDown() override
    {
        // The frame made by Open goes before the page registrations are cleared, and the base
        // fixture, set up first, is taken down last.
        frame.reset();
        ClearReaderPages();
        UtcClock() = m_clock;
        DeviceWindows::TearDown();
    }
    void Open()
    {
        // Called by each test and not by SetUp, so that a test can change something beforehand, as
        // the read-only administrator's login does.
        StartFrame();
        // A failed ASSERT leaves Open alone, not the test that called it.
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
        (*frame)->m_nTabIndex = 0;
        // The kiosk's entry says it is reached through a virtual USB link, the
        // desk's that it is attached to a console PC.
        TheApp().FindDevice(kUlvanVirtual)->nConnType = CONN_VIRTUAL_USB;
        // Both connection settings are put on the application's device entries, not in the
        // database, so they are made once the frame has started. FindDevice's result is used
        // unchecked and relies on SetUp having seeded these ids.
        TheApp().FindDevice(kUlvanDirect)->bDirect = 1;
    }
    // Another tab of the reader's container and back, as the operator's clicks do.
    static void LeaveTabAndComeBack(CReaderInfoBasic& container)
    {
        // The Network tab is looked up by kind, since its position depends on the reader's tab
        // list. Tab 0 is taken as the operation mode tab, as Show does too.
        const auto& tabs = container.GetModel().tabs;
        for (size_t tab = 0; tab < tabs.size(); ++tab)
            if (tabs[tab] == kKindNetwork)
                container.SelectTab(static_cast<int>(tab));
        container.SelectTab(0);
    }
    // Returns null after recording a failure, so callers check the pointer with ASSERT_NE before
    // using it. EXPECT is used here because ASSERT needs a function that returns void. A page that
    // already holds this reader's record is shown without a new read; Reload is there for that.
    CReaderInfoOPModeB* Show(uint32_t id)
    {
        CReaderInfoBasic* container = SelectReader(id);
        EXPECT_NE(container, nullptr);
        if (!container)
            return nullptr;
        container->SelectTab(0);
        // The cast gives null when the registered page is of another class, and the next check
        // then fails.
        auto* page = dynamic_cast<CReaderInfoOPModeB*>(container->PageOfKind(kKindOPMode));
        EXPECT_NE(page, nullptr);
        return page;
    }
    // Shown afresh from the reader, as the main frame's reload asks.
    CReaderInfoOPModeB* Reload(uint32_t id)
    {
        // Show comes first so that the page's container is the current one; the flag is then set
        // right before LoadCurrentTab, which needs it to read again instead of showing the held
        // record.
        CReaderInfoOPModeB* page = Show(id);
        if (!page)
            return nullptr;
        TheApp().m_bSelectionLoading = 1;
        page->GetContainer().LoadCurrentTab();
        return page;
    }
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }

    // Asks the reader itself with its model's read operation. The buffer has the model's record
    // size and starts at zero, so a failed read fails the test and returns zeros, not stray
    // memory.
    static std::vector<uint8_t> Record(uint32_t id)
    {
        DeviceListItem* device = TheApp().FindDevice(id);
        const uint32_t model = static_cast<uint32_t>(sim::GetModel(id));
        std::vector<uint8_t> record(OPModeInfoSize(model), 0);
        const int result = model == MODEL_TARVO ? OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, device, record.data(), nullptr)
                           : model == MODEL_VIMRA
                               ? OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, device, record.data(), nullptr)
                               : OSTREL_CALL(Fleet, SelectOPModeInfoFromULV, device, record.data(), nullptr);
        EXPECT_EQ(result, 0);
        return record;
    }
    // The record comes by value because the write operations are handed a pointer into a buffer
    // that can be changed; the caller's vector stays as it was and can serve as the expected
    // value. Writing this way skips the page's duplicate rule, so records that the page would
    // refuse can be set up.
    static void PutRecord(uint32_t id, std::vector<uint8_t> record)
    {
        DeviceListItem* device = TheApp().FindDevice(id);
        const uint32_t model = static_cast<uint32_t>(sim::GetModel(id));
        const int result = model == MODEL_TARVO ? OSTREL_CALL(Fleet, UpdateOPModeInfoToTRV, device, record.data(), nullptr)
                           : model == MODEL_VIMRA
                               ? OSTREL_CALL(Fleet, UpdateOPModeInfoToVMR, device, record.data(), nullptr)
                               : OSTREL_CALL(Fleet, UpdateOPModeInfoToULV, device, record.data(), nullptr);
        ASSERT_EQ(result, 0);
    }

    // The operator picks a row by its text.
    static void Pick(CReaderInfoOPModeB& page, Option option, const std::string& text)
    {
        // wxChoice sends no event when SetSelection is called from code, so the page's handler is
        // called by hand after the row is set. A text that is not in the list ends Pick before the
        // handler runs.
        wxChoice* choice = page.OptionChoice(option);
        const int row = choice->FindString(wxString::FromUTF8(text));
        ASSERT_NE(row, wxNOT_FOUND) << text;
        choice->SetSelection(row);
        page.OnOption(option);
    }
    // The operator picks a time zone in a grouped mode's list.
    static bool Choose(CScheduleModes& modes, size_t mode, uint32_t schedule)
    {
        // Entries and list rows run in step: the index found for an id is used directly as the
        // row. That is why this works for the Ulvan as well, whose list runs the other way. The
        // result is the page's verdict, true when the schedule was accepted.
        const auto& entries = modes.Entries();
        for (size_t row = 0; row < entries.size(); ++row)
            if (entries[row].id == schedule) {
                modes.Modes()[mode].choice->SetSelection(static_cast<int>(row));
                return modes.OnScheduleChange(mode);
            }
        // The false returned next could pass for a refusal, so the failure is recorded here to
        // keep a missing time zone from satisfying a test that expects one.
        ADD_FAILURE() << "no time zone " << schedule;
        return false;
    }
    // Joins the rows with "|" so that one comparison checks texts, count and order together.
    static std::string Rows(wxChoice* choice)
    {
        std::string rows;
        for (unsigned row = 0; row < choice->GetCount(); ++row)
            rows += (row ? "|" : "") + choice->GetString(row).utf8_string();
        return rows;
    }

    // The clock function found at SetUp.
    std::function<int64_t()> m_clock;
};

// ---- Fields ----

TEST_F(OPModePagesB, EveryFieldIsShownFromAndWrittenToItsPlaceLeavingTheRestAsRead)
{
    // A control's row: what the reader holds, the text shown, the row the
    // operator picks and what the reader holds then. Options name the
    // control; a grouped mode is reached by its index in the page's modes.
    struct Case {
        uint32_t reader;
        const char* control;
        // A function and not a pointer, since the page exists only after the Reload inside the
        // loop.
        std::function<wxChoice*(CReaderInfoOPModeB&)> list;
        size_t offset;
        size_t width;
        uint32_t held;
        const char* shown;
        const char* picked;
        uint32_t stored;
    };
    // The option is captured by value because the returned function is stored in the table and
    // outlives this call.
    auto option = [](Option o) { return [o](CReaderInfoOPModeB& p) { return p.OptionChoice(o); }; };
    auto format = [](int which) {
        return [which](CReaderInfoOPModeB& p) {
            return which == 0 ? p.m_comboFormatType : which == 1 ? p.m_comboByteOrder : p.m_comboBitOrder;
        };
    };
    // The index counts through all the groups of the model. Each grouped mode takes four bytes
    // from the start of the record, so index 3 goes with offset 12 and index 13 with offset 52.
    auto mode = [](size_t m) { return [m](CReaderInfoOPModeB& p) { return p.m_modes.Modes()[m].choice; }; };
    // Time zones are stored by id, so picking "Weekend" stores 3, and the timeouts are stored as
    // their number, so "30 sec" stores 30 and not its row, 5. On one-byte switches the held values
    // 2, 3 and 5 check that a value above 1 still shows the "on" row.
    const Case cases[] = {
        {kTarvo, "Card Only", mode(3), 12, 4, 2, "Night Shift", "Weekend", 3},
        {kTarvo, "1:N Operation Mode", option(Option::OneToNMode), 20, 4, 2, "Function Key", "None", 0},
        {kTarvo, "1:N Schedule", option(Option::OneToNSchedule), 24, 4, 2, "Night Shift", "Weekend", 3},
        {kTarvo, "Double Mode", option(Option::DoubleMode), 32, 4, 1, "Office Hours", "Always", 254},
        {kTarvo, "Private Auth", option(Option::PrivateAuth), 40, 1, 1, "Enable", "Disable", 0},
        {kTarvo, "Format Type", format(0), 44, 4, 1, "Wiegand", "Normal", 0},
        {kTarvo, "Byte Order", format(1), 48, 4, 1, "LSB", "MSB", 0},
        {kTarvo, "Bit Order", format(2), 52, 4, 0, "MSB", "LSB", 1},
        {kTarvo, "Two Sensor Mode", option(Option::TwoSensorMode), 56, 4, 1, "Fusion Mode", "Fast Mode", 0},
        {kTarvo, "Face Fusion", option(Option::FaceFusion), 60, 1, 1, "Use", "Not Use", 0},
        {kTarvo, "Fusion Time out", option(Option::FusionTimeout), 64, 4, 7, "7", "20", 20},
        {kTarvo, "Detect Face", option(Option::DetectFace), 68, 1, 3, "Use", "Not Use", 0},
        {kVimra, "ID + Face", mode(1), 4, 4, 1, "Office Hours", "No Time", 253},
        {kVimra, "Card + Face", mode(6), 24, 4, 2, "Night Shift", "Office Hours", 1},
        {kVimra, "Face + Func Key", mode(13), 52, 4, 3, "Weekend", "Night Shift", 2},
        {kVimra, "Double Mode", option(Option::DoubleMode), 64, 4, 3, "Weekend", "No Time", 253},
        {kVimra, "Private Auth", option(Option::PrivateAuth), 72, 1, 0, "Disable", "Enable", 1},
        {kVimra, "Format Type", format(0), 76, 4, 1, "Wiegand", "Normal", 0},
        {kVimra, "Byte Order", format(1), 80, 4, 0, "MSB", "LSB", 1},
        {kVimra, "Bit Order", format(2), 84, 4, 1, "LSB", "MSB", 0},
        {kVimra, "Detect Face", option(Option::DetectFace), 88, 1, 2, "Use", "Not Use", 0},
        {kVimra, "Server Matching", option(Option::ServerMatching), 89, 1, 5, "Enable", "Disable", 0},
        {kVimra, "Matching Timeout", option(Option::MatchingTimeout), 92, 4, 7, "7 sec", "30 sec", 30},
        {kUlvan, "ID/Card + Password", mode(1), 4, 4, 3, "Weekend", "Office Hours", 1},
        {kUlvan, "Double Mode", option(Option::DoubleMode), 20, 4, 2, "Night Shift", "Weekend", 3},
        {kUlvan, "Private Auth", option(Option::PrivateAuth), 28, 1, 1, "Enable", "Disable", 0},
        {kUlvan, "Format Type", format(0), 32, 4, 0, "Normal", "Wiegand", 1},
        {kUlvan, "Byte Order", format(1), 36, 4, 1, "LSB", "MSB", 0},
        {kUlvan, "Bit Order", format(2), 40, 4, 0, "MSB", "LSB", 1},
        {kUlvan, "Detect Face", option(Option::DetectFace), 56, 1, 0, "Not Use", "Use", 1},
        {kUlvan, "Server Matching", option(Option::ServerMatching), 57, 1, 1, "Enable", "Disable", 0},
        {kUlvan, "Auth Timeout", option(Option::AuthTimeout), 60, 4, 15, "15 sec", "5 sec", 5},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " of " + std::to_string(c.reader));
        // Drops the boxes of earlier cases, so the check for no message below speaks for this case
        // alone.
        ClearModals();
        // The reader's record with its field set and every unshown byte marked.
        std::vector<uint8_t> record = Record(c.reader);
        const uint32_t model = static_cast<uint32_t>(sim::GetModel(c.reader));
        // All grouped modes go to 253 first. The record carries over from the case before, and a
        // time zone left in the same group could make the duplicate rule refuse the pick under
        // test.
        for (const auto& group : opmodeb::FindOPModeModel(model)->groups)
            for (const auto& m : group.modes)
                Put(record, m.offset, 4, 253);
        // Each unshown byte gets its own value, so a byte that is cleared, moved or swapped shows
        // up in the comparison. The longest run is the Ulvan's 29 bytes, from 0xA1 to 0xBD, so the
        // counter does not wrap.
        uint8_t mark = 0xA1;
        for (const auto& [offset, size] : Unshown(model))
            for (size_t i = 0; i < size; ++i)
                record[offset + i] = mark++;
        // Has to follow the loop over the modes, because the field under test may be one of them
        // and would be set back to 253.
        Put(record, c.offset, c.width, c.held);
        PutRecord(c.reader, record);

        // A plain Show could present the record held from the case before, so the page is made to
        // read again.
        CReaderInfoOPModeB* page = Reload(c.reader);
        ASSERT_NE(page, nullptr);
        wxChoice* list = c.list(*page);
        EXPECT_EQ(list->GetStringSelection().utf8_string(), c.shown);
        const int row = list->FindString(c.picked);
        ASSERT_NE(row, wxNOT_FOUND);
        list->SetSelection(row);
        // The event is built by hand, as SetSelection sends none, and is sent through the list.
        // Unlike Pick, this also tests that the list is bound to its handler; id, object and row
        // are filled in as a real choice would have them.
        wxCommandEvent change(wxEVT_CHOICE, list->GetId());
        change.SetEventObject(list);
        change.SetInt(row);
        list->ProcessWindowEvent(change);
        EXPECT_TRUE(MessageTexts().empty());
        // 1 means written. The second argument is the force flag, left off here because the page
        // holds this very reader's record.
        EXPECT_EQ(page->WriteToDevice(c.reader, 0), 1);

        // The expectation starts from the record as put into the reader, marks included, and
        // differs in one field. Comparing whole records catches a page that rebuilds the record
        // from its controls and loses what it does not show.
        std::vector<uint8_t> expected = record;
        Put(expected, c.offset, c.width, c.stored);
        EXPECT_EQ(Record(c.reader), expected) << "the field alone changed";
        EXPECT_EQ(Get(Record(c.reader), c.offset, c.width), c.stored);
    }
}

TEST_F(OPModePagesB, ChoiceListsTheirDefaultsAndTheResetByModel)
{
    // Each list's rows, its selection on a page not yet shown, and after a
    // failed read of a reader whose record moved every list off its default.
    struct Case {
        uint32_t reader;
        Option option;
        const char* rows; // "" for a schedule list
        const char* initial; // "" no selection
        const char* afterReset;
    };
    // The last two columns can differ for one list: the Tarvo's "1:N Operation Mode" starts at
    // "Auto" and stands at "Function Key" after the failed read. An empty text in the third column
    // leaves the rows unchecked here; the schedule rows have their own test.
    const Case cases[] = {
        {kTarvo, Option::OneToNMode, "Auto|Function Key|None", "Auto", "Function Key"},
        {kTarvo, Option::OneToNSchedule, "", "Night Shift", "Night Shift"},
        {kTarvo, Option::PrivateAuth, "Disable|Enable", "Disable", "Disable"},
        {kTarvo, Option::DoubleMode, "", "Night Shift", "Night Shift"},
        {kTarvo, Option::TwoSensorMode, "Fast Mode|Fusion Mode|Twin Mode", "Fast Mode", "Fast Mode"},
        {kTarvo, Option::DetectFace, "Not Use|Use", "Not Use", "Use"},
        {kTarvo, Option::FaceFusion, "Not Use|Use", "Not Use", "Not Use"},
        {kTarvo, Option::FusionTimeout, "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20", "15", "15"},
        {kTarvo, Option::Interphone, "Not Use|Use", "Not Use", "Not Use"},
        {kVimra, Option::PrivateAuth, "Disable|Enable", "Disable", "Disable"},
        {kVimra, Option::DoubleMode, "", "Night Shift", "Night Shift"},
        {kVimra, Option::DetectFace, "Not Use|Use", "Not Use", "Not Use"},
        {kVimra, Option::MatchingTimeout, "3 sec|7 sec|10 sec|15 sec|20 sec|30 sec", "20 sec", "20 sec"},
        {kVimra, Option::ServerMatching, "Disable|Enable", "Disable", "Disable"},
        // The Ulvan's reset keeps its lists; the read before it takes three of
        // them to their first rows and "Auth Timeout" to its last.
        {kUlvan, Option::PrivateAuth, "Disable|Enable", "Disable", "Disable"},
        {kUlvan, Option::DoubleMode, "", "", "Weekend"},
        {kUlvan, Option::ServerMatching, "Disable|Enable", "", "Disable"},
        {kUlvan, Option::AuthTimeout, "5 sec|10 sec|15 sec|20 sec|30 sec", "", "30 sec"},
        {kUlvan, Option::DetectFace, "Not Use|Use", "Not Use", "Use"},
    };
    // Every field of each reader away from its default.
    std::map<uint32_t, std::function<void(std::vector<uint8_t>&)>> moved = {
        {kTarvo,
         [](std::vector<uint8_t>& r) {
             // The schedules go to time zone 3 because their default, "Night Shift", is time zone
             // 2, and the fusion time out goes to 5 because its default is 15. The offsets are
             // those of the field test's table.
             Put(r, 20, 4, 2), Put(r, 24, 4, 3), Put(r, 32, 4, 3), Put(r, 40, 1, 1), Put(r, 44, 4, 1);
             Put(r, 48, 4, 1), Put(r, 52, 4, 1), Put(r, 56, 4, 1), Put(r, 60, 1, 1), Put(r, 64, 4, 5);
             Put(r, 68, 1, 1);
         }},
        {kVimra,
         [](std::vector<uint8_t>& r) {
             // Matching Timeout becomes 3, against a default of 20 seconds, and Double Mode
             // becomes 3, against "Night Shift" at 2.
             Put(r, 64, 4, 3), Put(r, 72, 1, 1), Put(r, 76, 4, 1), Put(r, 80, 4, 1), Put(r, 84, 4, 1);
             Put(r, 88, 1, 1), Put(r, 89, 1, 1), Put(r, 92, 4, 3);
         }},
        {kUlvan,
         [](std::vector<uint8_t>& r) {
             // The Ulvan's page starts with no selection in several lists, so these values are
             // what its lists hold when the failed read comes.
             Put(r, 20, 4, 3), Put(r, 28, 1, 1), Put(r, 32, 4, 1), Put(r, 36, 4, 1), Put(r, 40, 4, 1);
             Put(r, 56, 1, 1), Put(r, 57, 1, 1), Put(r, 60, 4, 10);
         }},
    };
    Open();
    for (uint32_t reader : {kTarvo, kVimra, kUlvan}) {
        SCOPED_TRACE(reader);
        // Not connected, as its tree item shows: the page as made, no read.
        (*frame)->SetDeviceIcon(-201, reader);
        // With the reader marked as not connected, the page comes up without a read, which is the
        // one chance to see the selections it was made with.
        CReaderInfoOPModeB* page = Show(reader);
        ASSERT_NE(page, nullptr);
        // -1 is the page's mark for holding no reader's record; a page in that state has its
        // controls disabled.
        EXPECT_EQ(page->m_nDeviceID, -1);
        EXPECT_FALSE(page->m_checkNotUseMifare->IsEnabled());
        for (const Case& c : cases)
            if (c.reader == reader) {
                SCOPED_TRACE(static_cast<int>(c.option));
                if (*c.rows)
                    EXPECT_EQ(Rows(page->OptionChoice(c.option)), c.rows);
                EXPECT_EQ(page->OptionChoice(c.option)->GetStringSelection().utf8_string(), c.initial);
            }
        for (size_t mode = 0; mode < page->m_modes.Modes().size(); ++mode)
            EXPECT_EQ(page->m_modes.Modes()[mode].choice->GetStringSelection(), "No Time") << "mode " << mode;

        std::vector<uint8_t> record = Record(reader);
        // The schedules cycle through 1, 2 and 3 so that no mode is left at "No Time": mode 0 gets
        // 1, mode 2 gets 3 and mode 3 gets 1 again. Repeats within a group do no harm, since
        // PutRecord does not pass through the page.
        for (size_t mode = 0; mode < page->m_modes.Modes().size(); ++mode)
            Put(record, 4 * mode, 4, static_cast<uint32_t>(mode % 3 + 1));
        moved[reader](record);
        PutRecord(reader, record);
        (*frame)->SetDeviceIcon(0, reader);
        // A good read has to come first, so that the lists really show the moved values. Without
        // it, the checks after the failure could pass on lists that had never left their defaults.
        page = Reload(reader);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->m_nDeviceID, reader);
        // Planted only after the good read above, for the next Reload to meet.
        sim::FailNext(ReadOp(static_cast<uint32_t>(sim::GetModel(reader))), -201);
        page = Reload(reader);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_nDeviceID, -1);
        for (const Case& c : cases)
            if (c.reader == reader) {
                SCOPED_TRACE(static_cast<int>(c.option));
                EXPECT_EQ(page->OptionChoice(c.option)->GetStringSelection().utf8_string(), c.afterReset);
            }
        for (size_t mode = 0; mode < page->m_modes.Modes().size(); ++mode)
            EXPECT_EQ(page->m_modes.Modes()[mode].choice->GetStringSelection(), "No Time") << "mode " << mode;
        // These three had been moved to row 1, so row 0 here is the work of the reset.
        for (wxChoice* list : {page->m_comboFormatType, page->m_comboByteOrder, page->m_comboBitOrder})
            EXPECT_EQ(list->GetSelection(), 0);
        (*frame)->SetDeviceIcon(0, reader);
    }
}

// ---- Schedules ----

TEST_F(OPModePagesB, TheDuplicateRuleHoldsOverEachModelsGroups)
{
    struct Case {
        uint32_t reader;
        std::vector<uint32_t> held; // every grouped mode, in record order
        size_t mode;
        uint32_t chosen;
        bool accepted;
    };
    // Mode numbers run on through the groups: 0 to 3 are ID, 4 to 8 Card and 9 to 14 Face. Mode 5
    // is therefore the second of the Card group and mode 10 the second of the Face group.
    const std::vector<uint32_t> vimra = {1, 253, 253, 253,        // ID
                                         2, 253, 253, 253, 253,   // Card
                                         254, 253, 253, 253, 253, 253}; // Face
    // 253 can be chosen at any time and may repeat. 254 covers all hours, so it is accepted only
    // while the other modes of the group stand at 253, and once held it shuts out other time
    // zones. With {1, 253, 253, 253, 253}, mode 3 may take 2 but neither 1 again nor, in mode 4,
    // 254.
    const Case cases[] = {
        // Tarvo, the five 1:1 modes.
        {kTarvo, {1, 253, 253, 253, 253}, 3, 1, false},
        {kTarvo, {1, 253, 253, 253, 253}, 3, 2, true},
        {kTarvo, {254, 253, 253, 253, 253}, 1, 2, false},
        {kTarvo, {254, 253, 253, 253, 253}, 1, 253, true},
        {kTarvo, {1, 253, 253, 253, 253}, 4, 254, false},
        {kTarvo, {253, 253, 253, 253, 253}, 4, 254, true},
        // Vimra: one time zone once in each of its three groups.
        {kVimra, vimra, 5, 1, true},   // Card + Password may take the ID group's
        {kVimra, vimra, 10, 1, false}, // Face + Password: Face holds 254
        {kVimra, vimra, 9, 1, true},   // the mode at 254 itself moves on
        {kVimra, vimra, 1, 1, false},  // ID + Face: ID + Password holds it
        {kVimra, vimra, 6, 2, false},  // Card + Face: Card Only holds it
        {kVimra, vimra, 3, 254, false},
        {kVimra, vimra, 7, 253, true},
        // Ulvan, one group of two.
        {kUlvan, {1, 253}, 1, 1, false},
        {kUlvan, {1, 253}, 1, 254, false},
        {kUlvan, {253, 253}, 1, 254, true},
        {kUlvan, {254, 253}, 1, 3, false},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.reader << std::dec << " mode " << c.mode << " := "
                                        << c.chosen);
        ClearModals();
        CReaderInfoOPModeB* page = Show(c.reader);
        ASSERT_NE(page, nullptr);
        // The held values are applied by index below, so a table row of the wrong length stops the
        // test here instead of running past the end of a vector.
        ASSERT_EQ(page->m_modes.Modes().size(), c.held.size());
        // Flattened in the order of the model's groups, which is also the order of m_modes, so one
        // index serves offsets, held values and lists.
        std::vector<size_t> offsets;
        for (const auto& group : page->Model().groups)
            for (const auto& m : group.modes)
                offsets.push_back(m.offset);
        // The values go straight into the page's own record; the reader is neither written nor
        // read. FillControls then brings the lists into line, so each case starts from a known
        // state whatever the one before chose.
        for (size_t mode = 0; mode < c.held.size(); ++mode)
            std::memcpy(page->Record() + offsets[mode], &c.held[mode], 4);
        page->FillControls();
        // Reads the record at each call, so it sees the value after the choice and not a copy from
        // before.
        auto field = [&](size_t mode) {
            uint32_t value = 0;
            std::memcpy(&value, page->Record() + offsets[mode], 4);
            return value;
        };
        // The answer has to be waiting before the choice is made, because the message box opens
        // and closes inside Choose.
        if (!c.accepted)
            ExpectMessageBox(wxID_OK);
        EXPECT_EQ(Choose(page->m_modes, c.mode, c.chosen), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(MessageTexts().empty());
            EXPECT_EQ(field(c.mode), c.chosen);
        } else {
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{kDuplicate});
            ASSERT_FALSE(Modals().empty());
            // The style carries other flags as well, so the icon is masked out before comparing.
            EXPECT_EQ(Modals().back().style & wxICON_EXCLAMATION, wxICON_EXCLAMATION);
            EXPECT_EQ(field(c.mode), c.held[c.mode]) << "the record keeps the mode's schedule";
            // Selected gives the time zone's id, not the row, so it compares directly with the
            // held value. Record and list are both checked, as either could be left at the refused
            // choice.
            EXPECT_EQ(page->m_modes.Selected(page->m_modes.Modes()[c.mode].choice), c.held[c.mode])
                << "the list goes back";
        }
    }
}

TEST_F(OPModePagesB, UlvanListsRunBackwardsAndANewTimeZoneIsOfferedWithoutARead)
{
    Open();
    // Time zones come in id order, followed by "No Time" and "Always"; the Ulvan shows exactly the
    // reverse.
    const char* forward = "Office Hours|Night Shift|Weekend|No Time|Always";
    const char* backward = "Always|No Time|Weekend|Night Shift|Office Hours";
    struct Case {
        uint32_t reader;
        const char* rows;
    };
    for (const Case& c : {Case{kTarvo, forward}, Case{kVimra, forward}, Case{kUlvan, backward}}) {
        SCOPED_TRACE(c.reader);
        CReaderInfoOPModeB* page = Show(c.reader);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Rows(page->m_modes.Modes()[0].choice), c.rows);
        EXPECT_EQ(Rows(page->OptionChoice(Option::DoubleMode)), c.rows);
    }

    // The schedule window makes a time zone and refreshes the main frame's list.
    CReaderInfoOPModeB* page = Show(kUlvan);
    ASSERT_NE(page, nullptr);
    // The first mode is cleared before the second takes "Night Shift": the two share a group, and
    // a mode at 254 would make the page refuse it.
    ASSERT_TRUE(Choose(page->m_modes, 0, 253));
    ASSERT_TRUE(Choose(page->m_modes, 1, 2)); // Night Shift
    // exec returns the number of rows changed, hence the 1.
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  return db.exec("INSERT INTO timezone(timezone_id, name) VALUES (4, 'Holidays')");
              }),
              1);
    // The pages get their time zones from the main frame's list, so the new row has to be fetched
    // into it before the tab is shown again.
    ASSERT_TRUE((*frame)->SelectTimezoneTreeList());
    // Clears the counts so that the zero below covers just the way to the other tab and back.
    sim::Reset();
    LeaveTabAndComeBack(page->GetContainer());
    EXPECT_EQ(sim::CallCount("SelectOPModeInfoFromULV"), 0);
    // Id 4 is the highest of the real time zones, so in the reversed list it comes right after "No
    // Time".
    EXPECT_EQ(Rows(page->m_modes.Modes()[0].choice), "Always|No Time|Holidays|Weekend|Night Shift|Office Hours");
    // The new entry moves "Night Shift" from row 3 to row 4, so a page that restored the old row
    // number would now show "Weekend".
    EXPECT_EQ(page->m_modes.Modes()[1].choice->GetStringSelection(), "Night Shift") << "the held record, shown again";
    ASSERT_TRUE(Choose(page->m_modes, 0, 4));
    // The new time zone is usable at once: its id goes into the record like the others.
    EXPECT_EQ(page->RecordAs<UlvanOPModeInfo>().nSchedule[0], 4u);
}

// ---- The page protocol ----

TEST_F(OPModePagesB, EachPageReadsHoldsAndWritesItsSectionAsTheProtocolAsks)
{
    struct Case {
        uint32_t reader;
        uint32_t target;
    };
    Open();
    for (const Case& c : {Case{kTarvo, kTarvo2}, Case{kVimra, kVimra2}, Case{kUlvan, kUlvan2}}) {
        const uint32_t model = static_cast<uint32_t>(sim::GetModel(c.reader));
        SCOPED_TRACE(model);
        // The messages give the id in decimal: 0x201 appears as 513.
        const std::string number = std::to_string(c.reader);
        // Functions and not numbers, so that each check counts the calls made since the latest
        // sim::Reset.
        auto reads = [&] { return sim::CallCount(ReadOp(model)); };
        auto writes = [&] { return sim::CallCount(WriteOp(model)); };

        // A connected reader: read, then held across tab changes.
        CReaderInfoOPModeB* page = Show(c.reader);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_nDeviceID, c.reader);
        EXPECT_TRUE(page->m_comboFormatType->IsEnabled());
        EXPECT_EQ(TheApp().FindDevice(c.reader)->nStatus, 0) << "a good read marks the reader connected";
        CReaderInfoBasic& container = page->GetContainer();
        sim::Reset();
        LeaveTabAndComeBack(container);
        EXPECT_EQ(reads(), 0);

        // A failing read: the text for a while, the page off, the icon from the code.
        sim::FailNext(ReadOp(model), -201);
        // ReadFromDevice is called directly here, so the loading flag that Reload sets is set by
        // hand.
        TheApp().m_bSelectionLoading = 1;
        // 0 is failure and 1 success, for ReadFromDevice and WriteToDevice alike.
        EXPECT_EQ(page->ReadFromDevice(c.reader), 0);
        EXPECT_EQ(StatusText(), "Fail to read parameters from Device[ID:" + number + "]");
        EXPECT_TRUE((*frame)->IsTimerArmed(kTimerMessage));
        EXPECT_EQ(page->m_nDeviceID, -1);
        EXPECT_FALSE(page->m_comboFormatType->IsEnabled());
        EXPECT_EQ((*frame)->GetSelectedDeviceState(), -9998);
        // The device entry keeps the error code itself. It is what makes the reader count as
        // disconnected in the next steps.
        EXPECT_EQ(TheApp().FindDevice(c.reader)->nStatus, -201);
        // Apply then writes nothing for the page.
        sim::Reset();
        container.OnApply();
        // With m_nDeviceID at -1 there is no record to send, and Apply must not write leftovers
        // from before the failed read.
        EXPECT_EQ(writes(), 0);
        // A disconnected reader is not asked.
        sim::Reset();
        // The page holds nothing, so coming back would normally mean a read; it is the reader's
        // state that prevents it.
        LeaveTabAndComeBack(container);
        EXPECT_EQ(reads(), 0);
        EXPECT_FALSE(page->m_comboFormatType->IsEnabled());

        // Apply to Others reads the shown reader's section first, then writes it to the target.
        (*frame)->SetDeviceIcon(0, c.reader);
        std::vector<uint8_t> source = Record(c.reader);
        // Offset 4 is the second grouped mode on all three models, so one line serves each of
        // them. The change is made behind the page, so the target can get it only if the section
        // is read afresh.
        Put(source, 4, 4, 3);
        PutRecord(c.reader, source);
        // Record and PutRecord use the same operations that are counted below, so the counts are
        // cleared after them; the one read and one write then belong to ApplyToTarget.
        sim::Reset();
        EXPECT_TRUE(container.ApplyToTarget(TheApp().FindDevice(c.target), false));
        EXPECT_EQ(reads(), 1);
        EXPECT_EQ(writes(), 1);
        EXPECT_EQ(Record(c.target), source);
        // The read made for the copy leaves the page with the shown reader's record, not the
        // target's.
        EXPECT_EQ(page->m_nDeviceID, c.reader);

        // A refused write: the text naming the reader, then a pause.
        sim::FailNext(WriteOp(model), -201);
        // A steady clock is used so that a change of the system time cannot upset the measured
        // pause.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(page->WriteToDevice(c.reader, 0), 0);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:" + number + "]");
        EXPECT_EQ(page->m_nDeviceID, c.reader) << "the page keeps its record";
        // Nothing for another reader without force.
        sim::Reset();
        // The page holds the source reader's record, so a write to another id is turned down
        // before any call is made. ApplyToTarget above is the way to reach another reader.
        EXPECT_EQ(page->WriteToDevice(c.target, 0), 0);
        EXPECT_EQ(writes(), 0);
    }
}

// ---- The clock ----

TEST_F(OPModePagesB, TheClockOfEachPageGetsAndSetsTheReadersTime)
{
    Open();
    const int64_t now = 1774785600;
    // Captured by value: the function stays installed until TearDown, after this test's locals are
    // gone.
    UtcClock() = [now] { return now; };
    for (uint32_t reader : {kTarvo, kVimra, kUlvan}) {
        SCOPED_TRACE(reader);
        const std::string number = std::to_string(reader);
        CReaderInfoOPModeB* page = Show(reader);
        ASSERT_NE(page, nullptr);
        CDeviceClock& clock = *page->m_clock;
        EXPECT_EQ(clock.GetSizer()->GetStaticBox()->GetLabel(), wxString(page->Model().name) + " Time");
        EXPECT_TRUE(clock.m_timer.IsRunning());

        // An invalid reader clock is shown as the fixed start 2000-01-01 00:00:00, not as an error
        // or as the time shown before.
        ASSERT_EQ(sim::SetReaderClockValid(reader, false), 0);
        clock.OnGetTime();
        EXPECT_EQ(clock.m_dateDevice->GetValue().FormatISODate(), "2000-01-01");
        // Starting at -1 makes the sum below tell: it is 0 only if GetTime filled in all three
        // parts with zero, and -3 if it filled in none.
        int hour = -1, minute = -1, second = -1;
        clock.m_timeDevice->GetTime(&hour, &minute, &second);
        EXPECT_EQ(hour + minute + second, 0);

        // Ticking the box from code sends no event, so OnHostPCTime is called by hand; the time
        // set next is then the computer's and not the one in the date and time fields.
        clock.m_checkHostTime->SetValue(true);
        clock.OnHostPCTime();
        clock.OnSetTime();
        int32_t held = 0;
        ASSERT_EQ(OSTREL_CALL(Fleet, SelectTimeFromDevice, TheApp().FindDevice(reader), &held), 0);
        // The reader holds local time, so the fixed UTC value is converted before comparing. Two
        // seconds are allowed because the reader's clock keeps running.
        EXPECT_NEAR(held, UtcToLocalTime(static_cast<int32_t>(now)), 2);
        // Back to the fields' own time, so the failures below are met in the page's ordinary
        // state.
        clock.m_checkHostTime->SetValue(false);
        clock.OnHostPCTime();

        sim::FailNext("SelectTimeFromDevice", -201);
        clock.OnGetTime();
        EXPECT_EQ(StatusText(), "Fail to get time from Device[ID:" + number + "]");
        sim::FailNext("UpdateTimeToDevice", -201);
        clock.OnSetTime();
        EXPECT_EQ(StatusText(), "Fail to set time to Device[ID:" + number + "]");
    }
}

TEST_F(OPModePagesB, AReadOnlyAdministratorHasNoGetOrSetTimeAndTheRestOfThePageEditable)
{
    // Done before Open, so that the frame and its pages are made under this administrator's level.
    LogInAs(ADMIN_LEVEL_MANAGER);
    Open();
    for (uint32_t reader : {kTarvo, kVimra, kUlvan}) {
        SCOPED_TRACE(reader);
        CReaderInfoOPModeB* page = Show(reader);
        ASSERT_NE(page, nullptr);
        // The page holds its record, so the two disabled buttons come from the administrator's
        // level and not from a failed read.
        EXPECT_EQ(page->m_nDeviceID, reader);
        EXPECT_FALSE(page->m_clock->m_btnGetTime->IsEnabled());
        EXPECT_FALSE(page->m_clock->m_btnSetTime->IsEnabled());
        // The controls are of different classes, so the list names their common base; the compiler
        // could not work out one type by itself.
        for (wxWindow* control : std::initializer_list<wxWindow*>{
                 page->m_clock->m_checkHostTime, page->m_clock->m_dateDevice, page->m_modes.Modes()[0].choice,
                 page->OptionChoice(Option::PrivateAuth), page->m_checkNotUseMifare, page->m_checkWiegandBypass,
                 page->m_comboBitOrder})
            EXPECT_TRUE(control->IsEnabled()) << control->GetLabel();
    }
}

// ---- Tarvo rules ----

TEST_F(OPModePagesB, TarvoTwinModeAndFusionTimeOut)
{
    struct Case {
        uint32_t sensor, fusion, detect, timeout;
        bool faceControls;
        const char* timeoutShown;
        uint32_t fusionWritten, detectWritten, timeoutWritten;
    };
    // Sensor mode 2 is "Twin Mode": both face options are shown and written as off although the
    // record held 1. The other rows test the time out's range of 1 to 20: 0 and 21 lie outside and
    // become 3, while 20 is the upper end and stays.
    const Case cases[] = {
        {2, 1, 1, 15, false, "15", 0, 0, 15},
        {1, 1, 1, 0, true, "3", 1, 1, 3},
        {0, 0, 1, 21, true, "3", 0, 1, 3},
        {0, 1, 0, 20, true, "20", 1, 0, 20},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sensor << " " << c.timeout);
        std::vector<uint8_t> record = Record(kTarvo);
        Put(record, 56, 4, c.sensor), Put(record, 60, 1, c.fusion), Put(record, 68, 1, c.detect);
        Put(record, 64, 4, c.timeout);
        PutRecord(kTarvo, record);
        CReaderInfoOPModeB* page = Reload(kTarvo);
        ASSERT_NE(page, nullptr);
        // These three lists depend on the sensor mode and go on and off together.
        for (Option o : {Option::FaceFusion, Option::DetectFace, Option::FusionTimeout})
            EXPECT_EQ(page->OptionChoice(o)->IsEnabled(), c.faceControls);
        EXPECT_EQ(page->OptionChoice(Option::FusionTimeout)->GetStringSelection(), c.timeoutShown);
        if (!c.faceControls) {
            EXPECT_EQ(page->OptionChoice(Option::FaceFusion)->GetStringSelection(), "Not Use");
            EXPECT_EQ(page->OptionChoice(Option::DetectFace)->GetStringSelection(), "Not Use");
        }
        // The operator has touched nothing here, so the differences from the record put in come
        // from the corrections made while showing it.
        ASSERT_EQ(page->WriteToDevice(kTarvo, 0), 1);
        const std::vector<uint8_t> written = Record(kTarvo);
        EXPECT_EQ(Get(written, 60, 1), c.fusionWritten);
        EXPECT_EQ(Get(written, 68, 1), c.detectWritten);
        EXPECT_EQ(Get(written, 64, 4), c.timeoutWritten);
    }

    // The operator turns Twin Mode on: the face controls go off, at "Not Use",
    // and stay off when the tab is shown again.
    CReaderInfoOPModeB* page = Show(kTarvo);
    ASSERT_NE(page, nullptr);
    // Face Fusion is put on first, so that Twin Mode has something to clear. The last case left
    // the sensor mode at 0, so the list can be used.
    Pick(*page, Option::FaceFusion, "Use");
    Pick(*page, Option::TwoSensorMode, "Twin Mode");
    EXPECT_FALSE(page->OptionChoice(Option::FaceFusion)->IsEnabled());
    EXPECT_EQ(page->RecordAs<TarvoOPModeInfo>().bFaceFusion, 0);
    // Nothing has been applied yet: the page shows its held record again, and Twin Mode in it must
    // switch the lists off once more.
    LeaveTabAndComeBack(page->GetContainer());
    EXPECT_FALSE(page->OptionChoice(Option::DetectFace)->IsEnabled());
    // The sensor mode list has to stay usable, as it is the operator's way out of Twin Mode.
    EXPECT_TRUE(page->OptionChoice(Option::TwoSensorMode)->IsEnabled());
    Pick(*page, Option::TwoSensorMode, "Fusion Mode");
    EXPECT_TRUE(page->OptionChoice(Option::FusionTimeout)->IsEnabled());
}

TEST_F(OPModePagesB, TheTarvoInterphoneOptionIsKeptPerReader)
{
    auto option = [](uint32_t id) {
        // A value the option never takes, so a call that reports success without filling it in
        // would be noticed.
        uint8_t value = 9;
        EXPECT_EQ(OSTREL_CALL(Fleet, GetInterphoneOptionFromDevice, TheApp().FindDevice(id), &value), 0);
        return value;
    };
    Open();
    CReaderInfoOPModeB* page = Show(kTarvo);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_comboInterphone->GetStringSelection(), "Not Use");

    // Unchanged: an Apply sends no option.
    sim::Reset();
    // The option travels in its own call beside the record, and it is sent only when it differs
    // from what the reader is known to hold.
    EXPECT_EQ(page->WriteToDevice(kTarvo, 0), 1);
    EXPECT_EQ(sim::CallCount("SetInterphoneOptionToDevice"), 0);

    // Apply to Others gives every target the chosen value; the shown reader
    // still gets it at its own Apply.
    page->m_comboInterphone->SetSelection(1);
    CReaderInfoBasic& container = page->GetContainer();
    // Two targets are used because the first copy must not use up the change: the second still has
    // to receive it, and so does the shown reader later.
    for (uint32_t target : {kTarvo2, kTarvo3})
        EXPECT_TRUE(container.ApplyToTarget(TheApp().FindDevice(target), false));
    EXPECT_EQ(option(kTarvo2), 1);
    EXPECT_EQ(option(kTarvo3), 1);
    // Copying to others leaves the shown reader as it was until OnApply.
    EXPECT_EQ(option(kTarvo), 0);
    container.OnApply();
    EXPECT_EQ(option(kTarvo), 1);

    // A refused write says so, and the next Apply sends again.
    page->m_comboInterphone->SetSelection(0);
    sim::FailNext("SetInterphoneOptionToDevice", -201);
    // Still 1, because the record itself was written; the refused option is told through the
    // status text alone.
    EXPECT_EQ(page->WriteToDevice(kTarvo, 0), 1);
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device(s) in Door");
    EXPECT_EQ(option(kTarvo), 1);
    // The refused value was not counted as sent, so the same selection goes out again without a
    // new choice by the operator.
    EXPECT_EQ(page->WriteToDevice(kTarvo, 0), 1);
    EXPECT_EQ(option(kTarvo), 0);

    // A reader that cannot tell its option: the list at "Not Use", with the text as it stands.
    ASSERT_EQ(OSTREL_CALL(Fleet, SetInterphoneOptionToDevice, TheApp().FindDevice(kTarvo), 1), 0);
    // The reader was just set to 1, so a list at "Not Use" afterwards can only come from the
    // failed call.
    sim::FailNext("GetInterphoneOptionFromDevice", -201);
    page = Reload(kTarvo);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nDeviceID, kTarvo) << "the page still shows the record";
    EXPECT_EQ(page->m_comboInterphone->GetSelection(), 0);
    // This is the text left by the refused write above: the failed option read puts up none of its
    // own.
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device(s) in Door");
}

// ---- Cards and server matching ----

TEST_F(OPModePagesB, CardOptionsAndServerMatchingFollowTheReader)
{
    struct Case {
        uint32_t reader;
        uint32_t held;          // card use in the reader's record
        bool notUse, onCard;    // the boxes shown
        bool group;             // the Mifare group enabled
        bool templateBox;       // the template box and the layout button enabled
        uint32_t written;       // card use the reader holds after an Apply
        int cardReads;          // GetMifareConfigFromDevice
        int serverMatching;     // -1 no such list, else enabled
    };
    // Card use 0 ticks the "not use" box, 1 ticks neither and 2 ticks the template box. A plain
    // reader shows what it holds with the group disabled; at Apply the Vimra and Ulvan send 1
    // whatever was held (0 and 2 here), while the Tarvo sends its 0 back.
    const Case cases[] = {
        {kTarvo, 2, false, true, true, true, 2, 1, -1},
        {kTarvoPlain, 0, true, false, false, false, 0, 0, -1},  // the Tarvo keeps what it read
        {kVimra, 1, false, false, true, false, 1, 1, 0},        // never the template box on a Vimra
        {kVimraPlain, 0, true, false, false, false, 1, 0, 0},   // a plain Vimra is told 1
        {kUlvan, 0, true, false, true, false, 0, 1, 1},
        {kUlvanPlain, 2, false, true, false, false, 1, 0, 1},
        {kUlvanVirtual, 2, false, true, true, true, 2, 0, 0},   // kind 5: no card read, no server matching
        {kUlvanDirect, 1, false, false, true, true, 1, 1, 0},   // attached to a PC: no server matching
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        const uint32_t model = static_cast<uint32_t>(sim::GetModel(c.reader));
        std::vector<uint8_t> record = Record(c.reader);
        // The offset comes from the model's table row, so one loop serves all three record
        // layouts.
        const size_t cardUse = opmodeb::FindOPModeModel(model)->cardUse;
        Put(record, cardUse, 4, c.held);
        PutRecord(c.reader, record);
        CReaderInfoOPModeB* page = Show(c.reader);
        ASSERT_NE(page, nullptr);
        // Show may already have read the page and the card settings, so the counts are cleared
        // before the one load being measured.
        sim::Reset();
        TheApp().m_bSelectionLoading = 1;
        page->GetContainer().LoadCurrentTab();
        EXPECT_EQ(sim::CallCount("GetMifareConfigFromDevice"), c.cardReads);
        EXPECT_EQ(page->m_checkNotUseMifare->GetValue(), c.notUse);
        EXPECT_EQ(page->m_checkTemplate->GetValue(), c.onCard);
        EXPECT_EQ(page->m_groupMifare->IsEnabled(), c.group);
        EXPECT_EQ(page->m_checkNotUseMifare->IsEnabled(), c.group);
        EXPECT_EQ(page->m_checkTemplate->IsEnabled(), c.templateBox);
        EXPECT_EQ(page->m_btnMifareLayout->IsEnabled(), c.templateBox);
        if (c.serverMatching >= 0)
            EXPECT_EQ(page->OptionChoice(Option::ServerMatching)->IsEnabled(), c.serverMatching == 1);
        page->GetContainer().OnApply();
        EXPECT_EQ(Get(Record(c.reader), cardUse, 4), c.written);
        // The 1 sent to a plain reader goes into what is written and not into the page's record,
        // so the boxes do not change after an Apply.
        EXPECT_EQ(opmodeb::FieldOf(page->Record(), cardUse, 4), c.held) << "the page keeps what it shows";
    }

    // The operator's boxes on a Mifare Tarvo, and its layout dialog on the page's copy.
    CReaderInfoOPModeB* page = Show(kTarvo);
    ASSERT_NE(page, nullptr);
    struct Click {
        wxCheckBox* box;
        bool value;
        uint32_t use;
    };
    // The clicks follow on from card use 2, left by the first case: 2 to 1 to 0 to 1 to 2.
    // Unticking "not use" gives 1, not the earlier 2, so the template box has to be ticked again.
    for (const Click& click : {Click{page->m_checkTemplate, false, 1}, Click{page->m_checkNotUseMifare, true, 0},
                               Click{page->m_checkNotUseMifare, false, 1}, Click{page->m_checkTemplate, true, 2}}) {
        // As with the lists, setting the box from code sends no event, so the matching handler is
        // called below.
        click.box->SetValue(click.value);
        if (click.box == page->m_checkTemplate)
            page->OnTemplateOnCard();
        else
            page->OnNotUseMifare();
        EXPECT_EQ(page->RecordAs<TarvoOPModeInfo>().nCardUse, click.use);
        // Unlike at 0, the layout can be viewed with 1 as well as with 2.
        EXPECT_EQ(page->m_btnMifareLayout->IsEnabled(), click.use != 0);
    }
    page->m_checkWiegandBypass->SetValue(true);
    page->OnWiegandBypass();
    EXPECT_EQ(page->RecordAs<TarvoOPModeInfo>().nWiegandBypass, 1u);
    page->m_MifareConfig.layout.nCisBlock = 9;
    // Registered before the dialog opens, since OnViewMifareLayout does not return until it is
    // closed. Comparing addresses shows that the dialog works on the page's own card settings and
    // not on a copy.
    ExpectModal([page](wxDialog* shown) {
        auto* layout = dynamic_cast<CSmartCardLayout*>(shown);
        EXPECT_NE(layout, nullptr);
        // A failed EXPECT does not stop the function, so a null pointer is kept from being used.
        if (layout)
            EXPECT_EQ(layout->m_pDeviceConfig, &page->m_MifareConfig);
        return wxID_CANCEL;
    });
    page->OnViewMifareLayout();
}

// ---- A newcomer's walk ----

TEST_F(OPModePagesB, ANewcomerSetsTheClockChangesAScheduleAndACardOptionAndFindsThemAgain)
{
    Open();
    (*frame)->SetSize(1280, 860);
    // The window is put on the screen only when pictures are wanted; otherwise the walk runs with
    // it hidden.
    if (!ScreenshotFolder().empty())
        (*frame)->Show();
    struct Walk {
        uint32_t id;
        // A reader of another model, visited in between so that the walk leaves the page and comes
        // back to it.
        uint32_t other;
        size_t mode;
        const char* shot;
    };
    for (const Walk& walk : {Walk{kTarvo, kVimra, 3, "opmode-tarvo.png"}, Walk{kVimra, kUlvan, 4, "opmode-vimra.png"},
                             Walk{kUlvan, kTarvo, 0, "opmode-ulvan.png"}}) {
        SCOPED_TRACE(walk.id);
        CReaderInfoOPModeB* page = Show(walk.id);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->m_nDeviceID, walk.id);
        CDeviceClock& clock = *page->m_clock;
        // Taken before the tick, which is called by hand below, so that the shown time must move
        // by exactly one second.
        const LocalDateTime before = clock.Shown();
        clock.OnClockTimer();
        EXPECT_EQ(LocalSecondsOf(clock.Shown()), LocalSecondsOf(before) + 1);
        clock.OnSetTime();
        int32_t held = 0;
        ASSERT_EQ(OSTREL_CALL(Fleet, SelectTimeFromDevice, TheApp().FindDevice(walk.id), &held), 0);
        // The time sent is the one shown, since the host time box was not ticked; the reader's
        // clock may have run on a little.
        EXPECT_NEAR(held, LocalSecondsOf(clock.Shown()), 2);

        // The factory's mode at 254 goes to 253, then the chosen mode takes "Office Hours".
        for (size_t mode = 0; mode < page->m_modes.Modes().size(); ++mode)
            if (page->m_modes.Selected(page->m_modes.Modes()[mode].choice) == 254u)
                ASSERT_TRUE(Choose(page->m_modes, mode, 253));
        // This would be refused while a mode of the same group stood at 254, hence the loop before
        // it.
        ASSERT_TRUE(Choose(page->m_modes, walk.mode, 1));
        page->m_checkNotUseMifare->SetValue(true);
        page->OnNotUseMifare();
        // Writes the schedule and the card option to the reader; up to here both are only in the
        // page's record.
        page->GetContainer().OnApply();
        if (!ScreenshotFolder().empty())
            SaveScreenshot(frame->frame.get(), walk.shot);

        // Going to another reader and back checks that the applied values return when the page is
        // shown for this reader again.
        ASSERT_NE(Show(walk.other), nullptr);
        page = Show(walk.id);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_modes.Modes()[walk.mode].choice->GetStringSelection(), "Office Hours");
        EXPECT_TRUE(page->m_checkNotUseMifare->GetValue());
        // The second look forces a read, so the values must have reached the reader and not just
        // stayed in the page.
        page = Reload(walk.id);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_modes.Modes()[walk.mode].choice->GetStringSelection(), "Office Hours");
        EXPECT_TRUE(page->m_checkNotUseMifare->GetValue());
    }
}

} // namespace
