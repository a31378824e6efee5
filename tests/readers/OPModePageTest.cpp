// The "Operation Mode" tab of the Orvex, Rundo, Selka, Lunet and Kavio: the
// running clock and the reader's clock, the schedules kept apart within a
// group of modes, the card options, and what each page writes to a reader.

#include <array>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/notebook.h>
#include <wx/timectrl.h>

#include "app/DatePicker.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/WardenOps.h"
#include "platform/managers/store/Store.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/opmode/OPModePages.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/readers/ReaderTesting.h"
#include "tests/support/ScopedEnv.h"

using namespace ostrel::test;
using namespace ostrel::readers;

namespace {

// Compared as a whole text. The same message is expected whether the schedule is held by another
// mode or 254 is chosen beside another schedule.
constexpr char kDuplicate[] = "Time is duplicate, so please select another time.";

// Readers of the tests, by model.
constexpr uint32_t kOrvex = 0x101;      // Mifare
constexpr uint32_t kSelka = 0x102;      // Mifare
// Status messages print the id in decimal, so this reader appears as 259 in the clock test's
// expected texts.
constexpr uint32_t kLunet = 0x103;      // Mifare
constexpr uint32_t kKavio = 0x104;      // Mifare
constexpr uint32_t kOrvex2 = 0x105;     // Mifare, a target
constexpr uint32_t kLunetPlain = 0x106; // no card module
constexpr uint32_t kOrvexPlain = 0x107; // neither Mifare nor iCLASS
constexpr uint32_t kKavio2 = 0x108;
constexpr uint32_t kKavio3 = 0x109;
constexpr uint32_t kRundo = 0x10A;

LocalDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    LocalDateTime t;
    t.nYear = year;
    t.nMonth = month;
    t.nDay = day;
    t.nHour = hour;
    t.nMinute = minute;
    t.nSecond = second;
    return t;
}

// Zero-padded fields of fixed width make equal times give equal texts, and a failed EXPECT_EQ then
// prints a readable date instead of raw bytes.
std::string Text(const LocalDateTime& t)
{
    // A date with a four-digit year takes 19 characters and the terminating zero; snprintf cuts
    // off anything that would not fit.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.nYear, t.nMonth, t.nDay, t.nHour, t.nMinute,
                  t.nSecond);
    return text;
}

// The reader's clock as it reads now, in local seconds.
int32_t ReaderClock(uint32_t id)
{
    // Reads through FindDevice, so the console must have listed its devices: call Open() first. A
    // failed read is recorded but does not stop the test, and the caller then goes on with
    // whatever clock holds, which starts at 0.
    int32_t clock = 0;
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectTimeFromDevice, TheApp().FindDevice(id), &clock), 0);
    return clock;
}

