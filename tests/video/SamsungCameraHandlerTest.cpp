// The Samsung handler over device and window controls that the test scripts
// (the maker's controls cannot run here), and its status check over the
// console's own device control against a camera played by a small HTTP
// server.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "app/core/TimeConv.h"
#include "platform/ui/BusyCall.h"
#include "tests/support/UiTesting.h"
#include "tests/video/CameraTesting.h"
#include "video/SamsungCameraHandler.h"

using namespace ostrel::test;

namespace {

// Checks which device and window calls CSamsungCameraHandler makes, what it notifies and which
// message boxes it shows. One DeviceScript is the shared state: the fixture owns it, and the
// scripted device and window hold references to it, append their calls as text and take their
// answers from it. A test sets the answers, gets the handler, plays the device's part by calling
// OnDeviceEvent or OnPlaybackTick itself, and compares the record. The last three tests drop the
// factory and run the console's own controls. Handler, factory and port are static, so TearDown
// has to put them back.
struct DeviceScript {
    std::vector<std::string> calls;           // "name(args)" in order
    std::deque<int32_t> connectResults;       // then 0
    int32_t kind = XNS_KIND_RECORDER;
    int32_t channels = 0;
    // A channel that is not listed answers 0. The tests expect different nonzero values, such as 1
    // and 7, to count alike as played.
    std::map<int32_t, int32_t> played;        // channel -> property 38
    // Set to 1 by StartPlayback and to 0 by the window's Stop. PausePlayback leaves it alone, so a
    // test that needs playback to have halted after a pause sets 0 itself.
    int32_t running = 0;
    // Raised by OpenPlayback and zeroed by CloseAllStreams, but not lowered by CloseStream. A test
    // can preset it to stand for streams left open earlier.
    int32_t openStreams = 0;
    int32_t pictureTime = 0;                  // local wall-clock seconds
    int devicesMade = 0, devicesDestroyed = 0;
    int windowsMade = 0, windowsDestroyed = 0;
    // Kept apart from calls, so forwarded values do not disturb the comparisons of the call list.
    std::vector<int32_t> forwarded;
    // Read when a control is being made, not when the factory is installed, so a test can set them
    // after SetUp.
    bool failDevice = false, failWindow = false;

