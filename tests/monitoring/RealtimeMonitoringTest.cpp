// The road of a realtime event: from a reader through the monitoring
// library's thread to the realtime page, its rights, pause, alarm and tree
// filters, the alarm rows and their confirmation, and the list's limit.

#include <array>
#include <fstream>
#include <iterator>
#include <thread>

#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/core/EventNames.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/VigilOps.h"
#include "monitoring/EventPhotoPath.h"
#include "monitoring/InformEventDlg.h"
#include "monitoring/Monitoring.h"
#include "monitoring/MonitoringDialogs.h"
#include "monitoring/MonitoringRealTime.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutBar.h"
#include "shell/ShortcutPanes.h"
#include "tests/monitoring/RealtimeTesting.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
using ostrel::monitoring::MonitoredDoorList;

namespace {

// The low 24 bits are the number the Device ID column shows: 0x01000101 gives 0x101, so 257, and
// 0x01000102 gives 258. The expected texts in the tests below rest on this.
constexpr uint32_t kReaderA = 0x01000101; // first reader of the door
constexpr uint32_t kReaderB = 0x01000102; // second reader of the door
constexpr uint32_t kReaderZ = 0x01000103; // reader of the zone, in no door
constexpr uint32_t kDoorGroup = 50, kDoor = 60, kZone = 70;

// Builds an event by hand for HandleEvent or AddEventRow, which skips the readers and the
// library's thread. The defaults give a plain event of the first reader, user 7, without a photo.
// The time is fixed, so the Date column has a known text.
MonitoringEventInfo Event(uint32_t index, uint16_t code, uint32_t device = kReaderA, uint32_t user = 7,
                          int32_t imageFlag = 0)
{
    MonitoringEventInfo event{};
    event.nIndex = index;
    event.nTime = 1'700'000'000;
    event.nEventCode = code;
    event.nUserID = user;
    event.nDeviceID = device;
    event.nImageFlag = imageFlag;
    return event;
}

// The alarm settings the server keeps: code, acknowledge, sound id, play count.
void StoreAlarmSettings(std::initializer_list<std::array<int, 4>> settings)
{
    // Every setting gets the same priority, so the tests using this helper differ only in
    // acknowledgement, sound and play count. The page learns of stored settings through
    // ReloadEventInfo, which the callers run afterwards.
    CObLinkedList list;
    for (const auto& [code, acknowledge, soundId, playCount] : settings) {
        EventInfo info{};
        info.nEventCode = code;
        info.nPriority = 2;
        info.nAcknowledge = acknowledge;
        info.nSoundID = static_cast<uint16_t>(soundId);
        info.nPlayCount = static_cast<uint16_t>(playCount);
        AddRecordCopy(list, info);
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with whatever settings the
    // server then has.
    ASSERT_GE(OSTREL_CALL(Vigil, UpdateEventInfo, &list), 0);
}

// The bytes of the current event photo file; empty when there is none.
std::string EventPhotoBytes()
{
    // Opened as binary so that no byte is changed on reading. A file that can't be opened and an
    // empty file both give an empty string, so callers can't tell the two apart.
    std::ifstream in(ostrel::monitoring::GetEventPhotoPath(), std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// The photo the realtime tests' readers (all Tarvos) take at kPhotoTime.
constexpr int32_t kPhotoTime = 1'700'000'000;
// Makes the expected bytes again from reader, model and time, so no picture has to be stored with
// the tests. An event matches only when it was reported with kPhotoTime; that's why the photo
// tests use ReportEventAt and not ReportEvent.
std::string PhotoOf(uint32_t reader)
{
    return ostrel::sim::MakeEventPhoto(reader, MODEL_TARVO, kPhotoTime);
}

// Returns the result of the insert, which the caller takes as the sound's id for an alarm setting
// and checks to be above 0.
int StoreSound(const char* name)
{
    AlarmSWInfo sound{};
    CopyRecordText(sound.szFileName, name);
    return OSTREL_CALL(Fleet, InsertAlarmSWInfo, &sound);
}

// Joins two windows: the main frame, whose Monitoring tree does the filtering, and a separate
// frame that holds the page under test. Tests of the page's own rules call HandleEvent or
// AddEventRow directly and read the rows at once. Those that go through a simulated reader must
// call StartMonitoring first and then pump events until the rows arrive.
class Realtime : public RealtimeTest {
protected:
    void SetUp() override
    {
        // The base class comes first, and the devices and doors must be in the store before the
        // main frame is made: the tree items for the door group, the door and its readers come
        // from them, not from code in this fixture.
        RealtimeTest::SetUp();
        SeedDevice(kReaderA, 4, "In");
        SeedDevice(kReaderB, 4, "Out");
        SeedDevice(kReaderZ, 4, "Vault reader");
        // The Monitoring tree: a door group with a door of two readers, a zone with one.
        SeedDoors({{kDoorGroup, 0, "Building"}}, {{kDoor, kDoorGroup, "Front door", kReaderA, kReaderB}});
        frame = std::make_unique<FrameHolder<>>(nullptr);
        ASSERT_TRUE(frame->loaded);
        CPSMainTreeCtrl* tree = (*frame)->m_pMonitoringTree;
        // The zone is not seeded like the doors but hung into the loaded tree by hand, with its
        // reader below it. Both records are members of the fixture, so the addresses given to the
        // tree stay valid for as long as the frame lives.
        const wxTreeItemId zone = tree->AppendItem(tree->GetRootItem(), "Vault", 3, 3);
        zoneRecord = Record(kZone, "Vault", 0, TREE_ZONE, 1);
        readerZRecord = Record(kReaderZ, "Vault reader", kZone, TREE_READER, 2, 4);
        tree->SetItemRecord(zone, &zoneRecord);
        tree->SetItemRecord(tree->AppendItem(zone, "Vault reader", 3, 3), &readerZRecord);
        // The door list already holds this struct's address, so filling it here, before the page
        // is made, is enough for the page to find the door of either reader.
        doorStatus = {kReaderA, kReaderB, static_cast<int32_t>(kDoor), "Front door"};
        // The page in a window of its own, as the monitoring view's tab shows it.
        pageFrame = new wxFrame(nullptr, wxID_ANY, "Realtime Monitoring", wxDefaultPosition, wxSize(980, 420));
        page = new CMonitoringRealTime(pageFrame, doors);
        pageFrame->Show();
        // Starts each test at the root, where events of every reader in the tree are shown; a test
        // that needs a narrower filter selects another item itself.
        Select("");
    }
    // The page goes first, while its parent window and the main frame with the tree still exist.
    // Destroy is the wxWidgets way to end a top-level window. The base class is torn down last,
    // the reverse of SetUp.
    void TearDown() override
    {
        delete page;
        pageFrame->Destroy();
        frame.reset();
        RealtimeTest::TearDown();
    }
    // Selects the Monitoring tree's item of that text (empty: the root).
    void Select(const wxString& text)
    {
        // An empty text must be handled apart, since the root is reached by position and not by
        // its label.
        CPSMainTreeCtrl* tree = (*frame)->m_pMonitoringTree;
        const wxTreeItemId item = text.empty() ? tree->GetRootItem() : FindItemByText(*tree, text);
        ASSERT_TRUE(item.IsOk()) << text;
        tree->SelectItem(item);
        // Handles what the selection left pending, so the next event already meets the new filter.
        PumpPending();
    }
    // Reads the text as displayed, so the row is the place on screen after any sorting, not the
    // order of arrival.
    wxString Cell(long row, int column) const { return page->m_listEvent->GetItemText(row, column); }
    size_t Rows() const { return page->m_listEvent->GetRecordCount(); }

    // Owns the main frame; reset in TearDown after the page is gone.
    std::unique_ptr<FrameHolder<>> frame;
    wxFrame* pageFrame = nullptr;
    TreeItemData zoneRecord{}, readerZRecord{};
    // Must be declared before the door list below, which takes its address when the fixture is
    // constructed.
    DoorStatusInfo doorStatus{};
    MonitoredDoorList doors{&doorStatus};
    CMonitoringRealTime* page = nullptr;
};

// Runs in three stages: a callback of the test's own, then the page's callback in its place, then
// no page at all.
TEST_F(Realtime, EventsComeFromTheLibraryThreadInTheOrderTheReadersReportThem)
{
    // The library's own side: the callback runs on a thread of the library.
    static std::atomic<int> calls{0};
    // The callback is a lambda without captures, so it can only reach statics. These two are plain
    // variables written before the atomic counter goes up; once the test reads 1 from the counter,
    // it also sees their new values.
    static std::thread::id caller;
    static MonitoringEventInfo last{};
    ASSERT_EQ(OSTREL_CALL(Vigil, SelectMonitoringData, 1000, [](MonitoringEventInfo* event) {
                  caller = std::this_thread::get_id();
                  // Copies the record, so the test can look at it after the callback has returned.
                  last = *event;
                  ++calls;
              }),
              0);
    // A positive result is the event's index in the log, the same number the callback must receive
    // in nIndex; a negative one is an error.
    const int index = ostrel::sim::ReportEvent(kReaderB, 55, 4001);
    ASSERT_GT(index, 0);
    ASSERT_TRUE(PumpUntil([] { return calls.load() == 1; }));
    EXPECT_NE(caller, std::this_thread::get_id());
    EXPECT_EQ(last.nIndex, static_cast<uint32_t>(index));
    EXPECT_EQ(last.nEventCode, 55);
    EXPECT_EQ(last.nUserID, 4001u);
    EXPECT_EQ(last.nDeviceID, kReaderB);
    EXPECT_TRUE(IsValidLocalTime(last.nTime));
    // A disconnected reader reports nothing.
    ostrel::sim::SetConnected(kReaderA, false);
    // The error code comes back in place of an index. The reader has to be connected again,
    // because the page's part of the test reports from it.
    EXPECT_EQ(ostrel::sim::ReportEvent(kReaderA, 55, 1), ostrel::sim::kReaderUnreachable);
    ostrel::sim::SetConnected(kReaderA, true);

    // The page's start: its callback, then rows in the order reported, each
    // with its event-log index in the hidden column.
    page->StartMonitoring();
    // Keeps the returned indices in the order of reporting, to be compared with the hidden column
    // row by row. Code 160 is an input's event, so it is reported with user 0.
    std::vector<int> indices;
    for (uint16_t code : {39, 47, 160})
        indices.push_back(ostrel::sim::ReportEvent(kReaderA, code, code == 160 ? 0 : 4001));
    ASSERT_TRUE(PumpUntil([this] { return Rows() == 3; }));
    for (long row = 0; row < 3; ++row)
        EXPECT_EQ(Cell(row, CMonitorReportControl::kColNo), wxString::Format("%d", indices[row])) << row;
    EXPECT_EQ(Cell(0, CMonitorReportControl::kColEvent), "Verify Success");
    // 0x01000101 without its top byte is 0x101, so 257.
    EXPECT_EQ(Cell(0, CMonitorReportControl::kColDeviceID), "257");
    EXPECT_EQ(Cell(2, CMonitorReportControl::kColEvent), "Detect Internal Input #0");
    // Three more events were reported since, yet the test's counter stands still: registering a
    // callback replaces the one before.
    EXPECT_EQ(calls.load(), 1) << "the page's callback replaced the test's";

    // Once the page is gone, events are ignored.
    delete page;
    // Cleared at once, because a failing ASSERT on the next line would jump to TearDown, which
    // deletes this pointer; deleting null does nothing.
    page = nullptr;
    ASSERT_GT(ostrel::sim::ReportEvent(kReaderA, 39, 1), 0);
    // A condition that is never true turns the wait into a fixed span of event handling. A late
    // event would have to show itself here.
    PumpUntil([] { return false; }, 300);
    // A new page is needed to read the rows and for TearDown to delete. It starts empty: the event
    // reported in between was not kept for it.
    page = new CMonitoringRealTime(pageFrame, doors);
    EXPECT_EQ(Rows(), 0u);
}

// StartMonitoring works in two steps, reading the event list and then registering the callback,
// and each step has its own message. The test breaks one step at a time.
TEST_F(Realtime, StartReportsAFailedReadAndRegistersNothing)
{
    ostrel::sim::Reset();
    ostrel::sim::FailNext("SelectEventList", -502);
    ExpectMessageBox();
    page->StartMonitoring();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    // The failed read must end the start early, so the registration call is never made.
    EXPECT_EQ(ostrel::sim::CallCount("SelectMonitoringData"), 0);

    // The failure set for the read is used up by now, so this second start gets past the read and
    // fails at the registration.
    ostrel::sim::FailNext("SelectMonitoringData", -201);
    ExpectMessageBox();
    page->StartMonitoring();
    EXPECT_EQ(MessageTexts().back(), "RealtimeMonitoring Staring Fail");
}

// Each case sends one event through HandleEvent and checks four results separately: row, alarm
// look, message and sound. They don't go together: a paused alarm gives sound and message but no
// row, and an alarm without acknowledgement gives only a plain row.
TEST_F(Realtime, RoadOfAnEventByRightsPauseAndAlarmSetting)
{
    const int soundId = StoreSound("siren.wav");
    ASSERT_GT(soundId, 0);
    // 39 alarms with acknowledgement and a looping sound; 47 alarms without
    // acknowledgement, silently; 55 has no setting.
    StoreAlarmSettings({{39, 1, soundId, 0}, {47, 0, 0, 0}});
    // The page works from settings it has loaded; without this call it would not know the ones
    // just stored.
    page->ReloadEventInfo();

    struct Case {
        const char* what;
        // As the cases name them: 1 is the administrator, 3 the manager, 4 the user and 5 a custom
        // level. Only for the custom level do the rights below decide.
        int level;
        std::vector<PrivilegeInfo> rights;
        uint32_t device;
        bool paused;
        uint16_t code;
        int32_t time;
        bool row;
        // Looked at only when a row is expected; a case without a row leaves it false.
        bool alarmRow;
        bool message;
        bool sound;
    };
    const int32_t t = 1'700'000'000;
    const Case cases[] = {
        {"administrator, plain event", 1, {}, kReaderA, false, 55, t, true, false, false, false},
        {"manager sees every event", 3, {}, kReaderA, false, 55, t, true, false, false, false},
        {"user level sees none", 4, {}, kReaderA, false, 55, t, false, false, false, false},
        {"custom level without a Device right", 5, {FeatureRight(4, 4)}, kReaderA, false, 55, t, false, false, false,
         false},
        {"custom level with a Device right", 5, {FeatureRight(5, 1)}, kReaderA, false, 55, t, true, false, false,
         false},
        {"custom level, device not in its tree", 5, {FeatureRight(5, 1)}, 0x01000999, false, 55, t, false, false,
         false, false},
        {"code 0 is dropped", 1, {}, kReaderA, false, 0, t, false, false, false, false},
        {"negative time is dropped", 1, {}, kReaderA, false, 55, -5, false, false, false, false},
        {"unknown code is never shown", 1, {}, kReaderA, false, 3, t, false, false, false, false},
        {"paused: plain event dropped", 1, {}, kReaderA, true, 55, t, false, false, false, false},
        {"alarm with acknowledgement", 1, {}, kReaderA, false, 39, t, true, true, true, true},
        {"paused alarm: sound and message, no row", 1, {}, kReaderA, true, 39, t, false, false, true, true},
        {"alarm without acknowledgement: plain row", 1, {}, kReaderA, false, 47, t, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rights are filled anew for each case, because the privilege list belongs to the
        // application and would carry over from the case before.
        CObLinkedList rights;
        for (const PrivilegeInfo& right : c.rights)
            AddRecordCopy(rights, right);
        FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), c.level, "admin", &rights);
        page->m_listEvent->RemoveAllRecords();
        page->m_bPaused = c.paused ? 1 : 0;
        // The sound recorder counts through all cases, so a case is judged by whether the count
        // rose, not by its value.
        const size_t playsBefore = sound.PlayCount();
        ClearModals();
        bool messageShown = false;
        // An answer is prepared only where a message is due. It closes the dialog with Cancel, so
        // the main frame is not switched to the Monitoring mode.
        if (c.message)
            ExpectModal([&](wxDialog* dialog) {
                messageShown = dialog->GetTitle() == "Alarm Event Message";
                return wxID_CANCEL;
            });
        MonitoringEventInfo event = Event(1, c.code, c.device);
        event.nTime = c.time;
        // Called on the test's own thread, and the message runs inside the call, so the results
        // can be checked right after it without pumping.
        page->HandleEvent(event);
        EXPECT_EQ(Rows(), c.row ? 1u : 0u);
        if (c.row) {
            // Record 0 exists only when a row was added, hence the condition around these checks.
            EXPECT_EQ(page->m_listEvent->GetRecord(0).bAlarm, c.alarmRow);
            EXPECT_EQ(Cell(0, CMonitorReportControl::kColStatus), c.alarmRow ? "Alarm under arming" : "");
        }
        EXPECT_EQ(messageShown, c.message);
        EXPECT_EQ(sound.PlayCount() > playsBefore, c.sound);
        // The flag must be back at 0 after every case, also after one that opened the message.
        EXPECT_EQ(page->m_bAlarmPopupOpen, 0);
    }
    page->m_bPaused = 0;
    // The last case that plays anything is the paused alarm with code 39, whose setting has play
    // count 0; the code 47 case after it is silent.
    EXPECT_TRUE(sound.loops.back()) << "a play count of 0 loops";
    EXPECT_EQ(sound.plays.back(), ostrel::monitoring::LocalSoundPath("siren.wav"));
}

// Uses the door's second reader for the first alarm, to show that either reader leads to the same
// door item.
TEST_F(Realtime, AcknowledgedAlarmBlinksTheDoorAndIsConfirmedBySelectingIt)
{
    // Sound id 0 keeps the alarm silent, so only the message, the blinking and the row are at
    // play.
    StoreAlarmSettings({{39, 1, 0, 0}});
    page->ReloadEventInfo();
    wxString message;
    // The text has to be read inside this function, while the dialog exists. The cast relies on
    // the acknowledged alarm opening a CInformEventDlg.
    ExpectModal([&](wxDialog* dialog) {
        message = static_cast<CInformEventDlg*>(dialog)->FormatMessage();
        SaveHiddenWindowScreenshot(dialog, "alarm-event-message.png");
        return wxID_OK; // "Move Monitoring Menu"
    });
    page->HandleEvent(Event(9, 39, kReaderB));
    // Reader B is 0x01000102, shown as 258.
    EXPECT_TRUE(message.StartsWith("Device :258\n\n")) << message;
    EXPECT_TRUE(message.Contains("Event : Verify Success\n")) << message;
    const wxTreeItemId door = FindItemByText(*(*frame)->m_pMonitoringTree, "Front door");
    EXPECT_EQ((*frame)->m_hBlinkItem, door);
    EXPECT_TRUE((*frame)->m_bKeepBlinking);
    EXPECT_EQ((*frame)->m_nMode, kModeMonitoring) << "the message's button brings the Monitoring mode";
    // The alarm row, then a plain one; selecting the alarm row confirms it once.
    page->HandleEvent(Event(10, 55, kReaderB, 7, 1));
    ASSERT_EQ(Rows(), 2u);
    // This second alarm is answered with Cancel. Its row comes third and stays unconfirmed, while
    // the first row is the one selected below.
    ExpectModal([](wxDialog*) { return wxID_CANCEL; });
    page->HandleEvent(Event(11, 39, kReaderA));
    SaveScreenshot(pageFrame, "realtime-page.png");
    // The state marks the row as selected in the list, and the handler is then called directly, so
    // the check doesn't wait for the control to send its own event.
    page->m_listEvent->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    page->OnRowSelected(0);
    EXPECT_EQ(Cell(0, CMonitorReportControl::kColStatus), "Alarm Confirmed");
    EXPECT_FALSE(page->m_listEvent->GetRecord(0).bAlarm);
    EXPECT_FALSE((*frame)->m_bKeepBlinking);
    (*frame)->m_bKeepBlinking = true;
    // The blinking flag was just set again by hand as a marker: confirming would clear it, so its
    // staying true shows that the second selection did nothing.
    page->OnRowSelected(0);
    EXPECT_TRUE((*frame)->m_bKeepBlinking) << "a confirmed row changes nothing more";
}

// A selected item lets through the readers at or below it: a reader only itself, a door both its
// readers, a group the readers of its doors, a zone its own reader, and the root all of them.
TEST_F(Realtime, TreeSelectionDecidesWhichEventsShow)
{
    struct Case {
        const char* item; // empty: the Monitoring root
        uint32_t device;
        bool shown;
    };
    const Case cases[] = {
        {"", kReaderZ, true},          {"Front door", kReaderA, true},    {"Front door", kReaderB, true},
        {"Front door", kReaderZ, false}, {"Vault", kReaderZ, true},       {"Vault", kReaderA, false},
        {"Building", kReaderB, true},  {"Building", kReaderZ, false},     {"In", kReaderA, true},
        {"In", kReaderB, false},
    };
    for (const Case& c : cases) {
        Select(c.item);
        // Emptied before each event, so the count is either 0 or 1 and speaks for this case alone.
        page->m_listEvent->RemoveAllRecords();
        page->HandleEvent(Event(1, 55, c.device));
        EXPECT_EQ(Rows(), c.shown ? 1u : 0u) << c.item << " / " << (c.device & 0xFFFFFF);
    }
}

// Each event is given user 7, so a 0 in the column means the row dropped the user because of the
// code. Of the cases, 213 lies past the end of the range with users, while 193 lies before the
// system events and keeps its user.
TEST_F(Realtime, UserColumnsFollowTheEventsThatCarryAUser)
{
    // Of the system events 195 to 214 only 205 to 212 carry a user.
    const std::pair<uint16_t, bool> cases[] = {{210, true}, {212, true}, {213, false}, {193, true}, {55, true}};
    for (auto [code, withUser] : cases) {
        page->m_listEvent->RemoveAllRecords();
        // AddEventRow puts the row in directly, past the rights, pause and tree filters, so only
        // the making of the columns is tested.
        page->AddEventRow(Event(1, code, kReaderA, 7), false);
        ASSERT_EQ(Rows(), 1u) << code;
        EXPECT_EQ(Cell(0, CMonitorReportControl::kColUserID), withUser ? "7" : "0") << code;
    }
}

TEST_F(Realtime, RowsShowDateDeviceAndUserNameAndANullRecordIsSaid)
{
    using C = CMonitorReportControl;
    CUserCache users;
    UserCacheEntry kim{};
    // Differs on purpose from the user ID text below: events carry 4001, so finding the name shows
    // that the lookup goes by the user ID and not by this number.
    kim.nUserIdn = 12;
    CopyRecordText(kim.szUserID, "4001");
    CopyRecordText(kim.szName, "Kim Lee");
    users.Add(kim);
    // The application gets the address of a local object, so it must be cleared before the test
    // ends. It is cleared before the cells are read, which also shows that a row takes the name
    // when it is added and keeps it.
    TheApp().m_pUserCache = &users;
    page->AddEventRow(Event(1, 55, kReaderA, 4001), false);
    page->AddEventRow(Event(2, 55, kReaderA, 4002), false);
    TheApp().m_pUserCache = nullptr;
    ASSERT_EQ(Rows(), 2u);
    // 1,700,000,000 seconds after the start of 1970, written without a shift to a local time zone.
    EXPECT_EQ(Cell(0, C::kColDate), "2023-11-14 22:13:20");
    EXPECT_EQ(Cell(0, C::kColUser), "Kim Lee");
    EXPECT_EQ(Cell(0, C::kColUserID), "4001");
    EXPECT_EQ(Cell(1, C::kColUser), "") << "a user the console does not know";
    EXPECT_EQ(Cell(0, C::kColDeviceID), "257");

    // A null record from the library is said, and adds nothing.
    ExpectMessageBox();
    // Called directly, without a started page. The message may come only once pending events are
    // handled, so the test pumps until a dialog was recorded.
    MonitoringResultCallback(nullptr);
    ASSERT_TRUE(PumpUntil([] { return !Modals().empty(); }));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"MonitoringResultCallback : pEventInfo = NULL"});
    EXPECT_EQ(Rows(), 2u);
}

TEST_F(Realtime, KeepsTheNewestFiveThousandRows)
{
    // Adds one row more than the limit: 5001 events for 5000 places.
    for (uint32_t index = 1; index <= CMonitoringRealTime::kMaxRows + 1; ++index)
        page->AddEventRow(Event(index, 55), false);
    EXPECT_EQ(Rows(), CMonitoringRealTime::kMaxRows);
    EXPECT_EQ(page->m_listEvent->GetItemCount(), static_cast<long>(CMonitoringRealTime::kMaxRows));
    // Event 1 was dropped, so event 2 moves to row 0 and every event n sits at row n - 2; for 5001
    // that gives 4999. An index no longer in the list gives -1.
    EXPECT_EQ(Cell(0, CMonitorReportControl::kColNo), "2");
    EXPECT_EQ(page->FindRowByIndex(1), -1);
    EXPECT_EQ(page->FindRowByIndex(5001), 4999);
}

TEST_F(Realtime, AHeaderClickSortsColumnsZeroToSevenAndNewRowsTakeTheirPlace)
{
    using C = CMonitorReportControl;
    // Reads the whole User ID column from top to bottom as shown, so one comparison covers the
    // order of all rows.
    auto users = [this] {
        std::vector<std::string> column;
        for (long row = 0; row < page->m_listEvent->GetItemCount(); ++row)
            column.push_back(Cell(row, C::kColUserID).utf8_string());
        return column;
    };
    for (auto [index, user] : {std::pair{1u, 30u}, {2u, 4u}, {3u, 100u}, {4u, 4u}})
        page->AddEventRow(Event(index, 55, kReaderA, user), false);
    // Sends the list the same event a header click causes, through its event handler, so the
    // sorting runs without a mouse.
    auto click = [this](int column) {
        wxListEvent event(wxEVT_LIST_COL_CLICK, page->m_listEvent->GetId());
        event.SetEventObject(page->m_listEvent);
        event.m_col = column;
        page->m_listEvent->GetEventHandler()->ProcessEvent(event);
    };

    // User ID sorts as a number; equal keys keep their arrival order.
    click(C::kColUserID);
    // The events 1 to 4 carry the users 30, 4, 100 and 4. Sorted as text, 100 would come first; as
    // numbers the order of events is 2, 4, 1, 3.
    EXPECT_EQ(users(), (std::vector<std::string>{"4", "4", "30", "100"}));
    EXPECT_EQ(Cell(0, C::kColNo), "2");
    EXPECT_EQ(Cell(1, C::kColNo), "4");
    click(C::kColUserID);
    // A second click on the same column turns the order round.
    EXPECT_FALSE(page->m_listEvent->IsSortAscending());
    EXPECT_EQ(users(), (std::vector<std::string>{"100", "30", "4", "4"}));
    // "No" does not sort.
    click(C::kColNo);
    // A click on a column that doesn't sort leaves the former sorting in force, so the next row is
    // still placed by User ID, descending.
    EXPECT_EQ(page->m_listEvent->GetSortColumn(), C::kColUserID);

    // A new row takes its place; the row of an index is found where it shows.
    page->AddEventRow(Event(5, 55, kReaderA, 50), false);
    EXPECT_EQ(users(), (std::vector<std::string>{"100", "50", "30", "4", "4"}));
    // 50 belongs between 100 and 30, so the row goes to place 1 though it came last. GetRecord
    // must follow the displayed order too, or a selected row would be taken for another event.
    EXPECT_EQ(page->FindRowByIndex(5), 1);
    EXPECT_EQ(page->m_listEvent->GetRecord(1).event.nIndex, 5u);

    // Past the cap the oldest record goes, wherever it shows.
    for (uint32_t index = 6; index <= CMonitoringRealTime::kMaxRows + 1; ++index)
        page->AddEventRow(Event(index, 55, kReaderA, 1), false);
    EXPECT_EQ(Rows(), CMonitoringRealTime::kMaxRows);
    EXPECT_EQ(page->FindRowByIndex(1), -1) << "user 30, the oldest";
    // Descending order still holds after all the additions: 100 stays on top and the many rows of
    // user 1 fill the end.
    EXPECT_EQ(users().front(), "100");
    EXPECT_EQ(users().back(), "1");

    // Columns 0 to 7 sort; by Date, ties keep their arrival order.
    for (int column = C::kColImage; column <= C::kColStatus; ++column) {
        // Each click goes to another column than the one before, and a newly chosen column starts
        // ascending.
        click(column);
        EXPECT_EQ(page->m_listEvent->GetSortColumn(), column);
        EXPECT_TRUE(page->m_listEvent->IsSortAscending()) << column;
    }
    click(C::kColDate);
    // All events have the same time, so this order is purely that of arrival, and event 2 is the
    // oldest one left.
    EXPECT_EQ(Cell(0, C::kColNo), "2");
}

// The event is made by hand and never reported by a reader, so the server has no photo for index
// 77 and each request fails.
TEST_F(Realtime, PhotoIsAskedForAfterTheRowAndRetriedTenTimes)
{
    page->m_bAutoImageReflect = 1;
    page->AddEventRow(Event(77, 55, kReaderA, 7, 1), false);
    EXPECT_EQ(page->m_nPendingKind, 1);
    EXPECT_EQ(page->m_nPendingIndex, 77u);
    EXPECT_EQ(page->m_nPhotoRequests, 0) << "never inside the event handling";
    // One first request and ten retries make 11.
    ASSERT_TRUE(PumpUntil([this] { return page->m_nPhotoRequests == 11; }, 10000));
    // Goes on pumping after the last retry, so that a twelfth request would be seen.
    PumpUntil([] { return false; }, 700);
    EXPECT_EQ(page->m_nPhotoRequests, 11) << "given up after ten retries";
    EXPECT_EQ(page->m_nRetry, 0);
}

TEST_F(Realtime, StopAlarmSoundAndButtons)
{
    // Sets the playing flag without playing anything. Stopping depends on this flag: the first
    // click clears it and stops the sound, the second finds it clear and does nothing.
    TheApp().SetAlarmSoundPlaying(1);
    wxCommandEvent click;
    page->OnBnClickedStopSound(click);
    EXPECT_EQ(TheApp().m_bAlarmSoundPlaying, 0);
    EXPECT_EQ(sound.stops, 1);
    page->OnBnClickedStopSound(click);
    EXPECT_EQ(sound.stops, 1) << "nothing to stop";

    // The status text is the visible sign of the state; starting again after a pause replaces it.
    page->OnBnClickedPause(click);
    EXPECT_EQ(page->m_editStatus->GetValue(), "Monitoring Paused");
    page->OnBnClickedStart(click);
    EXPECT_EQ(page->m_editStatus->GetValue(), "Monitoring Started");
    page->AddEventRow(Event(1, 55), false);
    page->OnBnClickedClear(click);
    EXPECT_EQ(Rows(), 0u);
}

// Follows the photo file and the panel together: a photo arriving with a new row, another
// replacing it, the first brought back by selecting its row, a row without a photo, and then the
// panel's docked, floating and closed states.
TEST_F(Realtime, AReadersPhotoReachesThePanelAfterItsRowAndASelectedRowShowsItsOwn)
{
    // Setting a check box from code sends no event in wxWidgets, so each handler has to be called
    // after it.
    page->m_checkShowImage->SetValue(true);
    page->OnCheckShowImage();
    page->m_checkAutoImage->SetValue(true);
    page->OnCheckAutoImage();
    ASSERT_NE(page->m_pPhoto, nullptr);
    EXPECT_TRUE(page->m_pPhoto->IsShown());
    EXPECT_TRUE(page->m_checkShowImage->IsEnabled());
    EXPECT_TRUE(page->m_checkAutoImage->IsEnabled());
    // Docked: the panel lies under the list, across the page.
    PumpPending();
    const wxRect list = page->m_listEvent->GetRect();
    // The docked place is kept for the rest of the test, to compare with the layout after
    // floating, docking again and closing.
    const wxRect panel = page->m_pPhoto->GetRect();
    EXPECT_GE(panel.GetTop(), list.GetBottom());
    EXPECT_EQ(panel.GetHeight(), CMonitoringPhoto::kDockedHeight);
    EXPECT_EQ(panel.GetWidth(), list.GetWidth());

    // A reader's event with a photo: the server keeps the photo with the
    // entry, and the panel shows it once the row is there.
    page->StartMonitoring();
    const int withPhoto = ostrel::sim::ReportEventAt(kReaderA, 55, 7, kPhotoTime, 1);
    ASSERT_GT(withPhoto, 0);
    // Two waits, because the row comes first and the photo is asked for only afterwards; the panel
    // has a picture area once the photo is loaded.
    ASSERT_TRUE(PumpUntil([this] { return Rows() == 1 && page->m_nPhotoRequests > 0; }));
    ASSERT_TRUE(PumpUntil([this] { return !page->m_pPhoto->PhotoRect().IsEmpty(); }));
    EXPECT_EQ(EventPhotoBytes(), PhotoOf(kReaderA));
    EXPECT_EQ(page->m_pPhoto->m_stTexts[2]->GetLabel(), Cell(0, CMonitorReportControl::kColDate));
    EXPECT_EQ(page->m_pPhoto->m_stTexts[3]->GetLabel(), Cell(0, CMonitorReportControl::kColDevice));
    EXPECT_FALSE(page->m_pPhoto->m_stMessage->IsShown());
    SaveScreenshot(pageFrame, "realtime-page-photo.png");

    // Another reader's photo replaces it; selecting the first row brings its own back.
    ASSERT_GT(ostrel::sim::ReportEventAt(kReaderB, 55, 7, kPhotoTime, 1), 0);
    // Waits for the bytes of the file, since the panel already shows a picture and its area would
    // not tell the new one from the old.
    ASSERT_TRUE(PumpUntil([] { return EventPhotoBytes() == PhotoOf(kReaderB); }));
    // Without this difference, the comparisons before and after would also hold for the wrong
    // reader's photo.
    EXPECT_NE(PhotoOf(kReaderA), PhotoOf(kReaderB));
    page->m_listEvent->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    page->OnRowSelected(0);
    ASSERT_TRUE(PumpUntil([] { return EventPhotoBytes() == PhotoOf(kReaderA); }));

    // An event without a photo shows no photo when selected.
    page->AddEventRow(Event(999, 39, kReaderA), false);
    // The first row is still selected from before, so it is released to leave the third row as the
    // only selection.
    page->m_listEvent->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    page->m_listEvent->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    page->OnRowSelected(2);
    ASSERT_TRUE(PumpUntil([this] { return page->m_pPhoto->m_stMessage->IsShown(); }));
    EXPECT_EQ(page->m_pPhoto->m_stMessage->GetLabel(), "There is no items to show.");
    EXPECT_TRUE(EventPhotoBytes().empty());

    // Floating, the panel leaves the page's layout and the list grows; docked
    // again, it sits under the list once more.
    page->m_pPhoto->OnShowPopup();
    ASSERT_NE(page->m_pPhoto->GetPopup(), nullptr);
    EXPECT_EQ(page->m_bPhotoPanelFloating, 1);
    EXPECT_EQ(page->GetSizer()->GetItem(page->m_pPhoto), nullptr);
    PumpPending();
    // With the panel out of the layout, the list reaches down past the line where the docked panel
    // began.
    EXPECT_GT(page->m_listEvent->GetRect().GetBottom(), panel.GetTop());
    // The same call works both ways: on a floating panel it docks it again, at exactly the earlier
    // place and size.
    page->m_pPhoto->OnShowPopup();
    EXPECT_EQ(page->m_bPhotoPanelFloating, 0);
    PumpPending();
    EXPECT_EQ(page->m_pPhoto->GetRect(), panel);

    // The close icon hides the panel; the list takes the whole page again.
    page->m_pPhoto->OnCloseIcon();
    EXPECT_FALSE(page->m_pPhoto->IsShown());
    PumpPending();
    EXPECT_GT(page->m_listEvent->GetRect().GetBottom(), panel.GetTop());
}

// Covers both ends of the retry loop: a photo that comes late stops it early, and one that never
// comes lets it run to its limit.
TEST_F(Realtime, APhotoArrivingDuringTheRetriesIsShownAndOneThatNeverComesEndsInNoItems)
{
    page->m_checkShowImage->SetValue(true);
    page->OnCheckShowImage();
    page->m_checkAutoImage->SetValue(true);
    page->OnCheckAutoImage();
    page->StartMonitoring();

    // 1.2 s after its event: a retry finds it, and no request follows.
    ostrel::sim::SetEventPhotoDelay(1200);
    ASSERT_GT(ostrel::sim::ReportEventAt(kReaderA, 55, 7, kPhotoTime, 1), 0);
    ASSERT_TRUE(PumpUntil([] { return EventPhotoBytes() == PhotoOf(kReaderA); }, 8000));
    // Taken once the photo is there, and at least 2, since the first request came too early. It is
    // also the base for the count of the second part.
    const int requests = page->m_nPhotoRequests;
    EXPECT_GE(requests, 2) << "found on a retry";
    EXPECT_FALSE(page->m_pPhoto->m_stMessage->IsShown());
    // Waits long enough to notice a retry that was still running after the photo had been found.
    PumpUntil([] { return false; }, 1200);
    EXPECT_EQ(page->m_nPhotoRequests, requests) << "the retries stopped";

    // Never: the retries run out and the panel says there is nothing.
    ostrel::sim::SetEventPhotoDelay(-1);
    ASSERT_GT(ostrel::sim::ReportEventAt(kReaderB, 55, 7, kPhotoTime, 1), 0);
    // The counter is never reset between events, so the second event adds its own 11 requests, one
    // first and ten retries, to those of the first.
    ASSERT_TRUE(PumpUntil([&] { return page->m_nPhotoRequests == requests + 11; }, 10000));
    PumpUntil([] { return false; }, 700);
    EXPECT_EQ(page->m_nPhotoRequests, requests + 11);
    EXPECT_TRUE(page->m_pPhoto->m_stMessage->IsShown());
    EXPECT_EQ(page->m_pPhoto->m_stMessage->GetLabel(), "There is no items to show.");
    // The first reader's photo must not stay behind in the file, or it would pass for the photo of
    // this event.
    EXPECT_TRUE(EventPhotoBytes().empty());    ostrel::sim::SetEventPhotoDelay(0);
}

TEST_F(Realtime, ATabSwitchDeletesTheEventPhotoFile)
{
    // The file is written directly, without an event, since only its removal by RefreshPage
    // matters here.
    const std::string photo = PhotoOf(kReaderA);
    ASSERT_TRUE(ostrel::monitoring::WriteEventPhoto(photo.data(), photo.size()));
    ASSERT_TRUE(wxFileExists(wxString::FromUTF8(ostrel::monitoring::GetEventPhotoPath())));
    page->RefreshPage();
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(ostrel::monitoring::GetEventPhotoPath())));
    // The second call meets a missing file and must pass without trouble.
    page->RefreshPage();
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(ostrel::monitoring::GetEventPhotoPath()))) << "nothing to delete";
}

} // namespace