// Fixture with ten seeded readers and three time zones. A test may first put settings on the
// readers through Device(), then calls Open() to start the console, and Show() to get a reader's
// page. Tests work on the page's controls and handlers directly and check the result in the page's
// record, in the simulated reader or in the recorded messages.
class OPModePages : public DeviceWindows {
protected:
    void SetUp() override
    {
        DeviceWindows::SetUp();
        RegisterReaderViews();
        RegisterOPModePages();
        // Saved before the first ASSERT below. TearDown runs even when SetUp fails and puts
        // m_clock back, so an unsaved, empty function would otherwise become the application's
        // clock.
        m_clock = UtcClock();
        // The server's time zones besides the built-in 253 and 254.
        ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                      // The schedule tests choose ids 1, 2 and 3, and the walk at the end looks
                      // for the name "Office Hours", so ids and names here are part of what those
                      // tests expect.
                      db.exec("INSERT INTO timezone(timezone_id, name) VALUES"
                              " (1, 'Office Hours'), (2, 'Night Shift'), (3, 'Weekend')");
                      return 0;
                  }),
                  0);
        // The last argument tells readers of one model apart: "ORVX-MF" and "ORVX-PR" are both an
        // Orvex, but the tests expect card options on the first and none on the second.
        SeedDevice(kOrvex, MODEL_ORVEX, "Front door", 0, false, "ORVX-MF");
        SeedDevice(kSelka, MODEL_SELKA, "Server room", 0, false, "SLK-MN");
        SeedDevice(kLunet, MODEL_LUNET, "Lobby", 0, false, "LNT-M");
        SeedDevice(kKavio, MODEL_KAVIO, "Store", 0, false, "KVO-M");
        SeedDevice(kOrvex2, MODEL_ORVEX, "Back door", 0, false, "ORVX-MF");
        SeedDevice(kLunetPlain, MODEL_LUNET, "Garage", 0, false, "LNT-R");
        SeedDevice(kOrvexPlain, MODEL_ORVEX, "Yard gate", 0, false, "ORVX-PR");
        SeedDevice(kKavio2, MODEL_KAVIO, "Archive", 0, false, "KVO-M");
        SeedDevice(kKavio3, MODEL_KAVIO, "Canteen", 0, false, "KVO-M");
        SeedDevice(kRundo, MODEL_RUNDO, "Dock", 0, false, "RND-M");
    }
    void TearDown() override
    {
        // The window goes first, while the reader pages and the clock that its controls may use
        // are still there.
        frame.reset();
        ClearReaderPages();
        // Undoes the fixed clock that a test may have installed, so that it does not reach the
        // next test.
        UtcClock() = m_clock;
        DeviceWindows::TearDown();
    }
    void Open()
    {
        // Settings written to a reader before this point are in place when the console first reads
        // it. A failed ASSERT here leaves Open() alone; the calling test carries on.
        StartFrame();
        ASSERT_TRUE((*frame)->GetShortcutBar()->ClickItem(kItemDevice));
        (*frame)->m_nTabIndex = 0;
    }
    // Selects the reader and returns its operation mode page as the wanted class. A missing
    // container or a page of another class is recorded as a failure and gives null, so callers
    // check the result with ASSERT_NE before using it.
    template <class Page>
    Page* Show(uint32_t id)
    {
        CReaderInfoBasic* container = SelectReader(id);
        EXPECT_NE(container, nullptr);
        if (!container)
            return nullptr;
        container->SelectTab(0);
        auto* page = dynamic_cast<Page*>(container->PageOfKind(kKindOPMode));
        EXPECT_NE(page, nullptr);
        return page;
    }
    std::string StatusText() const { return (*frame)->m_pMessageDlg->m_strMessage.utf8_string(); }
    // The device list's entry of a reader; before the console lists its
    // devices, an entry made for the call.
    DeviceListItem* Device(uint32_t id)
    {
        // Once the console lists the reader, this is the console's own entry, so a change made
        // through the pointer, such as bDirect = 1, is seen by the pages.
        if (DeviceListItem* listed = TheApp().FindDevice(id))
            return listed;
        // Each call for an unlisted reader overwrites the one entry, so the pointer is good only
        // until the next such call. Clearing it first keeps values of the previous reader out.
        m_unlisted = DeviceListItem{};
        m_unlisted.nDeviceID = id;
        return &m_unlisted;
    }
    DeviceListItem m_unlisted{};

    // The operator picks a schedule in a mode's list.
    static bool Choose(CScheduleModes& modes, size_t mode, uint32_t schedule)
    {
        // The list is searched by id because a row number is a position, not a time zone id.
        // wxChoice::SetSelection sends no event, so the change handler is called by hand, and its
        // result tells whether the page accepted the schedule.
        const auto& entries = modes.Entries();
        for (size_t row = 0; row < entries.size(); ++row)
            if (entries[row].id == schedule) {
                modes.Modes()[mode].choice->SetSelection(static_cast<int>(row));
                return modes.OnScheduleChange(mode);
            }
        // The false returned here looks like a refusal by the page; the recorded failure tells the
        // two apart.
        ADD_FAILURE() << "no time zone " << schedule;
        return false;
    }
    static uint32_t Shown(const CScheduleModes& modes, wxChoice* choice)
    {
        // A list without a selection reads as 0, an id that no expectation here uses.
        return modes.Selected(choice).value_or(0);
    }

    // The application's clock as SetUp found it, given back in TearDown.
    std::function<int64_t()> m_clock;
};

// ---- Schedules ----

