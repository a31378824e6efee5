#pragma once

// The media control a recorder's clip plays in: a window that takes a media
// URL and a login, plays, pauses and stops, and tells its state and position.
// The console's own control is a wxMediaCtrl (GStreamer); tests put a control
// of their own in its place through the factory.

#include <cstdint>
#include <functional>
#include <memory>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

// Play state flags: playing while PLAYSTATE_STARTED is set and
// PLAYSTATE_PAUSED is clear.
constexpr int32_t PLAYSTATE_STARTED = 2;
constexpr int32_t PLAYSTATE_PAUSED = 16;

class CAxisMediaControl {
public:
    virtual ~CAxisMediaControl() = default;

    // The control's window, a child of the window it was created in.
    virtual wxWindow* GetWindow() = 0;

    virtual void SetMediaURL(const wxString& url) = 0;
    virtual void SetMediaUsername(const wxString& user) = 0;
    virtual void SetMediaPassword(const wxString& password) = 0;
    // Whether the control offers its own context menu.
    virtual void SetShowContextMenu(bool show) = 0;
    // Playback position in milliseconds from the clip start.
    virtual void SetCurrentPosition(int32_t ms) = 0;
    virtual uint64_t GetCurrentPosition() = 0;
    virtual int32_t GetStatus() = 0;

    // False with the error's description in `error` when the control cannot
    // do it.
    virtual bool Play(wxString& error) = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
};

// Makes the control as a visible child of `parent` in `rect` with the window
// id `id`; null when it cannot be made.
using AxisMediaControlFactory =
    std::function<std::unique_ptr<CAxisMediaControl>(wxWindow* parent, const wxRect& rect, int id)>;

// The wxMediaCtrl control.
std::unique_ptr<CAxisMediaControl> CreateWxAxisMediaControl(wxWindow* parent, const wxRect& rect, int id);

// The URL a media player opens for the recorder's "axrtsphttp://" URL:
// RTSP tunnelled in HTTP, the login in the URL's user part (escaped). Other
// URLs stay as they are.
wxString PlayerUrlOf(const wxString& url, const wxString& user, const wxString& password);