    void Call(const std::string& text) { calls.push_back(text); }
    // Matches by prefix, so callers include the parenthesis: "connect(" does not match
    // "connectPlayback(77,1)", and "close(" does not match "closeAll".
    bool Called(const std::string& prefix) const
    {
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // Copies the matching calls in their order and leaves the record as it was. To see just the
    // later calls, a test clears calls first.
    std::vector<std::string> Take(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                found.push_back(c);
        return found;
    }
};

// Records the calls the tests compare and answers from the script. It raises no events of its own:
// after a connect the test has to deliver the connection event through OnDeviceEvent.
class ScriptedDevice : public CXnsSdkDevice {
public:
    explicit ScriptedDevice(DeviceScript& s) : m_s(s) { ++m_s.devicesMade; }
    ~ScriptedDevice() override { ++m_s.devicesDestroyed; }
    void Initialize() override { m_s.Call("init"); }
    int32_t CreateDevice(int32_t n) override
    {
        m_s.Call("create(" + std::to_string(n) + ")");
        // The one handle this device gives out, which is why the expected texts and the events
        // carry 77.
        return 77;
    }
    void SetConnectionInfo(int32_t handle, const wxString& vendor, const wxString& model, int32_t addressKind,
                           const wxString& address, int32_t port, int32_t httpPort, const wxString& user,
                           const wxString& password) override
    {
        m_s.Call(wxString::Format("info(%d,%s,%s,%d,%s,%d,%d,%s,%s)", handle, vendor, model, addressKind, address, port,
                                  httpPort, user, password)
                     .ToStdString());
    }
    // Uses up one scripted result per attempt, then answers 0. With {51, 0} the first attempt gets
    // 51 and the retry 0.
    int32_t Connect(int32_t handle, int32_t mode, int32_t r) override
    {
        m_s.Call("connect(" + std::to_string(handle) + "," + std::to_string(mode) + "," + std::to_string(r) + ")");
        if (m_s.connectResults.empty())
            return 0;
        const int32_t result = m_s.connectResults.front();
        m_s.connectResults.pop_front();
        return result;
    }
    int32_t ConnectNonBlock(int32_t handle, int32_t mode, int32_t) override
    {
        m_s.Call("connectPlayback(" + std::to_string(handle) + "," + std::to_string(mode) + ")");
        return 0;
    }
    // Not recorded, like the other plain queries here, so the exact call lists stay free of how
    // often the handler asks.
    int32_t GetDeviceKind(int32_t, int32_t) override { return m_s.kind; }
    int32_t GetChannelCount(int32_t, int32_t what) override
    {
        m_s.Call("channels(" + std::to_string(what) + ")");
        return m_s.channels;
    }
    int32_t GetChannelProperty(int32_t, int32_t channel, int32_t property) override
    {
        // The count check comes first because operator[] would add an entry for a channel the test
        // never listed.
        return property == 38 && m_s.played.count(channel) ? m_s.played[channel] : 0;
    }
    int32_t OpenPlayback(int32_t, int32_t channel, int32_t kind, int32_t start, int32_t stop,
                         int32_t& stream) override
    {
        m_s.Call("open(" + std::to_string(channel) + "," + std::to_string(kind) + "," + std::to_string(start) + ","
                 + std::to_string(stop) + ")");
        // The stream number is derived from the channel so that later calls show which one they
        // belong to: channel 2 gives 502, seen again in "show(502)" and "close(502)".
        stream = 500 + channel;
        ++m_s.openStreams;
        return 0;
    }
    int32_t StartPlayback(int32_t, int32_t channel, double speed) override
    {
        // std::to_string writes a double with six decimals, so normal speed is recorded as
        // "play(2,1.000000)".
        m_s.Call("play(" + std::to_string(channel) + "," + std::to_string(speed) + ")");
        m_s.running = 1;
        return 0;
    }
    int32_t PausePlayback(int32_t, int32_t kind) override
    {
        m_s.Call("pause(" + std::to_string(kind) + ")");
        return 0;
    }
    int32_t SeekPlayback(int32_t, int32_t kind, int32_t time) override
    {
        m_s.Call("seek(" + std::to_string(kind) + "," + std::to_string(time) + ")");
        return 0;
    }
    int32_t StepPlayback(int32_t, int32_t kind, int32_t direction) override
    {
        m_s.Call("step(" + std::to_string(kind) + "," + std::to_string(direction) + ")");
        return 0;
    }
    int32_t IsPlaybackRunning(int32_t) override { return m_s.running; }
    int32_t HasOpenStreams(int32_t) override { return m_s.openStreams; }
    int32_t CloseAllStreams(int32_t) override
    {
        m_s.Call("closeAll");
        m_s.openStreams = 0;
        return 0;
    }
    int32_t CloseStream(int32_t, int32_t stream) override
    {
        m_s.Call("close(" + std::to_string(stream) + ")");
        return 0;
    }
    int32_t Disconnect(int32_t handle) override
    {
        m_s.Call("disconnect(" + std::to_string(handle) + ")");
        return 0;
    }
    wxString GetErrorString(int32_t code) override { return wxString::Format("err %d", code); }

private:
    // The script must outlive the device, whose destructor still counts into it. A test may assign
    // a new DeviceScript in place, since the reference stays valid.
    DeviceScript& m_s;
};

class ScriptedWindow : public CXnsSdkWindow {
public:
    // Makes a real child window, so the wx parent owns it as well. The control has to go before
    // its parent does, or the destructor would call Destroy on a window already deleted.
    ScriptedWindow(DeviceScript& s, wxWindow* parent, const wxRect& rect, int id)
        : m_s(s), m_pWindow(new wxWindow(parent, id, rect.GetPosition(), rect.GetSize()))
    {
        ++m_s.windowsMade;
    }
    ~ScriptedWindow() override
    {
        ++m_s.windowsDestroyed;
        m_pWindow->Destroy();
    }
    wxWindow* GetWindow() override { return m_pWindow; }
    void Initialize(int32_t a, int32_t b) override { m_s.Call("winit(" + std::to_string(a) + "," + std::to_string(b) + ")"); }
    void Start(int32_t stream) override
    {
        // Remembered so that Stop can hand the stream back for closing. A window that was never
        // started returns 0, which shows up as "close(0)".
        m_nStream = stream;
        m_s.Call("show(" + std::to_string(stream) + ")");
    }
    int32_t Stop() override
    {
        m_s.Call("wstop");
        // Stopping the window ends the picture, so a later IsPlaybackRunning answers 0 without the
        // test's help.
        m_s.running = 0;
        return m_nStream;
    }
    void ForwardEvent(int32_t value) override { m_s.forwarded.push_back(value); }
    int32_t GetPictureTime() override { return m_s.pictureTime; }

private:
    DeviceScript& m_s;
    wxWindow* m_pWindow;
    int32_t m_nStream = 0;
};

// 2026-01-20 14:00:00 UTC.
constexpr int32_t kEventUtc = 1768917600;

// Installs the scripted controls before each test and removes them afterwards. The script is a
// member, so it is still there when TearDown destroys the handler and, with it, the controls that
// refer to the script.
class SamsungHandler : public UiTest {
protected:
    DeviceScript script;
    std::unique_ptr<wxFrame> host;

