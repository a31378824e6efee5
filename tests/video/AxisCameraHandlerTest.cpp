// The Axis handler: the status check of cameras and recorders, the search for
// an event's recording on a recorder and its playback progress. Cameras and
// recorders are small HTTP servers on 127.0.0.1; clips play in a scripted
// media control, as no recorder stream can run here.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <wx/frame.h>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/TimeConv.h"
#include "shell/MainFrame.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/support/UiTesting.h"
#include "platform/ui/BusyCall.h"
#include "platform/ui/WaitPopup.h"
#include "tests/video/CameraTesting.h"
#include "tests/video/TricklingRecorder.h"
#include "video/AxisCameraHandler.h"

using namespace ostrel::test;

namespace {

// What the handler asked of the media control; the test sets its state.
struct ScriptedMedia {
    wxString url, user, password;
    bool contextMenu = true;
    int32_t status = 0;
    uint64_t position = 0;
    std::vector<int32_t> seeks;
    int plays = 0, stops = 0, pauses = 0;
    bool failPlay = false;
};

class ScriptedMediaControl : public CAxisMediaControl {
public:
    ScriptedMediaControl(ScriptedMedia& script, wxWindow* parent, const wxRect& rect, int id)
        : m_script(script), m_pWindow(new wxWindow(parent, id, rect.GetPosition(), rect.GetSize()))
    {
    }
    ~ScriptedMediaControl() override { m_pWindow->Destroy(); }
    wxWindow* GetWindow() override { return m_pWindow; }
    void SetMediaURL(const wxString& url) override { m_script.url = url; }
    void SetMediaUsername(const wxString& user) override { m_script.user = user; }
    void SetMediaPassword(const wxString& password) override { m_script.password = password; }
    void SetShowContextMenu(bool show) override { m_script.contextMenu = show; }
    void SetCurrentPosition(int32_t ms) override { m_script.seeks.push_back(ms); }
    uint64_t GetCurrentPosition() override { return m_script.position; }
    int32_t GetStatus() override { return m_script.status; }
    bool Play(wxString& error) override
    {
        ++m_script.plays;
        if (m_script.failPlay) {
            error = "The clip cannot be opened";
            return false;
        }
        m_script.status = PLAYSTATE_STARTED;
        return true;
    }
    void Stop() override
    {
        ++m_script.stops;
        m_script.status = 0;
    }
    void Pause() override
    {
        ++m_script.pauses;
        m_script.status = PLAYSTATE_STARTED | PLAYSTATE_PAUSED;
    }

private:
    ScriptedMedia& m_script;
    wxWindow* m_pWindow;
};

// 2026-02-10 09:00:00 UTC, and the event 40 s later; the event is given to
// the handler as local wall-clock seconds.
constexpr int32_t kBlockStart = 1770714000;
constexpr int32_t kEventUtc = kBlockStart + 40;

class AxisHandler : public UiTest {
protected:
    std::unique_ptr<wxFrame> host;
    ScriptedMedia media;

    void SetUp() override
    {
        UiTest::SetUp();
        // The recorders of these tests answer at once: no busy popup, however
        // slow the machine, unless a test asks for one.
        ostrel::ui::CBusyCall::SetPopupDelay(60000);
        host = std::make_unique<wxFrame>(nullptr, wxID_ANY, "Clip", wxDefaultPosition, wxSize(480, 360));
        host->Show();
        CAxisCameraHandler::SetMediaControlFactory([this](wxWindow* parent, const wxRect& rect, int id) {
            return std::make_unique<ScriptedMediaControl>(media, parent, rect, id);
        });
    }
    void TearDown() override
    {
        CAxisCameraHandler::ReleaseInstance();
        CAxisCameraHandler::SetMediaControlFactory(nullptr);
        CAxisCameraHandler::SetCameraHttpPort(80);
        ostrel::ui::CBusyCall::SetPopupDelay(250);
        host.reset();
        UiTest::TearDown();
    }

