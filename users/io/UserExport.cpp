/*
 * Builds the text of each user column and writes the rows to a file. The file writer takes one
 * record at a time, the row builder picks the chosen columns, and the value function maps a column
 * number to record fields, passing custom columns on to a formatter that goes by field type.
 * Department names and custom-field definitions come from the context handed in, so no state is
 * kept between calls.
 */
#include "users/io/UserExport.h"

#include <cstdlib>
#include <fstream>

#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/core/CsvWrite.h"
#include "users/io/TextSplit.h"

namespace ostrel::userio {
namespace {

// A text read as a number the way C reads it with base 0 (hex "0x..", octal "0..").
unsigned long ReadNumber(std::string_view text, int base)
{
    // strtoul needs a terminated string, which a view does not promise.
    const std::string copy(text);
    return std::strtoul(copy.c_str(), nullptr, base);
}

const char* AuthModeText(int32_t mode)
{
    switch (mode) {
    case AUTH_DEVICE_DEFAULT: return "Device Default";
    case AUTH_FINGER_ONLY: return "Finger only";
    case AUTH_FINGER_AND_PASSWORD: return "Finger and Password";
    case AUTH_FINGER_OR_PASSWORD: return "Finger or Password";
    case AUTH_PASSWORD_ONLY: return "Password only";
    case AUTH_CARD_ONLY: return "Card Only";
    // A mode not listed leaves the cell empty.
    default: return "";
    }
}

} // namespace

std::string ExportCardText(const UserHeaderInfo& header)
{
    const std::string_view card = RecordTextOf(header.szCardID);
    const std::string_view custom = RecordTextOf(header.szCustomID);
    if (ReadNumber(card, 10) == 0 && ReadNumber(custom, 10) == 0)
        return {};
    if (header.nCardType == CARD_MIFARE_SECURE) {
        // A custom value of 0x1234 gives 4 from bits 0-3, 35 from bits 4-10 and 2 from bits 11-30,
        // so the text ends in "-4-35-2".
        const unsigned long value = ReadNumber(custom, 0);
        return std::string(card) + "-" + std::to_string(value & 0xF) + "-" + std::to_string((value >> 4) & 0x7F) + "-" +
               std::to_string((value >> 11) & 0xFFFFF);
    }
    return std::string(card) + "-" + std::string(custom);
}

std::string FormatCustomFieldValue(const std::vector<UserCustomFieldInfo>& customFields, int k,
                                   const UserSubInfo& fields, const std::string& today)
{
    if (k < 0 || static_cast<size_t>(k) >= customFields.size())
        return {};
    const UserCustomFieldInfo& field = customFields[static_cast<size_t>(k)];
    // k counts the definitions, while nSlot is the place in the user's record; both are checked
    // before they index anything.
    if (field.nSlot < 0 || field.nSlot >= kUserSubInfoSlots)
        return {};
    const std::string text(RecordTextOf(fields.szField[field.nSlot]));
    switch (field.nType) {
    case CUSTOM_FIELD_TEXT:
        return text;
    case CUSTOM_FIELD_LIST: {
        // A text with no number reads as 0 and a negative number is raised to 0, so both give the
        // first option. With the options "A;B;C", "2" gives "C" and "3" gives an empty text.
        long n = std::strtol(text.c_str(), nullptr, 10);
        if (n < 0)
            n = 0;
        std::vector<std::string> options;
        SplitString(options, RecordTextOf(field.szData), ";");
        return static_cast<size_t>(n) < options.size() ? options[static_cast<size_t>(n)] : std::string();
    }
    case CUSTOM_FIELD_CHECK:
        return std::strtol(text.c_str(), nullptr, 10) != 0 ? "Y" : "N";
    case CUSTOM_FIELD_DATE:
        return text.empty() ? today : text;
    default:
        return {};
    }
}

std::string ExportUserValue(const UserExchangeRecord& record, int column, const ExportContext& context)
{
    const UserHeaderInfo& header = record.header;
    switch (column) {
    case 0: return std::string(RecordTextOf(header.szUserID));
    case 1: return std::string(RecordTextOf(header.szName));
    case 2: {
        const std::string_view text = RecordTextOf(header.szDepartment);
        // Both the ID and the key must match; otherwise the department text of the record is
        // written as it stands.
        for (const DepartmentInfo& department : context.departments)
            if (department.nDepartmentIdn == record.nDepartmentIdn && RecordTextOf(department.szKey) == text)
                return std::string(RecordTextOf(department.szName));
        return std::string(text);
    }
    case 3: return std::string(RecordTextOf(record.szEmail));
    case 4: return std::string(RecordTextOf(record.szTelephone));
    case 5: return FormatDateTime(header.nStartTime);
    case 6: return FormatDateTime(header.nExpiryTime);
    case 7: return header.nLevel == USER_LEVEL_ADMIN ? "Admin User" : "Normal User";
    case 8: return AuthModeText(header.nAuthMode);
    case 9: return std::to_string(header.nFingerCount);
    case 10: return ExportCardText(header);
    case 11: return header.bBypass ? "Y" : "N";
    default:
        // Columns 12 to 27 are the custom columns 0 to 15.
        if (column >= 12 && column < kExportUserColumns)
            return FormatCustomFieldValue(context.customFields, column - 12, record.subInfo, context.today);
        return {};
    }
}

std::string ExportUserRow(const UserExchangeRecord& record, const std::vector<int>& selected,
                          const std::vector<std::string>& captions, const ExportContext& context)
{
    std::vector<std::string> values;
    // The shorter of the two lists sets the end, so a flag past the last caption is ignored.
    for (size_t column = 0; column < selected.size() && column < captions.size(); ++column)
        if (selected[column] && !captions[column].empty())
            values.push_back(ExportUserValue(record, static_cast<int>(column), context));
    return ostrel::csv::CsvRow(values);
}

ExportResult WriteUserCsv(const std::string& path, const std::vector<const UserExchangeRecord*>& records,
                          const std::vector<int>& selected, const std::vector<std::string>& captions,
                          const ExportContext& context, const std::function<void(int)>& progress)
{
    // Tested before the file is opened, because opening empties it, and because the percentage
    // below divides by the record count.
    if (records.empty())
        return ExportResult::NoData;
    // Binary mode keeps the line ends as written, with no translation of the line feed.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return ExportResult::CannotOpen;
    size_t done = 0;
    for (const UserExchangeRecord* record : records) {
        file << ExportUserRow(*record, selected, captions, context) << ostrel::csv::kCsvLineEnd;
        ++done;
        if (progress)
            progress(static_cast<int>(done * 100 / records.size()));
    }
    // Buffered output may fail as late as this, so success is decided after the close.
    file.close();
    return file ? ExportResult::Done : ExportResult::WriteFailed;
}

} // namespace ostrel::userio