    void SetUp() override
    {
        UiTest::SetUp();
        // The devices of these tests answer at once: no busy popup, however
        // slow the machine.
        ostrel::ui::CBusyCall::SetPopupDelay(60000);
        host = std::make_unique<wxFrame>(nullptr, wxID_ANY, "Clip", wxDefaultPosition, wxSize(480, 360));
        host->Show();
        // Both lambdas capture the fixture, so the factory must not stay installed after the test.
        // Their return types are spelled out because a null pointer and a made control would
        // otherwise deduce different types.
        XnsControlFactory factory;
        factory.device = [this](wxWindow*, int) -> std::unique_ptr<CXnsSdkDevice> {
            if (script.failDevice)
                return nullptr;
            return std::make_unique<ScriptedDevice>(script);
        };
        factory.window = [this](wxWindow* parent, const wxRect& rect, int id) -> std::unique_ptr<CXnsSdkWindow> {
            if (script.failWindow)
                return nullptr;
            return std::make_unique<ScriptedWindow>(script, parent, rect, id);
        };
        CSamsungCameraHandler::SetControlFactory(factory);
    }
    void TearDown() override
    {
        // The order matters: the handler goes first, while the script and the host frame still
        // exist, because its controls write to the one and have their windows in the other. Then
        // the factory that points at this fixture is dropped.
        CSamsungCameraHandler::DestroyInstance();
        CSamsungCameraHandler::SetControlFactory({});
        CSamsungCameraHandler::SetDeviceHttpPort(80);
        ostrel::ui::CBusyCall::SetPopupDelay(250);
        host.reset();
        UiTest::TearDown();
    }