    // The handler as the clip playback view prepares it for a recorder.
    CAxisCameraHandler* PreparePlayback(const CameraBasicInfo& camera)
    {
        CAxisCameraHandler* handler = CAxisCameraHandler::GetInstance();
        handler->SetMode("Playback");
        handler->SetEventTime(UtcToLocalTime(kEventUtc));
        handler->m_CameraInfo = camera;
        EXPECT_EQ(1, handler->CreateMediaWindow(host.get(), wxRect(10, 10, 320, 240)));
        handler->SetCamera(camera.szAddress, camera.szModel, camera.nPort, camera.szUser, camera.szPassword,
                           camera.nType, camera.nID);
        return handler;
    }
};

HttpAnswer CameraAnswer(const HttpRequest& request, int status)
{
    HttpAnswer answer;
    answer.contentType = "text/plain";
    if (HttpPeer::Header(request, "authorization") != "Basic dmlld2VyOnMzY3JldC1Qdw==") {
        answer.status = 401;
        answer.reason = "Unauthorized";
        answer.extraHeaders = {"WWW-Authenticate: Basic realm=\"camera\""};
        return answer;
    }
    answer.status = status;
    answer.reason = status == 200 ? "OK" : "Other";
    answer.body = "root.Brand.ProdShortName=Cam\n";
    return answer;
}

} // namespace

