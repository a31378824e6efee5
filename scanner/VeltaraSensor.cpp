/*
 * Captures fingerprint images from a scanner that streams raw sensor lines with four data bits per
 * received byte. A capture reads a short probe to learn the current line number, skips to the
 * start of the next frame, reads a whole frame, and then decodes it: line marks give the
 * alignment, header numbers place the rows, and a fixed mapping produces the 280 x 320 image. The
 * sensor object keeps a table index, not an open device, so each operation opens the device again.
 * The path table behind those indexes is shared by the whole process and guarded by a mutex.
 */
#include "scanner/VeltaraSensor.h"

#include "scanner/SensorImaging.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

// --- Stream decoding --------------------------------------------------------------

namespace {

// The data byte whose two halves start at nibble offset `at`.
uint8_t JoinNibbles(const uint8_t* bytes, int at)
{
    // The high halves are masked off, so received 0x3A 0x7C gives 0xAC. `at` may be odd, which
    // lets the search try both alignments.
    return static_cast<uint8_t>(((bytes[at] & 0x0F) << 4) | (bytes[at + 1] & 0x0F));
}

// FF FF 00 (six nibbles F F F F 0 0) at nibble offset `at`.
bool HasLineMark(const uint8_t* bytes, int at)
{
    return JoinNibbles(bytes, at) == 0xFF && JoinNibbles(bytes, at + 2) == 0xFF && JoinNibbles(bytes, at + 4) == 0;
}

bool HasEndCode(const uint8_t* bytes, int at)
{
    return HasLineMark(bytes, at) && JoinNibbles(bytes, at + 6) == 0x80;
}

// Offset of the end code from a line start, in nibbles.
constexpr int kEndCodeNibbles = 2 * 362;

// The record of 393 data bytes whose nibbles start at `at`.
void JoinRecord(const uint8_t* bytes, int at, uint8_t* record)
{
    for (int i = 0; i < kStreamRecordBytes; ++i)
        record[i] = JoinNibbles(bytes, at + 2 * i);
}

// How many whole records fit from nibble offset `start` into `available`
// received bytes, at most `limit`.
int WholeRecords(int start, int available, int limit)
{
    // Even the latest line start, 785, leaves (239730 - 785) / 2 = 119472 data bytes of a frame,
    // exactly 304 records of 393.
    return std::min((available - start) / 2, limit * kStreamRecordBytes) / kStreamRecordBytes;
}

} // namespace

int DecodeLineHeader(const uint8_t* record)
{
    const int line = ((record[4] & 0x7E) << 5) | ((record[5] >> 1) & 0x3F);
    switch (record[3]) {
    case 0x9D:
    case 0xB6:
    case 0xDA:
        return line;
    case 0xAB:
        return line == 1 || line == 2 ? line : -1;
    case 0xC7:
        return line == 0 ? line : -1;
    default:
        return -1;
    }
}

int FindLineStart(const uint8_t* bytes)
{
    // One line period of 786 offsets is enough, because an intact stream has a line start in each
    // period.
    for (int at = 0; at < kStreamLineBytes; ++at) {
        if (!HasLineMark(bytes, at))
            continue;
        // End codes open with the same FF FF 00 mark as headers; the fourth byte 0x80 tells them
        // apart.
        if (JoinNibbles(bytes, at + 6) == 0x80) {
            at += 3; // an end code, not a header
            continue;
        }
        // A mark alone could be pixel data. A real line also has an end code 724 nibbles on, right
        // behind its 6 header bytes and 356 pixels.
        if (HasEndCode(bytes, at + kEndCodeNibbles))
            return at;
    }
    return -1;
}

int FindFrameLine(const uint8_t* probe)
{
    const int start = FindLineStart(probe);
    if (start < 0 || WholeRecords(start, kStreamProbeBytes, kStreamProbeBytes) == 0)
        return 0;
    uint8_t record[kStreamRecordBytes];
    JoinRecord(probe, start, record);
    // May also be -1 for an invalid header; CaptureStreamFrame then skips nothing, as it does for
    // 0.
    return DecodeLineHeader(record);
}

