// The "Output Signal" tab of the Orvex, the Rundo and the Selka, and the
// Display/Sound tab of the Wenlo and Yarrow card readers, over simulated
// readers: slots addressed by event code in each model's layout, the Update
// buttons storing one event's LED or buzzer part, Apply and the page's own
// write sending the display section with every byte the page does not edit as
// the reader gave it, and the refusal of a duration its field cannot hold.

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/records/ops/FleetOps.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ReaderPages.h"
#include "readers/pages/language/SelkaLanguagePage.h"
#include "readers/pages/outsignal/OutputSignal.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;
using namespace ostrel::readers::outsignal;

namespace {

// The ids are keys into the simulated device list that the fixture seeds. The second Orvex, Selka
// and Wenlo are targets for writes from a reader of the same model, whose section has the same
// layout.
constexpr uint32_t kOrvex = 0xA01, kOrvex2 = 0xA02, kSelka = 0xA03, kRundo = 0xA04, kSelka2 = 0xA05;
constexpr uint32_t kWenlo = 0xA06, kWenlo2 = 0xA07, kYarrow = 0xA08;
// Event code of AUTH_SUCCESS, the event that EditAuthSuccess edits and Expected computes. The code
// picks the slot, so on the Orvex its LED part starts at 16 + 16 * 28 = 464.
constexpr int kAuthSuccess = 16;

// A section where every byte says where it lies, so a byte moved or lost shows.
std::string Pattern(size_t size, uint8_t salt)
{
    // Neighbouring bytes differ by 7 and, 7 being odd, the sequence repeats only after 256 bytes.
    // With salt 1 it runs 1, 8, 15 and so on. Two salts give strings that differ at each position,
    // which tells a source section from a target one.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + salt) & 0xFF);
    return bytes;
}

// Reads the section back from the simulated reader, not from the page's record, so tests can tell
// a value kept by Update from one that was really sent. It checks with EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::string ReaderDisplay(uint32_t id)
{
    std::string bytes;
    EXPECT_EQ(sim::ReadSection(id, sim::kSectionDisplay, bytes), 0);
    return bytes;
}

// Copies the value in host byte order to an offset that need not be aligned for T. Nothing is
// bounds checked: offset + sizeof(T) must lie within the string. T is named at the call, as in
// Put<int32_t>, because it decides how many bytes are overwritten.
template <class T>
void Put(std::string& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The counterpart of Put, with the same precondition on the offset. T also decides the sign: two
// bytes read as int16_t can give -32768.
template <class T>
T Get(const std::string& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(OutputSignalLayout, SlotsLieAtTheModelsBasePlusEventTimesSlotSize)
{
    struct Case {
        uint32_t model;
        int event;
        SignalKind kind;
        // nullopt stands for an event code outside the model's slot table.
        std::optional<size_t> offset;
    };
    // The numbers are written out so that they check the layout tables independently. On the Orvex
    // 48 slots of 28 bytes take 1344 bytes, so the buzzer table starts right behind the LED table
    // at 16 + 1344 = 1360. On the Selka 50 slots of 32 bytes take 1600, which gives 1616. Codes 47
    // and 49 are the last valid ones, and 48, 50 and -1 fall outside.
    const Case cases[] = {
        {MODEL_ORVEX, 16, kSignalLed, 16 + 16 * 28},   {MODEL_ORVEX, 16, kSignalBuzzer, 1360 + 16 * 28},
        {MODEL_RUNDO, 16, kSignalLed, 16 + 16 * 28},   {MODEL_RUNDO, 16, kSignalBuzzer, 1360 + 16 * 28},
        {MODEL_SELKA, 16, kSignalLed, 16 + 16 * 32},   {MODEL_SELKA, 16, kSignalBuzzer, 1616 + 16 * 32},
        {MODEL_ORVEX, 0, kSignalLed, 16},              {MODEL_ORVEX, 0, kSignalBuzzer, 1360},
        {MODEL_ORVEX, 47, kSignalBuzzer, 1360 + 47 * 28}, {MODEL_ORVEX, 48, kSignalLed, std::nullopt},
        {MODEL_SELKA, 49, kSignalBuzzer, 1616 + 49 * 32}, {MODEL_SELKA, 50, kSignalBuzzer, std::nullopt},
        {MODEL_SELKA, -1, kSignalLed, std::nullopt},   {MODEL_WENLO, 22, kSignalLed, 16 + 22 * 28},
    };
    for (const Case& c : cases) {
        const SignalLayout* layout = LayoutOf(c.model);
        ASSERT_NE(layout, nullptr) << c.model;
        EXPECT_EQ(SlotOffset(*layout, c.kind, c.event), c.offset) << "model " << c.model << " event " << c.event
                                                                   << " kind " << c.kind;
    }
    // A model without this page has no layout at all, so callers must test the pointer before
    // using it for a model they do not know.
    EXPECT_EQ(LayoutOf(MODEL_LUNET), nullptr);
    // The card readers offer neither the finger scan nor duress.
    for (const ChoiceEntry& row : LayoutOf(MODEL_YARROW)->events)
        EXPECT_TRUE(row.nValue != 12 && row.nValue != 18) << row.pszText;
    // A model's event list is much shorter than its slot table: the Selka lists 11 events but has
    // 50 slots. Slots are therefore found by event code and not by list row.
    EXPECT_EQ(LayoutOf(MODEL_SELKA)->events.size(), 11u);
}

TEST(OutputSignalLayout, ColourAndToneListsMapStoredValuesToRowsAndBack)
{
    struct Case {
        bool tone;
        int stored;
        const char* text; // null: no row
    };
    // Both lists hold -1 as the value of "None", while 0 is a real colour, RED, and no tone at
    // all. Values next to the listed ones, such as 7 and -2, must find no row.
    const Case cases[] = {
        {false, -1, "None"}, {false, 0, "RED"},    {false, 2, "GREEN"},   {false, 6, "WHITE"},
        {false, 7, nullptr}, {false, -2, nullptr}, {true, -1, "None"},    {true, 2093, "Low"},
        {true, 2637, "Middle"}, {true, 3136, "High"}, {true, 1000, nullptr}, {true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tone) + " " + std::to_string(c.stored));
        const std::span<const ChoiceEntry> rows = c.tone ? ToneRows() : ColourRows();
        // Two meanings of -1 meet here: as a stored value it is "None", which has a row, and as a
        // result of FindChoiceRow it says that no row matches.
        const int row = FindChoiceRow(rows, c.stored);
        if (!c.text) {
            EXPECT_EQ(row, -1);
            continue;
        }
        ASSERT_GE(row, 0);
        EXPECT_STREQ(rows[static_cast<size_t>(row)].pszText, c.text);
        // The way back from row to stored value must give the same number, otherwise showing a
        // slot and storing it again would change it.
        EXPECT_EQ(ChoiceValue(rows, row), c.stored);
    }
}

TEST(OutputSignalLayout, TheCardReadersOfferNineEventsWithTheOrvexFamilysSlots)
{
    struct Row {
        const char* name;
        int event;
        size_t led, buzzer;
    };
    // The codes have gaps, so row and event differ: SCAN_CARD is row 5 but event 13, and its LED
    // slot lies at 16 + 13 * 28 = 380, its buzzer slot at 1360 + 364 = 1724.
    const Row rows[] = {
        {"STATUS_NORMAL", 0, 16, 1360},
        {"STATUS_LOCKED", 1, 44, 1388},
        {"STATUS_TAMPER_ON", 2, 72, 1416},
        {"STATUS_RTC_ERROR", 3, 100, 1444},
        {"STATUS_WAITING_INPUT", 4, 128, 1472},
        {"SCAN_CARD", 13, 380, 1724},
        {"AUTH_SUCCESS", 16, 464, 1808},
        {"AUTH_FAIL", 17, 492, 1836},
        {"ADMIN_AUTH_SUCCESS", 22, 632, 1976},
    };
    for (uint32_t model : {MODEL_WENLO, MODEL_YARROW}) {
        const SignalLayout& layout = *LayoutOf(model);
        EXPECT_EQ(layout.nBlockSize, 2800u);
        // This has to stop the test on a mismatch, because the loop below indexes the model's
        // events by the position in rows.
        ASSERT_EQ(layout.events.size(), std::size(rows)) << model;
        for (size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(rows[i].name);
            EXPECT_STREQ(layout.events[i].pszText, rows[i].name);
            EXPECT_EQ(layout.events[i].nValue, rows[i].event);
            EXPECT_EQ(SlotOffset(layout, kSignalLed, rows[i].event), rows[i].led);
            EXPECT_EQ(SlotOffset(layout, kSignalBuzzer, rows[i].event), rows[i].buzzer);
        }
    }
}

TEST(OutputSignalLayout, ASlotWriteTouchesOnlyTheCountStepsAndDurations)
{
    for (uint32_t model : {MODEL_ORVEX, MODEL_SELKA}) {
        const SignalLayout& layout = *LayoutOf(model);
        const std::string before = Pattern(layout.nBlockSize, 3);
        // The write goes into a copy, so that each byte can be compared with the untouched pattern
        // afterwards.
        std::string block = before;
        SignalSlot slot;
        slot.nCount = -1;
        // The steps cover the three kinds of word: a small number, the all-ones "None" and a tone
        // with its fade-out bit. The durations include both ends of the 16-bit range.
        slot.steps = {2, -1, ToneWord(3136, true)};
        slot.durations = {100, 200, 300, -32768, 32767, 0};
        ASSERT_TRUE(WriteSlot(layout, reinterpret_cast<uint8_t*>(block.data()), kSignalBuzzer, 17, slot));
        const size_t at = *SlotOffset(layout, kSignalBuzzer, 17);
        for (size_t i = 0; i < block.size(); ++i) {
            // The edited bytes are the 4-byte count at the start of the slot, three 4-byte steps
            // and six 2-byte durations: 4 + 12 + 12 = 28. That is the full size of an Orvex slot,
            // while the 32-byte Selka slot has four bytes that belong to none of them.
            const bool edited = i >= at && i < at + layout.nSlotSize &&
                                (i < at + 4 || (i >= at + layout.nStepsOffset && i < at + layout.nDurationOffset + 12));
            if (!edited) {
                ASSERT_EQ(block[i], before[i]) << "model " << model << " byte " << i;
            }
        }
        EXPECT_EQ(Get<int32_t>(block, at), -1);
        // The third step lies 8 bytes into the steps. Fade-out is bit 24 above the frequency, so
        // High with fade-out is 3136 + 16777216 = 16780352.
        EXPECT_EQ(Get<int32_t>(block, at + layout.nStepsOffset + 8), 3136 | (1 << 24));
        // Six bytes into the durations is the fourth of them, the lower limit -32768, which must
        // keep its sign in the 16-bit field.
        EXPECT_EQ(Get<int16_t>(block, at + layout.nDurationOffset + 6), -32768);
        // Reading back through ReadSlot shows that both directions agree; the raw reads above pin
        // the byte positions, which a matching error in both functions would otherwise hide.
        SignalSlot back;
        ASSERT_TRUE(ReadSlot(layout, reinterpret_cast<const uint8_t*>(block.data()), kSignalBuzzer, 17, back));
        EXPECT_EQ(back.nCount, slot.nCount);
        EXPECT_EQ(back.steps, slot.steps);
        EXPECT_EQ(back.durations, slot.durations);
        // Valid codes run from 0 to nSlotCount - 1, so the count itself is the first code that
        // must be refused.
        EXPECT_FALSE(WriteSlot(layout, reinterpret_cast<uint8_t*>(block.data()), kSignalLed,
                               static_cast<int>(layout.nSlotCount), slot));
    }
}

TEST(OutputSignalLayout, ToneWordsAndDurationBounds)
{
    // A stored all-ones word is "None" with its fade-out bit set.
    EXPECT_EQ(ToneRow(-1), 0);
    EXPECT_TRUE(FadeOutOf(-1));
    // All ones already contains the fade-out bit, so "None" is the same word with and without it.
    // The state of the box is therefore lost for a "None" step, which reads back as set.
    EXPECT_EQ(ToneWord(-1, false), -1);
    EXPECT_EQ(ToneWord(-1, true), -1);
    // The row lookup ignores the fade-out bit: 2637 with and without bit 24 both give row 2,
    // "Middle".
    EXPECT_EQ(ToneRow(ToneWord(2637, true)), 2);
    EXPECT_EQ(ToneRow(ToneWord(2637, false)), 2);
    EXPECT_FALSE(FadeOutOf(2637));
    // Zero is neither a listed tone nor "None", so a zeroed step has no row.
    EXPECT_EQ(ToneRow(0), -1);
    struct Case {
        int typed;
        std::optional<int16_t> stored;
    };
    // A value that does not fit must be refused and not cut to 16 bits: 40000 would turn into
    // -25536 and 70000 into 4464, both of which look like valid durations.
    for (const Case& c : {Case{0, 0}, Case{32767, 32767}, Case{-32768, -32768}, Case{32768, std::nullopt},
                          Case{40000, std::nullopt}, Case{-32769, std::nullopt}, Case{70000, std::nullopt}})
        EXPECT_EQ(FitDuration(c.typed), c.stored) << c.typed;
}

// Fixture for the page tests. It seeds the readers but starts no frame, so a test can fill a
// reader's section first and call OpenDeviceMode afterwards. The helpers drive the page's controls
// by sending the events that a user's actions would cause.
class OutputSignalPages : public DeviceWindows {
protected:
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        RegisterReaderPageKinds();
        SeedDevice(kOrvex, MODEL_ORVEX, "Lobby", 0, false, "ORX-F");
        SeedDevice(kOrvex2, MODEL_ORVEX, "Annex", 0, false, "ORX-F");
        SeedDevice(kSelka, MODEL_SELKA, "Stair", 0, false, "SLK-M");
        SeedDevice(kSelka2, MODEL_SELKA, "Roof", 0, false, "SLK-M");
        SeedDevice(kRundo, MODEL_RUNDO, "Dock", 0, false, "RND-R");
        SeedDevice(kWenlo, MODEL_WENLO, "Gate", 0, false, "WNL-C");
        SeedDevice(kWenlo2, MODEL_WENLO, "Yard", 0, false, "WNL-C");
        SeedDevice(kYarrow, MODEL_YARROW, "Garage", 0, false, "YRW-C");
    }
    // Undoes SetUp in reverse order: the frame with its pages goes first, then the page
    // registrations, and the base fixture last.
    void TearDown() override
    {
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }
    // Must run before Page, which selects readers in the frame's device view. A failed ASSERT in
    // here ends this helper but not the test that called it.
    void OpenDeviceMode()
    {
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
    }
    // Selects the reader, opens its display tab and returns the editor, or null when the container
    // or a page of the expected type is not there. Call it again after another reader was
    // selected, rather than keeping the old pointer.
    COutputSignalPage* Page(uint32_t id)
    {
        CReaderInfoBasic* container = SelectReaderOnTab(id, kKindDisplay);
        CReaderPage* page = container ? container->PageOfKind(kKindDisplay) : nullptr;
        // The Selka's tab carries the editor above its language controls.
        if (auto* selka = dynamic_cast<CSLKLanguagePage*>(page))
            page = selka->SignalPage();
        return dynamic_cast<COutputSignalPage*>(page);
    }
    // SetSelection alone sends no event, so the choice event is built and sent by hand; without it
    // the page would not learn of a new event and would go on showing the old slot. The text must
    // exist in the list, otherwise nothing is selected.
    static void Choose(wxChoice* list, const wxString& text)
    {
        const int row = list->FindString(text);
        ASSERT_NE(row, wxNOT_FOUND) << text;
        list->SetSelection(row);
        wxCommandEvent event(wxEVT_CHOICE, list->GetId());
        event.SetEventObject(list);
        event.SetInt(row);
        list->ProcessWindowEvent(event);
    }
    // Sends the button event directly to the button's handlers, so no mouse input or visible
    // window is needed.
    static void Click(wxButton* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    // Fills all six edits of one part. ChangeValue, unlike SetValue, sends no text event, so the
    // values just sit in the controls until an Update or SaveEventSignal reads them.
    static void Type(const std::array<wxTextCtrl*, kDurations>& edits, std::array<int, kDurations> values)
    {
        for (size_t i = 0; i < kDurations; ++i)
            edits[i]->ChangeValue(wxString::Format("%d", values[i]));
    }
    // Compares the edits as text, so a difference in formatting shows as well as a wrong number.
    static std::vector<std::string> Texts(const std::array<wxTextCtrl*, kDurations>& edits)
    {
        std::vector<std::string> texts;
        for (wxTextCtrl* edit : edits)
            texts.push_back(edit->GetValue().utf8_string());
        return texts;
    }
    // Puts a LED sequence and a buzzer sequence for AUTH_SUCCESS into the
    // controls and presses both Update buttons.
    static void EditAuthSuccess(COutputSignalPage& page)
    {
        // The event has to be chosen first, since changing it reloads the controls from the record
        // and would drop values entered earlier.
        Choose(page.m_comboEvent, "AUTH_SUCCESS");
        page.m_editLedCount->ChangeValue("2");
        Choose(page.m_comboLed[0], "GREEN");
        Choose(page.m_comboLed[1], "None");
        Choose(page.m_comboLed[2], "BLUE");
        Type(page.m_editLedTime, {100, 200, 300, 400, 500, 32767});
        // Stores the LED part alone; the buzzer part of the same event needs its own Update below.
        // Both go into the page's record and not to the reader.
        Click(page.m_btnUpdateLed);
        page.m_editBuzzerCount->ChangeValue("0");
        Choose(page.m_comboBuzzer[0], "High");
        page.m_checkFadeOut[0]->SetValue(true);
        Choose(page.m_comboBuzzer[1], "None");
        // The box is cleared on purpose for a "None" step: the word stored is -1 all the same, and
        // the box shows as ticked once the slot is read back.
        page.m_checkFadeOut[1]->SetValue(false);
        Choose(page.m_comboBuzzer[2], "Low");
        page.m_checkFadeOut[2]->SetValue(false);
        Type(page.m_editBuzzerTime, {50, 60, 70, 80, 90, -32768});
        Click(page.m_btnUpdateBuzzer);
    }
    // Apply to Others on the container: the picker answered with the readers
    // of those names ticked and the scope chosen.
    static void ApplyToOthers(CReaderInfoBasic& container, std::vector<std::string> names, int scope)
    {
        // Both answers are set up before the call, because the dialogs open and wait inside
        // ApplyToOthers.
        ExpectMessageBox();
        ExpectModal(PickApplyTargets(std::move(names), scope));
        container.ApplyToOthers();
    }
    // The section as the edit above leaves it, every other byte as `before`.
    static std::string Expected(uint32_t model, std::string bytes)
    {
        const SignalLayout& layout = *LayoutOf(model);
        const size_t led = *SlotOffset(layout, kSignalLed, kAuthSuccess);
        const size_t buzzer = *SlotOffset(layout, kSignalBuzzer, kAuthSuccess);
        Put<int32_t>(bytes, led, 2);
        // Stored values of GREEN, "None" and BLUE, in step order.
        const int32_t colours[] = {2, -1, 4};
        const int16_t ledTimes[] = {100, 200, 300, 400, 500, 32767};
        std::memcpy(bytes.data() + led + layout.nStepsOffset, colours, sizeof colours);
        std::memcpy(bytes.data() + led + layout.nDurationOffset, ledTimes, sizeof ledTimes);
        Put<int32_t>(bytes, buzzer, 0);
        // High carries its fade-out bit, "None" is all ones although its box was cleared, and Low
        // is the bare frequency.
        const int32_t tones[] = {3136 | (1 << 24), -1, 2093};
        const int16_t buzzerTimes[] = {50, 60, 70, 80, 90, -32768};
        std::memcpy(bytes.data() + buzzer + layout.nStepsOffset, tones, sizeof tones);
        std::memcpy(bytes.data() + buzzer + layout.nDurationOffset, buzzerTimes, sizeof buzzerTimes);
        return bytes;
    }
};

} // namespace

TEST_F(OutputSignalPages, UpdateAndApplyWriteTheEventsSlotsAndEveryOtherByteAsRead)
{
    struct Case {
        // The other reader is one of a different model, which is selected in between so that the
        // page has to be loaded again.
        uint32_t id, other, model;
    };
    for (const Case& c : {Case{kOrvex, kSelka, MODEL_ORVEX}, Case{kSelka, kOrvex, MODEL_SELKA},
                          Case{kRundo, kOrvex, MODEL_RUNDO}, Case{kWenlo, kYarrow, MODEL_WENLO},
                          Case{kYarrow, kWenlo, MODEL_YARROW}}) {
        SCOPED_TRACE(c.model);
        const std::string before = Pattern(LayoutOf(c.model)->nBlockSize, static_cast<uint8_t>(c.model));
        // The section is filled before the reader is selected, because selecting it is what loads
        // the record the page edits.
        ASSERT_EQ(sim::WriteSection(c.id, sim::kSectionDisplay, before), 0);
        // The frame is started in the first round and used by the later ones.
        if (!frame)
            OpenDeviceMode();
        COutputSignalPage* page = Page(c.id);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_nDeviceID, c.id);
        EXPECT_TRUE(page->m_comboEvent->IsEnabled());
        EXPECT_EQ(page->m_comboEvent->GetCount(), LayoutOf(c.model)->events.size());
        EXPECT_EQ(page->GetName(), PageClassName(*FindReaderModel(c.model), kKindDisplay));

        EditAuthSuccess(*page);
        // Update changes the record only: the reader still holds what it had.
        EXPECT_EQ(ReaderDisplay(c.id), before);
        // Values typed for another event without Update are dropped when the event changes.
        Choose(page->m_comboEvent, "AUTH_FAIL");
        // This 9 must reach neither the record nor the reader; the comparison of the whole section
        // after Apply would show it in the AUTH_FAIL slot.
        page->m_editLedCount->ChangeValue("9");
        Choose(page->m_comboEvent, "SCAN_CARD");
        // Drops messages recorded so far, so that the check after Apply sees the messages of Apply
        // alone.
        ClearModals();
        page->GetContainer().OnApply();
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_EQ(ReaderDisplay(c.id), Expected(c.model, before));

        // Another reader and back: the page shows what the reader now holds.
        ASSERT_NE(SelectReader(c.other), nullptr);
        // The page is fetched anew, and its controls are compared with the section that the reader
        // now holds after Apply.
        page = Page(c.id);
        ASSERT_NE(page, nullptr);
        Choose(page->m_comboEvent, "AUTH_SUCCESS");
        EXPECT_EQ(page->m_editLedCount->GetValue(), "2");
        EXPECT_EQ(page->m_comboLed[0]->GetStringSelection(), "GREEN");
        EXPECT_EQ(page->m_comboLed[1]->GetStringSelection(), "None");
        EXPECT_EQ(page->m_comboLed[2]->GetStringSelection(), "BLUE");
        EXPECT_EQ(Texts(page->m_editLedTime), (std::vector<std::string>{"100", "200", "300", "400", "500", "32767"}));
        EXPECT_EQ(page->m_editBuzzerCount->GetValue(), "0");
        EXPECT_EQ(page->m_comboBuzzer[0]->GetStringSelection(), "High");
        EXPECT_TRUE(page->m_checkFadeOut[0]->GetValue());
        // "None" is stored as all ones, whose fade-out bit shows set.
        EXPECT_EQ(page->m_comboBuzzer[1]->GetStringSelection(), "None");
        EXPECT_TRUE(page->m_checkFadeOut[1]->GetValue());
        EXPECT_EQ(page->m_comboBuzzer[2]->GetStringSelection(), "Low");
        EXPECT_FALSE(page->m_checkFadeOut[2]->GetValue());
        EXPECT_EQ(Texts(page->m_editBuzzerTime), (std::vector<std::string>{"50", "60", "70", "80", "90", "-32768"}));
        // Pictures are taken only when a screenshot folder is set; the checks do not depend on
        // them.
        if (c.model == MODEL_ORVEX && !ScreenshotFolder().empty()) {
            (*frame)->SetSize(1100, 860);
            (*frame)->Show();
            (*frame)->m_pDeviceTree->ExpandAll();
            page->Refresh();
            SaveScreenshot(frame->frame.get(), "output-signal-orvex.png");
        }
        if (c.model == MODEL_SELKA && !ScreenshotFolder().empty())
            SaveScreenshot(frame->frame.get(), "output-signal-selka.png");
        if (c.model == MODEL_WENLO && !ScreenshotFolder().empty())
            SaveScreenshot(frame->frame.get(), "output-signal-wenlo.png");
    }
}

