#pragma once

// Pieces both camera handlers are built of: where their hidden window lives,
// how they tell the main frame a camera's status, their mode words, their
// connection record and the end of a played clip.

#include <cstdint>
#include <span>

#include <wx/string.h>

#include "app/records/CameraBasicInfo.h"

class wxWindow;

// The parent of a handler's hidden window: the main frame, else the
// application's top window; null when neither stands.
wxWindow* CameraHandlerParent();

// A hidden, empty window named `name` under CameraHandlerParent(); null, after
// showing `failText`, when none can be made.
wxWindow* CreateHiddenHandlerWindow(int id, const char* name, const char* failText);

// Tells the main frame, when one stands, whether camera `id` answers.
void TellFrameCameraStatus(int32_t id, int status);

// The mode a handler's mode word names (any case): its place in `words`, or
// CAMERA_MODE_NONE.
int CameraModeOfWord(const wxString& word, std::span<const char* const> words);

// The connection record of the given fields, texts cut to fit.
CameraBasicInfo MakeCameraConnection(const char* address, const char* model, int port, const char* user,
                                     const char* password, int type, int id);

// Tells the clip playback view a clip of `clipLength` seconds from
// `clipStart` has ended: stopped, at its last second.
void NotifyClipEnded(int32_t clipStart, int32_t clipLength);