TEST_F(OPModePages, EachModeGroupKeepsItsSchedulesApart)
{
    Open();
    struct Case {
        uint32_t reader;
        std::vector<uint32_t> held; // every mode of the page, in record order
        // Index into held and into the page's modes, counted across groups: on the Lunet, modes 0
        // to 3 are ID, 4 to 8 Card and 9 to 12 Fingerprint.
        size_t mode;
        uint32_t chosen;
        bool accepted;
    };
    const std::vector<uint32_t> lunet = {1, 253, 253, 253,        // ID
                                         254, 253, 253, 253, 253, // Card
                                         253, 253, 253, 253};     // Fingerprint
    // Within a group, 253 may stand in any number of modes. Another schedule is refused when a
    // different mode of the group holds it or holds 254, and 254 is refused unless the other modes
    // are at 253. The mode being changed does not count against itself. With {1, 253, 253, 253},
    // mode 1 may take 2 but not 1, while mode 0 at 254 may move to 1.
    const Case cases[] = {
        // Orvex, one group: All, Card + Fingerprint, Card Only, Fingerprint Only.
        {kOrvex, {1, 253, 253, 253}, 1, 1, false}, // held by another mode
        {kOrvex, {1, 253, 253, 253}, 1, 2, true},
        {kOrvex, {254, 253, 253, 253}, 2, 1, false}, // 254 admits nothing else
        {kOrvex, {254, 253, 253, 253}, 2, 253, true},
        {kOrvex, {253, 253, 253, 253}, 3, 254, true},
        {kOrvex, {1, 253, 253, 253}, 3, 254, false}, // 254 beside another schedule
        {kOrvex, {254, 253, 253, 253}, 0, 1, true},  // the mode at 254 itself moves on
        // Selka, one group of five.
        {kSelka, {253, 2, 253, 253, 253}, 4, 2, false},
        {kSelka, {253, 2, 253, 253, 253}, 4, 254, false},
        {kSelka, {253, 2, 253, 253, 253}, 0, 3, true},
        // Lunet: ID, Card and Fingerprint groups do not meet.
        {kLunet, lunet, 5, 1, false},  // Card + Password: Card Only holds 254
        {kLunet, lunet, 9, 1, true},   // Fingerprint may take the ID group's schedule
        {kLunet, lunet, 1, 1, false},  // ID + Fingerprint: ID + Password holds it
        {kLunet, lunet, 1, 254, false},
        {kLunet, lunet, 10, 254, true},
        {kLunet, lunet, 6, 253, true}, // 253 always
        // Kavio, the 1:1 group.
        {kKavio, {1, 2, 253, 253, 253}, 2, 254, false},
        {kKavio, {1, 2, 253, 253, 253}, 2, 3, true},
        {kKavio, {254, 253, 253, 253, 253}, 4, 253, true},
        {kKavio, {254, 253, 253, 253, 253}, 4, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.reader << std::dec << " mode " << c.mode << " := "
                                        << c.chosen);
        // Drops the messages of the previous case, so that the checks below see this case's
        // message or none.
        ClearModals();
        // The two page classes keep their schedules in different records. modes and field hide
        // that difference, so one set of checks serves both.
        CScheduleModes* modes = nullptr;
        std::function<uint32_t(size_t)> field;
        if (c.reader == kOrvex || c.reader == kSelka) {
            auto* page = Show<CDeviceInfoOPModePage>(c.reader);
            ASSERT_NE(page, nullptr);
            // The schedules are written into the page's own record, not to the reader. Mode n sits
            // at offset 4 * n, so mode 2 is at 8.
            for (size_t mode = 0; mode < c.held.size(); ++mode)
                page->SetField(4 * mode, c.held[mode]);
            // Brings the lists in line with the record just changed; the choice below must be
            // judged against the held schedules of this case, not against those read from the
            // reader.
            page->FillControls();
            modes = &page->m_modes;
            field = [page](size_t mode) { return page->Field(4 * mode); };
        } else {
            auto* page = Show<CSectionOPModePage>(c.reader);
            ASSERT_NE(page, nullptr);
            // The section page has one record for each model, and m_bKavio tells which of them is
            // in use.
            for (size_t mode = 0; mode < c.held.size(); ++mode)
                (page->m_bKavio ? page->m_Kavio.nSchedule[mode] : page->m_Lunet.nSchedule[mode]) = c.held[mode];
            page->FillControls();
            modes = &page->m_modes;
            field = [page](size_t mode) {
                return page->m_bKavio ? page->m_Kavio.nSchedule[mode] : page->m_Lunet.nSchedule[mode];
            };
        }
        // Must hold before Choose(), which indexes the modes without a range check.
        ASSERT_EQ(modes->Modes().size(), c.held.size());
        // The answer to the message box has to be ready before the choice is made, since the box
        // opens inside the change handler.
        if (!c.accepted)
            ExpectMessageBox(wxID_OK);
        EXPECT_EQ(Choose(*modes, c.mode, c.chosen), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(MessageTexts().empty());
            EXPECT_EQ(field(c.mode), c.chosen);
        } else {
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{kDuplicate});
            // back() on an empty list is undefined, so a missing message box ends the test here.
            ASSERT_FALSE(Modals().empty());
            EXPECT_EQ(Modals().back().style & wxICON_EXCLAMATION, wxICON_EXCLAMATION);
            EXPECT_EQ(field(c.mode), c.held[c.mode]) << "the record keeps the mode's schedule";
            EXPECT_EQ(Shown(*modes, modes->Modes()[c.mode].choice), c.held[c.mode]) << "the list goes back";
        }
    }
}

TEST_F(OPModePages, TheBuiltInTimeZonesStandInTheListAndCannotBeChanged)
{
    CObLinkedList zones;
    ASSERT_GE(OSTREL_CALL(Warden, SelectTimezoneTreeList, &zones), 0);
    std::vector<uint32_t> ids;
    for (const TreeItemData* zone : zones.Items<TreeItemData>())
        ids.push_back(zone->nItemID);
    // Compares the order too: the server's own zones come first and the two built-in ones after
    // them.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 253, 254}));
    // Counts the built-in zones that still carry their own name. 2 means both are intact; a
    // renamed or deleted one lowers the count.
    auto names = [] {
        return ostrel::store::WithDb([](SQLite::Database& db) {
            return db.execAndGet("SELECT count(*) FROM timezone WHERE (timezone_id = 253 AND name = 'No Time')"
                                 " OR (timezone_id = 254 AND name = 'Always')")
                .getInt();
        });
    };

    for (const char* change : {"UPDATE timezone SET name = 'Sometimes' WHERE timezone_id = 253",
                               "DELETE FROM timezone WHERE timezone_id = 254"}) {
        SCOPED_TRACE(change);
        // The statements go straight to the database, past any window, so it is the store itself
        // that has to refuse them.
        EXPECT_EQ(ostrel::store::WithDb([&](SQLite::Database& db) { return db.exec(change); }), ostrel::store::kDbError);
    }
    EXPECT_EQ(names(), 2) << "both stand as they were";
    // The server's own time zones stay editable.
    EXPECT_EQ(ostrel::store::WithDb(
                  [](SQLite::Database& db) { return db.exec("UPDATE timezone SET name = 'Day' WHERE timezone_id = 1"); }),
              1);
}

// ---- The clock ----

TEST_F(OPModePages, TheClockRunsDateAndTimeTogether)
{
    // The carry runs from seconds up to the year, then onto the leap day of 2028, and the last
    // pair is a plain second without any carry.
    const std::pair<LocalDateTime, LocalDateTime> ticks[] = {
        {At(2026, 12, 31, 23, 59, 59), At(2027, 1, 1, 0, 0, 0)},
        {At(2028, 2, 28, 23, 59, 59), At(2028, 2, 29, 0, 0, 0)},
        {At(2026, 6, 1, 8, 30, 15), At(2026, 6, 1, 8, 30, 16)},
    };
    for (const auto& [from, to] : ticks)
        EXPECT_EQ(Text(NextSecond(from)), Text(to));

    Open();
    auto* page = Show<CSectionOPModePage>(kLunet);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->m_clock->m_timer.IsRunning());
    // In milliseconds: one tick for each second that NextSecond adds.
    EXPECT_EQ(page->m_clock->m_timer.GetInterval(), 1000);
    page->m_clock->Show(At(2026, 12, 31, 23, 59, 59));
    // Calling the handler directly gives one tick without waiting a second for the timer.
    page->m_clock->OnClockTimer();
    EXPECT_EQ(Text(page->m_clock->Shown()), "2027-01-01 00:00:00");
}

