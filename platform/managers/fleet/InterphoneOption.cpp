// The interphone option of the Kavio and the Tarvo: whether the terminal
// offers its interphone.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/fleet/SectionCalls.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

// Reads the option through SectionCall into a local byte, so *pOption keeps its old value when the
// call fails. A non-zero byte is reported as 1: a reader holding 2 gives 1.
OSTREL_EXPORT int GetInterphoneOptionFromDevice(DeviceListItem* pDevice, uint8_t* pOption)
{
    if (!pDevice || !pOption)
        return ostrel::store::kInvalidParam;
    uint8_t option = 0;
    const int result = ostrel::fleet::SectionCall(__func__, {MODEL_KAVIO, MODEL_TARVO}, false, pDevice,
                                                  {{ostrel::sim::kSectionInterphoneOption, &option, 1}});
    if (result < 0)
        return result;
    *pOption = option != 0 ? 1 : 0;
    return 0;
}

OSTREL_EXPORT int SetInterphoneOptionToDevice(DeviceListItem* pDevice, uint8_t nOption)
{
    if (!pDevice)
        return ostrel::store::kInvalidParam;
    // The option is a flag, so 2 and above are refused before SectionCall runs and nothing reaches
    // the reader.
    if (nOption > 1)
        return ostrel::store::kInvalidParam;
    uint8_t option = nOption;
    return ostrel::fleet::SectionCall(__func__, {MODEL_KAVIO, MODEL_TARVO}, true, pDevice,
                                      {{ostrel::sim::kSectionInterphoneOption, &option, 1}});
}
