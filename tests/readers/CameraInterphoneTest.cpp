// The Camera tabs of the Lunet, Tarvo, Vimra and Ulvan and the Interphone
// tabs of the Lunet and Vimra over simulated readers: the
// camera-event table edited by time zone (entries freed and filled in place,
// codes without a name kept until their time zone is replaced), the face
// settings passed back as read, the videophone offered by firmware, the VOIP
// texts cut to their fields and the bytes the page does not edit sent back;
// the Vimra's videophone record with its device password rule.

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/treectrl.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "devices/ApplytoOthersTreeDlg.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "monitoring/MonitoringEventView.h"
#include "platform/ui/IPAddressCtrl.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ReaderPages.h"
#include "readers/pages/camera/CameraEvents.h"
#include "readers/pages/camera/CameraPage.h"
#include "readers/pages/interphone/InterphonePage.h"
#include "readers/pages/interphone/InterphoneRecord.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"

using namespace ostrel::test;
using namespace ostrel::readers;
using namespace ostrel::readers::camera;
using namespace ostrel::readers::interphone;

namespace {

// Drives the reader pages as an operator would and checks the records that reach the simulated
// readers. The first tests edit the camera-event table and the interphone record as plain values,
// with no window. The page tests store record sections on a reader, open the device view, show a
// page, set its controls, apply, and read the sections back to compare them. Answers to dialogs
// are queued before the call that opens them. FamilyPages builds on LunetPages, so the Hall and
// Gate Lunets exist in its tests too.
constexpr uint32_t kHall = 0x902, kGate = 0x903;
// Named device events the picker offers a Lunet, and a code the table lacks.
constexpr uint32_t kNamedA = 23, kNamedB = 40, kNamedC = 47, kNameless = 200;

// One slot of the camera-event table: its index, the event code and the time zone. The tests both
// build tables from these and compare against them. Zone 0 marks a free slot, so an entry with
// zone 0 would never come back from Used.
struct Entry {
    int k;
    uint32_t code, zone;
};

// Starts from a zeroed table, so each slot not listed has zone 0 and counts as free. That lets a
// test leave gaps on purpose, such as slot 3 between used slots 2 and 4.
CameraEventTable TableOf(std::initializer_list<Entry> entries)
{
    CameraEventTable table{};
    for (const Entry& e : entries)
        SetEntry(table, e.k, e.code, e.zone);
    return table;
}

// Walks the slots by index, so the result is in ascending slot order whatever order TableOf was
// given. Expected lists must therefore be written in ascending order too.
std::vector<Entry> Used(const CameraEventTable& table)
{
    std::vector<Entry> used;
    for (int k = 0; k < kCameraEntries; ++k)
        if (EntryZone(table, k) != 0)
            used.push_back({k, EntryCode(table, k), EntryZone(table, k)});
    return used;
}

// Turns entries into text so that a failed comparison shows the tables themselves. Code 40 under
// zone 2 in slot 1 reads "1:40@2 ", with a space after each entry.
std::string Listing(const std::vector<Entry>& entries)
{
    std::string text;
    for (const Entry& e : entries)
        text += std::to_string(e.k) + ":" + std::to_string(e.code) + "@" + std::to_string(e.zone) + " ";
    return text;
}

} // namespace

// ---- The camera-event table ----

