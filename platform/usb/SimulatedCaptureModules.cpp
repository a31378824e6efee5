/*
 * Plays the device side of two kinds of USB capture module in memory, answering the control
 * requests and bulk reads a driver would send. In the first kind a start request renders a whole
 * frame and queues it on pipes, from which Bulk reads; in the second, bytes are computed from a
 * running stream position when they are read. Setters shape the answers and inject failures, and
 * logs keep what the driver asked. One mutex per module guards its state, and scene callbacks run
 * while it is held, so a scene must not call back into its module.
 */
#include "platform/usb/SimulatedCaptureModules.h"

#include <algorithm>
#include <initializer_list>
#include <cstring>

namespace ostrel::usb {
namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kFrameBytes = kFrameWidth * kFrameHeight;
constexpr int kTrailerBytes = 64;
constexpr int kPacketBytes = 64;
constexpr int kConfigBytes = 8192;

// Requests of the modules (the device's side of the protocol).
enum : uint8_t {
    kSwitch = 194,
    kRegister = 195,
    kStartFrame = 198,
    kStatus = 199,
    kState = 197,
    kIdentity = 201,
    kMode = 209,
    kConfigAddress = 216,
    kConfigRead = 217,
    kMeasurements = 219,
    kStreaming = 241,
    kStreamRegister = 242,
    kSkip = 245,
    kReadStream = 246,
    kDeviceData = 252,
    kSerial = 253,
};

// Bit 0x80 marks a pipe towards the host. Address 0x81 serves both module kinds, for single
// interrupt bytes in one and for the stream and replies in the other.
constexpr uint8_t kFramePipe = 0x82;
constexpr uint8_t kSecondPipe = 0x83;
constexpr uint8_t kInterruptPipe = 0x81;
constexpr uint8_t kStreamPipe = 0x81;

struct RawLayout {
    int lineBytes;
    int activeOffset;
};

// Each raw line holds 640 image bytes between margins: 784 bytes are 72 before, 640 of image and
// 72 after; 656 are 11, 640 and 5. The default has no margins.
RawLayout LayoutOf(SimulatedKmtModule::Model model)
{
    switch (model) {
    case SimulatedKmtModule::Model::KMT730WQ:
        return {784, 72};
    case SimulatedKmtModule::Model::KMT640WQ:
        return {656, 11};
    default:
        return {kFrameWidth, 0};
    }
}

} // namespace

// --- Pipes ----------------------------------------------------------------------

void SimulatedPipes::Append(uint8_t endpoint, std::vector<uint8_t> transfer)
{
    m_pipes[endpoint].transfers.push_back(std::move(transfer));
}

// The count of bytes taken belongs to the front transfer alone, so one subtraction from the sum is
// enough. It is back at 0 whenever a transfer has been used up, which keeps an empty queue at 0.
size_t SimulatedPipes::Waiting(uint8_t endpoint) const
{
    auto it = m_pipes.find(endpoint);
    if (it == m_pipes.end())
        return 0;
    size_t waiting = 0;
    for (const auto& transfer : it->second.transfers)
        waiting += transfer.size();
    return waiting - it->second.taken;
}

// A read never crosses from one transfer into the next, as on a real bulk pipe. With 100 bytes
// queued, two reads of 64 give 64 and then 36, even if another transfer follows. An empty transfer
// gives one read of 0 bytes and is then removed.
int SimulatedPipes::Read(uint8_t endpoint, uint8_t* data, int length)
{
    auto it = m_pipes.find(endpoint);
    if (it == m_pipes.end() || it->second.transfers.empty())
        return kUsbTimeout;
    Pipe& pipe = it->second;
    const std::vector<uint8_t>& first = pipe.transfers.front();
    const int n = static_cast<int>(std::min<size_t>(length, first.size() - pipe.taken));
    if (n > 0)
        memcpy(data, first.data() + pipe.taken, n);
    pipe.taken += n;
    if (pipe.taken == first.size()) {
        pipe.transfers.pop_front();
        pipe.taken = 0;
    }
    return n;
}

// --- KMT modules ----------------------------------------------------------------

