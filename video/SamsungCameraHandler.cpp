/*
 * Checks whether a Samsung camera or recorder answers and plays a recorder's clip around an event.
 * GetInstance prepares the hidden window and a new device control; SetMode then picks the window
 * slot, so it must come before CreateMediaWindow. SetCamera and SetEventTime must precede
 * ConnectForPlayback, whose outcome arrives later in OnDeviceEvent and leads to PlaybackSearch and
 * PlayRange. From then on the timer turns the picture time into notifications for the playback
 * view. Times inside the handler are on the recorder's UTC clock.
 */
#include "video/SamsungCameraHandler.h"

#include <algorithm>
#include <cstring>

#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/core/TimeConv.h"
#include "platform/ui/MessageBox.h"
#include "video/CameraHandlerCommon.h"
#include "video/CameraPlayback.h"

namespace {

CSamsungCameraHandler* g_pSamsungHandler = nullptr;
XnsControlFactory g_factory;
int g_nDeviceHttpPort = 80;

constexpr int IDS_WAIT_TO_RELEASE_DEVICE = 14293;
// The recording played for an event: from a little before it to a minute after.
constexpr int32_t kClipBefore = 3;
constexpr int32_t kClipAfter = 60;
constexpr int kReleaseWaitMs = 300;
// What the handler asks of the device control.
constexpr int32_t kChannelCountQuery = 8;
constexpr int32_t kChannelPlayedProperty = 38;
constexpr int32_t kPlaybackStreams = 2;

const XnsControlFactory& Factory()
{
    static const XnsControlFactory standIn = StandInXnsControls();
    // The device member decides for the whole set: a factory that sets only the window member is
    // ignored.
    return g_factory.device ? g_factory : standIn;
}

// In the order of CameraHandlerMode, because CameraModeOfWord returns the index as the mode.
constexpr const char* kModeWords[] = {"monitor",  "ptz",         "nvrsublist",    "playback",
                                      "snapshot", "checkstatus", "checkstatusall"};

wxString FieldText(const char* field, size_t size)
{
    // strnlen stops at the field's end, so a field filled to its last byte without a terminator is
    // not read past.
    return wxString::FromUTF8(std::string(field, strnlen(field, size)));
}

} // namespace

CSamsungCameraHandler* CSamsungCameraHandler::GetInstance()
{
    if (!g_pSamsungHandler)
        g_pSamsungHandler = new CSamsungCameraHandler();
    // Runs on each call, and CreateHandlerWindow replaces a device control that already holds a
    // device. Use Existing to reach the handler without dropping its connection.
    g_pSamsungHandler->CreateHandlerWindow();
    return g_pSamsungHandler;
}

CSamsungCameraHandler* CSamsungCameraHandler::Existing()
{
    return g_pSamsungHandler;
}

void CSamsungCameraHandler::SetControlFactory(XnsControlFactory factory)
{
    g_factory = std::move(factory);
}

void CSamsungCameraHandler::SetDeviceHttpPort(int port)
{
    g_nDeviceHttpPort = port;
}

void CSamsungCameraHandler::DestroyInstance()
{
    delete g_pSamsungHandler;
    g_pSamsungHandler = nullptr;
}

CSamsungCameraHandler::CSamsungCameraHandler() : m_timer(this, kTimerId)
{
    Bind(wxEVT_TIMER, &CSamsungCameraHandler::OnTimer, this, kTimerId);
}

CSamsungCameraHandler::~CSamsungCameraHandler()
{
    m_timer.Stop();
    // The windows go before the device that feeds them, and the device control before the hidden
    // window it was created with.
    for (auto& slot : m_Windows)
        slot.reset();
    if (m_pDevice && m_nDevice)
        m_pDevice->Disconnect(m_nDevice);
    m_pDevice.reset();
    if (m_pWindow)
        m_pWindow->Destroy();
}