TEST(CameraEventTableEdits, ReplaceAndDeleteWorkInPlace)
{
    struct Case {
        const char* what;
        CameraEventTable table;
        uint32_t zone;
        std::vector<int32_t> codes; // replace with these; empty with `remove` set: delete one
        uint32_t remove;
        std::vector<Entry> expected;
    };
    // Slot numbers matter in these cases, not just which pairs survive. In the second case zones 2
    // and 3 hold slots 0, 1, 2 and 4, so the two new codes go to 3 and 5. In the third, zone 1's
    // slot 5 is freed before anything is stored, so the new code lands in slot 1, the lowest free
    // one, and slot 5 ends up free.
    const Case cases[] = {
        {"nothing ticked frees the zone and only it",
         TableOf({{0, kNamedA, 1}, {1, kNamedB, 2}, {2, kNamedC, 1}}), 1, {}, 0, {{1, kNamedB, 2}}},
        {"added codes fill the lowest free entries",
         TableOf({{0, kNamedA, 2}, {1, kNamedB, 2}, {2, kNamedC, 2}, {4, kNamedA, 3}}), 1, {kNamedB, kNamedC}, 0,
         {{0, kNamedA, 2}, {1, kNamedB, 2}, {2, kNamedC, 2}, {3, kNamedB, 1}, {4, kNamedA, 3}, {5, kNamedC, 1}}},
        {"the zone's own entries are reused first",
         TableOf({{5, kNamedA, 1}, {0, kNamedB, 2}}), 1, {kNamedC}, 0, {{0, kNamedB, 2}, {1, kNamedC, 1}}},
        {"the same event under two zones is stored twice",
         TableOf({{0, kNamedA, 2}}), 1, {kNamedA}, 0, {{0, kNamedA, 2}, {1, kNamedA, 1}}},
        {"a code without a name is dropped by a replace of its zone",
         TableOf({{0, kNameless, 1}, {1, kNameless, 2}}), 1, {kNameless, kNamedA}, 0,
         {{0, kNamedA, 1}, {1, kNameless, 2}}},
        {"delete frees the first entry of that zone and code",
         TableOf({{0, kNamedA, 2}, {3, kNamedA, 1}, {7, kNamedA, 1}}), 1, {}, kNamedA,
         {{0, kNamedA, 2}, {7, kNamedA, 1}}},
        {"delete of a code the zone lacks changes nothing",
         TableOf({{0, kNamedA, 2}}), 1, {}, kNamedA, {{0, kNamedA, 2}}},
        {"zone 0 is never edited", TableOf({{0, kNamedA, 2}}), 0, {kNamedB}, 0, {{0, kNamedA, 2}}},
    };
    for (const Case& c : cases) {
        // The edits work in place and the cases are const, so each one runs on its own copy.
        CameraEventTable table = c.table;
        if (c.remove)
            DeleteZoneEvent(table, c.zone, c.remove);
        else
            EXPECT_TRUE(ReplaceZoneEvents(table, c.zone, c.codes).empty()) << c.what;
        EXPECT_EQ(Listing(Used(table)), Listing(c.expected)) << c.what;
    }

    // Entries 0-9 in use and entry 3 deleted: an event of another zone goes to entry 3.
    CameraEventTable table{};
    // Slot k gets zone k + 10, so zone 13 owns slot 3 and nothing else. Slots 10 and up are free
    // as well, which is what makes the choice of slot 3 below a real check of the lowest-free
    // rule.
    for (int k = 0; k < 10; ++k)
        SetEntry(table, k, kNamedA, static_cast<uint32_t>(k + 10));
    EXPECT_TRUE(DeleteZoneEvent(table, 13, kNamedA));
    ReplaceZoneEvents(table, 1, std::vector<int32_t>{kNamedB});
    EXPECT_EQ(EntryZone(table, 3), 1u);
    EXPECT_EQ(EntryCode(table, 3), kNamedB);

    // A full table: what finds no room is answered, the rest stays.
    CameraEventTable full{};
    for (int k = 0; k < kCameraEntries; ++k)
        SetEntry(full, k, kNamedA, 2);
    // Zone 1 owns just slot 9 of the full table. Replacing its events frees that one slot, the
    // first code (40) takes it, and the second (47) finds no room and is handed back to the
    // caller.
    SetEntry(full, 9, kNamedB, 1);
    const std::vector<int32_t> codes{kNamedB, kNamedC};
    EXPECT_EQ(ReplaceZoneEvents(full, 1, codes), std::vector<int32_t>{kNamedC});
    EXPECT_EQ(Listing(Used(full)).find("9:40@1") != std::string::npos, true);
}

// ---- The interphone record ----

TEST(InterphoneRecordRules, FirmwareOffersTheVideophoneFrom11)
{
    // The table fits characters 2 to 4 being read as a number and compared with 1.1. "V1.0.3"
    // gives 1.0 and is refused, "V1.1.0" gives 1.1, and "V10.2" gives "10." and passes. Texts too
    // short or without digits there are refused rather than treated as new firmware.
    const std::pair<const char*, bool> cases[] = {
        {"V1.0.3", false}, {"V1.1.0", true}, {"V2.0", true}, {"V1.1", true},  {"V0.9.9", false},
        {"V1.", false},    {"V1", false},    {"", false},    {"Vx.y.z", false}, {"V10.2", true},
        {"1.1.0", false} /* characters 2-4 are ".1." */,
    };
    for (const auto& [firmware, offered] : cases)
        EXPECT_EQ(OffersVideophone(firmware), offered) << firmware;
}

TEST(InterphoneRecordRules, TextsAreCutAndReadWithinTheirFields)
{
    InterphoneConfig config{};
    // The display name field is 32 bytes. A text written by the page keeps its last byte for the
    // ending zero, so 40 characters are cut to 31 and byte 31 stays 0.
    SetFieldText(config, kDisplayName, std::string(40, 'n'));
    EXPECT_EQ(FieldText(config, kDisplayName), std::string(31, 'n'));
    EXPECT_EQ(config.data[kDisplayName.offset + 31], 0);
    // A field the terminal filled to the brim is read no further than the field.
    std::memset(config.data + kVoipID.offset, 'i', 16);
    // The two fields are filled with different letters, so a read that ran on from the ID into the
    // password would show p's in the result. With no zero in the ID field, all 16 bytes count as
    // text.
    std::memset(config.data + kVoipPassword.offset, 'p', 16);
    EXPECT_EQ(FieldText(config, kVoipID), std::string(16, 'i'));
    EXPECT_TRUE(IsIPv4Address("10.1.2.3"));
    // An address needs four parts of at most 255 and nothing else. The trailing space in the last
    // text is enough to refuse it.
    for (const char* bad : {"", "10.1.2", "10.1.2.300", "host.example", "10.1.2.3 "})
        EXPECT_FALSE(IsIPv4Address(bad)) << bad;
}

// ---- The pages over simulated Lunets ----

