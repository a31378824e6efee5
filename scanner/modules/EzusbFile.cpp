/*
 * Maps device file names to places on the USB bus and turns three I/O control codes into bulk or
 * control transfers. Open resolves the name through PathOfName and keeps the device in m_device
 * until Close or the next Open. DeviceIoControl checks the input block for its code, runs the
 * transfer and reports the byte count only on success.
 */
#include "scanner/modules/EzusbFile.h"

#include "scanner/modules/CyUsbDevice.h"

#include <charconv>
#include <cstring>

namespace {

constexpr unsigned kControlTimeoutMs = 1000;
constexpr unsigned kBulkTimeoutMs = 3000;
constexpr const char* kEzusbPrefix = "\\\\.\\Ezusb-";

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The bus path of the device file `name`, "" when there is none.
std::string PathOfName(const std::string& name)
{
    auto& bus = ostrel::usb::GetUsbBus();
    const auto devices = bus.Enumerate(CaptureModuleVendorId());
    const size_t prefix = strlen(kEzusbPrefix);
    // A numbered name picks any device of the vendor id by bus order, while a path, handled below,
    // must belong to the first-generation product.
    if (name.compare(0, prefix, kEzusbPrefix) == 0) {
        int index = -1;
        const char* first = name.data() + prefix;
        const char* last = name.data() + name.size();
        const auto [end, ec] = std::from_chars(first, last, index);
        // The whole rest of the name must be a number: "\\.\Ezusb-3" gives 3, but "\\.\Ezusb-3x"
        // stops before the end and "\\.\Ezusb-" has no digits, so both give no path. The sign is
        // parsed too, hence the test for negatives.
        if (ec != std::errc() || end != last || first == last || index < 0 ||
            index >= static_cast<int>(devices.size()))
            return {};
        return devices[index].path;
    }
    for (const auto& device : devices)
        if (device.path == name && device.productId == kProductVeltaraFirstGeneration)
            return device.path;
    return {};
}

} // namespace

std::string EzusbFileName(int index)
{
    return kEzusbPrefix + std::to_string(index);
}

std::vector<std::string> EnumerateEzusbInterfacePaths()
{
    std::vector<std::string> paths;
    for (const auto& device : ostrel::usb::GetUsbBus().Enumerate(CaptureModuleVendorId()))
        if (device.productId == kProductVeltaraFirstGeneration)
            paths.push_back(device.path);
    return paths;
}

bool CEzusbFile::Open(const std::string& name)
{
    Close();
    const std::string path = PathOfName(name);
    if (path.empty())
        return false;
    m_device = ostrel::usb::GetUsbBus().Open(path);
    return m_device != nullptr;
}

void CEzusbFile::Close()
{
    m_device.reset();
}

std::string CEzusbFile::DevicePath() const
{
    return m_device ? m_device->Info().path : std::string();
}

bool CEzusbFile::DeviceIoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                                 uint32_t* returned)
{
    // Cleared first, so that a caller sees 0 after any failure.
    if (returned)
        *returned = 0;
    if (!m_device || !in)
        return false;
    const auto* block = static_cast<const uint8_t*>(in);
    int rc = ostrel::usb::kUsbError;
    switch (code) {
    case kIoctlEzusbBulkRead: {
        if (inSize < 4 || !out)
            return false;
        uint32_t pipe;
        memcpy(&pipe, block, 4);
        // Pipe 14 becomes 0x8F, the highest IN endpoint address; a larger number would spill out
        // of the four endpoint bits.
        if (pipe > 14)
            return false;
        rc = m_device->BulkTransfer(static_cast<uint8_t>(0x81 + pipe), static_cast<uint8_t*>(out),
                                    static_cast<int>(outSize), kBulkTimeoutMs);
        break;
    }
    case kIoctlEzusbVendorRequest: {
        if (inSize < 10 || outSize > 0xFFFF || (outSize > 0 && !out))
            return false;
        // Packs the USB request type: direction in bit 7, type in bits 6-5, recipient in bits 4-0.
        // A block starting 1, 2, 0 gives 0x80 | 0x40 | 0 = 0xC0, a vendor IN request to the
        // device; 0, 2, 0 gives 0x40.
        const uint8_t requestType =
            static_cast<uint8_t>((block[0] ? 0x80 : 0) | ((block[1] & 3) << 5) | (block[2] & 0x1F));
        rc = m_device->ControlTransfer(requestType, block[4], Le16(block + 6), Le16(block + 8),
                                       static_cast<uint8_t*>(out), static_cast<uint16_t>(outSize), kControlTimeoutMs);
        break;
    }
    case kIoctlEzusbSetupRequest: {
        if (inSize < 10)
            return false;
        // Only requests without a data stage: what follows comes on a pipe.
        if (Le16(block + 6) != 0)
            return false;
        const uint8_t requestType = block[8] ? ostrel::usb::kUsbVendorIn : ostrel::usb::kUsbVendorOut;
        rc = m_device->ControlTransfer(requestType, block[0], Le16(block + 2), Le16(block + 4), nullptr, 0,
                                       kControlTimeoutMs);
        // With room for it, the input block is echoed and its 10 bytes become the returned count
        // in place of the transfer's 0. memmove is needed because a caller may pass one buffer as
        // both input and output.
        if (rc >= 0 && out && outSize >= 10) {
            memmove(out, in, 10);
            rc = 10;
        }
        break;
    }
    default:
        return false;
    }
    if (rc < 0)
        return false;
    if (returned)
        *returned = static_cast<uint32_t>(rc);
    return true;
}
