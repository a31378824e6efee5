// The T&A tab of the Lunet, the Kavio, the Tarvo, the Vimra and the Ulvan
// over simulated readers: the key table edited in the page and written to the
// reader with its mode, the schedule rule of the automatic mode, the marks of
// Event Fix, the event-type rule, the fields the newer models keep out of
// sight, and the caption field's bounds; and the first generation's T&A page.

#include <cstring>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "app/records/ops/FleetOps.h"
#include "platform/managers/store/Store.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ReaderPages.h"
#include "readers/pages/ta/TAPages.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;
using namespace ostrel::readers::ta;

namespace {

// Ids of the readers that SetUp seeds. They are hexadecimal here but messages print them in
// decimal, so kRundo2, 0x904, appears as 2308 in the write failure checked further down. There are
// two Rundo readers because one test sends the page of the first to the second.
constexpr uint32_t kKavio = 0x901, kLunet = 0x902, kRundo = 0x903, kRundo2 = 0x904;
constexpr uint32_t kTarvo = 0x905, kVimra = 0x906, kUlvan = 0x907, kWenlo = 0x908, kYarrow = 0x909;

// A key as a reader holds it.
TAEventConfig Key(int32_t code, const char* caption, int32_t schedule = 253)
{
    // Braces zero the whole record, so flags, event type and device id start at 0 and a test sets
    // just the fields it is about. The default schedule 253 is the one the pages show as "No
    // Time".
    TAEventConfig key{};
    key.nKeyCode = code;
    key.nSchedule = schedule;
    // Copies at most 15 of the 16 bytes. The last byte keeps its zero from the initialisation, so
    // even a longer caption ends inside the field.
    std::strncpy(key.szCaption, caption, sizeof key.szCaption - 1);
    return key;
}

// Puts a mode and its keys on a reader.
void SeedKeys(uint32_t id, int32_t mode, const std::vector<TAEventConfig>& keys)
{
    // Writes straight to the simulated reader, past any page. A page that already shows this
    // reader has to read it again before it can know these keys, which is why the tests follow up
    // with Reload.
    DeviceListItem item{};
    item.nDeviceID = id;
    item.nModel = static_cast<uint32_t>(sim::GetModel(id));
    CObLinkedList list{true};
    // A failed ASSERT leaves just this helper, not the test that called it; the test runs on with
    // whatever the reader held before.
    for (const TAEventConfig& key : keys)
        ASSERT_TRUE(AddRecordCopy(list, key));
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfigToDevice, &item, mode, &list), 0);
}

// What a reader reports: its mode and its table in the reader's order. The starting mode of -1 is
// in none of the mode lists, so a read that fills nothing in cannot pass for an expected mode.
struct HeldKeys {
    int32_t mode = -1;
    std::vector<TAEventConfig> keys;
};

HeldKeys ReaderKeys(uint32_t id)
{
    DeviceListItem item{};
    item.nDeviceID = id;
    item.nModel = static_cast<uint32_t>(sim::GetModel(id));
    HeldKeys held;
    CObLinkedList list{true};
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed
    // read the caller gets mode -1 or an empty table, and its own checks fail next.
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectTAEventConfigFromDevice, &item, &held.mode, &list), 0);
    for (const TAEventConfig* key : list.Items<TAEventConfig>())
        held.keys.push_back(*key);
    // The keys were copied by value, so they stay valid after the list they came from goes out of
    // scope here.
    return held;
}

// Fixture for the page tests: simulated readers of the models under test, two named time zones and
// the main frame. A test may seed keys or captions first, then calls OpenDeviceMode, then fetches
// a page with Page(id) and drives its controls directly.
class TAPages : public DeviceWindows {
protected:
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        RegisterReaderPageKinds();
        // The schedule lists offer these names and the records carry the ids: "Office Hours" is 1
        // and "Night Shift" is 7. The other two schedules the tests choose, "No Time" (253) and
        // "Always" (254), are not rows of this table.
        ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                      db.exec("INSERT INTO timezone(timezone_id, name) VALUES (1, 'Office Hours'), (7, 'Night Shift')");
                      return 0;
                  }),
                  0);
        SeedDevice(kKavio, MODEL_KAVIO, "Gate", 0, false, "KVO-M");
        SeedDevice(kLunet, MODEL_LUNET, "Hall", 0, false, "LNT-M");
        SeedDevice(kRundo, MODEL_RUNDO, "Dock", 0, false, "RND-R");
        SeedDevice(kRundo2, MODEL_RUNDO, "Yard", 0, false, "RND-R");
        SeedDevice(kTarvo, MODEL_TARVO, "Lobby", 0, false, "TRV-M");
        SeedDevice(kVimra, MODEL_VIMRA, "Office", 0, false, "VMR-F");
        SeedDevice(kUlvan, MODEL_ULVAN, "Canteen", 0, false, "ULV-F");
        SeedDevice(kWenlo, MODEL_WENLO, "Warehouse", 0, false, "WNL-M");
        SeedDevice(kYarrow, MODEL_YARROW, "Reception", 0, false, "YRW-M");
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the frame with its pages goes while the registered page kinds
        // and the base fixture's database are still there.
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }
    void OpenDeviceMode()
    {
        // Creates the frame, so frame must not be dereferenced before this call. Tests that want a
        // page to find seeded server captions on its first showing store them before this.
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
    }
    template <class PageType = CTAPageB>
    PageType* Page(uint32_t id)
    {
        // Selects the reader on its T&A tab as an operator would, which makes the page load that
        // reader. The cast gives null when the page is of another type than asked for, so callers
        // check the result before using it, and fetch it again after going to another reader.
        CReaderInfoBasic* container = SelectReaderOnTab(id, kKindTA);
        auto* page = container ? dynamic_cast<PageType*>(container->PageOfKind(kKindTA)) : nullptr;
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_EQ(page->m_nDeviceID, id);
        }
        return page;
    }
    static void Choose(wxChoice* list, const wxString& text)
    {
        // Finds the row by its text, not its position, so tests read as the operator sees the
        // list. A text that is not there fails and returns before any event is sent.
        const int row = list->FindString(text);
        ASSERT_NE(row, wxNOT_FOUND) << text;
        list->SetSelection(row);
        // SetSelection changes the control but sends no event. Without this hand-made one the
        // page's handlers would not run, and neither the enabling rules nor the refusal of a
        // schedule would be tested. It is sent even if the row was already selected.
        wxCommandEvent event(wxEVT_CHOICE, list->GetId());
        event.SetEventObject(list);
        event.SetInt(row);
        list->ProcessWindowEvent(event);
    }
    static void SelectRow(CTAPageB& page, long row)
    {
        // Clears the selection on the other rows as it sets this one, so that Modify and Delete
        // act on a single row.
        for (long other = 0; other < page.m_listKeys->GetItemCount(); ++other)
            page.m_listKeys->SetItemState(other, other == row ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        // Loads the row into the controls. This overwrites what they held, so a test sets its own
        // values after SelectRow and not before.
        page.OnKeyListClick();
    }
    // Puts a key into the controls and presses Add.
    static void AddKey(CTAPageB& page, const char* key, const char* caption, const char* schedule = nullptr)
    {
        // ChangeValue sets the caption without a text event. With no schedule given, the schedule
        // list keeps its current choice. The key text depends on the model: code 4 is "EXT01" on
        // the Lunet but "1" on the Kavio.
        Choose(page.m_comboKey, key);
        page.m_editCaption->ChangeValue(wxString::FromUTF8(caption));
        if (schedule)
            Choose(page.m_comboSchedule, schedule);
        page.AddKey();
    }
    // The page reads the reader's section again, as after the reload flag.
    static void Reload(CTAPageB& page, uint32_t id)
    {
        // The flag has to be set before the read. It is needed after SeedKeys or a direct Fleet
        // call has changed the reader behind the page.
        TheApp().m_bSelectionLoading = 1;
        ASSERT_EQ(page.ReadFromDevice(id), 1);
    }
    // Each key's Event Fix marks: "F" fixed, "L" and "R" the twin marks, "-" none.
    static std::vector<std::string> Marks(CTAPageB& page)
    {
        // Reads the page's own entries and not the texts in the list control, so the marks
        // themselves are checked. A key that is fixed and has the right twin mark gives "F-R".
        std::vector<std::string> marks;
        for (const TAEventConfig* key : page.Keys().Items<TAEventConfig>())
            marks.push_back(std::string(key->bFixedEvent ? "F" : "-") + (key->bTwinLeft ? "L" : "-") +
                            (key->bTwinRight ? "R" : "-"));
        return marks;
    }
    static std::vector<std::string> Column(const CTAPageB& page, int column)
    {
        std::vector<std::string> rows;
        for (long row = 0; row < page.m_listKeys->GetItemCount(); ++row)
            rows.push_back(page.m_listKeys->GetItemText(row, column).utf8_string());
        return rows;
    }
    static std::vector<std::string> Captions(const CTAPageB& page)
    {
        std::vector<std::string> rows;
        for (long row = 0; row < page.m_listKeys->GetItemCount(); ++row)
            rows.push_back(page.m_listKeys->GetItemText(row, CTAPageB::COL_CAPTION).utf8_string());
        return rows;
    }
};

} // namespace

