#pragma once

// A USB bus that tests drive: devices are plugged in and pulled out by the
// test, capture modules answer from a script, and arrivals and removals are
// reported on the bus's own thread like the system bus does.

#include "platform/usb/UsbBus.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace ostrel::usb {

// The device side of a simulated device.
class SimulatedModule {
public:
    virtual ~SimulatedModule() = default;
    // Same results as UsbDevice's transfers.
    virtual int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length) = 0;
    virtual int Bulk(uint8_t endpoint, uint8_t* data, int length) = 0;
};

// A capture module that answers from a script: device-to-host requests give
// their scripted bytes (a request without a script fails), host-to-device
// requests are accepted and kept, reads of a pipe take its queued blocks in
// order (an empty queue times out).
class ScriptedModule : public SimulatedModule {
public:
    struct Request {
        uint8_t requestType;
        uint8_t request;
        uint16_t value;
        uint16_t index;
        std::vector<uint8_t> data; // bytes sent (host to device) or answered
    };

    void Answer(uint8_t request, std::vector<uint8_t> bytes);
    void QueueBulk(uint8_t endpoint, std::vector<uint8_t> bytes);
    std::vector<Request> Requests() const;

    int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length) override;
    int Bulk(uint8_t endpoint, uint8_t* data, int length) override;

private:
    mutable std::mutex m_mutex;
    std::map<uint8_t, std::vector<uint8_t>> m_answers;
    std::map<uint8_t, std::deque<std::vector<uint8_t>>> m_pipes;
    std::vector<Request> m_requests;
};

class SimulatedUsbBus final : public UsbBus {
public:
    SimulatedUsbBus() = default;
    ~SimulatedUsbBus() override;

    // Attaches a device at the end of the bus's order and reports its arrival;
    // returns its path. A device without a module answers no request.
    std::string Plug(uint16_t vendorId, uint16_t productId, const std::string& friendlyName,
                     std::shared_ptr<SimulatedModule> module = nullptr);
    // Detaches the device (its open handles fail from now on) and reports its
    // removal. False when no device has that path.
    bool Unplug(const std::string& path);
    // Returns once every report made so far has been handled.
    void WaitIdle();
    // How many handles are open on the device at `path`.
    int OpenCount(const std::string& path) const;

    std::vector<UsbDeviceInfo> Enumerate(uint16_t vendorId) override;
    std::unique_ptr<UsbDevice> Open(const std::string& path) override;
    bool StartMonitor(HotplugHandler handler) override;
    void StopMonitor() override;

private:
    struct Attached {
        UsbDeviceInfo info;
        std::shared_ptr<SimulatedModule> module;
        std::shared_ptr<std::atomic<bool>> present;
        std::shared_ptr<std::atomic<int>> openCount;
    };
    class Handle;

    void Report(HotplugEvent event, const UsbDeviceInfo& info);
    void Loop();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Attached> m_devices;
    int m_nextId = 1;

    HotplugHandler m_handler;
    std::deque<std::pair<HotplugEvent, UsbDeviceInfo>> m_queue;
    bool m_handling = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace ostrel::usb
