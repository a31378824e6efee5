#pragma once

// The console's compiled-in resources: the string table and the images.

#include <cstddef>
#include <string>

namespace ostrel::res {

// The text of a string-table id, or an empty text when the table has none.
const char* LoadStringId(int id);
// True when the table has a text for the id.
bool HasString(int id);
// Every id of the table, in ascending order (for checks of the table itself).
size_t StringCount();
int StringIdAt(size_t index);
// The first id found twice across the string files, or 0 when every id is unique.
int DuplicateStringId();

struct EmbeddedFile {
    const unsigned char* data;
    unsigned long size;
    explicit operator bool() const { return data != nullptr; }
};
// A file of resources/icons by its name ("device_kavio.png"); empty when missing.
EmbeddedFile FindEmbeddedFile(const char* name);

} // namespace ostrel::res
