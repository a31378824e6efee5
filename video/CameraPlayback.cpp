/*
 * Passes playback progress to the registered receiver, if one is set, and holds small time and
 * text helpers.
 */
#include "video/CameraPlayback.h"

#include <cstring>

#include "app/core/TimeConv.h"

PlaybackNotifyFunc PlaybackNotifyProc = nullptr;

void NotifyPlayback(int nCode, double a, double b)
{
    if (PlaybackNotifyProc)
        PlaybackNotifyProc(nCode, a, b);
}

int32_t EventTimeToRecorderTime(int32_t eventTime)
{
    return LocalToUtcTime(eventTime);
}

void CopyCameraText(char* field, size_t size, const char* text)
{
    if (!size)
        return;
    // Zeroing the whole field keeps the last byte as terminator, since strncpy writes at most size
    // - 1.
    std::memset(field, 0, size);
    if (text)
        std::strncpy(field, text, size - 1);
}
