/*
 * Links list rows to stored values purely by position, so a control must be filled by FillChoice
 * from the same table that later translates its row, and must keep that order.
 */
#include "readers/pages/ChoiceTable.h"

#include <wx/choice.h>

namespace ostrel::readers {

void FillChoice(wxChoice* choice, std::span<const ChoiceEntry> table)
{
    choice->Clear();
    for (const ChoiceEntry& entry : table)
        choice->Append(wxString::FromUTF8(entry.pszText));
}

int FindChoiceRow(std::span<const ChoiceEntry> table, int value)
{
    for (size_t row = 0; row < table.size(); ++row)
        if (table[row].nValue == value)
            return static_cast<int>(row);
    return -1;
}

std::optional<int> ChoiceValue(std::span<const ChoiceEntry> table, int row)
{
    // With nothing chosen, GetSelection gives wxNOT_FOUND (-1); testing for negatives before the
    // cast keeps it from becoming a huge index.
    if (row < 0 || static_cast<size_t>(row) >= table.size())
        return std::nullopt;
    return table[static_cast<size_t>(row)].nValue;
}

int SelectChoiceValue(wxChoice* choice, std::span<const ChoiceEntry> table, int value)
{
    const int row = FindChoiceRow(table, value);
    choice->SetSelection(row < 0 ? wxNOT_FOUND : row);
    return row;
}

std::optional<int> SelectedChoiceValue(const wxChoice* choice, std::span<const ChoiceEntry> table)
{
    return ChoiceValue(table, choice->GetSelection());
}

} // namespace ostrel::readers