TEST_F(OutputSignalPages, ADurationItsFieldCannotHoldIsRefusedWithTheFocusInItsEdit)
{
    OpenDeviceMode();
    (*frame)->Show();
    COutputSignalPage* page = Page(kOrvex);
    ASSERT_NE(page, nullptr);
    Choose(page->m_comboEvent, "AUTH_FAIL");
    // A copy of the page's record, not of the reader's section: a refused save must leave even the
    // record as it was.
    const std::string before(reinterpret_cast<const char*>(page->Block()), LayoutOf(MODEL_ORVEX)->nBlockSize);
    struct Case {
        bool buzzer;
        size_t edit;
        const char* typed;
        const char* message;
    };
    // Two numbers just or far outside the 16-bit range and one text that is no integer, which gets
    // a message of its own. They sit in different edits and in both parts, so the focus check can
    // tell the edits apart.
    for (const Case& c : {Case{false, 2, "40000", "A duration must be between -32768 and 32767 msec."},
                          Case{true, 5, "-32769", "A duration must be between -32768 and 32767 msec."},
                          Case{false, 0, "12a", "Please enter an integer."}}) {
        auto& edits = c.buzzer ? page->m_editBuzzerTime : page->m_editLedTime;
        // The other five edits hold valid numbers, so the refusal can come only from the one
        // changed next.
        Type(edits, {1, 2, 3, 4, 5, 6});
        edits[c.edit]->ChangeValue(c.typed);
        ClearModals();
        ExpectMessageBox(wxID_OK);
        EXPECT_FALSE(page->SaveEventSignal(c.buzzer ? kSignalBuzzer : kSignalLed));
        EXPECT_EQ(MessageTexts(), (std::vector<std::string>{c.message})) << c.typed;
        // The focus can move only to a window that is shown, which is why the frame was shown at
        // the start of the test.
        EXPECT_EQ(wxWindow::FindFocus(), edits[c.edit]) << c.typed;
        // A refusal is complete: with 40000 in the third edit, the valid 1 and 2 before it are not
        // stored either.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(page->Block()), before.size()), before) << c.typed;
    }
    // Counts -1 and 0 are taken as typed.
    Type(page->m_editLedTime, {0, 0, 0, 0, 0, 0});
    Type(page->m_editBuzzerTime, {0, 0, 0, 0, 0, 0});
    page->m_editLedCount->ChangeValue("-1");
    page->m_editBuzzerCount->ChangeValue("0");
    ClearModals();
    EXPECT_TRUE(page->SaveEventSignal(kSignalLed));
    EXPECT_TRUE(page->SaveEventSignal(kSignalBuzzer));
    EXPECT_TRUE(MessageTexts().empty());
    SignalSlot led, buzzer;
    ASSERT_TRUE(ReadSlot(page->Layout(), page->Block(), kSignalLed, 17, led));
    ASSERT_TRUE(ReadSlot(page->Layout(), page->Block(), kSignalBuzzer, 17, buzzer));
    EXPECT_EQ(led.nCount, -1);
    EXPECT_EQ(buzzer.nCount, 0);
}