TEST_F(AxisHandler, CameraStatusIsItsHttpInterfaceAnsweringTheParameterListWith200)
{
    struct Case {
        int status;
        int expected;
    };
    const Case cases[] = {{200, 1}, {204, 0}, {302, 0}, {403, 0}, {404, 0}, {500, 0}, {503, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ClearModals();
        HttpPeer camera([&](const HttpRequest& request) { return CameraAnswer(request, c.status); });
        CAxisCameraHandler::SetCameraHttpPort(camera.Port());
        if (!c.expected)
            ExpectMessageBox();
        // The record's own port is not the HTTP interface's.
        EXPECT_EQ(c.expected, CAxisCameraHandler::GetInstance()->CheckStatus(
                                  CameraRecord(7, CAMERA_KIND_AXIS, CAMERA_TYPE_CAMERA, 1)));
        const std::vector<HttpRequest> requests = camera.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ("GET", requests.back().method);
        EXPECT_EQ("/axis-cgi/param.cgi?action=list", requests.back().path);
        EXPECT_EQ("Axis", HttpPeer::Header(requests.back(), "user-agent"));
        EXPECT_TRUE(requests.back().body.empty());
        EXPECT_EQ(CAMERA_MODE_CHECKSTATUS, CAxisCameraHandler::GetInstance()->GetMode());
        if (!c.expected) {
            ASSERT_EQ(1u, Modals().size());
            EXPECT_EQ("Connection Fail.. Server[Lobby NVR], Error[HTTP status " + std::to_string(c.status) + "]\n",
                      Modals()[0].message);
            EXPECT_TRUE(Modals()[0].style & wxICON_ERROR);
        }
    }
}

TEST_F(AxisHandler, WrongCameraLoginIsOfflineAndNoErrorTextShowsThePassword)
{
    HttpPeer camera([](const HttpRequest& request) { return CameraAnswer(request, 200); });
    CAxisCameraHandler::SetCameraHttpPort(camera.Port());
    CameraBasicInfo record = CameraRecord(7, CAMERA_KIND_AXIS, CAMERA_TYPE_CAMERA, 1);
    std::strcpy(record.szPassword, "wrong-one");
    ExpectMessageBox();
    EXPECT_EQ(0, CAxisCameraHandler::GetInstance()->CheckStatus(record));
    EXPECT_EQ(std::string::npos, Modals()[0].message.find("wrong-one"));
}

TEST_F(AxisHandler, ACameraThatIsNotThereIsOfflineWithTheConnectionError)
{
    int port;
    {
        HttpPeer gone([](const HttpRequest&) { return HttpAnswer{}; });
        port = gone.Port();
    }
    CAxisCameraHandler::SetCameraHttpPort(port);
    ExpectMessageBox();
    EXPECT_EQ(0, CAxisCameraHandler::GetInstance()->CheckStatus(
                     CameraRecord(7, CAMERA_KIND_AXIS, CAMERA_TYPE_CAMERA, 1)));
    EXPECT_FALSE(CAxisCameraHandler::GetLastErrorText().empty());
    EXPECT_NE(std::string::npos,
              Modals()[0].message.find(CAxisCameraHandler::GetLastErrorText().ToStdString()));
}

TEST_F(AxisHandler, RecorderStatusIsItsStorageServiceAnsweringAndOtherTypesAreNotChecked)
{
    RecorderPeer recorder(std::map<std::string, std::string>{{"GetCapabilities", "<ns1:GetCapabilitiesResponse/>"}});
    EXPECT_EQ(1, CAxisCameraHandler::GetInstance()->CheckStatus(
                     CameraRecord(9, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, recorder.Port())));
    EXPECT_TRUE(Modals().empty());
    ASSERT_EQ(1u, recorder.Requests().size());
    EXPECT_EQ("GetCapabilities", SoapOperation(recorder.Requests()[0]));

    RecorderPeer refusing(std::map<std::string, std::string>{});
    ExpectMessageBox();
    EXPECT_EQ(0, CAxisCameraHandler::GetInstance()->CheckStatus(
                     CameraRecord(9, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, refusing.Port())));
    ASSERT_EQ(1u, Modals().size());
    EXPECT_EQ("Connection Fail.. Server[Lobby NVR], Error[unknown operation]\n", Modals()[0].message);

    EXPECT_EQ(0, CAxisCameraHandler::GetInstance()->CheckStatus(CameraRecord(9, CAMERA_KIND_AXIS, 8200, 1)));
    EXPECT_EQ(1u, Modals().size());
}

// A camera or recorder that dribbles its answer: the check runs off the UI
// thread under a popup, the console keeps running meanwhile, and Cancel ends
// the check at once without a verdict.
TEST_F(AxisHandler, ASlowCheckWaitsUnderAPopupTheOperatorCanCancel)
{
    ostrel::ui::CBusyCall::SetPopupDelay(0);
    TricklingRecorder trickling(std::chrono::seconds(3));
    CAxisCameraHandler::SetCameraHttpPort(trickling.Port());
    struct Case {
        const char* what;
        int type;
        std::string popupText;
    };
    const Case cases[] = {
        {"recorder", CAMERA_TYPE_RECORDER, "Checking the connection of Lobby NVR..."},
        {"camera", CAMERA_TYPE_CAMERA, "Checking the connection of Lobby NVR..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearModals();
        int ticks = 0;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
        ExpectModal([&](wxDialog* dialog) {
            auto* popup = dynamic_cast<ostrel::ui::CWaitPopup*>(dialog);
            EXPECT_NE(popup, nullptr);
            if (!popup)
                return static_cast<int>(wxID_CANCEL);
            EXPECT_NE(popup->FindWindow(wxID_CANCEL), nullptr);
            bool said = false;
            for (wxWindow* child : popup->GetChildren())
                said = said || child->GetLabel() == c.popupText;
            EXPECT_TRUE(said) << "the popup says what it waits for";
            // The UI thread runs its timers while the check waits.
            timer.Start(20);
            EXPECT_TRUE(PumpUntil([&] { return ticks >= 10; }, 10000));
            EXPECT_EQ(popup->Poll(), 0) << "still waiting for the answer";
            if (!ScreenshotFolder().empty() && c.type == CAMERA_TYPE_RECORDER) {
                popup->Show();
                SaveScreenshot(popup, "camera-check-busy.png");
                popup->Hide();
            }
            popup->Cancel();
            return popup->Poll();
        });
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(0, CAxisCameraHandler::GetInstance()->CheckStatus(
                         CameraRecord(9, CAMERA_KIND_AXIS, c.type, trickling.Port())));
        timer.Stop();
        ASSERT_EQ(1u, Modals().size()) << "no verdict after a cancel";
        // The cancelled call ends with the handler, at once.
        CAxisCameraHandler::ReleaseInstance();
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15));
    }
    EXPECT_GE(trickling.Heads().size(), 2u);
    for (const std::string& head : trickling.Heads())
        EXPECT_EQ(std::string::npos, head.find("Authorization")) << "no login before the recorder asks";
}