// Makes the hidden window and starts the timer once, but disconnects and replaces the device on
// later calls. Returns 0 when the window or the device control cannot be made, after a message to
// the operator.
int CSamsungCameraHandler::CreateHandlerWindow()
{
    if (!m_pWindow) {
        wxWindow* window =
            CreateHiddenHandlerWindow(kHandlerWindowId, "samsung", "Fail to Create CSamsungCameraHandler!!!");
        if (!window)
            return 0;
        m_pWindow = window;
        m_timer.Start(kTimerPeriodMs);
        m_bCreated = true;
    }
    if (m_pDevice && m_nDevice) {
        m_pDevice->Disconnect(m_nDevice);
        m_pDevice.reset();
        m_nDevice = 0;
    }
    if (!m_pDevice) {
        std::unique_ptr<CXnsSdkDevice> device = Factory().device(m_pWindow, kDeviceControlId);
        if (!device) {
            ostrel::ui::MessageBox("Fail to Create SamsungTechwin XnsDevice Control!!!");
            return 0;
        }
        // The sink keeps this number instead of a pointer to the handler, which may be gone when
        // an event comes. After control 1 is replaced by control 2, the member holds 2 and an
        // event carrying 1 no longer matches.
        const uint64_t serial = ++m_nDeviceSerial;
        device->eventSink = [serial](int event, const std::vector<int32_t>& values) {
            // A late event of a control already let go (or of a handler
            // already gone) is dropped.
            if (g_pSamsungHandler && g_pSamsungHandler->m_pDevice && g_pSamsungHandler->m_nDeviceSerial == serial)
                g_pSamsungHandler->OnDeviceEvent(event, values);
        };
        device->Initialize();
        m_nDevice = device->CreateDevice(1);
        // Set last: events fired from inside Initialize or CreateDevice find m_pDevice null and
        // are dropped by the sink.
        m_pDevice = std::move(device);
    }
    return 1;
}

void CSamsungCameraHandler::SetMode(const wxString& word)
{
    const int mode = CameraModeOfWord(word, kModeWords);
    // An unknown word sets the mode to CAMERA_MODE_NONE but leaves m_nLastMode, so CurrentSlot
    // still finds the window in use.
    m_nMode = mode;
    if (mode >= 0)
        m_nLastMode = mode;
}

CXnsSdkWindow* CSamsungCameraHandler::GetWindowSlot(int slot) const
{
    return slot >= 0 && slot < kWindowSlots ? m_Windows[slot].get() : nullptr;
}

CXnsSdkWindow* CSamsungCameraHandler::CurrentSlot() const
{
    return GetWindowSlot(m_nLastMode);
}

int CSamsungCameraHandler::CreateMediaWindow(const wxRect& rect, wxWindow* parent)
{
    if (m_nLastMode < 0 || m_nLastMode >= kWindowSlots) {
        ostrel::ui::MessageBox("Fail to Create MediaWindow !!!");
        return 0;
    }
    // A reference into the array: the old window is stopped and released before the new one is
    // made, so a failure leaves the slot empty.
    std::unique_ptr<CXnsSdkWindow>& slot = m_Windows[m_nLastMode];
    if (slot) {
        slot->Stop();
        slot.reset();
    }
    std::unique_ptr<CXnsSdkWindow> window = parent ? Factory().window(parent, rect, kWindowControlId) : nullptr;
    if (!window) {
        ostrel::ui::MessageBox("Fail to Create SamsungTechwin XnsWindow !!!");
        return 0;
    }
    window->Initialize(0, 0);
    if (wxWindow* shown = window->GetWindow()) {
        shown->Show();
        shown->Raise();
    }
    slot = std::move(window);
    return 1;
}

void CSamsungCameraHandler::SetCamera(const char* address, const char* model, int port, const char* user,
                                      const char* password, int type, int id)
{
    if (!m_pDevice)
        return;
    // Must be filled before the call below, which reads the texts back from this copy. Later
    // messages and status reports use it too.
    m_Connection = MakeCameraConnection(address, model, port, user, password, type, id);
    m_pDevice->SetConnectionInfo(m_nDevice, "Samsung", ModelText(), 1,
                                 FieldText(m_Connection.szAddress, sizeof m_Connection.szAddress), port,
                                 g_nDeviceHttpPort, FieldText(m_Connection.szUser, sizeof m_Connection.szUser),
                                 FieldText(m_Connection.szPassword, sizeof m_Connection.szPassword));
}

void CSamsungCameraHandler::SetEventTime(int32_t eventTime)
{
    m_nEventTime = EventTimeToRecorderTime(eventTime);
}

// Returns only the result of starting the connection. Playback begins when XNS_EVENT_CONNECTED
// arrives while the mode is still playback.
int CSamsungCameraHandler::ConnectForPlayback()
{
    if (!m_pDevice)
        return 0;
    return m_pDevice->ConnectNonBlock(m_nDevice, 1, 0);
}

