// Notice texts on the readers' screens.

#include <cstring>

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {
constexpr size_t kNoticeBuffer = 1024; // with the terminator
constexpr int kUnsupported = -303;
} // namespace

OSTREL_EXPORT int SetNoticeToDevice(DeviceListItem* pDevice, const char* szNotice)
{
    if (!pDevice || !szNotice)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, pDevice->nDeviceID))
        return injected;
    const size_t length = strnlen(szNotice, kNoticeBuffer);
    if (length == kNoticeBuffer)
        return ostrel::store::kInvalidParam;
    const uint32_t id = pDevice->nDeviceID;
    return ostrel::store::WithWriteTx([&](SQLite::Database&) {
        const int model = ostrel::sim::GetModel(id);
        if (model < 0)
            return model;
        if (!ostrel::sim::HasNoticeDisplay(static_cast<uint32_t>(model)))
            return kUnsupported;
        if (int reachable = ostrel::sim::CheckReachable(id); reachable < 0)
            return reachable;
        return ostrel::sim::WriteSection(id, "notice", std::string(szNotice, length));
    });
}
