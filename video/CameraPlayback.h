#pragma once

// What the camera handlers share: the playback notification the clip
// playback view sets, its codes, and the event time conversion.

#include <cstdint>

// The handlers' modes, set by mode words (the Samsung handler's words for
// 2 and 6 are "nvrsublist" and "checkstatusall").
enum CameraHandlerMode {
    CAMERA_MODE_NONE = -1,
    CAMERA_MODE_MONITOR = 0,
    CAMERA_MODE_PTZ = 1,
    CAMERA_MODE_NVRSUB = 2,
    CAMERA_MODE_PLAYBACK = 3,
    CAMERA_MODE_SNAPSHOT = 4,
    CAMERA_MODE_CHECKSTATUS = 5,
    CAMERA_MODE_CHECKALL = 6,
};

// (code, value a, value b): the clip playback view's receiver of the
// handlers' progress. Null while no view listens.
using PlaybackNotifyFunc = void (*)(int nCode, double a, double b);
extern PlaybackNotifyFunc PlaybackNotifyProc;

enum PlaybackNotifyCode {
    PLAYBACK_NOTIFY_STATE = 100,     // a: 1 started, 0 ended
    PLAYBACK_NOTIFY_NEW_CLIP = 101,  // b - a: the clip's length in seconds
    PLAYBACK_NOTIFY_POSITION = 102,  // a: seconds from the clip start
    PLAYBACK_NOTIFY_TIME = 103,      // a: the shown picture's time, on the event time's clock
};

// Calls PlaybackNotifyProc when one is set.
void NotifyPlayback(int nCode, double a, double b);

// An event's local wall-clock seconds as the recorders' clock counts them
// (seconds since 1970 UTC); a time that cannot be converted gives 0.
int32_t EventTimeToRecorderTime(int32_t eventTime);

// Copies text into a fixed field, cut to fit and always terminated.
void CopyCameraText(char* field, size_t size, const char* text);