SimulatedKmtModule::SimulatedKmtModule(Model model) : m_model(model), m_identity(32, 0), m_config(kConfigBytes, 0xFF)
{
    // SetIdentity takes the mutex itself, so it must not be called from code that already holds
    // it.
    SetIdentity(model == Model::KMT630WQ ? "  KMT630WQ" : model == Model::KMT730WQ ? "  KMT730WQ" : "  KMT640WQ");
    if (model == Model::KMT730WQ) {
        // What the maker writes into a new module: a first-kind sensor, no
        // calibration mark, unit gains, no references, the nominal corners
        // of the optical area and exposure base 72.
        auto put = [&](int address, std::initializer_list<uint8_t> bytes) {
            std::copy(bytes.begin(), bytes.end(), m_config.begin() + address);
        };
        put(4, {0, 0, 0, 0});
        put(34, {0, 0});
        put(72, {0, 0, 72, 0});
        put(79, {1});
        put(80, {0, 0, 1, 0, 0, 0, 1, 0});
        put(88, {0, 0, 0, 0});
        put(40, {110, 0, 38, 0, 28, 2, 38, 0, 110, 0, 157, 1, 28, 2, 157, 1});
    }
}

uint16_t SimulatedKmtModule::ProductId(Model model)
{
    return model == Model::KMT630WQ ? 1024 : model == Model::KMT730WQ ? 1026 : 1030;
}

const char* SimulatedKmtModule::ProductName(Model model)
{
    return model == Model::KMT630WQ   ? "Veltara Fingerprint Scanner"
           : model == Model::KMT730WQ ? "Veltara Pimla Plus"
                                      : "Veltara Fingerprint Scanner(Ver.02)";
}

void SimulatedKmtModule::SetScene(Scene scene)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scene = std::move(scene);
}

// The old text is cleared first, so a shorter one leaves zeros behind it. Text beyond 32 bytes is
// cut, and a text that fills the field has no closing zero.
void SimulatedKmtModule::SetIdentity(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fill(m_identity.begin(), m_identity.end(), 0);
    memcpy(m_identity.data(), text.data(), std::min<size_t>(text.size(), m_identity.size()));
}

void SimulatedKmtModule::SetStatus(uint8_t first, uint8_t second)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status[0] = first;
    m_status[1] = second;
}

void SimulatedKmtModule::SetModeByte(uint8_t mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode;
}

void SimulatedKmtModule::SetState(uint8_t state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
}

void SimulatedKmtModule::SetMeasurements(const std::array<uint16_t, 6>& values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_measurements = values;
}

void SimulatedKmtModule::QueueInterruptByte(uint8_t byte)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupt.push_back(byte);
}

void SimulatedKmtModule::SetTrailer(const std::string& sensorId, uint8_t flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sensorId = sensorId;
    m_flags = flags;
}

// The next `count` requests with this code fail, in either direction; a new call replaces the
// count that was left.
void SimulatedKmtModule::FailRequests(uint8_t request, int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failing[request] = count;
}

// Takes bytes off the end of the image data of the next `frames` frames. The trailer still arrives
// whole, so the cut must not be larger than the image data itself.
void SimulatedKmtModule::CutFrames(int missingBytes, int frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cutBytes = missingBytes;
    m_cutFrames = frames;
}

// Bytes that would fall past the end of the configuration memory are dropped.
void SimulatedKmtModule::WriteConfig(int address, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < bytes.size() && address + i < m_config.size(); ++i)
        m_config[address + i] = bytes[i];
}

// The range is not clipped here, unlike in WriteConfig: address + count must stay within the 8192
// bytes.
std::vector<uint8_t> SimulatedKmtModule::ReadConfig(int address, int count) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<uint8_t>(m_config.begin() + address, m_config.begin() + address + count);
}

uint8_t SimulatedKmtModule::Register(uint8_t reg) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registers[reg];
}

std::vector<std::pair<uint8_t, uint8_t>> SimulatedKmtModule::RegisterWrites() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registerWrites;
}

std::vector<SeenRequest> SimulatedKmtModule::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<SeenBulkRead> SimulatedKmtModule::BulkReads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bulkReads;
}

void SimulatedKmtModule::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
    m_bulkReads.clear();
    m_registerWrites.clear();
}

int SimulatedKmtModule::FramesStarted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

