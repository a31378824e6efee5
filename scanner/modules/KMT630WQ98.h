#pragma once

// The KMT630WQ capture module over the older EZ-USB driver: the same vendor
// requests, start sequence, window command and frame trailer as CKMT630WQ,
// sent through the driver's device files and I/O controls, with the frame
// read by one reader thread per bulk pipe.

#include "scanner/modules/CaptureModule.h"
#include "scanner/modules/EzusbFile.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CKMT630WQ98 : public CCaptureModule {
public:
    CKMT630WQ98() = default;
    // A module this instance opened gets request 211 {1}; then CloseModule.
    ~CKMT630WQ98() override;

    // How many of the device files "Ezusb-0" to "Ezusb-9" open.
    int CountModules();
    // The start sequence on device file `index`: 1, or 0 when it does not open.
    int OpenModule(int index);
    // Stops the readers and closes the control file. Always 1.
    int CloseModule();

    // One throw-away capture, then the window command.
    int ApplyDefaultWindow();
    // Registers 0x25, 0x26, 0x27 := bits 23-16, 15-8, 7-0 of `exposure`.
    int SetExposure(int exposure);

    // Reads one frame of `length` bytes (a multiple of 128, at most 307 200)
    // and its trailer: 1 with the image bytes in `buffer`, or 0 when the
    // trailer does not name the sensor. `value` gets trailer bytes 0-3.
    int ReadFrame(uint8_t* buffer, int length, uint32_t* value);
    // Request 198 (up to 20 attempts) and one frame of 307 200 bytes.
    int CaptureFrame(uint8_t* buffer, uint32_t* value);

    // Place on the bus of the device opened by OpenModule ("" before). The
    // control file is reopened by every request; the place is kept apart so
    // that it can be asked for from another thread.
    std::string DevicePath() const { return m_devicePath; }

    // Most bytes one bulk read of a reader asks for.
    static constexpr int kMaxBulkRead = 49152;

    int m_nDeviceCount = 0;
    int m_nModuleIndex = 0;
    uint8_t m_areaA[kRawFrameBytes + kFrameTrailerBytes] = {};
    uint8_t m_areaB[kRawFrameBytes + kFrameTrailerBytes] = {};
    uint8_t m_frameArea[kRawFrameBytes + kFrameTrailerBytes] = {};

protected:
    // Every request reopens the control file first; value and index are 0.
    bool VendorTransfer(bool in, uint8_t code, uint8_t* data, int length, int* transferred) override;

private:
    struct Reader {
        Reader(int pipeNumber, uint8_t* receiveArea) : pipe(pipeNumber), area(receiveArea) {}
        int pipe;
        uint8_t* area;
        bool running = false;
        bool request = false;
        int remaining = 0;
        std::thread thread;
    };

    // Closes `file` and opens the module's device file again.
    bool Reopen(CEzusbFile& file);
    void StartReader(Reader& reader);
    void StopReader(Reader& reader);
    void ReaderLoop(Reader* reader);
    // Waits up to 15 s while the reader's request flag is set.
    void WaitForReader(Reader& reader);

    mutable std::mutex m_mutex; // the readers' flags and counts
    std::condition_variable m_changed;
    Reader m_reader1{1, m_areaA};
    Reader m_reader2{2, m_areaB};
    CEzusbFile m_control;
    bool m_bOpened = false; // a module's device file opened by OpenModule
    std::string m_devicePath;
    CEzusbFile m_pipe1;
    CEzusbFile m_pipe2;
};