TEST_F(OutputSignalPages, TheCurrentPageGoesToAnotherReaderAsTheDisplaySectionAlone)
{
    for (auto [source, target, model] : {std::tuple{kOrvex, kOrvex2, MODEL_ORVEX}, std::tuple{kSelka, kSelka2, MODEL_SELKA},
                                         std::tuple{kWenlo, kWenlo2, MODEL_WENLO}}) {
        SCOPED_TRACE(model);
        const size_t size = LayoutOf(model)->nBlockSize;
        ASSERT_EQ(sim::WriteSection(source, sim::kSectionDisplay, Pattern(size, 1)), 0);
        // The target gets a different salt, so a byte left over from its own section would show in
        // the comparison with the source's section.
        const std::string targetBefore = Pattern(size, 99);
        ASSERT_EQ(sim::WriteSection(target, sim::kSectionDisplay, targetBefore), 0);
        // A second section on the target shows whether the write reaches beyond the display
        // section.
        const std::string opModeBefore = Pattern(100, 7);
        ASSERT_EQ(sim::WriteSection(target, sim::kSectionOpMode, opModeBefore), 0);
        if (!frame)
            OpenDeviceMode();
        COutputSignalPage* page = Page(source);
        ASSERT_NE(page, nullptr);
        EditAuthSuccess(*page);
        ClearModals();
        // WriteToDevice gives 1 when the section was written and 0 when it was not.
        EXPECT_EQ(page->WriteToDevice(target, 1), 1);
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_EQ(ReaderDisplay(target), Expected(model, Pattern(size, 1)));
        std::string opMode;
        ASSERT_EQ(sim::ReadSection(target, sim::kSectionOpMode, opMode), 0);
        EXPECT_EQ(opMode, opModeBefore);
        // The source reader itself is left as it was: the edit is in the record only.
        EXPECT_EQ(ReaderDisplay(source), Pattern(size, 1));

        // A refused write is said, and the target keeps what it had.
        ASSERT_EQ(sim::WriteSection(target, sim::kSectionDisplay, targetBefore), 0);
        // The failure is tied to the name of the call. The Wenlo is written through the same call
        // as the Orvex, the Selka through its own.
        sim::FailNext(model == MODEL_SELKA ? "SetDeviceInfoToSLK" : "SetDeviceInfoToORVX", -201);
        EXPECT_EQ(page->WriteToDevice(target, 1), 0);
        // This failure is reported in the frame's message dialog, so its text is read there and
        // not from MessageTexts.
        EXPECT_EQ((*frame)->m_pMessageDlg->m_strMessage.utf8_string(),
                  "Fail to write parameters to Device[ID:" + std::to_string(target) + "]");
        EXPECT_EQ(ReaderDisplay(target), targetBefore);
    }
}