wxString CSamsungCameraHandler::ModelText() const
{
    return FieldText(m_Connection.szModel, sizeof m_Connection.szModel);
}

// Waits for the connection, unlike ConnectForPlayback. It also overwrites the mode, the last mode
// and the connection record, so a caller that goes on to play a clip must set them again.
int CSamsungCameraHandler::CheckStatus(const CameraBasicInfo& record)
{
    SetMode("checkstatus");
    SetCamera(record.szAddress, record.szModel, record.nPort, record.szUser, record.szPassword, record.nType,
              record.nID);
    if (record.nType != CAMERA_TYPE_CAMERA && record.nType != CAMERA_TYPE_RECORDER)
        return 0;
    if (!m_pDevice)
        return -1;  // never a connected result
    int32_t result = m_pDevice->Connect(m_nDevice, 0, 0);
    // The device can ask for the other connect mode; one second attempt is made with it, and that
    // result is final.
    if (result == XNS_RETRY_OTHER_MODE)
        result = m_pDevice->Connect(m_nDevice, 1, 0);
    const bool connected = result == XNS_OK || result == XNS_ALREADY_CONNECTED;
    TellFrameCameraStatus(record.nID, connected ? 1 : 0);
    if (!connected) {
        const char* format = record.nType == CAMERA_TYPE_CAMERA ? "Connection Fail.. Camera[%s], Error[%s]\n"
                                                                 : "Connection Fail.. Server[%s], Error[%s]\n";
        ostrel::ui::MessageBox(
            wxString::Format(format, FieldText(record.szModel, sizeof record.szModel), m_pDevice->GetErrorString(result)),
            wxOK | wxICON_ERROR);
    }
    return result;
}

void CSamsungCameraHandler::OnDeviceEvent(int event, const std::vector<int32_t>& values)
{
    // Missing values read as 0, so a connected event with fewer than three values fails the test
    // for 1 below and is ignored.
    auto value = [&values](size_t i) { return i < values.size() ? values[i] : 0; };
    switch (event) {
    case XNS_EVENT_CONNECTED: {
        if (!m_pDevice || value(1) != 0 || value(2) != 1)
            return;
        const int32_t kind = m_pDevice->GetDeviceKind(m_nDevice, 1);
        // The kind is a set of bits; one that has the recorder bit is handled as a recorder
        // whatever else is set. Only this branch starts playback.
        if (kind & XNS_KIND_RECORDER) {
            TellFrameCameraStatus(m_Connection.nID, 1);
            if (m_nMode == CAMERA_MODE_PLAYBACK)
                PlaybackSearch();
            else if (m_nMode == CAMERA_MODE_CHECKSTATUS)
                ReportConnection(true);
            else if (m_nMode == CAMERA_MODE_CHECKALL)
                CloseStreams();
        } else if (kind & (XNS_KIND_CAMERA | XNS_KIND_CAMERA_OTHER)) {
            TellFrameCameraStatus(m_Connection.nID, 1);
            if (m_nMode == CAMERA_MODE_CHECKSTATUS)
                ReportConnection(false);
            else if (m_nMode == CAMERA_MODE_CHECKALL)
                CloseStreams();
        }
        return;
    }
    case XNS_EVENT_DISCONNECTED: {
        TellFrameCameraStatus(m_Connection.nID, 0);
        CloseStreams();
        // Modes 0 to 5 show the error. CAMERA_MODE_CHECKALL (6) stays silent, so a check of many
        // cameras does not raise a box for each failure, and so does CAMERA_MODE_NONE (-1).
        if (m_nMode >= 0 && m_nMode <= CAMERA_MODE_CHECKSTATUS) {
            const char* format = m_Connection.nType == CAMERA_TYPE_CAMERA
                                     ? "Connection Fail.. Camera[%s], Error[%s]\n"
                                     : "Connection Fail.. Server[%s], Error[%s]\n";
            const wxString error = m_pDevice ? m_pDevice->GetErrorString(value(1)) : wxString();
            ostrel::ui::MessageBox(wxString::Format(format, ModelText(), error), wxOK | wxICON_ERROR);
        }
        return;
    }
    case XNS_EVENT_FORWARD:
        // Set by PlayRange and cleared by Disconnect, so nothing is forwarded before a clip has
        // been opened.
        if (m_bForwarding)
            if (CXnsSdkWindow* window = CurrentSlot())
                window->ForwardEvent(value(3));
        return;
    default: return;
    }
}

