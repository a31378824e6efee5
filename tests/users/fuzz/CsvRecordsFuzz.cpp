// Fuzz target: a CSV file of users as the import reads it. The first input
// byte chooses the field capacity; the rest is the file. Every record is read
// and each record's cells are turned into a user's exchange record.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "users/io/CsvRead.h"
#include "users/io/UserImportCells.h"

using namespace ostrel::userio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t capacity = data[0] % 32;
    // The text is copied so that reading past its end is caught.
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    (void)ostrel::csv::CsvColumnCount(ostrel::csv::CsvFirstLine(file));

    UserCustomFieldInfo list{};
    list.nType = CUSTOM_FIELD_LIST;
    list.nSlot = 19;
    std::memcpy(list.szData, "A;B;C", 5);
    const std::vector<UserCustomFieldInfo> custom{list};

    ostrel::csv::CsvRecordReader reader(file);
    std::vector<std::string> fields;
    size_t last = reader.Position();
    for (;;) {
        const ostrel::csv::CsvStatus status = reader.Next(fields, capacity);
        if (status == ostrel::csv::CsvStatus::End)
            break;
        if (reader.Position() <= last || reader.Position() > reader.Size())
            __builtin_trap(); // every record moves on
        last = reader.Position();
        if (fields.size() > capacity)
            __builtin_trap();
        UserExchangeRecord record{};
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].size() > ostrel::csv::kMaxCsvFieldBytes || !ostrel::csv::IsCsvText(fields[i]))
                __builtin_trap();
            FillImportCell(record, static_cast<int>(i % kImportFieldCount), fields[i], custom);
        }
    }
    return 0;
}