TEST_F(OPModePages, GetTimeAndSetTimeMoveTheReadersClockAsWallClockSeconds)
{
    // A zone with summer time: a date in the other season must not be an hour off.
    ScopedEnv zone("TZ", "Europe/Berlin");
    // The C library takes up a changed TZ for local time conversions when tzset() runs.
    tzset();
    struct ResetZone {
        ~ResetZone() { tzset(); }
    } resetZone;
    Open();
    auto* page = Show<CSectionOPModePage>(kLunet);
    ASSERT_NE(page, nullptr);
    CDeviceClock& clock = *page->m_clock;

    // Berlin is one hour ahead of UTC in January and two in July. Converting both dates with one
    // fixed offset would put one of them 3600 seconds out, far beyond the tolerance of 2.
    for (const LocalDateTime& wall : {At(2026, 1, 15, 8, 30, 0), At(2026, 7, 15, 8, 30, 0)}) {
        SCOPED_TRACE(Text(wall));
        clock.Show(wall);
        clock.OnSetTime();
        // The tolerance allows for a second passing between the write and the read back.
        EXPECT_NEAR(ReaderClock(kLunet), LocalSecondsOf(wall), 2);
        // A clearly different time in the pickers, so that a Get that does nothing cannot pass
        // with the value left from the Set.
        clock.Show(At(2001, 1, 1, 0, 0, 0));
        clock.OnGetTime();
        EXPECT_NEAR(LocalSecondsOf(clock.Shown()), LocalSecondsOf(wall), 2);
    }

    // "Get Host PC Time": the PC's present moment, whatever the pickers show.
    const int64_t now = 1774785600; // 2026-03-29 12:00:00 UTC, summer time in Berlin since 01:00 UTC
    // A clock that stands still makes the expected text exact: 12:00 UTC plus the two hours of
    // summer time is 14:00.
    UtcClock() = [now] { return now; };
    clock.m_checkHostTime->SetValue(true);
    clock.OnHostPCTime();
    EXPECT_FALSE(clock.m_dateDevice->IsEnabled());
    EXPECT_EQ(Text(clock.Shown()), "2026-03-29 14:00:00");
    // With the check box set, this time must not reach the reader.
    clock.Show(At(2010, 5, 5, 5, 5, 5));
    clock.OnSetTime();
    // The reader is expected to hold local seconds, here 1774785600 + 7200 = 1774792800.
    EXPECT_NEAR(ReaderClock(kLunet), UtcToLocalTime(static_cast<int32_t>(now)), 2);
    // SetValue on a wxCheckBox sends no event, so the handler is called after it to enable the
    // pickers again.
    clock.m_checkHostTime->SetValue(false);
    clock.OnHostPCTime();
    EXPECT_TRUE(clock.m_dateDevice->IsEnabled());

    // A reader without a valid time, and readers that do not answer.
    ASSERT_EQ(sim::SetReaderClockValid(kLunet, false), 0);
    // The read itself works; a clock marked as not valid is shown as the first moment of 2000.
    clock.OnGetTime();
    EXPECT_EQ(Text(clock.Shown()), "2000-01-01 00:00:00");
    clock.Show(At(2020, 2, 2, 2, 2, 2));
    // Makes one coming call of that name fail with -201. It is used up by that call, so later
    // calls get through again.
    sim::FailNext("SelectTimeFromDevice", -201);
    clock.OnGetTime();
    EXPECT_EQ(StatusText(), "Fail to get time from Device[ID:259]");
    EXPECT_EQ(Text(clock.Shown()), "2020-02-02 02:02:02") << "the pickers keep their values";
    sim::FailNext("UpdateTimeToDevice", -201);
    clock.OnSetTime();
    EXPECT_EQ(StatusText(), "Fail to set time to Device[ID:259]");
    // The failed write changed nothing at the reader: its clock is still not valid.
    EXPECT_FALSE(sim::IsReaderClockValid(kLunet));
    // The prepared failure is spent, so this write arrives and makes the clock valid.
    clock.OnSetTime();
    EXPECT_TRUE(sim::IsReaderClockValid(kLunet));
}