TEST(TARules, ScheduleConflictsCaptionBoundsAndEachModelsLists)
{
    // chosen is the schedule picked for the key being added or changed, other is the one a
    // different key already holds.
    struct Conflict {
        int32_t chosen, other;
        bool conflicts;
    };
    // 253 conflicts with nothing from either side. A time zone conflicts with itself and with 254,
    // in both orders: 7 beside 7 or 254 is refused, 7 beside 1 is fine. 254 also conflicts with
    // another 254. 0 and -1 count as no schedule, so even 254 may sit beside them.
    const Conflict conflicts[] = {
        {253, 254, false}, {253, 7, false}, {253, 253, false}, // 253 sits beside anything
        {7, 7, true},      {7, 254, true},  {7, 253, false},   {7, 1, false},  {7, 0, false},
        {254, 7, true},    {254, 254, true}, {254, 253, false}, {254, 0, false}, {254, -1, false},
    };
    for (const Conflict& c : conflicts)
        EXPECT_EQ(SchedulesConflict(c.chosen, c.other), c.conflicts) << c.chosen << " beside " << c.other;

    const std::string kFive = "\xEC\xB6\x9C\xEA\xB7\xBC\xED\x87\xB4\xEA\xB7\xBC\xEC\x8B\x9C";
    // The bound is counted in bytes but the cut falls between characters. Fourteen digits and a
    // two-byte character make 16 bytes; cutting at 15 would leave half a character, so the result
    // is the 14 digits. Six three-byte characters are 18 bytes and come back as five, exactly 15.
    const std::pair<std::string, std::string> captions[] = {
        {"", ""},
        {"Lunch", "Lunch"},
        {"123456789012345", "123456789012345"},        // 15 bytes: the whole field but its NUL
        {"1234567890123456", "123456789012345"},
        {"12345678901234\xC3\xA9", "12345678901234"},  // a two-byte character across the end goes whole
        {kFive, kFive},                                 // five three-byte characters fill it
        {kFive + "\xEA\xB0\x84", kFive},
    };
    for (const auto& [text, fitted] : captions)
        EXPECT_EQ(FitCaption(text), fitted) << text;

    // A caption read back fills its 16 bytes with no NUL: it ends at the field.
    TAEventConfig key{};
    std::memset(key.szCaption, 'x', sizeof key.szCaption);
    // None of these four bytes is zero, so a read that ran on from the caption into this field
    // would not stop there and would return more than 16 characters.
    key.nEventType = 0x41414141;
    EXPECT_EQ(CaptionOf(key), std::string(16, 'x'));

    auto values = [](std::span<const ChoiceEntry> rows) {
        std::vector<int> v;
        for (const ChoiceEntry& e : rows)
            v.push_back(e.nValue);
        return v;
    };
    // The rows are in display order and not sorted by value: the third row, "Manual Fix", is 3 on
    // the Lunet and the fourth, "Auto change", is 2. A row number must therefore not be used as a
    // mode value. The Kavio has the same order with its own numbers.
    EXPECT_EQ(values(ModeRows(MODEL_LUNET)), (std::vector<int>{0, 1, 3, 2, 4}));
    EXPECT_EQ(values(ModeRows(MODEL_KAVIO)), (std::vector<int>{1060, 1061, 1071, 1070, 1072}));
    const std::vector<wxString> lunet = KeyTexts(MODEL_LUNET), kavio = KeyTexts(MODEL_KAVIO);
    // Both sizes are asserted before the loop below indexes up to 15, so a short table fails here
    // instead of being read past its end.
    ASSERT_EQ(lunet.size(), 16u);
    ASSERT_EQ(kavio.size(), 16u);
    // The position in the table is the key code: F1 is 0 and EXT01 is 4, so EXT03 is 6, the code
    // the next test finds on the reader. The Kavio names the same codes after its keypad, and its
    // "0" is code 14, after "9" and "CALL".
    const std::tuple<size_t, const char*, const char*> keys[] = {
        {0, "F1", "F1"}, {4, "EXT01", "1"}, {12, "EXT09", "9"}, {13, "EXT10", "CALL"}, {14, "EXT11", "0"}, {15, "EXT12", "ESC"}};
    for (auto [code, l, k] : keys) {
        EXPECT_EQ(lunet[code], l) << code;
        EXPECT_EQ(kavio[code], k) << code;
    }
}

