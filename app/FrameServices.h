#pragma once

// What the application core asks of the main frame while the frame exists: its
// status popups, the state icons of its Device tree and the reload of what it
// shows. The frame registers itself once its popups are made and withdraws
// when it goes.

#include <cstdint>

#include <wx/string.h>

class IFrameServices {
public:
    virtual ~IFrameServices() = default;

    // The message window, hidden after `hideAfterMs` (0: until HideMessageDlgs).
    virtual void ShowMessageDlg(const wxString& text, int hideAfterMs) = 0;
    virtual void ShowMessageDlgByID(int stringId, int hideAfterMs) = 0;
    virtual void ShowProgressDlgByID(int stringId, int percent) = 0;
    virtual void HideMessageDlgs() = 0;
    // The device's tree item shows the status, which the device list keeps.
    virtual void SetDeviceIcon(int nStatus, uint32_t nDeviceID) = 0;
    // Whether the Device tree exists (the administrator may see the Device mode).
    virtual bool HasDeviceTree() const = 0;
    // Shows the current tree selection again, its page reloaded.
    virtual void ReloadSelection() = 0;
};

// The registered frame, or null: without a frame the status popups show
// nothing and no device icon changes.
IFrameServices* GetFrameServices();
void SetFrameServices(IFrameServices* pServices);
