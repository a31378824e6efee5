/*
 * Gives camera handlers their common steps: a hidden window under the main frame, the status
 * report to that frame, the lookup of mode words, the filling of a connection record and the
 * closing notifications of a clip. The functions keep no state of their own; they reach the frame
 * and the playback view through GetMainFrame and NotifyPlayback.
 */
#include "video/CameraHandlerCommon.h"

#include <wx/app.h>
#include <wx/window.h>

#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "video/CameraPlayback.h"

wxWindow* CameraHandlerParent()
{
    if (CMainFrame* frame = GetMainFrame())
        return frame;
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

wxWindow* CreateHiddenHandlerWindow(int id, const char* name, const char* failText)
{
    wxWindow* parent = CameraHandlerParent();
    auto* window = parent ? new wxWindow() : nullptr;
    if (!window || !window->Create(parent, id, wxDefaultPosition, wxSize(0, 0), wxFULL_REPAINT_ON_RESIZE, name)) {
        // Also reached with a null window when there is no parent; deleting null does nothing.
        delete window;
        ostrel::ui::MessageBox(failText);
        return nullptr;
    }
    window->Hide();
    return window;
}

void TellFrameCameraStatus(int32_t id, int status)
{
    if (CMainFrame* frame = GetMainFrame())
        frame->SetCameraStatus(static_cast<uint32_t>(id), status);
}

int CameraModeOfWord(const wxString& word, std::span<const char* const> words)
{
    const wxString lower = word.Lower();
    // Only the given word is lowered, so the table must be in lower case and in the order of
    // CameraHandlerMode: a match at index 3 is returned as CAMERA_MODE_PLAYBACK.
    for (size_t i = 0; i < words.size(); ++i)
        if (lower == words[i])
            return static_cast<int>(i);
    return CAMERA_MODE_NONE;
}

CameraBasicInfo MakeCameraConnection(const char* address, const char* model, int port, const char* user,
                                     const char* password, int type, int id)
{
    CameraBasicInfo connection{};
    connection.nID = id;
    CopyCameraText(connection.szAddress, sizeof connection.szAddress, address);
    connection.nPort = port;
    CopyCameraText(connection.szUser, sizeof connection.szUser, user);
    CopyCameraText(connection.szPassword, sizeof connection.szPassword, password);
    CopyCameraText(connection.szModel, sizeof connection.szModel, model);
    connection.nType = type;
    return connection;
}

void NotifyClipEnded(int32_t clipStart, int32_t clipLength)
{
    NotifyPlayback(PLAYBACK_NOTIFY_STATE, 0.0, 0);
    NotifyPlayback(PLAYBACK_NOTIFY_POSITION, clipLength, 0);
    // Start 997 and length 63 report 1060; the cast makes the sum a double, so it cannot overflow
    // int32_t.
    NotifyPlayback(PLAYBACK_NOTIFY_TIME, static_cast<double>(clipStart) + clipLength, 0);
}
