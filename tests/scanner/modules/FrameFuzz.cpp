// Fuzz entry point of the capture modules' frame reading: the device's
// answers come from the input (mode byte, how many bytes each transfer
// gives, the trailer and the pixels), read by the real module drivers over
// the simulated bus. Input: byte 0 the module and pipe mode (modulo 16: 0
// the KMT630WQ on two pipes, 1-7 on one pipe, 8-11 the KMT730WQ, 12-15 the
// KMT640WQ; divided by 16 the KMT630WQ's frame length in 128-byte steps, as
// it reads frames of any length and short ones keep the runs quick), byte 1
// the mode byte, bytes 2-3 the image bytes missing, byte 4 the trailer bytes
// given, bytes 5-68 the trailer, the rest the pixels (repeated).
#include "platform/usb/SimulatedUsbBus.h"
#include "scanner/ScannerLibrary.h"
#include "scanner/modules/KMT630WQ.h"
#include "scanner/modules/KMT640WQ.h"
#include "scanner/modules/KMT730WQ.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t kVendor = 0x1E2A;

// A module whose transfers give what the current input says. Transfers of
// the two pipes may come from two threads at once: the module only reads
// its state then.
class InputModule : public ostrel::usb::SimulatedModule {
public:
    void Set(const uint8_t* data, size_t size)
    {
        m_mode = size > 1 ? data[1] : 0;
        m_missing = size > 3 ? (data[2] << 8 | data[3]) : 0;
        m_trailerGiven = size > 4 ? std::min<int>(data[4], kFrameTrailerBytes) : kFrameTrailerBytes;
        memset(m_trailer, 0, sizeof(m_trailer));
        if (size > 5)
            memcpy(m_trailer, data + 5, std::min<size_t>(kFrameTrailerBytes, size - 5));
        m_pixels.assign(data + std::min<size_t>(69, size), data + size);
        m_trailerBehind = size > 0 && data[0] % 16 < 8;
    }
    int Control(uint8_t requestType, uint8_t, uint16_t, uint16_t, uint8_t* data, uint16_t length) override
    {
        if ((requestType & 0x80) && length > 0)
            memset(data, m_mode, length);
        return length;
    }
    int Bulk(uint8_t endpoint, uint8_t* data, int length) override
    {
        if (!(endpoint & 0x80))
            return length;
        // The later modules read their trailer on its own.
        if (length == kFrameTrailerBytes) {
            memcpy(data, m_trailer, m_trailerGiven);
            return m_trailerGiven;
        }
        const int given = std::max(0, length - m_missing);
        if (!m_pixels.empty() && given > 0) {
            // The pattern repeated: copy what is there, doubling each time.
            int filled = std::min<int>(static_cast<int>(m_pixels.size()), given);
            memcpy(data, m_pixels.data(), filled);
            while (filled < given) {
                const int step = std::min(filled, given - filled);
                memcpy(data + filled, data, step);
                filled += step;
            }
        }
        // The KMT630WQ sends its trailer behind the image on the first pipe.
        if (endpoint == 0x82 && m_trailerBehind && given == length && length >= kFrameTrailerBytes)
            memcpy(data + length - kFrameTrailerBytes, m_trailer, kFrameTrailerBytes);
        return given;
    }

private:
    uint8_t m_mode = 1;
    int m_missing = 0;
    int m_trailerGiven = kFrameTrailerBytes;
    uint8_t m_trailer[kFrameTrailerBytes] = {};
    std::vector<uint8_t> m_pixels;
    bool m_trailerBehind = false;
};

struct Rig {
    ostrel::usb::SimulatedUsbBus bus;
    std::shared_ptr<InputModule> input = std::make_shared<InputModule>();
    CKMT630WQ kmt630;
    CKMT730WQ kmt730;
    CKMT640WQ kmt640;
    std::vector<uint8_t> frame = std::vector<uint8_t>(kRawFrameBytes + kFrameTrailerBytes);

    Rig()
    {
        ostrel::usb::SetUsbBus(&bus);
        SetScannerVendorId(kVendor);
        bus.Plug(kVendor, kProductKMT630WQ, "", input);
        bus.Plug(kVendor, kProductKMT730WQ, "", input);
        bus.Plug(kVendor, kProductKMT640WQ, "", input);
        const uint8_t started[2] = {0, 2}; // a started KMT730WQ skips its register table
        input->Set(started, sizeof(started));
        kmt630.OpenModule(0);
        kmt730.OpenModule(1);
        kmt640.OpenModule(2);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    if (size == 0)
        return 0;
    rig.input->Set(data, size);
    uint32_t value = 0;
    // Two overlapped pipes start a thread a frame: one input in sixteen.
    const int kind = data[0] % 16;
    if (kind < 8) {
        rig.kmt630.m_nPipeMode = kind == 0 ? 0 : 1;
        rig.kmt630.ReadFrame(rig.frame.data(), 128 * (1 + data[0] / 16), &value);
    } else if (kind < 12) {
        rig.kmt730.m_modeByte = size > 1 ? data[1] : 0;
        rig.kmt730.ReadFrame(&value, rig.frame.data());
    } else {
        rig.kmt640.m_modeByte = size > 1 ? data[1] : 0;
        rig.kmt640.ReadFrame(&value, rig.frame.data());
    }
    return 0;
}
