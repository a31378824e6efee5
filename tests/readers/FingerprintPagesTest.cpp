// The "Fingerprint" tabs of both generations: the choice lists and their
// stored values, the first generation's block in the container's record and
// its own write, the matching options of the Kavio, Lunet and Tarvo read,
// edited and written back, the sensor calibration, and the Vimra's face
// matching options with their six tuning values shown only.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/DeviceEncryption.h"
#include "app/records/ops/FleetOps.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "platform/managers/sim/Sim.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/face/FacePage.h"
#include "readers/pages/fingerprint/FingerprintPages.h"
#include "readers/pages/fingerprint/FirstGenerationPage.h"
#include "readers/pages/fingerprint/MatchingOptionPage.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;
using namespace ostrel::readers::fingerprint;

namespace {

// Used both as the frame's remembered tab and as the argument to SelectTab. The page behind it is
// then fetched by kind, kKindFP or kKindFace, so the tab's position is stated here alone.
constexpr int kFingerprintTab = 1; // the second tab on every model that has the page

// ---- The lists as tables ----

struct RowCase {
    const char* lists; // "first", "kavio", "ordinal", "tarvo"
    const char* label;
    int stored;
    const char* text; // the row the stored value shows; null: no row
};

// Any name other than "first", "tarvo" or "kavio" gets the ordinal lists. A further table name
// therefore needs its own branch here, or its cases would be looked up in the ordinal lists.
std::span<const FingerprintList> ListsNamed(std::string_view name)
{
    if (name == "first")
        return FirstGenerationLists();
    if (name == "tarvo")
        return TarvoLists();
    return name == "kavio" ? KavioLists() : OrdinalLists();
}

// Compares labels by content and exact case, and returns null when no list carries the label. The
// tests use that null to show that a generation does not offer a list. The pointer refers to an
// entry behind the span, so it is good only while that entry exists.
const FingerprintList* Find(std::span<const FingerprintList> lists, std::string_view label)
{
    for (const FingerprintList& list : lists)
        if (label == list.pszLabel)
            return &list;
    return nullptr;
}

// Takes each stored value to its row, compares the row's text, then takes the row back to its
// value. The same label needs a case per generation because the values differ: "Auto" in "1:N Fast
// Mode" is 0 in the first generation, 3 in the ordinal and Tarvo lists and 1723 in the Kavio's.
TEST(FingerprintChoices, EachListMapsStoredValuesToRowsAndBack)
{
    // Many null cases feed one generation's value to another's list: 1681 is "Secure" for the
    // Kavio but has no row in the ordinal list, and 1 has no row in the Kavio's. The Kavio's delay
    // is coded as 1910 plus the seconds, so 1920 shows "10 sec" while a plain 10 finds nothing.
    const RowCase cases[] = {
        {"first", "Security Level", 2, "More Secure"},
        {"first", "Security Level", 5, nullptr},
        {"first", "1:N Fast Mode", 0, "Auto"},
        {"first", "1:N Fast Mode", 3, "Faster"},
        {"first", "Scan Timeout", 20, "20 sec"},
        {"first", "Scan Timeout", 0, nullptr},
        {"first", "Matching Timeout", 0, "0(Infinite)"},
        {"first", "Matching Timeout", 11, nullptr},
        {"first", "Server Matching", 1, "Enable"},
        {"first", "Check Fake Finger", 0, "Disable"},
        {"kavio", "Security Level", 1681, "Secure"},
        {"kavio", "Security Level", 1, nullptr},
        {"kavio", "1:N Fast Mode", 1723, "Auto"},
        {"kavio", "1:N Fast Mode", 1720, "Normal"},
        {"kavio", "1:N Fast Mode", 3, nullptr},
        {"kavio", "Image Quality", 322, "Strict"},
        {"kavio", "1:N Delay", 1910, "0 sec"},
        {"kavio", "1:N Delay", 1920, "10 sec"},
        {"kavio", "1:N Delay", 10, nullptr},
        {"kavio", "Sensitivity", 7, "7(Max)"},
        {"kavio", "View Image", 0, "No"},
        {"ordinal", "Security Level", 2, "Most Secure"},
        {"ordinal", "Security Level", 1681, nullptr},
        {"ordinal", "1:N Fast Mode", 3, "Auto"},
        {"ordinal", "1:N Fast Mode", 0, "Normal"},
        {"ordinal", "1:N Fast Mode", 2, "Fastest"},
        {"ordinal", "Sensitivity", 0, "0(Min)"},
        {"ordinal", "Scan Timeout", 10, "10 sec"},
        {"tarvo", "Security Level", 2, "Most Secure"},
        {"tarvo", "Image Quality", 0, "Weak"},
        {"tarvo", "Image Quality", 321, nullptr},
        {"tarvo", "Sensitivity", 7, "7(Max)"},
        {"tarvo", "Sensitivity", 9, nullptr},
        {"tarvo", "1:N Delay", 0, "0 sec"},
        {"tarvo", "1:N Delay", 10, "10 sec"},
        {"tarvo", "1:N Delay", 1912, nullptr},
        {"tarvo", "1:N Fast Mode", 3, "Auto"},
        {"tarvo", "1:N Fast Mode", 1723, nullptr},
        {"tarvo", "Scan Timeout", 21, nullptr},
        {"tarvo", "Matching Timeout", 0, "0(Infinite)"},
        {"tarvo", "View Image", 1, "Yes"},
        {"tarvo", "Server Matching", 1, "Enable"},
        {"tarvo", "Check Fake Finger", 1, "Enable"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(std::string(c.lists) + " " + c.label + " " + std::to_string(c.stored));
        const FingerprintList* list = Find(ListsNamed(c.lists), c.label);
        ASSERT_NE(list, nullptr);
        // The row is a position in the table, not the stored value, and -1 means that the table
        // has no such value.
        const int row = FindChoiceRow(list->table, c.stored);
        if (!c.text) {
            EXPECT_EQ(row, -1);
            continue;
        }
        // Must stop the test here, because a row of -1 cast to size_t in the next statement would
        // index far outside the table.
        ASSERT_GE(row, 0);
        EXPECT_STREQ(list->table[static_cast<size_t>(row)].pszText, c.text);
        EXPECT_EQ(ChoiceValue(list->table, row), c.stored) << "the row stores the value back";
    }

    // Which lists each generation offers, and where they store.
    EXPECT_EQ(Find(OrdinalLists(), "Image Quality"), nullptr);
    EXPECT_EQ(Find(OrdinalLists(), "Server Matching"), nullptr);
    EXPECT_EQ(Find(KavioLists(), "Matching Timeout")->nOffset, offsetof(MatchingOptionInfo, nMatchingTimeout));
    // Given as a plain number because the first generation's values lie in a raw byte block,
    // whereas the later readers have the fields of MatchingOptionInfo to take an offset from.
    EXPECT_EQ(Find(FirstGenerationLists(), "Check Fake Finger")->nOffset, 61u);
    EXPECT_EQ(TarvoLists().size(), 10u);
    EXPECT_EQ(Find(TarvoLists(), "1:N Delay")->nOffset, offsetof(MatchingOptionInfo, nOneToNDelay));
    EXPECT_EQ(Find(TarvoLists(), "Image Quality")->nOffset, offsetof(MatchingOptionInfo, nImageQuality));
}

// Pins three small rules apart from any window. Types 1 and 2 have texts of their own, while 0 and
// 3 both give the system's own template text, so a record that was never filled still shows a
// name.
TEST(FingerprintChoices, TemplateTypeCalibrationAndServerMatchingRules)
{
    EXPECT_STREQ(TemplateTypeText(1), "ISO Template");
    EXPECT_STREQ(TemplateTypeText(2), "ANSI378 Template");
    EXPECT_STREQ(TemplateTypeText(3), "VARNEK_vql Template");
    EXPECT_STREQ(TemplateTypeText(0), "VARNEK_vql Template");

    // "TC" and "tc" after the dash both count but "Tc" does not, so replacing the check with one
    // that ignores case would break the third entry. The empty text must be accepted and answer
    // false.
    const std::pair<const char*, bool> models[] = {
        {"RND-TC", true}, {"ORVX-tc", true}, {"ORVX-Tc", false}, {"ORVX-M", false}, {"", false}};
    for (const auto& [text, calibrates] : models)
        EXPECT_EQ(HasCalibratingSensor(text), calibrates) << text;

    struct Kind {
        uint32_t conn;
        uint8_t direct;
        bool offered;
    };
    // The first row meets both conditions, Ethernet and not direct, and each later row breaks
    // exactly one of them. A rule that dropped either condition would fail at least one row.
    for (const Kind& k : {Kind{CONN_ETHERNET, 0, true}, Kind{CONN_ETHERNET, 1, false}, Kind{CONN_VIRTUAL_USB, 0, false},
                          Kind{CONN_WLAN, 0, false}}) {
        DeviceListItem device{};
        device.nConnType = k.conn;
        device.bDirect = k.direct;
        // The cast to int matters for the message only: a uint8_t would be printed as a character
        // and not as 0 or 1.
        EXPECT_EQ(OffersServerMatching(device), k.offered) << k.conn << "/" << int(k.direct);
    }
}

TEST(FaceChoices, EachListMapsStoredValuesToRowsAndBack)
{
    struct Case {
        const char* label;
        int stored;
        const char* text; // null: no row
    };
    // The nulls sit just past the ends of the ranges, such as 10 where the last row is 9. The
    // stored -1 for "LPF Gain" checks that a negative value finds no row either, even though -1 is
    // also the answer for "no row".
    const Case cases[] = {
        {"Security Level", 2, "More Secure"},  {"Security Level", 3, nullptr},
        {"Enroll Sensitivity", 0, "0(Min)"},   {"Enroll Sensitivity", 4, "4"},
        {"Enroll Sensitivity", 9, "9(Max)"},   {"Enroll Sensitivity", 10, nullptr},
        {"Use Template Image", 1, "Yes"},      {"Use Template Image", 0, "No"},
        {"Use Template Image", 2, nullptr},    {"Size Range", 3, "3(Max)"},
        {"Sensitivity", 0, "0(Min)"},          {"Search Range", 2, "2"},
        {"Search Range", 4, nullptr},          {"Auth Mode", 1, "Continue"},
        {"Bright Threshold", 0, "0(Min)"},     {"Bright Threshold", 128, "128"},
        {"Bright Threshold", 255, "255(Max)"}, {"Bright Threshold", 300, nullptr},
        {"LPF Gain", 255, "255(Max)"},         {"LPF Gain", -1, nullptr},
    };
    // A FaceList wraps the ordinary list and adds the editable flag, so Find cannot search these.
    // The return type is spelled out because a pointer and nullptr in two return statements would
    // not deduce to one type.
    auto find = [](std::string_view label) -> const face::FaceList* {
        for (const face::FaceList& list : face::FaceLists())
            if (label == list.list.pszLabel)
                return &list;
        return nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.stored));
        const face::FaceList* list = find(c.label);
        ASSERT_NE(list, nullptr);
        const int row = FindChoiceRow(list->list.table, c.stored);
        if (!c.text) {
            EXPECT_EQ(row, -1);
            continue;
        }
        ASSERT_GE(row, 0);
        EXPECT_STREQ(list->list.table[static_cast<size_t>(row)].pszText, c.text);
        EXPECT_EQ(ChoiceValue(list->list.table, row), c.stored);
    }
    // Both ends are rows: 0 to 255 makes 256 of them, and 0 to 9 makes 10.
    EXPECT_EQ(find("Bright Threshold")->list.table.size(), 256u);
    EXPECT_EQ(find("Enroll Sensitivity")->list.table.size(), 10u);
    // Three lists take the operator's choice; the six tuning values are shown only.
    std::vector<std::string> editable;
    for (const face::FaceList& list : face::FaceLists())
        if (list.bEditable)
            editable.push_back(list.list.pszLabel);
    EXPECT_EQ(editable, (std::vector<std::string>{"Security Level", "Enroll Sensitivity", "Use Template Image"}));
}

