// The Wiegand tab of the readers: the bit pattern a format shows, the Lunet
// family's section through the wizard's record, and the pages of both
// generations over simulated readers (timing checks, the input/output
// exclusion, what Apply and Apply to Others write, the wizard).

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/tglbtn.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/wizard.h>

#include "app/records/ops/FleetOps.h"
#include "devices/WiegandGridPages.h"
#include "devices/WiegandWizard.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ReaderPages.h"
#include "readers/pages/wiegand/WiegandPages.h"
#include "readers/pages/wiegand/WiegandPattern.h"
#include "tests/devices/DeviceTesting.h"
#include "shell/StatusPopups.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;
using namespace ostrel::readers::wiegand;

namespace {

// ---- The bit pattern ----

WiegandFormat Custom(uint32_t total, std::initializer_list<WiegandField> fields, uint32_t mask = 0)
{
    // Value initialisation leaves the parity count, the alternate values and the rest at zero, so
    // a case holds only what it names. The list must fit in aField.
    WiegandFormat format{};
    format.nFormatType = WIEGAND_FORMAT_CUSTOM;
    format.nTotalBits = total;
    for (const WiegandField& field : fields)
        format.aField[format.nFieldCount++] = field;
    format.nIdFieldMask = mask;
    return format;
}

WiegandFormat WithParity(WiegandFormat format, uint32_t position, uint32_t kind)
{
    // The format comes in by value, so calls can be nested and the caller's format stays as it
    // was. Kind 0 is drawn as E for even parity and kind 1 as O for odd parity.
    format.aParity[format.nParityCount++] = {position, kind, {}};
    return format;
}

TEST(WiegandBitPattern, DrawsEachFormatLetterForLetterWithItsCounts)
{
    WiegandFormat standard{};
    standard.nFormatType = WIEGAND_FORMAT_26BIT;
    // No fields or parity bits are entered here: the drawing of the 26-bit standard has to follow
    // from the format type.
    standard.nTotalBits = 26;
    WiegandFormat standardWithFacility = standard;
    // Alternate value 0 is the facility code of the standard format. 123 is shown as "123", and
    // the zero left in the plain standard case is shown as "Disable".
    standardWithFacility.aAltValue[0] = 123;

    WiegandFormat passThrough{};
    passThrough.nFormatType = WIEGAND_FORMAT_PASS_THROUGH;
    passThrough.nTotalBits = 34;
    passThrough.nFieldCount = 2;
    // A run is a start bit and a length. These two cover bits 1 to 16 and 17 to 32, so bits 0 and
    // 33 stay uncovered and are drawn X. Both runs count as ID bits, 32 in all, although no mask
    // is set.
    SetWiegandRun(passThrough, 0, {1, 16});
    SetWiegandRun(passThrough, 1, {17, 16});

    // User ID, plain, custom ID, plain, plain: I A C B C.
    const WiegandFormat mixed = Custom(10, {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}}, 1u | 1u << (2 + 16));
    // Parity bits and two bits no field covers.
    const WiegandFormat parity = WithParity(WithParity(Custom(12, {{1, 4}, {5, 4}}, 1u), 0, 0), 11, 1);
    // Ten plain fields: I is no field's letter.
    const WiegandFormat tenFields =
        Custom(10, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}});
    // 40 bits: a second line.
    const WiegandFormat forty = Custom(40, {{0, 32}, {32, 8}}, 1u << 1);
    // Past every limit: drawn as far as 64 bits, nothing beyond the working
    // text; the empty parity entries counted in stand for even parity at bit 0.
    WiegandFormat wild = WithParity(Custom(300, {{250, 4000000000u}, {60, 2}}), 1000, 0);
    // The counts are raised only now because Custom and WithParity use them as the index of the
    // next free entry. The field at bit 250 is past the drawing but still uses up the letter A, so
    // the field at bits 60 and 61 is drawn as B.
    wild.nFieldCount = 4000;
    wild.nParityCount = 200;

    struct Case {
        const char* name;
        WiegandFormat format;
        const char* text;
        int idBits, customIdBits, totalBits;
        const char* facility;
        const char* typeName;
    };
    // In the expected texts one space follows four bits, two spaces follow eight, and a line break
    // follows 32. The separator comes after a full group even at the end: twelve bits end in a
    // space, and 64 bits end in a line break.
    const Case cases[] = {
        {"26-bit standard", standard, "EAAA AAAA  AIII IIII  IIII IIII  IO", 16, 0, 26, "Disable", "26 bit Standard"},
        {"facility code", standardWithFacility, "EAAA AAAA  AIII IIII  IIII IIII  IO", 16, 0, 26, "123",
         "26 bit Standard"},
        {"pass-through", passThrough, "XIII IIII  IIII IIII  IIII IIII  IIII IIII  \r\nIX", 32, 0, 34, "Disable",
         "Pass Through"},
        {"user, plain and custom fields", mixed, "IIAA CCBB  CC", 2, 2, 10, "Disable", "Custom Format"},
        {"parity and uncovered bits", parity, "EIII IAAA  AXXO ", 4, 0, 12, "Disable", "Custom Format"},
        {"I skipped", tenFields, "ABCD EFGH  JK", 0, 0, 10, "Disable", "Custom Format"},
        {"more than 32 bits", forty, "AAAA AAAA  AAAA AAAA  AAAA AAAA  AAAA AAAA  \r\nIIII IIII  ", 8, 0, 40,
         "Disable", "Custom Format"},
        {"past its limits",
         wild,
         "EXXX XXXX  XXXX XXXX  XXXX XXXX  XXXX XXXX  \r\nXXXX XXXX  XXXX XXXX  XXXX XXXX  XXXX BBXX  \r\n",
         0, 0, 64, "Disable", "Custom Format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BitPattern pattern = FormatBitPattern(c.format);
        EXPECT_EQ(pattern.text, c.text);
        EXPECT_EQ(pattern.nIdBits, c.idBits);
        EXPECT_EQ(pattern.nCustomIdBits, c.customIdBits);
        EXPECT_EQ(pattern.nTotalBits, c.totalBits);
        EXPECT_EQ(FacilityCodeText(c.format), c.facility);
        // Both sides are C strings, so the characters have to be compared. EXPECT_EQ would compare
        // the two addresses.
        EXPECT_STREQ(FormatTypeName(c.format.nFormatType), c.typeName);
    }
}

