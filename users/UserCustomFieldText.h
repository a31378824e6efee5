#pragma once

// The texts of custom fields: the definitions' kinds and options, and how a
// user's value text reads. No windows here.

#include <string>
#include <string_view>
#include <vector>

#include "app/records/UserRecords.h"

// Text kinds of text fields.
constexpr int kCustomTextAny = 1;
constexpr int kCustomTextDigits = 2;

// The name of a field type ("Edit", "Combobox", "Checkbox", "Date" for 1 to
// 4); empty for another type.
std::string CustomFieldTypeName(int nType);

// The options of a list field: its data split at ";", up to the first empty option.
std::vector<std::string> SplitCustomOptions(std::string_view data);

// A date field's value "year-month-day" (as "%d-%d-%d" writes it). False when
// one of the three parts is missing or they name no calendar date.
struct CustomDate {
    int nYear = 0;
    int nMonth = 0; // 1-12
    int nDay = 0;
};
bool ParseCustomDate(std::string_view text, CustomDate& date);

// The text of a fixed-size record field, up to its terminator.
template <size_t N>
std::string_view FieldView(const char (&field)[N])
{
    size_t length = 0;
    while (length < N && field[length] != '\0')
        ++length;
    return {field, length};
}