class LunetPages : public DeviceWindows {
protected:
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        RegisterReaderPageKinds();
        // The ids inserted here are the zone numbers used in the tables: 1 is Office Hours and 2
        // is Night Shift. The pages are driven by these names, so ids and names must stay in step
        // with the tests. A failure here ends the set-up before the readers are seeded.
        ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                      db.exec("INSERT INTO timezone(timezone_id, name) VALUES (1, 'Office Hours'), (2, 'Night Shift')");
                      return 0;
                  }),
                  0);
        SeedDevice(kHall, MODEL_LUNET, "Hall", 0, false, "LNT-M");
        SeedDevice(kGate, MODEL_LUNET, "Gate", 0, false, "LNT-M");
    }
    void TearDown() override
    {
        // The frame goes first because it holds the pages. The page registrations and the base
        // fixture are taken down after it, in the reverse order of the set-up.
        frame.reset();
        ClearReaderPages();
        DeviceWindows::TearDown();
    }
    void OpenDeviceMode()
    {
        StartFrame();
        // A failed assertion here leaves only this helper, not the test that called it. The
        // calling test then fails again when it asks for a page.
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
    }
    template <class Page>
    Page* Show(uint32_t id, ReaderPageKind kind)
    {
        // Gives null if the reader has no container, or if the page of that kind is of another
        // class than the one asked for. The failure recorded here doesn't stop the test, so
        // callers assert on the pointer before using it. They also call this again after moving to
        // another reader instead of keeping the old pointer.
        CReaderInfoBasic* container = SelectReaderOnTab(id, kind);
        auto* page = container ? dynamic_cast<Page*>(container->PageOfKind(kind)) : nullptr;
        EXPECT_NE(page, nullptr);
        return page;
    }
    static void SelectZone(CCameraPage* page, const char* name)
    {
        // Setting a selection from code sends no event in wxWidgets, so the page's handler has to
        // be called by hand. Without it the event list would go on showing the previous zone.
        page->m_listTimezone->SetStringSelection(name);
        page->OnTimezoneSelChange();
    }
    static std::vector<std::string> Events(const CCameraPage* page)
    {
        // Rows are returned in the order shown, so comparing them with a sorted list also checks
        // the page's sorting.
        std::vector<std::string> rows;
        for (unsigned i = 0; i < page->m_listEvent->GetCount(); ++i)
            rows.push_back(page->m_listEvent->GetString(i).utf8_string());
        return rows;
    }
    template <class T>
    static T Section(uint32_t id, const char* section)
    {
        // The record starts zeroed and is returned even if the read fails, since a fatal assertion
        // can't be used in a function that returns a value. A failed read is still reported as a
        // test failure.
        T record{};
        EXPECT_EQ(sim::ReadSection(id, section, &record, sizeof record), 0);
        return record;
    }
    template <class T>
    static void SetSection(uint32_t id, const char* section, const T& record)
    {
        ASSERT_EQ(sim::WriteSection(id, section, &record, sizeof record), 0);
    }
    // Answers the event picker with these codes ticked (the rest unticked).
    // The picker must be opened with the page model's own arguments.
    static void PickEvents(std::vector<uint32_t> codes, int model = 6, int selector = 67)
    {
        // The codes are captured by value because the handler runs later, when the page opens the
        // picker and this function has already returned. The default arguments are those of the
        // Lunet's page; other models pass their own.
        ExpectModal([codes, model, selector](wxDialog* shown) {
            auto* picker = dynamic_cast<CMonitoringEventView*>(shown);
            EXPECT_NE(picker, nullptr);
            if (!picker)
                return static_cast<int>(wxID_CANCEL);
            EXPECT_EQ(picker->m_nModel, model);
            EXPECT_EQ(picker->m_nSelector, selector);
            // The list has to be filled before the loop below can tick anything in it.
            picker->OnInitDialog();
            if (!ScreenshotFolder().empty())
                SaveHiddenWindowScreenshot(picker, "camera-event-picker.png");
            for (long item = 0; item < picker->m_listEvent->GetItemCount(); ++item) {
                const auto code = static_cast<uint32_t>(picker->m_listEvent->GetItemData(item));
                // Each row is set either way, so events that were already ticked for the zone are
                // cleared unless they are in the list. An empty list therefore unticks everything.
                // A code the picker doesn't list is silently left out.
                picker->m_listEvent->CheckItem(item, std::find(codes.begin(), codes.end(), code) != codes.end());
            }
            picker->OnOK();
            return picker->GetReturnCode();
        });
    }
};