TEST(WiegandLunetSection, EveryValueGoesToTheWizardsRecordAndBackWithTheSectionsOwnBytesKept)
{
    WiegandConfig config;
    auto* bytes = reinterpret_cast<uint8_t*>(&config);
    // Neighbouring bytes differ by 7 modulo 256 (3, 10, 17 and so on), so a value copied from the
    // wrong place or with its bytes swapped does not match by accident.
    for (size_t i = 0; i < sizeof config; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    // Left uninitialised on purpose of the checks below: each member they read has to be filled by
    // the conversion.
    WiegandFormat format;
    FormatFromLunetSection(config, format);
    EXPECT_EQ(format.nPulseWidth, config.nPulseWidth);
    EXPECT_EQ(format.nPulseInterval, config.nPulseInterval);
    EXPECT_EQ(format.bUseFailCode, config.bUseFailCode);
    EXPECT_EQ(format.nFailCode, config.nFailCode);
    EXPECT_EQ(format.nFormatType, config.nFormatType);
    EXPECT_EQ(format.nTotalBits, config.nTotalBits);
    // The section's format block is one raw copy of the format's memory from nFieldCount on.
    // Members from there up to the block's size must keep their order and layout in both records,
    // or this comparison breaks.
    EXPECT_EQ(std::memcmp(&format.nFieldCount, config.formatBlock, sizeof config.formatBlock), 0);
    for (int i = 0; i < kWiegandMaxFields; ++i)
        EXPECT_EQ(format.aAltValue[i], config.aAltValue[i]) << "value " << i;

    // Back over a section that holds other values: every mapped value and
    // nothing else changes.
    WiegandConfig back;
    // 0xEE stands for what the target section held before, so a byte the conversion leaves alone
    // can be told from one it writes.
    std::memset(&back, 0xEE, sizeof back);
    FormatToLunetSection(format, back);
    // Expected is the source section with the unmapped parts put back to the fill: the two
    // reserved areas and the two modes. A new member that the format does not carry has to be
    // added to this list.
    WiegandConfig expected = config;
    std::memset(expected.reserved8, 0xEE, sizeof expected.reserved8);
    std::memset(expected.reserved46, 0xEE, sizeof expected.reserved46);
    // 0xEEEE is two bytes of the 0xEE fill, which is what an untouched 16-bit member holds.
    expected.nInOutMode = expected.nWiegandMode = 0xEEEE;
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
}

// ---- The pages ----

void Choose(wxChoice* choice, const char* text)
{
    const int row = choice->FindString(text);
    // A failed ASSERT leaves only this helper. The calling test goes on with the old selection, so
    // look at this failure first when later ones follow it.
    ASSERT_NE(row, wxNOT_FOUND) << text;
    choice->SetSelection(row);
    // SetSelection sends no event, so the page would not notice the new row. The event is built by
    // hand and handled before ProcessWindowEvent returns, so callers can check the result at once.
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(row);
    choice->ProcessWindowEvent(event);
}

std::string Selected(const wxChoice* choice)
{
    // An empty string means that no row is selected, which is how a reader value without a row in
    // the list shows itself.
    return choice->GetSelection() == wxNOT_FOUND ? std::string() : choice->GetStringSelection().utf8_string();
}

void Press(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    // The handler runs inside this call. When the button opens a modal dialog, the whole dialog is
    // over when Press returns, so its ExpectModal handler has to be set beforehand.
    button->ProcessWindowEvent(event);
}

void Pick(wxRadioButton* radio)
{
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    // SetValue sends no event for a radio button. The 1 makes IsChecked() true for a handler that
    // asks the event.
    event.SetInt(1);
    radio->ProcessWindowEvent(event);
}

void Next(CPSWiegandWizard& wizard)
{
    // wxWizard uses wxID_FORWARD for both Next and Finish, so on the last page this call finishes
    // the wizard.
    Press(wizard.FindWindow(wxID_FORWARD));
}

void Spin(CPSWiegandAltValue& page, int position)
{
    page.m_spinField->SetValue(position);
    wxSpinEvent event(wxEVT_SPIN, page.m_spinField->GetId());
    event.SetEventObject(page.m_spinField);
    event.SetPosition(position);
    page.m_spinField->ProcessWindowEvent(event);
}

class WiegandPages : public DeviceWindows {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the reader views and page kinds are registered
        // before a test can start the frame.
        DeviceWindows::SetUp();
        RegisterReaderViews();
        RegisterReaderPageKinds();
    }
    void TearDown() override
    {
        // The frame goes first, while the registered pages and the base fixture's state are still
        // there.
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }
    void OpenDeviceMode()
    {
        // The tests seed their devices before this call and change the readers' records after it,
        // before they select the reader whose page is to show them.
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
    }
    // Selects the reader with its Wiegand tab in front.
    CReaderInfoBasic* SelectWiegand(uint32_t id)
    {
        return SelectReaderOnTab(id, kKindWiegand);
    }
    template <class Page>
    Page* WiegandPage(CReaderInfoBasic* container)
    {
        // Gives null for a null container, for a container without a Wiegand page, and for a page
        // of the other generation.
        return container ? dynamic_cast<Page*>(container->PageOfKind(kKindWiegand)) : nullptr;
    }
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }

    static DeviceListItem* Device(uint32_t id) { return TheApp().FindDevice(id); }
    static IOConfig ReaderIO(uint32_t id)
    {
        IOConfig config{};
        // ASSERT macros cannot be used in a function that returns a value, so a failed read is
        // recorded here and the test carries on with the zeroed record.
        EXPECT_EQ(OSTREL_CALL(Fleet, GetIOConfigFromDevice, Device(id), &config), 0);
        return config;
    }
    static void SetReaderIO(uint32_t id, int input, int output)
    {
        // Starts from the reader's own record, so only the four Wiegand values and the marker byte
        // differ from what it held.
        IOConfig config = ReaderIO(id);
        config.nWiegandInput = config.nWiegandInput2 = input;
        config.nWiegandOutput = config.nWiegandOutput2 = output;
        config.reserved52[100] = 0x77; // a byte the page does not know
        ASSERT_EQ(OSTREL_CALL(Fleet, SetIOConfigToDevice, Device(id), &config), 0);
    }
    static WiegandFormat ReaderFormat(uint32_t id)
    {
        WiegandFormat format{};
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectWiegandConfigFromDevice, Device(id), &format), 0);
        return format;
    }
    static WiegandConfig ReaderConfig(uint32_t id)
    {
        WiegandConfig config{};
        // The Tarvo keeps its section as a WiegandConfig behind a call of its own. The other
        // models are read through ReaderFormat.
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectWiegandConfigFromTarvo, Device(id), &config), 0);
        return config;
    }
    static void Timing(CWiegandControls& c, const char* width, const char* interval)
    {
        // ChangeValue sends no text event, so the values simply stand in the edits until a check
        // or Apply reads them.
        c.m_editPulseWidth->ChangeValue(width);
        c.m_editPulseInterval->ChangeValue(interval);
    }
};