int DecodeStreamPicture(const uint8_t* stream, uint8_t* picture)
{
    memset(picture, 0, static_cast<size_t>(kStreamPictureWidth) * kStreamPictureHeight);
    const int start = FindLineStart(stream);
    if (start < 0)
        return 0;
    const int records = WholeRecords(start, kStreamFrameBytes, 304);
    uint8_t record[kStreamRecordBytes];
    int expected = 0;
    for (int i = 0; i < records; ++i) {
        JoinRecord(stream, start + i * kStreamLineBytes, record);
        const int line = DecodeLineHeader(record);
        // The first record may carry any number, but later ones must follow on. An invalid header
        // gives -1, which never equals `expected`, so it ends the picture here.
        if (i > 0 && line != expected)
            break;
        if (line >= 10 && line <= 301) {
            uint8_t* row = picture + static_cast<size_t>(301 - line) * kStreamPictureWidth;
            for (int x = 0; x < kStreamPictureWidth; ++x)
                row[x] = static_cast<uint8_t>(255 - record[6 + x]);
        }
        // Numbering wraps from 303 to 0, so a stream that begins in mid-frame fills its remaining
        // rows from the next frame.
        expected = line >= 303 ? 0 : line + 1;
    }
    return 1;
}

int DecodeFrame(const uint8_t* stream, uint8_t* image)
{
    std::vector<uint8_t> picture(static_cast<size_t>(kStreamPictureWidth) * kStreamPictureHeight);
    if (!DecodeStreamPicture(stream, picture.data()))
        return 0;
    CorrectStreamGeometry(picture.data(), image);
    return 1;
}

void CorrectStreamGeometry(const uint8_t* picture, uint8_t* image)
{
    // Output pixels whose source falls outside the picture stay white.
    memset(image, 255, static_cast<size_t>(kVeltaraWidth) * kVeltaraHeight);
    for (int i = 0; i < kVeltaraHeight; ++i) {
        // Source row in sixteenths, growing slightly faster than linearly. For i = 100, v is 1072,
        // so r = 67 + 32 = 99 with fraction 0.
        const int v = 16 * i * (i + 6600) / 10000;
        const int r = v / 16 + 32;
        const int fy = v % 16;
        if (r < 0 || r + 1 >= kStreamPictureHeight)
            continue;
        const uint8_t* top = picture + static_cast<size_t>(r) * kStreamPictureWidth;
        const uint8_t* bottom = top + kStreamPictureWidth;
        const int s = 4 * r + 8000;
        uint8_t* out = image + static_cast<size_t>(i) * kVeltaraWidth;
        for (int j = 0; j < kVeltaraWidth; ++j) {
            // The scale s grows with the row, so lower rows sample a wider span around column 178.
            // With r = 99 and j = 0, s is 8396 and u is -1880. The shift rounds down to -118,
            // giving c = 60, and the mask gives the matching fraction 8; plain / and % would yield
            // a negative fraction.
            const int u = s * (16 * j - 2240) / 10000;
            const int c = (u >> 4) + 178;
            const int fx = u & 15;
            if (c < 0 || c + 1 >= kStreamPictureWidth)
                continue;
            out[j] = static_cast<uint8_t>(Bilinear16(top, bottom, c, fx, fy));
        }
    }
}

// --- Driver -------------------------------------------------------------------------

namespace veltara_driver {
namespace {

enum : uint8_t {
    kStreamingRequest = 0xF1,
    kRegisterRequest = 0xF2,
    kSkipRequest = 0xF5,
    kReadStreamRequest = 0xF6,
    kDeviceDataRequest = 0xFC,
    kSerialRequest = 0xFD,
};

constexpr int kMaxPaths = 100;

// The device path table, rewritten by every enumeration.
std::mutex g_pathsMutex;
std::vector<std::string> g_paths;

bool SetupRequest(CEzusbFile& device, uint8_t request, uint16_t value, uint16_t index, int direction)
{
    // Value and index go out low byte first, and the direction is 1 for requests that a bulk read
    // follows. The block also serves as the output buffer.
    uint8_t block[10] = {request, 0, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                         static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), 0, 0,
                         static_cast<uint8_t>(direction), 0};
    uint32_t returned = 0;
    return device.DeviceIoControl(kIoctlEzusbSetupRequest, block, sizeof(block), block, sizeof(block), &returned);
}

// Bulk read of `n` bytes on pipe 0: the bytes read, or -1.
int BulkRead(CEzusbFile& device, void* buffer, int n)
{
    const uint32_t pipe = 0;
    uint32_t returned = 0;
    if (!device.DeviceIoControl(kIoctlEzusbBulkRead, &pipe, sizeof(pipe), buffer, n, &returned))
        return -1;
    return static_cast<int>(returned);
}

} // namespace

