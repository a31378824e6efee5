// The operation-mode section of the readers configured one page at a time:
// the operation-mode record and the second record (fingerprint matching
// options, or the Vimra's face-matching options), one operation pair per model.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/fleet/SectionCalls.h"
#include "platform/managers/sim/Sim.h"

namespace {

using ostrel::fleet::SectionPart;

int OPModeCall(const char* operation, uint32_t model, bool write, DeviceListItem* pDevice, void* pOPModeInfo,
               const char* secondSection, void* pSecond, size_t secondSize)
{
    return ostrel::fleet::SectionCall(operation, {model}, write, pDevice,
                                      {SectionPart{ostrel::sim::kSectionOPModeInfo, pOPModeInfo, OPModeInfoSize(model)},
                                       SectionPart{secondSection, pSecond, secondSize}});
}

int MatchingCall(const char* operation, uint32_t model, bool write, DeviceListItem* pDevice, void* pOPModeInfo,
                 MatchingOptionInfo* pMatching)
{
    return OPModeCall(operation, model, write, pDevice, pOPModeInfo, ostrel::sim::kSectionMatchingOption, pMatching,
                      sizeof(MatchingOptionInfo));
}

} // namespace

OSTREL_EXPORT int SelectOPModeInfoFromKVO(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return MatchingCall(__func__, MODEL_KAVIO, false, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int UpdateOPModeInfoToKVO(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return MatchingCall(__func__, MODEL_KAVIO, true, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int SelectOPModeInfoFromTRV(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return MatchingCall(__func__, MODEL_TARVO, false, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int UpdateOPModeInfoToTRV(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return MatchingCall(__func__, MODEL_TARVO, true, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int SelectOPModeInfoFromLNT(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return MatchingCall(__func__, MODEL_LUNET, false, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int UpdateOPModeInfoToLNT(DeviceListItem* pDevice, void* pOPModeInfo, MatchingOptionInfo* pMatching)
{
    return MatchingCall(__func__, MODEL_LUNET, true, pDevice, pOPModeInfo, pMatching);
}

OSTREL_EXPORT int SelectOPModeInfoFromVMR(DeviceListItem* pDevice, void* pOPModeInfo, FaceMatchingOption* pFace)
{
    return OPModeCall(__func__, MODEL_VIMRA, false, pDevice, pOPModeInfo, ostrel::sim::kSectionFaceOption, pFace,
                      sizeof(FaceMatchingOption));
}

OSTREL_EXPORT int UpdateOPModeInfoToVMR(DeviceListItem* pDevice, void* pOPModeInfo, FaceMatchingOption* pFace)
{
    return OPModeCall(__func__, MODEL_VIMRA, true, pDevice, pOPModeInfo, ostrel::sim::kSectionFaceOption, pFace,
                      sizeof(FaceMatchingOption));
}

// The Ulvan keeps no second record: a second pointer gives -307.
OSTREL_EXPORT int SelectOPModeInfoFromULV(DeviceListItem* pDevice, void* pOPModeInfo, void* pSecond)
{
    return OPModeCall(__func__, MODEL_ULVAN, false, pDevice, pOPModeInfo, "", pSecond, 0);
}

OSTREL_EXPORT int UpdateOPModeInfoToULV(DeviceListItem* pDevice, void* pOPModeInfo, void* pSecond)
{
    return OPModeCall(__func__, MODEL_ULVAN, true, pDevice, pOPModeInfo, "", pSecond, 0);
}