TEST_F(WiegandPages, TimingOutOfRangeIsRefusedWithItsMessageAndNothingIsWritten)
{
    SeedDevice(0x501, MODEL_ORVEX, "Lab", 0, false, "ORVX-M");
    SeedDevice(0x502, MODEL_TARVO, "Lobby", 0, false, "TRV-M");
    SeedDevice(0x503, MODEL_KAVIO, "Gate", 0, false, "KVO-M");
    OpenDeviceMode();

    struct Case {
        const char* width;
        const char* interval;
        const char* message;
    };
    // The limits are 20 to 100 for the width and 200 to 20000 for the interval. Empty text counts
    // as out of range, and when both values are wrong only the width is reported.
    const Case cases[] = {
        {"15", "10000", "Enter a integer between 20 to 100."},
        {"40", "100", "Enter a integer between 200 to 20000."},
        {"", "1000", "Enter a integer between 20 to 100."},
        {"101", "20001", "Enter a integer between 20 to 100."},
    };
    for (uint32_t id : {0x501u, 0x502u, 0x503u}) {
        CReaderInfoBasic* container = SelectWiegand(id);
        ASSERT_NE(container, nullptr);
        CReaderPage* page = container->PageOfKind(kKindWiegand);
        ASSERT_NE(page, nullptr);
        // The page holds the ID of the reader it has loaded, so this proves that the controls show
        // this reader and not the one before.
        ASSERT_EQ(page->m_nDeviceID, id);
        CWiegandControls& c = id == 0x501 ? WiegandPage<CReaderInfoWiegandA>(container)->Controls()
                                          : WiegandPage<CReaderInfoWiegandB>(container)->Controls();
        EXPECT_EQ(c.m_editPulseWidth->GetValue(), "40") << "the factory's timing";
        for (const Case& k : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + k.width + "/" + k.interval);
            Timing(c, k.width, k.interval);
            // Leaving the edit says so ...
            ClearModals();
            ExpectMessageBox();
            // The only case with a valid width is 40/100, so a width of 40 means that the interval
            // is the value to check.
            EXPECT_FALSE(std::string(k.width) == "40" ? c.CheckPulseInterval() : c.CheckPulseWidth());
            // ... and so does Apply, which writes nothing for the page.
            ExpectMessageBox();
            // Sets the call counts back, so that the zeros expected below speak of this Apply
            // alone.
            sim::Reset();
            container->OnApply();
            // One message comes from the check and one from Apply. ASSERT is needed because both
            // entries are indexed next.
            ASSERT_EQ(MessageTexts().size(), 2u);
            EXPECT_EQ(MessageTexts()[0], k.message);
            EXPECT_EQ(MessageTexts()[1], k.message);
            for (const char* op : {"SetIOConfigToDevice", "UpdateWiegandConfigToDevice", "UpdateWiegandConfigToTarvo"})
                EXPECT_EQ(sim::CallCount(op), 0) << op;
            // The call counts do not settle it for this model: the section could still reach the
            // reader inside the whole record, so the stored width is read back.
            if (id == 0x501)
                EXPECT_EQ(ReaderFormat(id).nPulseWidth, 40) << "the whole-record write leaves the section";
        }
        // In range, Apply writes.
        ClearModals();
        // Both values are the upper limits themselves, which have to be accepted.
        Timing(c, "100", "20000");
        EXPECT_TRUE(c.CheckPulseWidth());
        EXPECT_TRUE(c.CheckPulseInterval());
        container->OnApply();
        EXPECT_TRUE(MessageTexts().empty());
        if (id == 0x502) {
            EXPECT_EQ(ReaderConfig(id).nPulseWidth, 100);
            EXPECT_EQ(ReaderConfig(id).nPulseInterval, 20000);
        } else {
            EXPECT_EQ(ReaderFormat(id).nPulseWidth, 100);
            EXPECT_EQ(ReaderFormat(id).nPulseInterval, 20000);
        }
    }
}

