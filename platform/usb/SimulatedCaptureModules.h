#pragma once

// The scanner maker's capture modules as the simulated bus plugs them in.
// They speak the modules' side of the protocol: vendor requests answered
// from the module's state, register writes and configuration memory kept,
// and frames of a scene that the test sets sent on the bulk pipes.

#include "platform/usb/SimulatedUsbBus.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel::usb {

// What a simulated module saw of the host.
struct SeenRequest {
    uint8_t request;
    bool in;
    uint16_t value;
    uint16_t index;
    std::vector<uint8_t> data; // sent (host to device) or answered
};
struct SeenBulkRead {
    uint8_t endpoint;
    int asked;
    int given; // bytes given, or a negative transfer result
};

// A module's pipes: the transfers the device has queued per IN endpoint. A
// read takes at most the rest of the first transfer (the device ends each
// transfer with a short packet); an empty pipe times out.
class SimulatedPipes {
public:
    void Append(uint8_t endpoint, std::vector<uint8_t> transfer);
    // Bytes waiting on `endpoint`.
    size_t Waiting(uint8_t endpoint) const;
    int Read(uint8_t endpoint, uint8_t* data, int length);

private:
    struct Pipe {
        std::deque<std::vector<uint8_t>> transfers;
        size_t taken = 0; // of the first transfer
    };
    std::map<uint8_t, Pipe> m_pipes;
};

// The KMT630WQ, KMT730WQ and KMT640WQ modules.
class SimulatedKmtModule : public SimulatedModule {
public:
    enum class Model { KMT630WQ, KMT730WQ, KMT640WQ };
    // The 640 x 480 picture of frame `number` (0, 1, ... in the order the
    // frames were started). Called while the module holds its lock: a scene
    // must not call the module.
    using Scene = std::function<void(int number, uint8_t* picture)>;

    explicit SimulatedKmtModule(Model model);

    static uint16_t ProductId(Model model);
    static const char* ProductName(Model model);

    void SetScene(Scene scene);
    void SetIdentity(const std::string& text);
    void SetStatus(uint8_t first, uint8_t second);
    // Answer of request 209 (KMT630WQ: nonzero = one bulk pipe).
    void SetModeByte(uint8_t mode);
    void SetState(uint8_t state);
    void SetMeasurements(const std::array<uint16_t, 6>& values);
    void QueueInterruptByte(uint8_t byte);
    // Sensor id text and status flags of the trailers of the following frames.
    void SetTrailer(const std::string& sensorId, uint8_t flags);
    // The next `count` requests `request` fail.
    void FailRequests(uint8_t request, int count);
    // The following `frames` frames lose their last `missingBytes` image bytes.
    void CutFrames(int missingBytes, int frames);
    // The configuration memory (8 KB).
    void WriteConfig(int address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> ReadConfig(int address, int count) const;

    uint8_t Register(uint8_t reg) const;
    // Register writes (request 195) in order, as register, value pairs.
    std::vector<std::pair<uint8_t, uint8_t>> RegisterWrites() const;
    std::vector<SeenRequest> Requests() const;
    std::vector<SeenBulkRead> BulkReads() const;
    void ClearLog();
    int FramesStarted() const;

    int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length) override;
    int Bulk(uint8_t endpoint, uint8_t* data, int length) override;

private:
    void StartFrame();

    mutable std::mutex m_mutex;
    const Model m_model;
    Scene m_scene;
    std::vector<uint8_t> m_identity;
    uint8_t m_status[2] = {0x5A, 0xA5};
    uint8_t m_mode = 1;
    uint8_t m_state = 0;
    std::array<uint16_t, 6> m_measurements{};
    std::vector<uint8_t> m_interrupt;
    std::string m_sensorId = "HV7131";
    uint8_t m_flags = 0;
    std::map<uint8_t, int> m_failing;
    int m_cutBytes = 0;
    int m_cutFrames = 0;
    std::vector<uint8_t> m_config;
    int m_configAddress = 0;
    uint8_t m_registers[256] = {};
    std::vector<std::pair<uint8_t, uint8_t>> m_registerWrites;
    std::vector<SeenRequest> m_requests;
    std::vector<SeenBulkRead> m_bulkReads;
    int m_frames = 0;
    SimulatedPipes m_pipes;
};

// The maker's first-generation scanner: a stream of raw sensor lines (four
// bits a byte) on its bulk pipe while streaming is on.
class SimulatedStreamModule : public SimulatedModule {
public:
    static constexpr int kLineBytes = 786;   // received bytes of one line record
    static constexpr int kFrameLines = 305;
    static constexpr int kPictureWidth = 356;
    static constexpr int kPictureHeight = 292;
    // The 356 x 292 picture of frame `number` of the stream (called under
    // the module's lock).
    using Scene = std::function<void(int number, uint8_t* picture)>;

    SimulatedStreamModule();

    void SetScene(Scene scene);
    void SetSerial(const std::string& serial);
    void SetDeviceData(uint8_t first, uint8_t second);
    // Stream position (received bytes) at which the next streaming starts.
    void SetPosition(int64_t position);
    // Line `line` of every frame carries `number` in its header instead.
    void RenumberLine(int line, int number);
    // The next `count` requests `request` fail.
    void FailRequests(uint8_t request, int count);

    int64_t Position() const;
    bool Streaming() const;
    uint16_t Register(uint8_t reg) const;
    std::vector<SeenRequest> Requests() const;
    std::vector<SeenBulkRead> BulkReads() const;

    // Received bytes of the stream from `position` on (what the pipe sends).
    std::vector<uint8_t> StreamBytes(int64_t position, int count);

    int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length) override;
    int Bulk(uint8_t endpoint, uint8_t* data, int length) override;

private:
    std::vector<uint8_t> StreamBytesLocked(int64_t position, int count);
    uint8_t DataByte(int frame, int line, int offset);
    const std::vector<uint8_t>& Picture(int frame);

    mutable std::mutex m_mutex;
    Scene m_scene;
    std::vector<uint8_t> m_serial;
    uint8_t m_deviceData[2] = {0x12, 0x34};
    bool m_streaming = false;
    int64_t m_position = 0;
    int m_pendingRead = 0;
    std::vector<uint8_t> m_reply;
    std::map<int, int> m_renumbered;
    std::map<uint8_t, int> m_failing;
    std::map<uint8_t, uint16_t> m_registers;
    std::vector<SeenRequest> m_requests;
    std::vector<SeenBulkRead> m_bulkReads;
    int m_pictureFrame = -1;
    std::vector<uint8_t> m_picture;
};

} // namespace ostrel::usb
