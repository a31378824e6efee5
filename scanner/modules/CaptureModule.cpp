/*
 * Turns module commands into vendor requests to a USB device. The methods of CCaptureModule pack
 * or receive small blocks of bytes; writes go through SendBytes and reads through
 * ReadVendorRequest, and both end in VendorTransfer. CCyUsbCaptureModule carries that transfer out
 * on its own m_device, which it closes when destroyed.
 */
#include "scanner/modules/CaptureModule.h"

#include <cstring>

namespace {

constexpr unsigned kRequestTimeoutMs = 1000;

} // namespace

// Fills 12 bytes, high byte first: a width of 640 becomes 0x02, 0x80. Positions and sizes keep
// their low 16 bits, frameParameter its low 24.
void EncodeFrameWindow(uint8_t* command, int x, int y, int width, int height, int frameParameter, int imageMode)
{
    command[0] = static_cast<uint8_t>(x >> 8);
    command[1] = static_cast<uint8_t>(x);
    command[2] = static_cast<uint8_t>(y >> 8);
    command[3] = static_cast<uint8_t>(y);
    command[4] = static_cast<uint8_t>(width >> 8);
    command[5] = static_cast<uint8_t>(width);
    command[6] = static_cast<uint8_t>(height >> 8);
    command[7] = static_cast<uint8_t>(height);
    command[8] = static_cast<uint8_t>(frameParameter >> 16);
    command[9] = static_cast<uint8_t>(frameParameter >> 8);
    command[10] = static_cast<uint8_t>(frameParameter);
    command[11] = static_cast<uint8_t>(imageMode);
}

// --- Requests -------------------------------------------------------------------

int CCaptureModule::SendBytes(uint8_t code, int length, const uint8_t* data)
{
    // VendorTransfer takes a writable pointer because it also serves reads, so the data goes out
    // from a copy. This limits a request to 64 bytes; with length 0, data is not touched and may
    // be null.
    uint8_t buffer[64] = {};
    if (length < 0 || length > static_cast<int>(sizeof(buffer)))
        return 0;
    if (length > 0)
        memcpy(buffer, data, length);
    int transferred = 0;
    return VendorTransfer(false, code, buffer, length, &transferred) ? 1 : 0;
}

int CCaptureModule::SendVendorRequest(uint8_t code, int length, const uint8_t* data)
{
    return SendBytes(code, length, data);
}

int CCaptureModule::ReadVendorRequest(uint8_t code, int length, uint8_t* buffer)
{
    int transferred = 0;
    if (!VendorTransfer(true, code, buffer, length, &transferred))
        return 0;
    // The result tells whether the transfer went through, not how much arrived: a differing count
    // is signalled here and still returns 1.
    if (transferred != length)
        ReadSizeMismatch();
    return 1;
}

int CCaptureModule::WriteSensorRegister(uint8_t reg, uint8_t value)
{
    const uint8_t data[2] = {reg, value};
    return SendBytes(kRequestSensorRegister, 2, data);
}

int CCaptureModule::ReadStatus(uint8_t* status)
{
    // The caller's buffer must have room for two bytes.
    return ReadVendorRequest(kRequestStatus, 2, status);
}

int CCaptureModule::ReadPipeMode(uint8_t* mode)
{
    uint8_t byte = 0;
    const int result = ReadVendorRequest(kRequestPipeMode, 1, &byte);
    // Any nonzero byte counts as mode 1, while the caller gets the raw byte. If the request
    // delivers nothing, byte is still 0 and the stored mode becomes 0.
    m_nPipeMode = byte != 0 ? 1 : 0;
    if (mode)
        *mode = byte;
    return result;
}

int CCaptureModule::SetFrameWindow(int x, int y, int width, int height, int frameParameter, int imageMode)
{
    uint8_t command[12];
    EncodeFrameWindow(command, x, y, width, height, frameParameter, imageMode);
    return SendVendorRequest(kRequestFrameWindow, 12, command);
}

// --- Modules on their own driver ------------------------------------------------

CCyUsbCaptureModule::CCyUsbCaptureModule()
{
    m_nDeviceCount = m_device.DeviceCount();
}

CCyUsbCaptureModule::~CCyUsbCaptureModule()
{
    m_device.Close();
}

int CCyUsbCaptureModule::CloseModule()
{
    m_device.Close();
    return 1;
}

bool CCyUsbCaptureModule::VendorTransfer(bool in, uint8_t code, uint8_t* data, int length, int* transferred)
{
    // Leaves transferred as it was; both callers start it at 0.
    if (!CanSend())
        return false;
    *transferred = length;
    return m_device.VendorRequest(in, code, in ? 2 : 1, in ? 8 : 0, data, *transferred, kRequestTimeoutMs);
}
