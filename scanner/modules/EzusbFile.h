#pragma once

// The device files and I/O controls of the older EZ-USB driver, over the
// console's USB bus. A device file is opened by name: "\\.\Ezusb-N" is device
// N of the scanner maker's vendor id in bus order; a path listed by
// EnumerateEzusbInterfacePaths is that device. The I/O controls become the
// USB transfers they name: pipe p is the device's IN endpoint p + 1.

#include "platform/usb/UsbBus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Bulk read: input the 32-bit pipe number, output the bytes read.
constexpr uint32_t kIoctlEzusbBulkRead = 0x22204E;
// Vendor request: input a 10-byte block (direction, request type,
// recipient, reserved bits, request, alignment, value and index little-
// endian), output the request's data.
constexpr uint32_t kIoctlEzusbVendorRequest = 0x222059;
// Vendor request of the first-generation sensor: a 10-byte block as input
// and output (request, alignment, value, index and length little-endian,
// direction, data byte).
constexpr uint32_t kIoctlEzusbSetupRequest = 0x222014;

// USB product id of the maker's first-generation scanner, the one device of
// the first-generation sensor's interface class.
constexpr uint16_t kProductVeltaraFirstGeneration = 1000;

class CEzusbFile {
public:
    CEzusbFile() = default;
    CEzusbFile(const CEzusbFile&) = delete;
    CEzusbFile& operator=(const CEzusbFile&) = delete;

    // Opens the device file of `name`; false when there is no such device or
    // it does not open (the file then stays closed).
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_device != nullptr; }
    std::string DevicePath() const;

    // One I/O control of the driver: true on success with the byte count
    // in `returned`.
    bool DeviceIoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                         uint32_t* returned);

private:
    std::unique_ptr<ostrel::usb::UsbDevice> m_device;
};

// "\\.\Ezusb-<index>".
std::string EzusbFileName(int index);

// The device paths of the first-generation sensor's interface class, in bus
// order.
std::vector<std::string> EnumerateEzusbInterfacePaths();
