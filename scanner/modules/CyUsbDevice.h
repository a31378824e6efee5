#pragma once

// The device object of the capture modules' USB driver, over the console's
// USB bus: the driver's devices are the attached devices of the scanner
// maker's vendor id, numbered by their place on the bus. One device is open
// at a time. The endpoints of a module are numbered by their place in the
// module's endpoint list: 0 is the control endpoint, bulk-in endpoint n of the
// list is the device's IN endpoint n.

#include "platform/usb/UsbBus.h"

#include <cstdint>
#include <future>
#include <memory>
#include <string>

class CCyUsbDevice {
public:
    CCyUsbDevice() = default;
    ~CCyUsbDevice() = default;
    CCyUsbDevice(const CCyUsbDevice&) = delete;
    CCyUsbDevice& operator=(const CCyUsbDevice&) = delete;

    // How many devices the driver has now.
    int DeviceCount();
    // Opens device `index` of the driver (closing the open one first); false
    // when there is no such device or it does not open.
    bool Open(int index);
    void Close();
    bool IsOpen() const { return m_device != nullptr; }
    uint16_t VendorID() const;
    uint16_t ProductID() const;
    // The device's place on the bus ("" when none is open).
    std::string DevicePath() const;

    // A vendor request to the device on the control endpoint. `length` is the
    // data length asked for and becomes the length transferred. False when
    // no device is open or the transfer failed.
    bool VendorRequest(bool in, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, int& length,
                       unsigned timeoutMs);
    // A synchronous bulk-in (or interrupt-in) transfer on endpoint
    // `position` of the list; `length` becomes the length received.
    bool BulkIn(int position, uint8_t* data, int& length, unsigned timeoutMs);
    // The same transfer started on a thread of its own; the future gives
    // the length received, or a negative result when it failed.
    std::future<int> BeginBulkIn(int position, uint8_t* data, int length, unsigned timeoutMs);

private:
    std::shared_ptr<ostrel::usb::UsbDevice> m_device;
};

// The scanner maker's USB vendor id (the scanner library's setting).
uint16_t CaptureModuleVendorId();
