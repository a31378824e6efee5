/*
 * Implements the device and window controls with nothing but an HTTP request to the device. A
 * caller creates a device, gives it address and login, then connects; both ways of connecting go
 * through Reach, which waits for the answer under the busy popup and turns it into a result code.
 * Successful connections are also announced through the event sink, in a later turn of the UI
 * loop. Streams and playback are refused with fixed answers, and the window control is a plain
 * black panel.
 */
#include <atomic>
#include <map>
#include <memory>

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "platform/camera/CameraHttp.h"
#include "platform/ui/BusyCall.h"
#include "video/XnsControls.h"

namespace {

// Result codes of the console's device control.
constexpr int32_t kNoAnswer = 5;
// Kept apart from kNoAnswer so that GetErrorString can tell a wrong login from a device that is
// off.
constexpr int32_t kLoginRefused = 6;
constexpr int32_t kUnexpectedAnswer = 7;
constexpr int32_t kNotSupported = 8;
constexpr int32_t kNoDevice = 9;

class CStandInXnsDevice : public CXnsSdkDevice {
public:
    void Initialize() override {}
    int32_t CreateDevice(int32_t) override
    {
        // Handles stay unique across controls, so that no event of one is
        // taken for another's.
        static int32_t lastHandle = 0;
        // Counting up before use makes the first handle 1, which leaves 0 free to mean no device.
        const int32_t handle = ++lastHandle;
        m_devices[handle] = Device{};
        return handle;
    }
    void SetConnectionInfo(int32_t handle, const wxString&, const wxString&, int32_t, const wxString& address,
                           int32_t, int32_t httpPort, const wxString& user, const wxString& password) override
    {
        // An unknown handle is ignored here; the caller learns of it from the next connect, which
        // returns kNoDevice.
        auto it = m_devices.find(handle);
        if (it == m_devices.end())
            return;
        it->second.address = address.utf8_string();
        it->second.httpPort = httpPort;
        it->second.user = user.utf8_string();
        it->second.password = password.utf8_string();
    }
    int32_t Connect(int32_t handle, int32_t, int32_t) override
    {
        auto it = m_devices.find(handle);
        if (it == m_devices.end())
            return kNoDevice;
        // Read before Reach, which sets the flag on success. A first connect thus returns 0 and a
        // second one without a Disconnect between them 38, though both ask the device anew.
        const bool wasConnected = it->second.connected;
        const int32_t result = Reach(it->second);
        if (result != XNS_OK)
            return result;
        Post(XNS_EVENT_CONNECTED, {handle, 0, 1, 0});
        return wasConnected ? XNS_ALREADY_CONNECTED : XNS_OK;
    }
    int32_t ConnectNonBlock(int32_t handle, int32_t, int32_t) override
    {
        auto it = m_devices.find(handle);
        if (it == m_devices.end())
            return kNoDevice;
        // The answer is awaited here as well, but the outcome goes out only as an event. A refused
        // login gives XNS_EVENT_DISCONNECTED with {handle, 6} while the call itself returns 0;
        // only an unknown handle is reported by the return value.
        const int32_t result = Reach(it->second);
        if (result == XNS_OK)
            Post(XNS_EVENT_CONNECTED, {handle, 0, 1, 0});
        else
            Post(XNS_EVENT_DISCONNECTED, {handle, result});
        return XNS_OK;
    }
    int32_t GetDeviceKind(int32_t handle, int32_t) override
    {
        return m_devices.count(handle) ? XNS_KIND_CAMERA : 0;
    }
    int32_t GetChannelCount(int32_t, int32_t) override { return 0; }
    int32_t GetChannelProperty(int32_t, int32_t, int32_t) override { return 0; }
    // `stream` is left as the caller set it, so only the result tells that nothing was opened.
    int32_t OpenPlayback(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t&) override { return kNotSupported; }
    int32_t StartPlayback(int32_t, int32_t, double) override { return kNotSupported; }
    int32_t PausePlayback(int32_t, int32_t) override { return kNotSupported; }
    int32_t SeekPlayback(int32_t, int32_t, int32_t) override { return kNotSupported; }
    int32_t StepPlayback(int32_t, int32_t, int32_t) override { return kNotSupported; }
    int32_t IsPlaybackRunning(int32_t) override { return 0; }
    int32_t HasOpenStreams(int32_t) override { return 0; }
    int32_t CloseAllStreams(int32_t) override { return XNS_OK; }
    int32_t CloseStream(int32_t, int32_t) override { return XNS_OK; }
    int32_t Disconnect(int32_t handle) override
    {
        auto it = m_devices.find(handle);
        if (it == m_devices.end())
            return kNoDevice;
        // Address and login stay in the record, so the device can be connected again without
        // SetConnectionInfo, and that connect returns 0 rather than 38.
        it->second.connected = false;
        return XNS_OK;
    }
    wxString GetErrorString(int32_t code) override
    {
        switch (code) {
        case XNS_OK: return "Success";
        case XNS_ALREADY_CONNECTED: return "Already connected";
        // One code covers a cancelled wait and a failed request; the text kept by Reach tells them
        // apart.
        case kNoAnswer: return m_strLastError.empty() ? wxString("No answer") : m_strLastError;
        case kLoginRefused: return "The device refused the login";
        case kUnexpectedAnswer: return "Unexpected answer of the device";
        case kNotSupported: return "Not supported";
        case kNoDevice: return "No such device";
        default: return wxString::Format("Error %d", code);
        }
    }

private:
    // `connected` only remembers that the interface has answered well since the last Disconnect;
    // it does not follow the device's state afterwards.
    struct Device {
        std::string address;
        int httpPort = 80;
        std::string user;
        std::string password;
        bool connected = false;
    };

