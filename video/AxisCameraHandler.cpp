/*
 * Finds and plays a recorder's footage around an event, and checks whether cameras and recorders
 * answer. A single instance holds the connection, the event time, the media control and four
 * parallel lists of recordings. Playback needs a mode, a media window, a camera and an event time
 * first; FindEventClip then fills the lists and picks an index, and PlayRecording opens the
 * recording at an index. Network calls run as the work of a busy popup, on copies of the
 * connection, and hand results back through shared pointers. Meanwhile a timer watches the control
 * in playback mode and reports position, time and the end of the clip.
 */
#include "video/AxisCameraHandler.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wx/utils.h>

#include "app/Settings.h"
#include "app/core/TimeConv.h"
#include "platform/camera/CameraHttp.h"
#include "platform/ui/MessageBox.h"
#include "video/CameraHandlerCommon.h"
#include "video/CameraPlayback.h"
#include "video/storage/StorageServiceClient.h"

namespace {

CAxisCameraHandler* g_pAxisHandler = nullptr;
// Set by a failed or cancelled HTTP check; a successful check leaves the older text in place.
wxString g_strLastHttpError;
// While this is empty, CreateMediaWindow falls back to CreateWxAxisMediaControl.
AxisMediaControlFactory g_mediaFactory;
// Used by the HTTP check alone; the storage service and the media address go by the port of the
// connection.
int g_nCameraHttpPort = 80;

// Search margins around the event, in seconds, tried in this order.
constexpr int kSearchMargins[] = {10, 20, 30, 60, 300};
// Playback starts this many seconds before the event.
constexpr int kLeadSeconds = 3;

// The settings file's [Camera] section names the storage service's
// namespaces when the recorders' differ from the built-in ones.
void ApplyStorageNamespaces()
{
    const std::string message = ReadIniString("Camera", "StorageNamespace");
    if (message.empty())
        return;
    // Without a schema entry the name is derived from the first one: "urn:a" gives "urn:a/schema".
    // A schema entry on its own has no effect, because the function has already returned by then.
    std::string schema = ReadIniString("Camera", "StorageSchemaNamespace");
    if (schema.empty())
        schema = message + "/schema";
    CStorageServiceClient::SetNamespaces(message, schema);
}

} // namespace

// What a Cancel of the busy popup sets: the storage client's calls and the
// camera's HTTP request end at once.
struct CameraCallCancel {
    // Shared because the storage client is handed this object too, while the popup's cancel
    // handler sets it from outside the call.
    std::shared_ptr<CStorageCallCancel> storage = std::make_shared<CStorageCallCancel>();
    std::atomic<bool> http{false};
};

