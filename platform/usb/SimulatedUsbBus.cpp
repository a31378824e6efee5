#include "platform/usb/SimulatedUsbBus.h"

#include <algorithm>
#include <cstring>

namespace ostrel::usb {

// --- Scripted module ----------------------------------------------------------

void ScriptedModule::Answer(uint8_t request, std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[request] = std::move(bytes);
}

void ScriptedModule::QueueBulk(uint8_t endpoint, std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pipes[endpoint].push_back(std::move(bytes));
}

std::vector<ScriptedModule::Request> ScriptedModule::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int ScriptedModule::Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                            uint16_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Request seen{requestType, request, value, index, {}};
    if (!(requestType & 0x80)) {
        seen.data.assign(data, data + (data ? length : 0));
        m_requests.push_back(std::move(seen));
        return length;
    }
    auto it = m_answers.find(request);
    if (it == m_answers.end())
        return kUsbError;
    const int n = static_cast<int>(std::min<size_t>(length, it->second.size()));
    if (n > 0)
        memcpy(data, it->second.data(), n);
    seen.data.assign(it->second.begin(), it->second.begin() + n);
    m_requests.push_back(std::move(seen));
    return n;
}

int ScriptedModule::Bulk(uint8_t endpoint, uint8_t* data, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!(endpoint & 0x80))
        return length;
    auto& queue = m_pipes[endpoint];
    if (queue.empty())
        return kUsbTimeout;
    std::vector<uint8_t> block = std::move(queue.front());
    queue.pop_front();
    const int n = std::min(length, static_cast<int>(block.size()));
    if (n > 0)
        memcpy(data, block.data(), n);
    return n;
}

// --- Open handle --------------------------------------------------------------

class SimulatedUsbBus::Handle final : public UsbDevice {
public:
    explicit Handle(const Attached& device)
        : m_info(device.info), m_module(device.module), m_present(device.present), m_openCount(device.openCount)
    {
    }
    ~Handle() override { --*m_openCount; }
    const UsbDeviceInfo& Info() const override { return m_info; }
    int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length, unsigned) override
    {
        if (!*m_present)
            return kUsbNoDevice;
        return m_module ? m_module->Control(requestType, request, value, index, data, length) : kUsbError;
    }
    int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, unsigned) override
    {
        if (!*m_present)
            return kUsbNoDevice;
        return m_module ? m_module->Bulk(endpoint, data, length) : kUsbError;
    }

private:
    UsbDeviceInfo m_info;
    std::shared_ptr<SimulatedModule> m_module;
    std::shared_ptr<std::atomic<bool>> m_present;
    std::shared_ptr<std::atomic<int>> m_openCount;
};

// --- Bus ----------------------------------------------------------------------

SimulatedUsbBus::~SimulatedUsbBus()
{
    StopMonitor();
}

std::string SimulatedUsbBus::Plug(uint16_t vendorId, uint16_t productId, const std::string& friendlyName,
                                  std::shared_ptr<SimulatedModule> module)
{
    Attached device;
    device.info.vendorId = vendorId;
    device.info.productId = productId;
    device.info.friendlyName = friendlyName;
    device.module = std::move(module);
    device.present = std::make_shared<std::atomic<bool>>(true);
    device.openCount = std::make_shared<std::atomic<int>>(0);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        device.info.path = "sim-" + std::to_string(m_nextId++);
        m_devices.push_back(device);
    }
    Report(HotplugEvent::Arrival, device.info);
    return device.info.path;
}

bool SimulatedUsbBus::Unplug(const std::string& path)
{
    UsbDeviceInfo info;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_devices.begin(), m_devices.end(),
                               [&](const Attached& d) { return d.info.path == path; });
        if (it == m_devices.end())
            return false;
        *it->present = false;
        info = it->info;
        m_devices.erase(it);
    }
    Report(HotplugEvent::Removal, info);
    return true;
}

int SimulatedUsbBus::OpenCount(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Attached& d : m_devices)
        if (d.info.path == path)
            return *d.openCount;
    return 0;
}

std::vector<UsbDeviceInfo> SimulatedUsbBus::Enumerate(uint16_t vendorId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<UsbDeviceInfo> found;
    for (const Attached& d : m_devices)
        if (d.info.vendorId == vendorId)
            found.push_back(d.info);
    return found;
}

std::unique_ptr<UsbDevice> SimulatedUsbBus::Open(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Attached& d : m_devices) {
        if (d.info.path == path) {
            ++*d.openCount;
            return std::make_unique<Handle>(d);
        }
    }
    return nullptr;
}

bool SimulatedUsbBus::StartMonitor(HotplugHandler handler)
{
    StopMonitor();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
    m_stop = false;
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void SimulatedUsbBus::StopMonitor()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = nullptr;
    m_queue.clear();
}

void SimulatedUsbBus::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return (m_queue.empty() && !m_handling) || !m_thread.joinable() || m_stop; });
}

void SimulatedUsbBus::Report(HotplugEvent event, const UsbDeviceInfo& info)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Like the system bus: a change nobody watches is not reported later.
        if (!m_thread.joinable() || m_stop)
            return;
        m_queue.emplace_back(event, info);
    }
    m_changed.notify_all();
}

void SimulatedUsbBus::Loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            break;
        auto [event, info] = m_queue.front();
        m_queue.pop_front();
        m_handling = true;
        HotplugHandler handler = m_handler;
        lock.unlock();
        handler(event, info);
        lock.lock();
        m_handling = false;
        m_changed.notify_all();
    }
    m_handling = false;
    m_changed.notify_all();
}

} // namespace ostrel::usb