// ---- The pages in their containers ----

void Choose(wxChoice* choice, const char* text)
{
    // A failed ASSERT leaves only this helper, not the test that called it. The caller goes on,
    // and its own checks then fail as well because nothing was chosen.
    ASSERT_NE(choice, nullptr) << text;
    const int row = choice->FindString(text);
    ASSERT_NE(row, wxNOT_FOUND) << text;
    // SetSelection moves the row without sending an event, so the page would never learn of the
    // choice. The wxEVT_CHOICE built below stands for the operator's pick and carries the row as
    // its integer.
    choice->SetSelection(row);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(row);
    // ProcessEvent runs the handlers before it returns, so a test may look at the page's record
    // directly after Choose.
    choice->GetEventHandler()->ProcessEvent(event);
}

// The type must be the one the control sends itself, such as wxEVT_BUTTON or wxEVT_CHECKBOX, or no
// handler matches. The control's state is changed before the event goes out, as with a real click,
// since a handler may read it. The event goes straight to the handler, so a disabled control can
// be driven too, which the Lunet and Manager tests rely on.
void Click(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
        radio->SetValue(true);
        event.SetInt(1);
    } else if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
        // Flips the box instead of ticking it: the Kavio test starts from 0 and ends with 1, the
        // Tarvo test starts from 1 and ends with 0.
        check->SetValue(!check->GetValue());
        event.SetInt(check->GetValue());
    }
    control->GetEventHandler()->ProcessEvent(event);
}

// A missing list gives a text that no row has, so a comparison fails with a readable message where
// a null pointer would end the run.
std::string Shown(const FingerprintControls& controls, const char* label)
{
    const wxChoice* choice = controls.ListOf(label);
    return choice ? choice->GetStringSelection().utf8_string() : "(no list)";
}

// Copies the bytes because the block is a plain byte array: reading it through an int32_t pointer
// would break the aliasing rules and might be misaligned. The value is taken in the machine's own
// byte order, the same in which PutInt stores it.
int32_t IntAt(const uint8_t* bytes, size_t offset)
{
    int32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

void PutInt(uint8_t* bytes, size_t offset, int32_t value)
{
    std::memcpy(bytes + offset, &value, sizeof value);
}

// Gives each test a frame with the reader, fingerprint and face pages registered, and ways to look
// past the pages at what the simulated reader holds. A test seeds its readers, calls
// OpenDeviceMode, shows a page, edits it and then compares the page's record with Held or
// Matching. Those two read through the same Fleet operations as the pages, so call counts are
// checked before they are used.
class FingerprintPages : public DeviceWindows {
protected:
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        RegisterFingerprintPages();
        RegisterFacePages();
    }
    void TearDown() override
    {
        // The frame goes first, so that no page window is still alive when the registrations it
        // came from are cleared, and the base class is taken down last.
        frame.reset();
        ClearReaderPages();
        AlignmentDelays() = {};
        // The setting belongs to the application object and outlives a test. The Lunet and Tarvo
        // tests switch it on, and left on it would change the View Image value in whichever test
        // runs next.
        TheApp().m_bTemplateEncryption = 0;
        DeviceWindows::TearDown();
    }
    // Every test seeds its readers before this call. The tab index is set after the shortcut is
    // clicked, so that a reader selected later starts from the fingerprint tab; a test that needs
    // the page unread at first sets the index back to 0.
    void OpenDeviceMode()
    {
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
        (*frame)->m_nTabIndex = kFingerprintTab;
    }
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }
    // Builds the expected text with DisplayDeviceID, so the number in it is the one shown to the
    // operator and not necessarily the raw ID.
    static std::string WriteFailure(uint32_t id)
    {
        return "Fail to write parameters to Device[ID:" + std::to_string(DisplayDeviceID(id)) + "]";
    }

    // Selects the reader, opens the tab and casts the page to the class expected for that model,
    // so a container that built another model's page gives null and a failure. It returns a value,
    // which rules out ASSERT, so callers must check for null themselves. Call it again after
    // visiting another reader to get the page that is current then.
    template <class Page>
    Page* ShowFingerprintTab(uint32_t id)
    {
        CReaderInfoBasic* container = SelectReader(id);
        EXPECT_NE(container, nullptr);
        if (!container)
            return nullptr;
        container->SelectTab(kFingerprintTab);
        auto* page = dynamic_cast<Page*>(container->PageOfKind(kKindFP));
        EXPECT_NE(page, nullptr);
        return page;
    }

    // The first generation's record as the reader holds it.
    static std::unique_ptr<DeviceInfo> Held(uint32_t id)
    {
        auto info = std::make_unique<DeviceInfo>();
        // Asks the simulated reader and not the open container. Comparing the two is how the tests
        // show that a choice stays on the console until Apply.
        EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, TheApp().FindDevice(id), info.get()), 0);
        return info;
    }
    // The flags name the parts of the body that the reader takes over. Bytes filled in without
    // their flag are ignored, so a test that sets both halves of opMode has to pass DEVINFO_OPMODE
    // and DEVINFO_FINGERPRINT.
    static void Write(uint32_t id, std::initializer_list<int> flags, const std::function<void(DeviceInfo&)>& fill)
    {
        auto update = std::make_unique<DeviceInfoUpdate>();
        fill(update->body);
        update->Set(flags);
        ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, TheApp().FindDevice(id), update.get()), 0);
    }
    // The matching options as the reader reports them.
    static MatchingOptionInfo Matching(uint32_t id)
    {
        // The read operations take two record pointers: the operation mode first and the matching
        // options second. Passing null for the first asks for the second alone. Any model other
        // than Kavio or Tarvo goes through the Lunet's operation, so another model would need its
        // own branch.
        MatchingOptionInfo record{};
        DeviceListItem* device = TheApp().FindDevice(id);
        const int read = device->nModel == MODEL_KAVIO
                             ? OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, device, nullptr, &record)
                         : device->nModel == MODEL_TARVO
                             ? OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, device, nullptr, &record)
                             : OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, device, nullptr, &record);
        EXPECT_EQ(read, 0);
        return record;
    }
    // Puts the record on the reader as it would keep it (its own bytes included).
    static void Keep(uint32_t id, const MatchingOptionInfo& record)
    {
        // Stores the whole record in the reader's section without going through a page or a Fleet
        // write. A page that already shows this reader does not notice and has to be made to read
        // again.
        ASSERT_EQ(sim::WriteSection(id, sim::kSectionMatchingOption, &record, sizeof record), 0);
    }

    void ApplyToOthers(CReaderInfoBasic* container, std::vector<std::string> labels, int scope)
    {
        // Both answers are queued before the container is called, because the dialog is modal and
        // ApplyToOthers does not return until it has been dealt with.
        ExpectMessageBox();
        ExpectModal(PickApplyTargets(std::move(labels), scope));
        container->ApplyToOthers();
    }
};