TEST_F(OPModePages, AManagerMayUseTheClockButNeitherGetNorSetTheReadersTime)
{
    // Done before Open(), so the pages are built for the manager's rights.
    LogInAs(ADMIN_LEVEL_MANAGER);
    Open();
    for (uint32_t id : {kOrvex, kLunet}) {
        SCOPED_TRACE(id);
        CReaderInfoBasic* container = SelectReader(id);
        ASSERT_NE(container, nullptr);
        CReaderPage* page = container->PageOfKind(kKindOPMode);
        CDeviceClock* clock = nullptr;
        // An Orvex has the page class of the first generation and a Lunet that of the second. Both
        // own a clock, but the members belong to separate classes, hence the two casts.
        if (auto* first = dynamic_cast<CDeviceInfoOPModePage*>(page))
            clock = first->m_clock.get();
        else if (auto* second = dynamic_cast<CSectionOPModePage*>(page))
            clock = second->m_clock.get();
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(page->m_nDeviceID, id);
        EXPECT_FALSE(clock->m_btnGetTime->IsEnabled());
        EXPECT_FALSE(clock->m_btnSetTime->IsEnabled());
        EXPECT_TRUE(clock->m_checkHostTime->IsEnabled());
        EXPECT_TRUE(clock->m_dateDevice->IsEnabled());
        EXPECT_TRUE(clock->m_timeDevice->IsEnabled());
        // The handlers ask the right themselves.
        sim::Reset();
        // Called directly, because a disabled button would never reach the handlers. The counts of
        // 0 below show that the right is checked again before the reader is asked.
        clock->OnGetTime();
        clock->OnSetTime();
        EXPECT_EQ(sim::CallCount("SelectTimeFromDevice"), 0);
        EXPECT_EQ(sim::CallCount("UpdateTimeToDevice"), 0);
    }
}

// ---- The first generation's card options and writes ----

TEST_F(OPModePages, AnOrvexWithoutCardModuleHasNoCardOptionsAndALayoutlessConfigurationIsNeverWritten)
{
    // The Mifare Orvex's card configuration carries no layout.
    MifareConfig bare{};
    // The layout stays zero. Option index 1 is what the page later shows as "Mifare CSN only".
    bare.nOptionIndex = 1;
    ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareConfigToDevice, Device(kOrvex), &bare), 0);
    Open();

    sim::Reset();
    auto* plain = Show<CORXReaderInfoOPMode>(kOrvexPlain);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_nDeviceID, kOrvexPlain);
    // Without a Mifare module the page must not even ask for a card configuration.
    EXPECT_EQ(sim::CallCount("GetMifareConfigFromDevice"), 0);
    const wxWindow* cardControls[] = {plain->m_groupCard, plain->m_checkNotUseCard, plain->m_comboReadingMode,
                                      plain->m_btnCardLayout};
    for (const wxWindow* control : cardControls)
        EXPECT_FALSE(control->IsEnabled());
    // The schedules do not depend on a card module, so their lists stay usable.
    EXPECT_TRUE(plain->m_comboMode[0]->IsEnabled());

    auto* page = Show<CORXReaderInfoOPMode>(kOrvex);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->m_groupCard->IsEnabled());
    EXPECT_EQ(page->m_comboReadingMode->GetStringSelection(), "Mifare CSN only");
    // "Not use card" takes the template check box and the layout button with it.
    page->m_checkNotUseCard->SetValue(true);
    page->OnNotUseCard();
    EXPECT_FALSE(page->m_checkTemplate->IsEnabled());
    EXPECT_FALSE(page->m_btnCardLayout->IsEnabled());
    page->m_checkNotUseCard->SetValue(false);
    page->OnNotUseCard();
    EXPECT_TRUE(page->m_btnCardLayout->IsEnabled());
    // Left checked on purpose: the page now differs from the reader, so the Apply below has a card
    // option it could send.
    page->m_checkNotUseCard->SetValue(true);
    page->OnNotUseCard();

    sim::Reset();
    SelectReader(kOrvex)->OnApply();
    EXPECT_EQ(sim::CallCount("SetMifareConfigToDevice"), 0);
    MifareConfig held{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, Device(kOrvex), &held), 0);
    // The flag would be 1 had the checked "Not use card" been written.
    EXPECT_EQ(held.nOptionFlag, 0) << "the reader keeps its card configuration";
}

TEST_F(OPModePages, ApplyCurrentPageSendsTheOperationBlockAloneAndTheCardOptionsToACardReader)
{
    // The shown reader's card layout begins at block 4; the target holds a
    // Wiegand section of its own.
    MifareConfig config{};
    // Read, changed and written back, so the rest of the layout keeps the reader's own values.
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, Device(kOrvex), &config), 0);
    config.layout.nCisBlock = 4;
    config.nOptionIndex = 0;
    ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareConfigToDevice, Device(kOrvex), &config), 0);
    auto mark = std::make_unique<DeviceInfoUpdate>();
    mark->body.wiegand[0] = 0x77;
    // Names the section to write; the marked byte is the target's own and must survive the later
    // Apply.
    mark->Set({DEVINFO_WIEGAND});
    ASSERT_EQ(OSTREL_CALL(Fleet, SetDeviceInfoToORVX, Device(kOrvex2), mark.get()), 0);
    Open();

    auto* page = Show<CORXReaderInfoOPMode>(kOrvex);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Choose(page->m_modes, 0, 1));
    // Each control is set and then its handler called, because the handlers carry the choice into
    // the page's block and setting a control from code sends no event.
    page->m_checkDouble[2]->SetValue(true);
    page->OnDoubleMode(2);
    page->m_comboFormatType->SetSelection(1);
    page->OnCardIDFormat();
    page->m_checkNotUseCard->SetValue(true);
    page->OnNotUseCard();
    // A copy taken before anything is sent. Target and shown reader are both compared with it, so
    // a change that Apply made to the page's block would show.
    std::array<uint8_t, 100> block{};
    std::memcpy(block.data(), page->m_pBlock, block.size());

    sim::Reset();
    EXPECT_TRUE(SelectReader(kOrvex)->ApplyToTarget(Device(kOrvex2), false));
    auto target = std::make_unique<DeviceInfo>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, Device(kOrvex2), target.get()), 0);
    EXPECT_EQ(std::memcmp(target->opMode, block.data(), block.size()), 0);
    EXPECT_EQ(target->wiegand[0], 0x77) << "no other section goes with the block";
    MifareConfig sent{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, Device(kOrvex2), &sent), 0);
    // The flag comes from "Not use card" and block 4 from the shown reader's layout: the target
    // gets the options together with the layout they belong to.
    EXPECT_EQ(sent.nOptionFlag, 1);
    EXPECT_EQ(sent.layout.nCisBlock, 4);
    // The block goes out in a single write.
    EXPECT_EQ(sim::CallCount("SetDeviceInfoToORVX"), 1);

    // The container's own Apply sends the block with the card options.
    sim::Reset();
    SelectReader(kOrvex)->OnApply();
    EXPECT_EQ(sim::CallCount("SetMifareConfigToDevice"), 1);
    auto own = std::make_unique<DeviceInfo>();
    ASSERT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, Device(kOrvex), own.get()), 0);
    EXPECT_EQ(std::memcmp(own->opMode, block.data(), block.size()), 0);
}

