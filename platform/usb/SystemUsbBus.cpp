#include "platform/usb/UsbBus.h"

#include <libudev.h>
#include <libusb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

namespace ostrel::usb {
namespace {

std::atomic<UsbBus*> g_installed{nullptr};

// "bus-port.port..." as the kernel names a device in sysfs.
std::string DevicePath(libusb_device* device)
{
    uint8_t ports[8];
    const int n = libusb_get_port_numbers(device, ports, static_cast<int>(sizeof(ports)));
    std::string path = std::to_string(libusb_get_bus_number(device));
    if (n <= 0)
        return "usb" + path; // a root hub
    for (int i = 0; i < n; ++i) {
        path += (i == 0 ? "-" : ".");
        path += std::to_string(ports[i]);
    }
    return path;
}

std::string ReadSysfsText(const std::string& path, const char* attribute)
{
    std::ifstream in("/sys/bus/usb/devices/" + path + "/" + attribute);
    std::string text;
    std::getline(in, text);
    return text;
}

int MapError(int rc)
{
    switch (rc) {
    case LIBUSB_ERROR_TIMEOUT:
        return kUsbTimeout;
    case LIBUSB_ERROR_NO_DEVICE:
        return kUsbNoDevice;
    default:
        return kUsbError;
    }
}

class SystemDevice final : public UsbDevice {
public:
    SystemDevice(libusb_device_handle* handle, UsbDeviceInfo info, bool claimed)
        : m_handle(handle), m_info(std::move(info)), m_claimed(claimed)
    {
    }
    ~SystemDevice() override
    {
        if (m_claimed)
            libusb_release_interface(m_handle, 0);
        libusb_close(m_handle);
    }
    const UsbDeviceInfo& Info() const override { return m_info; }
    int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length, unsigned timeoutMs) override
    {
        const int rc = libusb_control_transfer(m_handle, requestType, request, value, index, data, length, timeoutMs);
        return rc < 0 ? MapError(rc) : rc;
    }
    int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, unsigned timeoutMs) override
    {
        int done = 0;
        const int rc = libusb_bulk_transfer(m_handle, endpoint, data, length, &done, timeoutMs);
        if (rc < 0 && !(rc == LIBUSB_ERROR_TIMEOUT && done > 0))
            return MapError(rc);
        return done;
    }

private:
    libusb_device_handle* m_handle;
    UsbDeviceInfo m_info;
    bool m_claimed;
};

class SystemBus final : public UsbBus {
public:
    ~SystemBus() override
    {
        StopMonitor();
        if (m_context)
            libusb_exit(m_context);
    }

    std::vector<UsbDeviceInfo> Enumerate(uint16_t vendorId) override
    {
        std::vector<UsbDeviceInfo> found;
        ForEachDevice([&](libusb_device* device, const libusb_device_descriptor& d) {
            if (d.idVendor == vendorId)
                found.push_back(Describe(device, d));
            return false;
        });
        return found;
    }

    std::unique_ptr<UsbDevice> Open(const std::string& path) override
    {
        std::unique_ptr<UsbDevice> opened;
        ForEachDevice([&](libusb_device* device, const libusb_device_descriptor& d) {
            if (DevicePath(device) != path)
                return false;
            libusb_device_handle* handle = nullptr;
            if (libusb_open(device, &handle) != 0)
                return true;
            libusb_set_auto_detach_kernel_driver(handle, 1);
            // Control requests work without the interface; bulk pipes need it.
            const bool claimed = libusb_claim_interface(handle, 0) == 0;
            opened = std::make_unique<SystemDevice>(handle, Describe(device, d), claimed);
            return true;
        });
        return opened;
    }

    bool StartMonitor(HotplugHandler handler) override
    {
        StopMonitor();
        udev* u = udev_new();
        if (!u)
            return false;
        udev_monitor* monitor = udev_monitor_new_from_netlink(u, "udev");
        if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
            udev_monitor_enable_receiving(monitor) < 0) {
            if (monitor)
                udev_monitor_unref(monitor);
            udev_unref(u);
            return false;
        }
        const int wake = eventfd(0, EFD_CLOEXEC);
        if (wake < 0) {
            udev_monitor_unref(monitor);
            udev_unref(u);
            return false;
        }
        m_udev = u;
        m_monitor = monitor;
        m_wake = wake;
        try {
            m_thread = std::thread([this, handler = std::move(handler)] { MonitorLoop(handler); });
        } catch (...) {
            CloseMonitor();
            return false;
        }
        return true;
    }

    void StopMonitor() override
    {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            if (write(m_wake, &one, sizeof(one)) < 0) {
                // The loop also ends on the next event; nothing else to do.
            }
            m_thread.join();
        }
        CloseMonitor();
    }

private:
    template <class Fn>
    void ForEachDevice(Fn fn)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_context && libusb_init(&m_context) != 0) {
            m_context = nullptr;
            return;
        }
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(m_context, &list);
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) == 0 && fn(list[i], d))
                break;
        }
        if (list)
            libusb_free_device_list(list, 1);
    }

    static UsbDeviceInfo Describe(libusb_device* device, const libusb_device_descriptor& d)
    {
        UsbDeviceInfo info;
        info.vendorId = d.idVendor;
        info.productId = d.idProduct;
        info.path = DevicePath(device);
        info.friendlyName = ReadSysfsText(info.path, "product");
        if (info.friendlyName.empty() && d.iProduct != 0) {
            libusb_device_handle* handle = nullptr;
            if (libusb_open(device, &handle) == 0) {
                unsigned char text[256] = {};
                if (libusb_get_string_descriptor_ascii(handle, d.iProduct, text, sizeof(text)) > 0)
                    info.friendlyName = reinterpret_cast<char*>(text);
                libusb_close(handle);
            }
        }
        return info;
    }

    void MonitorLoop(const HotplugHandler& handler)
    {
        pollfd fds[2] = {{udev_monitor_get_fd(m_monitor), POLLIN, 0}, {m_wake, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents & POLLIN)
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            udev_device* device = udev_monitor_receive_device(m_monitor);
            if (!device)
                continue;
            const char* action = udev_device_get_action(device);
            const char* product = udev_device_get_property_value(device, "PRODUCT"); // "vid/pid/bcd", hex
            const char* name = udev_device_get_sysname(device);
            if (action && product && name) {
                UsbDeviceInfo info;
                unsigned vid = 0, pid = 0;
                if (sscanf(product, "%x/%x", &vid, &pid) == 2) {
                    info.vendorId = static_cast<uint16_t>(vid);
                    info.productId = static_cast<uint16_t>(pid);
                    info.path = name;
                    if (const char* text = udev_device_get_sysattr_value(device, "product"))
                        info.friendlyName = text;
                    const std::string a = action;
                    if (a == "add")
                        handler(HotplugEvent::Arrival, info);
                    else if (a == "remove")
                        handler(HotplugEvent::Removal, info);
                }
            }
            udev_device_unref(device);
        }
    }

    void CloseMonitor()
    {
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
        if (m_wake >= 0)
            close(m_wake);
        m_monitor = nullptr;
        m_udev = nullptr;
        m_wake = -1;
    }

    std::mutex m_mutex;
    libusb_context* m_context = nullptr;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    int m_wake = -1;
    std::thread m_thread;
};

} // namespace

UsbBus& SystemUsbBus()
{
    static SystemBus bus;
    return bus;
}

UsbBus& GetUsbBus()
{
    UsbBus* bus = g_installed.load();
    return bus ? *bus : SystemUsbBus();
}

void SetUsbBus(UsbBus* bus)
{
    g_installed.store(bus);
}

} // namespace ostrel::usb