TEST_F(WiegandPages, AReaderWithWiegandInputKeepsItsOutputOffOnlyWhereTheModelSaysSo)
{
    struct Case {
        uint32_t id;
        uint32_t model;
        const char* text;
        bool excludes;
    };
    // The last column says whether choosing a Wiegand output is undone while the input is Wiegand.
    // Both page generations are among the models.
    const Case cases[] = {
        {0x601, MODEL_ORVEX, "ORVX-M", true}, {0x602, MODEL_RUNDO, "RND-R", true},
        {0x603, MODEL_SELKA, "SLK-R", true},  {0x604, MODEL_WENLO, "WNL-R", false},
        {0x605, MODEL_YARROW, "YRW-R", false}, {0x606, MODEL_KAVIO, "KVO-M", false},
    };
    for (const Case& c : cases)
        SeedDevice(c.id, c.model, std::to_string(c.id), 0, false, c.text);
    OpenDeviceMode();
    // The records are written before any reader is selected, so each page finds the input already
    // set when it loads. Input 1842 is the row "Wiegand (Card)".
    for (const Case& c : cases)
        SetReaderIO(c.id, 1842, 1860);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CReaderInfoBasic* container = SelectWiegand(c.id);
        ASSERT_NE(container, nullptr);
        CReaderPage* page = container->PageOfKind(kKindWiegand);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->m_nDeviceID, c.id);
        // The model decides which page class the container holds, so the cast to the first
        // generation picks the way to the controls.
        auto* first = dynamic_cast<CReaderInfoWiegandA*>(page);
        CWiegandControls& controls =
            first ? first->Controls() : dynamic_cast<CReaderInfoWiegandB*>(page)->Controls();
        // The input list is hidden but still carries the reader's value, and the exclusion has to
        // work from that hidden selection.
        EXPECT_FALSE(controls.m_comboInput->IsShown());
        EXPECT_EQ(Selected(controls.m_comboInput), "Wiegand (Card)");
        Choose(controls.m_comboOutput, "Wiegand (Card)");
        // The handler has already run inside Choose. On an excluding model it has put the list
        // back to "Disabled" by now.
        EXPECT_EQ(Selected(controls.m_comboOutput), c.excludes ? "Disabled" : "Wiegand (Card)");
    }
}

