#pragma once

// Splitting a delimited text, as the template log's entries, CSV import lines
// and event texts need it.

#include <string>
#include <string_view>
#include <vector>

// Empties `parts` and fills it with the parts of `text` between the
// occurrences of `delimiter` (matched whole and case-sensitively): an empty
// part between two delimiters in a row or before a leading one is kept, an
// empty part after a trailing one is not; an empty text gives no part. The
// number of parts. An empty delimiter gives the whole text as one part (or
// none for an empty text).
int SplitString(std::vector<std::string>& parts, std::string_view text, std::string_view delimiter);