// ---- The first generation ----

TEST_F(FingerprintPages, TheFirstGenerationPageShowsTheBlockAndStoresEachChoiceAtOnce)
{
    // Follows one record through load, edit, redisplay, Apply and a device that does not exist.
    // The order matters, since later checks depend on the rows that earlier steps left in the
    // lists.
    SeedDevice(0x510, MODEL_RUNDO, "Dock", 0, false, "RND-TC");
    OpenDeviceMode();
    // Written before the page is opened, so that the load finds values that differ from the
    // defaults: 7 seconds for the scan where the default is 10, and 0 for matching where it is 4
    // seconds.
    Write(0x510, {DEVINFO_OPMODE, DEVINFO_FINGERPRINT}, [](DeviceInfo& record) {
        record.opMode[0] = 0x21; // a schedule of the operation-mode page
        PutInt(record.opMode, kBlockSecurityLevel, 1);
        PutInt(record.opMode, kBlockFastMode, 3);
        PutInt(record.opMode, kBlockScanTimeout, 7);
        PutInt(record.opMode, kBlockMatchingTimeout, 0);
        PutInt(record.opMode, kBlockTemplateType, 3);
        record.opMode[kBlockServerMatching] = 5; // any non-zero byte is "Enable"
    });
    TheApp().m_nTemplateFormat = 3; // the console's setting: no question at load

    auto* page = ShowFingerprintTab<CRNDReaderInfoFP>(0x510);
    ASSERT_NE(page, nullptr);
    const FingerprintControls& c = page->m_controls;
    EXPECT_EQ(page->m_nDeviceID, 0x510);
    EXPECT_EQ(Shown(c, "Security Level"), "Secure");
    EXPECT_EQ(Shown(c, "1:N Fast Mode"), "Faster");
    EXPECT_EQ(Shown(c, "Scan Timeout"), "7 sec");
    EXPECT_EQ(Shown(c, "Matching Timeout"), "0(Infinite)");
    EXPECT_EQ(Shown(c, "Server Matching"), "Enable");
    EXPECT_EQ(c.m_editTemplateType->GetValue(), "VARNEK_vql Template");
    EXPECT_TRUE(c.ListOf("Security Level")->IsEnabled());

    // Each choice lands in the container's record before any Apply.
    uint8_t* block = page->GetContainer().GetDeviceInfo()->opMode;
    Choose(c.ListOf("Check Fake Finger"), "Enable");
    EXPECT_EQ(block[kBlockCheckFakeFinger], 1);
    Choose(c.ListOf("Security Level"), "More Secure");
    EXPECT_EQ(IntAt(block, kBlockSecurityLevel), 2);
    Choose(c.ListOf("Server Matching"), "Disable");
    // The 5 that was loaded becomes a plain 0. The list stores its row's value, not a change to
    // the byte that was there.
    EXPECT_EQ(block[kBlockServerMatching], 0);
    EXPECT_EQ(Held(0x510)->opMode[kBlockCheckFakeFinger], 0) << "nothing reaches the reader before Apply";

    // A value without a row leaves the list where it was; a choice then stores its row.
    PutInt(block, kBlockSecurityLevel, 5);
    // Redraws from the container's record, where the level is now 5. That has no row, so the list
    // still shows "More Secure" from the choice above although the record says otherwise. The
    // return value is 1 for a known device and 0 for an unknown one.
    ASSERT_EQ(page->ShowDevice(0x510), 1);
    EXPECT_EQ(Shown(c, "Security Level"), "More Secure");
    Choose(c.ListOf("Security Level"), "Normal");
    EXPECT_EQ(IntAt(block, kBlockSecurityLevel), 0);

    // Apply sends the fingerprint part with the rest of the record.
    page->GetContainer().OnApply();
    // The mark 0x21 lies outside the fingerprint part. It must survive because Apply sends the
    // record as it was loaded, with only the chosen values changed.
    const auto held = Held(0x510);
    EXPECT_EQ(held->opMode[kBlockCheckFakeFinger], 1);
    EXPECT_EQ(held->opMode[0], 0x21);

    // No such device: nothing enabled, the defaults, "Disable".
    EXPECT_EQ(page->ShowDevice(0x5FF), 0);
    // The ID -1 marks a page that shows no device. The two timeouts fall back to their defaults,
    // 10 and 4 seconds, while "Check Fake Finger" has no default and keeps the row chosen earlier.
    EXPECT_EQ(page->m_nDeviceID, -1);
    EXPECT_FALSE(c.ListOf("Security Level")->IsEnabled());
    EXPECT_EQ(Shown(c, "Scan Timeout"), "10 sec");
    EXPECT_EQ(Shown(c, "Matching Timeout"), "4 sec");
    EXPECT_EQ(Shown(c, "Check Fake Finger"), "Enable") << "keeps its row";
    EXPECT_EQ(c.m_editTemplateType->GetValue(), "Disable");
}

// Crosses six readers with two administrator levels. Server matching depends on the connection
// alone, so the expectation is the same for both levels. Calibration needs the right model text
// and the Administrator's right as well. The Selka's text ends in "TC" too, but its page has no
// button, so that reader is checked for a null pointer.
TEST_F(FingerprintPages, ServerMatchingAndCalibrationAreOfferedByTheReaderAndTheRight)
{
    struct Case {
        uint32_t id;
        uint32_t model;
        const char* modelText;
        uint32_t conn;
        bool direct;
        bool serverMatching;
        bool calibration; // -: the model has no button
    };
    const Case cases[] = {
        {0x611, MODEL_ORVEX, "ORVX-M", CONN_ETHERNET, false, true, false},
        {0x612, MODEL_ORVEX, "ORVX-tc", CONN_RS485, false, false, true},
        {0x613, MODEL_RUNDO, "RND-TC", CONN_VIRTUAL_USB, false, false, true},
        {0x614, MODEL_SELKA, "SLK-TC", CONN_ETHERNET, false, true, false},
        {0x615, MODEL_KAVIO, "KVO-TC", CONN_ETHERNET, false, true, true},
        {0x616, MODEL_KAVIO, "KVO-M", CONN_WLAN, false, false, false},
    };
    for (const Case& c : cases) {
        SeedDevice(c.id, c.model, std::to_string(c.id), 0, c.direct, c.modelText);
        // Done before the frame is opened, so that the device list the pages consult already
        // carries the connection type.
        ASSERT_EQ(sim::SetReaderConnType(c.id, c.conn), 0);
    }
    OpenDeviceMode();

    // The two page classes share no member for their controls, so the class has to be found out
    // first. The reference points into the page and is good only while that page exists.
    auto controlsOf = [](CReaderPage* page) -> FingerprintControls& {
        if (auto* first = dynamic_cast<CFirstGenFingerprintPage*>(page))
            return first->m_controls;
        return dynamic_cast<CMatchingOptionPage*>(page)->m_controls;
    };
    for (int level : {ADMIN_LEVEL_ADMINISTRATOR, ADMIN_LEVEL_MANAGER}) {
        LogInAs(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.id) + " level " + std::to_string(level));
            // Every reader is selected again after each login, so the page works out its enabled
            // controls under the new level.
            CReaderInfoBasic* container = SelectReader(c.id);
            ASSERT_NE(container, nullptr);
            container->SelectTab(kFingerprintTab);
            CReaderPage* page = container->PageOfKind(kKindFP);
            ASSERT_NE(page, nullptr);
            // Without a good read every list would be disabled, and the cases that expect "not
            // offered" would pass for the wrong reason. The scan timeout check below guards
            // against the same mistake.
            ASSERT_EQ(page->m_nDeviceID, c.id);
            FingerprintControls& controls = controlsOf(page);
            EXPECT_TRUE(controls.ListOf("Scan Timeout")->IsEnabled());
            EXPECT_EQ(controls.ListOf("Server Matching")->IsEnabled(), c.serverMatching);
            if (c.model == MODEL_SELKA) {
                EXPECT_EQ(controls.m_btnCalibration, nullptr);
                continue;
            }
            ASSERT_NE(controls.m_btnCalibration, nullptr);
            // A Manager may not send the reader a command.
            EXPECT_EQ(controls.m_btnCalibration->IsEnabled(), c.calibration && level == ADMIN_LEVEL_ADMINISTRATOR);
        }
    }
}