int SimulatedKmtModule::Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                uint8_t* data, uint16_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool in = requestType & 0x80;
    SeenRequest seen{request, in, value, index, {}};
    // An injected failure comes before any effect, so registers, configuration and frames stay as
    // they were. The request is still logged, but without its data.
    if (auto failing = m_failing.find(request); failing != m_failing.end() && failing->second > 0) {
        --failing->second;
        m_requests.push_back(std::move(seen));
        return kUsbError;
    }
    if (!in) {
        if (data)
            seen.data.assign(data, data + length);
        m_requests.push_back(seen);
        // A register write carries the register's number and then its value. The table keeps the
        // last value, while the list of writes keeps their order and repeats.
        if (request == kRegister && length >= 2) {
            m_registers[data[0]] = data[1];
            m_registerWrites.emplace_back(data[0], data[1]);
        } else if (request == kStartFrame) {
            StartFrame();
        } else if (request == kConfigAddress && length >= 4) {
            m_configAddress = (data[1] << 8) | data[2];
            for (int i = 4; i < length && m_configAddress + i - 4 < kConfigBytes; ++i)
                m_config[m_configAddress + i - 4] = data[i];
        }
        return length;
    }

    std::vector<uint8_t> answer;
    switch (request) {
    case kState:
        answer = {m_state};
        break;
    case kStatus:
        answer = {m_status[0], m_status[1]};
        break;
    case kIdentity:
        answer = m_identity;
        break;
    case kMode:
        answer = {m_mode};
        break;
    case kConfigRead:
        // Reading does not advance the address, so a repeated read gives the same bytes. Near the
        // end the answer is shorter than asked: from 8190 only 2 bytes come.
        for (int i = 0; i < length && m_configAddress + i < kConfigBytes; ++i)
            answer.push_back(m_config[m_configAddress + i]);
        break;
    case kMeasurements:
        // Each value goes out high byte first, so 300 becomes 1, 44 and the six values fill 12
        // bytes.
        for (uint16_t v : m_measurements) {
            answer.push_back(static_cast<uint8_t>(v >> 8));
            answer.push_back(static_cast<uint8_t>(v));
        }
        break;
    // An unknown inward request fails, whereas an unknown outward one above is accepted and only
    // logged.
    default:
        m_requests.push_back(std::move(seen));
        return kUsbError;
    }
    // The answer is cut to the caller's buffer, and the log keeps just the bytes that were handed
    // over.
    const int n = static_cast<int>(std::min<size_t>(length, answer.size()));
    if (n > 0)
        memcpy(data, answer.data(), n);
    seen.data.assign(answer.begin(), answer.begin() + n);
    m_requests.push_back(std::move(seen));
    return n;
}

// Called from Control with the mutex held. The whole frame is queued at once, behind whatever
// earlier frames have not been read yet.
void SimulatedKmtModule::StartFrame()
{
    const int number = m_frames++;
    // The picture starts as an even grey of 128, so a scene needs to draw only what differs, and
    // no scene at all gives a blank frame.
    std::vector<uint8_t> picture(kFrameBytes, 128);
    if (m_scene)
        m_scene(number, picture.data());

    // The trailer starts with the frame number, high byte first: frame 258 gives 0, 0, 1, 2. Up to
    // six bytes of the sensor id follow from byte 4, and the flags sit in byte 11; the rest stays
    // zero.
    uint8_t trailer[kTrailerBytes] = {};
    trailer[0] = static_cast<uint8_t>(number >> 24);
    trailer[1] = static_cast<uint8_t>(number >> 16);
    trailer[2] = static_cast<uint8_t>(number >> 8);
    trailer[3] = static_cast<uint8_t>(number);
    memcpy(trailer + 4, m_sensorId.data(), std::min<size_t>(m_sensorId.size(), 6));
    trailer[11] = m_flags;

    // The cut is taken before the counter goes down, so the last frame of the run is still cut.
    const int cut = m_cutFrames > 0 ? m_cutBytes : 0;
    if (m_cutFrames > 0)
        --m_cutFrames;

    if (m_model == Model::KMT630WQ) {
        std::vector<uint8_t> frame(picture.begin(), picture.end() - cut);
        if (m_mode != 0) {
            // One transfer on one pipe: the image and its trailer.
            frame.insert(frame.end(), trailer, trailer + kTrailerBytes);
            m_pipes.Append(kFramePipe, std::move(frame));
        } else {
            // Packets in turn on two pipes; the trailer follows on the first.
            std::vector<uint8_t> first;
            std::vector<uint8_t> second;
            // A full image makes 4800 packets of 64 bytes. Even ones go to the first pipe and odd
            // ones to the second, 153600 bytes each, so a reader must interleave them again. A cut
            // can leave a short last packet, which the min allows for; a cut of exactly 64 bytes
            // leaves only the second pipe short.
            for (size_t at = 0, packet = 0; at < frame.size(); at += kPacketBytes, ++packet) {
                auto& to = packet % 2 == 0 ? first : second;
                to.insert(to.end(), frame.begin() + at,
                          frame.begin() + std::min(frame.size(), at + kPacketBytes));
            }
            first.insert(first.end(), trailer, trailer + kTrailerBytes);
            m_pipes.Append(kFramePipe, std::move(first));
            m_pipes.Append(kSecondPipe, std::move(second));
        }
        return;
    }

    // The later modules: raw lines wider than the image, then the trailer
    // as a transfer of its own.
    const RawLayout layout = LayoutOf(m_model);
    // The margins keep the fill value 0x10, so they can be told from the grey background.
    std::vector<uint8_t> raw(static_cast<size_t>(layout.lineBytes) * kFrameHeight, 0x10);
    for (int line = 0; line < kFrameHeight; ++line)
        memcpy(raw.data() + static_cast<size_t>(line) * layout.lineBytes + layout.activeOffset,
               picture.data() + static_cast<size_t>(line) * kFrameWidth, kFrameWidth);
    // The cut first removes the right margin of the last line: in the 784-byte layout the first 72
    // missing bytes cost no pixels.
    raw.resize(raw.size() - cut);
    // Two transfers keep the trailer apart from the image. Since a read stops at the end of a
    // transfer, a cut image ends in a short read and the trailer still starts at the beginning of
    // its own.
    m_pipes.Append(kFramePipe, std::move(raw));
    m_pipes.Append(kFramePipe, std::vector<uint8_t>(trailer, trailer + kTrailerBytes));
}