TEST_F(WiegandPages, WenloApplySendsTheSectionTwiceAndTheIORecordOnlyWhenAListChanged)
{
    SeedDevice(0x701, MODEL_WENLO, "Yard", 0, false, "WNL-R");
    OpenDeviceMode();
    SetReaderIO(0x701, 1999, 1860); // an input value the list has no row for
    CReaderInfoBasic* wenlo = SelectWiegand(0x701);
    auto* page = WiegandPage<CReaderInfoWiegandA>(wenlo);
    ASSERT_NE(page, nullptr);
    CWiegandControls& c = page->Controls();
    EXPECT_EQ(Selected(c.m_comboInput), "") << "no row stands for the reader's input";

    // Nothing changed in the lists: the record is not sent and the input stays.
    sim::Reset();
    Timing(c, "60", "3000");
    wenlo->OnApply();
    EXPECT_EQ(sim::CallCount("SetIOConfigToDevice"), 0);
    // The same section goes out twice: by its own call and within the whole record counted in the
    // next check.
    EXPECT_EQ(sim::CallCount("UpdateWiegandConfigToDevice"), 1);
    EXPECT_EQ(sim::CallCount("SetDeviceInfoToORVX"), 1);
    EXPECT_EQ(ReaderIO(0x701).nWiegandInput, 1999);
    EXPECT_EQ(ReaderFormat(0x701).nPulseWidth, 60);

    // The section also travels with flag 9: a refused section write is made good by it.
    sim::Reset();
    // Set after the Reset, and meant for the section's own write alone. The whole-record write
    // that follows still brings 70 and 4000 to the reader.
    sim::FailNext("UpdateWiegandConfigToDevice", -201);
    Timing(c, "70", "4000");
    // Changing a list is what makes Apply send the input/output record this time. "Wiegand (User)"
    // is stored as 1865 for both outputs.
    Choose(c.m_comboOutput, "Wiegand (User)");
    wenlo->OnApply();
    // The failure is reported although the values arrive by the second way. The message gives the
    // ID in decimal: 0x701 is 1793.
    EXPECT_EQ(StatusText(), "Fail to write parameters to Device[ID:1793]");
    EXPECT_EQ(sim::CallCount("SetIOConfigToDevice"), 1);
    EXPECT_EQ(ReaderFormat(0x701).nPulseWidth, 70);
    EXPECT_EQ(ReaderFormat(0x701).nPulseInterval, 4000);
    const IOConfig io = ReaderIO(0x701);
    EXPECT_EQ(io.nWiegandOutput, 1865);
    EXPECT_EQ(io.nWiegandOutput2, 1865);
    EXPECT_EQ(io.nWiegandInput, 1999) << "the reader's input is kept";
    EXPECT_EQ(io.reserved52[100], 0x77) << "bytes the page does not know go back as read";

    // An unreadable IO record: the page shows nothing and Apply sends nothing of it.
    sim::FailNext("GetIOConfigFromDevice", -201);
    wenlo->LoadDevice(0x701);
    // The Wiegand tab is the last one. Bringing it to the front makes the page read the reader and
    // so meet the failure set above.
    wenlo->SelectTab(wenlo->GetTabCount() - 1);
    // An ID of -1 marks a page with no reader loaded. Apply has to pass over such a page, or it
    // would write values that were never read.
    EXPECT_EQ(page->m_nDeviceID, -1);
    EXPECT_EQ(StatusText(), "Fail to read parameters from Device[ID:1793]");
    EXPECT_FALSE(c.m_btnChangeFormat->IsEnabled());
    sim::Reset();
    wenlo->OnApply();
    EXPECT_EQ(sim::CallCount("UpdateWiegandConfigToDevice"), 0);
}