TEST_F(LunetPages, CameraEventsAreEditedByTimeZoneAndWrittenBackWithWhatThePageDoesNotShow)
{
    FaceConfig face{};
    // The critical value isn't one of the controls the test finds on the page, and a negative
    // number is an easy one to lose. The whole record is compared after the Apply, so a page that
    // rebuilt it from its controls would fail.
    SetFaceField(face, kFaceCriticalValue, -7);
    SetFaceField(face, kFaceCameraType, 2);
    SetSection(kHall, sim::kSectionFaceConfig, face);
    SetSection(kHall, sim::kSectionCameraEvents,
               TableOf({{0, kNamedC, 1}, {1, kNameless, 1}, {2, kNamedA, 1}, {3, kNamedB, 2}, {5, kNameless, 2}}));
    OpenDeviceMode();
    CCameraPage* page = Show<CCameraPage>(kHall, kKindCamera);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nDeviceID, kHall);
    EXPECT_EQ(page->m_comboCameraType->GetSelection(), 2);

    // Office Hours: the named events, sorted by text; the nameless code is not listed.
    SelectZone(page, "Office Hours");
    // The names are looked up and sorted here, so the test depends neither on their wording nor on
    // which of the two comes first.
    std::vector<std::string> expected{CameraEventName(kNamedA)->utf8_string(), CameraEventName(kNamedC)->utf8_string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Events(page), expected);

    // Delete one, then Add two more under Night Shift (its nameless code goes).
    page->m_listEvent->SetStringSelection(*CameraEventName(kNamedC));
    // This frees slot 0 in the page's own table. The reader still holds the old one until OnApply.
    page->OnDeleteEvent();
    SelectZone(page, "Night Shift");
    PickEvents({kNamedB, kNamedC});
    page->OnAddEvents();
    EXPECT_EQ(Events(page).size(), 2u);
    // A cancelled picker changes nothing.
    ExpectModal([](wxDialog*) { return static_cast<int>(wxID_CANCEL); });
    // The picker is opened a second time to show that cancelling keeps the two events just added.
    page->OnAddEvents();
    if (!ScreenshotFolder().empty())
        SaveHiddenWindowScreenshot(frame->frame.get(), "camera-lunet.png");

    page->GetContainer().OnApply();
    const CameraEventTable written = Section<CameraEventTable>(kHall, sim::kSectionCameraEvents);
    // The delete freed slot 0, and replacing Night Shift freed 3 and 5, with 4 free from the
    // start. Code 40 takes slot 0 and 47 takes slot 3, the lowest two. Office Hours keeps its
    // slots 1 and 2, including the nameless code, because its events were never replaced as a
    // whole.
    EXPECT_EQ(Listing(Used(written)), Listing({{0, kNamedB, 2}, {1, kNameless, 1}, {2, kNamedA, 1}, {3, kNamedC, 2}}));
    const FaceConfig writtenFace = Section<FaceConfig>(kHall, sim::kSectionFaceConfig);
    EXPECT_EQ(std::memcmp(&writtenFace, &face, sizeof face), 0) << "the hidden face settings go back as read";

    // Another reader and back: the page shows what the reader now holds.
    ASSERT_NE(Show<CCameraPage>(kGate, kKindCamera), nullptr);
    page = Show<CCameraPage>(kHall, kKindCamera);
    ASSERT_NE(page, nullptr);
    SelectZone(page, "Night Shift");
    EXPECT_EQ(Events(page).size(), 2u);

    // Add, then OK with nothing ticked: Night Shift is emptied, Office Hours kept.
    PickEvents({});
    page->OnAddEvents();
    EXPECT_TRUE(Events(page).empty());
    // Nothing has been applied since this edit, so the page's own table is checked here and not
    // the reader's.
    EXPECT_EQ(Listing(Used(page->m_Events)), Listing({{1, kNameless, 1}, {2, kNamedA, 1}}));
}

TEST_F(LunetPages, CameraTableGoesToOthersOnlyWithTheCurrentPage)
{
    SetSection(kHall, sim::kSectionCameraEvents, TableOf({{0, kNamedA, 1}}));
    SetSection(kGate, sim::kSectionCameraEvents, TableOf({{4, kNamedB, 2}}));
    OpenDeviceMode();
    CCameraPage* page = Show<CCameraPage>(kHall, kKindCamera);
    ASSERT_NE(page, nullptr);
    // The order of the two scopes matters. Applying all pages must leave Gate's own table alone,
    // which can only be seen while Gate still has it. Applying the current page then replaces that
    // table as a whole: slot 4 is gone and not merged with Hall's slot 0.
    for (const auto& [scope, expected] :
         {std::pair{static_cast<int>(CApplytoOthersTreeDlg::SCOPE_ALL_PAGES), Listing({{4, kNamedB, 2}})},
          std::pair{static_cast<int>(CApplytoOthersTreeDlg::SCOPE_CURRENT_PAGE), Listing({{0, kNamedA, 1}})}}) {
        ExpectMessageBox(); // the notice before the picker
        ExpectModal(PickApplyTargets({"Gate"}, scope));
        AnswerAllMessageBoxes(wxID_YES); // what the other pages ask on the way
        page->GetContainer().ApplyToOthers();
        AnswerAllMessageBoxes(wxID_NONE);
        EXPECT_EQ(Listing(Used(Section<CameraEventTable>(kGate, sim::kSectionCameraEvents))), expected) << scope;
    }
}