// Runs the same three steps on a Rundo and a Kavio, whose pages are different classes, which is
// why the button is fetched in two branches. Calibration goes to the reader on the click itself
// and does not wait for Apply.
TEST_F(FingerprintPages, CalibrationIsACommandToTheReaderThatSaysWhenItFails)
{
    SeedDevice(0x621, MODEL_RUNDO, "Dock", 0, false, "RND-TC");
    SeedDevice(0x622, MODEL_KAVIO, "Lobby", 0, false, "KVO-TC");
    OpenDeviceMode();
    for (uint32_t id : {0x621u, 0x622u}) {
        SCOPED_TRACE(id);
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        wxButton* button = nullptr;
        if (id == 0x621) {
            auto* page = ShowFingerprintTab<CRNDReaderInfoFP>(id);
            ASSERT_NE(page, nullptr);
            button = page->m_controls.m_btnCalibration;
        } else {
            auto* page = ShowFingerprintTab<CKVOReaderInfoFP>(id);
            ASSERT_NE(page, nullptr);
            button = page->m_controls.m_btnCalibration;
        }
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsEnabled());
        // Clears the counts, so that the 1 expected below comes from this click alone.
        sim::Reset();
        Click(button, wxEVT_BUTTON);
        EXPECT_EQ(sim::SensorCalibrations(id), 1);
        // Has to be checked before the failure is provoked, because the failed call below puts a
        // message up.
        EXPECT_FALSE((*frame)->m_bMessageShown) << "no word after a success";

        sim::FailNext("ExecuteInitSensorToDevice", -201);
        Click(button, wxEVT_BUTTON);
        // Still 1 after two clicks: the refused call reached the operation but calibrated nothing.
        EXPECT_EQ(sim::SensorCalibrations(id), 1);
        EXPECT_EQ(StatusText(), WriteFailure(id));

        // A Manager's click sends nothing.
        LogInAs(ADMIN_LEVEL_MANAGER);
        // The reader is not selected again after this login and Click ignores whether the button
        // is enabled, so it is the handling of the click that has to refuse.
        sim::Reset();
        Click(button, wxEVT_BUTTON);
        EXPECT_EQ(sim::CallCount("ExecuteInitSensorToDevice"), 0);
    }
}

// Copies one page from a source reader to another and checks both what arrives and what must not.
// The Orvex target shows the limits of the part sent, and the Selka pair shows the same copy with
// control calls around the write.
TEST_F(FingerprintPages, ApplyCurruntPageSendsTheFingerprintPartAloneToEachTarget)
{
    SeedDevice(0x631, MODEL_ORVEX, "Source", 0, false, "ORVX-M");
    SeedDevice(0x632, MODEL_ORVEX, "Target", 0, false, "ORVX-M");
    SeedDevice(0x633, MODEL_SELKA, "Hall", 0, false, "SLK-R");
    SeedDevice(0x634, MODEL_SELKA, "Annex", 0, false, "SLK-R");
    OpenDeviceMode();
    // Gives the target a recognisable value in each neighbouring part. Byte 62 is the first one
    // after the fingerprint part, which covers bytes 40 to 61, so a copy that ran one byte too far
    // would show there. The timeout of 15 is the value that must be replaced, by 3.
    Write(0x632, {DEVINFO_OPMODE, DEVINFO_FINGERPRINT, DEVINFO_NETWORK}, [](DeviceInfo& record) {
        record.opMode[0] = 0x33;
        record.opMode[62] = 1; // private authentication: the operation-mode part
        PutInt(record.opMode, kBlockScanTimeout, 15);
        record.network[20] = 192;
    });

    auto* orvex = ShowFingerprintTab<CORXReaderInfoFP>(0x631);
    ASSERT_NE(orvex, nullptr);
    Choose(orvex->m_controls.ListOf("Scan Timeout"), "3 sec");
    Choose(orvex->m_controls.ListOf("Check Fake Finger"), "Enable");
    // Placed after the source page has been loaded and edited, so the counts below cover the
    // copying only. One write and no read mean that the reader itself keeps the parts that were
    // not flagged.
    sim::Reset();
    ApplyToOthers(&orvex->GetContainer(), {"Target"}, CApplytoOthersTreeDlg::SCOPE_CURRENT_PAGE);
    EXPECT_EQ(sim::CallCount("SetDeviceInfoToORVX"), 1);
    EXPECT_EQ(sim::CallCount("GetDeviceInfoFromORVX"), 0) << "the target is not read first";
    const auto target = Held(0x632);
    EXPECT_EQ(IntAt(target->opMode, kBlockScanTimeout), 3);
    EXPECT_EQ(target->opMode[kBlockCheckFakeFinger], 1);
    EXPECT_EQ(target->opMode[0], 0x33) << "the operation-mode part is the target's";
    EXPECT_EQ(target->opMode[62], 1);
    EXPECT_EQ(target->network[20], 192) << "the network is the target's";
    EXPECT_EQ(IntAt(Held(0x631)->opMode, kBlockScanTimeout), 0) << "the shown reader gets nothing before Apply";

    // A refused write says so and waits.
    sim::FailNext("SetDeviceInfoToORVX", -201);
    // FailNext affects one call only. The 0 from the call after the message check therefore does
    // not come from a refusal: mode 2 makes no write at all.
    EXPECT_EQ(orvex->WriteToDevice(0x632, 1), 0);
    EXPECT_EQ(StatusText(), WriteFailure(0x632));
    EXPECT_EQ(orvex->WriteToDevice(0x632, 2), 0) << "another mode writes nothing";

    // The Selka writes inside the control gate.
    auto* selka = ShowFingerprintTab<CSLKReaderInfoFP>(0x633);
    ASSERT_NE(selka, nullptr);
    Choose(selka->m_controls.ListOf("Security Level"), "Secure");
    sim::Reset();
    ApplyToOthers(&selka->GetContainer(), {"Annex"}, CApplytoOthersTreeDlg::SCOPE_CURRENT_PAGE);
    EXPECT_EQ(sim::CallCount("SetDeviceInfoToSLK"), 1);
    // Two control calls go with a single write, and the reader ends with control at 1. A write
    // that left the reader switched off would fail the check that follows.
    EXPECT_EQ(sim::CallCount("ExecuteEnableControlToDevice"), 2);
    EXPECT_EQ(sim::GetControl(0x634), 1);
    auto annex = std::make_unique<DeviceInfoSLK>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, TheApp().FindDevice(0x634), annex.get()), 0);
    EXPECT_EQ(IntAt(annex->opMode, kBlockSecurityLevel), 1);
}

// ---- The readers configured one page at a time ----

