#include "video/AxisCameraHandler.h"

#include <cstdio>
#include <cstdlib>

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
wxString g_strLastHttpError;
AxisMediaControlFactory g_mediaFactory;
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
    std::string schema = ReadIniString("Camera", "StorageSchemaNamespace");
    if (schema.empty())
        schema = message + "/schema";
    CStorageServiceClient::SetNamespaces(message, schema);
}

CStorageServiceClient StorageClientOf(const CameraBasicInfo& camera)
{
    CStorageServiceClient client;
    client.SetConnection(camera.szAddress, camera.nPort, camera.szUser, camera.szPassword);
    return client;
}

constexpr const char* kModeWords[] = {"monitor", "ptz", "nvrsub", "playback", "snapshot", "checkstatus", "checkall"};

int32_t TextToInt(const std::string& text)
{
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

CAxisCameraHandler* CAxisCameraHandler::GetInstance()
{
    if (!g_pAxisHandler) {
        ApplyStorageNamespaces();
        g_pAxisHandler = new CAxisCameraHandler();
        g_pAxisHandler->CreateHandlerWindow();
    }
    return g_pAxisHandler;
}

void CAxisCameraHandler::ReleaseInstance()
{
    if (!g_pAxisHandler)
        return;
    g_pAxisHandler->DestroyMedia();
    delete g_pAxisHandler;
    g_pAxisHandler = nullptr;
}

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

CAxisCameraHandler::CAxisCameraHandler() : m_timer(this, kTimerId)
{
    Bind(wxEVT_TIMER, &CAxisCameraHandler::OnTimer, this, kTimerId);
}

CAxisCameraHandler::~CAxisCameraHandler()
{
    m_timer.Stop();
    if (m_pWindow)
        m_pWindow->Destroy();
}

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

void CAxisCameraHandler::SetMode(const wxString& word)
{
    const int mode = CameraModeOfWord(word, kModeWords);
    m_nMode = mode;
    if (mode != CAMERA_MODE_NONE)
        m_nLastMode = mode;
}

int CAxisCameraHandler::CreateMediaWindow(wxWindow* parent, const wxRect& rect)
{
    if (m_nLastMode == CAMERA_MODE_NONE) {
        ostrel::ui::MessageBox("Fail to Create MediaWindow !!!");
        return 0;
    }
    DestroyMedia();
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
    m_nEventTime = EventTimeToRecorderTime(eventTime);
}

void CAxisCameraHandler::FindEventClip()
{
    if (!m_pMedia)
        return;
    m_pMedia->Stop();
    m_nPlayIndex = 0;
    for (int margin : kSearchMargins)
        if (SearchRecordings(margin) > 0)
            break;
    CheckEventClip();
}

int CAxisCameraHandler::SearchRecordings(int margin)
{
    const std::string startText = FormatDateTime(m_nEventTime - margin);
    const std::string stopText = FormatDateTime(m_nEventTime + margin);
    m_listStart.clear();
    m_listStop.clear();
    m_listUri.clear();
    m_listToken.clear();

    CStorageServiceClient client = StorageClientOf(m_Connection);
    std::vector<std::string> sourceTokens, sourceNames;
    client.ListSources(sourceTokens, sourceNames);
    const std::string cameraName(m_CameraInfo.szName, strnlen(m_CameraInfo.szName, sizeof m_CameraInfo.szName));
    std::string source;
    bool found = false;
    for (size_t i = 0; i < sourceNames.size() && i < sourceTokens.size(); ++i)
        if (sourceNames[i] == cameraName) {
            source = sourceTokens[i];
            found = true;
            break;
        }
    if (!found)
        return 0;

    client.ListRecordings(startText, stopText, source, m_listToken);
    for (const std::string& token : m_listToken) {
        int32_t start = 0, stop = 0;
        client.ListRecordingBlocks(token, start, stop);
        m_listStart.push_back(std::to_string(start));
        m_listStop.push_back(std::to_string(stop));
        std::string uri;
        client.GetPlaybackUri(token, uri);
        m_listUri.push_back(uri);
    }
    return static_cast<int>(m_listToken.size());
}

void CAxisCameraHandler::CheckEventClip()
{
    if (!m_pMedia || m_listToken.empty())
        return;
    // The first recording that holds the event's moment is the one to play;
    // with none, the index runs past the last one.
    m_nPlayIndex = 0;
    bool covered = false;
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

void CAxisCameraHandler::PlayRecording(int n)
{
    if (!m_pMedia || m_listToken.empty())
        return;
    if (n < 0 || n >= static_cast<int>(m_listToken.size())
        || n >= static_cast<int>(m_listStart.size()) || n >= static_cast<int>(m_listStop.size())) {
        ostrel::ui::MessageBox("There is no more Frame!");
        return;
    }
    m_nPlayIndex = n;
    CStorageServiceClient client = StorageClientOf(m_Connection);
    std::string uri;
    client.GetPlaybackUri(m_listToken[n], uri);

    m_nBlockStart = TextToInt(m_listStart[n]);
    m_nBlockStop = TextToInt(m_listStop[n]);
    m_nClipLength = m_nBlockStop - m_nBlockStart;
    NotifyPlayback(PLAYBACK_NOTIFY_NEW_CLIP, 0, m_nClipLength);
    NotifyPlayback(PLAYBACK_NOTIFY_TIME, m_nBlockStart, 0);

    m_pMedia->Stop();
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

void CAxisCameraHandler::Resume()
{
    if (m_pMedia && !IsPlaying())
        PlayRecording(m_nPlayIndex);
}

void CAxisCameraHandler::Seek(double seconds)
{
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
    return (status & PLAYSTATE_STARTED) && !(status & PLAYSTATE_PAUSED);
}

void CAxisCameraHandler::OnTimer(wxTimerEvent&)
{
    if (m_nMode == CAMERA_MODE_PLAYBACK)
        OnPlaybackTick();
}

void CAxisCameraHandler::OnPlaybackTick()
{
    if (!m_pMedia)
        return;
    if (IsPlaying()) {
        if (!m_bPlaying) {
            m_bPlaying = true;
            NotifyPlayback(PLAYBACK_NOTIFY_STATE, 1.0, 0);
            if (m_nBlockStart < m_nEventTime)
                m_pMedia->SetCurrentPosition((m_nEventTime - m_nBlockStart - kLeadSeconds) * 1000);
        }
        const int64_t position = static_cast<int64_t>(m_pMedia->GetCurrentPosition() / 1000);
        if (position >= m_nClipLength)
            m_pMedia->Stop();
        NotifyPlayback(PLAYBACK_NOTIFY_POSITION, static_cast<double>(position), 0);
        NotifyPlayback(PLAYBACK_NOTIFY_TIME, static_cast<double>(m_nBlockStart + position), 0);
    } else if (m_bPlaying) {
        m_bPlaying = false;
        NotifyClipEnded(m_nBlockStart, m_nClipLength);
    }
}

int CAxisCameraHandler::CheckStatus(const CameraBasicInfo& record)
{
    SetMode("checkstatus");
    SetCamera(record.szAddress, record.szModel, record.nPort, record.szUser, record.szPassword, record.nType,
              record.nID);
    int online = 0;
    wxString error;
    if (record.nType == CAMERA_TYPE_CAMERA) {
        online = CheckHttpStatus(record);
        error = g_strLastHttpError;
    } else if (record.nType == CAMERA_TYPE_RECORDER) {
        wxBusyCursor wait;
        CStorageServiceClient client = StorageClientOf(record);
        online = client.GetCapabilities();
        error = wxString::FromUTF8(client.GetErrorText());
    } else {
        return 0;
    }
    TellFrameCameraStatus(record.nID, online ? 1 : 0);
    if (!online) {
        const wxString model = wxString::FromUTF8(
            std::string(record.szModel, strnlen(record.szModel, sizeof record.szModel)));
        ostrel::ui::MessageBox(wxString::Format("Connection Fail.. Server[%s], Error[%s]\n", model, error),
                               wxOK | wxICON_ERROR);
    }
    return online;
}

int CAxisCameraHandler::CheckHttpStatus(const CameraBasicInfo& record)
{
    wxBusyCursor wait;
    CameraHttpRequest request;
    request.host.assign(record.szAddress, strnlen(record.szAddress, sizeof record.szAddress));
    request.port = g_nCameraHttpPort;
    request.path = "axis-cgi/param.cgi?action=list";
    request.user.assign(record.szUser, strnlen(record.szUser, sizeof record.szUser));
    request.password.assign(record.szPassword, strnlen(record.szPassword, sizeof record.szPassword));
    request.agent = "Axis";
    const CameraHttpResult result = CameraHttpGet(request);
    if (!result.answered) {
        g_strLastHttpError = wxString::FromUTF8(result.error);
        return 0;
    }
    if (result.status == 200)
        return 1;
    // Not the text of an earlier failure: the answer this camera gave.
    g_strLastHttpError = wxString::Format("HTTP status %ld", result.status);
    return 0;
}