TEST_F(TAPages, KeysAddedOnALunetReachTheReaderWithItsModeAndComeBackAfterAnotherReader)
{
    OpenDeviceMode();
    (*frame)->SetSize(1100, 860);
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        (*frame)->m_pDeviceTree->ExpandAll();
    }
    CTAPageB* lunet = Page(kLunet);
    ASSERT_NE(lunet, nullptr);
    // Starts from an empty table, so the rows and counts below come from this test alone and not
    // from keys the simulated reader may already hold.
    lunet->DeleteAllKeys();
    Choose(lunet->m_comboMode, "Manual");
    // The type comes before the boxes because choosing it decides which of them are open and
    // clears the others.
    Choose(lunet->m_comboEventType, "Check-In");
    // SetValue sends no click event, so the handler that opens the "only result" box is called by
    // hand on the next line.
    lunet->m_checkRegard->SetValue(true);
    lunet->OnRegardClicked();
    EXPECT_TRUE(lunet->m_checkOnlyResult->IsEnabled());
    AddKey(*lunet, "F2", "Lobby In");
    // Changing the type to Out closes and clears the regard box ticked for the first key. That is
    // why the second key reaches the reader with bRegardNormal 0 though nobody unticked it.
    Choose(lunet->m_comboEventType, "Out");
    lunet->m_checkAddWork->SetValue(true);
    AddKey(*lunet, "EXT03", "Exit");

    // The same key again: nothing is added and nothing is said.
    ClearModals();
    // Adding refuses a key code that is already listed and does so silently. The caption of the
    // existing entry is not replaced either.
    AddKey(*lunet, "F2", "Again");
    EXPECT_TRUE(Modals().empty());
    EXPECT_EQ(Captions(*lunet), (std::vector<std::string>{"Lobby In", "Exit"}));
    EXPECT_EQ(lunet->m_listKeys->GetItemText(1, CTAPageB::COL_KEY), "EXT03");
    EXPECT_EQ(lunet->m_listKeys->GetItemText(0, CTAPageB::COL_SCHEDULE), "No Time");
    EXPECT_EQ(lunet->m_listKeys->GetItemText(0, CTAPageB::COL_FIXED), "Not Use");
    if (!ScreenshotFolder().empty()) {
        lunet->Refresh();
        SaveScreenshot(frame->frame.get(), "ta-lunet.png");
    }

    // Up to here the keys exist only in the page. Apply writes the mode and the table, and
    // ReaderKeys then asks the reader itself, so the checks do not rest on the page's own state.
    lunet->GetContainer().OnApply();
    HeldKeys held = ReaderKeys(kLunet);
    EXPECT_EQ(held.mode, 1);
    ASSERT_EQ(held.keys.size(), 2u);
    EXPECT_EQ(held.keys[0].nKeyCode, 1);
    EXPECT_EQ(CaptionOf(held.keys[0]), "Lobby In");
    EXPECT_EQ(held.keys[0].nEventType, kEventCheckIn);
    EXPECT_EQ(held.keys[0].bRegardNormal, 1);
    // No schedule was chosen and the mode is Manual; such a key is stored with 253, not 0, and
    // shown as "No Time".
    EXPECT_EQ(held.keys[0].nSchedule, 253);
    EXPECT_EQ(held.keys[1].nKeyCode, 6);
    EXPECT_EQ(held.keys[1].bAddWorkTime, 1);
    EXPECT_EQ(held.keys[1].bRegardNormal, 0) << "Out clears the check-in/out options";

    // Going to another reader and back makes the page load the Lunet anew, so the captions checked
    // afterwards come from what was applied.
    ASSERT_NE(Page(kKavio), nullptr);
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "ta-kavio.png");
    lunet = Page(kLunet);
    ASSERT_NE(lunet, nullptr);
    EXPECT_EQ(Captions(*lunet), (std::vector<std::string>{"Lobby In", "Exit"}));
    EXPECT_EQ(lunet->m_comboMode->GetStringSelection(), "Manual");
}

TEST_F(TAPages, EachModelWritesItsOwnModeValues)
{
    OpenDeviceMode();
    // First number for the Lunet, second for the Kavio. "Manual Fix" stands before "Auto change"
    // in the list although its value is the higher one on both models: 3 and 2, 1071 and 1070.
    const std::pair<const char*, std::pair<int32_t, int32_t>> modes[] = {
        {"Not Use", {0, 1060}}, {"Manual", {1, 1061}}, {"Manual Fix", {3, 1071}},
        {"Auto change", {2, 1070}}, {"Event Fix", {4, 1072}}};
    for (uint32_t id : {kLunet, kKavio}) {
        CTAPageB* page = Page(id);
        ASSERT_NE(page, nullptr);
        for (const auto& [text, values] : modes) {
            SCOPED_TRACE(std::string(text) + (id == kLunet ? " Lunet" : " Kavio"));
            Choose(page->m_comboMode, text);
            // The two dependent controls are tied to one mode each: the fixed box opens in Event
            // Fix alone and the schedule list in Auto change alone. Choose must have sent its
            // event for this to be up to date.
            EXPECT_EQ(page->m_checkFixed->IsEnabled(), std::string(text) == "Event Fix");
            EXPECT_EQ(page->m_comboSchedule->IsEnabled(), std::string(text) == "Auto change");
            page->GetContainer().OnApply();
            EXPECT_EQ(ReaderKeys(id).mode, id == kLunet ? values.first : values.second);
        }
        // The mode a reader reports is the one shown, whatever the list showed before.
        Choose(page->m_comboMode, "Not Use");
        DeviceListItem item = *TheApp().FindDevice(id);
        CObLinkedList none{true};
        // Puts the automatic mode on the reader with an empty table while the page still shows
        // "Not Use". The reload that follows must turn the reader's number back into a list row
        // and open the schedule list as if it had been chosen by hand.
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfigToDevice, &item, id == kLunet ? 2 : 1070, &none), 0);
        TheApp().m_bSelectionLoading = 1;
        ASSERT_EQ(page->ReadFromDevice(id), 1);
        EXPECT_EQ(page->m_comboMode->GetStringSelection(), "Auto change");
        EXPECT_EQ(page->ModeValue(), id == kLunet ? 2 : 1070);
        EXPECT_TRUE(page->m_comboSchedule->IsEnabled());
    }
}

TEST_F(TAPages, TheAutomaticModeKeepsSchedulesApartAndEventFixHoldsOneFixedKey)
{
    OpenDeviceMode();
    for (uint32_t id : {kLunet, kKavio}) {
        SCOPED_TRACE(id);
        CTAPageB* page = Page(id);
        ASSERT_NE(page, nullptr);
        page->DeleteAllKeys();
        Choose(page->m_comboMode, "Auto change");
        AddKey(*page, "F1", "Night", "Night Shift");
        ClearModals();
        // The answer has to be arranged before the action that raises the message box, because the
        // box appears inside AddKey.
        ExpectMessageBox(wxID_OK);
        AddKey(*page, "F2", "Always", "Always");
        EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Time is duplicate, so please select another time."}));
        ClearModals();
        // "No Time" is 253 and fits beside any schedule, so F3 is accepted where "Always" was
        // refused next to time zone 7. The list then holds two keys, the refused F2 not among
        // them.
        AddKey(*page, "F3", "Free", "No Time");
        EXPECT_TRUE(Modals().empty());
        EXPECT_EQ(Captions(*page), (std::vector<std::string>{"Night", "Free"}));
        EXPECT_EQ(page->m_listKeys->GetItemText(0, CTAPageB::COL_SCHEDULE), "Night Shift");

        // Modify may move a key to the schedule it already holds; not to one another key holds.
        SelectRow(*page, 1);
        // Row 1 holds "No Time", and "Night Shift" belongs to row 0. Modify must refuse and leave
        // the row as it was.
        Choose(page->m_comboSchedule, "Night Shift");
        ClearModals();
        ExpectMessageBox(wxID_OK);
        page->ModifyKey();
        EXPECT_EQ(MessageTexts().size(), 1u);
        EXPECT_EQ(page->m_listKeys->GetItemText(1, CTAPageB::COL_SCHEDULE), "No Time");

        Choose(page->m_comboMode, "Event Fix");
        page->m_checkFixed->SetValue(true);
        AddKey(*page, "F4", "Fixed A");
        // Fixing a second key in Event Fix takes the mark from the first, so of F4 and code 4 only
        // the later one shows "Use". The keys added earlier under Auto change stay unfixed.
        page->m_checkFixed->SetValue(true);
        AddKey(*page, id == kLunet ? "EXT01" : "1", "Fixed B");
        auto fixed = [&] {
            std::vector<std::string> column;
            for (long row = 0; row < page->m_listKeys->GetItemCount(); ++row)
                column.push_back(page->m_listKeys->GetItemText(row, CTAPageB::COL_FIXED).utf8_string());
            return column;
        };
        EXPECT_EQ(fixed(), (std::vector<std::string>{"Not Use", "Not Use", "Not Use", "Use"}));

        // Outside Event Fix the box is off but still ticked from the fixed key's row:
        // the key added takes no flag, and the fixed key keeps its own.
        SelectRow(*page, 3);
        Choose(page->m_comboMode, "Manual");
        // These two assertions establish the case being tested: the box is ticked but disabled. If
        // either were untrue, the check below would pass without proving that Add goes by the mode
        // and not by the tick alone.
        ASSERT_TRUE(page->m_checkFixed->GetValue());
        ASSERT_FALSE(page->m_checkFixed->IsEnabled());
        AddKey(*page, id == kLunet ? "EXT02" : "2", "Manual");
        EXPECT_EQ(fixed(), (std::vector<std::string>{"Not Use", "Not Use", "Not Use", "Use", "Not Use"}));
    }
}

