#pragma once

// Integer fields of dialogs: a text field exchanged with an int member. A
// text that is not a whole decimal number within 32 bits (blanks around it and
// a sign allowed) is refused with the standard prompt "Please enter an
// integer.", and the field keeps the focus.

class wxTextCtrl;

namespace ostrel::ui {

// Reads the field into `value`; false (value unchanged) after the prompt.
bool TakeIntegerField(wxTextCtrl* field, int& value);
// Shows `value` in the field.
void ShowIntegerField(wxTextCtrl* field, int value);

} // namespace ostrel::ui
