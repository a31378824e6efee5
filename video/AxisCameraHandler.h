#pragma once

// The process-wide handler of Axis cameras and recorders: checks whether one
// answers, finds the recording that holds an event's moment on a recorder and
// plays it in a window of the clip playback view, reporting the progress
// through PlaybackNotifyProc.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "app/records/CameraBasicInfo.h"
#include "platform/ui/BusyCall.h"
#include "video/AxisMediaControl.h"
#include "video/CameraPlayback.h"

struct CameraCallCancel;


class CAxisCameraHandler : public wxEvtHandler {
public:
    // The handler, made with its hidden window on first use.
    static CAxisCameraHandler* GetInstance();
    // Stops and destroys the media control, then the handler; the next
    // GetInstance makes a new one.
    static void ReleaseInstance();
    // The control the next media window is made of (null: the wxMediaCtrl one).
    static void SetMediaControlFactory(AxisMediaControlFactory factory);
    // Port of the cameras' HTTP interface: 80 unless changed.
    static void SetCameraHttpPort(int port);
    static wxString GetLastErrorText();

    void SetMode(const wxString& word);
    int GetMode() const { return m_nMode; }
    int GetLastMode() const { return m_nLastMode; }

    // 1 when the media control stands in `rect` of `parent`, 0 otherwise.
    int CreateMediaWindow(wxWindow* parent, const wxRect& rect);
    bool HasMediaWindow() const { return m_pMedia != nullptr; }
    void SetCamera(const char* address, const char* model, int port, const char* user, const char* password,
                   int type, int id);
    void SetEventTime(int32_t eventTime);

    void FindEventClip();
    // Recordings of the camera copy's source within `margin` seconds of the
    // event; the number found.
    int SearchRecordings(int margin);
    void CheckEventClip();
    void PlayRecording(int n);
    void Pause();
    void Resume();
    void Seek(double seconds);
    // Stops the clip (the view's stop button).
    void StopPlayback();
    bool IsPlaying();

    // 1 when the camera or recorder answers; tells the main frame the status.
    // A check the operator cancels is 0 and tells nothing.
    int CheckStatus(const CameraBasicInfo& record);
    int CheckHttpStatus(const CameraBasicInfo& record);

    // One step of the playback progress (the 250 ms timer in playback mode).
    void OnPlaybackTick();

    // The camera of the event, copied in by the clip playback view.
    CameraBasicInfo m_CameraInfo{};

    // What the last search found, one entry per recording.
    const std::vector<std::string>& GetBlockStarts() const { return m_listStart; }
    const std::vector<std::string>& GetBlockStops() const { return m_listStop; }
    const std::vector<std::string>& GetPlaybackUris() const { return m_listUri; }
    const std::vector<std::string>& GetRecordingTokens() const { return m_listToken; }
    int GetPlayIndex() const { return m_nPlayIndex; }
    int32_t GetEventTime() const { return m_nEventTime; }
    int32_t GetClipLength() const { return m_nClipLength; }
    const CameraBasicInfo& GetConnection() const { return m_Connection; }
    bool IsCreated() const { return m_bCreated; }

    static constexpr int kHandlerWindowId = 1234;
    static constexpr int kMediaControlId = 1000;
    static constexpr int kTimerId = 200;
    static constexpr int kTimerPeriodMs = 250;

private:
    CAxisCameraHandler();
    ~CAxisCameraHandler() override;
    bool CreateHandlerWindow();
    void DestroyMedia();
    void OnTimer(wxTimerEvent& event);
    // Runs `work` (the camera's or recorder's calls) off the UI thread under
    // the busy popup that says `text`; false when the operator cancelled.
    bool RunCameraCall(const wxString& text, std::function<void(const CameraCallCancel&)> work);
    int HttpStatus(const CameraBasicInfo& record, bool& cancelled);
    // Searches the recorder with each margin in turn, under one wait, up to
    // the first that finds a recording; the findings go into the four lists
    // (none after a cancel).
    void SearchWithMargins(std::vector<int> margins);

    std::unique_ptr<CAxisMediaControl> m_pMedia;
    wxWeakRef<wxWindow> m_pWindow;
    wxTimer m_timer;
    int m_nMode = CAMERA_MODE_NONE;
    int m_nLastMode = CAMERA_MODE_NONE;
    std::vector<std::string> m_listStart;
    std::vector<std::string> m_listStop;
    std::vector<std::string> m_listUri;
    std::vector<std::string> m_listToken;
    int m_nPlayIndex = 0;
    CameraBasicInfo m_Connection{};
    int32_t m_nEventTime = 0;
    int32_t m_nBlockStart = 0;
    int32_t m_nBlockStop = 0;
    int32_t m_nClipLength = 0;
    bool m_bPlaying = false;
    bool m_bCreated = false;
    // Last member: waits, before the rest goes, for a call a Cancel left running.
    ostrel::ui::CBusyCall m_busy;
};
