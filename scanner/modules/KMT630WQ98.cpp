/*
 * Drives the capture module through device files, with one reader thread for each bulk pipe in
 * use. OpenModule stores the module index before it sends anything, because each request and each
 * bulk read reopens the device file by that index. CaptureFrame sends the start request and calls
 * ReadFrame, which hands byte counts to the readers, waits, joins them and only then assembles and
 * checks the frame. The readers' flags and counts are shared under m_mutex, and m_changed signals
 * their changes in both directions.
 */
#include "scanner/modules/KMT630WQ98.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr auto kReaderWait = std::chrono::milliseconds(15000);
constexpr int kStartAttempts = 20;

} // namespace

CKMT630WQ98::~CKMT630WQ98()
{
    // Every request opens the device file of the module index anew: an
    // instance that never opened a module would switch module 0.
    if (m_bOpened) {
        const uint8_t one = 1;
        SendVendorRequest(kRequestPowerOn, 1, &one);
    }
    // Comes after the request, which reopens the control file. It also joins the readers, since
    // destroying a std::thread that is still joinable ends the program.
    CloseModule();
}

int CKMT630WQ98::CountModules()
{
    int count = 0;
    for (int index = 0; index < kMaxModuleIndex; ++index) {
        CEzusbFile file;
        if (file.Open(EzusbFileName(index)))
            ++count;
    }
    return count;
}

int CKMT630WQ98::OpenModule(int index)
{
    m_nDeviceCount = CountModules();
    if (index < 0 || index >= m_nDeviceCount || index >= kMaxModuleIndex)
        return 0;
    m_control.Close();
    if (!m_control.Open(EzusbFileName(index)))
        return 0;
    // Set before the first request, since Reopen builds the file name from it.
    m_nModuleIndex = index;
    m_bOpened = true;
    m_devicePath = m_control.DevicePath();

    const uint8_t one = 1;
    const uint8_t any = 0;
    const uint8_t zero = 0;
    const uint8_t off[2] = {0, 0};
    const uint8_t on[2] = {1, 0};
    uint8_t mode = 0;
    SendVendorRequest(kRequestPowerOn, 1, &one);
    SendVendorRequest(kRequestReset, 1, &any);
    SendVendorRequest(kRequestCaptureSwitch, 1, &zero);
    // Sets m_nPipeMode, which both the capture and the window command in ApplyDefaultWindow depend
    // on.
    ReadPipeMode(&mode);
    SendVendorRequest(kRequestStreamFlag, 2, off);
    SendVendorRequest(kRequestStreamFlag, 2, on);
    ApplyDefaultWindow();
    return 1;
}

int CKMT630WQ98::CloseModule()
{
    StopReader(m_reader1);
    StopReader(m_reader2);
    m_control.Close();
    return 1;
}

bool CKMT630WQ98::Reopen(CEzusbFile& file)
{
    file.Close();
    return file.Open(EzusbFileName(m_nModuleIndex));
}

bool CKMT630WQ98::VendorTransfer(bool in, uint8_t code, uint8_t* data, int length, int* transferred)
{
    if (!Reopen(m_control))
        return false;
    // Direction, type 2 (vendor) and recipient 0 (device) make request type 0xC0 for IN and 0x40
    // for OUT. The request code sits at byte 4; value and index stay 0.
    const uint8_t block[10] = {static_cast<uint8_t>(in ? 1 : 0), 2, 0, 1, code, 0, 0, 0, 0, 0};
    uint32_t returned = 0;
    if (!m_control.DeviceIoControl(kIoctlEzusbVendorRequest, block, sizeof(block), data, length, &returned))
        return false;
    *transferred = static_cast<int>(returned);
    return true;
}

int CKMT630WQ98::ApplyDefaultWindow()
{
    std::vector<uint8_t> scratch(kRawFrameBytes + kFrameTrailerBytes);
    uint32_t value = 0;
    CaptureFrame(scratch.data(), &value);
    return SetFrameWindow(0, 0, kRawFrameWidth, kRawFrameHeight,
                          m_nPipeMode == 1 ? kFrameParameterSinglePipe : kFrameParameterTwoPipes, 1);
}

int CKMT630WQ98::SetExposure(int exposure)
{
    // An exposure of 0x012345 is written as 0x01, 0x23 and 0x45; bits above 23 are dropped. Only
    // the last write's result is returned.
    WriteSensorRegister(0x25, static_cast<uint8_t>(exposure >> 16));
    WriteSensorRegister(0x26, static_cast<uint8_t>(exposure >> 8));
    return WriteSensorRegister(0x27, static_cast<uint8_t>(exposure));
}

void CKMT630WQ98::StartReader(Reader& reader)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (reader.running)
        return;
    // The flag is set before the thread runs, so that a stop cannot come
    // before the start and leave the reader running.
    reader.running = true;
    // Released before the join, because a reader that is finishing needs the mutex to leave its
    // loop. The join itself is needed since assigning to a joinable std::thread ends the program.
    lock.unlock();
    if (reader.thread.joinable())
        reader.thread.join();
    reader.thread = std::thread(&CKMT630WQ98::ReaderLoop, this, &reader);
}

