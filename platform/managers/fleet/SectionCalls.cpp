#include "platform/managers/fleet/SectionCalls.h"

#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::fleet {

int SectionCall(const char* operation, std::initializer_list<uint32_t> models, bool write, DeviceListItem* pDevice,
                std::initializer_list<SectionPart> parts)
{
    if (!pDevice)
        return store::kInvalidParam;
    if (int result = sim::BeginReaderCall(operation, pDevice->nDeviceID, models))
        return result;
    const uint32_t id = pDevice->nDeviceID;
    auto each = [&] {
        for (const SectionPart& part : parts) {
            if (!part.data)
                continue;
            const int result = write ? sim::WriteSection(id, part.section, part.data, part.size)
                                     : sim::ReadSection(id, part.section, part.data, part.size);
            if (result < 0)
                return result;
        }
        return 0;
    };
    if (!write)
        return each();
    return store::WithWriteTx([&](SQLite::Database&) { return each(); });
}

} // namespace ostrel::fleet
