#pragma once

// The common design of the maker's later capture modules (KMT730WQ of the
// WJ sensor, KMT640WQ of the WQ4 sensor): the vendor requests of the
// KMT630WQ, a raw frame read on one bulk pipe followed by a separate 64-byte
// trailer read, numbered frame results, and a capture routine with start
// retries and a failure counter. The two modules differ in product id, frame
// geometry, start sequence, traces and extras.

#include "scanner/modules/CaptureModule.h"

#include <cstdint>
#include <string>
#include <vector>

// Results of ReadFrame.
enum FrameResult {
    kFrameNoDevice = 0,
    kFrameGood = 1,
    kFrameImageFailed = 2, // also: a mode byte other than 0 and 1
    kFrameTrailerFailed = 3,
    kFrameSensorError = 4,
    kFrameFrameError = 5,
    kFrameTooLong = 6,
    kFrameTooShort = 7,
    kFrameNoSensorId = 8,
};

// Where the modules' debug traces go (nowhere unless set).
using ModuleTraceSink = void (*)(const char* text);
void SetModuleTraceSink(ModuleTraceSink sink);

class CKMTFrameModule : public CCyUsbCaptureModule {
public:
    struct Model {
        uint16_t productId;
        int lineBytes;    // bytes of a raw line (480 lines a frame)
        int activeOffset; // first of the 640 image bytes of a line
        bool traces;      // writes debug traces
        bool oneByteRequests; // SendVendorRequest always sends one data byte
    };

    explicit CKMTFrameModule(const Model& model);

    // Opens the device at `index` (an open device is kept) and runs the
    // module's start sequence: 1, or 0 when there is no such device or it is
    // not this module.
    int OpenModule(int index);
    // With one-byte requests only the first data byte is sent.
    int SendVendorRequest(uint8_t code, int length, const uint8_t* data) override;

    // One raw frame and its trailer; the 480 active lines go to `image`
    // (640 x 480) also when the trailer reports an error. A FrameResult;
    // `elapsedMs` is set for results 1, 4, 5 and 8.
    int ReadFrame(uint32_t* elapsedMs, uint8_t* image);
    // Starts frames until one is good: 1, or 0 after more than 50 refused
    // starts or more than four failed frames.
    int CaptureFrame(uint32_t* elapsedMs, uint8_t* image);

    int RawFrameBytes() const { return m_model.lineBytes * kRawFrameHeight; }

    // Formats a trace (at most 2 040 characters) as "[QXE] %s" for the sink.
    void WriteDebugTrace(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::vector<uint8_t> m_receive; // raw frame + 64 bytes
    int m_nFailCount = 0;
    int m_nSuccessStreak = 0;
    int m_nStartRetries = 0;
    uint8_t m_modeByte = 0;

protected:
    // The module's own part of OpenModule, after the device checks.
    virtual int StartSequence() = 0;
    void ReadSizeMismatch() override;

    const Model m_model;
};