TEST_F(FingerprintPages, TheKavioPageShowsItsCodesStoresEveryChoiceAndSendsTheRestAsRead)
{
    SeedDevice(0x641, MODEL_KAVIO, "Lobby", 0, false, "KVO-M");
    OpenDeviceMode();
    // Starts from zeros, so whatever is not set below has a known value: the duplicate check is
    // off and "Check Fake Finger" shows "Disable".
    MatchingOptionInfo reported{};
    reported.nSecurityLevel = 1681;
    reported.nFastMode = 1721;
    reported.nImageQuality = 322;
    reported.bViewImage = 1;
    reported.nSensitivity = 3;
    reported.nScanTimeout = 12;
    // 1910 plus 5, which the list must show as "5 sec".
    reported.nOneToNDelay = 1915;
    reported.nMatchingTimeout = 6;
    reported.nTemplateFormat = 2;
    reported.bServerMatching = 1;
    reported.bSingleTemplate = 1;
    // Offsets for which the page has no control. Each gets a value made from its own position,
    // 0xA4 for byte 4 and 0xCF for byte 47, so the final loop notices a byte that was moved as
    // well as one that was cleared.
    const uint8_t untouched[] = {4, 5, 6, 7, 38, 39, 47};
    auto* bytes = reinterpret_cast<uint8_t*>(&reported);
    for (uint8_t at : untouched)
        bytes[at] = static_cast<uint8_t>(0xA0 + at);
    reported.bTemplateEncryption = 3; // any non-zero byte is "Enable"
    Keep(0x641, reported);
    TheApp().m_nTemplateFormat = 2;

    auto* page = ShowFingerprintTab<CKVOReaderInfoFP>(0x641);
    ASSERT_NE(page, nullptr);
    const FingerprintControls& c = page->m_controls;
    const std::pair<const char*, const char*> shown[] = {
        {"Security Level", "Secure"}, {"1:N Fast Mode", "Fast"},  {"Image Quality", "Strict"},
        {"Sensitivity", "3"},         {"1:N Delay", "5 sec"},     {"Scan Timeout", "12 sec"},
        {"Matching Timeout", "6 sec"}, {"View Image", "Yes"},     {"Server Matching", "Enable"},
        {"Check Fake Finger", "Disable"},
    };
    for (const auto& [label, text] : shown)
        EXPECT_EQ(Shown(c, label), text) << label;
    EXPECT_EQ(c.m_editTemplateType->GetValue(), "ANSI378 Template");
    EXPECT_EQ(c.m_editEncryption->GetValue(), "Enable");
    EXPECT_TRUE(c.m_radioOneTemplate->GetValue());
    EXPECT_TRUE(c.m_radioTwoTemplates->IsEnabled());
    EXPECT_FALSE(c.m_checkDuplicate->GetValue());

    // A level the list has no row for leaves it where it was.
    reported.nSecurityLevel = 1;
    Keep(0x641, reported);
    page->m_nDeviceID = -1; // as a reload does
    // The ID was set to -1 first because a page that already shows this reader would otherwise
    // display the record it holds. The fresh read brings the level 1 into the record while the
    // list stays at "Secure", which stands for 1681.
    ASSERT_EQ(page->ReadFromDevice(0x641), 1);
    EXPECT_EQ(Shown(c, "Security Level"), "Secure");
    EXPECT_EQ(page->m_record.nSecurityLevel, 1);

    Click(c.m_radioTwoTemplates, wxEVT_RADIOBUTTON);
    EXPECT_EQ(page->m_record.bSingleTemplate, 0);
    Click(c.m_checkDuplicate, wxEVT_CHECKBOX);
    EXPECT_EQ(page->m_record.bCheckDuplicate, 1);
    // The page's record takes the code and not the seconds, so "0 sec" becomes 1910.
    Choose(c.ListOf("1:N Delay"), "0 sec");
    EXPECT_EQ(page->m_record.nOneToNDelay, 1910);
    Choose(c.ListOf("1:N Fast Mode"), "Auto");
    EXPECT_EQ(page->m_record.nFastMode, 1723);
    EXPECT_EQ(Matching(0x641).nFastMode, 1721) << "nothing reaches the reader before Apply";

    page->GetContainer().OnApply();
    const MatchingOptionInfo held = Matching(0x641);
    EXPECT_EQ(held.bSingleTemplate, 0);
    EXPECT_EQ(held.bCheckDuplicate, 1);
    EXPECT_EQ(held.nOneToNDelay, 1910);
    EXPECT_EQ(held.nFastMode, 1723);
    // The list showed "Secure" all along. Had Apply collected the values from the controls it
    // would have sent 1681; it sends the record, in which the 1 was never replaced.
    EXPECT_EQ(held.nSecurityLevel, 1) << "a value the page shows no row for goes back as read";
    EXPECT_EQ(held.bTemplateEncryption, 3) << "the page never changes it";
    const auto* heldBytes = reinterpret_cast<const uint8_t*>(&held);
    for (uint8_t at : untouched)
        EXPECT_EQ(heldBytes[at], 0xA0 + at) << "byte " << int(at);
}

// Checks the controls that the Lunet has, those it lacks and those it only shows. The same Fleet
// operations carry the operation-mode record and the matching options, so the test also makes sure
// that applying this page leaves the first one alone.
TEST_F(FingerprintPages, TheLunetPageStoresOrdinalsShowsItsTemplateModeAndLeavesTheOperationModeAlone)
{
    SeedDevice(0x651, MODEL_LUNET, "Gate", 0, false, "LNT-M");
    OpenDeviceMode();
    // Starts from the reader's own report and changes a few fields, so the others keep what a
    // fresh Lunet holds.
    MatchingOptionInfo reported = Matching(0x651);
    reported.nFastMode = 3;
    reported.bSingleTemplate = 1;
    reported.bTemplateEncryption = 7;
    reported.nTemplateFormat = 1;
    reported.bViewImage = 1;
    Keep(0x651, reported);
    DeviceListItem* device = TheApp().FindDevice(0x651);
    // The length of the operation-mode record depends on the model, so the buffer is sized by
    // asking for it. Byte 0 is then marked with 0x44 and written back, which makes any later
    // overwriting visible.
    std::vector<uint8_t> opMode(OPModeInfoSize(MODEL_LUNET));
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, device, opMode.data(), nullptr), 0);
    opMode[0] = 0x44;
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateOPModeInfoToLNT, device, opMode.data(), nullptr), 0);
    TheApp().m_bTemplateEncryption = 1;
    TheApp().m_nTemplateFormat = 1;
    if (!ScreenshotFolder().empty()) {
        (*frame)->SetSize(1100, 720);
        (*frame)->Show();
    }

    auto* page = ShowFingerprintTab<CLNTReaderInfoFP>(0x651);
    ASSERT_NE(page, nullptr);
    const FingerprintControls& c = page->m_controls;
    EXPECT_EQ(Shown(c, "1:N Fast Mode"), "Auto");
    EXPECT_EQ(Shown(c, "View Image"), "Yes") << "shown as the reader reported it";
    EXPECT_EQ(c.m_editEncryption->GetValue(), "Enable");
    EXPECT_EQ(c.m_editTemplateType->GetValue(), "ISO Template");
    EXPECT_EQ(c.ListOf("Image Quality"), nullptr);
    EXPECT_EQ(c.m_checkDuplicate, nullptr);
    EXPECT_EQ(c.m_btnCalibration, nullptr);
    EXPECT_TRUE(c.m_radioOneTemplate->GetValue());
    EXPECT_FALSE(c.m_radioTwoTemplates->IsEnabled()) << "the Lunet's mode is only shown";
    SaveScreenshot(frame->frame.get(), "fingerprint-lunet.png");

    Choose(c.ListOf("1:N Fast Mode"), "Normal");
    EXPECT_EQ(page->m_record.nFastMode, 0);
    // The radio is disabled, but Click delivers the event all the same. The check for
    // bSingleTemplate after Apply then shows that the click did not reach the record.
    Click(c.m_radioTwoTemplates, wxEVT_RADIOBUTTON);
    Choose(c.ListOf("View Image"), "Yes");
    page->GetContainer().OnApply();

    const MatchingOptionInfo held = Matching(0x651);
    EXPECT_EQ(held.nFastMode, 0);
    EXPECT_EQ(held.bSingleTemplate, 1) << "the radios change nothing";
    // The operator chose "Yes", yet 0 is sent while the console's template encryption is on. This
    // differs from the Tarvo, where a "Yes" chosen by hand is written as 1 even then.
    EXPECT_EQ(held.bViewImage, 0) << "with template encryption on";
    EXPECT_EQ(held.bTemplateEncryption, 7);
    std::vector<uint8_t> after(opMode.size());
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, device, after.data(), nullptr), 0);
    EXPECT_EQ(after, opMode);

    // Without encryption the choice goes as shown.
    TheApp().m_bTemplateEncryption = 0;
    // No new choice is made before this second Apply. The 1 that now arrives is the earlier "Yes",
    // so the first Apply sent a 0 without losing the operator's choice.
    page->GetContainer().OnApply();
    EXPECT_EQ(Matching(0x651).bViewImage, 1);
}

// First makes the page's read fail, then copies all pages from the same reader. The values 18 and
// 1682 can reach the target only if the page reads the source anew, because after the failure it
// shows defaults.
TEST_F(FingerprintPages, AKavioThatCannotBeReadShowsTheDefaultsAndApplyAllPageReadsTheSourceFirst)
{
    SeedDevice(0x661, MODEL_KAVIO, "Source", 0, false, "KVO-M");
    SeedDevice(0x662, MODEL_KAVIO, "Target", 0, false, "KVO-M");
    SeedServerCopy(0x662, "10.0.6.98"); // the Network page brings it in line after the write
    OpenDeviceMode();
    MatchingOptionInfo source = Matching(0x661);
    source.nScanTimeout = 18;
    source.nSecurityLevel = 1682;
    Keep(0x661, source);

    (*frame)->m_nTabIndex = 0;
    CReaderInfoBasic* container = SelectReader(0x661);
    ASSERT_NE(container, nullptr);
    // The reader was selected on tab 0, so its matching options have not been read yet. The
    // failure is set only now, so that it is used up by the read that opening the fingerprint tab
    // causes.
    sim::FailNext("SelectOPModeInfoFromKVO", -201);
    container->SelectTab(kFingerprintTab);
    auto* page = dynamic_cast<CKVOReaderInfoFP*>(container->PageOfKind(kKindFP));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nDeviceID, -1);
    // Keeps the negative result of the operation, so a failed read can be told from a page that
    // has not been used.
    EXPECT_LT(page->m_nLastRead, 0);
    EXPECT_FALSE(page->m_controls.ListOf("Scan Timeout")->IsEnabled());
    EXPECT_EQ(Shown(page->m_controls, "Scan Timeout"), "10 sec");
    EXPECT_EQ(Shown(page->m_controls, "1:N Delay"), "2 sec");
    EXPECT_EQ(page->m_controls.m_editEncryption->GetValue(), "Disable");
    // The message carries the ID in decimal: 0x661 is shown as 1633.
    EXPECT_EQ(StatusText(), "Fail to read parameters from Device[ID:" + std::to_string(0x661) + "]");

    // From the first tab: the fingerprint page reads the source, then writes
    // the target (the operation-mode page reads its own part of the source
    // through the same operation: once each).
    container->SelectTab(0);
    sim::Reset();
    ApplyToOthers(container, {"Target"}, CApplytoOthersTreeDlg::SCOPE_ALL_PAGES);
    EXPECT_EQ(sim::CallCount("SelectOPModeInfoFromKVO"), 2);
    const MatchingOptionInfo target = Matching(0x662);
    // 18 where the failed page showed "10 sec", which proves that the values come from the source
    // reader and not from the lists.
    EXPECT_EQ(target.nScanTimeout, 18);
    EXPECT_EQ(target.nSecurityLevel, 1682);
}

