/*
 * Reads and writes the numbers and fixed-width texts of an interphone record at byte offsets, and
 * judges firmware and address texts. Offsets are not checked here, so the caller's must lie inside
 * the record.
 */
#include "readers/pages/interphone/InterphoneRecord.h"
#include "readers/pages/TextFit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ostrel::readers::interphone {

uint32_t Word(const InterphoneConfig& config, int offset)
{
    // Copied bytewise, since a byte offset promises no alignment; the value is in host byte order.
    uint32_t v;
    std::memcpy(&v, config.data + offset, sizeof v);
    return v;
}

void SetWord(InterphoneConfig& config, int offset, uint32_t value)
{
    std::memcpy(config.data + offset, &value, sizeof value);
}

std::string FieldText(const InterphoneConfig& config, TextField field)
{
    const char* start = reinterpret_cast<const char*>(config.data + field.offset);
    const void* end = std::memchr(start, '\0', static_cast<size_t>(field.width));
    const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - start)
                              : static_cast<size_t>(field.width);
    return std::string(start, length);
}

void SetFieldText(InterphoneConfig& config, TextField field, const std::string& text)
{
    uint8_t* start = config.data + field.offset;
    std::memset(start, 0, static_cast<size_t>(field.width));
    // The field was zeroed first, so nothing of a longer old text survives and a 16-byte field
    // keeps a NUL after at most 15 bytes.
    const std::string fitted = FitUtf8(text, static_cast<size_t>(field.width - 1));
    std::memcpy(start, fitted.data(), fitted.size());
}

bool OffersVideophone(const wxString& firmware)
{
    const std::string text = firmware.utf8_string();
    if (text.size() < 4)
        return false;
    // "V1.12" gives "1.1" and passes; "V1.09" gives "1.0" and does not.
    const std::string number = text.substr(1, 3);
    return std::strtof(number.c_str(), nullptr) >= 1.1f;
}

bool IsIPv4Address(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

} // namespace ostrel::readers::interphone
