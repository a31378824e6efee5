// The operation-mode section of the newer readers (Kavio, Tarvo, Lunet): its
// second record, the fingerprint matching options. The first record comes
// with the operation-mode pages.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

using ostrel::store::kInvalidParam;

// One call of the section's operations: reads (or writes) the matching
// options of a reader of `model`. 0, or the code to answer.
int OPModeCall(const char* operation, uint32_t model, bool write, DeviceListItem* pDevice, void* pOPModeInfo,
               MatchingOptionInfo* pMatching)
{
    if (!pDevice || pOPModeInfo)
        return kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(operation, pDevice->nDeviceID, {model}))
        return result;
    if (!pMatching)
        return 0;
    const int result =
        write ? ostrel::sim::WriteSection(pDevice->nDeviceID, ostrel::sim::kSectionMatchingOption, pMatching, sizeof *pMatching)
              : ostrel::sim::ReadSection(pDevice->nDeviceID, ostrel::sim::kSectionMatchingOption, pMatching, sizeof *pMatching);
    return result < 0 ? result : 0;
}

} // namespace

OSTREL_EXPORT int SelectOPModeInfoFromKVO(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return OPModeCall(__func__, MODEL_KAVIO, false, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int UpdateOPModeInfoToKVO(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return OPModeCall(__func__, MODEL_KAVIO, true, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int SelectOPModeInfoFromTRV(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return OPModeCall(__func__, MODEL_TARVO, false, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int UpdateOPModeInfoToTRV(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return OPModeCall(__func__, MODEL_TARVO, true, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int SelectOPModeInfoFromLNT(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return OPModeCall(__func__, MODEL_LUNET, false, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int UpdateOPModeInfoToLNT(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return OPModeCall(__func__, MODEL_LUNET, true, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int SelectOPModeInfoFromVMR(DeviceListItem* pDevice, void* pOPModeInfo, int)
{
    if (!pDevice || !pOPModeInfo)
        return kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID, {MODEL_VIMRA}))
        return result;
    const int result = ostrel::sim::ReadSection(pDevice->nDeviceID, ostrel::sim::kSectionVimraOpMode, pOPModeInfo,
                                                kVimraOPModeBytes);
    return result < 0 ? result : 0;
}