TEST_F(WiegandPages, ApplyCurrentPageGivesEveryTargetTheSameTimingAndFailCode)
{
    for (uint32_t id : {0x801u, 0x802u, 0x803u})
        SeedDevice(id, MODEL_ORVEX, std::to_string(id), 0, false, "ORVX-M");
    for (uint32_t id : {0x811u, 0x812u, 0x813u})
        SeedDevice(id, MODEL_TARVO, std::to_string(id), 0, false, "TRV-M");
    for (uint32_t id : {0x821u, 0x822u, 0x823u})
        SeedDevice(id, MODEL_KAVIO, std::to_string(id), 0, false, "KVO-M");
    OpenDeviceMode();
    // Only the two source readers get these records. What the targets hold later in the test can
    // therefore only have come from the source. The Tarvo group is checked without an input/output
    // record.
    SetReaderIO(0x801, 1840, 1865);
    SetReaderIO(0x821, 1840, 1865);

    for (uint32_t source : {0x801u, 0x811u, 0x821u}) {
        SCOPED_TRACE(source);
        CReaderInfoBasic* container = SelectWiegand(source);
        ASSERT_NE(container, nullptr);
        CReaderPage* page = container->PageOfKind(kKindWiegand);
        CWiegandControls& c = source == 0x801 ? WiegandPage<CReaderInfoWiegandA>(container)->Controls()
                                              : WiegandPage<CReaderInfoWiegandB>(container)->Controls();
        Timing(c, "55", "900");
        wxCheckBox* use = c.m_checkUseFailCode;
        // SetValue sends no event for a check box. The click sent below is what enables the fail
        // code list.
        use->SetValue(true);
        wxCommandEvent click(wxEVT_CHECKBOX, use->GetId());
        use->ProcessWindowEvent(click);
        EXPECT_TRUE(c.m_comboFailCode->IsEnabled());
        // This row is stored as fail code 1.
        Choose(c.m_comboFailCode, "FFFF...");
        ASSERT_EQ(page->m_nDeviceID, source);
        // Both targets are written before either is checked, so a change made by the second write
        // to the first target would show.
        for (uint32_t target : {source + 1, source + 2})
            ASSERT_TRUE(container->ApplyToTarget(Device(target), false));
        for (uint32_t target : {source + 1, source + 2}) {
            SCOPED_TRACE(target);
            if (source != 0x811) {
                const WiegandFormat held = ReaderFormat(target);
                EXPECT_EQ(held.nPulseWidth, 55);
                EXPECT_EQ(held.nPulseInterval, 900);
                EXPECT_EQ(held.bUseFailCode, 1);
                EXPECT_EQ(held.nFailCode, 1);
                EXPECT_EQ(ReaderIO(target).nWiegandOutput, 1865) << "the shown reader's lists";
                // The marker byte was set in the source alone. Finding it here shows that a target
                // gets the shown reader's whole input/output record, unknown bytes included.
                EXPECT_EQ(ReaderIO(target).reserved52[100], 0x77);
            } else {
                const WiegandConfig held = ReaderConfig(target);
                EXPECT_EQ(held.nPulseWidth, 55);
                EXPECT_EQ(held.nPulseInterval, 900);
                EXPECT_EQ(held.bUseFailCode, 1);
                EXPECT_EQ(held.nFailCode, 1);
            }
        }
    }
}