TEST_F(OutputSignalPages, WithoutARecordThePageStaysDisabledAndApplySendsNoDisplaySection)
{
    const std::string before = Pattern(LayoutOf(MODEL_ORVEX)->nBlockSize, 5);
    ASSERT_EQ(sim::WriteSection(kOrvex, sim::kSectionDisplay, before), 0);
    OpenDeviceMode();
    // Set after the frame is open and just before the reader is selected, so that it hits the read
    // that would load the page's record.
    sim::FailNext("GetDeviceInfoFromORVX", -201);
    COutputSignalPage* page = Page(kOrvex);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nDeviceID, -1);
    EXPECT_FALSE(page->m_comboEvent->IsEnabled());
    EXPECT_FALSE(page->m_btnUpdateBuzzer->IsEnabled());
    // Without a record each way out of the page refuses: saving an event, passing the page to the
    // record and writing to another reader.
    EXPECT_FALSE(page->SaveEventSignal(kSignalLed));
    EXPECT_FALSE(page->SaveToRecord(kOrvex));
    EXPECT_EQ(page->WriteToDevice(kOrvex2, 1), 0);
    EXPECT_EQ(ReaderDisplay(kOrvex), before);
}

TEST_F(OutputSignalPages, AToneStoredAsAllOnesShowsNoneWithFadeOutAndNoneUncheckedStoresAllOnesAgain)
{
    // A reader out of the factory: duress is signalled by the LED alone.
    OpenDeviceMode();
    COutputSignalPage* page = Page(kSelka);
    ASSERT_NE(page, nullptr);
    Choose(page->m_comboEvent, "AUTH_DURESS");
    EXPECT_EQ(page->m_editLedCount->GetValue(), "1");
    EXPECT_EQ(page->m_comboLed[0]->GetStringSelection(), "GREEN");
    EXPECT_EQ(page->m_editBuzzerCount->GetValue(), "-1");
    for (int step = 0; step < kSteps; ++step) {
        EXPECT_EQ(page->m_comboBuzzer[step]->GetStringSelection(), "None") << step;
        EXPECT_TRUE(page->m_checkFadeOut[step]->GetValue()) << step;
        // Clears the box of the middle step and leaves the outer two ticked, so one save covers
        // "None" with and without fade-out.
        page->m_checkFadeOut[step]->SetValue(step != 1);
    }
    ASSERT_TRUE(page->SaveEventSignal(kSignalBuzzer));
    SignalSlot buzzer;
    ASSERT_TRUE(ReadSlot(page->Layout(), page->Block(), kSignalBuzzer, 18, buzzer));
    EXPECT_EQ(buzzer.steps, (std::array<int32_t, kSteps>{-1, -1, -1}));
    EXPECT_EQ(buzzer.nCount, -1);
}

