/*
 * Moves an int in and out of a text control, parsing in 64 bits so that the range is tested before
 * narrowing.
 */
#include "platform/ui/IntegerField.h"

#include <climits>

#include <wx/textctrl.h>

#include "platform/ui/MessageBox.h"

namespace ostrel::ui {

bool TakeIntegerField(wxTextCtrl* field, int& value)
{
    wxString text = field->GetValue();
    text.Trim(true).Trim(false);
    long long number = 0;
    // 3000000000 parses as a long long but exceeds INT_MAX, so it is refused too.
    if (!text.ToLongLong(&number, 10) || number < INT_MIN || number > INT_MAX) {
        MessageBox("Please enter an integer.", wxOK | wxICON_EXCLAMATION, field->GetParent());
        field->SetFocus();
        field->SelectAll();
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

void ShowIntegerField(wxTextCtrl* field, int value)
{
    field->ChangeValue(wxString::Format("%d", value));
}

} // namespace ostrel::ui