TEST_F(WiegandPages, ALunetFamilyReaderShowsTheLeastTimingAndTheWizardKeepsEveryValue)
{
    SeedDevice(0x901, MODEL_TARVO, "Lobby", 0, false, "TRV-M");
    OpenDeviceMode();
    WiegandConfig config = ReaderConfig(0x901);
    // Zero lies below both lower limits. The page has to show 20 and 200 instead, and Apply then
    // writes what is shown.
    config.nPulseWidth = 0;
    config.nPulseInterval = 0;
    config.bUseFailCode = 1;
    config.nFailCode = 1;
    config.reserved8[5] = 0x42;
    // Five fields of two bits (the first the user ID) between four parity bits.
    WiegandFormat custom = Custom(14, {{0, 2}, {3, 2}, {6, 2}, {9, 2}, {12, 2}}, 1u);
    // The fields take bits 0-1, 3-4, 6-7, 9-10 and 12-13, and the parity bits fill the gaps at 2,
    // 5, 8 and 11. That gives IIEA AEBB  OCCO DD.
    custom = WithParity(WithParity(WithParity(WithParity(custom, 2, 0), 5, 0), 8, 1), 11, 1);
    // The block is the format's memory from the field count on, so the count, the fields and the
    // parity entries go over in one copy.
    std::memcpy(config.formatBlock, &custom.nFieldCount, sizeof config.formatBlock);
    config.nFormatType = WIEGAND_FORMAT_CUSTOM;
    config.nTotalBits = 14;
    // Value i is 10 + i, so each number tells which field it belongs to: 14 is field 4 and 21 is
    // field 11.
    for (int i = 0; i < kWiegandMaxFields; ++i)
        config.aAltValue[i] = 10 + i;
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateWiegandConfigToTarvo, Device(0x901), &config), 0);

    CReaderInfoBasic* tarvo = SelectWiegand(0x901);
    auto* page = WiegandPage<CReaderInfoWiegandB>(tarvo);
    ASSERT_NE(page, nullptr);
    CWiegandControls& c = page->Controls();
    EXPECT_EQ(c.m_editPulseWidth->GetValue(), "20");
    EXPECT_EQ(c.m_editPulseInterval->GetValue(), "200");
    if (!ScreenshotFolder().empty()) {
        (*frame)->SetSize(1100, 820);
        (*frame)->Show();
        SaveScreenshot(frame->frame.get(), "wiegand-tarvo-custom.png");
    }
    EXPECT_EQ(c.m_editPattern->GetValue(), "IIEA AEBB  OCCO DD");
    EXPECT_EQ(c.m_comboField->GetCount(), 5u);
    // Fields are numbered from 0 in the list, so "Field 4" is the fifth and last row.
    Choose(c.m_comboField, "Field 4");
    EXPECT_EQ(c.m_editFieldValue->GetValue(), "14");

    // The operator changes field 4's value in the wizard and finishes.
    ExpectModal([](wxDialog* dialog) {
        // The cast relies on the wizard being the dialog that the Change Format button opens.
        auto& w = *static_cast<CPSWiegandWizard*>(dialog);
        Next(w);
        Next(w);
        Next(w);
        CPSWiegandAltValue& alt = *w.m_pageAltValue;
        Spin(alt, 4);
        EXPECT_EQ(alt.m_editAltValue->GetValue(), "14") << "the wizard sees every value";
        // Unlike ChangeValue, SetValue sends a text event, so the page learns of the new value as
        // if it had been typed.
        alt.m_editAltValue->SetValue("99");
        Next(w);
        // The return code is wxID_OK only if the last Next really finished the wizard. If a page
        // held it back, the caller gets a cancel and the checks below fail.
        return w.GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
    });
    Press(c.m_btnChangeFormat);
    EXPECT_EQ(page->m_Config.aAltValue[4], 99u);
    // The neighbour and a value beyond the five fields in use must come through the wizard
    // unchanged.
    EXPECT_EQ(page->m_Config.aAltValue[3], 13u);
    EXPECT_EQ(page->m_Config.aAltValue[11], 21u);
    EXPECT_EQ(page->m_Config.bUseFailCode, 1);
    EXPECT_EQ(page->m_Config.nFailCode, 1);
    EXPECT_TRUE(c.m_checkUseFailCode->GetValue());
    EXPECT_EQ(Selected(c.m_comboFailCode), "FFFF...");

    tarvo->OnApply();
    const WiegandConfig held = ReaderConfig(0x901);
    EXPECT_EQ(held.nPulseWidth, 20);
    EXPECT_EQ(held.nPulseInterval, 200);
    EXPECT_EQ(held.aAltValue[4], 99u);
    EXPECT_EQ(held.aAltValue[11], 21u);
    EXPECT_EQ(held.bUseFailCode, 1);
    // The page has no control for this byte, so it has to go back as it was read.
    EXPECT_EQ(held.reserved8[5], 0x42);

    // Cancel leaves the section and still shows it.
    ExpectModal([](wxDialog*) { return wxID_CANCEL; });
    Press(c.m_btnChangeFormat);
    EXPECT_EQ(page->m_Config.aAltValue[4], 99u);
    EXPECT_EQ(c.m_editPattern->GetValue(), "IIEA AEBB  OCCO DD");

    // The tab shown again for the same reader reads nothing.
    sim::Reset();
    // Leaving the tab and coming back must keep the loaded section, since the page already holds
    // this reader's ID.
    tarvo->SelectTab(0);
    tarvo->SelectTab(tarvo->GetTabCount() - 1);
    EXPECT_EQ(sim::CallCount("SelectWiegandConfigFromTarvo"), 0);
}

