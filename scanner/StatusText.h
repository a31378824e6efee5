#pragma once

// The status texts of the scanner library, the extractor and the matcher:
// one table each, looked up the same way.

#include <cstddef>

struct StatusText {
    int code;
    const char* text;
};

// Writes the text of `status` from `table` into `text`: 0; -1 with
// "Undefined status" for a code the table does not hold; -112 for a null
// buffer.
int WriteStatusText(const StatusText* table, size_t count, int status, char* text);

template <size_t N>
int WriteStatusText(const StatusText (&table)[N], int status, char* text)
{
    return WriteStatusText(table, N, status, text);
}
