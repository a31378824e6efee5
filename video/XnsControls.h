#pragma once

// The two controls of the Samsung cameras and recorders: the device control,
// which connects to a device and opens its media streams, and the window
// control, which shows a stream. Device events (connection results,
// disconnections, forwarded values) reach the sink on the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

// Device events.
enum XnsDeviceEvent {
    XNS_EVENT_DISCONNECTED = 3,  // (handle, error code)
    XNS_EVENT_STATUS = 5,        // three values, not used
    XNS_EVENT_CONNECTED = 10,    // (handle, 0, 1, value)
    XNS_EVENT_FORWARD = 20,      // nine values; the fourth goes to the window
};

// Device kind flags.
constexpr int32_t XNS_KIND_RECORDER = 1;
constexpr int32_t XNS_KIND_CAMERA = 2;
constexpr int32_t XNS_KIND_CAMERA_OTHER = 4;

// Connect results that count as connected, and the one asking for a retry.
constexpr int32_t XNS_OK = 0;
constexpr int32_t XNS_ALREADY_CONNECTED = 38;
constexpr int32_t XNS_RETRY_OTHER_MODE = 51;

using XnsEventSink = std::function<void(int event, const std::vector<int32_t>& values)>;

class CXnsSdkDevice {
public:
    virtual ~CXnsSdkDevice() = default;

    virtual void Initialize() = 0;
    // A new device of the control; its handle.
    virtual int32_t CreateDevice(int32_t count) = 0;
    virtual void SetConnectionInfo(int32_t handle, const wxString& vendor, const wxString& model,
                                   int32_t addressKind, const wxString& address, int32_t port, int32_t httpPort,
                                   const wxString& user, const wxString& password) = 0;
    // Connects and waits for the answer (status check).
    virtual int32_t Connect(int32_t handle, int32_t mode, int32_t reserved) = 0;
    // Starts a connection whose outcome comes as an event (playback).
    virtual int32_t ConnectNonBlock(int32_t handle, int32_t mode, int32_t reserved) = 0;
    virtual int32_t GetDeviceKind(int32_t handle, int32_t what) = 0;
    virtual int32_t GetChannelCount(int32_t handle, int32_t what) = 0;
    virtual int32_t GetChannelProperty(int32_t handle, int32_t channel, int32_t property) = 0;
    virtual int32_t OpenPlayback(int32_t handle, int32_t channel, int32_t kind, int32_t start, int32_t stop,
                                 int32_t& stream) = 0;
    virtual int32_t StartPlayback(int32_t handle, int32_t channel, double speed) = 0;
    virtual int32_t PausePlayback(int32_t handle, int32_t kind) = 0;
    virtual int32_t SeekPlayback(int32_t handle, int32_t kind, int32_t time) = 0;
    virtual int32_t StepPlayback(int32_t handle, int32_t kind, int32_t direction) = 0;
    // Nonzero while playback runs.
    virtual int32_t IsPlaybackRunning(int32_t handle) = 0;
    // Nonzero while streams are open; CloseAllStreams closes them.
    virtual int32_t HasOpenStreams(int32_t handle) = 0;
    virtual int32_t CloseAllStreams(int32_t handle) = 0;
    virtual int32_t CloseStream(int32_t handle, int32_t stream) = 0;
    virtual int32_t Disconnect(int32_t handle) = 0;
    virtual wxString GetErrorString(int32_t code) = 0;

    XnsEventSink eventSink;
};

class CXnsSdkWindow {
public:
    virtual ~CXnsSdkWindow() = default;
    virtual wxWindow* GetWindow() = 0;
    virtual void Initialize(int32_t a, int32_t b) = 0;
    // Shows a stream.
    virtual void Start(int32_t stream) = 0;
    // Stops showing and gives back the stream.
    virtual int32_t Stop() = 0;
    virtual void ForwardEvent(int32_t value) = 0;
    // The shown picture's time, local wall-clock seconds.
    virtual int32_t GetPictureTime() = 0;
};

struct XnsControlFactory {
    // A hidden device control; null when it cannot be made.
    std::function<std::unique_ptr<CXnsSdkDevice>(wxWindow* parent, int id)> device;
    // A visible window control in `rect` of `parent`; null when it cannot be made.
    std::function<std::unique_ptr<CXnsSdkWindow>(wxWindow* parent, const wxRect& rect, int id)> window;
};

// The console's own controls: the device control reaches a device's web
// interface with its login (a connection is the interface answering); it
// cannot tell a recorder from a camera and opens no recorded streams, so
// every device is a camera and playback finds nothing.
XnsControlFactory StandInXnsControls();