TEST_F(OutputSignalPages, AStepWithoutARowShowsNoChoiceAndUpdateKeepsItUntilTheOperatorPicksOne)
{
    // AUTH_SUCCESS holds a colour and a tone no row stands for; AUTH_FAIL only listed ones.
    constexpr int kAuthFail = 17;
    const SignalLayout& layout = *LayoutOf(MODEL_ORVEX);
    std::string bytes = Pattern(layout.nBlockSize, 9);
    auto* block = reinterpret_cast<uint8_t*>(bytes.data());
    // 99 is no listed colour. The other two steps are listed, which shows that one unknown step
    // does not affect its neighbours.
    const std::array<int32_t, kSteps> unlistedLed = {99, 2, -1};
    // 1000 is no listed tone, and it carries the fade-out bit: 1000 + 16777216 = 16778216.
    const std::array<int32_t, kSteps> unlistedTones = {ToneWord(1000, true), 3136, -1};
    struct Stored {
        int event;
        SignalKind kind;
        std::array<int32_t, kSteps> steps;
    };
    for (const Stored& s : {Stored{kAuthSuccess, kSignalLed, unlistedLed}, Stored{kAuthSuccess, kSignalBuzzer, unlistedTones},
                            Stored{kAuthFail, kSignalLed, {0, 6, 1}}, Stored{kAuthFail, kSignalBuzzer, {2093, 2637, 3136}}}) {
        SignalSlot slot;
        // The slot is read before it is changed, so its durations keep the pattern's values and
        // only the count and the steps are replaced.
        ASSERT_TRUE(ReadSlot(layout, block, s.kind, s.event, slot));
        slot.nCount = 1;
        slot.steps = s.steps;
        ASSERT_TRUE(WriteSlot(layout, block, s.kind, s.event, slot));
    }
    ASSERT_EQ(sim::WriteSection(kOrvex, sim::kSectionDisplay, bytes), 0);
    OpenDeviceMode();
    COutputSignalPage* page = Page(kOrvex);
    ASSERT_NE(page, nullptr);
    // Goes through AUTH_FAIL first, where each step has a row. When AUTH_SUCCESS follows, its
    // unlisted steps must clear those selections: the first LED list would otherwise still show
    // RED.
    Choose(page->m_comboEvent, "AUTH_FAIL");
    Choose(page->m_comboEvent, "AUTH_SUCCESS");
    EXPECT_EQ(page->m_comboLed[0]->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(page->m_comboLed[1]->GetStringSelection(), "GREEN");
    EXPECT_EQ(page->m_comboBuzzer[0]->GetSelection(), wxNOT_FOUND);
    EXPECT_TRUE(page->m_checkFadeOut[0]->GetValue());
    EXPECT_EQ(page->m_comboBuzzer[1]->GetStringSelection(), "High");
    if (!ScreenshotFolder().empty()) {
        (*frame)->SetSize(1100, 860);
        (*frame)->Show();
        SaveScreenshot(frame->frame.get(), "output-signal-unlisted-step.png");
    }

    // Presses the Update button of one part and returns the steps that the record then holds for
    // AUTH_SUCCESS.
    auto update = [&](SignalKind kind) {
        Click(kind == kSignalLed ? page->m_btnUpdateLed : page->m_btnUpdateBuzzer);
        SignalSlot slot;
        EXPECT_TRUE(ReadSlot(layout, page->Block(), kind, kAuthSuccess, slot));
        return slot.steps;
    };
    // With no row selected, Update must keep the stored word; taking the missing selection as a
    // value would replace 99 by something nobody chose.
    EXPECT_EQ(update(kSignalLed), unlistedLed);
    EXPECT_EQ(update(kSignalBuzzer), unlistedTones);
    // Fade Out alone changes only its bit; a row picked replaces the stored value.
    page->m_checkFadeOut[0]->SetValue(false);
    // Clearing the box removes bit 24 and leaves the frequency: 16778216 becomes 1000, still a
    // tone without a row.
    EXPECT_EQ(update(kSignalBuzzer), (std::array<int32_t, kSteps>{1000, 3136, -1}));
    Choose(page->m_comboLed[0], "BLUE");
    EXPECT_EQ(update(kSignalLed), (std::array<int32_t, kSteps>{4, 2, -1}));
}

TEST_F(OutputSignalPages, ACardReaderShowsToneWordsWithTheirFadeOutAndClearsThePageForAReaderNoLongerListed)
{
    constexpr int kAuthFail = 17;
    const SignalLayout& layout = *LayoutOf(MODEL_WENLO);
    std::string bytes = Pattern(layout.nBlockSize, 4);
    SignalSlot stored;
    stored.nCount = 3;
    // Three different cases for the boxes: "None", whose all-ones word includes the fade-out bit,
    // a tone with the bit and a tone without it.
    stored.steps = {-1, ToneWord(2637, true), 3136};
    stored.durations = {120, 240, 360, 10, 20, 30};
    ASSERT_TRUE(WriteSlot(layout, reinterpret_cast<uint8_t*>(bytes.data()), kSignalBuzzer, kAuthFail, stored));
    ASSERT_EQ(sim::WriteSection(kWenlo, sim::kSectionDisplay, bytes), 0);
    OpenDeviceMode();
    COutputSignalPage* page = Page(kWenlo);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<CWenloReaderInfoDisplay*>(page), nullptr);
    // The page opens on the first row of the event list, so AUTH_FAIL has to be chosen before its
    // slot is shown.
    EXPECT_EQ(page->m_comboEvent->GetStringSelection(), "STATUS_NORMAL");
    Choose(page->m_comboEvent, "AUTH_FAIL");
    const std::pair<const char*, bool> steps[] = {{"None", true}, {"Middle", true}, {"High", false}};
    for (int step = 0; step < kSteps; ++step) {
        EXPECT_EQ(page->m_comboBuzzer[step]->GetStringSelection(), steps[step].first) << step;
        EXPECT_EQ(page->m_checkFadeOut[step]->GetValue(), steps[step].second) << step;
    }
    EXPECT_EQ(page->m_editBuzzerCount->GetValue(), "3");

    // None with Fade Out stores all ones; a tone with Fade Out its bit.
    Choose(page->m_comboBuzzer[2], "None");
    page->m_checkFadeOut[2]->SetValue(true);
    page->m_checkFadeOut[1]->SetValue(false);
    ASSERT_TRUE(page->SaveEventSignal(kSignalBuzzer));
    SignalSlot buzzer;
    ASSERT_TRUE(ReadSlot(layout, page->Block(), kSignalBuzzer, kAuthFail, buzzer));
    // The middle step lost its fade-out bit and is the bare 2637 again; the last one went from
    // 3136 to all ones.
    EXPECT_EQ(buzzer.steps, (std::array<int32_t, kSteps>{-1, 2637, -1}));
    EXPECT_EQ(buzzer.durations, stored.durations);

    // A reader no longer in the device list: counts, durations and Fade Out cleared, page off.
    EXPECT_EQ(page->ShowDevice(0xAFF), 0);
    EXPECT_EQ(page->m_nDeviceID, -1);
    EXPECT_FALSE(page->m_comboEvent->IsEnabled());
    EXPECT_FALSE(page->m_btnUpdateLed->IsEnabled());
    EXPECT_EQ(page->m_comboEvent->GetStringSelection(), "STATUS_NORMAL");
    EXPECT_EQ(page->m_editBuzzerCount->GetValue(), "0");
    EXPECT_EQ(Texts(page->m_editBuzzerTime), (std::vector<std::string>(kDurations, "0")));
    for (wxCheckBox* check : page->m_checkFadeOut)
        EXPECT_FALSE(check->GetValue());
}