void CSamsungCameraHandler::ReportConnection(bool recorder)
{
    // The connection is released before the message shows; the texts come from m_Connection, which
    // this leaves alone.
    CloseStreams();
    const char* format = recorder ? "Connection Success.. Server[%s] IP[%s]" : "Connection Success.. Camera[%s] IP[%s]";
    ostrel::ui::MessageBox(
        wxString::Format(format, ModelText(), FieldText(m_Connection.szAddress, sizeof m_Connection.szAddress)),
        wxOK | wxICON_INFORMATION);
}

void CSamsungCameraHandler::CloseStreams()
{
    if (!m_pDevice)
        return;
    // Stop returns the stream the window was showing, which the device then closes. Only the
    // current slot is handled here, and the device is disconnected even without a window.
    if (CXnsSdkWindow* window = CurrentSlot())
        m_pDevice->CloseStream(m_nDevice, window->Stop());
    m_pDevice->Disconnect(m_nDevice);
}

void CSamsungCameraHandler::PlaybackSearch()
{
    // An event at 1000 plays from 997 to 1060, a clip of 63 seconds.
    PlayRange(m_nEventTime - kClipBefore, m_nEventTime + kClipAfter);
}

// Opens the range on the channels marked as played and makes it the current clip. Both bounds are
// on the recorder's clock. Without a device or a window in the current slot it does nothing.
void CSamsungCameraHandler::PlayRange(int32_t start, int32_t stop)
{
    CXnsSdkWindow* window = CurrentSlot();
    if (!m_pDevice || !window)
        return;
    // Streams left from an earlier clip are closed before new ones are opened.
    if (m_pDevice->HasOpenStreams(m_nDevice))
        m_pDevice->CloseAllStreams(m_nDevice);
    const int32_t channels = m_pDevice->GetChannelCount(m_nDevice, kChannelCountQuery);
    // Channel numbers start at 2 here, so a count of 4 covers channels 2 to 5.
    for (int32_t channel = 2; channel < channels + 2; ++channel) {
        if (!m_pDevice->GetChannelProperty(m_nDevice, channel, kChannelPlayedProperty))
            continue;
        int32_t stream = 0;
        m_pDevice->OpenPlayback(m_nDevice, channel, kPlaybackStreams, start, stop, stream);
        window->Start(stream);
        m_nClipStop = stop;
        m_nClipLength = stop - start;
        m_bForwarding = true;
        // The base for OnPlaybackTick and Seek, which count their positions from it.
        m_nClipStart = start;
        NotifyPlayback(PLAYBACK_NOTIFY_NEW_CLIP, 0, m_nClipLength);
        NotifyPlayback(PLAYBACK_NOTIFY_TIME, start, 0);
        m_pDevice->StartPlayback(m_nDevice, channel, 1.0);
    }
}

void CSamsungCameraHandler::OnTimer(wxTimerEvent&)
{
    // The timer runs from the creation of the hidden window on, in whatever mode, so other modes
    // are filtered out here.
    if (m_nMode == CAMERA_MODE_PLAYBACK)
        OnPlaybackTick();
}

void CSamsungCameraHandler::OnPlaybackTick()
{
    CXnsSdkWindow* window = CurrentSlot();
    // A paused clip is skipped; otherwise playback that is not running would be taken below for a
    // clip that has ended.
    if (!m_pDevice || !window || m_nPlayState == SAMSUNG_PLAY_PAUSED)
        return;
    if (m_pDevice->IsPlaybackRunning(m_nDevice)) {
        // m_bPlaying limits the start report to the first running tick and the end report to the
        // first tick after playback stops.
        if (!m_bPlaying) {
            m_bPlaying = true;
            NotifyPlayback(PLAYBACK_NOTIFY_STATE, 1.0, 0);
        }
        // The picture carries local time, while the clip's bounds are in UTC.
        const int32_t picture = LocalToUtcTime(window->GetPictureTime());
        // With start 997 and length 63, a picture at 1020 gives 23 and one at 1100 gives 63; one
        // before the start gives 0. The max keeps the upper bound from falling below the lower
        // one, which std::clamp does not allow.
        const int32_t position = std::clamp(picture - m_nClipStart, 0, std::max(m_nClipLength, 0));
        if (position >= m_nClipLength) {
            // m_nPlayState stays as it is, so a later tick that finds playback no longer running
            // reports the end of the clip.
            m_pDevice->PausePlayback(m_nDevice, kPlaybackStreams);
            NotifyPlayback(PLAYBACK_NOTIFY_STATE, 1.0, 0);
        }
        NotifyPlayback(PLAYBACK_NOTIFY_POSITION, position, 0);
        NotifyPlayback(PLAYBACK_NOTIFY_TIME, static_cast<double>(m_nClipStart) + position, 0);
        // Kept unclamped as the point where Resume continues after a pause.
        m_nLastPicture = picture;
    } else if (m_bPlaying) {
        m_bPlaying = false;
        NotifyClipEnded(m_nClipStart, m_nClipLength);
        m_nLastPicture = m_nClipStop;
    }
}