TEST_F(TAPages, TheEventTypeRuleSetsTheCheckInOutOptions)
{
    OpenDeviceMode();
    CTAPageB* page = Page(kKavio);
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* type;
        bool regard, onlyResult, addWork; // enabled after the change, with every box set before
    };
    const Case cases[] = {
        {"Check-In", true, true, false},
        {"Check-Out", true, true, false},
        {"In", false, false, false},
        {"Out", false, false, true},
        {"Not Use", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Returns to the same starting point for each case. The boxes are then ticked directly,
        // which works on a disabled box too, so "add work time" is ticked although Check-In closes
        // it and the next change has something to clear.
        Choose(page->m_comboEventType, "Check-In");
        for (wxCheckBox* box : {page->m_checkRegard, page->m_checkOnlyResult, page->m_checkAddWork})
            box->SetValue(true);
        Choose(page->m_comboEventType, c.type);
        EXPECT_EQ(page->m_checkRegard->IsEnabled(), c.regard);
        // "Only result" needs two things: a check-in or check-out type, and the regard box ticked.
        // The loop has regard ticked; the lines after it untick it under Check-In and expect the
        // box to close.
        EXPECT_EQ(page->m_checkOnlyResult->IsEnabled(), c.onlyResult);
        EXPECT_EQ(page->m_checkAddWork->IsEnabled(), c.addWork);
        // A disabled option is cleared; an enabled one keeps its value.
        EXPECT_EQ(page->m_checkRegard->GetValue(), c.regard);
        EXPECT_EQ(page->m_checkOnlyResult->GetValue(), c.onlyResult);
        EXPECT_EQ(page->m_checkAddWork->GetValue(), c.addWork);
    }
    Choose(page->m_comboEventType, "Check-In");
    page->m_checkRegard->SetValue(false);
    page->OnRegardClicked();
    EXPECT_FALSE(page->m_checkOnlyResult->IsEnabled());
}

TEST_F(TAPages, DeleteRemovesTheRowsOwnEntryWhenModifyGaveTwoEntriesOneKey)
{
    OpenDeviceMode();
    for (uint32_t id : {kLunet, kTarvo}) {
        SCOPED_TRACE(id);
        CTAPageB* page = Page(id);
        ASSERT_NE(page, nullptr);
        page->DeleteAllKeys();
        Choose(page->m_comboMode, "Manual");
        AddKey(*page, "F1", "First");
        AddKey(*page, "F2", "Second");
        AddKey(*page, "F3", "Third");
        // The third takes the first one's key: both stay.
        SelectRow(*page, 2);
        // Unlike Add, Modify accepts a key code that another entry already has. From here on a key
        // code does not identify an entry, so code that looks one up by code alone may find the
        // wrong one.
        Choose(page->m_comboKey, "F1");
        page->ModifyKey();
        EXPECT_EQ(page->m_listKeys->GetItemText(2, CTAPageB::COL_KEY), "F1");
        EXPECT_EQ(Captions(*page), (std::vector<std::string>{"First", "Second", "Third"}));
        SelectRow(*page, 2);
        page->DeleteKeys();
        // "Third" has gone and "First" has stayed, though both carried F1. Deletion must follow
        // the selected row's entry; a search by key code would have met "First" at the top of the
        // table.
        EXPECT_EQ(Captions(*page), (std::vector<std::string>{"First", "Second"}));
        page->GetContainer().OnApply();
        HeldKeys held = ReaderKeys(id);
        ASSERT_EQ(held.keys.size(), 2u);
        EXPECT_EQ(CaptionOf(held.keys[0]), "First");
    }
}

