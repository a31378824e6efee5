/*
 * Runs a 640 x 480 capture module through one of two driver classes and turns its frames into
 * inverted, geometrically corrected 288 x 320 images. A capture goes through BeginCapture,
 * repeated CaptureStep calls and EndCapture; the steps share the frame buffers, the start time and
 * the finger history held in the object. It succeeds once the finger has been stable for enough
 * frames and the image differs from the last accepted one. The module stays open between calls,
 * and it is prepared afresh before each capture or finger test.
 */
#include "scanner/VeltaraSensor2.h"

#include "scanner/SensorImaging.h"

#include <cstring>
#include <new>

namespace {

// The module's frame is followed by a trailer, so the buffer has to hold both.
constexpr int kRawBufferBytes = kRawFrameBytes + kFrameTrailerBytes;

// Pixel of the raw frame at row r, column c with the fractions in
// sixteenths, inverted; false when the 2 x 2 neighbourhood leaves the frame.
bool InvertedSample(const uint8_t* raw, int r, int c, int fx, int fy, uint8_t* pixel)
{
    if (r < 0 || r + 1 >= kRawFrameHeight || c < 0 || c + 1 >= kRawFrameWidth)
        return false;
    const uint8_t* top = raw + static_cast<size_t>(r) * kRawFrameWidth;
    *pixel = static_cast<uint8_t>(255 - Bilinear16(top, top + kRawFrameWidth, c, fx, fy));
    return true;
}

} // namespace

void CorrectWQ2Geometry(const uint8_t* raw, uint8_t* image)
{
    // InvertedSample leaves the pixel alone when the source lies outside the frame, so such pixels
    // stay white.
    memset(image, 255, kWQ2ImageBytes);
    for (int i = 0; i < kWQ2Height; ++i) {
        // Source row in sixteenths: i = 100 gives v = 2112, so r = 132 with fraction 0.
        const int v = 32 * i * (i + 6500) / 10000;
        const int r = v / 16;
        const int fy = v % 16;
        uint8_t* out = image + static_cast<size_t>(i) * kWQ2Width;
        for (int j = 0; j < kWQ2Width; ++j) {
            // The offset from raw column 320 falls as j rises, which mirrors the image. With r =
            // 132, j = 0 gives u = 4268 and column 586, while j = 287 gives u = -4239 and column
            // 55. Shift and mask keep the fraction positive for negative u.
            const int u = (4 * r + 18000) * (2304 - 16 * j) / 10000;
            InvertedSample(raw, r, (u >> 4) + 320, u & 15, fy, &out[j]);
        }
    }
}

void CorrectWQ2GeometryN(const uint8_t* raw, uint8_t* image)
{
    memset(image, 255, kWQ2ImageBytes);
    for (int k = 0; k <= 307; ++k) {
        // For k = 100 the sum is 1649254, so v = 2638, r = 164 and fy = 14.
        const int v = 16 * (92400 + 15400 * k + 3 * (6 + k) * (6 + k) / 2) / 10000;
        const int r = v / 16;
        const int fy = v % 16;
        // From k = 297 on, r is 480 or more, so output rows 0 to 10 stay white.
        if (r >= kRawFrameHeight)
            continue;
        // Rows are filled from the bottom up, k = 0 landing in row 307; rows 308 to 319 stay
        // white.
        uint8_t* out = image + static_cast<size_t>(307 - k) * kWQ2Width;
        for (int i = 0; i <= 253; ++i) {
            const int u = (3 * r + 24000) * (2032 - 16 * i) / 10000;
            // Here left and right are kept: i = 0 samples the right of the raw frame and writes
            // column 270, i = 253 the left and writes column 17. Columns outside 17 to 270 stay
            // white.
            InvertedSample(raw, r, (u >> 4) + 320, u & 15, fy, &out[270 - i]);
        }
    }
}

CVeltaraSensor2::CVeltaraSensor2(int deviceIndex, bool olderDriver)
{
    m_nCaptureTimeout = 5000;
    m_nGainRegister = 16;
    m_b9xMode = olderDriver ? 1 : 0;
    // Just one of the two module objects is created, so module calls must branch on m_b9xMode.
    if (m_b9xMode)
        m_pModule98 = std::make_unique<CKMT630WQ98>();
    else
        m_pModule = std::make_unique<CKMT630WQ>();
    // Needed before OpenModule, which writes the gain to the device.
    SetStartValues();
    if (!OpenModule(deviceIndex))
        m_nLastUsedIndex = -1;
    m_nFingerWindowCount = 7;
    m_nFingerVarianceThreshold = 600;
    // Repeated because the start exposure depends on m_bFastModule, which OpenModule has just
    // determined.
    SetStartValues();
    m_bExposurePending = 1;
}

