#include "app/core/CsvWrite.h"

namespace ostrel::csv {

std::string CsvField(std::string_view text)
{
    std::string field;
    field.reserve(text.size() + 3);
    // The starts a spreadsheet takes for a formula, TAB and CR included (it
    // skips them and reads what follows).
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        field += '\'';
    field += text;
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted;
    quoted.reserve(field.size() + 8);
    quoted += '"';
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvRow(const std::vector<std::string>& fields)
{
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            row += ',';
        row += CsvField(fields[i]);
    }
    return row;
}

} // namespace ostrel::csv