int SimulatedKmtModule::Bulk(uint8_t endpoint, uint8_t* data, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int given;
    // Outward transfers are accepted in full and their bytes ignored.
    if (!(endpoint & 0x80)) {
        given = length;
    } else if (m_model == Model::KMT730WQ && endpoint == kInterruptPipe) {
        if (m_interrupt.empty()) {
            given = kUsbTimeout;
        } else {
            given = std::min(length, 1);
            if (given > 0) {
                data[0] = m_interrupt.front();
                m_interrupt.erase(m_interrupt.begin());
            }
        }
    } else {
        given = m_pipes.Read(endpoint, data, length);
    }
    // Timeouts are logged too, so the log shows every attempt with its result.
    m_bulkReads.push_back({endpoint, length, given});
    return given;
}

// --- First-generation stream ----------------------------------------------------

SimulatedStreamModule::SimulatedStreamModule() : m_serial(32, 0)
{
    SetSerial("VELTARA-FIRST-GENERATION-0001");
}

void SimulatedStreamModule::SetScene(Scene scene)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scene = std::move(scene);
    // Forgets the rendered picture; otherwise the frame being streamed would go on showing the old
    // scene.
    m_pictureFrame = -1;
}

void SimulatedStreamModule::SetSerial(const std::string& serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fill(m_serial.begin(), m_serial.end(), 0);
    memcpy(m_serial.data(), serial.data(), std::min<size_t>(serial.size(), m_serial.size()));
}

void SimulatedStreamModule::SetDeviceData(uint8_t first, uint8_t second)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceData[0] = first;
    m_deviceData[1] = second;
}

// The position counts stream bytes, two for each data byte, from the start of frame 0.
void SimulatedStreamModule::SetPosition(int64_t position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_position = position;
}

// Changes only the number the line reports in its header. Its place in the stream, its code and
// its pixels stay those of the real line.
void SimulatedStreamModule::RenumberLine(int line, int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_renumbered[line] = number;
}

void SimulatedStreamModule::FailRequests(uint8_t request, int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failing[request] = count;
}

int64_t SimulatedStreamModule::Position() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_position;
}

bool SimulatedStreamModule::Streaming() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streaming;
}

uint16_t SimulatedStreamModule::Register(uint8_t reg) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_registers.find(reg);
    return it == m_registers.end() ? 0 : it->second;
}

std::vector<SeenRequest> SimulatedStreamModule::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<SeenBulkRead> SimulatedStreamModule::BulkReads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bulkReads;
}

// Keeps the last rendered frame, because DataByte asks once per pixel and a scene should run once
// per frame. The reference is good until another frame is asked for, and the caller must hold the
// mutex.
const std::vector<uint8_t>& SimulatedStreamModule::Picture(int frame)
{
    if (frame != m_pictureFrame) {
        m_picture.assign(static_cast<size_t>(kPictureWidth) * kPictureHeight, 128);
        if (m_scene)
            m_scene(frame, m_picture.data());
        m_pictureFrame = frame;
    }
    return m_picture;
}

