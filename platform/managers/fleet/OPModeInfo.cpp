// The operation-mode section of the newer readers (Kavio, Tarvo, Lunet): its
// second record, the fingerprint matching options. The first record comes
// with the operation-mode pages.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

using ostrel::store::kInvalidParam;

// Checks the reader for an operation of `model`: 0 or the code to answer.
int CheckTarget(const char* operation, DeviceListItem* pDevice, void* pOPModeInfo, uint32_t model)
{
    if (!pDevice || pOPModeInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(operation, pDevice->nDeviceID))
        return injected;
    if (int state = ostrel::sim::CheckReader(pDevice->nDeviceID); state < 0)
        return state;
    const int actual = ostrel::sim::ReaderModel(pDevice->nDeviceID);
    if (actual < 0)
        return actual;
    return static_cast<uint32_t>(actual) == model ? 0 : kInvalidParam;
}

int SelectOPMode(const char* operation, uint32_t model, DeviceListItem* pDevice, void* pOPModeInfo,
                 MatchingOptionInfo* pMatching)
{
    if (int result = CheckTarget(operation, pDevice, pOPModeInfo, model))
        return result;
    if (!pMatching)
        return 0;
    int result = ostrel::sim::ReadSection(pDevice->nDeviceID, ostrel::sim::kSectionMatchingOption, pMatching,
                                          sizeof *pMatching);
    return result < 0 ? result : 0;
}

int UpdateOPMode(const char* operation, uint32_t model, DeviceListItem* pDevice, void* pOPModeInfo,
                 MatchingOptionInfo* pMatching)
{
    if (int result = CheckTarget(operation, pDevice, pOPModeInfo, model))
        return result;
    if (!pMatching)
        return 0;
    return ostrel::sim::WriteSection(pDevice->nDeviceID, ostrel::sim::kSectionMatchingOption, pMatching,
                                     sizeof *pMatching);
}

} // namespace

OSTREL_EXPORT int SelectOPModeInfoFromKVO(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return SelectOPMode(__func__, MODEL_KAVIO, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int UpdateOPModeInfoToKVO(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return UpdateOPMode(__func__, MODEL_KAVIO, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int SelectOPModeInfoFromTRV(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return SelectOPMode(__func__, MODEL_TARVO, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int UpdateOPModeInfoToTRV(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return UpdateOPMode(__func__, MODEL_TARVO, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int SelectOPModeInfoFromLNT(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return SelectOPMode(__func__, MODEL_LUNET, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int UpdateOPModeInfoToLNT(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return UpdateOPMode(__func__, MODEL_LUNET, pDevice, pOPModeInfo, pMatching);
}