// ---- The second generation ----

TEST_F(OPModePages, KavioCardUseAndDoubleModeTakeTheirCodes)
{
    Open();
    auto* page = Show<CKVOReaderInfoOPMode>(kKavio);
    ASSERT_NE(page, nullptr);
    // Reads from the reader rather than from the page, so the checks below see what was really
    // written. The null stands for the matching options, which are not wanted here.
    auto held = [] {
        KavioOPModeInfo info{};
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, TheApp().FindDevice(kKavio), &info, nullptr), 0);
        return info;
    };

    struct Card {
        bool notUsed;
        bool onCard;
        uint32_t code;
    };
    // "Not used" outweighs the template box: both cases with it give 135. Otherwise the box
    // decides, 1073 without the template on the card and 1074 with it.
    for (const Card& c : {Card{true, false, 135}, Card{false, false, 1073}, Card{false, true, 1074},
                          Card{true, true, 135}}) {
        SCOPED_TRACE(c.code);
        // Both boxes are set before the one handler call, so the handler sees the finished pair.
        page->m_checkTemplate->SetValue(c.onCard);
        page->m_checkNotUseMifare->SetValue(c.notUsed);
        page->OnNotUseMifare();
        EXPECT_EQ(page->WriteToDevice(kKavio, 0), 1);
        EXPECT_EQ(held().nCardUse, c.code);
    }

    struct Double {
        uint32_t schedule;
        uint32_t inUse;
    };
    // Choosing 253 turns the double mode off, while another schedule such as 2 turns it on; the
    // schedule itself is stored in both cases.
    for (const Double& d : {Double{2, 1}, Double{253, 0}}) {
        SCOPED_TRACE(d.schedule);
        page->m_modes.Select(page->m_comboDoubleMode, d.schedule);
        page->OnDoubleMode();
        EXPECT_EQ(page->WriteToDevice(kKavio, 0), 1);
        EXPECT_EQ(held().nDoubleModeInUse, d.inUse);
        EXPECT_EQ(held().nDoubleMode, d.schedule);
    }
    // Not in use shows 253 whatever schedule the record holds.
    page->m_Kavio.nDoubleModeInUse = 0;
    // Set in the record, past the list, to check the way back: FillControls has to let the in-use
    // flag outweigh the stored schedule.
    page->m_Kavio.nDoubleMode = 2;
    page->FillControls();
    EXPECT_EQ(Shown(page->m_modes, page->m_comboDoubleMode), 253u);
    page->m_Kavio.nDoubleModeInUse = 1;
    page->FillControls();
    EXPECT_EQ(Shown(page->m_modes, page->m_comboDoubleMode), 2u);
}