TEST_F(TAPages, CaptionsStopAtTheLunetsEightCharactersAndTheFieldsFifteenBytes)
{
    OpenDeviceMode();
    struct Case {
        uint32_t id;
        const char* typed;
        const char* kept;
    };
    // The Lunet counts characters and stops at 8 of the 9 in "Reception". The Kavio is held by the
    // field: the accented text keeps 14 characters because one takes two bytes, 15 bytes in all.
    // Its literal is split after the escape because the following "e" is a hexadecimal digit and
    // would be read as part of it.
    const Case cases[] = {
        {kLunet, "Reception", "Receptio"},
        {kKavio, "Main entrance gate", "Main entrance g"},
        {kKavio, "Entr\xC3\xA9" "e principale", "Entr\xC3\xA9" "e princip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CTAPageB* page = Page(c.id);
        ASSERT_NE(page, nullptr);
        page->DeleteAllKeys();
        Choose(page->m_comboMode, "Manual");
        page->m_editCaption->SetFocus();
        page->m_editCaption->ChangeValue(wxString());
        // Typed one character at a time, as the operator does.
        for (wxUniChar ch : wxString::FromUTF8(c.typed))
            page->m_editCaption->WriteText(wxString(ch));
        EXPECT_EQ(page->m_editCaption->GetValue().utf8_string(), c.kept);
        // Adds under whatever key the list has selected; the key does not matter here, just that
        // the table holds exactly one and its caption reaches the reader as typed and cut.
        page->AddKey();
        page->GetContainer().OnApply();
        HeldKeys held = ReaderKeys(c.id);
        ASSERT_EQ(held.keys.size(), 1u);
        EXPECT_EQ(CaptionOf(held.keys[0]), c.kept);
    }
}

TEST(TARules, FixedOrNotNamesTheTarvosTwinMarks)
{
    struct Case {
        uint32_t model;
        bool fixed, left, right;
        const char* text;
    };
    // On the Tarvo the twin marks decide the text and hide the fixed mark: a key that is fixed and
    // has the left mark reads "Use(L)", not "Use". With neither twin mark the text follows
    // bFixedEvent, as it does on the other models.
    const Case cases[] = {
        {MODEL_TARVO, false, true, true, "Use(L/R)"}, {MODEL_TARVO, true, true, false, "Use(L)"},
        {MODEL_TARVO, false, false, true, "Use(R)"},  {MODEL_TARVO, true, false, false, "Use"},
        {MODEL_TARVO, false, false, false, "Not Use"},
        // The other models know no twin marks, whatever bytes a key carries.
        {MODEL_VIMRA, false, true, true, "Not Use"},  {MODEL_ULVAN, true, true, false, "Use"},
        {MODEL_LUNET, true, false, false, "Use"},
    };
    for (const Case& c : cases) {
        TAEventConfig key{};
        key.bFixedEvent = c.fixed;
        key.bTwinLeft = c.left;
        key.bTwinRight = c.right;
        EXPECT_EQ(FixedText(c.model, key), c.text) << c.model << c.fixed << c.left << c.right;
    }
}

TEST_F(TAPages, TheNewerModelsKeepTheEventTypeOutOfSightAndTheTarvoShowsItsTwinMarks)
{
    OpenDeviceMode();
    // twin says whether the page has the twin-mark controls at all; eventOptions says whether the
    // event type and its boxes are visible.
    struct Case {
        uint32_t id;
        const char* name;
        bool twin, eventOptions;
    };
    const Case cases[] = {
        {kTarvo, "CTRVReaderInfoTA", true, false},
        {kVimra, "CVMRReaderInfoTA", false, false},
        {kUlvan, "CULVReaderInfoTA", false, false},
        {kLunet, "CLNTReaderInfoTA", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTAPageB* page = Page(c.id);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetName(), c.name);
        // On pages without twin marks these pointers are null, so code shared by the models must
        // test them before use. The event-type controls differ: they exist on every page here and
        // are merely hidden, which is why they can be asked for IsShown.
        EXPECT_EQ(page->m_checkTwinLeft != nullptr, c.twin);
        EXPECT_EQ(page->m_labelTwin != nullptr, c.twin);
        for (wxWindow* option : std::initializer_list<wxWindow*>{page->m_comboEventType, page->m_checkRelay,
                                                                  page->m_checkRegard, page->m_checkOnlyResult,
                                                                  page->m_checkAddWork})
            EXPECT_EQ(option->IsShown(), c.eventOptions);
        std::vector<std::string> modes;
        for (unsigned row = 0; row < page->m_comboMode->GetCount(); ++row)
            modes.push_back(page->m_comboMode->GetString(row).utf8_string());
        EXPECT_EQ(modes, (std::vector<std::string>{"Not Use", "Manual", "Manual Fix", "Auto change", "Event Fix"}));
        EXPECT_EQ(page->m_comboKey->GetCount(), 16u);
        EXPECT_EQ(page->m_comboKey->GetString(15), "EXT12");
        // "Manual Fix" comes last on purpose of order: by then both the fixed box and the schedule
        // list have been open once, so finding them closed shows that leaving a mode closes its
        // controls again.
        for (const char* mode : {"Event Fix", "Auto change", "Manual Fix"}) {
            Choose(page->m_comboMode, mode);
            const bool eventFix = std::string(mode) == "Event Fix";
            EXPECT_EQ(page->m_checkFixed->IsEnabled(), eventFix) << mode;
            if (c.twin) {
                EXPECT_EQ(page->m_checkTwinLeft->IsEnabled(), eventFix) << mode;
                EXPECT_EQ(page->m_checkTwinRight->IsEnabled(), eventFix) << mode;
            }
            EXPECT_EQ(page->m_comboSchedule->IsEnabled(), std::string(mode) == "Auto change") << mode;
        }
    }
}

TEST_F(TAPages, AutoChangeKeepsTheNewerModelsSchedulesApart)
{
    OpenDeviceMode();
    struct Case {
        uint32_t id;
        std::vector<int32_t> held; // the schedules of F1, F2 and F3
        long modifiedRow;          // -1: F4 is added
        const char* chosen;
        int32_t chosenId;
        bool accepted;
    };
    // Two rows differ only in whose schedule it is. With 1, 7 and 253 held, F1 may choose 1 again
    // because a key is not compared with itself, but F3 may not choose 7, which F2 holds. The row
    // starting from 254, 1 and 7 shows that keys already in conflict on the reader are loaded as
    // they are.
    const Case cases[] = {
        {kTarvo, {1, 253, 253}, -1, "Office Hours", 1, false},  // another key's time zone
        {kVimra, {1, 253, 253}, -1, "Night Shift", 7, true},
        {kUlvan, {1, 253, 253}, -1, "Always", 254, false},      // 254 beside a real schedule
        {kTarvo, {254, 253, 253}, -1, "Night Shift", 7, false}, // anything beside 254
        {kVimra, {254, 1, 7}, -1, "No Time", 253, true},        // 253 always
        {kUlvan, {0, 253, 253}, -1, "Always", 254, true},       // 0 is no schedule
        {kTarvo, {1, 7, 253}, 0, "Office Hours", 1, true},      // a key keeps its own
        {kVimra, {1, 7, 253}, 2, "Night Shift", 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " row " << c.modifiedRow << " := "
                                        << c.chosen);
        // Mode 2 is the automatic mode of these models, the one in which the schedule rule
        // applies. The ASSERT after the reload makes sure the page is really in it.
        SeedKeys(c.id, 2, {Key(0, "One", c.held[0]), Key(1, "Two", c.held[1]), Key(2, "Three", c.held[2])});
        CTAPageB* page = Page(c.id);
        ASSERT_NE(page, nullptr);
        Reload(*page, c.id);
        ASSERT_EQ(page->m_comboMode->GetStringSelection(), "Auto change");
        std::vector<int32_t> expected = c.held;
        ClearModals();
        if (!c.accepted)
            ExpectMessageBox(wxID_OK);
        if (c.modifiedRow < 0) {
            AddKey(*page, "F4", "Four", c.chosen);
            if (c.accepted)
                expected.push_back(c.chosenId);
        } else {
            SelectRow(*page, c.modifiedRow);
            Choose(page->m_comboSchedule, c.chosen);
            page->ModifyKey();
            if (c.accepted)
                expected[static_cast<size_t>(c.modifiedRow)] = c.chosenId;
        }
        // Taken from the page's entries and not from the list texts. After a refusal the list must
        // equal c.held: nothing appended and no row changed.
        std::vector<int32_t> schedules;
        for (const TAEventConfig* key : page->Keys().Items<TAEventConfig>())
            schedules.push_back(key->nSchedule);
        EXPECT_EQ(schedules, expected);
        if (c.accepted) {
            EXPECT_TRUE(Modals().empty());
        } else {
            EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Time is duplicate, so please select another time."}));
            ASSERT_FALSE(Modals().empty());
            // The style is a set of flags, so the icon is masked out and compared instead of
            // testing the whole value.
            EXPECT_EQ(Modals().back().style & wxICON_EXCLAMATION, wxICON_EXCLAMATION);
        }
    }
}

TEST_F(TAPages, EventFixGivesEachMarkToOneKeyTheTarvosTwinMarksEachOnItsOwn)
{
    OpenDeviceMode();
    struct Case {
        uint32_t id;
        long modifiedRow; // -1: F4 is added
        bool fixed, left, right;
        std::vector<std::string> marks;
    };
    // A mark given to one key leaves the key that had it, and the three marks move independently.
    // Adding F4 with L takes L from F2 while F1 stays fixed and F3 keeps R. Modifying F3 to fixed
    // and L takes both from the others, and its own unticked R is gone from the table. Ticking
    // nothing on a new key takes nothing away.
    const Case cases[] = {
        {kTarvo, -1, false, true, false, {"F--", "---", "--R", "-L-"}},
        {kTarvo, -1, true, false, true, {"---", "-L-", "---", "F-R"}},
        {kTarvo, -1, false, false, false, {"F--", "-L-", "--R", "---"}},
        {kTarvo, 2, true, true, false, {"---", "---", "FL-"}},
        {kVimra, -1, true, false, false, {"---", "---", "---", "F--"}},
        {kUlvan, 1, true, false, false, {"---", "F--", "---"}},
        {kUlvan, 0, false, false, false, {"---", "---", "---"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " row " << c.modifiedRow << " F" << c.fixed
                                        << " L" << c.left << " R" << c.right);
        // F1 holds the fixed mark; on the Tarvo F2 holds L and F3 holds R.
        std::vector<TAEventConfig> keys = {Key(0, "One"), Key(1, "Two"), Key(2, "Three")};
        keys[0].bFixedEvent = 1;
        if (c.id == kTarvo) {
            keys[1].bTwinLeft = 1;
            keys[2].bTwinRight = 1;
        }
        SeedKeys(c.id, 4, keys);
        CTAPageB* page = Page(c.id);
        ASSERT_NE(page, nullptr);
        Reload(*page, c.id);
        if (c.id == kTarvo)
            EXPECT_EQ(Column(*page, CTAPageB::COL_FIXED), (std::vector<std::string>{"Use", "Use(L)", "Use(R)"}));
        if (c.modifiedRow >= 0)
            SelectRow(*page, c.modifiedRow);
        // Set after SelectRow, because loading the row writes its own marks into these boxes. The
        // twin boxes are touched only if the page has them.
        page->m_checkFixed->SetValue(c.fixed);
        if (page->m_checkTwinLeft) {
            page->m_checkTwinLeft->SetValue(c.left);
            page->m_checkTwinRight->SetValue(c.right);
        }
        if (c.modifiedRow < 0)
            AddKey(*page, "F4", "Four");
        else
            page->ModifyKey();
        EXPECT_EQ(Marks(*page), c.marks);
        page->GetContainer().OnApply();
        HeldKeys held = ReaderKeys(c.id);
        EXPECT_EQ(held.mode, 4);
        ASSERT_EQ(held.keys.size(), c.marks.size());
        EXPECT_EQ(held.keys.back().bTwinLeft, c.marks.back()[1] == 'L') << "the reader takes the marks";
    }
}

TEST_F(TAPages, TheHiddenFieldsTravelWithTheKeysAndANewKeyTakesThoseOfTheRowLastLoaded)
{
    // The reader's keys carry what the Ulvan's page keeps out of sight; the
    // third carries options its event type would not offer.
    std::vector<TAEventConfig> keys = {Key(0, "In"), Key(1, "Out"), Key(2, "Break", 0)};
    keys[0].nEventType = kEventCheckIn;
    keys[0].bUseRelay = 1;
    keys[0].bRegardNormal = 1;
    keys[0].bOnlyResult = 1;
    keys[1].nEventType = kEventOut;
    keys[1].bAddWorkTime = 1;
    keys[2].nEventType = kEventIn;
    keys[2].bRegardNormal = 1;
    SeedKeys(kUlvan, 1, keys);
    OpenDeviceMode();
    CTAPageB* page = Page(kUlvan);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Column(*page, CTAPageB::COL_SCHEDULE), (std::vector<std::string>{"No Time", "No Time", "Not Use"}));

    // Read and written back untouched, byte for byte.
    page->GetContainer().OnApply();
    HeldKeys held = ReaderKeys(kUlvan);
    EXPECT_EQ(held.mode, 1);
    ASSERT_EQ(held.keys.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        // Keys read back carry the id of their reader, which Key leaves at 0. It is filled in
        // before the comparison because memcmp looks at the whole record, including the caption
        // bytes after the NUL.
        keys[i].nDeviceID = kUlvan;
        EXPECT_EQ(std::memcmp(&held.keys[i], &keys[i], sizeof keys[i]), 0) << i;
    }

    // A key already listed: nothing changes, nothing is said.
    ClearModals();
    AddKey(*page, "F2", "Again");
    EXPECT_TRUE(Modals().empty());
    EXPECT_EQ(Captions(*page), (std::vector<std::string>{"In", "Out", "Break"}));

    struct NewKey {
        long loadedRow;
        const char* key;
        int32_t eventType;
        uint8_t relay, regard, onlyResult, addWork;
    };
    // The page has no visible control for these fields, so a new key inherits what the last loaded
    // row left in the hidden ones. After row 1 (Out) F4 gets add work time; after row 0 (Check-In)
    // EXT01 gets relay, regard and only result.
    for (const NewKey& n : {NewKey{1, "F4", kEventOut, 0, 0, 0, 1}, NewKey{0, "EXT01", kEventCheckIn, 1, 1, 1, 0}}) {
        SCOPED_TRACE(n.key);
        SelectRow(*page, n.loadedRow);
        AddKey(*page, n.key, "New");
        // New keys go to the end of the list, so the tail is the one just added. The list stores
        // untyped pointers, hence the cast.
        const auto* added = static_cast<const TAEventConfig*>(page->Keys().GetTail()->pItem);
        EXPECT_EQ(added->nEventType, n.eventType);
        EXPECT_EQ(added->bUseRelay, n.relay);
        EXPECT_EQ(added->bRegardNormal, n.regard);
        EXPECT_EQ(added->bOnlyResult, n.onlyResult);
        EXPECT_EQ(added->bAddWorkTime, n.addWork);
        EXPECT_EQ(added->nSchedule, 253) << "added outside Auto change";
        EXPECT_EQ(Column(*page, CTAPageB::COL_SCHEDULE).back(), "No Time");
    }

    // Manual Fix marks the key it adds, and the mark stays when the mode changes.
    Choose(page->m_comboMode, "Manual Fix");
    AddKey(*page, "EXT02", "Fix");
    Choose(page->m_comboMode, "Manual");
    page->GetContainer().OnApply();
    held = ReaderKeys(kUlvan);
    // Three seeded keys, then F4, EXT01 and EXT02: index 5 is the key added under Manual Fix,
    // while index 3 is F4, added under Manual and therefore unmarked.
    ASSERT_EQ(held.keys.size(), 6u);
    EXPECT_EQ(held.keys[5].nManualFix, 1);
    EXPECT_EQ(held.keys[3].nManualFix, 0);
    EXPECT_EQ(held.keys[4].bRegardNormal, 1);
}

TEST_F(TAPages, DeleteAllAndApplyWriteTheModeWithNoKeys)
{
    OpenDeviceMode();
    for (uint32_t id : {kTarvo, kVimra, kUlvan}) {
        SCOPED_TRACE(id);
        SeedKeys(id, 1, {Key(0, "One"), Key(5, "Two")});
        CTAPageB* page = Page(id);
        ASSERT_NE(page, nullptr);
        Reload(*page, id);
        ASSERT_EQ(page->m_listKeys->GetItemCount(), 2);
        Choose(page->m_comboMode, "Event Fix");
        // Deleting comes after the mode was changed, so the check that follows would notice if
        // emptying the table also reset the mode list.
        page->DeleteAllKeys();
        EXPECT_EQ(page->m_listKeys->GetItemCount(), 0);
        EXPECT_EQ(page->m_comboMode->GetStringSelection(), "Event Fix") << "the mode stays";
        page->GetContainer().OnApply();
        const HeldKeys held = ReaderKeys(id);
        // An empty table is still written: Apply replaces what the reader holds instead of adding
        // to it, so the two seeded keys are gone and the mode is the new one.
        EXPECT_EQ(held.mode, 4);
        EXPECT_TRUE(held.keys.empty());
    }
}

TEST(TARules, TheEntranceAndExitSchedulesStayApart)
{
    struct Case {
        int32_t changed, other;
        bool accepted;
    };
    // The first-generation pages have two schedules instead of a table, and the answer is turned
    // round: true means allowed. 254 is refused beside time zone 12 or another 254 but allowed
    // beside 253, 0 and -1, and two different time zones such as 12 and 7 may stand together.
    const Case cases[] = {
        {254, 253, true}, {254, 12, false}, {254, 254, false}, {254, 0, true}, {254, -1, true},
        {12, 12, false},  {12, 254, false}, {12, 253, true},   {12, 7, true},
        {253, 12, true},  {253, 254, true}, {253, 253, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntranceExitAccepted(c.changed, c.other), c.accepted) << c.changed << " beside " << c.other;
}

TEST_F(TAPages, TheRundoKeepsItsModeAndSchedulesOnTheReaderAndItsCaptionsOnTheServer)
{
    {
        DeviceListItem item{};
        item.nDeviceID = kRundo;
        item.nModel = MODEL_RUNDO;
        CObLinkedList keys{true};
        // Key code 0 holds the In caption and 1 the Out caption. UpdateTAEventConfig stores them
        // on the server, unlike UpdateTAEventConfigToDevice, which the table pages' readers are
        // seeded with.
        for (int code : {0, 1}) {
            TAEventConfig key{};
            key.nKeyCode = code;
            std::strcpy(key.szCaption, code == 0 ? "In" : "Out");
            ASSERT_TRUE(AddRecordCopy(keys, key));
        }
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfig, &item, &keys), 0);
    }
    OpenDeviceMode();
    (*frame)->SetSize(1100, 860);
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        (*frame)->m_pDeviceTree->ExpandAll();
    }
    auto* page = Page<CTAPageA>(kRundo);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_editIn->GetValue(), "In");
    EXPECT_EQ(page->m_editOut->GetValue(), "Out");
    EXPECT_FALSE(page->m_comboEntrance->IsEnabled());
    Choose(page->m_comboMode, "Auto");
    EXPECT_TRUE(page->m_comboEntrance->IsEnabled());
    EXPECT_TRUE(page->m_comboExit->IsEnabled());
    Choose(page->m_comboEntrance, "Night Shift");
    // The exit may not take the entrance's time zone: refused, and the list goes back.
    ClearModals();
    ExpectMessageBox(wxID_OK);
    Choose(page->m_comboExit, "Night Shift");
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Time is duplicate, so please select another time."}));
    // The refused choice must not stay visible. The list returns to its previous value, "No Time",
    // and so the next choice of "Office Hours" is compared with the entrance alone.
    EXPECT_EQ(page->m_comboExit->GetStringSelection(), "No Time");
    Choose(page->m_comboExit, "Office Hours");
    page->m_editIn->ChangeValue("Arrive");
    page->m_editOut->ChangeValue("Leave");
    if (!ScreenshotFolder().empty()) {
        page->Refresh();
        SaveScreenshot(frame->frame.get(), "ta-rundo.png");
    }
    ClearModals();
    page->GetContainer().OnApply();
    EXPECT_TRUE(MessageTexts().empty());
    DeviceListItem* device = TheApp().FindDevice(kRundo);
    auto held = std::make_unique<DeviceInfo>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, device, held.get()), 0);
    // "Auto" is mode 3 here. nTAValue748 carries the entrance schedule, 7 for "Night Shift", and
    // nTAValue752 the exit schedule, 1 for "Office Hours".
    EXPECT_EQ(held->nTAMode, 3u);
    EXPECT_EQ(held->nTAValue748, 7u);
    EXPECT_EQ(held->nTAValue752, 1u);
    {
        CObLinkedList keys{true};
        ASSERT_GE(OSTREL_CALL(Fleet, SelectTAEventConfig, device, &keys), 0);
        std::vector<std::string> captions;
        for (const TAEventConfig* key : keys.Items<TAEventConfig>())
            captions.push_back(CaptionOf(*key));
        EXPECT_EQ(captions, (std::vector<std::string>{"Arrive", "Leave"}));
    }

    // The server refuses the captions: said, and the T&A section stays off the reader.
    Choose(page->m_comboMode, "Fixed In");
    // Makes the next call of this name fail, so it is armed right before Apply; an earlier save
    // would use it up.
    sim::FailNext("UpdateTAEventConfig", -1);
    ClearModals();
    ExpectMessageBox(wxID_OK);
    page->GetContainer().OnApply();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to save data to server"}));
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, device, held.get()), 0);
    // Still the 3 applied before, not the value of "Fixed In". The captions go to the server
    // first, and a failure there must end the apply before the reader is written, or reader and
    // server would disagree.
    EXPECT_EQ(held->nTAMode, 3u);
}

