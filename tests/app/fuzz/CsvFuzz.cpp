// Fuzz target: the CSV record reader over any bytes, record after record.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/core/CsvReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    std::string fields[4];
    int count = 0;
    size_t total = 0;
    while (ReadCsvRecord(file, fields, 4, count) == 1 && count > 0) {
        if (count > 4)
            __builtin_trap();
        for (int i = 0; i < count; ++i)
            total += fields[i].size();
        if (total > size)
            __builtin_trap(); // fields never hold more than the file
    }
    std::fclose(file);
    return 0;
}
