/*
 * Parses dotted version numbers into lists of parts, orders them, and tidies the console's title
 * for display. Texts that do not parse get a place in the order instead of raising an error.
 */
#include "app/core/ServerVersion.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace {

// The parts of a dotted number; nothing when the text is not one.
std::optional<std::vector<unsigned long>> ParseVersion(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return std::nullopt;
    std::vector<unsigned long> parts;
    unsigned long value = 0;
    size_t digits = 0;
    for (size_t i = begin; i <= end; ++i) {
        char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // Checked before the multiplication, so a part stays at or below 1000000009 and fits
            // even a 32-bit unsigned long.
            if (value > 100000000ul)
                return std::nullopt;
            value = value * 10 + static_cast<unsigned long>(c - '0');
            ++digits;
        } else if (c == '.' && digits > 0) {
            // A dot needs digits before it, so ".1" and "1..2" are refused; the check after the
            // loop refuses "1.".
            parts.push_back(value);
            value = 0;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    parts.push_back(value);
    return parts;
}

} // namespace

int CompareVersions(const std::string& a, const std::string& b)
{
    auto left = ParseVersion(a);
    auto right = ParseVersion(b);
    // Two unreadable texts compare equal; otherwise the readable one is newer.
    if (!left || !right)
        return (left ? 1 : 0) - (right ? 1 : 0);
    // The shorter list is filled with zeros, making "1.6" and "1.6.0" equal.
    size_t count = std::max(left->size(), right->size());
    left->resize(count, 0);
    right->resize(count, 0);
    if (*left < *right)
        return -1;
    return *left == *right ? 0 : 1;
}

bool IsSupportedServerVersion(const std::string& version)
{
    return ParseVersion(version).has_value() && CompareVersions(version, kMinimumServerVersion) >= 0;
}

std::string ClientVersionText(const std::string& title)
{
    std::string text = title;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Searches from the start after each removal, so a word formed by joining the remains goes
    // too.
    for (size_t pos; (pos = text.find("PALISAR")) != std::string::npos;)
        text.erase(pos, 7);
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}