TEST_F(WiegandPages, ANewcomerGivesAnOrvexACustomFormatAndFindsItAgain)
{
    SeedDevice(kNetOrvex, MODEL_ORVEX, "1002[192.168.1.102]", 0, false, "ORVX-MR");
    // A second reader of the same model is needed at the end, to make the page load something else
    // in between.
    SeedDevice(kDeviceIdMarkerBits | 1012, MODEL_ORVEX, "1012[192.168.1.112]", 0, false, "ORVX-MR");
    OpenDeviceMode();
    (*frame)->SetSize(1100, 820);
    if (!ScreenshotFolder().empty()) {
        (*frame)->Show();
        (*frame)->m_pDeviceTree->ExpandAll();
    }
    CReaderInfoBasic* orvex = SelectWiegand(kNetOrvex);
    auto* page = WiegandPage<CReaderInfoWiegandA>(orvex);
    ASSERT_NE(page, nullptr);
    CWiegandControls& c = page->Controls();
    EXPECT_EQ(c.m_editFormat->GetValue(), "26 bit Standard");
    EXPECT_EQ(c.m_editPattern->GetValue(), "EAAA AAAA  AIII IIII  IIII IIII  IO");
    // A fixed-pitch font keeps the groups of the two pattern lines under each other.
    EXPECT_EQ(c.m_editPattern->GetFont().GetFamily(), wxFONTFAMILY_TELETYPE);
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "wiegand-orvex-standard.png");

    // Custom: 34 bits, even parity, 32 user-ID bits, odd parity.
    ExpectModal([](wxDialog* dialog) {
        auto& w = *static_cast<CPSWiegandWizard*>(dialog);
        if (!ScreenshotFolder().empty())
            w.Show();
        Pick(w.m_pageType->m_radios[2]);
        Next(w);
        CPSWiegandFormat& format = *w.m_pageFormat;
        format.m_editTotalBits->SetValue("34");
        // The typed total has to be applied before the cells are used, because the layout below
        // runs up to bit 33.
        Press(format.m_btnApply);
        // The toggle button sends no event from SetValue, so the choice of a tool is announced by
        // hand. A cell clicked afterwards takes the tool chosen last.
        auto tool = [&](int index) {
            format.m_tools[index]->SetValue(true);
            wxCommandEvent event(wxEVT_TOGGLEBUTTON, format.m_tools[index]->GetId());
            event.SetEventObject(format.m_tools[index]);
            event.SetInt(1);
            format.m_tools[index]->ProcessWindowEvent(event);
        };
        // As the resulting pattern shows, tool 2 sets even parity, tool 0 the user ID and tool 3
        // odd parity.
        tool(2);
        format.m_cells[0]->OnBnClicked();
        tool(0);
        for (int bit = 1; bit <= 32; ++bit)
            format.m_cells[bit]->OnBnClicked();
        tool(3);
        format.m_cells[33]->OnBnClicked();
        if (!ScreenshotFolder().empty())
            SaveScreenshot(&w, "wiegand-wizard-custom.png");
        // The first Next leaves the format page, the second passes the page after it, and the
        // third finishes on the alternate values.
        Next(w);
        Next(w);
        Next(w);
        w.Hide();
        return w.GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
    });
    Press(c.m_btnChangeFormat);
    // The first line holds the parity bit and 31 ID bits, the second the last ID bit and the odd
    // parity. The control gives back a plain \n where the pattern text has \r\n.
    constexpr char kCustom[] = "EIII IIII  IIII IIII  IIII IIII  IIII IIII  \nIO";
    EXPECT_EQ(c.m_editFormat->GetValue(), "Custom Format");
    EXPECT_EQ(c.m_editPattern->GetValue(), kCustom);
    EXPECT_EQ(c.m_editIdBits->GetValue(), "32");
    EXPECT_EQ(c.m_editTotalBits->GetValue(), "34");
    orvex->OnApply();
    EXPECT_EQ(ReaderFormat(kNetOrvex).nFormatType, WIEGAND_FORMAT_CUSTOM);
    if (!ScreenshotFolder().empty())
        SaveScreenshot(frame->frame.get(), "wiegand-orvex-custom.png");

    ASSERT_NE(SelectWiegand(kDeviceIdMarkerBits | 1012), nullptr);
    // The controls taken at the start are still the right ones: one page serves both readers and
    // reloads when the selection changes. Coming back to the first reader therefore shows what
    // Apply stored there, not leftover text.
    EXPECT_EQ(c.m_editPattern->GetValue(), "EAAA AAAA  AIII IIII  IIII IIII  IO") << "the other reader's own";
    ASSERT_NE(SelectWiegand(kNetOrvex), nullptr);
    EXPECT_EQ(c.m_editPattern->GetValue(), kCustom);
}

} // namespace
