#pragma once

// Writing event-log entries to a CSV file: the text of each column of an
// entry, and the file itself. Every value goes through CsvField (quoted where
// it must be, a leading formula character neutralised). No windows here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/records/LogDataInfo.h"
#include "users/io/UserExport.h"

namespace ostrel::userio {

// The log columns: an unnamed first one (never written), then "Date",
// "Device ID", "Device", "Event", "User ID", "User", "Status" and "No".
inline constexpr int kExportLogColumns = 9;

// The names the console knows for devices and users (empty: none).
struct LogExportNames {
    std::function<std::string(uint32_t deviceId)> deviceName;
    std::function<std::string(uint32_t userId)> userName;
};

// The value of a log column for an entry (the raw text, before CsvField).
std::string ExportLogValue(const LogDataInfo& entry, int column, const LogExportNames& names);

// Writes one row per entry whose event code has a known name, each ended by
// "\r\n", with the chosen columns (flag set and caption not empty) in column
// order; `progress` hears the percent after each entry. No entries: NoData.
ExportResult WriteLogCsv(const std::string& path, const std::vector<const LogDataInfo*>& entries,
                         const std::vector<int>& selected, const std::vector<std::string>& captions,
                         const LogExportNames& names, const std::function<void(int)>& progress);

} // namespace ostrel::userio