TEST_F(LunetPages, InterphoneFollowsTheFirmwareAndWritesTheRecordItKeeps)
{
    // Hall and Gate get firmware on either side of the 1.1 limit before their pages are shown,
    // because the list of types depends on it: three entries for Hall, four for Gate.
    ASSERT_EQ(sim::SetReaderIdentity(kHall, "", "", "V1.0.3"), 0);
    ASSERT_EQ(sim::SetReaderIdentity(kGate, "", "", "V1.1.0"), 0);
    InterphoneConfig held{};
    SetWord(held, kTypeOffset, kAnalogue);
    // Bytes 4 to 39 get the values 0xA4 to 0xC7, all different and none zero, so a byte that was
    // cleared or moved shows up in the comparison after the Apply.
    for (int i = 4; i < 40; ++i)
        held.data[i] = static_cast<uint8_t>(0xA0 + i); // the terminal's video server settings
    SetFieldText(held, kServerAddress, "10.0.0.5");
    SetFieldText(held, kVoipID, "hall");
    SetFieldText(held, kVoipPassword, "hall-secret");
    SetWord(held, kSpeakerGainOffset, 4);
    SetSection(kHall, sim::kSectionInterphone, held);

    OpenDeviceMode();
    auto* gate = Show<CLNTReaderInfoInterphone>(kGate, kKindInterphone);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->m_comboType->GetCount(), 4u);
    auto* page = Show<CLNTReaderInfoInterphone>(kHall, kKindInterphone);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_comboType->GetCount(), 3u) << "older firmware: no videophone";
    EXPECT_EQ(page->m_comboType->GetStringSelection(), "Analogue Interphone");
    EXPECT_TRUE(page->m_editPassword->HasFlag(wxTE_PASSWORD));
    EXPECT_FALSE(page->m_editID->IsEnabled());
    EXPECT_EQ(page->m_ipServer->GetAddressText(), "10.0.0.5");

    // Analogue: the fields are disabled, yet Apply writes the texts as they stand.
    page->m_editName->ChangeValue(wxString(40, 'N'));
    page->m_comboMic->SetSelection(7);
    page->GetContainer().OnApply();
    InterphoneConfig written = Section<InterphoneConfig>(kHall, sim::kSectionInterphone);
    EXPECT_EQ(FieldText(written, kDisplayName), std::string(31, 'N'));
    EXPECT_EQ(Word(written, kMicGainOffset), 7u);
    // The speaker gain was not touched, so the stored 4 must come back through the control
    // unchanged.
    EXPECT_EQ(Word(written, kSpeakerGainOffset), 4u);
    EXPECT_EQ(std::memcmp(written.data + 4, held.data + 4, 36), 0) << "bytes 4-39 come back as read";

    // IP Interphone with an account; Apply; another reader and back.
    page->m_comboType->SetStringSelection("IP Interphone");
    // Selecting the type from code sends no event, so the enabling of the fields is run by hand.
    // The ID field, disabled under the analogue type, must then accept an account.
    page->EnableByType();
    EXPECT_TRUE(page->m_editID->IsEnabled());
    page->m_editID->ChangeValue("2001");
    page->m_editPassword->ChangeValue("pa55word");
    if (!ScreenshotFolder().empty())
        SaveHiddenWindowScreenshot(frame->frame.get(), "interphone-lunet.png");
    page->GetContainer().OnApply();
    ASSERT_NE(Show<CLNTReaderInfoInterphone>(kGate, kKindInterphone), nullptr);
    page = Show<CLNTReaderInfoInterphone>(kHall, kKindInterphone);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_comboType->GetStringSelection(), "IP Interphone");
    EXPECT_EQ(page->m_editID->GetValue(), "2001");
    EXPECT_EQ(page->m_editPassword->GetValue(), "pa55word");
}

TEST_F(LunetPages, ApplyToOthersAsksOnceBeforeCopyingTheVoipAccount)
{
    InterphoneConfig source{}, target{};
    SetWord(source, kTypeOffset, kIPInterphone);
    SetFieldText(source, kVoipID, "hall");
    SetFieldText(source, kVoipPassword, "hall-secret");
    SetFieldText(source, kPhoneNumber, "100");
    SetFieldText(target, kVoipID, "gate");
    SetFieldText(target, kVoipPassword, "gate-secret");
    SetSection(kHall, sim::kSectionInterphone, source);
    SetSection(kGate, sim::kSectionInterphone, target);
    OpenDeviceMode();
    auto* page = Show<CLNTReaderInfoInterphone>(kHall, kKindInterphone);
    ASSERT_NE(page, nullptr);

    // No is tried first because Yes overwrites Gate's account, and after that a refusal could no
    // longer be told from a copy. The answer covers only the VOIP ID and password; the phone
    // number is copied in both rounds.
    for (const auto& [answer, id, password] :
         {std::tuple{wxID_NO, "gate", "gate-secret"}, std::tuple{wxID_YES, "hall", "hall-secret"}}) {
        // Starts a new round and forgets the last answer. Within a round the first ApplyToDevice
        // asks and the second reuses what was answered, so just one answer is queued for two
        // writes.
        page->BeginApplyToOthers(false);
        ExpectMessageBox(answer); // asked once for both writes
        EXPECT_EQ(page->ApplyToDevice(kHall, kGate), 1);
        EXPECT_EQ(page->ApplyToDevice(kHall, kGate), 1);
        const InterphoneConfig written = Section<InterphoneConfig>(kGate, sim::kSectionInterphone);
        EXPECT_EQ(FieldText(written, kVoipID), id);
        EXPECT_EQ(FieldText(written, kVoipPassword), password);
        EXPECT_EQ(FieldText(written, kPhoneNumber), "100");
    }
}

// ---- The Tarvo, Vimra and Ulvan ----