// Covers the Tarvo in one long run: load, Apply without a change, edit every kind of control, the
// template texts and finally a failed read. What the record holds and what the lists show differ
// on purpose in two places, the sensitivity of 9 and the image view under encryption.
TEST_F(FingerprintPages, TheTarvoPageKeepsWhatHasNoRowWritesTheViewImageChosenAndOnlyShowsItsTemplates)
{
    SeedDevice(0x691, MODEL_TARVO, "Turnstile", 0, false, "TRV-M");
    OpenDeviceMode();
    MatchingOptionInfo reported{};
    reported.nSecurityLevel = 2;
    reported.nImageQuality = 0;
    reported.nFastMode = 1;
    reported.bViewImage = 1;
    // The lists end at 7, so nothing is selected for this value and the page goes on showing
    // "7(Max)". The record keeps the 9, which is what Apply must send back.
    reported.nSensitivity = 9; // no row
    reported.nScanTimeout = 14;
    reported.nOneToNDelay = 6;
    reported.nMatchingTimeout = 0;
    reported.bCheckDuplicate = 1;
    reported.bTemplateEncryption = 2;
    reported.nTemplateFormat = 0;
    reported.bServerMatching = 4; // any non-zero byte is "Enable"
    reported.bSingleTemplate = 1;
    reported.bCheckFakeFinger = 1;
    // Position marks as in the Kavio test but based on 0xB0, so byte 4 holds 0xB4. The Tarvo's
    // list adds bytes 17 to 19.
    const uint8_t untouched[] = {4, 5, 6, 7, 17, 18, 19, 38, 39, 47};
    auto* bytes = reinterpret_cast<uint8_t*>(&reported);
    for (uint8_t at : untouched)
        bytes[at] = static_cast<uint8_t>(0xB0 + at);
    Keep(0x691, reported);
    TheApp().m_bTemplateEncryption = 1;

    auto* page = ShowFingerprintTab<CTRVReaderInfoFP>(0x691);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetName(), "CTRVReaderInfoFP");
    const FingerprintControls& c = page->m_controls;
    const std::pair<const char*, const char*> shown[] = {
        {"Security Level", "Most Secure"}, {"Image Quality", "Weak"},     {"Sensitivity", "7(Max)"},
        {"1:N Delay", "6 sec"},            {"1:N Fast Mode", "Fast"},     {"Scan Timeout", "14 sec"},
        {"View Image", "Yes"},             {"Matching Timeout", "0(Infinite)"},
        {"Server Matching", "Enable"},     {"Check Fake Finger", "Enable"},
    };
    for (const auto& [label, text] : shown)
        EXPECT_EQ(Shown(c, label), text) << label;
    // The list shows the "Yes" that the reader reported, but the record was set to 0 on reading.
    // An Apply without a new choice therefore switches the image view off on the reader.
    EXPECT_EQ(page->m_record.bViewImage, 0) << "template encryption: the record holds no image view";
    EXPECT_TRUE(c.m_checkDuplicate->GetValue());
    EXPECT_EQ(c.m_editEncryption->GetValue(), "Enable");
    EXPECT_EQ(c.m_editTemplateType->GetValue(), "VARNEK_vql Template");
    EXPECT_TRUE(c.m_radioOneTemplate->GetValue());
    EXPECT_EQ(c.m_btnCalibration, nullptr);

    // Apply untouched: the sensitivity without a row goes back as read, the image view as 0.
    page->GetContainer().OnApply();
    MatchingOptionInfo held = Matching(0x691);
    EXPECT_EQ(held.nSensitivity, 9);
    EXPECT_EQ(held.bViewImage, 0);
    // The 4 shows as "Enable" but is not normalised to 1. Only a choice in the list replaces the
    // byte.
    EXPECT_EQ(held.bServerMatching, 4) << "as read until a row is chosen";

    // Each list stores at once; No then Yes writes the 1 chosen; the radio and
    // the texts are never written; the check box stores its state.
    Choose(c.ListOf("View Image"), "No");
    Choose(c.ListOf("View Image"), "Yes");
    // A choice made after the load overrides the 0 that encryption put there, and nothing resets
    // it when writing. The Lunet settles this at Apply instead, so the two rules must not be
    // merged.
    EXPECT_EQ(page->m_record.bViewImage, 1);
    Choose(c.ListOf("1:N Delay"), "0 sec");
    Choose(c.ListOf("Image Quality"), "Strict");
    Choose(c.ListOf("Matching Timeout"), "9 sec");
    Choose(c.ListOf("Check Fake Finger"), "Disable");
    // Moves the mark on the screen only. The page stores nothing for it, so the reader must still
    // hold 1 after Apply.
    Click(c.m_radioTwoTemplates, wxEVT_RADIOBUTTON);
    Click(c.m_checkDuplicate, wxEVT_CHECKBOX);
    EXPECT_EQ(Matching(0x691).nOneToNDelay, 6) << "nothing reaches the reader before Apply";
    page->GetContainer().OnApply();
    held = Matching(0x691);
    EXPECT_EQ(held.bViewImage, 1);
    EXPECT_EQ(held.nOneToNDelay, 0);
    EXPECT_EQ(held.nImageQuality, 2);
    EXPECT_EQ(held.nMatchingTimeout, 9);
    EXPECT_EQ(held.bCheckFakeFinger, 0);
    EXPECT_EQ(held.bCheckDuplicate, 0);
    EXPECT_EQ(held.bSingleTemplate, 1) << "byte 45 as read; the radio writes nothing";
    EXPECT_EQ(held.bTemplateEncryption, 2);
    EXPECT_EQ(held.nTemplateFormat, 0);
    const auto* heldBytes = reinterpret_cast<const uint8_t*>(&held);
    for (uint8_t at : untouched)
        EXPECT_EQ(heldBytes[at], 0xB0 + at) << "byte " << int(at);

    // Template formats: the system's own for anything but ISO and ANSI.
    for (const auto& [format, text] : std::initializer_list<std::pair<int32_t, const char*>>{
             {3, "VARNEK_vql Template"}, {1, "ISO Template"}, {2, "ANSI378 Template"}}) {
        // Works on the record as first reported and not on the edited one, so each pass also
        // brings back the original values, such as "Enable" for the fake finger check. The loading
        // flag is set before every read, because otherwise the page would show the record it
        // already holds.
        reported.nTemplateFormat = format;
        Keep(0x691, reported);
        TheApp().m_bSelectionLoading = 1; // a reload
        ASSERT_EQ(page->ReadFromDevice(0x691), 1);
        EXPECT_EQ(c.m_editTemplateType->GetValue(), text) << format;
    }
    EXPECT_EQ(Shown(c, "Sensitivity"), "7(Max)") << "still the row shown before";

    // A failed read: disabled, the defaults, "Disable" in both texts.
    sim::FailNext("SelectOPModeInfoFromTRV", -201);
    // Without the flag the page would answer from its own record, return 1 and leave the prepared
    // failure for a later call.
    TheApp().m_bSelectionLoading = 1;
    EXPECT_EQ(page->ReadFromDevice(0x691), 0);
    EXPECT_EQ(page->m_nDeviceID, -1);
    EXPECT_FALSE(c.ListOf("Security Level")->IsEnabled());
    EXPECT_FALSE(c.m_checkDuplicate->IsEnabled());
    // Most rows move back to a fixed default, such as "Most Secure" to "Normal" and "14 sec" to
    // "10 sec". "Check Fake Finger" has none: it shows "Enable" because the reloads above brought
    // back the reported 1 after the operator had chosen "Disable".
    const std::pair<const char*, const char*> defaults[] = {
        {"Security Level", "Normal"}, {"Image Quality", "Normal"},  {"Sensitivity", "7(Max)"},
        {"1:N Delay", "2 sec"},       {"1:N Fast Mode", "Auto"},    {"Scan Timeout", "10 sec"},
        {"View Image", "Yes"},        {"Matching Timeout", "4 sec"}, {"Server Matching", "Disable"},
        {"Check Fake Finger", "Enable"}, // keeps its row
    };
    for (const auto& [label, text] : defaults)
        EXPECT_EQ(Shown(c, label), text) << label;
    EXPECT_EQ(c.m_editEncryption->GetValue(), "Disable");
    EXPECT_EQ(c.m_editTemplateType->GetValue(), "Disable");
    EXPECT_TRUE(c.m_radioOneTemplate->GetValue());
}

