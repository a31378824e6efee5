// The readers named in a text: a demonstration's network, from
// $OSTREL_SIM_READERS. A decoder of outside text, without the store.

#include <charconv>
#include <string>

#include "app/records/DeviceSearch.h"
#include "platform/managers/sim/Sim.h"

namespace ostrel::sim {
namespace {

bool ParseNumber(std::string_view digits, uint32_t& value)
{
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be digits: from_chars stops at the x of "12x", so `end` falls short, and
    // a value too large for 32 bits sets `error`.
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

// Four numbers of 0 to 255 between dots.
bool IsIPv4Address(std::string_view text)
{
    for (int part = 0; part < 4; ++part) {
        // The last part takes all that is left, so in "1.2.3.4.5" it is "4.5", which ParseNumber
        // refuses. A part longer than three characters fails before it is parsed.
        const size_t dot = part < 3 ? text.find('.') : text.size();
        uint32_t value = 0;
        if (dot == std::string_view::npos || dot > 3 || !ParseNumber(text.substr(0, dot), value) || value > 255)
            return false;
        text = part < 3 ? text.substr(dot + 1) : std::string_view();
    }
    return true;
}

} // namespace

// A malformed entry is skipped and reading goes on behind the next comma, so one bad entry doesn't
// lose the others. Order is kept and duplicates are not merged.
std::vector<NetworkReader> ParseReaderList(std::string_view text)
{
    std::vector<NetworkReader> readers;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view entry = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);

        const size_t colon = entry.find(':');
        const size_t at = entry.find('@');
        if (colon == std::string_view::npos || at == std::string_view::npos || at < colon)
            continue;
        uint32_t number = 0;
        uint32_t model = 0;
        const std::string_view numberText = entry.substr(0, colon);
        const std::string_view modelText = entry.substr(colon + 1, at - colon - 1);
        const std::string_view address = entry.substr(at + 1);
        // The number must fit in 24 bits, since it is combined with the marker bits by OR below.
        if (!ParseNumber(numberText, number) || number == 0 || number > 0x00FFFFFF || !ParseNumber(modelText, model) ||
            model > MODEL_RUNDO || model == MODEL_ZELK_IO || model == MODEL_MORVIO || address.empty() ||
            address.size() >= 32)
            continue;

        NetworkReader reader{};
        reader.deviceId = kDeviceIdMarkerBits | number;
        reader.model = model;
        reader.slot = -1;
        // Both USB forms match by exact text and leave the reader's address unset.
        if (address == "usb") {
            reader.connType = CONN_USB;
        } else if (address == "vusb") {
            reader.connType = CONN_VIRTUAL_USB;
        } else if (address.size() > 3 && address.substr(0, 3) == "COM") {
            uint32_t port = 0;
            // "COM3" passes with port 3 and keeps the full "COM3" as its address; "COM0" and
            // "COMx" are skipped. A bare "COM" is too short for this branch and fails as an IPv4
            // address.
            if (!ParseNumber(address.substr(3), port) || port == 0)
                continue;
            reader.connType = CONN_RS232;
            reader.address = std::string(address);
        } else {
            if (!IsIPv4Address(address))
                continue;
            reader.connType = CONN_ETHERNET;
            reader.address = std::string(address);
        }
        readers.push_back(reader);
    }
    return readers;
}

} // namespace ostrel::sim