namespace {

constexpr uint32_t kTarvo = 0x905, kVimra = 0x906, kUlvan = 0x907, kVimra2 = 0x908;

class FamilyPages : public LunetPages {
protected:
    void SetUp() override
    {
        // The base set-up registers the views and pages and inserts the time zones that these
        // readers need too. It also seeds Hall, which the camera test uses as the other reader to
        // switch to.
        LunetPages::SetUp();
        SeedDevice(kTarvo, MODEL_TARVO, "Lobby", 0, false, "TRV-M");
        SeedDevice(kVimra, MODEL_VIMRA, "Office", 0, false, "VMR-F");
        SeedDevice(kUlvan, MODEL_ULVAN, "Canteen", 0, false, "ULV-F");
        SeedDevice(kVimra2, MODEL_VIMRA, "Annex", 0, false, "VMR-F");
    }
    // Chooses a type as the operator does.
    static void ChooseType(CVMRReaderInfoInterphone* page, const char* type)
    {
        ASSERT_TRUE(page->m_comboType->SetStringSelection(type)) << type;
        // The selection alone sends no event, so one is built and sent through the control itself.
        // It carries the control's id and object so that it reaches the page's handler as a real
        // choice would.
        wxCommandEvent event(wxEVT_CHOICE, page->m_comboType->GetId());
        event.SetEventObject(page->m_comboType);
        page->m_comboType->ProcessWindowEvent(event);
    }
    static std::string Password(const VideophoneConfig& video)
    {
        // A password of 16 characters fills the field and leaves no room for an ending zero, so
        // the length has to be bounded by the field size.
        return std::string(video.szDevicePassword, strnlen(video.szDevicePassword, sizeof video.szDevicePassword));
    }
};

} // namespace

TEST_F(FamilyPages, EachModelsCameraPageReplacesAZonesEventsInTheLowestFreeSlots)
{
    struct Case {
        uint32_t id;
        const char* page;
        int pickerModel, pickerSelector;
    };
    // The picker's arguments differ by model. The Vimra uses selector 67 like the Lunet, while the
    // Tarvo and Ulvan use 0. PickEvents checks both values when the dialog opens.
    const Case cases[] = {
        {kTarvo, "CTRVReaderInfoFace", 4, 0},
        {kVimra, "CVMRReaderInfoCamera", 10, 67},
        {kUlvan, "CULVReaderInfoFace", 5, 0},
    };
    FaceConfig face{};
    SetFaceField(face, kFaceAutoEnroll, 1);
    SetFaceField(face, kFaceCriticalValue, 812);
    SetFaceField(face, kFaceCameraType, 1);
    for (const Case& c : cases) {
        SetSection(c.id, sim::kSectionFaceConfig, face);
        SetSection(c.id, sim::kSectionCameraEvents,
                   TableOf({{0, kNamedA, 2}, {1, kNamedB, 1}, {2, kNameless, 2}, {3, kNamedC, 1}, {5, kNameless, 1}}));
    }
    OpenDeviceMode();
    if (!ScreenshotFolder().empty()) {
        (*frame)->SetSize(1100, 860);
        (*frame)->Show();
    }
    std::vector<std::string> chosen{CameraEventName(kNamedA)->utf8_string(), CameraEventName(kNamedC)->utf8_string()};
    std::sort(chosen.begin(), chosen.end());
    for (const Case& c : cases) {
        CCameraPage* page = Show<CCameraPage>(c.id, kKindCamera);
        ASSERT_NE(page, nullptr) << c.page;
        // The three pages share CCameraPage, so the cast in Show can't tell them apart. The window
        // name proves that each reader got the page of its own model.
        EXPECT_EQ(page->GetName(), c.page);
        SelectZone(page, "Office Hours");
        PickEvents({kNamedA, kNamedC}, c.pickerModel, c.pickerSelector);
        page->OnAddEvents();
        EXPECT_EQ(Events(page), chosen) << c.page;
        if (c.id == kVimra && !ScreenshotFolder().empty()) {
            page->Refresh();
            SaveScreenshot(frame->frame.get(), "camera-vimra.png");
        }
        page->GetContainer().OnApply();
        // Office Hours' pairs (slots 1, 3, 5, its nameless code too) give way to the
        // two chosen in the lowest free slots; Night Shift's nameless code stays.
        EXPECT_EQ(Listing(Used(Section<CameraEventTable>(c.id, sim::kSectionCameraEvents))),
                  Listing({{0, kNamedA, 2}, {1, kNamedA, 1}, {2, kNameless, 2}, {3, kNamedC, 1}}))
            << c.page;
        const FaceConfig written = Section<FaceConfig>(c.id, sim::kSectionFaceConfig);
        EXPECT_EQ(std::memcmp(&written, &face, sizeof face), 0) << c.page << ": the face settings go back as read";

        // Another reader and back: the reader's table is shown.
        ASSERT_NE(Show<CCameraPage>(kHall, kKindCamera), nullptr);
        page = Show<CCameraPage>(c.id, kKindCamera);
        ASSERT_NE(page, nullptr);
        SelectZone(page, "Office Hours");
        EXPECT_EQ(Events(page), chosen) << c.page;
    }
}

