#pragma once

// Unsigned number fields of the monitoring dialogs: a text field exchanged
// with an unsigned member. A text that is not a whole decimal number of 32
// bits without sign is refused with "Please enter a positive integer.", one
// outside the field's range with "Please enter an integer between %u and %u.";
// the field then keeps the focus and the member its value.

#include <cstdint>

class wxTextCtrl;

namespace ostrel::monitoring {

bool TakeUnsignedField(wxTextCtrl* field, uint32_t& value, uint32_t lowest = 0, uint32_t highest = UINT32_MAX);
void ShowUnsignedField(wxTextCtrl* field, uint32_t value);

} // namespace ostrel::monitoring