TEST_F(TAPages, TheCurrentRundoPageGoesToAnotherRundoWithTheCaptionsStoredForThatReader)
{
    {
        DeviceListItem item{};
        item.nDeviceID = kRundo;
        item.nModel = MODEL_RUNDO;
        CObLinkedList keys{true};
        TAEventConfig key{};
        std::strcpy(key.szCaption, "In");
        ASSERT_TRUE(AddRecordCopy(keys, key));
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfig, &item, &keys), 0);
    }
    OpenDeviceMode();
    auto* page = Page<CTAPageA>(kRundo);
    ASSERT_NE(page, nullptr);
    Choose(page->m_comboMode, "Fixed Out");
    page->m_editIn->ChangeValue("Morning");
    DeviceListItem* target = TheApp().FindDevice(kRundo2);
    auto held = std::make_unique<DeviceInfo>();
    // Keeps the target's own operation section from before the transfer, to compare with
    // afterwards.
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, target, held.get()), 0);
    uint8_t targetOpMode[sizeof held->opMode];
    std::memcpy(targetOpMode, held->opMode, sizeof targetOpMode);
    // The shown reader's other sections differ: only the T&A section may go.
    for (uint8_t& byte : page->GetContainer().GetDeviceInfo()->opMode)
        byte = static_cast<uint8_t>(~byte);
    ClearModals();
    // Returns 1 when the section was written and 0 when the reader refused it, as the second
    // transfer below shows. The page itself still belongs to the first Rundo.
    EXPECT_EQ(page->WriteToDevice(kRundo2, 1), 1);
    EXPECT_TRUE(MessageTexts().empty());
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, target, held.get()), 0);
    EXPECT_EQ(held->nTAMode, 2u);
    EXPECT_EQ(std::memcmp(held->opMode, targetOpMode, sizeof targetOpMode), 0);
    CObLinkedList keys{true};
    ASSERT_GE(OSTREL_CALL(Fleet, SelectTAEventConfig, target, &keys), 0);
    // The id is compared along with the caption: an entry sent to the target must be stored under
    // the target's id, not under that of the reader the page shows.
    std::vector<std::pair<uint32_t, std::string>> stored;
    for (const TAEventConfig* key : keys.Items<TAEventConfig>())
        stored.emplace_back(key->nDeviceID, CaptionOf(*key));
    EXPECT_EQ(stored, (std::vector<std::pair<uint32_t, std::string>>{{kRundo2, "Morning"}}));

    // The reader refuses the section: said, and the captions are still stored.
    sim::FailNext("SetDeviceInfoToORVX", -201);
    page->m_editIn->ChangeValue("Evening");
    ClearModals();
    EXPECT_EQ(page->WriteToDevice(kRundo2, 1), 0);
    // This failure is reported in the frame's message pane and not in a message box, so no answer
    // is arranged for it. The captions go to the server before the reader is written, which is why
    // "Evening" is stored all the same.
    EXPECT_EQ((*frame)->m_pMessageDlg->m_strMessage.utf8_string(), "Fail to write parameters to Device[ID:2308]");
    keys.RemoveAll();
    ASSERT_GE(OSTREL_CALL(Fleet, SelectTAEventConfig, target, &keys), 0);
    ASSERT_NE(keys.GetHead(), nullptr);
    EXPECT_EQ(CaptionOf(*static_cast<TAEventConfig*>(keys.GetHead()->pItem)), "Evening");
}

