// Fuzz target: the list of simulated readers a demonstration names
// ($OSTREL_SIM_READERS) over any text.
#include <cstdint>
#include <string_view>

#include "app/records/DeviceSearch.h"
#include "platform/managers/sim/Sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const ostrel::sim::NetworkReader& reader : ostrel::sim::ParseReaderList(text)) {
        // Every reader parsed is a device of this system at a place that fits a record.
        if (!HasDeviceIdMarkers(reader.deviceId) || DisplayDeviceID(reader.deviceId) == 0 ||
            reader.address.size() >= 32 || reader.model > MODEL_RUNDO)
            __builtin_trap();
    }
    return 0;
}