bool EnumerateSensorPaths()
{
    std::vector<std::string> found = EnumerateEzusbInterfacePaths();
    if (found.size() > kMaxPaths)
        found.resize(kMaxPaths);
    // The enumeration has already finished, so the lock covers just the table update.
    std::lock_guard<std::mutex> lock(g_pathsMutex);
    // Entries past the ones found keep what an earlier enumeration wrote.
    if (g_paths.size() < found.size())
        g_paths.resize(found.size());
    std::copy(found.begin(), found.end(), g_paths.begin());
    return !found.empty();
}

std::unique_ptr<CEzusbFile> OpenSensorDevice(int index)
{
    if (!EnumerateSensorPaths())
        return nullptr;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_pathsMutex);
        if (index < 0 || index >= static_cast<int>(g_paths.size()))
            return nullptr;
        // Copied under the lock, because another thread's enumeration may rewrite the table while
        // the device is being opened.
        path = g_paths[index];
    }
    auto device = std::make_unique<CEzusbFile>();
    if (!device->Open(path))
        return nullptr;
    return device;
}

int SetStreaming(CEzusbFile& device, int on)
{
    return SetupRequest(device, kStreamingRequest, on ? 1 : 0, 0, 0) ? 1 : 0;
}

int SetSensorRegister(CEzusbFile& device, int reg, int value)
{
    return SetupRequest(device, kRegisterRequest, static_cast<uint16_t>(value), static_cast<uint16_t>(reg), 0) ? 1
                                                                                                             : 0;
}

int SkipStream(CEzusbFile& device, uint32_t count)
{
    // The count is split into two 16-bit halves: 238144 (0x3A240) goes out as value 0xA240 and
    // index 3.
    return SetupRequest(device, kSkipRequest, static_cast<uint16_t>(count), static_cast<uint16_t>(count >> 16), 0)
               ? 1
               : 0;
}

int ReadStream(CEzusbFile& device, uint8_t* buffer, int n)
{
    // The length travels in 16 bits, so n must not exceed 65535. A short bulk read counts as
    // failure.
    if (!SetupRequest(device, kReadStreamRequest, static_cast<uint16_t>(n), 0, 1))
        return 0;
    return BulkRead(device, buffer, n) == n ? 1 : 0;
}

int ReadDeviceData(CEzusbFile& device, uint8_t* buffer)
{
    return SetupRequest(device, kDeviceDataRequest, 0, 0, 1) && BulkRead(device, buffer, 2) >= 0 ? 1 : 0;
}

int ReadSerialNumber(CEzusbFile& device, char* buffer)
{
    return SetupRequest(device, kSerialRequest, 0, 0, 1) && BulkRead(device, buffer, 32) >= 0 ? 1 : 0;
}

int CaptureStreamFrame(CEzusbFile& device, uint8_t* image)
{
    std::unique_ptr<uint8_t[]> stream(new (std::nothrow) uint8_t[kStreamBufferBytes]());
    if (!stream)
        return 0;
    SetStreaming(device, 1);
    ReadStream(device, stream.get(), kStreamProbeBytes);
    const int line = FindFrameLine(stream.get());
    if (line > 0)
        SkipStream(device, static_cast<uint32_t>((304 - line) * kStreamLineBytes / 64 * 64));
    // Four reads give 256000 bytes, more than the 239730 the decoder looks at.
    for (int i = 0; i < 4; ++i)
        ReadStream(device, stream.get() + i * kStreamReadBytes, kStreamReadBytes);
    SetStreaming(device, 0);
    return DecodeFrame(stream.get(), image);
}

} // namespace veltara_driver

// --- Sensor -------------------------------------------------------------------------

CVeltaraSensor::CVeltaraSensor(int deviceIndex)
{
    m_nCaptureTimeout = 5000;
    m_nFingerWindowCount = 7;
    m_nFingerVarianceThreshold = 250;
    // The device is opened just to see that it exists and is released at once; the index stays -1
    // when that fails.
    if (veltara_driver::OpenSensorDevice(deviceIndex))
        m_nDeviceIndex = deviceIndex;
}

