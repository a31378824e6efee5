// The network section of the readers configured one page at a time: the
// first record (NetworkInfo) and the serial, wireless and USB records beside
// it, each kept by the reader as its own bytes; and the Kavio's SSL state.

#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel;

namespace {

constexpr std::initializer_list<uint32_t> kKavioFamily = {MODEL_KAVIO};
constexpr std::initializer_list<uint32_t> kTarvoFamily = {MODEL_TARVO, MODEL_ULVAN, MODEL_LUNET, MODEL_VIMRA};

// One record beside the first: its section and where it goes.
struct Companion {
    const char* section;
    void* data;
    size_t size;
};

// The serial, wireless and USB records beside the first, as the caller gave them.
std::array<Companion, 3> Companions(WlanConfig* pWlan, SerialConfig* pSerial, UsbConfig* pUsb)
{
    return {{{sim::kSectionNetworkWlan, pWlan, sizeof(WlanConfig)},
             {sim::kSectionNetworkSerial, pSerial, sizeof(SerialConfig)},
             {sim::kSectionNetworkUsb, pUsb, sizeof(UsbConfig)}}};
}

// Whether the reader's model keeps the section.
bool Keeps(uint32_t deviceId, const char* section)
{
    const int model = sim::ReaderModel(deviceId);
    return model >= 0 && sim::SectionSize(static_cast<uint32_t>(model), section) != 0;
}

int SelectSection(const char* operation, DeviceListItem* pDevice, NetworkInfo* pInfo, WlanConfig* pWlan,
                  SerialConfig* pSerial, UsbConfig* pUsb, std::initializer_list<uint32_t> models)
{
    const auto companions = Companions(pWlan, pSerial, pUsb);
    if (!pDevice)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(operation, pDevice->nDeviceID, models); state < 0)
        return state;
    const uint32_t id = pDevice->nDeviceID;
    // Read whole before anything is handed over: a failure fills nothing.
    NetworkInfo info{};
    if (pInfo)
        if (int read = sim::ReadNetwork(id, &info); read < 0)
            return read;
    std::vector<std::vector<uint8_t>> read;
    for (const Companion& c : companions) {
        read.emplace_back();
        if (!c.data || !Keeps(id, c.section))
            continue;
        read.back().assign(c.size, 0);
        if (int code = sim::ReadSection(id, c.section, read.back().data(), c.size); code < 0)
            return code;
    }
    if (pInfo)
        *pInfo = info;
    size_t index = 0;
    for (const Companion& c : companions) {
        if (!read[index].empty())
            std::memcpy(c.data, read[index].data(), c.size);
        ++index;
    }
    return 0;
}

int UpdateSection(const char* operation, DeviceListItem* pDevice, NetworkInfo* pInfo, WlanConfig* pWlan,
                  SerialConfig* pSerial, UsbConfig* pUsb, std::initializer_list<uint32_t> models)
{
    const auto companions = Companions(pWlan, pSerial, pUsb);
    if (!pDevice)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(operation, pDevice->nDeviceID, models); state < 0)
        return state;
    const uint32_t id = pDevice->nDeviceID;
    return store::WithWriteTx([&](SQLite::Database&) {
        if (pInfo) {
            NetworkInfo info = *pInfo;
            if (info.bServerUse)
                info.bServerUse = kServerUseSection;
            if (int written = sim::WriteNetwork(id, &info); written < 0)
                return written;
        }
        for (const Companion& c : companions)
            if (c.data && Keeps(id, c.section))
                if (int written = sim::WriteSection(id, c.section, c.data, c.size); written < 0)
                    return written;
        return 0;
    });
}

} // namespace

OSTREL_EXPORT int SelectNetworkInfoFromKVO(DeviceListItem* pDevice, NetworkInfo* pInfo, WlanConfig* pWlan,
                                           SerialConfig* pSerial, UsbConfig* pUsb)
{
    return SelectSection(__func__, pDevice, pInfo, pWlan, pSerial, pUsb, kKavioFamily);
}

OSTREL_EXPORT int UpdateNetworkInfoToKVO(DeviceListItem* pDevice, NetworkInfo* pInfo, WlanConfig* pWlan,
                                         SerialConfig* pSerial, UsbConfig* pUsb)
{
    return UpdateSection(__func__, pDevice, pInfo, pWlan, pSerial, pUsb, kKavioFamily);
}

OSTREL_EXPORT int SelectNetworkInfoFromTRV(DeviceListItem* pDevice, NetworkInfo* pInfo, WlanConfig* pWlan,
                                           SerialConfig* pSerial, UsbConfig* pUsb)
{
    return SelectSection(__func__, pDevice, pInfo, pWlan, pSerial, pUsb, kTarvoFamily);
}

OSTREL_EXPORT int UpdateNetworkInfoToTRV(DeviceListItem* pDevice, NetworkInfo* pInfo, WlanConfig* pWlan,
                                         SerialConfig* pSerial, UsbConfig* pUsb)
{
    return UpdateSection(__func__, pDevice, pInfo, pWlan, pSerial, pUsb, kTarvoFamily);
}

OSTREL_EXPORT int GetSSLConfigFromDevice(DeviceListItem* pDevice, SslConfig* pConfig)
{
    if (!pDevice || !pConfig)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(__func__, pDevice->nDeviceID, kKavioFamily); state < 0)
        return state;
    SslConfig config{};
    if (int read = sim::ReadSection(pDevice->nDeviceID, sim::kSectionNetworkSsl, &config, sizeof config); read < 0)
        return read;
    *pConfig = config;
    return 0;
}