namespace {

// The server's T&A entries of a reader: key code and caption.
std::vector<std::pair<int32_t, std::string>> ServerCaptions(uint32_t id)
{
    DeviceListItem item{};
    item.nDeviceID = id;
    CObLinkedList keys{true};
    // A negative result is a failure; zero and above are accepted, so a reader with no entries
    // gives an empty vector and no failed check.
    EXPECT_GE(OSTREL_CALL(Fleet, SelectTAEventConfig, &item, &keys), 0);
    std::vector<std::pair<int32_t, std::string>> captions;
    for (const TAEventConfig* key : keys.Items<TAEventConfig>())
        captions.emplace_back(key->nKeyCode, CaptionOf(*key));
    return captions;
}

void SeedServerKeys(uint32_t id, const std::vector<TAEventConfig>& keys)
{
    DeviceListItem item{};
    item.nDeviceID = id;
    CObLinkedList list{true};
    for (const TAEventConfig& key : keys)
        ASSERT_TRUE(AddRecordCopy(list, key));
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateTAEventConfig, &item, &list), 0);
}

} // namespace

TEST_F(TAPages, TheYarrowKeepsAutoWithItsFixedSchedulesAndCaptionsAfterAnotherReader)
{
    // The page edits the captions of keys 0 and 1. Key 5 has no field on it and is there to show
    // that saving replaces two captions in the stored table and does not rebuild it.
    SeedServerKeys(kYarrow, {Key(0, "IN"), Key(1, "OUT"), Key(5, "Lunch")});
    OpenDeviceMode();
    (*frame)->SetSize(1100, 860);
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        (*frame)->m_pDeviceTree->ExpandAll();
    }
    auto* page = Page<CYarrowReaderInfoTA>(kYarrow);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetName(), "CYarrowReaderInfoTA");
    EXPECT_EQ(page->m_editIn->GetValue(), "IN");
    Choose(page->m_comboMode, "Auto");
    Choose(page->m_comboEntrance, "Office Hours");
    // "Always" beside a time zone: refused, the list goes back.
    ClearModals();
    ExpectMessageBox(wxID_OK);
    // The entrance holds "Office Hours", 1, and 254 may not stand beside a time zone, so the exit
    // goes back to "No Time".
    Choose(page->m_comboExit, "Always");
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Time is duplicate, so please select another time."}));
    EXPECT_EQ(page->m_comboExit->GetStringSelection(), "No Time");
    Choose(page->m_comboExit, "Night Shift");
    page->m_editIn->ChangeValue("Arrival");
    page->m_editOut->ChangeValue("Departure");
    if (!ScreenshotFolder().empty()) {
        page->Refresh();
        SaveScreenshot(frame->frame.get(), "ta-yarrow.png");
    }
    ClearModals();
    page->GetContainer().OnApply();
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(ServerCaptions(kYarrow),
              (std::vector<std::pair<int32_t, std::string>>{{0, "Arrival"}, {1, "Departure"}, {5, "Lunch"}}));

    // Another reader and back: the page shows what the reader and the server now hold.
    ASSERT_NE(Page<CWenloReaderInfoTA>(kWenlo), nullptr);
    page = Page<CYarrowReaderInfoTA>(kYarrow);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_comboMode->GetStringSelection(), "Auto");
    EXPECT_EQ(page->m_comboEntrance->GetStringSelection(), "Office Hours");
    EXPECT_EQ(page->m_comboExit->GetStringSelection(), "Night Shift");
    EXPECT_EQ(page->m_editIn->GetValue(), "Arrival");
    EXPECT_EQ(page->m_editOut->GetValue(), "Departure");
    EXPECT_TRUE(page->m_comboEntrance->IsEnabled());

    // Outside Auto the lists are closed, yet their schedules still go to the reader.
    Choose(page->m_comboMode, "Fixed Out");
    EXPECT_FALSE(page->m_comboEntrance->IsEnabled());
    EXPECT_FALSE(page->m_comboExit->IsEnabled());
    page->GetContainer().OnApply();
    auto held = std::make_unique<DeviceInfo>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, TheApp().FindDevice(kYarrow), held.get()), 0);
    EXPECT_EQ(held->nTAMode, 2u);
    // The schedules are the reverse of the Rundo test: entrance 1 and exit 7. Disabled lists keep
    // their selection, and Apply reads it whatever the mode is.
    EXPECT_EQ(held->nTAValue748, 1u);
    EXPECT_EQ(held->nTAValue752, 7u);
}