TEST_F(FamilyPages, VimraInterphoneEnablesByTypeAndWritesEverythingItShows)
{
    InterphoneConfig held{};
    // Filled as in the Lunet test, with distinct values that are never zero, so that a lost or
    // shifted byte is noticed.
    for (int i = 4; i < 40; ++i)
        held.data[i] = static_cast<uint8_t>(0xA0 + i); // bytes the page does not show
    SetFieldText(held, kServerAddress, "10.0.0.5");
    SetFieldText(held, kVoipID, "office");
    SetFieldText(held, kVoipPassword, "voip-secret");
    SetFieldText(held, kPhoneNumber, "201");
    SetFieldText(held, kDisplayName, "Office door");
    SetWord(held, kSpeakerGainOffset, 6);
    SetWord(held, kMicGainOffset, 3);
    VideophoneConfig video{};
    video.nMode = 1;
    std::memcpy(video.szDevicePassword, "4321", 4);
    video.bDoorControl = 1;
    // A pattern in the reserved bytes shows whether the page sends back the record it read or one
    // it built afresh.
    for (size_t i = 0; i < sizeof video.reserved; ++i)
        video.reserved[i] = static_cast<uint8_t>(i * 7);
    SetSection(kVimra, sim::kSectionInterphone, held);
    SetSection(kVimra, sim::kSectionVideophone, video);
    OpenDeviceMode();
    auto* page = Show<CVMRReaderInfoInterphone>(kVimra, kKindInterphone);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_comboType->GetCount(), 4u) << "the videophone is offered whatever the firmware";
    EXPECT_EQ(page->m_comboMode->GetStringSelection(), "Extension");
    EXPECT_EQ(page->m_editDevicePassword->GetValue(), "4321");
    EXPECT_TRUE(page->m_editDevicePassword->HasFlag(wxTE_PASSWORD));
    EXPECT_TRUE(page->m_checkDoorControl->GetValue());

    struct Case {
        const char* type;
        uint32_t value;
        bool voip, videophone;
    };
    const Case cases[] = {
        {"Not Use", kNotUsed, false, false},
        {"Analogue Interphone", kAnalogue, false, false},
        {"IP Interphone", kIPInterphone, true, false},
        {"Palisar Videophone", kVideophone, false, true},
    };
    // Only the type changes from round to round, so each other value must survive four writes in a
    // row, even while its control is disabled. The type list itself has to stay enabled, or the
    // operator could not leave "Not Use".
    for (const Case& c : cases) {
        ChooseType(page, c.type);
        EXPECT_TRUE(page->m_comboType->IsEnabled()) << c.type;
        for (wxWindow* voip : std::initializer_list<wxWindow*>{page->m_ipServer, page->m_editID, page->m_editPassword,
                                                               page->m_editPhone, page->m_editName,
                                                               page->m_comboSpeaker, page->m_comboMic})
            EXPECT_EQ(voip->IsEnabled(), c.voip) << c.type;
        for (wxWindow* videophone : std::initializer_list<wxWindow*>{page->m_comboMode, page->m_editDevicePassword,
                                                                     page->m_checkDoorControl})
            EXPECT_EQ(videophone->IsEnabled(), c.videophone) << c.type;
        // What the disabled fields show is written all the same.
        page->GetContainer().OnApply();
        const InterphoneConfig written = Section<InterphoneConfig>(kVimra, sim::kSectionInterphone);
        const VideophoneConfig writtenVideo = Section<VideophoneConfig>(kVimra, sim::kSectionVideophone);
        EXPECT_EQ(Word(written, kTypeOffset), c.value);
        EXPECT_EQ(FieldText(written, kServerAddress), "10.0.0.5") << c.type;
        EXPECT_EQ(FieldText(written, kVoipID), "office") << c.type;
        EXPECT_EQ(FieldText(written, kVoipPassword), "voip-secret") << c.type;
        EXPECT_EQ(FieldText(written, kPhoneNumber), "201") << c.type;
        EXPECT_EQ(FieldText(written, kDisplayName), "Office door") << c.type;
        EXPECT_EQ(Word(written, kSpeakerGainOffset), 6u) << c.type;
        EXPECT_EQ(Word(written, kMicGainOffset), 3u) << c.type;
        EXPECT_EQ(std::memcmp(written.data + 4, held.data + 4, 36), 0) << c.type << ": bytes 4-39 as reported";
        // The whole record is compared, so the bytes after "4321" must still be zero and the
        // reserved bytes unchanged.
        EXPECT_EQ(std::memcmp(&writtenVideo, &video, sizeof video), 0) << c.type << ": the videophone as shown";
    }

    // The newcomer's videophone: mode, password and door control, found again
    // after another reader.
    page->m_comboMode->SetStringSelection("Single");
    page->m_editDevicePassword->ChangeValue("2468");
    page->m_checkDoorControl->SetValue(false);
    // Setting the box from code sends no click event, so the handler is called by hand. It puts
    // the door control into the page's record at once, before any Apply.
    page->OnDoorControlClicked();
    EXPECT_EQ(page->Video().bDoorControl, 0) << "the door control is kept at once";
    if (!ScreenshotFolder().empty()) {
        (*frame)->SetSize(1100, 860);
        (*frame)->Show();
        page->Refresh();
        SaveScreenshot(frame->frame.get(), "interphone-vimra.png");
    }
    page->GetContainer().OnApply();
    ASSERT_NE(Show<CVMRReaderInfoInterphone>(kVimra2, kKindInterphone), nullptr);
    page = Show<CVMRReaderInfoInterphone>(kVimra, kKindInterphone);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_comboType->GetStringSelection(), "Palisar Videophone");
    EXPECT_EQ(page->m_comboMode->GetStringSelection(), "Single");
    EXPECT_EQ(page->m_editDevicePassword->GetValue(), "2468");
    EXPECT_FALSE(page->m_checkDoorControl->GetValue());
    const VideophoneConfig after = Section<VideophoneConfig>(kVimra, sim::kSectionVideophone);
    EXPECT_EQ(std::memcmp(after.reserved, video.reserved, sizeof video.reserved), 0);
}

