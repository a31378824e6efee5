#pragma once

// The choice lists of the reader pages: each row shows a text and stands for
// the value the reader stores. A page keeps its lists as constant tables and
// moves between rows and stored values through these helpers, so a stored
// value with no row is seen as such (-1) instead of falling onto row 0.

#include <optional>
#include <span>

#include <wx/string.h>

class wxChoice;

namespace ostrel::readers {

struct ChoiceEntry {
    int nValue;          // what the reader stores
    const char* pszText; // what the list shows
};

// Replaces the list's rows with the table's texts, in table order.
void FillChoice(wxChoice* choice, std::span<const ChoiceEntry> table);
// The row that stands for a stored value, -1 when none does.
int FindChoiceRow(std::span<const ChoiceEntry> table, int value);
// The stored value of a row, nothing when the row is outside the table.
std::optional<int> ChoiceValue(std::span<const ChoiceEntry> table, int row);
// Selects the row of a stored value; a value with no row leaves the list
// without a selection. Returns the row selected or -1.
int SelectChoiceValue(wxChoice* choice, std::span<const ChoiceEntry> table, int value);
// The stored value of the list's selected row, nothing when no row is chosen.
std::optional<int> SelectedChoiceValue(const wxChoice* choice, std::span<const ChoiceEntry> table);

} // namespace ostrel::readers