TEST_F(OPModePages, LunetOptionsFollowTheReaderAndItsLink)
{
    // A Lunet reached through the server on the LAN offers server matching; one
    // attached to a PC, or on a serial line, does not.
    SeedDevice(0x111, MODEL_LUNET, "Direct", 0, false, "LNT-M");
    SeedDevice(0x112, MODEL_LUNET, "Serial", 0, false, "LNT-M");
    // Done before Open(), so that the link type is known when the console first looks at this
    // reader.
    ASSERT_EQ(sim::SetReaderConnType(0x112, CONN_RS485), 0);
    // The plain Lunet holds "template on the card" from an earlier console.
    LunetOPModeInfo onCard{};
    // Reads the whole record first, so that writing it back changes the card use and nothing else.
    // The nulls leave the matching options out.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, Device(kLunetPlain), &onCard, nullptr), 0);
    onCard.nCardUse = 2;
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateOPModeInfoToLNT, Device(kLunetPlain), &onCard, nullptr), 0);
    Open();
    // Attached to a console PC, as its device list entry says.
    Device(0x111)->bDirect = 1;

    struct Link {
        uint32_t id;
        bool serverMatching;
    };
    for (const Link& link : {Link{kLunet, true}, Link{0x111, false}, Link{0x112, false}}) {
        SCOPED_TRACE(link.id);
        auto* page = Show<CLNTReaderInfoOPMode>(link.id);
        ASSERT_NE(page, nullptr);
        // Makes sure that the state of the list belongs to this reader and not to the one shown
        // before.
        EXPECT_EQ(page->m_nDeviceID, link.id);
        EXPECT_EQ(page->m_comboServerMatching->IsEnabled(), link.serverMatching);
    }

    // A Lunet without card module: the card options are off and it is written with card use 1.
    auto* page = Show<CLNTReaderInfoOPMode>(kLunetPlain);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->m_checkNotUseMifare->IsEnabled());
    // Even with the card options switched off, the page shows what the reader holds: card use 2
    // from above.
    EXPECT_TRUE(page->m_checkTemplate->GetValue());
    EXPECT_EQ(page->WriteToDevice(kLunetPlain, 0), 1);
    LunetOPModeInfo written{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, Device(kLunetPlain), &written, nullptr), 0);
    // The held 2 is replaced on the first write, although the operator changed nothing.
    EXPECT_EQ(written.nCardUse, 1u);

    // Shown again without the reload flag: no read; with it: read again.
    sim::Reset();
    // The page already holds this reader, so success is returned without asking it.
    EXPECT_EQ(page->ReadFromDevice(kLunetPlain), 1);
    EXPECT_EQ(sim::CallCount("SelectOPModeInfoFromLNT"), 0);
    TheApp().m_bSelectionLoading = 1;
    EXPECT_EQ(page->ReadFromDevice(kLunetPlain), 1);
    EXPECT_EQ(sim::CallCount("SelectOPModeInfoFromLNT"), 1);
    // The page clears the flag after reading, so one request gives one read.
    EXPECT_EQ(TheApp().m_bSelectionLoading, 0);

    // A read that fails resets the page: "Matching Timeout" back at "20 sec".
    page->m_comboMatchingTimeout->SetSelection(0);
    // Without the flag the page would not read at all, and the prepared failure would stay waiting
    // for a later call.
    TheApp().m_bSelectionLoading = 1;
    sim::FailNext("SelectOPModeInfoFromLNT", -201);
    EXPECT_EQ(page->ReadFromDevice(kLunetPlain), 0);
    EXPECT_EQ(page->m_comboMatchingTimeout->GetStringSelection(), "20 sec");
    // 262 is 0x106 in decimal.
    EXPECT_EQ(StatusText(), "Fail to read parameters from Device[ID:262]");
}

TEST_F(OPModePages, AnOperationModeWriteLeavesTheMatchingOptionsAsTheyWere)
{
    // Every byte of the matching options marked, the reserved ones included.
    MatchingOptionInfo marked{};
    auto* bytes = reinterpret_cast<uint8_t*>(&marked);
    // Byte 0 becomes 0xA0, byte 1 0xA1 and so on. Neighbouring bytes differ, so a shifted or
    // cleared byte shows in the comparison.
    for (size_t i = 0; i < sizeof marked; ++i)
        bytes[i] = static_cast<uint8_t>(0xA0 + i);
    // The console's own template settings, so that no reader is questioned.
    marked.bTemplateEncryption = 0;
    marked.nTemplateFormat = 0;
    // With null for the operation mode record, just the matching options are written.
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateOPModeInfoToLNT, Device(kLunet), nullptr, &marked), 0);
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateOPModeInfoToKVO, Device(kKavio), nullptr, &marked), 0);
    Open();

    auto* lunet = Show<CLNTReaderInfoOPMode>(kLunet);
    ASSERT_NE(lunet, nullptr);
    ASSERT_TRUE(Choose(lunet->m_modes, 9, 2));
    EXPECT_EQ(lunet->WriteToDevice(kLunet, 0), 1);
    auto* kavio = Show<CKVOReaderInfoOPMode>(kKavio);
    ASSERT_NE(kavio, nullptr);
    ASSERT_TRUE(Choose(kavio->m_modes, 0, 2));
    EXPECT_EQ(kavio->WriteToDevice(kKavio, 0), 1);

    MatchingOptionInfo lunetHeld{};
    LunetOPModeInfo lunetMode{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, Device(kLunet), &lunetMode, &lunetHeld), 0);
    // Compares raw bytes, so reserved ones count as well as named fields.
    EXPECT_EQ(std::memcmp(&lunetHeld, &marked, sizeof marked), 0);
    // Proves that the write took place; otherwise unchanged matching options would show nothing.
    EXPECT_EQ(lunetMode.nSchedule[9], 2u);
    MatchingOptionInfo kavioHeld{};
    KavioOPModeInfo kavioMode{};
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, Device(kKavio), &kavioMode, &kavioHeld), 0);
    EXPECT_EQ(std::memcmp(&kavioHeld, &marked, sizeof marked), 0);
    EXPECT_EQ(kavioMode.nSchedule[0], 2u);
}