CVeltaraSensor2::~CVeltaraSensor2()
{
    if (m_nDeviceIndex != -1)
        ForgetDevice();
}

void CVeltaraSensor2::SetStartValues()
{
    m_nGain = m_b9xMode ? 10 : 16;
    m_nExposure = !m_b9xMode && m_bFastModule ? 380000 : 100000;
}

int CVeltaraSensor2::SendRequest(uint8_t code, int length, const uint8_t* data)
{
    return m_b9xMode ? m_pModule98->SendVendorRequest(code, length, data)
                     : m_pModule->SendVendorRequest(code, length, data);
}

int CVeltaraSensor2::WriteRegister(uint8_t reg, uint8_t value)
{
    return m_b9xMode ? m_pModule98->WriteSensorRegister(reg, value) : m_pModule->WriteSensorRegister(reg, value);
}

int CVeltaraSensor2::OpenModule(int index)
{
    const int opened = m_b9xMode ? m_pModule98->OpenModule(index) : m_pModule->OpenModule(index);
    if (!opened)
        return 0;
    uint8_t mode = 0;
    if (m_b9xMode)
        m_pModule98->ReadPipeMode(&mode);
    else
        m_pModule->ReadPipeMode(&mode);
    m_bFastModule = mode != 0 ? 1 : 0;
    char identity[32] = {};
    ReadSerialNumber(identity);
    // The variant is recognised by seven characters from offset 2 of the identity, and this picks
    // the geometric correction for later frames.
    m_bKMT630N = memcmp(identity + 2, "KMT630N", 7) == 0 ? 1 : 0;
    m_nLastUsedIndex = m_nDeviceIndex = index;
    WriteRegister(0x30, static_cast<uint8_t>(m_nGain));
    WriteRegister(0x31, static_cast<uint8_t>(m_nGainRegister));
    WriteRegister(0x32, static_cast<uint8_t>(m_nGainRegister));
    WriteRegister(0x33, static_cast<uint8_t>(m_nGainRegister));
    return 1;
}

void CVeltaraSensor2::OpenDevice()
{
    if (!OpenModule(0))
        m_nLastUsedIndex = -1;
}

void CVeltaraSensor2::ForgetDevice()
{
    m_nDeviceIndex = -1;
    const uint8_t off = 0;
    // Has to go out while the module is still open.
    SendRequest(kRequestCaptureSwitch, 1, &off);
    if (m_b9xMode)
        m_pModule98->CloseModule();
    else
        m_pModule->CloseModule();
}

int CVeltaraSensor2::IsConnected()
{
    if (m_nDeviceIndex == -1)
        return 0;
    uint8_t status[2];
    return (m_b9xMode ? m_pModule98->ReadStatus(status) : m_pModule->ReadStatus(status)) ? 1 : 0;
}

int CVeltaraSensor2::ReadDeviceData(uint8_t* buffer)
{
    if (m_nDeviceIndex == -1)
        return 0;
    m_nLastUsedIndex = m_nDeviceIndex;
    if (m_b9xMode)
        m_pModule98->ReadStatus(buffer);
    else
        m_pModule->ReadStatus(buffer);
    return 1;
}

int CVeltaraSensor2::ReadSerialNumber(char* buffer)
{
    auto* bytes = reinterpret_cast<uint8_t*>(buffer);
    return m_b9xMode ? m_pModule98->ReadVendorRequest(kRequestIdentity, 32, bytes)
                     : m_pModule->ReadVendorRequest(kRequestIdentity, 32, bytes);
}

std::string CVeltaraSensor2::DevicePath() const
{
    return m_b9xMode ? m_pModule98->DevicePath() : m_pModule->DevicePath();
}