// Runs the rule of OffersServerMatching through the page itself, once after a read and once when
// the same reader is shown again, since both paths set the enabled state.
TEST_F(FingerprintPages, TheTarvosServerMatchingNeedsANetworkReaderNotAttachedToAConsole)
{
    struct Case {
        uint32_t id;
        uint32_t conn; // the device-list value at 72
        bool direct;   // the byte at 148
        bool offered;
    };
    const Case cases[] = {
        {0x6A1, CONN_ETHERNET, false, true},
        {0x6A2, CONN_ETHERNET, true, false}, // attached to a console PC
        {0x6A3, CONN_VIRTUAL_USB, false, false},
        {0x6A4, CONN_WLAN, false, false},
    };
    for (const Case& c : cases) {
        SeedDevice(c.id, MODEL_TARVO, std::to_string(c.id), 0, false, "TRV-M");
        ASSERT_EQ(sim::SetReaderConnType(c.id, c.conn), 0);
    }
    OpenDeviceMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The device list's byte, as the page reads it (the tree files such a reader elsewhere).
        TheApp().FindDevice(c.id)->bDirect = c.direct ? 1 : 0;
        auto* page = ShowFingerprintTab<CTRVReaderInfoFP>(c.id);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->m_nDeviceID, c.id) << "a good read";
        EXPECT_TRUE(page->m_controls.ListOf("Scan Timeout")->IsEnabled());
        EXPECT_EQ(page->m_controls.ListOf("Server Matching")->IsEnabled(), c.offered);
        // Shown again without a read: the same rule.
        ASSERT_EQ(page->ReadFromDevice(c.id), 1);
        EXPECT_EQ(page->m_controls.ListOf("Server Matching")->IsEnabled(), c.offered);
    }
}

// ---- The Vimra's face matching ----

TEST_F(FingerprintPages, TheVimraFacePageEditsThreeValuesAndSendsTheSixTuningValuesAsRead)
{
    // The face page works like the fingerprint pages but keeps its values in a record of nine
    // fields, three of which can be edited. The second reader is the target for the copy.
    SeedDevice(0x6B1, MODEL_VIMRA, "Lobby face", 0, false, "VMR-F");
    SeedDevice(0x6B2, MODEL_VIMRA, "Annex face", 0, false, "VMR-F");
    OpenDeviceMode();
    DeviceListItem* device = TheApp().FindDevice(0x6B1);
    FaceMatchingOption reported{};
    reported.nSecurityLevel = 1;
    reported.nEnrollSensitivity = 6;
    reported.nSensitivity = 1;
    reported.nSearchRange = 0;
    reported.nSizeRange = 2;
    reported.nAuthMode = 1;
    // Outside 0 to 255, so the list stays at "128". It has to travel unchanged through Apply and
    // through the copy to the other reader.
    reported.nBrightThreshold = 300; // no row
    reported.nLpfGain = 77;
    reported.nUseTemplateImage = 1;
    // Null for the first record means that only the face values are written. The operation mode
    // read just below is the reference for showing that the page never alters it.
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateOPModeInfoToVMR, device, nullptr, &reported), 0);
    std::vector<uint8_t> opMode(OPModeInfoSize(MODEL_VIMRA));
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, device, opMode.data(), nullptr), 0);
    // Reads the face values of either reader straight from the simulation. The variable shares its
    // name with the namespace, but a name before :: is looked up among namespaces and types only,
    // so face::FaceLists further down still works.
    auto face = [](uint32_t id) {
        FaceMatchingOption record{};
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, TheApp().FindDevice(id), nullptr, &record), 0);
        return record;
    };
    // Compares the records byte for byte, so a change in any of the nine values is noticed without
    // naming each of them.
    auto same = [](const FaceMatchingOption& a, const FaceMatchingOption& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };

    CReaderInfoBasic* container = SelectReader(0x6B1);
    ASSERT_NE(container, nullptr);
    container->SelectTab(kFingerprintTab);
    auto* page = dynamic_cast<CVMRReaderInfoFace*>(container->PageOfKind(kKindFace));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetName(), "CVMRReaderInfoFace");
    EXPECT_EQ(page->m_nDeviceID, 0x6B1);
    const std::pair<const char*, const char*> shown[] = {
        {"Security Level", "Secure"}, {"Enroll Sensitivity", "6"}, {"Use Template Image", "Yes"},
        {"Size Range", "2"},          {"Sensitivity", "1"},         {"Auth Mode", "Continue"},
        {"Search Range", "0(Min)"},   {"Bright Threshold", "128"},  {"LPF Gain", "77"},
    };
    for (const auto& [label, text] : shown)
        EXPECT_EQ(page->ListOf(label)->GetStringSelection(), text) << label;
    // Collects the enabled lists in the order of FaceLists, so the comparison with the expected
    // names checks the order as well as the set.
    auto enabledLists = [&] {
        std::vector<std::string> enabled;
        for (const face::FaceList& list : face::FaceLists())
            if (page->ListOf(list.list.pszLabel)->IsEnabled())
                enabled.push_back(list.list.pszLabel);
        return enabled;
    };
    const std::vector<std::string> editable = {"Security Level", "Enroll Sensitivity", "Use Template Image"};
    EXPECT_EQ(enabledLists(), editable);

    // Apply untouched sends all nine as read, the threshold without a row included.
    page->GetContainer().OnApply();
    EXPECT_TRUE(same(face(0x6B1), reported));

    Choose(page->ListOf("Security Level"), "More Secure");
    Choose(page->ListOf("Enroll Sensitivity"), "9(Max)");
    Choose(page->ListOf("Use Template Image"), "No");
    EXPECT_TRUE(same(face(0x6B1), reported)) << "nothing reaches the reader before Apply";
    page->GetContainer().OnApply();
    // The record as reported with the three edited values replaced. The six tuning values, 300 and
    // 77 among them, must come back exactly as they were.
    FaceMatchingOption expected = reported;
    expected.nSecurityLevel = 2;
    expected.nEnrollSensitivity = 9;
    expected.nUseTemplateImage = 0;
    EXPECT_TRUE(same(face(0x6B1), expected));
    std::vector<uint8_t> opModeAfter(opMode.size());
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, device, opModeAfter.data(), nullptr), 0);
    EXPECT_EQ(opModeAfter, opMode) << "the first record is the operation-mode page's";

    // Apply Currunt Page copies all nine values to the other reader.
    ApplyToOthers(container, {"Annex face"}, CApplytoOthersTreeDlg::SCOPE_CURRENT_PAGE);
    EXPECT_TRUE(same(face(0x6B2), expected));

    // A failed read: every list off, the defaults shown; a good read again: the three back on.
    sim::FailNext("SelectOPModeInfoFromVMR", -201);
    // Makes the page read again although it already shows this reader, so the prepared failure is
    // met here.
    TheApp().m_bSelectionLoading = 1;
    EXPECT_EQ(page->ReadFromDevice(0x6B1), 0);
    EXPECT_EQ(page->m_nDeviceID, -1);
    EXPECT_TRUE(enabledLists().empty());
    const std::pair<const char*, const char*> defaults[] = {
        {"Security Level", "Normal"}, {"Enroll Sensitivity", "4"}, {"Use Template Image", "No"},
        {"Size Range", "3(Max)"},     {"Sensitivity", "3(Max)"},   {"Auth Mode", "Single"},
        {"Search Range", "2"},        {"Bright Threshold", "128"}, {"LPF Gain", "0(Min)"},
    };
    for (const auto& [label, text] : defaults)
        EXPECT_EQ(page->ListOf(label)->GetStringSelection(), text) << label;
    // After the failure the page belongs to no device, and the lists show defaults nobody chose.
    // Refusing the write keeps those defaults off the reader.
    EXPECT_EQ(page->WriteToDevice(0x6B1, 0), 0) << "nothing is written after a failed read";
    TheApp().m_bSelectionLoading = 1;
    ASSERT_EQ(page->ReadFromDevice(0x6B1), 1);
    EXPECT_EQ(enabledLists(), editable);
}