// The console on a fresh store, its readers registered: the doors the store
// starts with, watched through the monitoring view's own realtime page.
class FreshStoreDoors : public RealtimeTest {
protected:
    // The low 24 bits again give the shown numbers: 1001, 1003 and 1004.
    static constexpr uint32_t kKavio = 805307369, kWenlo = 805307371, kTarvo = 805307372;

    void SetUp() override
    {
        // The devices and the views, page and dialogs have to be registered before the frame is
        // made and Monitoring is opened. No doors are seeded: those in the tree are the store's
        // own.
        RealtimeTest::SetUp();
        ostrel::sim::Reset();
        SeedUser(1, "4001", "Ann Berg", 0);
        SeedUser(2, "4002", "Bo Lind", 0);
        SeedUser(3, "4003", "Cy Moss", 0);
        SeedDevice(kKavio, 0, "Entrance");
        SeedDevice(kWenlo, 3, "Exit");
        SeedDevice(kTarvo, 4, "Rack");
        RegisterMonitoringViews();
        RegisterRealtimeMonitoring();
        RegisterMonitoringDialogs();
        frame = std::make_unique<FrameHolder<>>(nullptr);
        ASSERT_TRUE(frame->loaded);
        (*frame)->GetShortcutBar()->ClickItem(kItemMonitoring);
        PumpPending();
        (*frame)->m_pMonitoringTree->ExpandAll();
    }
    // The frame goes first, while its views are still registered. The registrations are then taken
    // back, because they lie outside the fixture and would reach into the next test.
    void TearDown() override
    {
        frame.reset();
        ostrel::shell::ClearFrameViews();
        ostrel::monitoring::RegisterRealtimePage(nullptr);
        ostrel::shell::RegisterCommandDialog(ID_OPTION_ALARM_SETTING, nullptr);
        RealtimeTest::TearDown();
    }
    // Gives null when the view is missing or the page is of another type, so each test checks the
    // result before using it. The page belongs to the view, not to the test.
    CMonitoringRealTime* Page() const
    {
        auto* view = dynamic_cast<CMonitoring*>((*frame)->GetView(ostrel::shell::kPageMonitoring));
        return view ? dynamic_cast<CMonitoringRealTime*>(view->m_pages[CMonitoring::kPageRealtime]) : nullptr;
    }
    void Select(const wxString& text)
    {
        CPSMainTreeCtrl* tree = (*frame)->m_pMonitoringTree;
        const wxTreeItemId item = FindItemByText(*tree, text);
        ASSERT_TRUE(item.IsOk()) << text;
        tree->SelectItem(item);
        PumpPending();
    }
    std::unique_ptr<FrameHolder<>> frame;
};