// Builds a line from its offset in data bytes: three fixed bytes, a code, the number in two bytes,
// 356 pixels from offset 6, four closing bytes from 362, and zeros after them.
uint8_t SimulatedStreamModule::DataByte(int frame, int line, int offset)
{
    static const uint8_t kCodes[3] = {0x9D, 0xB6, 0xDA};
    switch (offset) {
    case 0:
    case 1:
        return 0xFF;
    case 2:
        return 0x00;
    case 3:
        return line == 0 ? 0xC7 : line <= 2 ? 0xAB : kCodes[line % 3];
    case 4:
    case 5: {
        auto it = m_renumbered.find(line);
        const int number = it == m_renumbered.end() ? line : it->second;
        return offset == 4 ? static_cast<uint8_t>(((number >> 6) << 1) & 0x7E)
                           : static_cast<uint8_t>((number & 0x3F) << 1);
    }
    default:
        break;
    }
    if (offset < 362) {
        if (line < 10 || line > 301)
            return 0x20;
        // Rows are sent inverted, from the bottom of the picture up.
        return static_cast<uint8_t>(255 - Picture(frame)[static_cast<size_t>(301 - line) * kPictureWidth + offset - 6]);
    }
    static const uint8_t kEnd[4] = {0xFF, 0xFF, 0x00, 0x80};
    return offset < 366 ? kEnd[offset - 362] : 0x00;
}

// Takes the mutex for callers from outside; Bulk already holds it and so must use
// StreamBytesLocked.
std::vector<uint8_t> SimulatedStreamModule::StreamBytes(int64_t position, int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return StreamBytesLocked(position, count);
}

std::vector<uint8_t> SimulatedStreamModule::StreamBytesLocked(int64_t position, int count)
{
    std::vector<uint8_t> bytes(count);
    // This hides the constant of the same name above: here a frame is counted in stream bytes, not
    // in pixels.
    constexpr int64_t kFrameBytes = static_cast<int64_t>(kLineBytes) * kFrameLines;
    for (int i = 0; i < count; ++i) {
        const int64_t p = position + i;
        const int frame = static_cast<int>(p / kFrameBytes);
        const int inFrame = static_cast<int>(p % kFrameBytes);
        const uint8_t data = DataByte(frame, inFrame / kLineBytes, (inFrame % kLineBytes) / 2);
        const uint8_t nibble = (inFrame % 2 == 0) ? data >> 4 : data & 0x0F;
        // The high half carries nothing; the module leaves noise there.
        const uint8_t noise = static_cast<uint8_t>((static_cast<uint64_t>(p) * 0x9E3779B1u) >> 24) & 0xF0;
        bytes[i] = static_cast<uint8_t>(noise | nibble);
    }
    return bytes;
}

// Bulk delivers what the read requests prepare here, so Control answers 0 on success and not a
// byte count. A request is logged before an injected failure is checked, with its data.
int SimulatedStreamModule::Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                   uint8_t* data, uint16_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back({request, (requestType & 0x80) != 0, value, index,
                          data ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>()});
    if (auto failing = m_failing.find(request); failing != m_failing.end() && failing->second > 0) {
        --failing->second;
        return kUsbError;
    }
    switch (request) {
    case kStreaming:
        m_streaming = value != 0;
        break;
    case kStreamRegister:
        m_registers[static_cast<uint8_t>(index)] = value;
        break;
    case kSkip:
        // The distance is 32 bits wide, with the low half in value and the high half in index:
        // value 5 and index 1 skip 65541 bytes.
        m_position += value | (static_cast<int64_t>(index) << 16);
        break;
    case kReadStream:
        // Arms a single bulk read; a second request before that read replaces the first.
        m_pendingRead = value;
        break;
    case kDeviceData:
        // The reply waits for the next read of the stream pipe.
        m_reply.assign(m_deviceData, m_deviceData + 2);
        break;
    case kSerial:
        m_reply = m_serial;
        break;
    default:
        return kUsbError;
    }
    return 0;
}

// A waiting reply goes before stream data, and whatever does not fit the buffer is dropped with
// it. Without a reply, data comes only while streaming is on and a read is armed; otherwise the
// read times out.
int SimulatedStreamModule::Bulk(uint8_t endpoint, uint8_t* data, int length)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    int given = kUsbTimeout;
    if (endpoint == kStreamPipe) {
        if (!m_reply.empty()) {
            given = std::min(length, static_cast<int>(m_reply.size()));
            memcpy(data, m_reply.data(), given);
            m_reply.clear();
        } else if (m_streaming && m_pendingRead > 0) {
            given = std::min(length, m_pendingRead);
            const std::vector<uint8_t> bytes = StreamBytesLocked(m_position, given);
            memcpy(data, bytes.data(), given);
            // The position moves by what was given, so a short read loses no stream bytes, but the
            // rest of the armed length lapses and must be requested again.
            m_position += given;
            m_pendingRead = 0;
        }
    }
    m_bulkReads.push_back({endpoint, length, given});
    return given;
}

} // namespace ostrel::usb
