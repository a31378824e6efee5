/*
 * Turns log entries into CSV rows, one chosen column at a time, and writes them to a file in the
 * order given. Device and user names come from callbacks; an absent callback or an empty name
 * gives "Unknown". Entries with an unknown event code give no row.
 */
#include "users/io/LogExport.h"

#include <fstream>

#include "app/core/CsvWrite.h"
#include "app/core/EventNames.h"
#include "app/core/TimeConv.h"

namespace ostrel::userio {

std::string ExportLogValue(const LogDataInfo& entry, int column, const LogExportNames& names)
{
    auto orUnknown = [](std::string text) { return text.empty() ? std::string("Unknown") : text; };
    switch (column) {
    case 1: return FormatDateTime(entry.nTime);
    // The number shown is the low 24 bits, so 0x01000005 gives "5"; the name lookup below gets the
    // full ID.
    case 2: return std::to_string(entry.nDeviceID & 0xFFFFFF);
    case 3: return orUnknown(names.deviceName ? names.deviceName(entry.nDeviceID) : std::string());
    case 4: return GetEventName(entry.nEventCode);
    case 5: return std::to_string(entry.nUserID);
    case 6: return orUnknown(names.userName ? names.userName(entry.nUserID) : std::string());
    default: return {};
    }
}

ExportResult WriteLogCsv(const std::string& path, const std::vector<const LogDataInfo*>& entries,
                         const std::vector<int>& selected, const std::vector<std::string>& captions,
                         const LogExportNames& names, const std::function<void(int)>& progress)
{
    // Returning before the file is opened leaves an existing file untouched and keeps the
    // percentage below from dividing by zero.
    if (entries.empty())
        return ExportResult::NoData;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return ExportResult::CannotOpen;
    size_t done = 0;
    for (const LogDataInfo* entry : entries) {
        if (!IsUnknownEventCode(entry->nEventCode)) {
            std::vector<std::string> values;
            for (size_t column = 0; column < selected.size() && column < captions.size(); ++column)
                if (selected[column] && !captions[column].empty())
                    values.push_back(ExportLogValue(*entry, static_cast<int>(column), names));
            file << ostrel::csv::CsvRow(values) << ostrel::csv::kCsvLineEnd;
        }
        // Skipped entries count too, so progress reaches 100.
        ++done;
        if (progress)
            progress(static_cast<int>(done * 100 / entries.size()));
    }
    // Closing flushes the last bytes, so the stream state is tested afterwards.
    file.close();
    return file ? ExportResult::Done : ExportResult::WriteFailed;
}

} // namespace ostrel::userio