void CVeltaraSensor2::PrepareModule()
{
    const uint8_t one = 1;
    const uint8_t any = 0;
    const uint8_t zero = 0;
    // The module is powered, reset and switched off before the stream flag is toggled from 0 to 1
    // and the window is set.
    SendRequest(kRequestPowerOn, 1, &one);
    SendRequest(kRequestReset, 1, &any);
    SendRequest(kRequestCaptureSwitch, 1, &zero);
    if (m_b9xMode) {
        const uint8_t off[2] = {0, 0};
        const uint8_t on[2] = {1, 0};
        SendRequest(kRequestStreamFlag, 2, off);
        SendRequest(kRequestStreamFlag, 2, on);
        m_pModule98->ApplyDefaultWindow();
    } else {
        m_pModule->SetStreamFlag(0);
        m_pModule->SetStreamFlag(1);
        m_pModule->ApplyDefaultWindow();
    }
    WriteRegister(0x30, static_cast<uint8_t>(m_nGain));
    WriteRegister(0x31, static_cast<uint8_t>(m_nGainRegister));
    WriteRegister(0x32, static_cast<uint8_t>(m_nGainRegister));
    WriteRegister(0x33, static_cast<uint8_t>(m_nGainRegister));
    m_nFingerWindowCount = 7;
    m_nFingerVarianceThreshold = 600;
    // Gain, exposure and finger limits set from outside last only until this point;
    // m_nGainRegister is kept. The start gain and exposure reach the device through the next
    // WriteExposure, so that call must come after this method.
    SetStartValues();
    m_bExposurePending = 1;
}

void CVeltaraSensor2::WriteExposure()
{
    if (!m_bExposurePending)
        return;
    m_bExposurePending = 0;
    if (m_b9xMode) {
        m_pModule98->SetExposure(m_nExposure);
    } else {
        // The exposure is sent as 24 bits, high byte first: 380000 is 0x05CC60 and goes out as
        // 0x05, 0xCC, 0x60.
        WriteRegister(0x25, static_cast<uint8_t>(m_nExposure >> 16));
        WriteRegister(0x26, static_cast<uint8_t>(m_nExposure >> 8));
        WriteRegister(0x27, static_cast<uint8_t>(m_nExposure));
    }
    WriteRegister(0x30, static_cast<uint8_t>(m_nGain));
}

int CVeltaraSensor2::DetectFinger(const uint8_t* image, int* passed, double* brightness) const
{
    static const int kRows[3] = {80, 160, 240};
    static const int kColumns[3] = {72, 144, 216};
    const FingerWindows windows = TestFingerWindows(image, kWQ2Width, kRows, kColumns, m_nFingerVarianceThreshold);
    if (passed)
        *passed = windows.passed;
    if (brightness)
        *brightness = windows.brightness;
    return windows.passed >= m_nFingerWindowCount ? 1 : 0;
}

int CVeltaraSensor2::IsNewImage()
{
    // Without a previous image there is nothing to compare, so the first one is stored and
    // accepted.
    if (!m_bHavePrevious) {
        memcpy(m_previousImage, m_image, kWQ2ImageBytes);
        m_bHavePrevious = 1;
        return 1;
    }
    // Both images are compared from row 80, column 72, which leaves out the top and left margins.
    const size_t origin = static_cast<size_t>(80) * kWQ2Width + 72;
    return IsNewByCorrelation(m_previousImage + origin, kWQ2Width, m_image + origin, kWQ2Width) ? 1 : 0;
}

int CVeltaraSensor2::CaptureModuleFrame()
{
    uint32_t value = 0;
    return m_b9xMode ? m_pModule98->CaptureFrame(m_pRawFrame.get(), &value)
                     : m_pModule->CaptureFrame(m_pRawFrame.get(), &value);
}

int CVeltaraSensor2::BeginCapture()
{
    if (m_nDeviceIndex == -1)
        return 0;
    m_nLastUsedIndex = m_nDeviceIndex;
    PrepareModule();
    m_abortEvent.Reset();
    // Once this is reset, EndCapture must follow even if the allocation below fails, since it sets
    // the event again.
    m_idleEvent.Reset();
    WriteExposure();
    m_nCaptureStart = GetTickCount32();
    // With nine windows and brightness 0 as history, a first frame of any brightness above 0
    // cannot count as stable.
    m_nPreviousWindows = 9;
    m_dPreviousBrightness = 0;
    m_nStableCount = 0;
    m_pRawFrame.reset(new (std::nothrow) uint8_t[kRawBufferBytes]);
    m_pWorkImage.reset(new (std::nothrow) uint8_t[kWQ2ImageBytes]);
    if (!m_pRawFrame || !m_pWorkImage)
        return 0;
    const uint8_t on = 1;
    SendRequest(kRequestCaptureSwitch, 1, &on);
    return 1;
}