TEST_F(TAPages, TheWenloStoresCaptionsOnlyForTheKeysItsTableHolds)
{
    // Only key 1 on the server: the In caption has no entry and none is made.
    SeedServerKeys(kWenlo, {Key(1, "OUT"), Key(9, "Break")});
    OpenDeviceMode();
    auto* page = Page<CWenloReaderInfoTA>(kWenlo);
    ASSERT_NE(page, nullptr);
    page->m_editIn->ChangeValue("Arrival");
    page->m_editOut->ChangeValue("Departure");
    ClearModals();
    page->GetContainer().OnApply();
    EXPECT_TRUE(MessageTexts().empty());
    // There is no entry for key 0, so "Arrival" was dropped without a message. Key 1 took its new
    // caption and key 9, which the page does not show, is untouched.
    EXPECT_EQ(ServerCaptions(kWenlo), (std::vector<std::pair<int32_t, std::string>>{{1, "Departure"}, {9, "Break"}}));

    // The server cannot give the table: said, and the page holds nothing.
    sim::FailNext("SelectTAEventConfig", -1);
    // Without the flag set the page might not ask the server again, and the failure armed above
    // would be left for a later call.
    TheApp().m_bSelectionLoading = 1;
    ClearModals();
    ExpectMessageBox(wxID_OK);
    EXPECT_EQ(page->ShowDevice(kWenlo), 0);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to receive data from server"}));
    // After a failed load the page belongs to no reader: its id is -1 and its controls are closed.
    // Saving is refused in that state, so fields that were never filled cannot replace the stored
    // captions.
    EXPECT_EQ(page->m_nDeviceID, -1);
    EXPECT_FALSE(page->m_comboMode->IsEnabled());
    EXPECT_FALSE(page->SaveToServer(kWenlo));
}