namespace {

// The findings of a recording search, one entry per recording.
struct RecorderSearch {
    // Index i means the same recording in all four lists, so they must grow together.
    std::vector<std::string> start, stop, uri, token;
};

// Builds a new client for each piece of work, so no client is shared between two calls.
CStorageServiceClient StorageClientOf(const CameraBasicInfo& camera, const CameraCallCancel& cancel)
{
    CStorageServiceClient client;
    client.SetConnection(camera.szAddress, camera.nPort, camera.szUser, camera.szPassword);
    client.SetCancel(cancel.storage);
    return client;
}

// Reads a fixed-size field that may lack a terminating zero: a 4-byte field holding "ABCD" gives
// exactly those four characters.
std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// The recordings of the camera's source within `margin` seconds of the
// event (off the UI thread). False when the recorder gave no source list: a
// wider window cannot change that.
bool SearchWindow(CStorageServiceClient& client, const std::string& cameraName, int32_t eventTime, int margin,
                  RecorderSearch& found)
{
    found = RecorderSearch{};
    // The window is symmetric: an event at 1000 with a margin of 10 asks for 990 to 1010.
    const std::string startText = FormatDateTime(eventTime - margin);
    const std::string stopText = FormatDateTime(eventTime + margin);
    std::vector<std::string> sourceTokens, sourceNames;
    client.ListSources(sourceTokens, sourceNames);
    if (client.LastCallFailed())
        return false;
    const std::string* source = nullptr;
    for (size_t i = 0; i < sourceNames.size() && i < sourceTokens.size(); ++i)
        if (sourceNames[i] == cameraName) {
            // If two sources carry the camera's name, the first one listed wins.
            source = &sourceTokens[i];
            break;
        }
    // A camera name the recorder does not list counts as an empty result and not as a failure, so
    // the caller goes on to its next margin.
    if (!source)
        return true;
    client.ListRecordings(startText, stopText, *source, found.token);
    // One entry goes into each list per token, whatever the calls return, which keeps the lists
    // aligned.
    for (const std::string& token : found.token) {
        int32_t start = 0, stop = 0;
        client.ListRecordingBlocks(token, start, stop);
        found.start.push_back(std::to_string(start));
        found.stop.push_back(std::to_string(stop));
        std::string uri;
        client.GetPlaybackUri(token, uri);
        found.uri.push_back(uri);
    }
    return true;
}

constexpr const char* kModeWords[] = {"monitor", "ptz", "nvrsub", "playback", "snapshot", "checkstatus", "checkall"};

// Text that does not start with a number gives 0.
int32_t TextToInt(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

// Call it on the UI thread, as the first call creates a window. The namespaces are applied before
// the handler exists, and so before it can build any storage client.
CAxisCameraHandler* CAxisCameraHandler::GetInstance()
{
    if (!g_pAxisHandler) {
        ApplyStorageNamespaces();
        g_pAxisHandler = new CAxisCameraHandler();
        g_pAxisHandler->CreateHandlerWindow();
    }
    return g_pAxisHandler;
}

// The media control is stopped and dropped before the handler goes. A later GetInstance builds a
// new handler and reads the namespace settings again.
void CAxisCameraHandler::ReleaseInstance()
{
    if (!g_pAxisHandler)
        return;
    g_pAxisHandler->DestroyMedia();
    delete g_pAxisHandler;
    g_pAxisHandler = nullptr;
}

// Takes effect at the next CreateMediaWindow; a control that already exists stays as it is.
void CAxisCameraHandler::SetMediaControlFactory(AxisMediaControlFactory factory)
{
    g_mediaFactory = std::move(factory);
}

void CAxisCameraHandler::SetCameraHttpPort(int port)
{
    g_nCameraHttpPort = port;
}

wxString CAxisCameraHandler::GetLastErrorText()
{
    return g_strLastHttpError;
}

// The timer is only bound here; it starts once CreateHandlerWindow has its window.
CAxisCameraHandler::CAxisCameraHandler() : m_timer(this, kTimerId)
{
    Bind(wxEVT_TIMER, &CAxisCameraHandler::OnTimer, this, kTimerId);
}

CAxisCameraHandler::~CAxisCameraHandler()
{
    // Stopped first so that no tick reaches a handler that is being torn down.
    m_timer.Stop();
    if (m_pWindow)
        m_pWindow->Destroy();
}

// Calling it again once the window exists changes nothing and returns true.
bool CAxisCameraHandler::CreateHandlerWindow()
{
    if (m_pWindow)
        return true;
    wxWindow* window = CreateHiddenHandlerWindow(kHandlerWindowId, "axis", "Fail to Create CAxisCameraHandler!!!");
    if (!window)
        return false;
    m_pWindow = window;
    m_timer.Start(kTimerPeriodMs);
    m_bCreated = true;
    return true;
}

void CAxisCameraHandler::DestroyMedia()
{
    if (!m_pMedia)
        return;
    m_pMedia->Stop();
    m_pMedia.reset();
}

// m_nMode follows the word even when it gives no mode, while m_nLastMode keeps the last real one.
// The timer goes by the former, CreateMediaWindow by the latter.
void CAxisCameraHandler::SetMode(const wxString& word)
{
    const int mode = CameraModeOfWord(word, kModeWords);
    m_nMode = mode;
    if (mode != CAMERA_MODE_NONE)
        m_nLastMode = mode;
}

// Needs an earlier SetMode with a known word. Returns 1 when the control is in place, or 0 after
// telling the operator.
int CAxisCameraHandler::CreateMediaWindow(wxWindow* parent, const wxRect& rect)
{
    if (m_nLastMode == CAMERA_MODE_NONE) {
        ostrel::ui::MessageBox("Fail to Create MediaWindow !!!");
        return 0;
    }
    // The old control goes before the new one is made, so a failure below leaves the handler with
    // no control at all.
    DestroyMedia();
    // A null parent skips both ways of making a control and ends in the error message below.
    std::unique_ptr<CAxisMediaControl> media =
        parent ? (g_mediaFactory ? g_mediaFactory(parent, rect, kMediaControlId)
                                 : CreateWxAxisMediaControl(parent, rect, kMediaControlId))
               : nullptr;
    if (!media) {
        ostrel::ui::MessageBox("Fail to Create Axis Media Control!!!");
        return 0;
    }
    if (wxWindow* window = media->GetWindow()) {
        window->Show();
        window->Raise();
    }
    media->SetShowContextMenu(false);
    m_pMedia = std::move(media);
    return 1;
}

void CAxisCameraHandler::SetCamera(const char* address, const char* model, int port, const char* user,
                                   const char* password, int type, int id)
{
    m_Connection = MakeCameraConnection(address, model, port, user, password, type, id);
}

void CAxisCameraHandler::SetEventTime(int32_t eventTime)
{
    // The event time is held in the recorder's time because it is later compared directly with the
    // start and stop of recordings.
    m_nEventTime = EventTimeToRecorderTime(eventTime);
}

// Runs `work` under a busy popup and returns false when it did not run to its end. Callers must
// then ignore the results. The work should use only what it captured by value or through shared
// pointers, not the handler's members.
bool CAxisCameraHandler::RunCameraCall(const wxString& text, std::function<void(const CameraCallCancel&)> work)
{
    // Both lambdas hold the cancel object, so it lives as long as either of them does.
    auto cancel = std::make_shared<CameraCallCancel>();
    wxWindow* parent = m_pWindow ? wxGetTopLevelParent(m_pWindow) : nullptr;
    return m_busy.Run(
        parent, text, [work = std::move(work), cancel] { work(*cancel); },
        [cancel] {
            // The popup does not know which kind of call is running, so both signals are set.
            cancel->storage->Cancel();
            cancel->http = true;
        });
}

// Stops the current playback and looks for the event's recording, but does not start it: the
// result is m_nPlayIndex, which PlayRecording or Resume can use. Without a media control nothing
// is searched.
void CAxisCameraHandler::FindEventClip()
{
    if (!m_pMedia)
        return;
    m_pMedia->Stop();
    m_nPlayIndex = 0;
    SearchWithMargins(std::vector<int>(std::begin(kSearchMargins), std::end(kSearchMargins)));
    CheckEventClip();
}

// Searches one margin only and returns the number of recordings, which is also 0 after a cancel.
// It needs no media control and leaves m_nPlayIndex alone.
int CAxisCameraHandler::SearchRecordings(int margin)
{
    SearchWithMargins({margin});
    return static_cast<int>(m_listToken.size());
}

void CAxisCameraHandler::SearchWithMargins(std::vector<int> margins)
{
    // Copied here on the calling thread, so the work below reads no member that could change under
    // it.
    const CameraBasicInfo connection = m_Connection;
    const std::string cameraName = FieldText(m_CameraInfo.szName, sizeof m_CameraInfo.szName);
    const int32_t eventTime = m_nEventTime;
    auto found = std::make_shared<RecorderSearch>();
    const bool ended = RunCameraCall(
        wxString::Format("Searching the recorder %s for the event's recording...",
                         wxString::FromUTF8(FieldText(connection.szModel, sizeof connection.szModel))),
        [=](const CameraCallCancel& cancel) {
            CStorageServiceClient client = StorageClientOf(connection, cancel);
            // The first margin that yields a recording ends the search: with nothing at 10 and 20
            // seconds but one at 30, the margins 60 and 300 are not tried. Whether that recording
            // holds the event's moment is left to CheckEventClip.
            for (int margin : margins)
                if (!SearchWindow(client, cameraName, eventTime, margin, *found) || !found->token.empty())
                    break;
        });
    // After a cancel the lists become empty, so results of an earlier search cannot pass for this
    // one's.
    RecorderSearch taken = ended ? std::move(*found) : RecorderSearch{};
    m_listStart = std::move(taken.start);
    m_listStop = std::move(taken.stop);
    m_listUri = std::move(taken.uri);
    m_listToken = std::move(taken.token);
}

void CAxisCameraHandler::CheckEventClip()
{
    if (!m_pMedia || m_listToken.empty())
        return;
    // The first recording that holds the event's moment is the one to play;
    // with none, the index runs past the last one.
    m_nPlayIndex = 0;
    bool covered = false;
    // Both ends count as inside. With recordings 100 to 200 and 300 to 400, an event at 350 gives
    // index 1; an event at 250 gives index 2, which PlayRecording refuses as out of range.
    for (size_t i = 0; i < m_listStart.size() && i < m_listStop.size(); ++i) {
        m_nBlockStart = TextToInt(m_listStart[i]);
        m_nBlockStop = TextToInt(m_listStop[i]);
        if (m_nBlockStart <= m_nEventTime && m_nEventTime <= m_nBlockStop) {
            covered = true;
            break;
        }
        ++m_nPlayIndex;
    }
    if (!covered)
        ostrel::ui::MessageBox("There is no Media Log for Event");
}

// Asks the recorder for the address of recording n and plays it. After a cancel the index, the
// block times and the running playback are unchanged, because all of them are touched only once
// the call has ended.
void CAxisCameraHandler::PlayRecording(int n)
{
    if (!m_pMedia || m_listToken.empty())
        return;
    // The block times are read at the same index further down, so n must lie within those lists as
    // well as the token list.
    if (n < 0 || n >= static_cast<int>(m_listToken.size())
        || n >= static_cast<int>(m_listStart.size()) || n >= static_cast<int>(m_listStop.size())) {
        ostrel::ui::MessageBox("There is no more Frame!");
        return;
    }
    const CameraBasicInfo connection = m_Connection;
    const std::string token = m_listToken[n];
    auto uriFound = std::make_shared<std::string>();
    if (!RunCameraCall(wxString::Format("Asking the recorder %s for the recording...",
                                        wxString::FromUTF8(FieldText(connection.szModel, sizeof connection.szModel))),
                       [=](const CameraCallCancel& cancel) {
                           CStorageServiceClient client = StorageClientOf(connection, cancel);
                           client.GetPlaybackUri(token, *uriFound);
                       }))
        return;
    m_nPlayIndex = n;
    const std::string uri = *uriFound;

    m_nBlockStart = TextToInt(m_listStart[n]);
    m_nBlockStop = TextToInt(m_listStop[n]);
    // In seconds: a block from 1000 to 1060 gives a length of 60, which the timer tick uses to
    // find the end.
    m_nClipLength = m_nBlockStop - m_nBlockStart;
    NotifyPlayback(PLAYBACK_NOTIFY_NEW_CLIP, 0, m_nClipLength);
    NotifyPlayback(PLAYBACK_NOTIFY_TIME, m_nBlockStart, 0);

    m_pMedia->Stop();
    // The media port is taken as the one after the service port, so a connection on 8080 plays
    // from 8081.
    const wxString url =
        wxString::Format("axrtsphttp://%s:%d/%s", m_Connection.szAddress, m_Connection.nPort + 1, uri.c_str());
    // The recorder's own login, never a built-in one.
    m_pMedia->SetMediaUsername(wxString::FromUTF8(m_Connection.szUser));
    m_pMedia->SetMediaPassword(wxString::FromUTF8(m_Connection.szPassword));
    m_pMedia->SetMediaURL(url);
    wxString error;
    if (!m_pMedia->Play(error))
        ostrel::ui::MessageBox(error);
}

void CAxisCameraHandler::Pause()
{
    if (m_pMedia && IsPlaying())
        m_pMedia->Pause();
}

// Opens the recording at m_nPlayIndex again through PlayRecording, with a new call to the
// recorder, instead of continuing the paused stream.
void CAxisCameraHandler::Resume()
{
    if (m_pMedia && !IsPlaying())
        PlayRecording(m_nPlayIndex);
}

void CAxisCameraHandler::Seek(double seconds)
{
    // The control counts in milliseconds: 12.5 seconds becomes 12500.
    if (m_pMedia)
        m_pMedia->SetCurrentPosition(static_cast<int32_t>(seconds * 1000));
}

void CAxisCameraHandler::StopPlayback()
{
    if (m_pMedia)
        m_pMedia->Stop();
}

bool CAxisCameraHandler::IsPlaying()
{
    if (!m_pMedia)
        return false;
    const int32_t status = m_pMedia->GetStatus();
    // The status is a set of flags, so a control can be started and paused at once; that counts as
    // not playing.
    return (status & PLAYSTATE_STARTED) && !(status & PLAYSTATE_PAUSED);
}

void CAxisCameraHandler::OnTimer(wxTimerEvent&)
{
    // The timer keeps running in the other modes, where its ticks do nothing.
    if (m_nMode == CAMERA_MODE_PLAYBACK)
        OnPlaybackTick();
}

// Compares the control's state with m_bPlaying from the previous tick, so start and end are each
// reported once per change, while position and time go out on each tick that finds it playing.
void CAxisCameraHandler::OnPlaybackTick()
{
    if (!m_pMedia)
        return;
    if (IsPlaying()) {
        if (!m_bPlaying) {
            m_bPlaying = true;
            NotifyPlayback(PLAYBACK_NOTIFY_STATE, 1.0, 0);
            // The jump is made once, on the first tick that sees playback, as the control is only
            // then running. For a block starting at 1000 and an event at 1060 it goes to (60 - 3)
            // * 1000 = 57000 milliseconds.
            if (m_nBlockStart < m_nEventTime)
                m_pMedia->SetCurrentPosition((m_nEventTime - m_nBlockStart - kLeadSeconds) * 1000);
        }
        const int64_t position = static_cast<int64_t>(m_pMedia->GetCurrentPosition() / 1000);
        // Stopping here does not report the end itself; a later tick finds the control no longer
        // playing and does so in the branch below.
        if (position >= m_nClipLength)
            m_pMedia->Stop();
        NotifyPlayback(PLAYBACK_NOTIFY_POSITION, static_cast<double>(position), 0);
        NotifyPlayback(PLAYBACK_NOTIFY_TIME, static_cast<double>(m_nBlockStart + position), 0);
    } else if (m_bPlaying) {
        m_bPlaying = false;
        NotifyClipEnded(m_nBlockStart, m_nClipLength);
    }
}

// Replaces the handler's mode and connection with those of the check, so the timer no longer
// reports playback afterwards. Cameras are asked over HTTP and recorders through the storage
// service; other types return 0 without a message.
int CAxisCameraHandler::CheckStatus(const CameraBasicInfo& record)
{
    SetMode("checkstatus");
    SetCamera(record.szAddress, record.szModel, record.nPort, record.szUser, record.szPassword, record.nType,
              record.nID);
    int online = 0;
    wxString error;
    if (record.nType == CAMERA_TYPE_CAMERA) {
        bool cancelled = false;
        online = HttpStatus(record, cancelled);
        // A cancel says nothing about the camera, so neither the frame nor the operator is told
        // anything.
        if (cancelled)
            return 0;
        error = g_strLastHttpError;
    } else if (record.nType == CAMERA_TYPE_RECORDER) {
        struct Answer {
            int online = 0;
            std::string error;
        };
        // Shared with the work, so the answer does not depend on this function's stack.
        auto answer = std::make_shared<Answer>();
        const CameraBasicInfo recorder = record;
        if (!RunCameraCall(wxString::Format("Checking the connection of %s...",
                                            wxString::FromUTF8(FieldText(record.szModel, sizeof record.szModel))),
                           [=](const CameraCallCancel& cancel) {
                               CStorageServiceClient client = StorageClientOf(recorder, cancel);
                               answer->online = client.GetCapabilities();
                               answer->error = client.GetErrorText();
                           }))
            return 0;
        online = answer->online;
        error = wxString::FromUTF8(answer->error);
    } else {
        return 0;
    }
    // The frame receives plain 1 or 0, whatever nonzero value the recorder's call returned.
    TellFrameCameraStatus(record.nID, online ? 1 : 0);
    if (!online) {
        const wxString model = wxString::FromUTF8(FieldText(record.szModel, sizeof record.szModel));
        ostrel::ui::MessageBox(wxString::Format("Connection Fail.. Server[%s], Error[%s]\n", model, error),
                               wxOK | wxICON_ERROR);
    }
    return online;
}

// Checks without a message box and without touching the mode or the connection. A cancel and a
// failure both give 0; GetLastErrorText tells them apart.
int CAxisCameraHandler::CheckHttpStatus(const CameraBasicInfo& record)
{
    bool cancelled = false;
    return HttpStatus(record, cancelled);
}

int CAxisCameraHandler::HttpStatus(const CameraBasicInfo& record, bool& cancelled)
{
    CameraHttpRequest request;
    request.host = FieldText(record.szAddress, sizeof record.szAddress);
    request.port = g_nCameraHttpPort;
    request.path = "axis-cgi/param.cgi?action=list";
    request.user = FieldText(record.szUser, sizeof record.szUser);
    request.password = FieldText(record.szPassword, sizeof record.szPassword);
    request.agent = "Axis";
    auto result = std::make_shared<CameraHttpResult>();
    cancelled = !RunCameraCall(wxString::Format("Checking the connection of %s...",
                                                wxString::FromUTF8(FieldText(record.szModel, sizeof record.szModel))),
                               [request, result](const CameraCallCancel& cancel) mutable {
                                   // The flag's address is set inside the work because
                                   // RunCameraCall creates the cancel object; the lambda is
                                   // mutable so that it can change its own copy of the request.
                                   request.cancel = &cancel.http;
                                   *result = CameraHttpGet(request);
                               });
    if (cancelled) {
        g_strLastHttpError = "Cancelled";
        return 0;
    }
    // No answer at all keeps the transport's error text, whereas an answer such as 401 ends up as
    // "HTTP status 401". Only status 200 counts as online.
    if (!result->answered) {
        g_strLastHttpError = wxString::FromUTF8(result->error);
        return 0;
    }
    if (result->status == 200)
        return 1;
    // Not the text of an earlier failure: the answer this camera gave.
    g_strLastHttpError = wxString::Format("HTTP status %ld", result->status);
    return 0;
}
