#pragma once

// The process-wide handler of Samsung cameras and recorders: one device
// control and up to four window controls. It checks whether a device answers
// and plays an event's recording from a recorder. Connecting is asynchronous:
// the device control's events say how it went, and the handler acts on a
// connection according to its mode.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "app/records/CameraBasicInfo.h"
#include "video/CameraPlayback.h"
#include "video/XnsControls.h"

// Play states of the operator's commands.
enum SamsungPlayState {
    SAMSUNG_PLAY_NORMAL = 0,
    SAMSUNG_PLAY_PAUSED = 1,
    SAMSUNG_PLAY_STOPPED = 2,
};

class CSamsungCameraHandler : public wxEvtHandler {
public:
    // The handler, made on first use; every call also makes its device control
    // anew when a device is held or none exists.
    static CSamsungCameraHandler* GetInstance();
    // The handler when one was made, else null (for the shut-down).
    static CSamsungCameraHandler* Existing();
    // The controls the handler makes (the console's own unless a test sets others).
    static void SetControlFactory(XnsControlFactory factory);
    // Port of the devices' web interface given to the device control: 80
    // unless changed.
    static void SetDeviceHttpPort(int port);
    // Destroys the handler for good (tests).
    static void DestroyInstance();

    int CreateHandlerWindow();
    void SetMode(const wxString& word);
    int GetMode() const { return m_nMode; }
    int GetLastMode() const { return m_nLastMode; }
    int CreateMediaWindow(const wxRect& rect, wxWindow* parent);
    void SetCamera(const char* address, const char* model, int port, const char* user, const char* password,
                   int type, int id);
    void SetEventTime(int32_t eventTime);
    int ConnectForPlayback();
    // The connect result: 0 or 38 when connected.
    int CheckStatus(const CameraBasicInfo& record);
    // Releases the device control and the windows; the handler stays.
    void Disconnect();

    void Pause();
    void Resume();
    void Stop();
    void Seek(double seconds);
    void StepBackward();
    void StepForward();

    // A device event, as the device control reports it.
    void OnDeviceEvent(int event, const std::vector<int32_t>& values);
    // One step of the playback progress (the 250 ms timer in playback mode).
    void OnPlaybackTick();
    void PlaybackSearch();
    void PlayRange(int32_t start, int32_t stop);

    // The camera of the event, copied in by the clip playback view.
    CameraBasicInfo m_CameraInfo{};

    int32_t GetDeviceHandle() const { return m_nDevice; }
    bool HasDeviceControl() const { return m_pDevice != nullptr; }
    CXnsSdkDevice* GetDeviceControl() const { return m_pDevice.get(); }
    CXnsSdkWindow* GetWindowSlot(int slot) const;
    const CameraBasicInfo& GetConnection() const { return m_Connection; }
    int GetPlayState() const { return m_nPlayState; }
    int32_t GetEventTime() const { return m_nEventTime; }
    int32_t GetClipStart() const { return m_nClipStart; }
    int32_t GetClipStop() const { return m_nClipStop; }
    int32_t GetLastPictureTime() const { return m_nLastPicture; }
    bool IsCreated() const { return m_bCreated; }

    static constexpr int kHandlerWindowId = 1234;
    static constexpr int kDeviceControlId = 2477;
    static constexpr int kWindowControlId = 2478;
    static constexpr int kTimerId = 200;
    static constexpr int kTimerPeriodMs = 250;
    static constexpr int kWindowSlots = 4;

private:
    CSamsungCameraHandler();
    ~CSamsungCameraHandler() override;
    void OnTimer(wxTimerEvent& event);
    CXnsSdkWindow* CurrentSlot() const;
    void CloseStreams();
    void ReportConnection(bool recorder);
    wxString ModelText() const;

    std::unique_ptr<CXnsSdkDevice> m_pDevice;
    // Counts the device controls made: a control is known by its number, not
    // its address, which a later control may be given again.
    uint64_t m_nDeviceSerial = 0;
    std::array<std::unique_ptr<CXnsSdkWindow>, kWindowSlots> m_Windows;
    wxWeakRef<wxWindow> m_pWindow;
    wxTimer m_timer;
    int32_t m_nDevice = 0;
    int m_nMode = -1;
    int m_nLastMode = -1;
    int32_t m_nEventTime = 0;
    int32_t m_nClipStart = 0;
    int32_t m_nClipStop = 0;
    int32_t m_nLastPicture = 0;
    int32_t m_nClipLength = 0;
    CameraBasicInfo m_Connection{};
    bool m_bPlaying = false;
    int m_nPlayState = SAMSUNG_PLAY_NORMAL;
    bool m_bForwarding = false;
    bool m_bCreated = false;
};
