/*
 * Reads typed site keys as saturating 64-bit decimals, checks their range and splits them into
 * bytes. The validators and SiteKeyTextBytes share SiteKeyTextValue, so what is checked is the
 * value that is stored.
 */
#include "app/core/SiteKeyText.h"

#include <algorithm>
#include <limits>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

int64_t SiteKeyTextValue(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Accumulated as a negative number, whose range holds the smallest value too.
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tests the next step before taking it: at -922337203685477580 a digit 8 still fits and
        // gives the minimum exactly, while a 9 saturates.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so negating it would overflow.
    return value == kMin ? std::numeric_limits<int64_t>::max() : -value;
}

bool IsValidMifareKeyText(std::string_view text)
{
    // Letters are looked for in the whole text because the value stops at the first non-digit:
    // "12a" would otherwise pass as 12.
    return std::none_of(text.begin(), text.end(), IsLetter) && IsValidSiteKeyText(text);
}

bool IsValidIClassKeyText(std::string_view text)
{
    const int64_t value = SiteKeyTextValue(text);
    return value >= 0 && value <= kIClassSiteKeyMaxValue;
}

bool IsValidSiteKeyText(std::string_view text)
{
    const int64_t value = SiteKeyTextValue(text);
    return value >= 0 && value <= kSiteKeyMaxValue;
}

// Does no range check of its own; the value 258 gives the bytes 2, 1, 0, 0, 0, 0.
void SiteKeyTextBytes(std::string_view text, uint8_t* key)
{
    const uint64_t value = static_cast<uint64_t>(SiteKeyTextValue(text));
    for (size_t i = 0; i < kSiteKeyLength; ++i)
        key[i] = static_cast<uint8_t>(value >> (8 * i));
}