TEST_F(AxisHandler, ModeWordsSetTheModeAndAnUnknownWordKeepsTheLastRecognisedOne)
{
    struct Case {
        const char* word;
        int mode;
        int lastMode;
    };
    const Case cases[] = {
        {"Monitor", 0, 0},      {"PTZ", 1, 1},          {"nvrsub", 2, 2},       {"PlayBack", 3, 3},
        {"SNAPSHOT", 4, 4},     {"checkstatus", 5, 5},  {"CheckAll", 6, 6},     {"playback ", -1, 6},
        {"nvrsublist", -1, 6},  {"", -1, 6},
    };
    CAxisCameraHandler* handler = CAxisCameraHandler::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        handler->SetMode(c.word);
        EXPECT_EQ(c.mode, handler->GetMode());
        EXPECT_EQ(c.lastMode, handler->GetLastMode());
    }
}

TEST_F(AxisHandler, MediaWindowNeedsARecognisedModeAndAControl)
{
    CAxisCameraHandler* handler = CAxisCameraHandler::GetInstance();
    EXPECT_TRUE(handler->IsCreated());
    ExpectMessageBox();
    EXPECT_EQ(0, handler->CreateMediaWindow(host.get(), wxRect(0, 0, 100, 100)));
    EXPECT_EQ("Fail to Create MediaWindow !!!", Modals().back().message);

    handler->SetMode("playback");
    CAxisCameraHandler::SetMediaControlFactory([](wxWindow*, const wxRect&, int) { return nullptr; });
    ExpectMessageBox();
    EXPECT_EQ(0, handler->CreateMediaWindow(host.get(), wxRect(0, 0, 100, 100)));
    EXPECT_EQ("Fail to Create Axis Media Control!!!", Modals().back().message);
    EXPECT_FALSE(handler->HasMediaWindow());
    // Without a media window the clip calls do nothing.
    handler->FindEventClip();
    handler->PlayRecording(0);
    handler->OnPlaybackTick();
    EXPECT_EQ(2u, Modals().size());

    CAxisCameraHandler::SetMediaControlFactory([this](wxWindow* parent, const wxRect& rect, int id) {
        return std::make_unique<ScriptedMediaControl>(media, parent, rect, id);
    });
    EXPECT_EQ(1, handler->CreateMediaWindow(host.get(), wxRect(5, 6, 200, 150)));
    wxWindow* window = host->FindWindow(CAxisCameraHandler::kMediaControlId);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(wxRect(5, 6, 200, 150), window->GetRect());
    EXPECT_TRUE(window->IsShown());
    EXPECT_FALSE(media.contextMenu);
    // A second window replaces the first, which is stopped.
    EXPECT_EQ(1, handler->CreateMediaWindow(host.get(), wxRect(0, 0, 100, 100)));
    EXPECT_EQ(1, media.stops);
}

TEST_F(AxisHandler, FindsTheEventsRecordingWithTheNarrowestMarginThatFindsOne)
{
    // Only windows of a minute or more find the recordings: margins 10 and
    // 20 find none, 30 finds both.
    RecordingsRecorder recorder({{"s1", "Back door"}, {"s2", "Gate cam"}, {"s3", "Gate cam"}},
                                {{"r1", kBlockStart - 600, kBlockStart - 10, "uri/one"},
                                 {"r2", kBlockStart, kBlockStart + 300, "uri/two"}},
                                60);
    CAxisCameraHandler* handler =
        PreparePlayback(CameraRecord(3, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, recorder.Port()));
    handler->FindEventClip();
    EXPECT_TRUE(Modals().empty());
    EXPECT_EQ((std::vector<std::string>{"r1", "r2"}), handler->GetRecordingTokens());
    EXPECT_EQ((std::vector<std::string>{std::to_string(kBlockStart - 600), std::to_string(kBlockStart)}),
              handler->GetBlockStarts());
    EXPECT_EQ((std::vector<std::string>{std::to_string(kBlockStart - 10), std::to_string(kBlockStart + 300)}),
              handler->GetBlockStops());
    EXPECT_EQ((std::vector<std::string>{"uri/one", "uri/two"}), handler->GetPlaybackUris());
    // Only the second holds the event.
    EXPECT_EQ(1, handler->GetPlayIndex());

    std::vector<std::string> windows;
    for (const HttpRequest& request : recorder.Requests())
        if (SoapOperation(request) == "ListRecordings") {
            windows.push_back(FilterValue(request.body, 0) + " " + FilterValue(request.body, 1));
            EXPECT_EQ("s2", FilterValue(request.body, 2));
        }
    EXPECT_EQ((std::vector<std::string>{"2026-02-10 09:00:30 2026-02-10 09:00:50",
                                        "2026-02-10 09:00:20 2026-02-10 09:01:00",
                                        "2026-02-10 09:00:10 2026-02-10 09:01:10"}),
              windows);
}

