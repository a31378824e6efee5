/*
 * Turns the stored form of custom fields into values the program can use: type numbers into names,
 * option data into separate strings, date texts into checked dates. The functions keep no state
 * between calls. The date parser cuts its text at the first two hyphens, then leans on two local
 * helpers for the numbers and leap years.
 */
#include "users/UserCustomFieldText.h"

#include <charconv>

std::string CustomFieldTypeName(int nType)
{
    switch (nType) {
    case CUSTOM_FIELD_TEXT: return "Edit";
    case CUSTOM_FIELD_LIST: return "Combobox";
    case CUSTOM_FIELD_CHECK: return "Checkbox";
    case CUSTOM_FIELD_DATE: return "Date";
    default: return {};
    }
}

std::vector<std::string> SplitCustomOptions(std::string_view data)
{
    std::vector<std::string> options;
    while (!data.empty()) {
        const size_t end = data.find(';');
        const std::string_view option = data.substr(0, end);
        // "a;b;;c" gives a and b; what follows the empty option is dropped.
        if (option.empty())
            break;
        options.emplace_back(option);
        if (end == std::string_view::npos)
            break;
        data.remove_prefix(end + 1);
    }
    return options;
}

namespace {

// The whole part has to be a number: "5x" or " 5" fails.
bool ReadPart(std::string_view part, int& value)
{
    if (part.empty())
        return false;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return error == std::errc() && end == part.data() + part.size();
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

bool ParseCustomDate(std::string_view text, CustomDate& date)
{
    const size_t first = text.find('-');
    if (first == std::string_view::npos)
        return false;
    const size_t second = text.find('-', first + 1);
    if (second == std::string_view::npos)
        return false;
    CustomDate read;
    if (!ReadPart(text.substr(0, first), read.nYear) || !ReadPart(text.substr(first + 1, second - first - 1), read.nMonth) ||
        !ReadPart(text.substr(second + 1), read.nDay))
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (read.nYear < 1 || read.nYear > 9999 || read.nMonth < 1 || read.nMonth > 12 || read.nDay < 1)
        return false;
    // February 2024 allows 28 + 1 = 29 days, February 1900 only 28.
    const int days = kDays[read.nMonth - 1] + (read.nMonth == 2 && IsLeapYear(read.nYear) ? 1 : 0);
    if (read.nDay > days)
        return false;
    // The caller's date stays untouched unless all checks pass.
    date = read;
    return true;
}