TEST_F(FamilyPages, VimraDevicePasswordTakesFourToSixteenCharactersOrNone)
{
    OpenDeviceMode();
    auto* page = Show<CVMRReaderInfoInterphone>(kVimra, kKindInterphone);
    ASSERT_NE(page, nullptr);
    ChooseType(page, "Palisar Videophone");
    page->m_checkDoorControl->SetValue(true);
    page->m_ipServer->ClearAddress();
    struct Case {
        std::string typed;
        bool accepted;
        std::string stored; // what the reader then holds
    };
    const std::string sixteen = "0123456789abcdef";
    // The cases build on each other. A refused password leaves what the last accepted one stored,
    // so "abc" and "a" still find "abcd" on the reader, and the empty text then clears it. The
    // limit is counted in bytes: nine two-byte letters make 18 bytes and are cut to eight letters,
    // exactly 16.
    const Case cases[] = {
        {"abcd", true, "abcd"},
        {"abc", false, "abcd"},
        {"a", false, "abcd"},
        {"", true, ""},
        {sixteen, true, sixteen},
        {sixteen + "ghij", true, sixteen},              // typing stops at the field
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", true,
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"}, // never half a character
    };
    for (const Case& c : cases) {
        // SetValue sends a text event, unlike ChangeValue, so the limit that acts during typing is
        // applied here.
        page->m_editDevicePassword->SetValue(wxString::FromUTF8(c.typed)); // as typed
        // Clears the messages of the case before, so the texts compared below belong to this case
        // alone.
        ClearModals();
        if (!c.accepted)
            ExpectMessageBox(wxID_OK);
        EXPECT_EQ(page->WriteToDevice(kVimra, 0), c.accepted ? 1 : 0) << c.typed;
        EXPECT_EQ(MessageTexts(), c.accepted ? std::vector<std::string>{}
                                             : std::vector<std::string>{"Password should be 4 to 16 characters"})
            << c.typed;
        const VideophoneConfig video = Section<VideophoneConfig>(kVimra, sim::kSectionVideophone);
        EXPECT_EQ(Password(video), c.stored) << c.typed;
        // The first accepted write stores the ticked box, and a refused write must not undo it.
        EXPECT_EQ(video.bDoorControl, 1) << c.typed << ": the door control follows the password";
    }
    // A blank address control is written as the zero address.
    EXPECT_EQ(FieldText(Section<InterphoneConfig>(kVimra, sim::kSectionInterphone), kServerAddress), "0.0.0.0");

    // The VOIP texts stop at their fields as they are typed.
    for (const auto& [edit, bytes] : {std::pair{page->m_editID, 15u}, std::pair{page->m_editPassword, 15u},
                                      std::pair{page->m_editPhone, 15u}, std::pair{page->m_editName, 31u}}) {
        edit->SetValue(wxString(40, 'x'));
        EXPECT_EQ(edit->GetValue().length(), bytes);
    }
}

TEST_F(FamilyPages, VimraApplyToOthersAsksOnceBeforeCopyingTheAccountAndDevicePassword)
{
    InterphoneConfig source{}, target{};
    SetWord(source, kTypeOffset, kVideophone);
    SetFieldText(source, kVoipID, "office");
    SetFieldText(source, kVoipPassword, "office-secret");
    SetFieldText(source, kPhoneNumber, "201");
    SetFieldText(target, kVoipID, "annex");
    SetFieldText(target, kVoipPassword, "annex-secret");
    VideophoneConfig sourceVideo{}, targetVideo{};
    std::memcpy(sourceVideo.szDevicePassword, "11111", 5);
    sourceVideo.bDoorControl = 1;
    std::memcpy(targetVideo.szDevicePassword, "99999", 5);
    SetSection(kVimra, sim::kSectionInterphone, source);
    SetSection(kVimra, sim::kSectionVideophone, sourceVideo);
    SetSection(kVimra2, sim::kSectionInterphone, target);
    SetSection(kVimra2, sim::kSectionVideophone, targetVideo);
    OpenDeviceMode();
    auto* page = Show<CVMRReaderInfoInterphone>(kVimra, kKindInterphone);
    ASSERT_NE(page, nullptr);
    // As with the Lunet, No has to come before Yes, while Annex still has its own account. One
    // answer covers the VOIP ID, the VOIP password and the device password together. The phone
    // number and the door control are copied in both rounds.
    for (const auto& [answer, id, password, device] :
         {std::tuple{wxID_NO, "annex", "annex-secret", "99999"}, std::tuple{wxID_YES, "office", "office-secret", "11111"}}) {
        page->BeginApplyToOthers(false);
        ClearModals();
        ExpectMessageBox(answer); // asked once for both writes
        EXPECT_EQ(page->ApplyToDevice(kVimra, kVimra2), 1);
        EXPECT_EQ(page->ApplyToDevice(kVimra, kVimra2), 1);
        // Two writes with a single message show that the second one reused the answer. The count
        // holds for this round only because the messages were cleared at its start.
        EXPECT_EQ(MessageTexts().size(), 1u);
        const InterphoneConfig written = Section<InterphoneConfig>(kVimra2, sim::kSectionInterphone);
        const VideophoneConfig writtenVideo = Section<VideophoneConfig>(kVimra2, sim::kSectionVideophone);
        EXPECT_EQ(FieldText(written, kVoipID), id);
        EXPECT_EQ(FieldText(written, kVoipPassword), password);
        EXPECT_EQ(Password(writtenVideo), device);
        EXPECT_EQ(FieldText(written, kPhoneNumber), "201");
        EXPECT_EQ(writtenVideo.bDoorControl, 1);
    }
}
