/*
 * Opens a capture module and turns its raw bulk data into 640 x 480 images. OpenModule checks the
 * ids and hands over to the subclass's StartSequence, which reads m_modeByte, the value ReadFrame
 * takes its timeout from. CaptureFrame asks for a frame, lets ReadFrame fetch and judge it, and
 * tries again after a failure; its failure count lives in the object and carries over from call to
 * call. Frames pass through the one buffer m_receive, so two reads must not overlap.
 */
#include "scanner/modules/KMTFrameModule.h"

#include "scanner/FingerprintSensor.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr int kFramePipe = 2;
constexpr int kMaxStartRetries = 50;
constexpr int kMaxFailedFrames = 4;

std::atomic<ModuleTraceSink> g_traceSink{nullptr};

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

void SetModuleTraceSink(ModuleTraceSink sink)
{
    g_traceSink = sink;
}

// Sizes the buffer from the parameter, because m_receive is declared before m_model and so is
// initialised first. For 784-byte lines it holds 784 * 480 + 64 = 376384 bytes.
CKMTFrameModule::CKMTFrameModule(const Model& model)
    : m_receive(static_cast<size_t>(model.lineBytes) * kRawFrameHeight + kFrameTrailerBytes), m_model(model)
{
}

void CKMTFrameModule::WriteDebugTrace(const char* format, ...)
{
    if (!m_model.traces)
        return;
    // Room for 2040 characters and the terminator; with the six characters of the prefix the
    // result still fits into line.
    char text[2041];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    char line[2048 + 8];
    snprintf(line, sizeof(line), "[QXE] %s", text);
    if (ModuleTraceSink sink = g_traceSink.load())
        sink(line);
}

int CKMTFrameModule::OpenModule(int index)
{
    m_nDeviceCount = m_device.DeviceCount();
    if (index < 0 || index >= m_nDeviceCount || index >= kMaxModuleIndex)
        return 0;
    if (!m_device.IsOpen())
        m_device.Open(index);
    if (!m_device.IsOpen())
        return 0;
    if (m_device.VendorID() != CaptureModuleVendorId() || m_device.ProductID() != m_model.productId) {
        m_device.Close();
        return 0;
    }
    return StartSequence();
}

int CKMTFrameModule::SendVendorRequest(uint8_t code, int length, const uint8_t* data)
{
    return SendBytes(code, m_model.oneByteRequests ? 1 : length, data);
}

void CKMTFrameModule::ReadSizeMismatch()
{
    WriteDebugTrace("USBRxControl Size Error\r\n");
}

int CKMTFrameModule::ReadFrame(uint32_t* elapsedMs, uint8_t* image)
{
    if (m_nDeviceCount == 0 || !m_device.IsOpen())
        return kFrameNoDevice;
    const int frameBytes = RawFrameBytes();
    const int total = frameBytes + kFrameTrailerBytes;
    memset(m_receive.data(), 0, m_receive.size());
    const uint32_t start = GetTickCount32();

    unsigned timeoutMs;
    if (m_modeByte == 1)
        timeoutMs = 200;
    else if (m_modeByte == 0)
        timeoutMs = 6000;
    else
        return kFrameImageFailed;

    int imageBytes = frameBytes;
    const bool imageRead = m_device.BulkIn(kFramePipe, m_receive.data(), imageBytes, timeoutMs);
    int trailerBytes = kFrameTrailerBytes;
    const bool trailerRead =
        imageRead && m_device.BulkIn(kFramePipe, m_receive.data() + imageBytes, trailerBytes, timeoutMs);
    const uint32_t elapsed = GetTickCount32() - start;
    if (!imageRead)
        return kFrameImageFailed;
    if (!trailerRead)
        return kFrameTrailerFailed;

    for (int line = 0; line < kRawFrameHeight; ++line)
        memcpy(image + static_cast<size_t>(line) * kRawFrameWidth,
               m_receive.data() + static_cast<size_t>(line) * m_model.lineBytes + m_model.activeOffset,
               kRawFrameWidth);

    const int received = imageBytes + trailerBytes;
    if (received > total)
        return kFrameTooLong;
    if (received < total)
        return kFrameTooShort;

    int result = kFrameGood;
    // The drain below reuses the buffer: the frame is judged by its own trailer.
    uint8_t trailer[kFrameTrailerBytes];
    memcpy(trailer, m_receive.data() + frameBytes, kFrameTrailerBytes);
    if (!TrailerHasSensorId(trailer)) {
        if (m_model.traces) {
            char id[7] = {};
            memcpy(id, trailer + 4, 6);
            WriteDebugTrace("\n\r ERR_STRING_MSG = %s", id);
            std::string dump;
            for (int i = 0; i < kFrameTrailerBytes; ++i) {
                if (i % 16 == 0)
                    dump += "\n\r";
                char hex[4];
                snprintf(hex, sizeof(hex), "%02x ", trailer[i]);
                dump += hex;
            }
            WriteDebugTrace("%s", dump.c_str());
        }
        // Takes up to one more whole frame off the pipe, so that leftover bytes don't end up at
        // the start of the next frame.
        int drained = total;
        m_device.BulkIn(kFramePipe, m_receive.data(), drained, 500);
        result = kFrameNoSensorId;
    }
    const uint8_t flags = trailer[11];
    if (flags != 0) {
        // The later test wins: a frame error replaces a missing sensor id, and a sensor error
        // replaces both. Other bits alone leave the result as it is.
        if (flags & kTrailerFrameError) {
            result = kFrameFrameError;
            WriteDebugTrace("\n\r ERR_FRAME");
        }
        if (flags & kTrailerSensorError) {
            result = kFrameSensorError;
            WriteDebugTrace("\n\r ERR_SENSOR");
        }
    }
    if (elapsedMs)
        *elapsedMs = elapsed;
    return result;
}

int CKMTFrameModule::CaptureFrame(uint32_t* elapsedMs, uint8_t* image)
{
    for (;;) {
        const uint8_t any = 0;
        while (!SendVendorRequest(kRequestStartFrame, 1, &any)) {
            ++m_nStartRetries;
            WriteDebugTrace("ret count %d\n", m_nStartRetries);
            Sleep(10);
            // The 51st refused start in a row ends the call, after 51 waits of 10 ms.
            if (m_nStartRetries > kMaxStartRetries) {
                m_nStartRetries = 0;
                return 0;
            }
        }
        m_nStartRetries = 0;
        const int result = ReadFrame(elapsedMs, image);
        if (result != kFrameGood) {
            ++m_nFailCount;
            m_nSuccessStreak = 0;
            if (m_nFailCount > kMaxFailedFrames) {
                m_nFailCount = 0;
                return 0;
            }
            Sleep(200);
            WriteDebugTrace("read fail count %d\n", m_nFailCount);
            continue;
        }
        if (m_nFailCount == 0)
            return 1;
        // One good frame clears one or two failures. A count of 3 or 4 stays until ten good frames
        // in a row, so it reaches into later calls: from 3, two more failures make 5 and end the
        // capture.
        if (m_nFailCount <= 2) {
            m_nFailCount = 0;
            return 1;
        }
        if (++m_nSuccessStreak >= 10) {
            m_nFailCount = 0;
            Sleep(10);
        }
        return 1;
    }
}