TEST_F(OPModePages, TheKavioInterphoneOptionIsKeptPerReader)
{
    Open();
    auto* page = Show<CKVOReaderInfoOPMode>(kKavio);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_comboInterphone->GetSelection(), 0);
    auto option = [](uint32_t id) {
        // Starts at a value that is no expected option, so a call that fills in nothing cannot
        // pass as 0 or 1.
        uint8_t value = 9;
        EXPECT_EQ(OSTREL_CALL(Fleet, GetInterphoneOptionFromDevice, TheApp().FindDevice(id), &value), 0);
        return value;
    };

    // Apply to Others sends the chosen option to every target, and a later
    // Apply still gives it to the shown reader.
    page->m_comboInterphone->SetSelection(1);
    CReaderInfoBasic* container = SelectReader(kKavio);
    for (uint32_t target : {kKavio2, kKavio3})
        EXPECT_TRUE(container->ApplyToTarget(Device(target), false));
    EXPECT_EQ(option(kKavio2), 1);
    EXPECT_EQ(option(kKavio3), 1);
    // Sending to others leaves the shown reader alone. The page must still know that this reader
    // holds 0, or the next Apply would skip it.
    EXPECT_EQ(option(kKavio), 0);
    EXPECT_EQ(page->WriteToDevice(kKavio, 0), 1);
    EXPECT_EQ(option(kKavio), 1);
    // Unchanged since: an Apply sends nothing more.
    sim::Reset();
    // The last write left reader and list both at 1, so there is no difference to send.
    EXPECT_EQ(page->WriteToDevice(kKavio, 0), 1);
    EXPECT_EQ(sim::CallCount("SetInterphoneOptionToDevice"), 0);

    // A reader that cannot tell its option: the list falls back to "Not Use".
    sim::FailNext("GetInterphoneOptionFromDevice", -201);
    // Forces a real read, which then meets the prepared failure.
    TheApp().m_bSelectionLoading = 1;
    // The operation mode record was read, so the page counts as loaded; the missing option is
    // reported in the status text alone.
    EXPECT_EQ(page->ReadFromDevice(kKavio), 1);
    EXPECT_EQ(page->m_comboInterphone->GetSelection(), 0);
    EXPECT_EQ(StatusText(), "Fail to read parameters from Device(s) in Door");
    // What it holds is not known: the next Apply sends the choice.
    sim::Reset();
    EXPECT_EQ(page->WriteToDevice(kKavio, 0), 1);
    EXPECT_EQ(sim::CallCount("SetInterphoneOptionToDevice"), 1);
    // The reader held 1 until now. Had the page taken the fallback 0 for the reader's own value,
    // it would have seen no difference and left the 1 in place.
    EXPECT_EQ(option(kKavio), 0);
}

// ---- A newcomer's walk ----

TEST_F(OPModePages, ANewcomerChangesAScheduleAppliesAndFindsItAgain)
{
    Open();
    (*frame)->SetSize(1280, 800);
    // The window is put on the screen only when screenshots are wanted; the checks work without
    // it.
    if (!ScreenshotFolder().empty())
        (*frame)->Show();
    struct Walk {
        uint32_t id;
        // A reader to switch to and back from, so that the shown page has to be filled again.
        uint32_t other;
        const char* shot;
    };
    for (const Walk& walk : {Walk{kOrvex, kRundo, "opmode-orvex.png"}, Walk{kLunet, kKavio, "opmode-lunet.png"},
                             Walk{kSelka, kOrvex, "opmode-selka.png"}, Walk{kKavio, kLunet, "opmode-kavio.png"}}) {
        SCOPED_TRACE(walk.id);
        CReaderInfoBasic* container = SelectReader(walk.id);
        ASSERT_NE(container, nullptr);
        CReaderPage* page = container->PageOfKind(kKindOPMode);
        ASSERT_EQ(page->m_nDeviceID, walk.id);
        CScheduleModes* modes = nullptr;
        CDeviceClock* clock = nullptr;
        if (auto* first = dynamic_cast<CDeviceInfoOPModePage*>(page)) {
            modes = &first->m_modes;
            clock = first->m_clock.get();
        } else {
            auto* second = dynamic_cast<CSectionOPModePage*>(page);
            ASSERT_NE(second, nullptr);
            modes = &second->m_modes;
            clock = second->m_clock.get();
        }
        // The clock runs; the reader's time comes and goes.
        const LocalDateTime before = clock->Shown();
        clock->OnClockTimer();
        // Compared in seconds, so a tick across midnight or a month's end also counts as one.
        EXPECT_EQ(LocalSecondsOf(clock->Shown()), LocalSecondsOf(before) + 1);
        clock->OnGetTime();
        EXPECT_NEAR(LocalSecondsOf(clock->Shown()), ReaderClock(walk.id), 2);
        clock->OnSetTime();

        // The factory gives the first mode 254; the operator gives it "Office Hours".
        ASSERT_TRUE(Choose(*modes, 1, 253));
        // Mode 1 was put at 253 first, so a schedule it held cannot stand in the way of this
        // choice.
        ASSERT_TRUE(Choose(*modes, 0, 1));
        container->OnApply();
        if (!ScreenshotFolder().empty())
            SaveScreenshot(frame->frame.get(), walk.shot);
        CReaderInfoBasic* other = SelectReader(walk.other);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->PageOfKind(kKindOPMode)->m_nDeviceID, walk.other);
        container = SelectReader(walk.id);
        ASSERT_NE(container, nullptr);
        page = container->PageOfKind(kKindOPMode);
        // modes still points into the page found at the start of the walk, so the test relies on
        // that page living on while another reader is selected.
        EXPECT_EQ(Shown(*modes, modes->Modes()[0].choice), 1u);
        // Read afresh from the reader, it still holds the change.
        TheApp().m_bSelectionLoading = 1;
        // Pages of this generation show a block of the device information that the container
        // loads, so the device is read before the tab is filled. The other pages read their own
        // record.
        if (container->GetModel().generation == kGenerationA)
            container->LoadDevice(walk.id);
        container->LoadCurrentTab();
        EXPECT_EQ(Shown(*modes, modes->Modes()[0].choice), 1u);
        // Time zone 1 as SetUp named it: the operator finds the name, not just the id.
        EXPECT_EQ(modes->Modes()[0].choice->GetStringSelection(), "Office Hours");
    }
}

} // namespace