TEST_F(AxisHandler, PlaysTheFirstRecordingThatHoldsTheEventOrSaysThereIsNone)
{
    struct Case {
        const char* name;
        std::vector<Recording> recordings;
        int playIndex;
        bool noMediaLog;
    };
    const Case cases[] = {
        {"first of two holds it", {{"a", kBlockStart, kEventUtc, "u"}, {"b", kEventUtc + 1, kEventUtc + 90, "u"}}, 0,
         false},
        {"second of two holds it", {{"a", kBlockStart - 90, kBlockStart, "u"}, {"b", kEventUtc, kEventUtc + 9, "u"}},
         1, false},
        {"none holds it", {{"a", kBlockStart - 90, kBlockStart, "u"}, {"b", kEventUtc + 1, kEventUtc + 9, "u"}}, 2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearModals();
        RecordingsRecorder recorder({{"s", "Gate cam"}}, c.recordings);
        CAxisCameraHandler* handler =
            PreparePlayback(CameraRecord(3, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, recorder.Port()));
        if (c.noMediaLog)
            ExpectMessageBox();
        handler->FindEventClip();
        EXPECT_EQ(c.playIndex, handler->GetPlayIndex());
        if (c.noMediaLog) {
            EXPECT_EQ("There is no Media Log for Event", Modals().back().message);
        }
        CAxisCameraHandler::ReleaseInstance();
    }
}

TEST_F(AxisHandler, ARecorderWithoutTheCamerasSourceYieldsNothingAndSaysNothing)
{
    RecordingsRecorder recorder({{"s1", "gate cam"}, {"s2", "Gate cam 2"}}, {{"r1", kBlockStart, kEventUtc, "u"}});
    CAxisCameraHandler* handler =
        PreparePlayback(CameraRecord(3, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, recorder.Port()));
    handler->FindEventClip();
    EXPECT_TRUE(handler->GetRecordingTokens().empty());
    EXPECT_TRUE(Modals().empty());
    // Five margins tried, each stopping at the source list.
    int sourceLists = 0;
    for (const HttpRequest& request : recorder.Requests()) {
        EXPECT_EQ("ListSources", SoapOperation(request));
        ++sourceLists;
    }
    EXPECT_EQ(5, sourceLists);
}

TEST_F(AxisHandler, PlayingARecordingOpensItsUriWithTheRecordersLoginAndReportsTheClip)
{
    RecordingsRecorder recorder({{"s", "Gate cam"}}, {{"r1", kBlockStart - 100, kBlockStart - 50, "old"},
                                                      {"r2", kBlockStart + 30, kBlockStart + 150, "axis-media/r2"}});
    CAxisCameraHandler* handler =
        PreparePlayback(CameraRecord(3, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, recorder.Port()));
    handler->FindEventClip();
    NotificationLog log;
    handler->Resume();
    EXPECT_EQ(wxString::Format("axrtsphttp://127.0.0.1:%d/axis-media/r2", recorder.Port() + 1), media.url);
    EXPECT_EQ("viewer", media.user);
    EXPECT_EQ("s3cret-Pw", media.password);
    EXPECT_EQ(1, media.plays);
    EXPECT_EQ(120, handler->GetClipLength());
    EXPECT_EQ((std::vector<NotificationLog::Entry>{{101, 0, 120}, {103, kBlockStart + 30, 0}}), log.Take());
    EXPECT_TRUE(handler->IsPlaying());

    // Resume while playing does nothing; Pause pauses; Resume plays again.
    handler->Resume();
    EXPECT_EQ(1, media.plays);
    handler->Pause();
    EXPECT_EQ(1, media.pauses);
    EXPECT_FALSE(handler->IsPlaying());
    handler->Resume();
    EXPECT_EQ(2, media.plays);

    // Previous and next step through the recordings and stop at either end.
    handler->PlayRecording(handler->GetPlayIndex() - 1);
    EXPECT_EQ(wxString::Format("axrtsphttp://127.0.0.1:%d/old", recorder.Port() + 1), media.url);
    EXPECT_EQ(0, handler->GetPlayIndex());
    for (int n : {-1, 2}) {
        ExpectMessageBox();
        handler->PlayRecording(n);
        EXPECT_EQ("There is no more Frame!", Modals().back().message);
        EXPECT_EQ(0, handler->GetPlayIndex());
    }
    handler->Seek(12.5);
    EXPECT_EQ(12500, media.seeks.back());

    media.failPlay = true;
    ExpectMessageBox();
    handler->PlayRecording(1);
    EXPECT_EQ("The clip cannot be opened", Modals().back().message);
}

TEST_F(AxisHandler, PlaybackStartsThreeSecondsBeforeTheEventAndReportsItsProgress)
{
    struct Case {
        const char* name;
        int32_t blockStart;
        std::vector<int32_t> seeks;
    };
    const Case cases[] = {
        {"block begins 40 s before the event", kEventUtc - 40, {37000}},
        {"block begins 2 s before the event", kEventUtc - 2, {-1000}},
        {"block begins at the event", kEventUtc, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        media = ScriptedMedia{};
        RecordingsRecorder recorder({{"s", "Gate cam"}}, {{"r", c.blockStart, c.blockStart + 60, "u"}});
        CAxisCameraHandler* handler =
            PreparePlayback(CameraRecord(3, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, recorder.Port()));
        handler->FindEventClip();
        handler->Resume();
        NotificationLog log;
        media.position = 41500;
        handler->OnPlaybackTick();
        EXPECT_EQ(c.seeks, media.seeks);
        EXPECT_EQ((std::vector<NotificationLog::Entry>{{100, 1, 0}, {102, 41, 0}, {103, c.blockStart + 41, 0}}),
                  log.Take());
        // At the clip's end the control is stopped; the next tick reports the end.
        media.position = 60000;
        const int stops = media.stops;
        handler->OnPlaybackTick();
        EXPECT_EQ(stops + 1, media.stops);
        EXPECT_EQ((std::vector<NotificationLog::Entry>{{102, 60, 0}, {103, c.blockStart + 60, 0}}), log.Take());
        handler->OnPlaybackTick();
        EXPECT_EQ((std::vector<NotificationLog::Entry>{{100, 0, 0}, {102, 60, 0}, {103, c.blockStart + 60, 0}}),
                  log.Take());
        handler->OnPlaybackTick();
        EXPECT_TRUE(log.Take().empty());
        CAxisCameraHandler::ReleaseInstance();
    }
}

TEST_F(AxisHandler, TheTimerDrivesPlaybackOnlyInPlaybackMode)
{
    RecordingsRecorder recorder({{"s", "Gate cam"}}, {{"r", kEventUtc, kEventUtc + 60, "u"}});
    CAxisCameraHandler* handler =
        PreparePlayback(CameraRecord(3, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, recorder.Port()));
    handler->FindEventClip();
    handler->Resume();
    NotificationLog log;
    handler->SetMode("unknown");
    wxMilliSleep(600);
    PumpPending();
    EXPECT_TRUE(log.Take().empty());
    handler->SetMode("playback");
    EXPECT_TRUE(PumpUntil([&] { return !log.Take().empty(); }, 3000));
}

TEST_F(AxisHandler, ReleaseStopsAndDestroysTheControlAndTheNextUseMakesANewHandler)
{
    RecordingsRecorder recorder({{"s", "Gate cam"}}, {});
    PreparePlayback(CameraRecord(3, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, recorder.Port()));
    ASSERT_NE(nullptr, host->FindWindow(CAxisCameraHandler::kMediaControlId));
    CAxisCameraHandler::ReleaseInstance();
    EXPECT_EQ(1, media.stops);
    EXPECT_EQ(nullptr, host->FindWindow(CAxisCameraHandler::kMediaControlId));
    CAxisCameraHandler* again = CAxisCameraHandler::GetInstance();
    EXPECT_EQ(CAMERA_MODE_NONE, again->GetMode());
    EXPECT_FALSE(again->HasMediaWindow());
}

TEST(AxisMediaUrl, TheRecordersUrlBecomesRtspTunnelledInHttpWithTheLoginEscaped)
{
    struct Case {
        const char* url;
        const char* user;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {
        {"axrtsphttp://10.0.0.5:50334/axis-media/a", "root", "pw", "rtsph://root:pw@10.0.0.5:50334/axis-media/a"},
        {"axrtsphttp://10.0.0.5:50334/x", "us er", "p@ss:/w", "rtsph://us%20er:p%40ss%3A%2Fw@10.0.0.5:50334/x"},
        {"axrtsphttp://10.0.0.5:50334/x", "", "", "rtsph://10.0.0.5:50334/x"},
        {"rtsp://10.0.0.5/x", "root", "pw", "rtsp://10.0.0.5/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PlayerUrlOf(c.url, c.user, c.password)) << c.url;
}

// The status goes to the main frame's record of the camera.
class AxisHandlerWithFrame : public AxisHandler {
protected:
    ScopedConsoleFolders folders;
};

TEST_F(AxisHandlerWithFrame, TellsTheMainFrameTheCamerasStatus)
{
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), ADMIN_LEVEL_ADMINISTRATOR, "admin", nullptr);
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);
    auto* cached = static_cast<CameraBasicInfo*>(std::malloc(sizeof(CameraBasicInfo)));
    *cached = CameraRecord(21, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, 1);
    cached->nStatus = 0;
    frame->m_listCameraStatus.AddTail(cached);

    RecorderPeer recorder(std::map<std::string, std::string>{{"GetCapabilities", "<ns1:GetCapabilitiesResponse/>"}});
    CameraBasicInfo record = CameraRecord(21, CAMERA_KIND_AXIS, CAMERA_TYPE_RECORDER, recorder.Port());
    EXPECT_EQ(1, CAxisCameraHandler::GetInstance()->CheckStatus(record));
    EXPECT_EQ(1, cached->nStatus);

    RecorderPeer refusing(std::map<std::string, std::string>{});
    record.nPort = refusing.Port();
    ExpectMessageBox();
    EXPECT_EQ(0, CAxisCameraHandler::GetInstance()->CheckStatus(record));
    EXPECT_EQ(0, cached->nStatus);
    CAxisCameraHandler::ReleaseInstance();
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), -1, "admin", nullptr);
}

TEST_F(AxisHandler, TheConsolesOwnMediaControlStandsInTheViewsVideoArea)
{
    CAxisCameraHandler::SetMediaControlFactory(nullptr);
    CAxisCameraHandler* handler = CAxisCameraHandler::GetInstance();
    handler->SetMode("playback");
    ASSERT_EQ(1, handler->CreateMediaWindow(host.get(), wxRect(20, 20, 400, 300)));
    wxWindow* window = host->FindWindow(CAxisCameraHandler::kMediaControlId);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(wxRect(20, 20, 400, 300), window->GetRect());
    EXPECT_FALSE(handler->IsPlaying());
    SaveScreenshot(host.get(), "axis-media-window.png");
    // Without a recorder nothing is found and nothing plays.
    handler->FindEventClip();
    EXPECT_TRUE(handler->GetRecordingTokens().empty());
    EXPECT_FALSE(handler->IsPlaying());
}
