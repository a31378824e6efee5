/*
 * Moves unsigned numbers between a dialog's text field and a variable: text is checked for form,
 * then for range, and the variable is written only when both checks pass.
 */
#include "monitoring/UnsignedField.h"

#include <wx/textctrl.h>

#include "platform/ui/MessageBox.h"

namespace ostrel::monitoring {
namespace {

bool Refuse(wxTextCtrl* field, const wxString& text)
{
    ostrel::ui::MessageBox(text, wxOK | wxICON_EXCLAMATION, field->GetParent());
    field->SetFocus();
    field->SelectAll();
    return false;
}

} // namespace

bool TakeUnsignedField(wxTextCtrl* field, uint32_t& value, uint32_t lowest, uint32_t highest)
{
    wxString text = field->GetValue();
    text.Trim(true).Trim(false);
    unsigned long long number = 0;
    // Digits alone are accepted, so a sign, a point or an inner blank is refused here; the next
    // line catches numbers beyond 64 bits and those such as 4294967296 that need more than 32.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == wxString::npos;
    if (!digits || !text.ToULongLong(&number, 10) || number > UINT32_MAX)
        return Refuse(field, "Please enter a positive integer.");
    if (number < lowest || number > highest)
        return Refuse(field, wxString::Format("Please enter an integer between %u and %u.", lowest, highest));
    value = static_cast<uint32_t>(number);
    return true;
}

void ShowUnsignedField(wxTextCtrl* field, uint32_t value)
{
    field->ChangeValue(wxString::Format("%u", value));
}

} // namespace ostrel::monitoring