TEST_F(OutputSignalPages, ApplyToOthersCarriesTheEditedSectionWithEitherScope)
{
    const size_t size = LayoutOf(MODEL_ORVEX)->nBlockSize;
    ASSERT_EQ(sim::WriteSection(kOrvex, sim::kSectionDisplay, Pattern(size, 1)), 0);
    OpenDeviceMode();
    COutputSignalPage* page = Page(kOrvex);
    ASSERT_NE(page, nullptr);
    EditAuthSuccess(*page);
    // The edit was made once and sits in the page's record, so both rounds send the same section
    // without another Update.
    for (int scope : {CApplytoOthersTreeDlg::SCOPE_CURRENT_PAGE, CApplytoOthersTreeDlg::SCOPE_ALL_PAGES}) {
        SCOPED_TRACE(scope);
        // Puts the target back before each round, so the second scope cannot pass on what the
        // first one wrote.
        ASSERT_EQ(sim::WriteSection(kOrvex2, sim::kSectionDisplay, Pattern(size, 99)), 0);
        ClearModals();
        ApplyToOthers(page->GetContainer(), {"Annex"}, scope);
        // Zero means that both prepared answers were used: the picker and the message box really
        // opened.
        EXPECT_EQ(PendingModals(), 0u);
        EXPECT_EQ(ReaderDisplay(kOrvex2), Expected(MODEL_ORVEX, Pattern(size, 1)));
    }
}
