#pragma once

// The vendor requests that all of the maker's capture modules understand,
// over whichever driver carries them: the driver's part is one transfer.

#include "scanner/modules/CaptureFrames.h"
#include "scanner/modules/CyUsbDevice.h"

#include <cstdint>
#include <string>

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

// Device indexes a module may be opened at: 0 to 9.
constexpr int kMaxModuleIndex = 10;
// Frame parameter of the window command by pipe mode.
constexpr int kFrameParameterSinglePipe = 600000;
constexpr int kFrameParameterTwoPipes = 200000;

class CCaptureModule {
public:
    CCaptureModule() = default;
    virtual ~CCaptureModule() = default;
    CCaptureModule(const CCaptureModule&) = delete;
    CCaptureModule& operator=(const CCaptureModule&) = delete;

    // Vendor requests: 1 when the transfer succeeded, 0 otherwise.
    virtual int SendVendorRequest(uint8_t code, int length, const uint8_t* data);
    int ReadVendorRequest(uint8_t code, int length, uint8_t* buffer);
    // Request 195: one register of the module's image sensor.
    int WriteSensorRegister(uint8_t reg, uint8_t value);
    // Request 199 into two bytes.
    int ReadStatus(uint8_t* status);
    // Request 209: the mode byte; the pipe mode becomes 1 when it is nonzero.
    int ReadPipeMode(uint8_t* mode);
    // Request 212: frame geometry, frame parameter and image mode.
    int SetFrameWindow(int x, int y, int width, int height, int frameParameter, int imageMode);

    int m_nPipeMode = 1;

protected:
    // Sends `length` data bytes (at most 64) as they are.
    int SendBytes(uint8_t code, int length, const uint8_t* data);
    // One vendor request with its data stage; `transferred` gets the bytes
    // that went. False when it failed or could not be sent.
    virtual bool VendorTransfer(bool in, uint8_t code, uint8_t* data, int length, int* transferred) = 0;
    // An IN request gave another byte count than asked.
    virtual void ReadSizeMismatch() {}
};

// A module on its own driver (CyUSB): requests go only while the driver has
// devices and the module's device is open; OUT requests carry value 1 and
// index 0, IN requests value 2 and index 8.
class CCyUsbCaptureModule : public CCaptureModule {
public:
    CCyUsbCaptureModule();
    ~CCyUsbCaptureModule() override;

    // Closes the device. Always 1.
    int CloseModule();
    // Place on the bus of the device the module drives ("" when closed).
    std::string DevicePath() const { return m_device.DevicePath(); }

    CCyUsbDevice m_device;
    int m_nDeviceCount = 0;

protected:
    bool CanSend() const { return m_nDeviceCount > 0 && m_device.IsOpen(); }
    bool VendorTransfer(bool in, uint8_t code, uint8_t* data, int length, int* transferred) override;
};

// Bytes of the frame window command (request 212), fields most significant
// byte first.
void EncodeFrameWindow(uint8_t* command, int x, int y, int width, int height, int frameParameter, int imageMode);