CVeltaraSensor::~CVeltaraSensor()
{
    ForgetDevice();
}

void CVeltaraSensor::OpenDevice()
{
    // Takes the first table entry that opens. When none does, the index keeps its earlier value.
    for (int index = 0; index < 100; ++index) {
        if (veltara_driver::OpenSensorDevice(index)) {
            m_nDeviceIndex = index;
            return;
        }
    }
}

void CVeltaraSensor::ForgetDevice()
{
    m_nDeviceIndex = -1;
}

void CVeltaraSensor::ApplyPendingSettings(CEzusbFile& device)
{
    if (!m_bSettingsPending)
        return;
    // Cleared before the writes, so code that changes the exposure or register 36 must set the
    // flag again for the change to reach the device.
    m_bSettingsPending = 0;
    veltara_driver::SetSensorRegister(device, 36, m_nRegister36);
    veltara_driver::SetSensorRegister(device, 34, (m_nExposure >> 8) & 0xFF);
    veltara_driver::SetSensorRegister(device, 35, m_nExposure & 0xFF);
}

int CVeltaraSensor::CaptureRawImage(uint8_t** image, int* width, int* height)
{
    if (m_nDeviceIndex == -1)
        return 0;
    std::unique_ptr<CEzusbFile> device = veltara_driver::OpenSensorDevice(m_nDeviceIndex);
    if (!device)
        return 0;
    *width = kVeltaraWidth;
    *height = kVeltaraHeight;
    // An abort raised before this point is discarded. The returns above come before the idle event
    // is reset, so they leave it untouched.
    m_abortEvent.Reset();
    m_idleEvent.Reset();
    ApplyPendingSettings(*device);

    const uint32_t start = GetTickCount32();
    const bool ok = WaitForFinger(
        start, [&] { return veltara_driver::CaptureStreamFrame(*device, m_image) == 1; },
        [&] { return DetectFinger(m_image) == 1; });
    // The caller gets a pointer to the member buffer, which the next capture or finger test
    // overwrites.
    if (ok)
        *image = m_image;
    m_idleEvent.Set();
    device.reset();
    return ok ? 1 : 0;
}

int CVeltaraSensor::IsFingerOn()
{
    if (m_nDeviceIndex == -1)
        return 0;
    std::unique_ptr<CEzusbFile> device = veltara_driver::OpenSensorDevice(m_nDeviceIndex);
    if (!device)
        return 0;
    ApplyPendingSettings(*device);
    const int captured = veltara_driver::CaptureStreamFrame(*device, m_image);
    device.reset();
    return captured ? DetectFinger(m_image) : 0;
}

int CVeltaraSensor::IsConnected()
{
    return m_nDeviceIndex != -1 && veltara_driver::OpenSensorDevice(m_nDeviceIndex) ? 1 : 0;
}

int CVeltaraSensor::ReadDeviceData(uint8_t* buffer)
{
    if (m_nDeviceIndex == -1)
        return 0;
    std::unique_ptr<CEzusbFile> device = veltara_driver::OpenSensorDevice(m_nDeviceIndex);
    if (!device)
        return 0;
    // The buffer needs room for 2 bytes.
    veltara_driver::ReadDeviceData(*device, buffer);
    return 1;
}

int CVeltaraSensor::ReadSerialNumber(char* buffer)
{
    if (m_nDeviceIndex == -1)
        return 0;
    std::unique_ptr<CEzusbFile> device = veltara_driver::OpenSensorDevice(m_nDeviceIndex);
    if (!device)
        return 0;
    // The buffer needs room for 32 bytes; no terminator is added here.
    veltara_driver::ReadSerialNumber(*device, buffer);
    return 1;
}

int CVeltaraSensor::DetectFinger(const uint8_t* image) const
{
    // Window positions at the quarter points of the image, 320 / 4 = 80 and 280 / 4 = 70.
    static const int kRows[3] = {80, 160, 240};
    static const int kColumns[3] = {70, 140, 210};
    return TestFingerWindows(image, kVeltaraWidth, kRows, kColumns, m_nFingerVarianceThreshold).passed >=
                   m_nFingerWindowCount
               ? 1
               : 0;
}
