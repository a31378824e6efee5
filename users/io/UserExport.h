#pragma once

// Writing users to a CSV file: the text of each column of a user's exchange
// record, and the file itself. Every value goes through CsvField (quoted where
// it must be, a leading formula character neutralised). No windows here.

#include <functional>
#include <string>
#include <vector>

#include "app/records/UserRecords.h"

namespace ostrel::userio {

// The user columns: the same 28 as the import's field kinds.
inline constexpr int kExportUserColumns = 28;

// A card number as the export writes it: empty when the card and custom
// texts both read as 0; for a type 1 card "card-version-country-customer"
// from the custom value's bits 0-3, 4-10 and 11-30; else "card-custom".
std::string ExportCardText(const UserHeaderInfo& header);
// The text of custom column k (0-15) for a custom-field block: by the type of
// the k-th defined field; empty without one. `today` is the "%Y-%m-%d" an
// empty date field gives.
std::string FormatCustomFieldValue(const std::vector<UserCustomFieldInfo>& customFields, int k,
                                   const UserSubInfo& fields, const std::string& today);

struct ExportContext {
    std::vector<UserCustomFieldInfo> customFields;
    std::vector<DepartmentInfo> departments;
    std::string today; // "%Y-%m-%d"
};
// The value of a user column for a record (the raw text, before CsvField).
std::string ExportUserValue(const UserExchangeRecord& record, int column, const ExportContext& context);

// The row of a record: the values of the chosen columns (flag set and caption
// not empty) in column order; no line end.
std::string ExportUserRow(const UserExchangeRecord& record, const std::vector<int>& selected,
                          const std::vector<std::string>& captions, const ExportContext& context);

enum class ExportResult { Done, NoData, CannotOpen, WriteFailed };
// Writes one row per record into the file (created or emptied), each ended by
// "\r\n"; `progress` hears the percent after each record.
ExportResult WriteUserCsv(const std::string& path, const std::vector<const UserExchangeRecord*>& records,
                          const std::vector<int>& selected, const std::vector<std::string>& captions,
                          const ExportContext& context, const std::function<void(int)>& progress);

} // namespace ostrel::userio
