#pragma once

// One record of a comma-separated file, read byte by byte from the file's
// current position, which is left just after the record.
//
// Carriage returns are dropped wherever they stand. A field that begins with
// a double quote is quoted: commas and line feeds inside it are text, two
// double quotes give one, and a single one ends the quoted part (what follows
// it up to the next comma or line end is kept as text). Outside quotes a comma
// ends the field and a line feed ends the record. A record that starts with a
// comma has an empty first field; an empty line is a record of one empty field.

#include <cstdio>
#include <string>

// Stores the fields in fields[0 .. capacity-1] (further fields are read and
// dropped) and their number in `count`: 0 when the file was already at its
// end. Returns 1 after a record or at the end of the file, 0 when reading
// the file failed.
int ReadCsvRecord(FILE* file, std::string* fields, int capacity, int& count);