// ---- What the simulated readers keep ----

TEST_F(FingerprintPages, AReaderKeepsTheFingerprintPartOfTheFirstBlockByItsOwnFlag)
{
    SeedDevice(0x671, MODEL_ORVEX, "Lab", 0, false, "ORVX-M");
    OpenDeviceMode();
    struct Case {
        std::initializer_list<int> flags;
        bool opModePart;
        bool fingerprintPart;
    };
    const Case cases[] = {
        {{DEVINFO_FINGERPRINT}, false, true},
        {{DEVINFO_OPMODE}, true, false},
        {{DEVINFO_OPMODE, DEVINFO_FINGERPRINT}, true, true},
    };
    // Grows by one per pass, so every pass writes a value that differs from what the previous ones
    // left and an unchanged byte can be recognised.
    uint8_t mark = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(mark));
        const auto before = Held(0x671);
        // Fills the whole block each time, so only the flags decide which bytes the reader takes.
        Write(0x671, c.flags, [&](DeviceInfo& record) { std::memset(record.opMode, mark, sizeof record.opMode); });
        const auto after = Held(0x671);
        for (size_t at = 0; at < sizeof after->opMode; ++at) {
            // The fingerprint part is bytes 40 to 61, 22 in all, in the middle of the
            // operation-mode part. After pass one these hold 1 and the rest is as before; pass two
            // sets the rest to 2 and leaves the 1s; pass three sets everything to 3.
            const bool fingerprint = at >= 40 && at < 62;
            const bool written = fingerprint ? c.fingerprintPart : c.opModePart;
            ASSERT_EQ(after->opMode[at], written ? mark : before->opMode[at]) << "byte " << at;
        }
        ++mark;
    }
}

// ---- A newcomer ----
//
// Each reader in a test of its own: a picture is taken once per run (the
// toolkit's screen grab keeps the first it took), so each can be run alone
// with OSTREL_SCREENSHOT_DIR set.

class NewcomerFingerprint : public FingerprintPages {
protected:
    // Two readers; the second is the one visited in between.
    void OpenWith(uint32_t model, const char* modelText, uint32_t other, const char* otherText)
    {
        // The reader under test is always 0x681 and the one visited in between is 0x682. The
        // callers give the second a different model, so returning to the first means changing to
        // another kind of page and back.
        SeedDevice(0x681, model, "1681[192.168.1.181]", 0, false, modelText);
        SeedDevice(0x682, other, "1682[192.168.1.182]", 0, false, otherText);
        OpenDeviceMode();
        (*frame)->SetSize(1100, 720);
        if (!ScreenshotFolder().empty()) {
            (*frame)->Show();
            (*frame)->m_pDeviceTree->ExpandAll();
        }
    }
};

// Change, Apply, visit another reader, come back. On the return the page has to show what was
// stored, and the reader is asked directly as well, so a page that merely remembered its rows
// would not be enough.
TEST_F(NewcomerFingerprint, ChangesTheSecurityAndScanTimeoutOfARundoAndSeesThemAgain)
{
    OpenWith(MODEL_RUNDO, "RND-TC", MODEL_KAVIO, "KVO-M");
    auto* rundo = ShowFingerprintTab<CRNDReaderInfoFP>(0x681);
    ASSERT_NE(rundo, nullptr);
    Choose(rundo->m_controls.ListOf("Security Level"), "More Secure");
    Choose(rundo->m_controls.ListOf("Scan Timeout"), "15 sec");
    rundo->GetContainer().OnApply();

    ASSERT_NE(ShowFingerprintTab<CKVOReaderInfoFP>(0x682), nullptr);
    // The page is fetched anew, since the pointer from the first visit may not be used once
    // another reader has been shown.
    rundo = ShowFingerprintTab<CRNDReaderInfoFP>(0x681);
    ASSERT_NE(rundo, nullptr);
    EXPECT_EQ(Shown(rundo->m_controls, "Security Level"), "More Secure");
    EXPECT_EQ(Shown(rundo->m_controls, "Scan Timeout"), "15 sec");
    EXPECT_EQ(IntAt(Held(0x681)->opMode, kBlockSecurityLevel), 2);
    SaveScreenshot(frame->frame.get(), "fingerprint-rundo.png");
}

TEST_F(NewcomerFingerprint, ChangesTheSecurityAndScanTimeoutOfAKavioAndSeesThemAgain)
{
    OpenWith(MODEL_KAVIO, "KVO-TC", MODEL_RUNDO, "RND-M");
    auto* kavio = ShowFingerprintTab<CKVOReaderInfoFP>(0x681);
    ASSERT_NE(kavio, nullptr);
    Choose(kavio->m_controls.ListOf("Security Level"), "Most Secure");
    Choose(kavio->m_controls.ListOf("Scan Timeout"), "5 sec");
    kavio->GetContainer().OnApply();

    ASSERT_NE(ShowFingerprintTab<CRNDReaderInfoFP>(0x682), nullptr);
    kavio = ShowFingerprintTab<CKVOReaderInfoFP>(0x681);
    ASSERT_NE(kavio, nullptr);
    EXPECT_EQ(Shown(kavio->m_controls, "Security Level"), "Most Secure");
    EXPECT_EQ(Shown(kavio->m_controls, "Scan Timeout"), "5 sec");
    // "Most Secure" is stored as 1682 on the Kavio, where the first generation and the Tarvo use
    // small numbers for their levels.
    EXPECT_EQ(Matching(0x681).nSecurityLevel, 1682);
    SaveScreenshot(frame->frame.get(), "fingerprint-kavio.png");
}

TEST_F(NewcomerFingerprint, ChangesTheSecurityAndScanTimeoutOfATarvoAndSeesThemAgain)
{
    OpenWith(MODEL_TARVO, "TRV-M", MODEL_KAVIO, "KVO-M");
    auto* tarvo = ShowFingerprintTab<CTRVReaderInfoFP>(0x681);
    ASSERT_NE(tarvo, nullptr);
    Choose(tarvo->m_controls.ListOf("Security Level"), "Secure");
    Choose(tarvo->m_controls.ListOf("Scan Timeout"), "8 sec");
    tarvo->GetContainer().OnApply();

    ASSERT_NE(ShowFingerprintTab<CKVOReaderInfoFP>(0x682), nullptr);
    tarvo = ShowFingerprintTab<CTRVReaderInfoFP>(0x681);
    ASSERT_NE(tarvo, nullptr);
    EXPECT_EQ(Shown(tarvo->m_controls, "Security Level"), "Secure");
    EXPECT_EQ(Shown(tarvo->m_controls, "Scan Timeout"), "8 sec");
    // "Secure" is 1 here, while the same text on the Kavio stands for 1681.
    EXPECT_EQ(Matching(0x681).nSecurityLevel, 1);
    EXPECT_EQ(Matching(0x681).nScanTimeout, 8);
    SaveScreenshot(frame->frame.get(), "fingerprint-tarvo.png");
}

TEST_F(NewcomerFingerprint, ChangesTheEnrolmentSensitivityOfAVimraAndSeesItAgain)
{
    OpenWith(MODEL_VIMRA, "VMR-F", MODEL_TARVO, "TRV-M");
    // Does the steps of ShowFingerprintTab by hand, because that helper looks for a page of kind
    // kKindFP and the Vimra's second tab holds one of kind kKindFace.
    CReaderInfoBasic* container = SelectReader(0x681);
    ASSERT_NE(container, nullptr);
    container->SelectTab(kFingerprintTab);
    auto* vimra = dynamic_cast<CVMRReaderInfoFace*>(container->PageOfKind(kKindFace));
    ASSERT_NE(vimra, nullptr);
    Choose(vimra->ListOf("Enroll Sensitivity"), "7");
    container->OnApply();

    ASSERT_NE(ShowFingerprintTab<CTRVReaderInfoFP>(0x682), nullptr);
    container = SelectReader(0x681);
    ASSERT_NE(container, nullptr);
    container->SelectTab(kFingerprintTab);
    vimra = dynamic_cast<CVMRReaderInfoFace*>(container->PageOfKind(kKindFace));
    ASSERT_NE(vimra, nullptr);
    EXPECT_EQ(vimra->ListOf("Enroll Sensitivity")->GetStringSelection(), "7");
    EXPECT_EQ(vimra->ListOf("Bright Threshold")->GetStringSelection(), "128");
    FaceMatchingOption held{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, TheApp().FindDevice(0x681), nullptr, &held), 0);
    EXPECT_EQ(held.nEnrollSensitivity, 7);
    if (!ScreenshotFolder().empty()) {
        frame->frame->WarpPointer(4, 4); // away from the lists, whose tips would cover the picture
        // Lets the pending window events run, so that the pointer's move has taken effect before
        // the picture is taken.
        PumpPending();
    }
    SaveScreenshot(frame->frame.get(), "face-vimra.png");
}

} // namespace
