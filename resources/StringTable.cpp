/*
 * Looks up compiled-in texts by number in a sorted copy of the string files' entries. The copy is
 * built once, by whichever function here is called first, and later calls search or index that
 * same table. Sorting also puts equal ids side by side, which is how a repeated id is found.
 */
#include "resources/Resources.h"

#include <algorithm>
#include <vector>

namespace ostrel::res {
namespace {

struct StringEntry {
    int id;
    const char* text;
};

const StringEntry kStrings[] = {
#include "AllStrings.inc"
};

struct SortedTable {
    std::vector<StringEntry> entries;
    int duplicate = 0;
    SortedTable()
        : entries(std::begin(kStrings), std::end(kStrings))
    {
        // Stable, so of two entries with one id the earlier in the string files stays first and is
        // the one Find returns.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; });
        for (size_t i = 1; i < entries.size() && !duplicate; ++i)
            if (entries[i].id == entries[i - 1].id)
                duplicate = entries[i].id;
    }
    const StringEntry* Find(int id) const
    {
        auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                   [](const StringEntry& e, int value) { return e.id < value; });
        return (it != entries.end() && it->id == id) ? &*it : nullptr;
    }
};

const SortedTable& Table()
{
    static const SortedTable table;
    return table;
}

} // namespace

const char* LoadStringId(int id)
{
    const StringEntry* entry = Table().Find(id);
    return entry ? entry->text : "";
}

bool HasString(int id)
{
    return Table().Find(id) != nullptr;
}

size_t StringCount()
{
    return Table().entries.size();
}

int StringIdAt(size_t index)
{
    // at() throws std::out_of_range for an index of StringCount() or more.
    return Table().entries.at(index).id;
}

int DuplicateStringId()
{
    return Table().duplicate;
}

} // namespace ostrel::res
