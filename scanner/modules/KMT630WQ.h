#pragma once

// The maker's USB capture module of the WQ2 sensor: vendor requests that
// switch it, program its HV7131 image sensor and set the frame window, and
// one 640 x 480 frame with its 64-byte trailer per capture. Knows nothing of
// fingers: brightness, finger detection and geometry are the sensor's.

#include "scanner/modules/CaptureModule.h"

#include <cstdint>

constexpr uint16_t kProductKMT630WQ = 1024;

class CKMT630WQ : public CCyUsbCaptureModule {
public:
    CKMT630WQ() = default;

    // The start sequence on the device at `index`: 1, or 0 when there is no
    // such device or it is not this module.
    int OpenModule(int index);

    int SwitchCapture(int on);
    int SetStreamFlag(int flag);
    // Gain registers 0x30-0x33 and the window command of the pipe mode.
    int ApplyDefaultWindow();

    // Reads one frame of `length` bytes (a multiple of 128, at most 307 200)
    // and its trailer into `buffer` (length + 64 bytes): the transfer result,
    // or 0 when no device is open, the byte count is not length + 64 or the
    // trailer does not name the sensor. `value` gets trailer bytes 0-3.
    int ReadFrame(uint8_t* buffer, int length, uint32_t* value);
    // Request 198 and one frame of 307 200 bytes; `buffer` holds 307 264.
    int CaptureFrame(uint8_t* buffer, uint32_t* value);

    uint8_t m_receiveArea[kRawFrameBytes + kFrameTrailerBytes];
};
