#include "app/core/CsvReader.h"

namespace {

// The next byte that is not a carriage return, or EOF.
int NextByte(FILE* file)
{
    int c;
    do
        c = std::getc(file);
    while (c == '\r');
    return c;
}

} // namespace

int ReadCsvRecord(FILE* file, std::string* fields, int capacity, int& count)
{
    count = 0;
    if (!file)
        return 0;
    std::string field;
    bool begun = false;   // a byte of this record has been read
    bool quoted = false;  // inside a quoted part
    bool fieldHasText = false; // the field has begun (a quote then is text)
    auto store = [&] {
        if (fields && count < capacity)
            fields[count++] = field; // beyond the capacity fields are dropped
        field.clear();
        fieldHasText = false;
    };
    for (;;) {
        int c = NextByte(file);
        if (c == EOF) {
            if (std::ferror(file))
                return 0;
            if (begun)
                store();
            return 1;
        }
        begun = true;
        if (quoted) {
            if (c != '"') {
                field += char(c);
                continue;
            }
            int next = NextByte(file);
            if (next == '"') {
                field += '"';
                continue;
            }
            quoted = false;
            if (next != EOF)
                std::ungetc(next, file);
            else if (std::ferror(file))
                return 0;
            continue;
        }
        if (c == ',') {
            store();
        } else if (c == '\n') {
            store();
            return 1;
        } else if (c == '"' && !fieldHasText) {
            quoted = true;
            fieldHasText = true;
        } else {
            field += char(c);
            fieldHasText = true;
        }
    }
}