void CSamsungCameraHandler::Pause()
{
    if (m_pDevice && m_nDevice && m_pDevice->IsPlaybackRunning(m_nDevice)) {
        m_pDevice->PausePlayback(m_nDevice, kPlaybackStreams);
        // Set only when playback was running, so Resume after a pause has a clip to continue.
        m_nPlayState = SAMSUNG_PLAY_PAUSED;
    }
}

void CSamsungCameraHandler::Stop()
{
    if (CXnsSdkWindow* window = CurrentSlot())
        window->Stop();
    // Makes Resume play the event's clip from its beginning instead of from the last picture.
    m_nPlayState = SAMSUNG_PLAY_STOPPED;
}

void CSamsungCameraHandler::Resume()
{
    if (!m_pDevice || m_pDevice->IsPlaybackRunning(m_nDevice))
        return;
    // Continuing opens a new, shorter clip: paused at 1020 with the stop at 1060, the view is told
    // of a 40-second clip that starts at 1020, and positions count from there.
    if (m_nPlayState == SAMSUNG_PLAY_PAUSED)
        PlayRange(m_nLastPicture, m_nClipStop);
    else if (m_nPlayState == SAMSUNG_PLAY_STOPPED)
        PlaybackSearch();
    m_nPlayState = SAMSUNG_PLAY_NORMAL;
}

void CSamsungCameraHandler::Seek(double seconds)
{
    if (!m_pDevice || !m_bForwarding)
        return;
    // The device is sought in whole seconds while the view gets the exact value: 12.7 in a clip
    // from 997 seeks to 1009 and reports 1009.7.
    const int32_t offset = static_cast<int32_t>(seconds);
    m_pDevice->SeekPlayback(m_nDevice, kPlaybackStreams, m_nClipStart + offset);
    NotifyPlayback(PLAYBACK_NOTIFY_POSITION, seconds, 0);
    NotifyPlayback(PLAYBACK_NOTIFY_TIME, m_nClipStart + seconds, 0);
}

void CSamsungCameraHandler::StepBackward()
{
    if (m_pDevice)
        m_pDevice->StepPlayback(m_nDevice, kPlaybackStreams, -1);
}

void CSamsungCameraHandler::StepForward()
{
    if (m_pDevice)
        m_pDevice->StepPlayback(m_nDevice, kPlaybackStreams, 1);
}

// Releases the windows and the device but keeps the handler. Methods that need the device then do
// nothing until GetInstance makes a new one.
void CSamsungCameraHandler::Disconnect()
{
    IFrameServices* frame = GetFrameServices();
    if (frame)
        frame->ShowMessageDlgByID(IDS_WAIT_TO_RELEASE_DEVICE, 2000);
    if (m_pDevice && m_nDevice) {
        // Goes through all slots, unlike CloseStreams, since windows of earlier modes may still
        // hold streams. Each stream is closed while the device is still connected.
        for (auto& slot : m_Windows) {
            if (!slot)
                continue;
            m_pDevice->CloseStream(m_nDevice, slot->Stop());
            slot.reset();
        }
        m_pDevice->Disconnect(m_nDevice);
        // Blocks the calling thread to give the device time to let go before its control is
        // destroyed.
        wxMilliSleep(kReleaseWaitMs);
        m_pDevice.reset();
        m_nDevice = 0;
    }
    m_bForwarding = false;
    if (frame)
        frame->HideMessageDlgs();
}