TEST_F(FreshStoreDoors, TheTreeShowsTheStoresDoorsAndADoorShowsOnlyItsReadersEventsAndBlinks)
{
    CPSMainTreeCtrl* tree = (*frame)->m_pMonitoringTree;
    // The picture is cut at its first bracket, which leaves out the root's own label and compares
    // only what hangs below it.
    EXPECT_EQ(Picture(*tree, tree->GetRootItem()).substr(Picture(*tree, tree->GetRootItem()).find('(')),
              "(Main Building(Front Door(Entrance Exit)) Server Room(Rack))");
    // StartMonitoring is not called in these tests: the page opened through the view receives the
    // readers' events on its own.
    CMonitoringRealTime* page = Page();
    ASSERT_NE(page, nullptr);

    Select("Front Door");
    page->m_listEvent->RemoveAllRecords();
    for (uint32_t reader : {kKavio, kTarvo, kWenlo})
        ASSERT_GT(ostrel::sim::ReportEvent(reader, 55, 0), 0);
    ASSERT_TRUE(PumpUntil([page] { return page->m_listEvent->GetRecordCount() == 2; }));
    // Two rows could also be there while a third is still on its way, so the test waits a little
    // longer and counts again.
    PumpUntil([] { return false; }, 200);
    ASSERT_EQ(page->m_listEvent->GetRecordCount(), 2u) << "the Tarvo stands in the other door";
    EXPECT_EQ(page->m_listEvent->GetItemText(0, CMonitorReportControl::kColDeviceID), "1001");
    EXPECT_EQ(page->m_listEvent->GetItemText(1, CMonitorReportControl::kColDeviceID), "1003");

    // An acknowledged alarm from the Server Room's reader blinks that door.
    StoreAlarmSettings({{39, 1, 0, 0}});
    page->ReloadEventInfo();
    // The root's label, the one item the picture above left out. With Front Door still selected,
    // the alarm of the Server Room's reader would be filtered away.
    Select("Device");
    ExpectModal([](wxDialog*) { return wxID_CANCEL; });
    ASSERT_GT(ostrel::sim::ReportEvent(kTarvo, 39, 0), 0);
    ASSERT_TRUE(PumpUntil([this] { return (*frame)->m_hBlinkItem.IsOk(); }));
    EXPECT_EQ((*frame)->m_hBlinkItem, FindItemByText(*tree, "Server Room"));
}