// May be called for a reader that never started or has already stopped. A bulk read under way is
// not interrupted: the reader sees the flag after that read returns, so the join can last that
// long. The caller must not hold m_mutex.
void CKMT630WQ98::StopReader(Reader& reader)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reader.running = false;
    }
    m_changed.notify_all();
    if (reader.thread.joinable())
        reader.thread.join();
}

void CKMT630WQ98::ReaderLoop(Reader* reader)
{
    CEzusbFile& file = reader->pipe == 1 ? m_pipe1 : m_pipe2;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The condition is tested before sleeping, so a request set before the thread started is
        // picked up without a notification.
        m_changed.wait(lock, [&] { return !reader->running || reader->request; });
        if (!reader->running)
            break;
        int offset = 0;
        while (reader->remaining > 0 && reader->running) {
            // A single-pipe frame of 307264 bytes takes six full reads of 49152 and a last one of
            // 12352. A short read before the last only lowers `remaining`, and the loop asks
            // again.
            const int ask = reader->remaining > kMaxBulkRead ? kMaxBulkRead : reader->remaining;
            const bool last = reader->remaining <= kMaxBulkRead;
            // The transfer runs unlocked, so that the other reader can work and StopReader can
            // clear the flag meanwhile.
            lock.unlock();
            uint32_t got = 0;
            const uint32_t pipe = static_cast<uint32_t>(reader->pipe);
            const bool read = Reopen(file) && file.DeviceIoControl(kIoctlEzusbBulkRead, &pipe, sizeof(pipe),
                                                                   reader->area + offset, ask, &got);
            lock.lock();
            if (!read || got == 0)
                break; // nothing comes: the frame ends here and fails its trailer test
            offset += static_cast<int>(got);
            // The final read ends the request even when it came up short.
            reader->remaining = last ? 0 : reader->remaining - static_cast<int>(got);
        }
        // Clearing the flag is what WaitForReader waits for, so it happens after a failed read as
        // well as a complete one.
        reader->request = false;
        reader->remaining = 0;
        m_changed.notify_all();
    }
    file.Close();
}

void CKMT630WQ98::WaitForReader(Reader& reader)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A timeout is not reported; the caller stops the reader next, and the trailer test decides
    // about the frame.
    m_changed.wait_for(lock, kReaderWait, [&] { return !reader.request; });
}

int CKMT630WQ98::ReadFrame(uint8_t* buffer, int length, uint32_t* value)
{
    // An even number of packets lets the two pipes share the image in whole packets.
    if (length < 0 || length > kRawFrameBytes || length % (2 * kUsbPacketBytes) != 0)
        return 0;
    const int total = length + kFrameTrailerBytes;
    memset(m_frameArea, 0, total);
    // What an earlier frame left in the receive areas must not pass for
    // this one when the readers get nothing.
    memset(m_areaA, 0, total);
    memset(m_areaB, 0, total);
    if (m_nPipeMode == 1) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Request and count are set together under the lock and before the reader starts, so
            // it never sees one without the other.
            m_reader1.request = true;
            m_reader1.remaining = total;
        }
        StartReader(m_reader1);
        m_changed.notify_all();
        WaitForReader(m_reader1);
        // Joining comes before the copy, because a reader that outlasted the wait could still be
        // writing to the area.
        StopReader(m_reader1);
        memcpy(m_frameArea, m_areaA, total);
    } else {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reader1.request = true;
            // The trailer travels on pipe 1: for 307200 image bytes, pipe 1 delivers 153664 and
            // pipe 2 delivers 153600.
            m_reader1.remaining = length / 2 + kFrameTrailerBytes;
            m_reader2.request = true;
            m_reader2.remaining = length / 2;
        }
        StartReader(m_reader1);
        StartReader(m_reader2);
        m_changed.notify_all();
        WaitForReader(m_reader1);
        WaitForReader(m_reader2);
        // Both readers must be joined before their areas are interleaved.
        StopReader(m_reader1);
        StopReader(m_reader2);
        InterleavePipePackets(m_areaA, m_areaB, length, m_frameArea);
    }
    {
        // A reader stopped before it finished leaves its request behind.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reader1.request = m_reader2.request = false;
        m_reader1.remaining = m_reader2.remaining = 0;
    }
    const uint8_t* trailer = m_frameArea + length;
    if (value)
        *value = TrailerValue(trailer);
    // `value` is already set at this point even if the trailer is refused, while `buffer` is
    // written only for an accepted frame and needs room for `length` bytes, without the trailer.
    if (!TrailerHasSensorId(trailer))
        return 0;
    memcpy(buffer, m_frameArea, length);
    return 1;
}

int CKMT630WQ98::CaptureFrame(uint8_t* buffer, uint32_t* value)
{
    const uint8_t one = 1;
    // Attempts follow one another without a pause and stop at the first that succeeds.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt)
        if (SendVendorRequest(kRequestStartFrame, 1, &one))
            break;
    return ReadFrame(buffer, kRawFrameBytes, value);
}
