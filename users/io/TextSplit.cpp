/*
 * Cuts a text at each match of a delimiter by shrinking a view from the front, copying just the
 * finished parts into strings.
 */
#include "users/io/TextSplit.h"

int SplitString(std::vector<std::string>& parts, std::string_view text, std::string_view delimiter)
{
    parts.clear();
    if (!delimiter.empty()) {
        for (size_t at = text.find(delimiter); at != std::string_view::npos; at = text.find(delimiter)) {
            parts.emplace_back(text.substr(0, at));
            text.remove_prefix(at + delimiter.size());
        }
    }
    if (!text.empty())
        parts.emplace_back(text);
    return static_cast<int>(parts.size());
}