// One walk through the whole window with a picture saved at each stage. The stages build on each
// other: the sorting, the selected door and the stored alarm setting stay in force for the steps
// that follow.
TEST_F(FreshStoreDoors, ANewcomersFirstTourFromRowsWithPhotosToTheAlarmSetting)
{
    (*frame)->SetSize(1200, 820);
    (*frame)->Show();
    CMonitoringRealTime* page = Page();
    ASSERT_NE(page, nullptr);
    page->m_checkShowImage->SetValue(true);
    page->OnCheckShowImage();
    page->m_checkAutoImage->SetValue(true);
    page->OnCheckAutoImage();

    // Rows arrive, a photo of the newest shown below them.
    const std::pair<uint32_t, uint32_t> events[] = {{kKavio, 4002}, {kTarvo, 4001}, {kWenlo, 4003},
                                                    {kKavio, 4001}, {kTarvo, 4003}};
    for (const auto& [reader, user] : events)
        ASSERT_GT(ostrel::sim::ReportEvent(reader, 55, user, 1), 0);
    // Given time on a busy machine: the newest row's photo may need its retries.
    ASSERT_TRUE(PumpUntil([page] { return page->m_listEvent->GetRecordCount() == 5; }, 15000));
    ASSERT_TRUE(PumpUntil([page] { return !page->m_pPhoto->PhotoRect().IsEmpty(); }, 15000));
    SaveScreenshot(frame->frame, "newcomer-1-rows-with-photos.png");

    // Sorted by user.
    page->m_listEvent->SortByColumn(CMonitorReportControl::kColUserID);
    // The five users in order are 4001, 4001, 4002, 4003, 4003, so checking the first and last row
    // is enough to see an ascending sort.
    EXPECT_EQ(page->m_listEvent->GetItemText(0, CMonitorReportControl::kColUserID), "4001");
    EXPECT_EQ(page->m_listEvent->GetItemText(4, CMonitorReportControl::kColUserID), "4003");
    SaveScreenshot(frame->frame, "newcomer-2-sorted-by-user.png");

    // A door picked: only its readers' events come.
    Select("Server Room");
    // The earlier rows stay when another item is selected, as the filter is applied to arriving
    // events; they are removed so that the count shows only the new ones.
    page->m_listEvent->RemoveAllRecords();
    for (uint32_t reader : {kKavio, kTarvo})
        ASSERT_GT(ostrel::sim::ReportEvent(reader, 55, 4002, 0), 0);
    ASSERT_TRUE(PumpUntil([page] { return page->m_listEvent->GetRecordCount() == 1; }, 15000));
    SaveScreenshot(frame->frame, "newcomer-3-door-picked.png");

    // An alarm asks, blinks its door and is confirmed by selecting its row.
    StoreAlarmSettings({{39, 1, 0, 0}});
    page->ReloadEventInfo();
    ExpectModal([](wxDialog* dialog) {
        SaveHiddenWindowScreenshot(dialog, "newcomer-4-alarm-message.png");
        return wxID_OK;
    });
    // Server Room is still selected and holds this reader, so the alarm passes the filter and
    // joins the one row already there.
    ASSERT_GT(ostrel::sim::ReportEvent(kTarvo, 39, 4003, 0), 0);
    ASSERT_TRUE(PumpUntil([page] { return page->m_listEvent->GetRecordCount() == 2; }, 15000));
    EXPECT_TRUE((*frame)->m_hBlinkItem.IsOk());
    // The alarm's place depends on the sorting chosen before, so it is looked up by its event
    // text; with two rows, it is the other one if not the first.
    const long alarmRow = page->m_listEvent->GetItemText(0, CMonitorReportControl::kColEvent) == "Verify Success" ? 0 : 1;
    page->m_listEvent->SetItemState(alarmRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    page->OnRowSelected(alarmRow);
    EXPECT_EQ(page->m_listEvent->GetItemText(alarmRow, CMonitorReportControl::kColStatus), "Alarm Confirmed");
    SaveScreenshot(frame->frame, "newcomer-5-alarm-confirmed.png");

    // Alarm Setting from the Monitoring pane.
    wxString title;
    // The dialog exists only while this function runs, so its title is copied out. A title that is
    // still empty afterwards means no dialog was opened.
    ExpectModal([&title](wxDialog* dialog) {
        title = dialog->GetTitle();
        SaveHiddenWindowScreenshot(dialog, "newcomer-6-alarm-setting.png");
        return wxID_CANCEL;
    });
    (*frame)->m_pPaneMonitoring->OnTaskPanelNotify(1, TASK_ALARM_SETTING);
    EXPECT_FALSE(title.empty());
}
