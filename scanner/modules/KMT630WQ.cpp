/*
 * Opens a capture module, programs its sensor and frame window, and reads frames that end in a
 * trailer. OpenModule comes first: it sets the device count and open device that ReadFrame tests,
 * and reads the pipe mode that selects the window's frame parameter and whether a frame arrives
 * over one endpoint or two. CaptureFrame requests a frame and leaves its reading and checking to
 * ReadFrame.
 */
#include "scanner/modules/KMT630WQ.h"

#include <cstring>
#include <future>

namespace {

constexpr unsigned kSinglePipeTimeoutMs = 3000;
constexpr unsigned kTwoPipeWaitMs = 5000;

// Endpoints of the frame pipes in the module's endpoint list.
constexpr int kPipe1 = 2;
constexpr int kPipe2 = 3;

} // namespace

int CKMT630WQ::OpenModule(int index)
{
    m_nDeviceCount = m_device.DeviceCount();
    if (index >= m_nDeviceCount || index >= kMaxModuleIndex || index < 0)
        return 0;
    if (m_device.IsOpen())
        m_device.Close();
    if (!m_device.Open(index))
        return 0;
    // The bus lists devices by vendor only, so another product of the same maker can sit at this
    // index; it is closed again.
    if (m_device.VendorID() != CaptureModuleVendorId() || m_device.ProductID() != kProductKMT630WQ) {
        m_device.Close();
        return 0;
    }
    const uint8_t one = 1;
    const uint8_t any = 0;
    const uint8_t zero = 0;
    uint8_t mode = 0;
    SendVendorRequest(kRequestPowerOn, 1, &one);
    SendVendorRequest(kRequestReset, 1, &any);
    SendVendorRequest(kRequestCaptureSwitch, 1, &zero);
    // Must precede ApplyDefaultWindow, which chooses the frame parameter by m_nPipeMode.
    ReadPipeMode(&mode);
    SetStreamFlag(0);
    SetStreamFlag(1);
    ApplyDefaultWindow();
    return 1;
}

int CKMT630WQ::SwitchCapture(int on)
{
    const uint8_t value = on ? 1 : 0;
    return SendVendorRequest(kRequestCaptureSwitch, 1, &value);
}

int CKMT630WQ::SetStreamFlag(int flag)
{
    const uint8_t data[2] = {static_cast<uint8_t>(flag != 0 ? 1 : 0), 0};
    return SendVendorRequest(kRequestStreamFlag, 2, data);
}

int CKMT630WQ::ApplyDefaultWindow()
{
    WriteSensorRegister(0x30, 5);
    WriteSensorRegister(0x31, 0x20);
    WriteSensorRegister(0x32, 0x20);
    WriteSensorRegister(0x33, 0x20);
    return SetFrameWindow(0, 0, kRawFrameWidth, kRawFrameHeight,
                          m_nPipeMode == 1 ? kFrameParameterSinglePipe : kFrameParameterTwoPipes, 1);
}

int CKMT630WQ::ReadFrame(uint8_t* buffer, int length, uint32_t* value)
{
    if (m_nDeviceCount == 0 || !m_device.IsOpen())
        return 0;
    // A multiple of two packets lets each pipe carry half the image in whole packets.
    if (length < 0 || length > kRawFrameBytes || length % (2 * kUsbPacketBytes) != 0)
        return 0;
    const int total = length + kFrameTrailerBytes;
    memset(buffer, 0, total);

    int received = 0;
    bool transferred = false;
    if (m_nPipeMode == 1) {
        received = total;
        transferred = m_device.BulkIn(kPipe1, buffer, received, kSinglePipeTimeoutMs);
    } else {
        const int half = length / 2;
        uint8_t* areaA = m_receiveArea;
        // Pipe 1 carries half the image plus the trailer, pipe 2 the other half. For 307200 bytes,
        // area A takes 153664 bytes and area B the 153600 after it, which together fill
        // m_receiveArea exactly.
        uint8_t* areaB = m_receiveArea + half + kFrameTrailerBytes;
        // Both transfers are under way at once: the second on a thread of
        // its own, the first on this one.
        std::future<int> second = m_device.BeginBulkIn(kPipe2, areaB, half, kTwoPipeWaitMs);
        int gotA = half + kFrameTrailerBytes;
        if (!m_device.BulkIn(kPipe1, areaA, gotA, kTwoPipeWaitMs))
            gotA = -1;
        // Waits for the thread, so area B is no longer being written when the packets are
        // interleaved.
        const int gotB = second.get();
        received = (gotA > 0 ? gotA : 0) + (gotB > 0 ? gotB : 0);
        transferred = gotB >= 0;
        InterleavePipePackets(areaA, areaB, length, buffer);
    }
    // A failed pipe counts as 0 bytes, so the sum falls short of the total and the frame is
    // refused; `value` is then left as it was.
    if (received != total || !TrailerHasSensorId(buffer + length))
        return 0;
    if (value)
        *value = TrailerValue(buffer + length);
    return transferred ? 1 : 0;
}

int CKMT630WQ::CaptureFrame(uint8_t* buffer, uint32_t* value)
{
    const uint8_t zero = 0;
    SendVendorRequest(kRequestStartFrame, 1, &zero);
    return ReadFrame(buffer, kRawFrameBytes, value);
}