int CVeltaraSensor2::CaptureStep(uint8_t** image, int* width, int* height, int* finger, int* stop)
{
    memset(m_pRawFrame.get(), 0, kRawBufferBytes);
    memset(m_pWorkImage.get(), 0, kWQ2ImageBytes);
    const int result = CaptureModuleFrame();
    if (result) {
        if (m_bKMT630N)
            CorrectWQ2GeometryN(m_pRawFrame.get(), m_pWorkImage.get());
        else
            CorrectWQ2Geometry(m_pRawFrame.get(), m_pWorkImage.get());
        int passed = 0;
        double brightness = 0;
        DetectFinger(m_pWorkImage.get(), &passed, &brightness);
        // A frame counts when enough windows pass, no fewer than in the last good frame, and the
        // brightness has not risen. Take frames of 8 windows at 1200, 8 at 1150 and 9 at 1150: the
        // count goes 0, 1, 2. An ordinary module reports the finger at the second frame, a fast
        // one at the third.
        if (passed >= m_nFingerWindowCount && passed >= m_nPreviousWindows && m_dPreviousBrightness >= brightness)
            ++m_nStableCount;
        else
            m_nStableCount = 0;
        memcpy(m_image, m_pWorkImage.get(), kWQ2ImageBytes);
        m_dPreviousBrightness = brightness;
        m_nPreviousWindows = passed;
        *image = m_image;
        *width = kWQ2Width;
        *height = kWQ2Height;
    } else {
        // A failed frame restarts the count but keeps the windows and brightness of the last good
        // frame for the next comparison.
        m_nStableCount = 0;
    }
    *finger = (m_bFastModule && m_nStableCount >= 2) || (!m_bFastModule && m_nStableCount >= 1) ? 1 : 0;
    *stop = (m_nCaptureTimeout != 0 && GetTickCount32() - m_nCaptureStart > static_cast<uint32_t>(m_nCaptureTimeout)) ||
                    m_abortEvent.IsSet()
                ? 1
                : 0;
    // A failed frame still sets both flags, so the caller can time out; a time-out of 0 means no
    // time limit.
    return result;
}

void CVeltaraSensor2::EndCapture()
{
    const uint8_t off = 0;
    SendRequest(kRequestCaptureSwitch, 1, &off);
    // CaptureStep must not run again until BeginCapture has allocated new buffers.
    m_pRawFrame.reset();
    m_pWorkImage.reset();
    m_idleEvent.Set();
}

int CVeltaraSensor2::CaptureRawImage(uint8_t** image, int* width, int* height)
{
    if (!BeginCapture()) {
        // Also needed after a failed start, to free a buffer that was allocated and signal idle.
        EndCapture();
        return 0;
    }
    for (;;) {
        int finger = 0;
        int stop = 0;
        CaptureStep(image, width, height, &finger, &stop);
        // Checked before the stop flag, so a new image is still accepted when the time runs out on
        // the same frame.
        if (finger && IsNewImage()) {
            // The accepted image becomes the reference for the next repeat test.
            memcpy(m_previousImage, m_image, kWQ2ImageBytes);
            EndCapture();
            return 1;
        }
        // A finger that has not moved since the last capture does not end
        // the capture, but the time-out and an abort still do.
        if (stop)
            break;
    }
    EndCapture();
    return 0;
}

int CVeltaraSensor2::IsFingerOn()
{
    if (m_nDeviceIndex == -1)
        return 0;
    m_nLastUsedIndex = m_nDeviceIndex;
    // Must precede WriteExposure, because it marks the exposure as pending.
    PrepareModule();
    const uint8_t on = 1;
    SendRequest(kRequestCaptureSwitch, 1, &on);
    WriteExposure();
    int result = 0;
    // Uses the same buffers as a running capture and frees them below, so this must not be called
    // between BeginCapture and EndCapture.
    m_pRawFrame.reset(new (std::nothrow) uint8_t[kRawBufferBytes]());
    m_pWorkImage.reset(new (std::nothrow) uint8_t[kWQ2ImageBytes]());
    if (m_pRawFrame && m_pWorkImage && CaptureModuleFrame()) {
        if (m_bKMT630N)
            CorrectWQ2GeometryN(m_pRawFrame.get(), m_pWorkImage.get());
        else
            CorrectWQ2Geometry(m_pRawFrame.get(), m_pWorkImage.get());
        // One frame decides, without the stable-finger rule; m_image and the previous image are
        // left as they were.
        result = DetectFinger(m_pWorkImage.get(), nullptr, nullptr);
    }
    const uint8_t off = 0;
    SendRequest(kRequestCaptureSwitch, 1, &off);
    m_pRawFrame.reset();
    m_pWorkImage.reset();
    return result;
}
