#pragma once

// Splitting a delimited text, as the template log's entries, CSV import lines
// and event texts need it.

#include <string>
#include <string_view>
#include <vector>

// Empties `parts` and fills it with the pieces of `text` between the
// occurrences of `delimiter` (matched whole and case-sensitively): an empty
// piece between two delimiters in a row or before a leading one is kept, an
// empty piece after a trailing one is not; an empty text gives no piece. The
// number of pieces. An empty delimiter gives the whole text as one piece (or
// none for an empty text).
int SplitString(std::vector<std::string>& parts, std::string_view text, std::string_view delimiter);
