#pragma once

// Writing CSV: one field or one row of fields as a spreadsheet reads them back
// unchanged. A field holding a comma, a double quote, a CR or an LF is put in
// double quotes with its quotes doubled (RFC 4180). A field beginning with
// "=", "+", "-", "@", a TAB or a CR gets a leading apostrophe, so that a
// spreadsheet shows it as text instead of running it as a formula.

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::csv {

// The field as it goes into a row.
std::string CsvField(std::string_view text);
// The fields, each made safe by CsvField, joined with ","; no line end.
std::string CsvRow(const std::vector<std::string>& fields);

// The line end between rows.
inline constexpr std::string_view kCsvLineEnd = "\r\n";

} // namespace ostrel::csv
