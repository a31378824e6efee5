#pragma once

// The console's own small USB interface: devices found by vendor id, opened by
// their path for control and bulk transfers, and arrivals and removals
// reported on a thread of the bus. The system bus works over libusb-1.0 and
// libudev; tests install a simulated bus in its place.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::usb {

// What the bus tells about one device.
struct UsbDeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    // Stable name of the device's place on the bus while it is attached
    // ("1-1.2" on the system bus); removals name the device by it.
    std::string path;
    // The product string of the device ("" when it has none).
    std::string friendlyName;
};

// Results of transfers: the byte count, or one of these.
constexpr int kUsbError = -1;
constexpr int kUsbTimeout = -7;
constexpr int kUsbNoDevice = -4;

// Request types of control transfers.
constexpr uint8_t kUsbVendorOut = 0x40; // vendor, device recipient, host to device
constexpr uint8_t kUsbVendorIn = 0xC0;  // vendor, device recipient, device to host

// One opened device. Transfers of a device that has been unplugged fail with
// kUsbNoDevice.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;
    virtual const UsbDeviceInfo& Info() const = 0;
    virtual int ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                uint8_t* data, uint16_t length, unsigned timeoutMs) = 0;
    // Bulk (or interrupt) transfer on `endpoint`; bit 7 set reads.
    virtual int BulkTransfer(uint8_t endpoint, uint8_t* data, int length, unsigned timeoutMs) = 0;
};

enum class HotplugEvent { Arrival, Removal };
using HotplugHandler = std::function<void(HotplugEvent, const UsbDeviceInfo&)>;

class UsbBus {
public:
    virtual ~UsbBus() = default;
    // The attached devices of one vendor, in the bus's order.
    virtual std::vector<UsbDeviceInfo> Enumerate(uint16_t vendorId) = 0;
    // Opens the device at `path`; null when it is not there or cannot be opened.
    virtual std::unique_ptr<UsbDevice> Open(const std::string& path) = 0;
    // Reports arrivals and removals of every device to `handler`, one at a
    // time, on a thread of the bus, until StopMonitor. False when the bus
    // cannot watch for them (nothing is reported then).
    virtual bool StartMonitor(HotplugHandler handler) = 0;
    // Stops the reports and returns once no handler call is running.
    virtual void StopMonitor() = 0;
};

// The process's bus: the system bus unless another was installed.
UsbBus& GetUsbBus();
// Installs `bus` (not owned) in place of the system bus; null restores it.
void SetUsbBus(UsbBus* bus);

// The system bus (libusb-1.0 transfers, libudev hot-plug).
UsbBus& SystemUsbBus();

} // namespace ostrel::usb