    // The handler as the clip playback view prepares it.
    CSamsungCameraHandler* PreparePlayback(int32_t type = CAMERA_TYPE_RECORDER)
    {
        CSamsungCameraHandler* handler = CSamsungCameraHandler::GetInstance();
        // The mode has to be set before CreateMediaWindow, which refuses to make a window for a
        // handler without one. Tests that need another mode change it after this method returns.
        handler->SetMode("Playback");
        // The handler takes the event time as local time, while the expected calls and notices are
        // in UTC. The tests therefore state their numbers from kEventUtc and rely on the handler
        // to convert.
        handler->SetEventTime(UtcToLocalTime(kEventUtc));
        const CameraBasicInfo camera = CameraRecord(4, CAMERA_KIND_SAMSUNG, type, 4520);
        handler->m_CameraInfo = camera;
        EXPECT_EQ(1, handler->CreateMediaWindow(wxRect(0, 0, 320, 240), host.get()));
        handler->SetCamera(camera.szAddress, camera.szModel, camera.nPort, camera.szUser, camera.szPassword,
                           camera.nType, camera.nID);
        // The scripted device records this and does nothing more, so playback is not open yet when
        // the handler is returned. It opens when the test sends the connection event.
        handler->ConnectForPlayback();
        return handler;
    }
};

} // namespace

// Runs CheckStatus against scripted connect results and compares the return value, the attempts
// and the error box. In the camera rows a first result of 51 leads to a second attempt with mode 1
// instead of 0; the recorder row with 12 expects a single attempt. A type that is neither camera
// nor recorder returns 0 without connecting, so 0 alone does not prove a connection.
TEST_F(SamsungHandler, StatusCheckConnectsOnceOrTwiceAndSaysWhatFailed)
{
    struct Case {
        const char* name;
        int32_t type;
        std::deque<int32_t> results;
        int expected;
        std::vector<std::string> connects;
        const char* box;  // null: none
    };
    const Case cases[] = {
        {"connected", CAMERA_TYPE_CAMERA, {0}, 0, {"connect(77,0,0)"}, nullptr},
        {"already connected", CAMERA_TYPE_RECORDER, {38}, 38, {"connect(77,0,0)"}, nullptr},
        {"retried in the other mode", CAMERA_TYPE_CAMERA, {51, 0}, 0, {"connect(77,0,0)", "connect(77,1,0)"}, nullptr},
        {"retry fails too", CAMERA_TYPE_CAMERA, {51, 51}, 51, {"connect(77,0,0)", "connect(77,1,0)"},
         "Connection Fail.. Camera[Lobby NVR], Error[err 51]\n"},
        {"recorder refuses", CAMERA_TYPE_RECORDER, {12}, 12, {"connect(77,0,0)"},
         "Connection Fail.. Server[Lobby NVR], Error[err 12]\n"},
        {"neither camera nor recorder", 8200, {}, 0, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearModals();
        // Cleared before GetInstance, because CheckStatus and the making of the device both write
        // to the record and each row must see just its own calls.
        script.calls.clear();
        script.connectResults = c.results;
        if (c.box)
            ExpectMessageBox();
        CSamsungCameraHandler* handler = CSamsungCameraHandler::GetInstance();
        EXPECT_EQ(c.expected, handler->CheckStatus(CameraRecord(5, CAMERA_KIND_SAMSUNG, c.type, 4520)));
        EXPECT_EQ(CAMERA_MODE_CHECKSTATUS, handler->GetMode());
        EXPECT_EQ(c.connects, script.Take("connect("));
        // One call is expected in each row: a retry reuses the connection info already set, and
        // the info is set even for the type that is never connected.
        EXPECT_EQ((std::vector<std::string>{"info(77,Samsung,Lobby NVR,1,127.0.0.1,4520,80,viewer,s3cret-Pw)"}),
                  script.Take("info("));
        if (c.box) {
            // ASSERT rather than EXPECT, since the next line would index an empty list if no box
            // had been shown.
            ASSERT_EQ(1u, Modals().size());
            EXPECT_EQ(c.box, Modals()[0].message);
            EXPECT_TRUE(Modals()[0].style & wxICON_ERROR);
        } else {
            EXPECT_TRUE(Modals().empty());
        }
    }
}

// Sends the same connection event under different modes and device kinds. The record is a
// recorder's in all rows, so the word "Camera" in a success box comes from the kind the device
// reports, not from the record's type. A camera in playback mode and an unknown kind are neither
// played nor disconnected.
TEST_F(SamsungHandler, AConnectionIsActedOnByModeAndDeviceKind)
{
    struct Case {
        const char* name;
        int32_t kind;
        const char* mode;
        bool opensPlayback;
        bool closes;
        const char* box;
    };
    const Case cases[] = {
        {"recorder, status check", XNS_KIND_RECORDER, "checkstatus", false, true,
         "Connection Success.. Server[Lobby NVR] IP[127.0.0.1]"},
        {"camera, status check", XNS_KIND_CAMERA, "checkstatus", false, true,
         "Connection Success.. Camera[Lobby NVR] IP[127.0.0.1]"},
        {"other camera, status check", XNS_KIND_CAMERA_OTHER, "checkstatus", false, true,
         "Connection Success.. Camera[Lobby NVR] IP[127.0.0.1]"},
        {"recorder, all checked", XNS_KIND_RECORDER, "CheckStatusAll", false, true, nullptr},
        {"recorder, playback", XNS_KIND_RECORDER, "playback", true, false, nullptr},
        {"camera, playback", XNS_KIND_CAMERA, "playback", false, false, nullptr},
        {"unknown kind", 8, "checkstatus", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearModals();
        // Assigned before PreparePlayback, so the device made there answers for this row.
        // Resetting it later would wipe the kind and channels the row depends on.
        script = DeviceScript{};
        script.kind = c.kind;
        script.channels = 3;
        script.played = {{3, 1}};
        CSamsungCameraHandler* handler = PreparePlayback();
        // Replaces the playback mode that PreparePlayback needed to create the window, so the
        // event is judged by the row's mode while the window already exists.
        handler->SetMode(c.mode);
        script.calls.clear();
        if (c.box)
            ExpectMessageBox();
        handler->OnDeviceEvent(XNS_EVENT_CONNECTED, {77, 0, 1, 0});
        EXPECT_EQ(c.opensPlayback, script.Called("open("));
        EXPECT_EQ(c.closes, script.Called("disconnect("));
        if (c.box) {
            ASSERT_EQ(1u, Modals().size());
            EXPECT_EQ(c.box, Modals()[0].message);
            EXPECT_TRUE(Modals()[0].style & wxICON_INFORMATION);
        } else {
            EXPECT_TRUE(Modals().empty());
        }
        // Only a connection event with 0 and 1 as its second and third values counts.
        script.calls.clear();
        handler->OnDeviceEvent(XNS_EVENT_CONNECTED, {77, 1, 1, 0});
        handler->OnDeviceEvent(XNS_EVENT_CONNECTED, {77, 0, 0, 0});
        handler->OnDeviceEvent(XNS_EVENT_STATUS, {1, 2, 3});
        EXPECT_TRUE(script.calls.empty());
        // Ends the row without a handler, so the next one starts with new controls and does not
        // inherit this row's window or open playback.
        CSamsungCameraHandler::DestroyInstance();
    }
}

// Traces a whole opening. The event at 1768917600 gives a window from 1768917597 to 1768917660,
// which is 63 seconds. The channel count is not the highest channel number: with a count of 3 the
// search must still find channel 4, and with a count of 1 in other tests it must find channel 2.
TEST_F(SamsungHandler, ARecordersEventPlaysFromThreeSecondsBeforeToAMinuteAfterOnItsPlayedChannels)
{
    script.channels = 3;
    script.played = {{2, 1}, {4, 7}};
    // Stands for a stream left open earlier, so the handler is expected to close all streams
    // before it looks for channels.
    script.openStreams = 1;
    CSamsungCameraHandler* handler = PreparePlayback();
    EXPECT_EQ((std::vector<std::string>{"connectPlayback(77,1)"}), script.Take("connectPlayback"));
    NotificationLog log;
    script.calls.clear();
    handler->OnDeviceEvent(XNS_EVENT_CONNECTED, {77, 0, 1, 0});
    const std::string start = std::to_string(kEventUtc - 3), stop = std::to_string(kEventUtc + 60);
    // The order is part of the check: for a channel, the stream is opened, handed to the window
    // and then played, before the next channel is opened.
    EXPECT_EQ((std::vector<std::string>{"closeAll", "channels(8)", "open(2,2," + start + "," + stop + ")",
                                        "show(502)", "play(2,1.000000)", "open(4,2," + start + "," + stop + ")",
                                        "show(504)", "play(4,1.000000)"}),
              script.calls);
    EXPECT_EQ(kEventUtc - 3, handler->GetClipStart());
    EXPECT_EQ(kEventUtc + 60, handler->GetClipStop());
    const std::vector<NotificationLog::Entry> clip{{101, 0, 63}, {103, kEventUtc - 3, 0}};
    // The range and start notices are sent once per opened channel, hence the same pair twice for
    // channels 2 and 4.
    std::vector<NotificationLog::Entry> twice = clip;
    twice.insert(twice.end(), clip.begin(), clip.end());
    EXPECT_EQ(twice, log.Take());
}

// Feeds picture times to the tick and checks the reported position. It is held within the clip: 30
// seconds before the start reports 0, and 90 seconds after it reports 63. Reaching the end pauses
// the recorder, but the end notice comes when the device says playback no longer runs.
TEST_F(SamsungHandler, TheTickReportsThePicturesPositionAndPausesAtTheClipsEnd)
{
    script.channels = 1;
    script.played = {{2, 1}};
    CSamsungCameraHandler* handler = PreparePlayback();
    handler->OnDeviceEvent(XNS_EVENT_CONNECTED, {77, 0, 1, 0});
    NotificationLog log;
    const int32_t clipStart = kEventUtc - 3;

    struct Step {
        const char* name;
        int32_t pictureUtc;
        std::vector<NotificationLog::Entry> expected;
        bool pauses;
    };
    // The steps share one handler and build on each other. The scripted pause does not clear
    // running, so the step beyond the end still gets a tick that reports a picture.
    const Step steps[] = {
        {"first picture", clipStart + 5, {{100, 1, 0}, {102, 5, 0}, {103, clipStart + 5, 0}}, false},
        {"before the clip", clipStart - 30, {{102, 0, 0}, {103, clipStart, 0}}, false},
        {"at the end", clipStart + 63, {{100, 1, 0}, {102, 63, 0}, {103, clipStart + 63, 0}}, true},
        {"beyond the end", clipStart + 90, {{100, 1, 0}, {102, 63, 0}, {103, clipStart + 63, 0}}, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        script.calls.clear();
        // The window control gives local wall-clock time, so the UTC value is converted here and
        // the handler has to convert it back.
        script.pictureTime = UtcToLocalTime(s.pictureUtc);
        handler->OnPlaybackTick();
        EXPECT_EQ(s.expected, log.Take());
        EXPECT_EQ(s.pauses, script.Called("pause(2)"));
    }
    // With playback halted, the tick sends 100 with 0 and the final position, 63, which is the
    // event time plus 60.
    script.running = 0;
    handler->OnPlaybackTick();
    EXPECT_EQ((std::vector<NotificationLog::Entry>{{100, 0, 0}, {102, 63, 0}, {103, clipStart + 63, 0}}), log.Take());
    EXPECT_EQ(kEventUtc + 60, handler->GetLastPictureTime());
    // The end is reported once; a further tick with playback still halted must stay silent.
    handler->OnPlaybackTick();
    EXPECT_TRUE(log.Take().empty());
}

// Takes one clip through the playback commands in sequence, so the order of the sections matters.
// Where Resume starts depends on how playback ended: after a pause at the last picture, after a
// stop at the start of the event's window.
TEST_F(SamsungHandler, PauseResumeStopSeekAndStepDriveTheRecordersPlayback)
{
    script.channels = 1;
    script.played = {{2, 1}};
    CSamsungCameraHandler* handler = PreparePlayback();
    handler->OnDeviceEvent(XNS_EVENT_CONNECTED, {77, 0, 1, 0});
    const int32_t clipStart = kEventUtc - 3;
    script.pictureTime = UtcToLocalTime(clipStart + 20);
    // This tick makes the handler remember the picture at 20 seconds, which is where the later
    // Resume has to begin.
    handler->OnPlaybackTick();

    // Resume while playing does nothing.
    script.calls.clear();
    handler->Resume();
    EXPECT_TRUE(script.calls.empty());

    handler->Pause();
    EXPECT_EQ(SAMSUNG_PLAY_PAUSED, handler->GetPlayState());
    EXPECT_TRUE(script.Called("pause(2)"));
    // Playback has halted, as at the end of a clip, but in the paused state the tick must not
    // report an end.
    script.running = 0;
    NotificationLog log;
    handler->OnPlaybackTick();
    EXPECT_TRUE(log.Take().empty());

    // From a pause, the rest of the clip from the last picture.
    script.calls.clear();
    // Resuming opens a new stream instead of continuing the old one: from clipStart + 20, that is
    // 1768917617, to the unchanged end 1768917660.
    handler->Resume();
    EXPECT_EQ(SAMSUNG_PLAY_NORMAL, handler->GetPlayState());
    EXPECT_EQ((std::vector<std::string>{"open(2,2," + std::to_string(clipStart + 20) + ","
                                        + std::to_string(kEventUtc + 60) + ")"}),
              script.Take("open("));

    // After Stop, the event's window is searched again.
    handler->Stop();
    EXPECT_EQ(SAMSUNG_PLAY_STOPPED, handler->GetPlayState());
    EXPECT_TRUE(script.Called("wstop"));
    script.calls.clear();
    handler->Resume();
    EXPECT_EQ((std::vector<std::string>{"open(2,2," + std::to_string(clipStart) + ","
                                        + std::to_string(kEventUtc + 60) + ")"}),
              script.Take("open("));

    // Drops the notices of the two Resume calls, so the next comparison sees those of Seek alone.
    log.Take();
    script.calls.clear();
    // Seek takes seconds from the clip's start: 12 becomes 1768917609 for the device, and the
    // position is notified at once, without waiting for a tick.
    handler->Seek(12);
    EXPECT_EQ((std::vector<std::string>{"seek(2," + std::to_string(handler->GetClipStart() + 12) + ")"}),
              script.calls);
    EXPECT_EQ((std::vector<NotificationLog::Entry>{{102, 12, 0}, {103, handler->GetClipStart() + 12, 0}}),
              log.Take());
    script.calls.clear();
    handler->StepBackward();
    handler->StepForward();
    EXPECT_EQ((std::vector<std::string>{"step(2,-1)", "step(2,1)"}), script.calls);
}

// The window exists from PreparePlayback on, so a missing window is not what holds back the first
// value. Of the nine values the fourth is passed on: 41 is dropped before the connection and 42
// arrives after it. Seek likewise makes no device call before then.
TEST_F(SamsungHandler, ForwardedValuesReachTheWindowOnlyOncePlaybackIsOpen)
{
    script.channels = 1;
    script.played = {{2, 1}};
    CSamsungCameraHandler* handler = PreparePlayback();
    handler->OnDeviceEvent(XNS_EVENT_FORWARD, {1, 2, 3, 41, 5, 6, 7, 8, 9});
    handler->Seek(5);
    EXPECT_FALSE(script.Called("seek("));
    handler->OnDeviceEvent(XNS_EVENT_CONNECTED, {77, 0, 1, 0});
    handler->OnDeviceEvent(XNS_EVENT_FORWARD, {1, 2, 3, 42, 5, 6, 7, 8, 9});
    EXPECT_EQ((std::vector<int32_t>{42}), script.forwarded);
}

// Whatever the mode, the handle is disconnected; the mode decides whether a box explains it. The
// event's second value, 9, is the code that appears as "err 9". Here the record's type chooses
// between "Server" and "Camera", which is why PreparePlayback gets the type of the row.
TEST_F(SamsungHandler, ALostConnectionIsReportedOfflineAndExplainedInTheCheckingModes)
{
    struct Case {
        const char* mode;
        int32_t type;
        const char* box;
    };
    const Case cases[] = {
        {"playback", CAMERA_TYPE_RECORDER, "Connection Fail.. Server[Lobby NVR], Error[err 9]\n"},
        {"checkstatus", CAMERA_TYPE_CAMERA, "Connection Fail.. Camera[Lobby NVR], Error[err 9]\n"},
        {"monitor", CAMERA_TYPE_CAMERA, "Connection Fail.. Camera[Lobby NVR], Error[err 9]\n"},
        {"checkstatusall", CAMERA_TYPE_CAMERA, nullptr},
        {"nonsense", CAMERA_TYPE_CAMERA, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ClearModals();
        script = DeviceScript{};
        CSamsungCameraHandler* handler = PreparePlayback(c.type);
        handler->SetMode(c.mode);
        script.calls.clear();
        if (c.box)
            ExpectMessageBox();
        handler->OnDeviceEvent(XNS_EVENT_DISCONNECTED, {77, 9});
        EXPECT_TRUE(script.Called("disconnect(77)"));
        if (c.box) {
            ASSERT_EQ(1u, Modals().size());
            EXPECT_EQ(c.box, Modals()[0].message);
        } else {
            EXPECT_TRUE(Modals().empty());
        }
        CSamsungCameraHandler::DestroyInstance();
    }
}

// Disconnect lets go of the controls but keeps the handler object. Every GetInstance on it yields
// a fresh device, so a caller that wants to look without that effect uses Existing.
TEST_F(SamsungHandler, DisconnectReleasesTheControlsAndTheNextUseMakesThemAgain)
{
    script.channels = 1;
    script.played = {{2, 1}};
    CSamsungCameraHandler* handler = PreparePlayback();
    handler->OnDeviceEvent(XNS_EVENT_CONNECTED, {77, 0, 1, 0});
    handler->SetMode("monitor");
    // Adds a second window next to the playback one. It never gets a stream, so releasing it gives
    // "close(0)", while the playback window gives back 502 from channel 2.
    ASSERT_EQ(1, handler->CreateMediaWindow(wxRect(0, 0, 50, 50), host.get()));
    script.calls.clear();
    handler->Disconnect();
    EXPECT_EQ((std::vector<std::string>{"wstop", "close(0)", "wstop", "close(502)", "disconnect(77)"}), script.calls);
    EXPECT_EQ(2, script.windowsDestroyed);
    EXPECT_EQ(1, script.devicesDestroyed);
    EXPECT_EQ(0, handler->GetDeviceHandle());
    EXPECT_FALSE(handler->HasDeviceControl());
    EXPECT_EQ(handler, CSamsungCameraHandler::Existing());

    EXPECT_EQ(handler, CSamsungCameraHandler::GetInstance());
    EXPECT_EQ(2, script.devicesMade);
    EXPECT_EQ(77, handler->GetDeviceHandle());
    // A held device is released and made anew by the next use.
    script.calls.clear();
    CSamsungCameraHandler::GetInstance();
    EXPECT_EQ((std::vector<std::string>{"disconnect(77)", "init", "create(1)"}), script.calls);
    EXPECT_EQ(3, script.devicesMade);
}

// Goes through three failures: no mode set, no window control and no device control. After the
// last one the handler still exists, and its calls must return quietly without a device or window.
TEST_F(SamsungHandler, MissingControlsAreSaidAndTheCallsThatNeedThemDoNothing)
{
    CSamsungCameraHandler* handler = CSamsungCameraHandler::GetInstance();
    EXPECT_TRUE(handler->IsCreated());
    ExpectMessageBox();
    EXPECT_EQ(0, handler->CreateMediaWindow(wxRect(0, 0, 10, 10), host.get()));
    EXPECT_EQ("Fail to Create MediaWindow !!!", Modals().back().message);

    handler->SetMode("playback");
    script.failWindow = true;
    ExpectMessageBox();
    EXPECT_EQ(0, handler->CreateMediaWindow(wxRect(0, 0, 10, 10), host.get()));
    EXPECT_EQ("Fail to Create SamsungTechwin XnsWindow !!!", Modals().back().message);

    // The failing device shows only when one is made, so the working handler is destroyed first.
    CSamsungCameraHandler::DestroyInstance();
    script.failDevice = true;
    ExpectMessageBox();
    handler = CSamsungCameraHandler::GetInstance();
    EXPECT_EQ("Fail to Create SamsungTechwin XnsDevice Control!!!", Modals().back().message);
    EXPECT_FALSE(handler->HasDeviceControl());
    EXPECT_EQ(0, handler->ConnectForPlayback());
    handler->OnDeviceEvent(XNS_EVENT_CONNECTED, {0, 0, 1, 0});
    handler->Pause();
    handler->Resume();
    handler->Seek(3);
    handler->OnPlaybackTick();
    // Two window failures and one device failure; the calls made without a device have added no
    // box.
    EXPECT_EQ(3u, Modals().size());
}

// The console's own device control against a camera's web interface.
TEST_F(SamsungHandler, TheConsolesDeviceControlConnectsWhenTheCamerasWebInterfaceTakesTheLogin)
{
    // Has to come before GetInstance, because that is where the device control is made.
    CSamsungCameraHandler::SetControlFactory({});
    struct Case {
        int status;
        bool connected;
        const char* box;
    };
    const Case cases[] = {
        {200, true, "Connection Success.. Camera[Lobby NVR] IP[127.0.0.1]"},
        {401, false, "Connection Fail.. Camera[Lobby NVR], Error[The device refused the login]\n"},
        {500, false, "Connection Fail.. Camera[Lobby NVR], Error[Unexpected answer of the device]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ClearModals();
        // A new peer for each row answers any request with the row's status. It is on its own
        // port, which is why the HTTP port is set anew before the handler is used.
        HttpPeer camera([&](const HttpRequest&) {
            HttpAnswer answer;
            answer.status = c.status;
            answer.contentType = "text/html";
            return answer;
        });
        CSamsungCameraHandler::SetDeviceHttpPort(camera.Port());
        ExpectMessageBox();
        const int result = CSamsungCameraHandler::GetInstance()->CheckStatus(
            CameraRecord(5, CAMERA_KIND_SAMSUNG, CAMERA_TYPE_CAMERA, 4520));
        EXPECT_EQ(c.connected, result == 0);
        if (c.connected) {
            // The success box comes from a connection event that arrives after CheckStatus has
            // returned, so events are pumped until it shows. The failure rows do not pump: their
            // box must be there already.
            EXPECT_TRUE(PumpUntil([] { return !Modals().empty(); }));
        }
        ASSERT_EQ(1u, Modals().size());
        EXPECT_EQ(c.box, Modals()[0].message);
        ASSERT_FALSE(camera.Requests().empty());
        EXPECT_EQ("Samsung", HttpPeer::Header(camera.Requests()[0], "user-agent"));
    }
}

// Looks the control up by its id in the host frame and compares its rectangle, so it must be a
// child placed exactly where the view asked, with no offset.
TEST_F(SamsungHandler, TheConsolesWindowControlStandsInTheViewsVideoArea)
{
    CSamsungCameraHandler::SetControlFactory({});
    CSamsungCameraHandler* handler = CSamsungCameraHandler::GetInstance();
    handler->SetMode("playback");
    ASSERT_EQ(1, handler->CreateMediaWindow(wxRect(20, 20, 400, 300), host.get()));
    wxWindow* window = host->FindWindow(CSamsungCameraHandler::kWindowControlId);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(wxRect(20, 20, 400, 300), window->GetRect());
    SaveScreenshot(host.get(), "samsung-window-control.png");
    // The view may go before the handler lets its window go.
    host.reset();
    handler->Disconnect();
    EXPECT_FALSE(handler->HasDeviceControl());
}

// Leaves a connection event pending, then has GetInstance replace the device that sent it. Had the
// event still been acted on, the status check mode would have shown a success box.
TEST_F(SamsungHandler, AnEventOfADeviceControlAlreadyLetGoIsDropped)
{
    CSamsungCameraHandler::SetControlFactory({});
    HttpPeer camera([](const HttpRequest&) { return HttpAnswer{}; });
    CSamsungCameraHandler::SetDeviceHttpPort(camera.Port());
    EXPECT_EQ(0, CSamsungCameraHandler::GetInstance()->CheckStatus(
                     CameraRecord(5, CAMERA_KIND_SAMSUNG, CAMERA_TYPE_CAMERA, 4520)));
    // The next use lets the connected control go before its event arrives.
    CSamsungCameraHandler::GetInstance();
    // Gives the late event time to arrive and be handled. Without the wait and the pumping, an
    // empty list of boxes would prove nothing.
    wxMilliSleep(100);
    PumpPending();
    PumpPending();
    EXPECT_TRUE(Modals().empty());
}