    // The device's HTTP interface answers: off the UI thread, under the busy
    // popup with its Cancel.
    int32_t Reach(Device& device)
    {
        CameraHttpRequest request;
        request.host = device.address;
        request.port = device.httpPort;
        request.user = device.user;
        request.password = device.password;
        request.agent = "Samsung";
        // Flag and answer are shared because a cancelled request may still be running after Reach
        // has returned. Each lambda holds its own reference, so neither object goes away under the
        // worker.
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        auto answer = std::make_shared<CameraHttpResult>();
        const bool ended = m_busy.Run(
            wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
            wxString::Format("Connecting to %s...", wxString::FromUTF8(device.address)),
            [request, cancel, answer]() mutable {
                // The raw pointer is good for the whole request, since this lambda also holds the
                // shared flag.
                request.cancel = cancel.get();
                *answer = CameraHttpGet(request);
            },
            [cancel] { *cancel = true; });
        // After a cancel the worker may still write to `*answer`, so it must not be read on this
        // path.
        if (!ended) {
            m_strLastError = "Cancelled";
            return kNoAnswer;
        }
        const CameraHttpResult& result = *answer;
        if (!result.answered) {
            m_strLastError = wxString::FromUTF8(result.error);
            return kNoAnswer;
        }
        if (result.status == 401 || result.status == 403)
            return kLoginRefused;
        // Redirects count as an answer: 200 and 302 pass, 404 and 500 do not.
        if (result.status < 200 || result.status >= 400)
            return kUnexpectedAnswer;
        device.connected = true;
        return XNS_OK;
    }

    // Events come later on the UI thread, as the device's messages would.
    void Post(int event, std::vector<int32_t> values)
    {
        if (!wxTheApp)
            return;
        // The sink is copied so that the queued call does not touch this control, which may be
        // destroyed before the event is delivered.
        XnsEventSink sink = eventSink;
        wxTheApp->CallAfter([sink, event, values] {
            if (sink)
                sink(event, values);
        });
    }

    // A map keeps references to its elements valid when others are added, which Reach relies on
    // while it holds a Device across the wait.
    std::map<int32_t, Device> m_devices;
    // Shared by all devices of the control: it describes the latest request that got no answer,
    // whichever handle it was for.
    wxString m_strLastError;
    // Last member: waits, before the rest goes, for a call a Cancel left running.
    ostrel::ui::CBusyCall m_busy;
};

// Keeps the stream number without drawing anything, so that Stop can give it back for closing.
class CStandInXnsWindow : public CXnsSdkWindow {
public:
    CStandInXnsWindow(wxWindow* parent, const wxRect& rect, int id)
        : m_pPanel(new wxPanel(parent, id, rect.GetPosition(), rect.GetSize()))
    {
        m_pPanel->SetBackgroundColour(*wxBLACK);
    }
    ~CStandInXnsWindow() override
    {
        // The parent may already have deleted the panel; the weak reference is then null and there
        // is nothing to destroy.
        if (m_pPanel)
            m_pPanel->Destroy();
    }
    wxWindow* GetWindow() override { return m_pPanel; }
    void Initialize(int32_t, int32_t) override {}
    void Start(int32_t stream) override { m_nStream = stream; }
    int32_t Stop() override
    {
        const int32_t stream = m_nStream;
        // Cleared so that a stream is given back once; a second Stop returns 0.
        m_nStream = 0;
        return stream;
    }
    void ForwardEvent(int32_t) override {}
    int32_t GetPictureTime() override { return 0; }

private:
    // The view it stands in may go first.
    wxWeakRef<wxPanel> m_pPanel;
    int32_t m_nStream = 0;
};

} // namespace

XnsControlFactory StandInXnsControls()
{
    XnsControlFactory factory;
    // The device control has no window of its own, so parent and id are not needed.
    factory.device = [](wxWindow*, int) -> std::unique_ptr<CXnsSdkDevice> {
        return std::make_unique<CStandInXnsDevice>();
    };
    factory.window = [](wxWindow* parent, const wxRect& rect, int id) -> std::unique_ptr<CXnsSdkWindow> {
        if (!parent)
            return nullptr;
        return std::make_unique<CStandInXnsWindow>(parent, rect, id);
    };
    return factory;
}
