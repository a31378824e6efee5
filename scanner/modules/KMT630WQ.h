#pragma once

// The maker's USB capture module of the WQ2 sensor: vendor requests that
// switch it, program its HV7131 image sensor and set the frame window, and
// one 640 x 480 frame with its 64-byte trailer per capture. Knows nothing of
// fingers: brightness, finger detection and geometry are the sensor's.

#include "scanner/modules/CaptureFrames.h"
#include "scanner/modules/CyUsbDevice.h"

#include <cstdint>

// Vendor requests of the maker's capture modules.
enum CaptureModuleRequest : uint8_t {
    kRequestCaptureSwitch = 194,
    kRequestSensorRegister = 195,
    kRequestStateQuery = 196,
    kRequestState = 197,
    kRequestStartFrame = 198,
    kRequestStatus = 199,
    kRequestIdentity = 201,
    kRequestStreamFlag = 203,
    kRequestStartup = 204,
    kRequestReset = 205,
    kRequestPipeMode = 209,
    kRequestPowerOn = 211,
    kRequestFrameWindow = 212,
    kRequestConfigAddress = 216,
    kRequestConfigRead = 217,
    kRequestMeasurements = 219,
    kRequestFastMode = 225,
};

constexpr uint16_t kProductKMT630WQ = 1024;
constexpr int kMaxModuleIndex = 10;
constexpr int kFrameParameterSinglePipe = 600000;
constexpr int kFrameParameterTwoPipes = 200000;

class CKMT630WQ {
public:
    CKMT630WQ();
    virtual ~CKMT630WQ();
    CKMT630WQ(const CKMT630WQ&) = delete;
    CKMT630WQ& operator=(const CKMT630WQ&) = delete;

    // The start sequence on the device at `index`: 1, or 0 when there is no
    // such device or it is not this module.
    int OpenModule(int index);
    int CloseModule();

    // Vendor requests: 1 when the transfer succeeded, 0 otherwise (also
    // without traffic when no device is open).
    int SendVendorRequest(uint8_t code, int length, const uint8_t* data);
    int ReadVendorRequest(uint8_t code, int length, uint8_t* buffer);
    int SwitchCapture(int on);
    int WriteSensorRegister(uint8_t reg, uint8_t value);
    int ReadStatus(uint8_t* status);
    // Request 209; sets the pipe mode (1 when the byte is nonzero).
    int ReadPipeMode(uint8_t* mode);
    int SetStreamFlag(int flag);
    int SetFrameWindow(int x, int y, int width, int height, int frameParameter, int imageMode);
    int ApplyDefaultWindow();

    // Reads one frame of `length` bytes (a multiple of 128, at most 307 200)
    // and its trailer into `buffer` (length + 64 bytes): the transfer result,
    // or 0 when no device is open, the byte count is not length + 64 or the
    // trailer does not name the sensor. `value` gets trailer bytes 0-3.
    int ReadFrame(uint8_t* buffer, int length, uint32_t* value);
    // Request 198 and one frame of 307 200 bytes; `buffer` holds 307 264.
    int CaptureFrame(uint8_t* buffer, uint32_t* value);

    // Place on the bus of the device the module drives ("" when closed).
    std::string DevicePath() const { return m_device.DevicePath(); }

    CCyUsbDevice m_device;
    int m_nDeviceCount = 0;
    int m_nPipeMode = 1;
    uint8_t m_receiveArea[kRawFrameBytes + kFrameTrailerBytes];

private:
    bool CanSend() const { return m_nDeviceCount > 0 && m_device.IsOpen(); }
};

// Bytes of the frame window command (request 212), fields most significant
// byte first.
void EncodeFrameWindow(uint8_t* command, int x, int y, int width, int height, int frameParameter, int imageMode);
