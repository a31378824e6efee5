// The Wiegand interface of the readers: the input/output record, the 300-byte
// Wiegand section (the Kavio's own, the first generation's inside its
// whole-device record) and the Lunet family's 368-byte section.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/fleet/SectionCalls.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

using ostrel::fleet::SectionCall;
using ostrel::fleet::SectionPart;
namespace sim = ostrel::sim;

// Turns each exported call into one SectionCall that carries a single SectionPart. The exported
// functions come in read and write pairs that differ only in the write flag, and each hands down
// its own name as the operation. The helpers between them reject a null record, then settle the
// models to name, the section key and the record's address and size. The caller's record serves
// both directions, and the result is whatever SectionCall returns.
constexpr std::initializer_list<uint32_t> kFirstGeneration = {MODEL_ORVEX, MODEL_SELKA, MODEL_WENLO, MODEL_YARROW,
                                                              MODEL_RUNDO};
constexpr std::initializer_list<uint32_t> kLunetFamily = {MODEL_LUNET, MODEL_TARVO, MODEL_VIMRA, MODEL_ULVAN};

int IOConfigCall(const char* operation, bool write, DeviceListItem* pDevice, IOConfig* pConfig)
{
    if (!pConfig)
        return ostrel::store::kInvalidParam;
    // The five models after Kavio are spelled out here, so a change to kFirstGeneration does not
    // reach this call.
    return SectionCall(operation, {MODEL_KAVIO, MODEL_ORVEX, MODEL_SELKA, MODEL_WENLO, MODEL_YARROW, MODEL_RUNDO},
                       write, pDevice, {SectionPart{sim::kSectionIOConfig, pConfig, sizeof *pConfig}});
}

int FormatCall(const char* operation, bool write, DeviceListItem* pDevice, WiegandFormat* pFormat)
{
    // pDevice is tested here because its nDeviceID is read below, before SectionCall gets the
    // pointer; the other two helpers only pass it on.
    if (!pDevice || !pFormat)
        return ostrel::store::kInvalidParam;
    const int model = sim::ReaderModel(pDevice->nDeviceID);
    // Once set, the flag survives the later passes through the ||. MODEL_WENLO, third in the list,
    // sets it; a model outside the list, such as MODEL_TARVO, leaves it false and goes on to the
    // call that names Kavio.
    bool firstGeneration = false;
    for (uint32_t m : kFirstGeneration)
        firstGeneration = firstGeneration || model == static_cast<int>(m);
    // The first generation keeps the section inside its whole-device record.
    if (firstGeneration)
        return SectionCall(operation, kFirstGeneration, write, pDevice,
                           {SectionPart{sim::kSectionWiegand, pFormat, sizeof *pFormat}});
    // The record type and size are the same in both branches; only the section key and the models
    // named differ.
    return SectionCall(operation, {MODEL_KAVIO}, write, pDevice,
                       {SectionPart{sim::kSectionWiegandFormat, pFormat, sizeof *pFormat}});
}

int ConfigCall(const char* operation, bool write, DeviceListItem* pDevice, WiegandConfig* pConfig)
{
    if (!pConfig)
        return ostrel::store::kInvalidParam;
    return SectionCall(operation, kLunetFamily, write, pDevice,
                       {SectionPart{sim::kSectionWiegandConfig, pConfig, sizeof *pConfig}});
}

} // namespace

OSTREL_EXPORT int GetIOConfigFromDevice(DeviceListItem* pDevice, IOConfig* pConfig)
{
    return IOConfigCall(__func__, false, pDevice, pConfig);
}

OSTREL_EXPORT int SetIOConfigToDevice(DeviceListItem* pDevice, IOConfig* pConfig)
{
    return IOConfigCall(__func__, true, pDevice, pConfig);
}

OSTREL_EXPORT int SelectWiegandConfigFromDevice(DeviceListItem* pDevice, WiegandFormat* pFormat)
{
    return FormatCall(__func__, false, pDevice, pFormat);
}

OSTREL_EXPORT int UpdateWiegandConfigToDevice(DeviceListItem* pDevice, WiegandFormat* pFormat)
{
    return FormatCall(__func__, true, pDevice, pFormat);
}

OSTREL_EXPORT int SelectWiegandConfigFromTarvo(DeviceListItem* pDevice, WiegandConfig* pConfig)
{
    return ConfigCall(__func__, false, pDevice, pConfig);
}

OSTREL_EXPORT int UpdateWiegandConfigToTarvo(DeviceListItem* pDevice, WiegandConfig* pConfig)
{
    return ConfigCall(__func__, true, pDevice, pConfig);
}
