/*
 * Finds the scanner maker's devices on the USB bus, holds one of them open and runs control and
 * bulk transfers on it. DeviceCount and Open each enumerate the bus anew, so an index is valid
 * only for the bus as it stands at that call. The open device is the shared pointer m_device,
 * which the getters and transfers test before use.
 */
#include "scanner/modules/CyUsbDevice.h"

#include "scanner/ScannerLibrary.h"

uint16_t CaptureModuleVendorId()
{
    return GetScannerVendorId();
}

int CCyUsbDevice::DeviceCount()
{
    return static_cast<int>(ostrel::usb::GetUsbBus().Enumerate(CaptureModuleVendorId()).size());
}

bool CCyUsbDevice::Open(int index)
{
    Close();
    auto& bus = ostrel::usb::GetUsbBus();
    const auto devices = bus.Enumerate(CaptureModuleVendorId());
    if (index < 0 || index >= static_cast<int>(devices.size()))
        return false;
    m_device = bus.Open(devices[index].path);
    return m_device != nullptr;
}

void CCyUsbDevice::Close()
{
    m_device.reset();
}

uint16_t CCyUsbDevice::VendorID() const
{
    return m_device ? m_device->Info().vendorId : 0;
}

uint16_t CCyUsbDevice::ProductID() const
{
    return m_device ? m_device->Info().productId : 0;
}

std::string CCyUsbDevice::DevicePath() const
{
    return m_device ? m_device->Info().path : std::string();
}

bool CCyUsbDevice::VendorRequest(bool in, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                                 int& length, unsigned timeoutMs)
{
    // The data length must fit the 16-bit length field of a USB control transfer.
    if (!m_device || length < 0 || length > 0xFFFF) {
        length = 0;
        return false;
    }
    const int rc = m_device->ControlTransfer(in ? ostrel::usb::kUsbVendorIn : ostrel::usb::kUsbVendorOut, request,
                                             value, index, data, static_cast<uint16_t>(length), timeoutMs);
    length = rc < 0 ? 0 : rc;
    return rc >= 0;
}

bool CCyUsbDevice::BulkIn(int position, uint8_t* data, int& length, unsigned timeoutMs)
{
    if (!m_device || length < 0) {
        length = 0;
        return false;
    }
    // Bit 7 marks an IN endpoint, so position 2 addresses endpoint 0x82.
    const int rc = m_device->BulkTransfer(static_cast<uint8_t>(0x80 | position), data, length, timeoutMs);
    length = rc < 0 ? 0 : rc;
    return rc >= 0;
}

std::future<int> CCyUsbDevice::BeginBulkIn(int position, uint8_t* data, int length, unsigned timeoutMs)
{
    // The thread holds its own reference, so Close or Open meanwhile does not destroy the device
    // under the transfer. The caller must keep `data` alive until the future is ready.
    std::shared_ptr<ostrel::usb::UsbDevice> device = m_device;
    return std::async(std::launch::async, [device, position, data, length, timeoutMs] {
        if (!device)
            return ostrel::usb::kUsbNoDevice;
        return device->BulkTransfer(static_cast<uint8_t>(0x80 | position), data, length, timeoutMs);
    });
}
