// Devices reached over UDP at their address: network configuration, system
// block and restart. A device answers only at the address it has.

#include <cstring>
#include <string>

#include "app/records/RecordText.h"
#include "app/records/ops/DeployOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel;

namespace {

// Serves network configuration, the system block and restart for a device called by its IP
// address. Each exported call goes through BeginUdpCall, which checks the pointers, starts the
// reader call and compares the given address with the one the device holds; nothing is read,
// written or restarted until it has answered 0. The configuration calls translate the server-use
// value between its UDP form and the stored section's form. The system block comes in two layouts,
// and the model and the caller's length must agree on one.
bool ShortSystemForm(uint32_t model)
{
    return model == MODEL_KAVIO || model == MODEL_TARVO || model == MODEL_ULVAN || model == MODEL_LUNET ||
           model == MODEL_VIMRA;
}

bool LongSystemForm(uint32_t model)
{
    return model == MODEL_ORVEX || model == MODEL_SELKA || model == MODEL_WENLO || model == MODEL_YARROW ||
           model == MODEL_RUNDO;
}

// The start of an operation on the device at `szIPAddress`: 0, or the code to answer.
int BeginUdpCall(const char* operation, DeviceListItem* pDevice, const char* szIPAddress)
{
    if (!pDevice || !szIPAddress)
        return store::kInvalidParam;
    // Runs before the address check, so a refused reader call is reported with its own code rather
    // than as unreachable.
    if (int state = sim::BeginReaderCall(operation, pDevice->nDeviceID); state < 0)
        return state;
    if (sim::ReaderAddress(pDevice->nDeviceID) != std::string(szIPAddress, strnlen(szIPAddress, 32)))
        return sim::kReaderUnreachable; // nobody answers there
    return 0;
}

} // namespace

OSTREL_EXPORT int ReadConfigUDPFromDevice(DeviceListItem* pDevice, const char* szIPAddress, UdpNetworkConfig* pConfig,
                                          int* pLength)
{
    // The length is input only: it must equal the size of the record exactly, and it is not
    // written back.
    if (!pConfig || !pLength || *pLength != static_cast<int>(sizeof(UdpNetworkConfig)))
        return store::kInvalidParam;
    if (int state = BeginUdpCall(__func__, pDevice, szIPAddress); state < 0)
        return state;
    // Filled locally first, so a failed read leaves the caller's record as it was.
    UdpNetworkConfig config{};
    if (int read = sim::ReadNetwork(pDevice->nDeviceID, &config.net); read < 0)
        return read;
    // Over UDP the device says "server use" with 2.
    if (config.net.bServerUse)
        config.net.bServerUse = kServerUseUdp;
    *pConfig = config;
    return 0;
}

OSTREL_EXPORT int WriteConfigUDPToDevice(DeviceListItem* pDevice, const char* szIPAddress, UdpNetworkConfig* pConfig)
{
    if (!pConfig)
        return store::kInvalidParam;
    if (int state = BeginUdpCall(__func__, pDevice, szIPAddress); state < 0)
        return state;
    // Works on a copy because the server-use value is rewritten for the stored section; the
    // caller's record keeps the UDP value. Zero stays zero, and any other value becomes
    // kServerUseSection.
    NetworkInfo info = pConfig->net;
    if (info.bServerUse)
        info.bServerUse = kServerUseSection;
    return sim::WriteNetwork(pDevice->nDeviceID, &info);
}

OSTREL_EXPORT int ReadConfigSysUDPFromDevice(DeviceListItem* pDevice, const char* szIPAddress, void* pInfo,
                                             int* pLength)
{
    if (!pInfo || !pLength)
        return store::kInvalidParam;
    if (int state = BeginUdpCall(__func__, pDevice, szIPAddress); state < 0)
        return state;
    const int model = sim::ReaderModel(pDevice->nDeviceID);
    // A negative result is an error code and must leave here, before the casts below turn it into
    // a large unsigned model number.
    if (model < 0)
        return model;
    const uint32_t id = pDevice->nDeviceID;
    const std::string modelText = sim::ReaderModelText(id);
    if (ShortSystemForm(static_cast<uint32_t>(model)) && *pLength == static_cast<int>(sizeof(UdpSystemInfoShort))) {
        UdpSystemInfoShort info{};
        info.nDeviceID = id;
        CopyRecordText(info.szMAC, sim::ReaderMac(id));
        CopyRecordText(info.szModel, modelText);
        CopyRecordText(info.szFirmware, sim::ReaderOwnFirmware(id));
        std::memcpy(pInfo, &info, sizeof info);
        return 0;
    }
    if (LongSystemForm(static_cast<uint32_t>(model)) && *pLength == static_cast<int>(sizeof(UdpSystemInfoLong))) {
        UdpSystemInfoLong info{};
        info.nDeviceID = id;
        const std::string mac = sim::ReaderMac(id);
        // Each byte takes three characters of the MAC text, two hex digits and a separator: for i
        // = 1 the digits at 3 and 4 are read, so "1A" there becomes 26.
        for (size_t i = 0; i < 6; ++i)
            info.mac[i] = static_cast<uint8_t>(std::stoul(mac.substr(i * 3, 2), nullptr, 16));
        CopyRecordText(info.szModel, modelText);
        CopyRecordText(info.szFirmware, sim::ReaderOwnFirmware(id));
        std::memcpy(pInfo, &info, sizeof info);
        return 0;
    }
    return store::kInvalidParam; // a module, or the other form's length
}

OSTREL_EXPORT int ResetUDPToDevice(DeviceListItem* pDevice, const char* szIPAddress)
{
    if (int state = BeginUdpCall(__func__, pDevice, szIPAddress); state < 0)
        return state;
    sim::RestartReader(pDevice->nDeviceID);
    return 0;
}
